#pragma once
// A fresh game per test: a new engine with an empty data folder, a fake real-time
// clock, the log and every save captured. Boot() runs the start-up hooks the way
// the platform does before the first scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/DataHelper.h"
#include "core/Game.h"
#include "core/LevelData.h"
#include "engine/base/Log.h"
#include "engine/Startup.h"
#include "scenes/SceneHandler.h"
#include "tests/support/EngineFixture.h"

namespace Larkspan {

// Reads the level record's private state.
class LevelDataTestAccess {
 public:
  static LevelState State(const LevelData& data) { return data.state_; }
  static bool StopwatchRunning(const LevelData& data) { return data.stopwatch_.IsRunning(); }
};

struct GameTestAccess {
  static const std::string& FilePath() { return Game::FilePath(); }
};

inline void PrintTo(LevelState state, std::ostream* out) { *out << ToString(state); }
inline void PrintTo(GameResult result, std::ostream* out) { *out << ToString(result); }
inline void PrintTo(const Player& player, std::ostream* out) { *out << nlohmann::ordered_json(player).dump(); }

}  // namespace Larkspan

namespace testing_support {

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The lines of one level, in the order written.
inline std::vector<std::string> Lines(const engine::LogCapture& log, engine::LogLevel level) {
  std::vector<std::string> lines;
  for (const auto& entry : log.Entries()) {
    if (entry.level == level) lines.push_back(entry.text);
  }
  return lines;
}

class GameFixture : public EngineFixture {
 protected:
  GameFixture() {
    engine.SetRealClock([this] { return now; });
    engine.trace().AddSink([this](const engine::Json& record) {
      if (record["kind"] == "save") saves.push_back(record["content"]);
    });
  }

  static void Boot() {
    engine::RunStartupPhase(engine::StartupPhase::BeforeFirstScene);
    engine::RunStartupPhase(engine::StartupPhase::AfterCodeLoaded);
  }

  // What the loader does once a level scene is active.
  static Larkspan::SceneDataPtr LoadLevel(const std::string& key = "Level1",
                                          Larkspan::SceneType type = Larkspan::SceneType::Default) {
    auto scene = Larkspan::MakeSceneData(key, type);
    Larkspan::SceneHandler::LevelLoadedAndActivated().Raise(scene);
    return scene;
  }

  static Larkspan::LevelData& Level() { return Larkspan::Game::LevelData(); }
  static Larkspan::LevelState State() { return Larkspan::LevelDataTestAccess::State(Level()); }

  [[nodiscard]] std::filesystem::path SavePath() const { return folder.path() / "Player.json"; }
  void WriteSave(const std::string& text) const { WriteBytes(SavePath(), text); }
  void WriteSaveJson(const nlohmann::ordered_json& json) const { WriteSave(json.dump(2)); }
  [[nodiscard]] std::string SaveText() const { return ReadBytes(SavePath()); }
  [[nodiscard]] nlohmann::ordered_json SaveJson() const { return nlohmann::ordered_json::parse(SaveText()); }

  [[nodiscard]] std::vector<std::string> Warnings() const { return Lines(log, engine::LogLevel::Warning); }
  [[nodiscard]] std::vector<std::string> Errors() const { return Lines(log, engine::LogLevel::Error); }

  double now = 1000.0;  // the fake real-time clock, in seconds
  engine::LogCapture log;
  std::vector<nlohmann::ordered_json> saves;  // the content of every save, in order
};

}  // namespace testing_support
