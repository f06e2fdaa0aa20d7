#include "core/DataHelper.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "core/Game.h"
#include "engine/Engine.h"
#include "engine/base/Log.h"
#include "engine/device/Storage.h"
#include "engine/base/Trace.h"

namespace Larkspan {

namespace fs = std::filesystem;

GameData& DataHelper::Data() { return Game::Player().gameData; }

Settings& DataHelper::Settings() { return Game::Player().settings; }

std::int32_t DataHelper::LevelNo() { return Data().level; }

void DataHelper::SetLevelNo(std::int32_t value) {
  Data().level = std::max<std::int32_t>(1, value);
  Game::SaveData();
}

bool DataHelper::ReviewPromptRequested() { return Data().reviewPromptRequested; }

void DataHelper::SetReviewPromptRequested(bool value) {
  Data().reviewPromptRequested = value;
  Game::SaveData();
}

namespace {

// Absent when the text is not JSON, numbers beyond a double's range included.
std::optional<nlohmann::ordered_json> ParseJson(const std::string& text) {
  try {
    auto json = nlohmann::ordered_json::parse(text, nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return json;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

// Save files whose bytes are to be kept aside before the next save replaces them.
struct KeepBeforeSave {
  std::set<std::string> paths;
};
const engine::RunStateSlot<KeepBeforeSave> kKeepBeforeSave;

void SetAside(const std::string& path, const std::string& reason) {
  const fs::path moved = engine::MoveAside(path);
  if (moved.empty()) {
    engine::LogError("Unreadable save file " + path + " (" + reason + "); it could not be moved aside");
    kKeepBeforeSave.Get().paths.insert(path);  // a copy first, or no save over it
  } else {
    engine::LogError("Unreadable save file " + path + " (" + reason + "); moved to " + moved.string());
  }
}

}  // namespace

Player DataHelper::LoadSaveFile(const std::string& path) {
  const engine::FileRead file = engine::ReadExistingFile(path);
  if (file.status == engine::FileRead::Status::Missing) return Player{};
  // Whatever stands in the way of the save file is moved aside, not overwritten
  // by the next save.
  if (file.status != engine::FileRead::Status::Text) {
    SetAside(path, file.status == engine::FileRead::Status::NotAFile ? "not a regular file"
                                                                     : "cannot be read: " + file.error);
    return Player{};
  }
  SaveRead read = ReadSaveText(file.text);
  if (!read.player) {
    SetAside(path, read.fault);
    return Player{};
  }
  for (const SaveProblem& problem : read.problems) {
    engine::LogError("Save file " + path + ": member \"" + problem.member + "\" " + problem.problem);
  }
  if (!read.problems.empty()) kKeepBeforeSave.Get().paths.insert(path);
  return std::move(*read.player);
}

bool DataHelper::SaveSaveFile(const Player& player, const std::string& path) {
  auto& keep = kKeepBeforeSave.Get().paths;
  if (auto it = keep.find(path); it != keep.end()) {
    // The file's bytes were not all read: they are replaced only once a copy is kept.
    const fs::path kept = engine::KeepCopyAside(path);
    if (kept.empty() && engine::ReadExistingFile(path).status != engine::FileRead::Status::Missing) {
      const std::string cause = "the original could not be kept aside, so it is left in place";
      engine::LogError("Could not save " + path + ": " + cause);
      engine::ReportFailedSave(path, cause);
      return false;
    }
    if (!kept.empty()) engine::LogInfo("Save file " + path + ": the original is kept as " + kept.string());
    keep.erase(it);
  }
  const bool saved = TrySave(player, path);
  // Once replaced, the original is gone either way.
  if (saved) keep.erase(path);
  return saved;
}

namespace detail {

bool WriteJsonFile(const nlohmann::ordered_json& json, const std::string& path) {
  const fs::path file(path);
  const fs::path folder = file.parent_path();
  // A bare file name has no folder: refuse it rather than write into whatever the
  // current directory happens to be.
  std::string cause = "no folder in the path";
  if (folder.empty() || !engine::IsReachableFolder(folder, cause)) {
    engine::LogError("Directory does not exists");
    engine::LogError("Could not save " + path + ": " + cause);
    engine::ReportFailedSave(file, cause);
    return false;
  }
  // Invalid UTF-8 in a text is replaced rather than failing the whole save.
  const std::string text = json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  if (const auto result = engine::WriteFileAtomically(file, text); !result.ok) {
    engine::LogError("Could not save " + path + ": " + result.error);
    engine::ReportFailedSave(file, result.error);
    return false;
  }
  engine::Json record{{"file", file.filename().string()}};
  if (const auto* level = json.contains("gameData") ? &json["gameData"] : nullptr; level && level->contains("level")) {
    record["level"] = (*level)["level"];
  }
  record["content"] = json;
  engine::CurrentTrace().Emit("save", record);
  return true;
}

std::optional<nlohmann::ordered_json> ReadJsonFile(const std::string& path) {
  const engine::FileRead file = engine::ReadExistingFile(path);
  if (file.status == engine::FileRead::Status::Missing) return std::nullopt;
  if (file.status != engine::FileRead::Status::Text) {
    ReportUnreadable(path, file.error);
    return std::nullopt;
  }
  auto json = ParseJson(file.text);
  if (!json) ReportUnreadable(path, "not valid JSON");
  return json;
}

void ReportUnreadable(const std::string& path, const std::string& reason) {
  engine::LogError("Unreadable file " + path + " (" + reason + ")");
}

}  // namespace detail

}  // namespace Larkspan
