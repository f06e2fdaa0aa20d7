#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "app/commands/Commands.h"
#include "app/commands/CommonOptions.h"
#include "app/generate/LevelGenerator.h"
#include "app/generate/LevelProver.h"
#include "app/generate/SceneWriter.h"
#include "app/headless/Autopilot.h"
#include "app/headless/HeadlessSession.h"
#include "engine/device/Storage.h"

namespace ledgerdash {

namespace {

// A number in [0, 1]; an error names the option.
std::optional<double> Difficulty(const Options& options, std::string_view name, double fallback, std::string& error) {
  const std::optional<std::string> text = options.Value(name);
  if (!text) return fallback;
  char* end = nullptr;
  const double value = std::strtod(text->c_str(), &end);
  if (text->empty() || end != text->c_str() + text->size() || !std::isfinite(value) || value < 0 || value > 1) {
    if (error.empty()) error = "--" + std::string(name) + " \"" + *text + "\": give a number from 0 to 1";
    return std::nullopt;
  }
  return value;
}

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
  std::fflush(stdout);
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
      {"verbose", "", "also print each refused candidate and why it was refused"},
      kContentOption,
      kHelpOption};
  const Options options = Options::Parse(args, kOptions);
  if (options.Has("help")) {
    std::cout << "usage: ledgerdash generate --seed N --difficulty D --out FILE.json\n"
                 "       ledgerdash generate --seed N --count K --out-dir DIR [--difficulty D --difficulty-to D2]\n"
                 "Makes levels from the shipped templates and keeps only proven ones: every autopilot\n"
                 "plays each candidate; the four endings must all be reached, seek-money must win and\n"
                 "stay lose. Prints each level's seed, sections, endings and margin.\n"
              << DescribeOptions(kOptions);
    return kExitOk;
  }
  std::string error = options.error();
  const auto seed = options.Integer("seed", 0, 1LL << 53, error);
  const auto count = options.Integer("count", 1, 1000, error);
  const auto number = options.Integer("number", 0, 1000000, error);
  const auto first = Difficulty(options, "difficulty", 0.5, error);
  const auto last = Difficulty(options, "difficulty-to", first.value_or(0.5), error);
  const std::optional<std::string> out = options.Value("out");
  const std::optional<std::string> outDir = options.Value("out-dir");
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
      (outDir ? !CheckWritableFolder(*outDir, error) : !CheckWritableFile(*out, error))) {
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
  for (long long i = 0; i < levels; ++i) {
    const double t = levels > 1 ? static_cast<double>(i) / static_cast<double>(levels - 1) : 0.0;
    const double difficulty = std::round((*first + (*last - *first) * t) * 100.0) / 100.0;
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
  }
  return kExitOk;
}

}  // namespace ledgerdash
