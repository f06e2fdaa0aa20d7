#include <chrono>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>

#include "app/cli/FolderChecks.h"
#include "app/commands/Commands.h"
#include "app/commands/CommonOptions.h"
#include "app/commands/ScratchFolder.h"
#include "app/frontend/GameSession.h"
#include "app/headless/Autopilot.h"
#include "app/headless/LevelRunner.h"
#include "app/headless/SteeringChoice.h"
#include "app/headless/TraceFile.h"
#include "app/headless/WardrobeSteps.h"
#include "engine/device/Analytics.h"
#include "engine/device/Storage.h"

namespace ledgerdash {

namespace {

constexpr OptionInfo kOptions[] = {
    kContentOption,
    kDataOption,
    {"levels", "N", "levels to play in a row (default 1)"},
    kLevelOption,
    kSceneOption,
    {"steer", "NAME|FILE", "an autopilot (below) or a steering file of timed drags (default stay)"},
    {"record", "FILE", "write the run's input to FILE, in the format --steer reads"},
    {"collect", "none|plain|double",
     "how to collect the level's money on the end screen of a won level (default none)"},
    {"wardrobe", "buy:ID,wear:ID,...",
     "before the first level, open the wardrobe, buy or wear these items (Assets/Wardrobe) and close it"},
    kSeedOption,
    {"trace", "FILE", "write the trace as JSON lines to FILE, - for standard output"},
    {"collector", "URL", "send the analytics events to the collector at URL (instead of the content's)"},
    kHelpOption,
};

// Multiplied by 60 at the call, which makes 3600 the limit for getting from the splash to a loaded
// level.
constexpr int kMaxBootSeconds = 60;
constexpr auto kMaxAnalyticsFlush = std::chrono::seconds(20);

// The balance goes through snprintf because a stream's default format would turn 1250000 into
// 1.25e+06; "%.0f" prints all the digits. An empty ending prints as "-", which keeps the number of
// columns the same for anyone who splits the line.
std::string FormatOutcome(std::int32_t playIndex, const LevelOutcome& o) {
  char balance[64];
  std::snprintf(balance, sizeof balance, "%.0f", static_cast<double>(o.balance));
  std::ostringstream line;
  line << "level " << o.levelNo << "  scene " << o.sceneKey << "  ending " << (o.ending.empty() ? "-" : o.ending)
       << "  balance " << balance << "  result " << o.result << "  time " << std::fixed << std::setprecision(2)
       << o.playTime << "s";
  (void)playIndex;
  return line.str();
}

}  // namespace

int RunSim(std::span<const char* const> args) {
  const Options options = Options::Parse(args, kOptions);
  if (options.Has("help")) {
    std::cout << "usage: ledgerdash sim [options]\n"
                 "Plays from the splash as a player would, with a fixed time step, and prints a line\n"
                 "for each level played.\n"
              << DescribeOptions(kOptions) << "\nautopilots (--steer NAME):\n"
              << DescribeAutopilots() << "\nSteering files: docs/steering.md.\n";
    return kExitOk;
  }
  std::string error = options.error();
  const auto levels = options.Integer("levels", 1, 100000, error);
  const auto level = options.Integer("level", 1, 100000, error);
  if (error.empty() && level && options.Has("scene")) error = "--level and --scene cannot be given together";
  const auto seed = options.Integer("seed", 0, std::numeric_limits<long long>::max(), error);
  CollectChoice collect = CollectChoice::None;
  if (const auto value = options.Value("collect")) {
    if (*value == "plain") collect = CollectChoice::Plain;
    else if (*value == "double") collect = CollectChoice::Double;
    else if (*value != "none") error = "--collect must be none, plain or double, not \"" + *value + "\"";
  }
  std::vector<WardrobeStep> wardrobeSteps;
  if (const auto value = options.Value("wardrobe"); value && error.empty())
    wardrobeSteps = ParseWardrobeSteps(*value, error);
  if (const auto url = options.Value("collector");
      error.empty() && url && !url->starts_with("http://") && !url->starts_with("https://")) {
    error = "--collector must be an http:// or https:// address, not \"" + *url + "\"";
  }
  if (!error.empty()) {
    PrintUsageError("sim", error);
    return kExitUsage;
  }
  std::unique_ptr<Steering> steering = ChooseSteering(options.Value("steer").value_or("stay"), error);
  if (!steering) {
    PrintUsageError("sim", error);
    return kExitUsage;
  }

  const auto content = ContentFolderOf(options);
  // A run that starts at a level of its choosing moves the save there: without --data
  // it plays in a folder of its own, so that a player's progress is left as it was.
  const bool ownData = level && !options.Has("data");
  std::optional<ScratchFolder> scratch;
  if (ownData) scratch.emplace("ledgerdash-sim");
  if (scratch && scratch->path().empty()) {
    PrintError("sim", "cannot make a data folder of the run's own");
    return kExitUsage;
  }
  const auto data = scratch ? scratch->path() : DataFolderOf(options);
  if (!CheckContentFolder(content, error) || !CheckWritableFolder(data, error)) {
    PrintError("sim", error);
    return kExitUsage;
  }
  // One game at a time on a data folder: two would overwrite each other's progress.
  engine::DataFolderLock lock;
  if (lock.Acquire(data, error) == engine::DataFolderLock::Outcome::InUse) {
    PrintError("sim", error + "; close it first, or give this run another folder with --data");
    return kExitUsage;
  }
  error.clear();
  TraceFile trace;
  if (const auto path = options.Value("trace"); path && !trace.Open(*path, error)) {
    PrintError("sim", error);
    return kExitUsage;
  }
  // A recording that cannot be written fails now, not after the whole run.
  if (const auto path = options.Value("record"); path && !CheckWritableFile(*path, error)) {
    PrintError("sim", "cannot write the recording " + *path + ": " + error);
    return kExitUsage;
  }
  // With the trace on standard output, the summary goes to standard error.
  std::ostream& summary = trace.toStandardOutput() ? std::cerr : std::cout;

  GameSession session({.contentFolder = content,
                       .dataFolder = data,
                       .seed = static_cast<std::uint64_t>(seed.value_or(1)),
                       .scene = options.Value("scene").value_or(""),
                       .levelNo = static_cast<std::int32_t>(level.value_or(0))});
  if (options.Has("trace")) session.engine().trace().AddSink(trace.Sink());
  const auto collector = options.Value("collector");
  if (collector) engine::Analytics::SetCollector(*collector);
  // The last analytics warning says why the collector did not take the events.
  std::string analyticsProblem;
  session.engine().trace().AddSink([&analyticsProblem](const engine::Json& record) {
    if (record.value("kind", "") != "log" || record.value("level", "") != "warning") return;
    const std::string text = record.value("text", "");
    constexpr std::string_view kUnreached = "Analytics: cannot reach the collector (";
    if (!text.starts_with(kUnreached)) return;
    const std::size_t close = text.rfind(')');
    if (close > kUnreached.size()) analyticsProblem = text.substr(kUnreached.size(), close - kUnreached.size());
  });
  // Every way out writes what the trace holds so far, so a failed run can be read.
  const auto finishTrace = [&trace](int exitCode) {
    std::string traceError;
    if (trace.Finish(traceError)) return exitCode;
    PrintError("sim", traceError);
    return kExitUsage;
  };
  if (!session.Boot(error) || !session.RunUntilLevelLoaded(kMaxBootSeconds * 60)) {
    // Why: the load error names the file, the object and the problem.
    if (error.empty()) error = session.loadError();
    PrintError("sim", error.empty() ? "no level was loaded from the splash" : error);
    return finishTrace(session.refusedRequest() ? kExitUsage : kExitFault);
  }
  if (!wardrobeSteps.empty() && !RunWardrobeSteps(session, wardrobeSteps, error)) {
    PrintError("sim", error);
    return finishTrace(kExitUsage);
  }
  InputScript recording;
  LevelRunner runner(session);
  if (options.Has("record")) runner.SetRecording(&recording);
  int exitCode = kExitOk;
  for (std::int32_t i = 1; i <= levels.value_or(1); ++i) {
    const auto outcome = runner.PlayLevel(i, *steering, collect, error);
    if (!outcome) {
      if (!session.loadError().empty()) error += ": " + session.loadError();
      PrintError("sim", error);
      exitCode = kExitFault;
      break;
    }
    summary << FormatOutcome(i, *outcome) << std::endl;
  }
  // A picture or other asset that did not load played on without it: the content is broken.
  if (!session.contentFailure().empty() && exitCode == kExitOk) {
    PrintError("sim", "content failed to load during play: " + session.contentFailure());
    exitCode = kExitUsage;
  }
  // The queue goes before the run ends; a collector out of reach keeps it for the next run.
  if (!engine::Analytics::Flush(kMaxAnalyticsFlush)) {
    PrintError("sim", "the collector" + (collector ? " at " + *collector : std::string()) +
                          " did not take the analytics events (" +
                          (analyticsProblem.empty() ? std::string("no answer in time") : analyticsProblem) +
                          "); they stay queued for the next run");
    if (collector) exitCode = kExitUsage;
  }
  // Progress that did not reach the disk, an unfinished trace or recording: the run's
  // output cannot be trusted, whatever the levels did.
  if (const engine::FailedSave* failed = engine::FirstFailedSave()) {
    PrintError("sim", "a save failed: cannot save " + failed->file.string() + ": " + failed->cause);
    exitCode = kExitUsage;
  }
  exitCode = finishTrace(exitCode);
  if (const auto path = options.Value("record")) {
    const engine::WriteResult written = engine::WriteOutputFile(*path, FormatInputScript(recording));
    if (!written.ok) {
      PrintError("sim", "cannot write the recording " + *path + ": " + written.error);
      exitCode = kExitUsage;
    }
  }
  return exitCode;
}

}  // namespace ledgerdash
