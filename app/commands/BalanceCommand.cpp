/*
 * Plays catalogue levels headlessly with each autopilot and checks which endings they reach
 * between them. RunBalance settles the options, reads the scene keys through CatalogueKeys, then
 * calls PlayOnce for each pairing of level and autopilot. Each run boots a fresh session on its
 * own scratch folder, seeded with a save that selects the level, so runs share no saved progress.
 * The endings of one level are gathered in a set and compared with kEndings once its last
 * autopilot is done.
 */
#include <array>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <system_error>

#include <unistd.h>

#include "app/commands/Commands.h"
#include "app/commands/CommonOptions.h"
#include "app/headless/Autopilot.h"
#include "app/headless/HeadlessSession.h"
#include "app/headless/LevelRunner.h"
#include "engine/content/AssetStreaming.h"
#include "engine/content/SceneFile.h"
#include "engine/device/Storage.h"
#include "scenes/SceneDataContainer.h"

namespace ledgerdash {

namespace {

// The endings each level has to show; they are compared as text with the outcome's `ending`.
constexpr std::array<std::string_view, 4> kEndings{"success", "fight", "jail", "hang"};
// At most 3600 frames are spent waiting for the level to load, so a run that never gets there ends
// with an error.
constexpr int kMaxBootFrames = 60 * 60;

// A data folder of its own for each run, so that no run sees another's save. In memory
// where the system has a memory file system: every save is flushed to the disk, which
// would cost more than the whole run.
std::filesystem::path ScratchRoot() {
  std::error_code ec;
  if (std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (ScratchRoot() / "ledgerdash-balance-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, hence the mutable string. On failure
    // path_ stays empty, which PlayOnce tests for.
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    // The overload with an error code does not throw for a file it cannot remove, which matters in
    // a destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  // A copy would delete the same folder a second time, possibly while the other object still uses
  // it.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The catalogue's scene keys, in play order; empty with `error` when it cannot be read.
std::vector<std::string> CatalogueKeys(const std::filesystem::path& content, std::string& error) {
  engine::Engine engine({.dataFolder = {}, .seed = 1, .logToStderr = false});
  try {
    const engine::ContentFolder folder(content);
    const auto file = engine::ParseContentFile(Larkspan::SceneDataContainer::AssetKey,
                                               folder.Read(Larkspan::SceneDataContainer::AssetKey));
    const engine::TypeDescriptor* type = engine::TypeRegistry::Instance().Find(typeid(Larkspan::SceneDataContainer));
    const auto catalogue = std::static_pointer_cast<Larkspan::SceneDataContainer>(engine::BuildAsset(*file, *type));
    std::vector<std::string> keys;
    for (const Larkspan::SceneDataPtr& data : catalogue->sceneData) {
      // A missing entry or key becomes an empty string instead of being skipped, so that index i
      // always stands for level i + 1.
      keys.push_back(data && data->runtimeKey ? *data->runtimeKey : std::string());
    }
    return keys;
  } catch (const std::exception& e) {
    error = e.what();
    return {};
  }
}

// Plays catalogue level `level` (1-based, no tutorial won yet) with one autopilot.
// `failedSave` gets the run's first save that failed, when none was set before.
std::optional<LevelOutcome> PlayOnce(const std::filesystem::path& content, std::int32_t level, const std::string& scene,
                                     std::string_view pilot, std::string& error, std::string& failedSave) {
  // Declared before the session, so it is destroyed after it: the folder outlives everything that
  // may still write there.
  ScratchFolder data;
  if (data.path().empty()) {
    error = "cannot make a scratch data folder";
    return std::nullopt;
  }
  // One scene of its own: the narrowed catalogue plays it as its level 1.
  const std::int32_t saved = scene.empty() ? level : 1;
  const std::string save = R"({"gameData": {"level": )" + std::to_string(saved) +
                           R"(, "reviewPromptRequested": false, "playedTutorialScenes": []}})";
  // The save has to be in place before Boot, since the session is given this folder as its data
  // folder. For level 7 without a scene it holds "level": 7; with a scene it holds 1.
  if (!engine::WriteFileAtomically(data.path() / "Player.json", save).ok) {
    error = "cannot write a save in the scratch data folder";
    return std::nullopt;
  }
  HeadlessSession session({.contentFolder = content, .dataFolder = data.path(), .scene = scene});
  if (!session.Boot(error)) return std::nullopt;
  if (!session.RunUntilLevelLoaded(kMaxBootFrames)) {
    // The session's own load error is preferred; without one, the frame limit simply ran out.
    error = session.loadError().empty() ? "the level was not loaded from the splash" : session.loadError();
    return std::nullopt;
  }
  LevelRunner runner(session);
  const std::unique_ptr<Steering> steering = MakeAutopilot(pilot);
  auto outcome = runner.PlayLevel(1, *steering, CollectChoice::None, error, AfterLevel::Stop);
  if (const engine::FailedSave* failed = engine::FirstFailedSave(); failed && failedSave.empty()) {
    failedSave = "cannot save " + failed->file.string() + ": " + failed->cause;
  }
  return outcome;
}

}  // namespace

// The exit code starts at kExitOk and turns to kExitFault when a run fails or an ending is
// missing. A failed save overrides both with kExitUsage, because it points to the environment and
// not to a level.
int RunBalance(std::span<const char* const> args) {
  static constexpr OptionInfo kOptions[] = {kContentOption, kLevelOption, kSceneOption, kHelpOption};
  const Options options = Options::Parse(args, kOptions);
  if (options.Has("help")) {
    std::cout << "usage: ledgerdash balance [options]\n"
                 "Plays every catalogue level (or the one asked for) with every autopilot and prints\n"
                 "the endings reached; exits 1 when a level misses one of the four.\n"
              << DescribeOptions(kOptions) << "\nautopilots:\n"
              << DescribeAutopilots();
    return kExitOk;
  }
  std::string error = options.error();
  // The upper bound here is only a coarse limit; the catalogue's real size is checked once its
  // keys are read.
  const auto onlyLevel = options.Integer("level", 1, 100000, error);
  const std::string scene = options.Value("scene").value_or("");
  if (error.empty() && onlyLevel && !scene.empty()) error = "--level and --scene cannot be given together";
  if (!error.empty()) {
    PrintUsageError("balance", error);
    return kExitUsage;
  }
  const auto content = ContentFolderOf(options);
  if (!CheckContentFolder(content, error)) {
    PrintError("balance", error);
    return kExitUsage;
  }
  std::vector<std::string> keys = CatalogueKeys(content, error);
  // An empty list has two causes: with an error text the catalogue could not be read, without one
  // it has no entries.
  if (keys.empty()) {
    PrintError("balance", error.empty() ? "the scene catalogue is empty" : error);
    return kExitFault;
  }
  std::size_t first = 0;
  if (!scene.empty()) {
    // The scene replaces the whole list, so it is played and printed as level 1.
    keys = {scene};
  } else if (onlyLevel) {
    if (*onlyLevel > static_cast<long long>(keys.size())) {
      PrintUsageError("balance", "--level " + std::to_string(*onlyLevel) + ": the catalogue has " +
                                     std::to_string(keys.size()) + " levels");
      return kExitUsage;
    }
    first = static_cast<std::size_t>(*onlyLevel - 1);
    // Cuts the levels after the chosen one but keeps those before it, so that numbering holds:
    // --level 3 gives first = 2 and three keys, and the loop runs only for i = 2.
    keys.resize(first + 1);
  }

  std::printf("%-5s  %-24s  %-10s  %-8s  %10s  %8s\n", "level", "scene", "autopilot", "ending", "balance", "time");
  int exitCode = kExitOk;
  std::string failedSave;
  for (std::size_t i = first; i < keys.size(); ++i) {
    const auto level = static_cast<std::int32_t>(i + 1);
    std::set<std::string, std::less<>> reached;
    for (const std::string_view pilot : AutopilotNames()) {
      const auto outcome = PlayOnce(content, level, scene, pilot, error, failedSave);
      if (!outcome) {
        std::printf("%-5d  %-24s  %-10s  failed: %s\n", level, keys[i].c_str(), std::string(pilot).c_str(), error.c_str());
        exitCode = kExitFault;
        // One failed run does not end the table: the other autopilots still play, and their
        // endings still count for the level.
        continue;
      }
      // A run without an ending adds an empty string, which matches none of kEndings and is
      // printed as "-".
      reached.insert(outcome->ending);
      std::printf("%-5d  %-24s  %-10s  %-8s  %10.0f  %7.2fs\n", level, outcome->sceneKey.c_str(),
                  std::string(pilot).c_str(), outcome->ending.empty() ? "-" : outcome->ending.c_str(),
                  static_cast<double>(outcome->balance), outcome->playTime);
    }
    std::string missing;
    for (const std::string_view ending : kEndings) {
      // Lists the gaps in the order of kEndings: with success and jail reached, `missing` becomes
      // "fight, hang".
      if (!reached.contains(ending)) missing += (missing.empty() ? "" : ", ") + std::string(ending);
    }
    if (missing.empty()) {
      std::printf("level %d (%s): all four endings reached\n", level, keys[i].c_str());
    } else {
      std::printf("level %d (%s): no autopilot reached %s\n", level, keys[i].c_str(), missing.c_str());
      exitCode = kExitFault;
    }
  }
  // The table goes through buffered stdout and the error below through stderr; flushing first
  // keeps them in order when both go to one place.
  std::fflush(stdout);
  if (!failedSave.empty()) {
    PrintError("balance", "a save failed: " + failedSave);
    exitCode = kExitUsage;
  }
  return exitCode;
}

}  // namespace ledgerdash
