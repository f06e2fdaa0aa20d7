#pragma once
// Makes one proven level from a seed and a difficulty: draws a candidate (layout,
// placement), plays it, moves the start money so that the winning line ends at the
// margin the difficulty asks for, and plays it again; a candidate that fails the proof
// gives way to the next sub-seed, up to a bound.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/generate/LevelPlan.h"
#include "app/generate/LevelProver.h"

namespace ledgerdash {

struct GeneratedLevel {
  LevelPlan plan;
  std::string text;  // the scene file
  Proof proof;
};

class LevelGenerator {
 public:
  static constexpr std::uint32_t kMaxAttempts = 64;
  // The start money a generated level may have.
  static constexpr std::int32_t kLowestStart = -40000;
  static constexpr std::int32_t kHighestStart = 10000;

  // Told of every refused candidate with its proof, when set.
  using RefusalListener = std::function<void(const GeneratedLevel&)>;

  explicit LevelGenerator(LevelProver& prover, RefusalListener onRefused = {})
      : prover_(prover), onRefused_(std::move(onRefused)) {}

  // Empty with `error` naming what failed most when no candidate passed.
  std::optional<GeneratedLevel> Generate(std::uint64_t seed, double difficulty, std::string& error);

  // The candidate of one sub-seed, unproven (its own engine context measures the track).
  static LevelPlan Draw(std::uint64_t seed, std::uint32_t attempt, double difficulty);

  // How many candidates the last Generate tried.
  [[nodiscard]] std::uint32_t attempts() const { return attempts_; }

 private:
  // Proves a candidate, moving its start money once; the proof of the last play.
  Proof ProveCalibrated(LevelPlan& plan, std::string& text);

  LevelProver& prover_;
  RefusalListener onRefused_;
  std::uint32_t attempts_ = 0;
};

}  // namespace ledgerdash
