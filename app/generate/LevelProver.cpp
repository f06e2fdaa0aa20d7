/*
 * Decides whether a scene text may be kept as a level. The constructor makes a scratch copy of the
 * content folder, and each candidate is written there under one fixed key, so a new one replaces
 * the last. Prove has CheckRules write and check the file first, and the plays then load that same
 * file. Judge turns the outcomes into reasons for refusal, and an empty list means the level is
 * kept.
 */
#include "app/generate/LevelProver.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <system_error>

#include "app/headless/Autopilot.h"
#include "app/validate/LevelRules.h"
#include "engine/Engine.h"

namespace ledgerdash {

namespace {

// The candidate's key in the copied content folder.
constexpr const char* kCandidateKey = "Scenes/GeneratorCandidate";
// Judge wants each of these from at least one autopilot; the spelling must match the outcome's
// ending exactly.
constexpr std::array<std::string_view, 4> kEndings{"success", "fight", "jail", "hang"};

std::string Describe(const LevelOutcome& o) {
  char balance[32];
  std::snprintf(balance, sizeof balance, "%.0f", static_cast<double>(o.balance));
  return (o.ending.empty() ? std::string("no ending") : o.ending) + ", " + balance;
}

}  // namespace

std::optional<std::pair<float, std::string>> Proof::Best() const {
  std::optional<std::pair<float, std::string>> best;
  for (const PilotResult& r : results) {
    // Runs that could not be played are skipped, and the strict comparison gives a tie to the
    // earlier autopilot.
    if (r.outcome && (!best || r.outcome->balance > best->first)) best = std::make_pair(r.outcome->balance, r.pilot);
  }
  return best;
}

std::string Proof::Summary() const {
  std::string text = "Proven by the autopilots:";
  for (const PilotResult& r : results) {
    text += " " + r.pilot + " " + (r.outcome ? Describe(*r.outcome) : "could not play") + ";";
  }
  // With no playable run there is no best balance, and the sentence leaves the margin out. A
  // losing best gives a negative margin: -1200 against the threshold of 0 prints as -1200.
  if (const auto best = Best()) {
    char margin[32];
    std::snprintf(margin, sizeof margin, "%.0f", static_cast<double>(best->first - LevelProver::kSuccessThreshold));
    text += std::string(" best margin ") + margin + " over the success threshold.";
  }
  return text;
}

LevelProver::LevelProver(const std::filesystem::path& content) {
  // Without a scratch folder there is nowhere to copy to; the error set here makes ready() false.
  if (scratch_.path().empty()) {
    error_ = "cannot make a scratch folder for the candidates";
    return;
  }
  content_ = scratch_.CopyContent(content, error_);
}

std::vector<std::string> LevelProver::Judge(const std::vector<PilotResult>& results) {
  std::vector<std::string> reasons;
  std::set<std::string, std::less<>> reached;
  for (const PilotResult& r : results) {
    // An unplayed run is a reason by itself and adds nothing to the endings reached, so it can
    // also lead to a missing ending below.
    if (!r.outcome) {
      reasons.push_back(r.pilot + " could not play it: " + r.error);
      continue;
    }
    reached.insert(r.outcome->ending);
    // A run of exactly 60 s still passes.
    if (r.outcome->playTime > kMaxPlayTime) {
      char time[32];
      std::snprintf(time, sizeof time, "%.0f", kMaxPlayTime);
      reasons.push_back(r.pilot + " did not end within " + time + " s");
    }
    if (r.pilot == "seek-money" && r.outcome->ending != "success") {
      reasons.push_back("seek-money did not win (" + Describe(*r.outcome) + ")");
    }
    if (r.pilot == "stay" && r.outcome->ending == "success")
      reasons.push_back("stay won (" + Describe(*r.outcome) + ")");
  }
  // Each missing ending adds its own reason: runs ending in success, fight, jail, jail and jail
  // give one, for hang.
  for (const std::string_view ending : kEndings) {
    if (!reached.contains(ending)) reasons.push_back("no autopilot reached " + std::string(ending));
  }
  return reasons;
}

bool LevelProver::WriteCandidate(const std::string& sceneText) {
  std::ofstream file(content_ / (std::string(kCandidateKey) + ".json"), std::ios::binary | std::ios::trunc);
  file << sceneText;
  // Flushing before the test brings a failed write of buffered text into the result.
  return static_cast<bool>(file.flush());
}

std::vector<std::string> LevelProver::CheckRules(const std::string& sceneText) {
  if (!WriteCandidate(sceneText)) return {"cannot write the candidate into the scratch content folder"};
  std::vector<std::string> findings;
  // Lives through the rule check and is gone before Prove starts the plays.
  const engine::Engine engine({.dataFolder = {}, .seed = 1, .logToStderr = false});
  try {
    for (const LevelFinding& finding : CheckLevelRules(content_, kCandidateKey)) {
      findings.push_back("validate: " + FormatFinding(finding));
    }
  } catch (const std::exception& e) {
    // An exception becomes a finding, so it refuses this candidate instead of ending the whole
    // generation.
    findings.push_back(std::string("validate: ") + e.what());
  }
  return findings;
}

Proof LevelProver::Prove(const std::string& sceneText) {
  Proof proof;
  // The rules first: they cost no play.
  proof.reasons = CheckRules(sceneText);
  // A candidate refused here has no results, so Best() is empty for it.
  if (!proof.reasons.empty()) return proof;
  std::string failedSave;
  std::string failedContent;
  for (const std::string_view pilot : AutopilotNames()) {
    PilotResult r;
    r.pilot = pilot;
    r.outcome =
        PlayWithAutopilot({.content = content_, .scene = kCandidateKey}, pilot, r.error, failedSave, failedContent);
    proof.results.push_back(std::move(r));
  }
  proof.reasons = Judge(proof.results);
  // Refuses the level even when the endings themselves satisfy Judge.
  if (!failedContent.empty()) proof.reasons.push_back("content failed to load during play: " + failedContent);
  return proof;
}

}  // namespace ledgerdash
