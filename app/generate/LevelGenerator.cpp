#include "app/generate/LevelGenerator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/generate/Difficulty.h"
#include "app/generate/GeneratorRandom.h"
#include "app/generate/LayoutGrammar.h"
#include "app/generate/Placer.h"
#include "app/generate/SceneWriter.h"
#include "app/headless/Autopilot.h"
#include "engine/Engine.h"

namespace ledgerdash {

namespace {

// The ending a balance leads to, as the runner decides it at the chair; used only to
// foresee whether moving the start money can help before playing again.
std::string EndingOfBalance(float balance) {
  if (balance >= 0) return "success";
  if (balance > -20000.0f) return "fight";
  if (balance > -50000.0f) return "jail";
  return "hang";
}

// The kind of a reason, for counting what fails most: a level rule's name, else the
// text up to the first "(".
std::string KindOf(const std::string& reason) {
  if (const std::size_t rule = reason.rfind("(rule "); reason.starts_with("validate: ") && rule != std::string::npos) {
    return "validate: " + reason.substr(rule + 1, reason.find(')', rule) - rule - 1);
  }
  const std::size_t cut = reason.find(" (");
  return cut == std::string::npos ? reason : reason.substr(0, cut);
}

constexpr double kSeekDebtReserve = 10000;
constexpr std::int32_t kShiftTolerance = 200;

// The proof's verdict on the placer's expected balances, and the start money's bounds.
std::vector<std::string> Foresee(const LevelPlan& plan) {
  std::vector<PilotResult> expected;
  const auto names = AutopilotNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    PilotResult r;
    r.pilot = names[i];
    r.outcome = LevelOutcome{};
    // Seek-debt cannot always reach the worst bill of every row in time: its forecast
    // is given a reserve.
    const double reserve = names[i] == "seek-debt" ? kSeekDebtReserve : 0.0;
    r.outcome->balance = static_cast<float>(plan.expected[i] + reserve);
    r.outcome->ending = EndingOfBalance(r.outcome->balance);
    expected.push_back(std::move(r));
  }
  std::vector<std::string> reasons = LevelProver::Judge(expected);
  const std::int32_t start = plan.runner.startMoney;
  if (start < LevelGenerator::kLowestStart || start > LevelGenerator::kHighestStart) {
    reasons.push_back("the start money would be " + std::to_string(start) + ", outside " +
                      std::to_string(LevelGenerator::kLowestStart) + " to " +
                      std::to_string(LevelGenerator::kHighestStart));
  }
  return reasons;
}

}  // namespace

LevelPlan LevelGenerator::Draw(std::uint64_t seed, std::uint32_t attempt, double difficulty) {
  const engine::Engine engine({.dataFolder = {}, .seed = 1, .logToStderr = false});
  LevelPlan plan;
  plan.seed = seed;
  plan.attempt = attempt;
  plan.difficulty = std::clamp(difficulty, 0.0, 1.0);
  const DifficultySettings settings = SettingsFor(plan.difficulty);
  GeneratorRandom random(SubSeed(seed, attempt));
  LayOutSections(settings, random, plan);
  MeasureSections(plan);
  PlaceChallenges(settings, random, plan);
  return plan;
}

Proof LevelGenerator::ProveCalibrated(LevelPlan& plan, std::string& text) {
  text = WriteScene(plan);
  Proof proof = prover_.Prove(text);
  const auto money = std::find_if(proof.results.begin(), proof.results.end(),
                                  [](const PilotResult& r) { return r.pilot == "seek-money"; });
  if (money == proof.results.end() || !money->outcome) return proof;
  const double target = SettingsFor(plan.difficulty).targetMargin + LevelProver::kSuccessThreshold;
  const auto shift = static_cast<std::int32_t>(std::lround((target - money->outcome->balance) / 100.0) * 100);
  // Near enough: the margin may miss its mark by a little rather than play again.
  if (std::abs(shift) <= kShiftTolerance) return proof;
  const std::int32_t start = plan.runner.startMoney + shift;
  if (start < kLowestStart || start > kHighestStart) {
    proof.reasons.push_back("the start money would be " + std::to_string(start) + ", outside " +
                            std::to_string(kLowestStart) + " to " + std::to_string(kHighestStart));
    return proof;
  }
  // The start money adds to every line alike: foresee the endings before playing again.
  std::vector<PilotResult> foreseen = proof.results;
  for (PilotResult& r : foreseen) {
    if (!r.outcome) continue;
    r.outcome->balance += static_cast<float>(shift);
    r.outcome->ending = EndingOfBalance(r.outcome->balance);
  }
  if (std::vector<std::string> reasons = LevelProver::Judge(foreseen); !reasons.empty()) {
    proof.reasons = std::move(reasons);
    return proof;
  }
  plan.runner.startMoney = start;
  text = WriteScene(plan);
  return prover_.Prove(text);
}

std::optional<GeneratedLevel> LevelGenerator::Generate(std::uint64_t seed, double difficulty, std::string& error) {
  std::map<std::string, int> failures;
  attempts_ = 0;
  for (std::uint32_t attempt = 0; attempt < kMaxAttempts; ++attempt) {
    ++attempts_;
    GeneratedLevel level;
    level.plan = Draw(seed, attempt, difficulty);
    // The model's forecast first: a candidate it already sees failing is not played.
    if (std::vector<std::string> foreseen = Foresee(level.plan); !foreseen.empty()) {
      for (const std::string& reason : foreseen) ++failures["foreseen: " + KindOf(reason)];
      continue;
    }
    level.proof = ProveCalibrated(level.plan, level.text);
    if (level.proof.kept()) {
      level.text = WriteScene(level.plan, level.proof.Summary());
      return level;
    }
    if (onRefused_) onRefused_(level);
    for (const std::string& reason : level.proof.reasons) ++failures[KindOf(reason)];
  }
  const auto most = std::max_element(failures.begin(), failures.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  error = "no candidate of seed " + std::to_string(seed) + " passed the proof in " + std::to_string(kMaxAttempts) +
          " tries; most often: " + (most == failures.end() ? std::string("nothing") : most->first) + " (" +
          std::to_string(most == failures.end() ? 0 : most->second) + " of " + std::to_string(kMaxAttempts) + ")";
  return std::nullopt;
}

}  // namespace ledgerdash
