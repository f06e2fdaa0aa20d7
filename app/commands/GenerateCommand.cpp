/*
 * Makes levels from seeds and a difficulty, writes each one as a scene file and prints what the
 * autopilots reached on it. Options are checked together before the prover is built, so the loop
 * in RunGenerate can read its optionals without asking again. There a level is generated, written,
 * printed and only then drawn, since the map comes from a child process that is given the written
 * file. Failing to make or write a level ends the run; failing to draw a map only shapes the exit
 * code.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/FolderChecks.h"
#include "app/commands/Commands.h"
#include "app/commands/CommonOptions.h"
#include "app/generate/LevelGenerator.h"
#include "app/generate/LevelProver.h"
#include "app/generate/SceneWriter.h"
#include "app/headless/Autopilot.h"
#include "engine/device/Storage.h"

namespace ledgerdash {

namespace {

// A number in [0, 1]; an error names the option.
std::optional<double> Difficulty(const Options& options, std::string_view name, double fallback, std::string& error) {
  const std::optional<std::string> text = options.Value(name);
  if (!text) return fallback;
  char* end = nullptr;
  const double value = std::strtod(text->c_str(), &end);
  // strtod stops at the first character it cannot read, so `end` must reach the end of the text:
  // "0.5x" is refused. Empty text needs its own test, because there `end` equals both the start
  // and the end. isfinite catches "nan", which would pass both range comparisons.
  if (text->empty() || end != text->c_str() + text->size() || !std::isfinite(value) || value < 0 || value > 1) {
    if (error.empty()) error = "--" + std::string(name) + " \"" + *text + "\": give a number from 0 to 1";
    return std::nullopt;
  }
  return value;
}

// `file` is just the last word of the first line, which lets the --verbose listener pass "refused"
// there.
void PrintLevel(const GeneratedLevel& level, const std::string& file) {
  const LevelPlan& plan = level.plan;
  std::printf("seed %llu  difficulty %.2f  candidate %u  %s\n", static_cast<unsigned long long>(plan.seed),
              plan.difficulty, plan.attempt, file.c_str());
  std::string sections;
  for (const Section& s : plan.sections) {
    if (!sections.empty()) sections += ", ";
    if (s.challenge == Challenge::None) {
      sections += s.shape == TrackShape::FinishStraight ? "finish straight" : "start straight";
    } else {
      sections += std::string(NameOf(s.challenge)) + " (" + std::string(NameOf(s.shape)) + ")";
    }
  }
  std::printf("  sections: %s\n", sections.c_str());
  for (const PilotResult& r : level.proof.results) {
    if (!r.outcome) continue;
    std::printf("  %-10s  %-8s  %10.0f  %6.2fs\n", r.pilot.c_str(), r.outcome->ending.c_str(),
                static_cast<double>(r.outcome->balance), r.outcome->playTime);
  }
  if (const auto best = level.proof.Best()) {
    std::printf("  best balance %.0f (%s): margin %.0f over the success threshold %.0f\n",
                static_cast<double>(best->first), best->second.c_str(),
                static_cast<double>(best->first - LevelProver::kSuccessThreshold),
                static_cast<double>(LevelProver::kSuccessThreshold));
  }
  // Standard output is block-buffered when it goes to a file or pipe; the flush lets each level
  // appear as it is finished, before any message about its map on standard error.
  std::fflush(stdout);
}

// Draws a level file's map with this executable's own `shot --map --scene` (generate
// itself is built without the renderer), as a child process given its words directly,
// its output left out and its errors shown. The child's exit code, or kExitUsage with
// `error` when it could not be started.
int DrawMap(const std::filesystem::path& level, const std::filesystem::path& map, const std::filesystem::path& content,
            std::string& error) {
  std::error_code ec;
  // /proc/self/exe is Linux's link to the running binary, so the child is this very program
  // whatever the working directory or PATH.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    error = "cannot find this program's own executable: " + ec.message();
    return kExitUsage;
  }
  std::vector<std::string> words = {self.string(), "shot",           "--map", "--scene",   level.string(),
                                    "--content",   content.string(), "--out", map.string()};
  // argv points into the strings of `words`, so `words` must stay alive and unchanged until
  // posix_spawn returns; the closing null marks the end of the list.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  // No shell is involved, so a path with spaces stays one argument. posix_spawn returns the error
  // number rather than setting errno, hence strerror(started) below.
  const int started = posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) {
    error = "cannot start " + self.string() + " shot: " + std::strerror(started);
    return kExitUsage;
  }
  int status = 0;
  // A signal handled by this process can interrupt the wait with EINTR; the child has not been
  // collected then, so the wait is repeated.
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      error = std::string("cannot wait for shot: ") + std::strerror(errno);
      return kExitFault;
    }
  }
  // `error` stays empty here even for a failing code, which is how the caller tells shot's own
  // exit code from the failures described in words.
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  error = "shot ended by signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  return kExitFault;
}

}  // namespace

int RunGenerate(std::span<const char* const> args) {
  static constexpr OptionInfo kOptions[] = {
      {"seed", "N", "the level's seed (default 1); with --count, the first level's"},
      {"difficulty", "D", "from 0 (gentle) to 1 (hard), default 0.5; with --count, the first level's"},
      {"difficulty-to", "D", "with --count: the last level's difficulty (default: the same as the first)"},
      {"out", "FILE.json", "the scene file to write (one level)"},
      {"count", "K", "make K levels, seeds N, N+1, ... (with --out-dir)"},
      {"out-dir", "DIR", "the folder for --count's files, LevelM.json numbered from --number"},
      {"number", "M", "the number of the first file of --count (default 1)"},
      {"maps", "DIR",
       "also draw each level's map (shot --map) into DIR, named as its file with .png; needs a display or xvfb-run"},
      {"verbose", "", "also print each refused candidate and why it was refused"},
      kContentOption,
      kHelpOption};
  const Options options = Options::Parse(args, kOptions);
  if (options.Has("help")) {
    std::cout << "usage: ledgerdash generate --seed N --difficulty D --out FILE.json\n"
                 "       ledgerdash generate --seed N --count K --out-dir DIR [--difficulty D --difficulty-to D2]\n"
                 "Makes levels from the shipped templates and keeps only proven ones: every autopilot\n"
                 "plays each candidate; the four endings must all be reached, seek-money must win and\n"
                 "stay lose. Prints each level's seed, sections, endings and margin. With --maps DIR it\n"
                 "also draws each level from above, as 'ledgerdash shot --map --scene FILE' does.\n"
              << DescribeOptions(kOptions);
    return kExitOk;
  }
  std::string error = options.error();
  const auto seed = options.Integer("seed", 0, 1LL << 53, error);
  const auto count = options.Integer("count", 1, 1000, error);
  const auto number = options.Integer("number", 0, 1000000, error);
  const auto first = Difficulty(options, "difficulty", 0.5, error);
  // --difficulty-to falls back to the first difficulty, which makes a flat series. If the first
  // was refused, 0.5 only fills the gap, since `error` is set by then.
  const auto last = Difficulty(options, "difficulty-to", first.value_or(0.5), error);
  const std::optional<std::string> out = options.Value("out");
  const std::optional<std::string> outDir = options.Value("out-dir");
  const std::optional<std::string> maps = options.Value("maps");
  // Past these checks exactly one of `out` and `outDir` is set, and `outDir` goes together with
  // `count`; the dereferences below rely on it.
  if (error.empty()) {
    if (count && !outDir) error = "--count needs --out-dir";
    else if (!count && !out) error = "give --out FILE.json (or --count K --out-dir DIR)";
    else if (out && outDir) error = "--out and --out-dir cannot be given together";
    else if (!count && (options.Has("difficulty-to") || options.Has("number")))
      error = "--difficulty-to and --number go with --count";
  }
  if (!error.empty()) {
    PrintUsageError("generate", error);
    return kExitUsage;
  }
  const auto content = ContentFolderOf(options);
  if (!CheckContentFolder(content, error) ||
      (outDir ? !CheckWritableFolder(*outDir, error) : !CheckWritableFile(*out, error)) ||
      (maps && !CheckWritableFolder(*maps, error))) {
    PrintError("generate", error);
    return kExitUsage;
  }
  LevelProver prover(content);
  if (!prover.ready()) {
    PrintError("generate", prover.error());
    return kExitUsage;
  }
  LevelGenerator::RefusalListener onRefused;
  if (options.Has("verbose")) {
    onRefused = [](const GeneratedLevel& refused) {
      PrintLevel(refused, "refused");
      std::string expected;
      // expected[i] is printed with the autopilot at the same place in AutopilotNames(), so the
      // two orders must agree.
      for (std::size_t i = 0; i < refused.plan.expected.size(); ++i) {
        expected += (i ? ", " : "") + std::string(AutopilotNames()[i]) + " " +
                    FormatNumber(std::round(refused.plan.expected[i]));
      }
      std::printf("  the placer expected: %s\n", expected.c_str());
      for (const std::string& reason : refused.proof.reasons) std::printf("  refused: %s\n", reason.c_str());
    };
  }
  LevelGenerator generator(prover, onRefused);
  const long long levels = count.value_or(1);
  // The first map that could not be drawn: its exit code. A missing display (or any
  // other trouble with the environment) stops the maps, never the levels.
  int mapFailure = kExitOk;
  for (long long i = 0; i < levels; ++i) {
    // t runs from 0 at the first level to 1 at the last; a single level takes 0, which avoids
    // dividing by zero. With --count 5 and difficulties 0.2 to 0.8 the levels get 0.2, 0.35, 0.5,
    // 0.65 and 0.8. Rounding to hundredths matches the two decimals PrintLevel shows.
    const double t = levels > 1 ? static_cast<double>(i) / static_cast<double>(levels - 1) : 0.0;
    const double difficulty = std::round((*first + (*last - *first) * t) * 100.0) / 100.0;
    // Seeds and file numbers advance together: with --seed 7 and --number 10 the third level gets
    // seed 9 and the name Level12.json.
    const auto levelSeed = static_cast<std::uint64_t>(seed.value_or(1) + i);
    const std::filesystem::path file =
        outDir ? std::filesystem::path(*outDir) / ("Level" + std::to_string(number.value_or(1) + i) + ".json")
               : std::filesystem::path(*out);
    const auto level = generator.Generate(levelSeed, difficulty, error);
    if (!level) {
      PrintError("generate", error);
      return kExitFault;
    }
    if (const engine::WriteResult written = engine::WriteFileAtomically(file, level->text); !written.ok) {
      PrintError("generate", "cannot write " + file.string() + ": " + written.error);
      return kExitUsage;
    }
    PrintLevel(*level, file.string());
    // After kExitUsage no further map is tried, as the same trouble would meet the next one; after
    // any other failure the next map still gets its turn.
    if (maps && mapFailure != kExitUsage) {
      const std::filesystem::path map = std::filesystem::path(*maps) / file.filename().replace_extension(".png");
      std::string why;
      const int drawn = DrawMap(file, map, content, why);
      if (drawn == kExitOk) {
        std::printf("  map %s\n", map.string().c_str());
        std::fflush(stdout);
      } else {
        // A usage failure overrides an earlier fault, while any other nonzero code is recorded as
        // kExitFault and never replaces what is already there.
        if (drawn == kExitUsage) mapFailure = kExitUsage;
        else if (mapFailure == kExitOk) mapFailure = kExitFault;
        PrintError("generate", "cannot draw the map " + map.string() + " of " + file.string() +
                                   (why.empty() ? " (shot exited with " + std::to_string(drawn) + ")" : ": " + why) +
                                   (drawn == kExitUsage ? "; the levels are written all the same, without maps" : ""));
      }
    }
  }
  // Every level has been written at this point, so a nonzero code speaks of the maps alone.
  return mapFailure;
}

}  // namespace ledgerdash
