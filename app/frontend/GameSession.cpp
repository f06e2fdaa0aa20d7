#include "app/frontend/GameSession.h"

#include <cctype>
#include <system_error>

#include "core/DataHelper.h"
#include "core/Game.h"
#include "engine/Startup.h"
#include "engine/content/AssetStreaming.h"
#include "engine/content/SceneManager.h"
#include "engine/ui/Picture.h"
#include "scenes/LevelNumbering.h"
#include "scenes/SceneHelper.h"

namespace ledgerdash {

GameSession::GameSession(const SessionSettings& settings)
    : settings_(settings),
      engine_(std::make_unique<engine::Engine>(
          engine::EngineConfig{.dataFolder = settings.dataFolder, .seed = settings.seed, .logToStderr = false})) {
  if (settings_.trace) engine_->trace().AddSink(engine::JsonLinesSink(*settings_.trace));
  engine_->trace().AddSink([this](const engine::Json& record) {
    const std::string kind = record.value("kind", "");
    if (kind == "sceneLoadFailed" || kind == "assetLoadFailed") {
      loadError_ = record.value("error", "");
      if (contentFailure_.empty()) contentFailure_ = loadError_;
    } else if (kind == "log" && record.value("level", "") == "error" && loadError_.empty()) {
      loadError_ = record.value("text", "");
    }
  });
  engine::Engine& e = *engine_;
  e.SetRealClock([&e] { return e.time().unscaledTime(); });
  engine::AssetStreaming& streaming = engine::AssetStreaming::Current();
  streaming.SetContentFolder(settings_.contentFolder);
  streaming.KeepParsedFiles(true);
  if (settings_.drawn) engine::ui::Picture::SetKeepPixels(true);
}

GameSession::~GameSession() = default;

bool GameSession::Boot(std::string& error) {
  using engine::StartupPhase;
  engine::RunStartupPhase(StartupPhase::BeforeFirstScene);
  engine::RunStartupPhase(StartupPhase::AfterCodeLoaded);
  if (!engine::SceneManager::LoadScene(0)) {
    // The cause (file, object, problem) is what the load traced.
    error = "the first scene of the build could not be loaded" + (loadError_.empty() ? "" : ": " + loadError_);
    return false;
  }
  engine::RunStartupPhase(StartupPhase::AfterFirstSceneLoaded);
  if (!settings_.scene.empty()) return NarrowCatalogue(error);
  if (settings_.levelNo > 0) return StartAtLevel(error);
  return true;
}

bool GameSession::WaitForCatalogue(std::string& error) {
  // The catalogue loads in a few frames, long before the splash asks it for a level.
  RunUntil([this] { return Larkspan::SceneHelper::Initialized() || !loadError_.empty(); }, 600);
  if (!Larkspan::SceneHelper::Initialized()) {
    error = loadError_.empty() ? "the scene catalogue did not load" : loadError_;
    return false;
  }
  return true;
}

bool GameSession::NarrowCatalogue(std::string& error) {
  if (!WaitForCatalogue(error)) return false;
  std::error_code ec;
  const auto file =
      engine::AssetStreaming::Current().folder().root() / engine::ContentFolder::FileNameOf(settings_.scene);
  if (engine::CheckContentKey(settings_.scene) || !std::filesystem::is_regular_file(file, ec)) {
    refusedRequest_ = true;
    error = "--scene \"" + settings_.scene + "\": no scene file " + engine::ContentFolder::FileNameOf(settings_.scene) +
            " in the content folder";
    return false;
  }
  // An ordinary level, so that a won tutorial does not use up the one-scene catalogue.
  // The save's won tutorials stay listed: the loader counts them off every level number,
  // so without them a save past the tutorials would point beyond the one scene.
  std::vector<Larkspan::SceneDataPtr> narrowed = Larkspan::DataHelper::Data().playedTutorialScenes;
  narrowed.push_back(Larkspan::MakeSceneData(settings_.scene, Larkspan::SceneType::Default));
  Larkspan::SceneHelper::DataContainer()->sceneData = std::move(narrowed);
  return true;
}

bool GameSession::StartAtLevel(std::string& error) {
  if (!WaitForCatalogue(error)) return false;
  const std::vector<Larkspan::SceneDataPtr>& catalogue = Larkspan::SceneHelper::SceneData();
  const std::string level = "--level " + std::to_string(settings_.levelNo);
  try {
    std::vector<Larkspan::SceneDataPtr> won = Larkspan::TutorialsWonBefore(catalogue, settings_.levelNo);
    const Larkspan::SceneDataPtr scene = Larkspan::CatalogueSceneAt(catalogue, won, settings_.levelNo);
    if (!scene || !scene->runtimeKey || scene->runtimeKey->empty()) {
      error = level + ": its catalogue entry names no scene";
      return false;
    }
    // The splash asks for the level later; by then the save is that of a player who
    // has come this far.
    Larkspan::DataHelper::Data().playedTutorialScenes = std::move(won);
    Larkspan::DataHelper::SetLevelNo(settings_.levelNo);
  } catch (const std::out_of_range& e) {
    // Past what the catalogue plays (one of tutorials only ends after them): bad input.
    refusedRequest_ = !catalogue.empty();
    std::string why = e.what();
    if (!why.empty()) why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
    error = level + ": past the catalogue: " + why;
    return false;
  }
  return true;
}

bool GameSession::RunUntil(const std::function<bool()>& done, int maxFrames) {
  return engine_->RunUntil(done, maxFrames, settings_.step);
}

bool GameSession::RunUntilLevelLoaded(int maxFrames) {
  bool loaded = false;
  auto& changed = Larkspan::Game::LevelData().StateChanged;
  auto onChange = [&loaded](Larkspan::LevelState state, Larkspan::LevelData&) {
    if (state == Larkspan::LevelState::Loaded) loaded = true;
  };
  changed.Subscribe(&loaded, onChange);
  const bool ok = RunUntil([&] { return loaded; }, maxFrames);
  changed.Unsubscribe(&loaded, onChange);
  return ok;
}

}  // namespace ledgerdash
