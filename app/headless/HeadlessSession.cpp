/*
 * Sets up an engine for a run without a window, boots the build's first scene and can cut the
 * level catalogue down to one entry before play begins. A trace sink set up with the session
 * collects load errors, and Boot and the catalogue step read them to explain a failure. Boot has
 * to come before stepping to a level, because it runs the start-up phases and opens the first
 * scene. The free functions at the end check paths and report through a bool and an error text,
 * without needing a session.
 */
#include "app/headless/HeadlessSession.h"

#include <fstream>
#include <system_error>

#include <unistd.h>

#include "core/Game.h"
#include "engine/Startup.h"
#include "engine/content/AssetStreaming.h"
#include "engine/content/SceneManager.h"
#include "engine/device/Storage.h"
#include "scenes/SceneHelper.h"

namespace ledgerdash {

HeadlessSession::HeadlessSession(const SessionSettings& settings)
    : settings_(settings),
      engine_(std::make_unique<engine::Engine>(
          engine::EngineConfig{.dataFolder = settings.dataFolder, .seed = settings.seed, .logToStderr = false})) {
  // Added before the sink below, which only picks errors out of the records and writes nothing.
  if (settings_.trace) engine_->trace().AddSink(engine::JsonLinesSink(*settings_.trace));
  engine_->trace().AddSink([this](const engine::Json& record) {
    const std::string kind = record.value("kind", "");
    if (kind == "sceneLoadFailed" || kind == "assetLoadFailed") {
      // A load failure replaces whatever error was noted before, while contentFailure_ keeps the
      // first one. A logged error counts only while nothing is noted, so it cannot hide the more
      // exact cause of a failed load.
      loadError_ = record.value("error", "");
      if (contentFailure_.empty()) contentFailure_ = loadError_;
    } else if (kind == "log" && record.value("level", "") == "error" && loadError_.empty()) {
      loadError_ = record.value("text", "");
    }
  });
  engine::Engine& e = *engine_;
  // Real time is read from the engine's own stepped clock, so the machine's speed does not change
  // what the game sees.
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
  // The phases before and after this load keep their order: the last one runs only once scene 0 is
  // open, and a failed load returns without it.
  if (!engine::SceneManager::LoadScene(0)) {
    // The cause (file, object, problem) is what the load traced.
    error = "the first scene of the build could not be loaded" + (loadError_.empty() ? "" : ": " + loadError_);
    return false;
  }
  engine::RunStartupPhase(StartupPhase::AfterFirstSceneLoaded);
  // A named scene or a level number above 0 asks for a one-entry catalogue; with neither, the
  // catalogue stays whole.
  if (!settings_.scene.empty() || settings_.catalogueLevel > 0) return NarrowCatalogue(error);
  return true;
}

bool HeadlessSession::NarrowCatalogue(std::string& error) {
  // The catalogue loads in a few frames, long before the splash asks it for a level.
  RunUntil([this] { return Larkspan::SceneHelper::Initialized() || !loadError_.empty(); }, 600);
  // The wait ends on success, on a noted error or after 600 frames, so the outcome is checked
  // again here. An error noted while the catalogue still loaded does not stop the run.
  if (!Larkspan::SceneHelper::Initialized()) {
    error = loadError_.empty() ? "the scene catalogue did not load" : loadError_;
    return false;
  }
  auto& entries = Larkspan::SceneHelper::DataContainer()->sceneData;
  auto only = std::make_shared<Larkspan::SceneData>(std::nullopt, Larkspan::SceneType::Default);
  if (!settings_.scene.empty()) {
    std::error_code ec;
    const auto file = engine::AssetStreaming::Current().folder().root() /
                      engine::ContentFolder::FileNameOf(settings_.scene);
    // The key is checked first, so a key that is refused never reaches the file lookup. The
    // error_code overload turns a failed lookup into false instead of an exception.
    if (engine::CheckContentKey(settings_.scene) || !std::filesystem::is_regular_file(file, ec)) {
      // Marks a request that cannot be met, as opposed to a catalogue that failed to load, which
      // leaves this unset.
      refusedRequest_ = true;
      error = "--scene \"" + settings_.scene + "\": no scene file " + engine::ContentFolder::FileNameOf(settings_.scene) +
              " in the content folder";
      return false;
    }
    only->runtimeKey = settings_.scene;
  } else {
    const auto count = static_cast<std::int32_t>(entries.size());
    // Levels count from 1, so level 3 reads entries[2]. The count is compared first, which keeps
    // the index in range; an empty entry is refused like a missing one.
    if (settings_.catalogueLevel > count || !entries[static_cast<std::size_t>(settings_.catalogueLevel - 1)]) {
      refusedRequest_ = true;
      error = "--level " + std::to_string(settings_.catalogueLevel) + ": the catalogue has " + std::to_string(count) +
              " levels";
      return false;
    }
    only->runtimeKey = entries[static_cast<std::size_t>(settings_.catalogueLevel - 1)]->runtimeKey;
  }
  // An ordinary level, so that a won tutorial does not use up the one-scene catalogue.
  entries = {only};
  return true;
}

bool HeadlessSession::RunUntil(const std::function<bool()>& done, int maxFrames) {
  return engine_->RunUntil(done, maxFrames, settings_.step);
}

bool HeadlessSession::RunUntilLevelLoaded(int maxFrames) {
  bool loaded = false;
  // The handler writes to a local by reference, so it must be unsubscribed before returning, on
  // success and on timeout alike. Only a change to Loaded during this call counts: a level already
  // loaded is not noticed.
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
  // An existing folder is no error here, so ec is tested and not the return value.
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder)) {
    error = "the data folder " + folder.string() + " cannot be created" + (ec ? ": " + ec.message() : "");
    return false;
  }
  const auto probe = folder / ".ledgerdash-write-check";
  const engine::WriteResult written = engine::WriteFileAtomically(probe, "ok\n");
  // The probe goes before the result is looked at, so neither outcome leaves it behind.
  std::filesystem::remove(probe, ec);
  if (!written.ok) {
    error = "the data folder " + folder.string() + " cannot be written: " + written.error;
    return false;
  }
  return true;
}

// Tests whether a file could be written without opening or creating it, so existing contents stay
// as they are. Apart from the folder messages, the error text says only "it", so the caller has to
// name the path.
bool CheckWritableFile(const std::filesystem::path& path, std::string& error) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (std::filesystem::exists(status)) {
    if (std::filesystem::is_directory(status)) {
      error = "it is a folder";
      return false;
    }
    if (::access(path.c_str(), W_OK) != 0) {
      error = "it may not be written";
      return false;
    }
    return true;
  }
  // A bare name such as "run.txt" has no parent path, so the current folder is tested instead.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  if (!std::filesystem::is_directory(folder, ec)) {
    error = "there is no folder " + folder.string();
    return false;
  }
  if (::access(folder.c_str(), W_OK) != 0) {
    error = "the folder " + folder.string() + " may not be written";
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
