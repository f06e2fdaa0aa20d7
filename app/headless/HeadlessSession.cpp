#include "app/headless/HeadlessSession.h"

#include <fstream>
#include <system_error>

#include "core/Game.h"
#include "engine/Startup.h"
#include "engine/content/AssetStreaming.h"
#include "engine/content/SceneManager.h"
#include "engine/device/Storage.h"

namespace ledgerdash {

HeadlessSession::HeadlessSession(const SessionSettings& settings)
    : settings_(settings),
      engine_(std::make_unique<engine::Engine>(
          engine::EngineConfig{.dataFolder = settings.dataFolder, .seed = settings.seed, .logToStderr = false})) {
  if (settings_.trace) engine_->trace().AddSink(engine::JsonLinesSink(*settings_.trace));
  engine::Engine& e = *engine_;
  e.SetRealClock([&e] { return e.time().unscaledTime(); });
  engine::AssetStreaming& streaming = engine::AssetStreaming::Current();
  streaming.SetContentFolder(settings_.contentFolder);
  streaming.KeepParsedFiles(true);
}

HeadlessSession::~HeadlessSession() = default;

bool HeadlessSession::Boot(std::string& error) {
  using engine::StartupPhase;
  engine::RunStartupPhase(StartupPhase::BeforeFirstScene);
  engine::RunStartupPhase(StartupPhase::AfterCodeLoaded);
  if (!engine::SceneManager::LoadScene(0)) {
    error = "the first scene of the build could not be loaded";
    return false;
  }
  engine::RunStartupPhase(StartupPhase::AfterFirstSceneLoaded);
  return true;
}

bool HeadlessSession::RunUntil(const std::function<bool()>& done, int maxFrames) {
  return engine_->RunUntil(done, maxFrames, settings_.step);
}

bool HeadlessSession::RunUntilLevelLoaded(int maxFrames) {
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

bool CheckWritableFolder(const std::filesystem::path& folder, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder)) {
    error = "the data folder " + folder.string() + " cannot be created" + (ec ? ": " + ec.message() : "");
    return false;
  }
  const auto probe = folder / ".ledgerdash-write-check";
  const engine::WriteResult written = engine::WriteFileAtomically(probe, "ok\n");
  std::filesystem::remove(probe, ec);
  if (!written.ok) {
    error = "the data folder " + folder.string() + " cannot be written: " + written.error;
    return false;
  }
  return true;
}

bool CheckContentFolder(const std::filesystem::path& folder, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    error = "the content folder " + folder.string() + " does not exist";
    return false;
  }
  if (!std::filesystem::is_regular_file(folder / "Build.json", ec)) {
    error = "the content folder " + folder.string() + " has no Build.json";
    return false;
  }
  return true;
}

}  // namespace ledgerdash
