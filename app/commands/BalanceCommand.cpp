/*
 * Checks that a level can reach each of four endings by playing it with every autopilot. The scene
 * keys are worked out first, so a bad catalogue entry stops the command before the table starts;
 * then each pairing of level and pilot goes through PlayWithAutopilot and prints a row. A failed
 * trial or a missing ending only marks the exit code, and play goes on. The first failed save and
 * the first failed content file are collected across the trials and reported last.
 */
#include <array>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "app/cli/FolderChecks.h"
#include "app/commands/Commands.h"
#include "app/commands/CommonOptions.h"
#include "app/commands/AutopilotTrial.h"
#include "app/headless/Autopilot.h"
#include "app/headless/LevelRunner.h"
#include "engine/content/AssetStreaming.h"
#include "engine/content/SceneFile.h"
#include "scenes/LevelNumbering.h"
#include "scenes/SceneDataContainer.h"

namespace ledgerdash {

namespace {

constexpr std::array<std::string_view, 4> kEndings{"success", "fight", "jail", "hang"};
// A balance of 0 or more at the chair wins.
constexpr float kSuccessThreshold = 0;

// The catalogue's entries, in play order; empty with `error` when it cannot be read.
std::vector<Larkspan::SceneDataPtr> ReadCatalogue(const std::filesystem::path& content, std::string& error) {
  engine::Engine engine({.dataFolder = {}, .seed = 1, .logToStderr = false});
  try {
    const engine::ContentFolder folder(content);
    const auto file = engine::ParseContentFile(Larkspan::SceneDataContainer::AssetKey,
                                               folder.Read(Larkspan::SceneDataContainer::AssetKey));
    const engine::TypeDescriptor* type = engine::TypeRegistry::Instance().Find(typeid(Larkspan::SceneDataContainer));
    // The list is returned by value, so it stays valid once the container built here is gone.
    return std::static_pointer_cast<Larkspan::SceneDataContainer>(engine::BuildAsset(*file, *type))->sceneData;
  } catch (const std::exception& e) {
    error = e.what();
    return {};
  }
}

// The scene key a player plays at `level`; empty with `why` when there is none.
std::string SceneKeyForLevel(const std::vector<Larkspan::SceneDataPtr>& catalogue, std::int32_t level,
                             std::string& why) {
  try {
    const Larkspan::SceneDataPtr scene = Larkspan::SceneForLevel(catalogue, level);
    // A null entry, an absent key and an empty key all end in the same message; a level that
    // SceneForLevel rejects with out_of_range brings its own.
    if (scene && scene->runtimeKey && !scene->runtimeKey->empty()) return *scene->runtimeKey;
    why = "its catalogue entry names no scene";
  } catch (const std::out_of_range& e) {
    why = e.what();
  }
  return {};
}

}  // namespace

// Gives kExitUsage for bad options, an unusable content folder, a failed save or failed content,
// and kExitFault for an unreadable or empty catalogue, a trial that could not be played or an
// ending not reached.
int RunBalance(std::span<const char* const> args) {
  static constexpr OptionInfo kOptions[] = {kContentOption, kLevelOption, kSceneOption, kHelpOption};
  const Options options = Options::Parse(args, kOptions);
  // Asked before the error is looked at: --help followed by a mistyped option still prints the
  // help, while the mistyped option first stops Parse before it stores help.
  if (options.Has("help")) {
    std::cout << "usage: ledgerdash balance [options]\n"
                 "Plays every catalogue level (or the one asked for) with every autopilot and prints\n"
                 "the endings reached; exits 1 when a level misses one of the four.\n"
              << DescribeOptions(kOptions) << "\nautopilots:\n"
              << DescribeAutopilots();
    return kExitOk;
  }
  std::string error = options.error();
  // Writes to `error` only when --level is present and bad, so a fault from Parse otherwise
  // survives to the test below.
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
  // Read even when --scene is given, so an empty or unreadable catalogue stops that run too.
  const std::vector<Larkspan::SceneDataPtr> catalogue = ReadCatalogue(content, error);
  if (catalogue.empty()) {
    PrintError("balance", error.empty() ? "the scene catalogue is empty" : error);
    return kExitFault;
  }
  // Level numbers as the HUD shows them, each with the scene it plays: every catalogue
  // entry once (levels 1 to its length), or the one asked for.
  std::vector<std::pair<std::int32_t, std::string>> levels;
  if (!scene.empty()) {
    levels.emplace_back(1, scene);
  } else {
    const auto first = static_cast<std::int32_t>(onlyLevel.value_or(1));
    // With 12 entries and no --level this runs 1 to 12; with --level 15 both ends are 15, and
    // SceneForLevel decides whether such a level exists.
    const auto last = onlyLevel ? first : static_cast<std::int32_t>(catalogue.size());
    for (std::int32_t level = first; level <= last; ++level) {
      std::string key = SceneKeyForLevel(catalogue, level, error);
      // A level the user asked for counts as a usage error; one met while walking the catalogue is
      // a fault in the content.
      if (key.empty() && onlyLevel) {
        PrintUsageError("balance", "--level " + std::to_string(level) + ": " + error);
        return kExitUsage;
      }
      if (key.empty()) {
        PrintError("balance", "level " + std::to_string(level) + ": " + error);
        return kExitFault;
      }
      levels.emplace_back(level, std::move(key));
    }
  }

  std::printf("%-5s  %-24s  %-10s  %-8s  %10s  %8s\n", "level", "scene", "autopilot", "ending", "balance", "time");
  int exitCode = kExitOk;
  std::string failedSave;
  std::string failedContent;
  for (const auto& [level, key] : levels) {
    std::set<std::string, std::less<>> reached;
    // Starts below every finite balance, so a level where all pilots lose still gets a best one:
    // -300 and then -50 leaves -50, printed as a margin of -50.
    float best = -std::numeric_limits<float>::infinity();
    std::string bestPilot;
    for (const std::string_view pilot : AutopilotNames()) {
      // Passes `scene`, not `key`: it is empty in a catalogue run, which makes the trial go by
      // level number, and `key` then serves only the printed lines.
      const auto outcome = PlayWithAutopilot({.content = content, .level = level, .scene = scene}, pilot, error,
                                             failedSave, failedContent);
      if (!outcome) {
        std::printf("%-5d  %-24s  %-10s  failed: %s\n", level, key.c_str(), std::string(pilot).c_str(), error.c_str());
        // The fault stands even if the other pilots reach all four endings between them.
        exitCode = kExitFault;
        continue;
      }
      reached.insert(outcome->ending);
      // Strictly greater, so on a tie the pilot that played first keeps its place.
      if (outcome->balance > best) {
        best = outcome->balance;
        bestPilot = pilot;
      }
      std::printf("%-5d  %-24s  %-10s  %-8s  %10.0f  %7.2fs\n", outcome->levelNo, outcome->sceneKey.c_str(),
                  std::string(pilot).c_str(), outcome->ending.empty() ? "-" : outcome->ending.c_str(),
                  static_cast<double>(outcome->balance), outcome->playTime);
    }
    std::string missing;
    for (const std::string_view ending : kEndings) {
      // Endings are matched by exact text: with success and jail reached, this builds "fight,
      // hang". An empty or unlisted ending fills none of the four.
      if (!reached.contains(ending)) missing += (missing.empty() ? "" : ", ") + std::string(ending);
    }
    if (missing.empty()) {
      std::printf("level %d (%s): all four endings reached\n", level, key.c_str());
    } else {
      std::printf("level %d (%s): no autopilot reached %s\n", level, key.c_str(), missing.c_str());
      exitCode = kExitFault;
    }
    // Empty when no trial gave an outcome above the starting value, and then `best` is still minus
    // infinity and not worth printing.
    if (!bestPilot.empty()) {
      std::printf("level %d (%s): best balance %.0f (%s), margin %.0f over the success threshold %.0f\n", level,
                  key.c_str(), static_cast<double>(best), bestPilot.c_str(),
                  static_cast<double>(best - kSuccessThreshold), static_cast<double>(kSuccessThreshold));
    }
  }
  // Pushes the buffered table out before the closing error messages.
  std::fflush(stdout);
  if (!failedSave.empty()) {
    PrintError("balance", "a save failed: " + failedSave);
    // Replaces a kExitFault set in the loop, so a failed save or failed content decides the final
    // code over a missing ending.
    exitCode = kExitUsage;
  }
  // A picture or other asset that did not load played on without it: the content is broken.
  if (!failedContent.empty()) {
    PrintError("balance", "content failed to load during play: " + failedContent);
    exitCode = kExitUsage;
  }
  return exitCode;
}

}  // namespace ledgerdash
