#pragma once
// Proves a generated level: the level rules `validate` checks, then every autopilot
// plays it through the same code as `balance`, in a copy of the content folder that
// holds the candidate. A level is kept only when the rules find nothing (not even a
// warning), the four endings are all reached, seek-money wins, stay loses and every
// run ends in time.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/AutopilotTrial.h"
#include "app/commands/ScratchFolder.h"
#include "app/headless/LevelRunner.h"

namespace ledgerdash {

struct PilotResult {
  std::string pilot;
  std::optional<LevelOutcome> outcome;
  std::string error;  // why it could not be played
};

struct Proof {
  std::vector<PilotResult> results;  // in the order of AutopilotNames()
  std::vector<std::string> reasons;  // why the level is refused; empty when it is kept
  [[nodiscard]] bool kept() const { return reasons.empty(); }
  // The best balance any autopilot reached, and which one.
  [[nodiscard]] std::optional<std::pair<float, std::string>> Best() const;
  // One sentence: each autopilot's ending and balance, and the best margin.
  [[nodiscard]] std::string Summary() const;
};

class LevelProver {
 public:
  static constexpr double kMaxPlayTime = 60;  // seconds of game time from the tap
  static constexpr float kSuccessThreshold = 0;

  // Copies `content` to a scratch folder of its own; `ready()` is false when that failed
  // (`error()` says why).
  explicit LevelProver(const std::filesystem::path& content);
  [[nodiscard]] bool ready() const { return error_.empty(); }
  [[nodiscard]] const std::string& error() const { return error_; }

  // Checks the scene text against the level rules (`validate`'s), then plays it with
  // every autopilot. Any finding of the rules, warnings included, refuses it.
  Proof Prove(const std::string& sceneText);
  // What the level rules find in the scene text, each finding as `validate` prints it.
  std::vector<std::string> CheckRules(const std::string& sceneText);
  // The verdict of a set of results (the reasons, from the results alone).
  static std::vector<std::string> Judge(const std::vector<PilotResult>& results);

 private:
  bool WriteCandidate(const std::string& sceneText);

  ScratchFolder scratch_{"ledgerdash-generate"};
  std::filesystem::path content_;
  std::string error_;
};

}  // namespace ledgerdash
