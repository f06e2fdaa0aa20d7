#include "core/DataHelper.h"

#include <algorithm>
#include <filesystem>

#include "core/Game.h"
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

namespace detail {

bool WriteJsonFile(const nlohmann::ordered_json& json, const std::string& path) {
  const fs::path file(path);
  const fs::path folder = file.parent_path();
  std::error_code ec;
  // A bare file name has no folder: refuse it rather than write into whatever the
  // current directory happens to be.
  if (folder.empty() || !fs::is_directory(folder, ec)) {
    engine::LogError("Directory does not exists");
    return false;
  }
  // Invalid UTF-8 in a text is replaced rather than failing the whole save.
  const std::string text = json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  if (const auto result = engine::WriteFileAtomically(file, text); !result.ok) {
    engine::LogError("Could not save " + path + ": " + result.error);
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
  std::error_code ec;
  if (!fs::exists(path, ec)) return std::nullopt;
  // Whatever stands in the way of the save file is moved aside, not overwritten by
  // the next save.
  if (!fs::is_regular_file(path, ec)) {
    SetAsideUnreadable(path, "not a regular file");
    return std::nullopt;
  }
  const auto text = engine::ReadTextFile(path);
  if (!text) {
    SetAsideUnreadable(path, "cannot be read");
    return std::nullopt;
  }
  auto json = nlohmann::ordered_json::parse(*text, nullptr, false);
  if (json.is_discarded()) {
    SetAsideUnreadable(path, "not valid JSON");
    return std::nullopt;
  }
  return json;
}

void SetAsideUnreadable(const std::string& path, const std::string& reason) {
  const fs::path moved = engine::MoveAside(path);
  if (moved.empty()) {
    engine::LogError("Unreadable save file " + path + " (" + reason + "); it could not be moved aside");
  } else {
    engine::LogError("Unreadable save file " + path + " (" + reason + "); moved to " + moved.string());
  }
}

}  // namespace detail

}  // namespace Larkspan
