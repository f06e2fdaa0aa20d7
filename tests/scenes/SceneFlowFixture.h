#pragma once
// A fresh game per test: its own data folder, a content folder the test writes,
// a fake real-time clock, and the start-up hooks run as the platform runs them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/Game.h"
#include "engine/Startup.h"
#include "engine/base/Trace.h"
#include "core/SceneData.h"
#include "scenes/SceneHandler.h"
#include "tests/support/ContentSupport.h"

namespace testing_support {

class SceneFlowFixture : public EngineFixture {
 public:
  using Entry = std::pair<std::string, Larkspan::SceneType>;
  static constexpr Larkspan::SceneType kTutorial = Larkspan::SceneType::Tutorial;
  static constexpr Larkspan::SceneType kDefault = Larkspan::SceneType::Default;

 protected:
  SceneFlowFixture() {
    engine.SetRealClock([this] { return clock; });
    sink_ = engine.trace().AddSink([this](const engine::Json& record) { trace.push_back(record); });
  }
  ~SceneFlowFixture() override {
    // The engine outlives this fixture's members; it must not reach them any more.
    engine.trace().RemoveSink(sink_);
    engine.SetRealClock([] { return 0.0; });
  }

  // The catalogue asset, and a one-object scene file for every entry and for the
  // loading screen (when it has a key).
  void WriteCatalogue(const std::vector<Entry>& entries, const std::string& loadingScreen = "Scenes/Loading") {
    engine::Json list = engine::Json::array();
    for (const auto& [key, type] : entries) {
      list.push_back({{"runtimeKey", key}, {"sceneType", static_cast<int>(type)}});
      content.WriteScene(key, {"Level Root"});
    }
    engine::Json asset = {{"kind", "asset"},
                          {"type", "SceneDataContainer"},
                          {"fields", {{"loadingScreen", loadingScreen}, {"sceneData", list}}}};
    content.Write("SceneData", asset.dump());
    if (!loadingScreen.empty()) WriteLoadingScreen(loadingScreen);
  }

  void WriteLoadingScreen(const std::string& key) {
    content.Write(key, R"({"kind": "scene", "objects": [
      {"name": "Bar", "id": "bar", "components": [{"type": "Slider"}]},
      {"name": "Label", "id": "label", "components": [{"type": "Text"}]},
      {"name": "Screen", "components": [{"type": "LoadingScreen", "fields": {"slider": "bar", "text": "label"}}]}]})");
  }

  // Runs the start-up phases around an empty first scene.
  void StartGame() {
    engine::RunStartupPhase(engine::StartupPhase::BeforeFirstScene);
    engine::RunStartupPhase(engine::StartupPhase::AfterCodeLoaded);
    engine.world().CreateScene("First");
    engine::RunStartupPhase(engine::StartupPhase::AfterFirstSceneLoaded);
    Larkspan::SceneHandler::LevelLoadedAndActivated().Subscribe(
        this, [this](Larkspan::SceneDataPtr data) { activated.push_back(std::move(data)); });
  }

  // Trace records of one kind.
  [[nodiscard]] std::vector<engine::Json> Traced(std::string_view kind) const {
    std::vector<engine::Json> found;
    for (const auto& record : trace) {
      if (record["kind"] == kind) found.push_back(record);
    }
    return found;
  }
  // The keys of the scenes opened, in order.
  [[nodiscard]] std::vector<std::string> ActivatedScenes() const {
    std::vector<std::string> keys;
    for (const auto& record : Traced("scene")) {
      if (record["phase"] == "activated") keys.push_back(record["key"].get<std::string>());
    }
    return keys;
  }
  [[nodiscard]] std::vector<int> ReportedProgress() const {
    std::vector<int> values;
    for (const auto& record : Traced("loadingProgress")) values.push_back(record["value"].get<int>());
    return values;
  }
  [[nodiscard]] std::string ActiveSceneName() {
    const engine::Scene* scene = engine.world().activeScene();
    return scene ? scene->name() : "";
  }

  double clock = 0;
  TempContent content;
  std::vector<engine::Json> trace;
  std::vector<Larkspan::SceneDataPtr> activated;

 private:
  int sink_ = 0;
};

}  // namespace testing_support
