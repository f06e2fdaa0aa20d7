#include "app/generate/LevelProver.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <system_error>

#include "app/headless/Autopilot.h"

namespace ledgerdash {

namespace {

// The candidate's key in the copied content folder.
constexpr const char* kCandidateKey = "Scenes/GeneratorCandidate";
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
    if (r.outcome && (!best || r.outcome->balance > best->first)) best = std::make_pair(r.outcome->balance, r.pilot);
  }
  return best;
}

std::string Proof::Summary() const {
  std::string text = "Proven by the autopilots:";
  for (const PilotResult& r : results) {
    text += " " + r.pilot + " " + (r.outcome ? Describe(*r.outcome) : "could not play") + ";";
  }
  if (const auto best = Best()) {
    char margin[32];
    std::snprintf(margin, sizeof margin, "%.0f", static_cast<double>(best->first - LevelProver::kSuccessThreshold));
    text += std::string(" best margin ") + margin + " over the success threshold.";
  }
  return text;
}

LevelProver::LevelProver(const std::filesystem::path& content, RuleCheck rules) : rules_(std::move(rules)) {
  if (scratch_.path().empty()) {
    error_ = "cannot make a scratch folder for the candidates";
    return;
  }
  content_ = scratch_.path() / "content";
  std::error_code ec;
  std::filesystem::copy(content, content_, std::filesystem::copy_options::recursive, ec);
  if (ec) error_ = "cannot copy the content folder " + content.string() + ": " + ec.message();
}

std::vector<std::string> LevelProver::Judge(const std::vector<PilotResult>& results) {
  std::vector<std::string> reasons;
  std::set<std::string, std::less<>> reached;
  for (const PilotResult& r : results) {
    if (!r.outcome) {
      reasons.push_back(r.pilot + " could not play it: " + r.error);
      continue;
    }
    reached.insert(r.outcome->ending);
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
  for (const std::string_view ending : kEndings) {
    if (!reached.contains(ending)) reasons.push_back("no autopilot reached " + std::string(ending));
  }
  return reasons;
}

Proof LevelProver::Prove(const std::string& sceneText) {
  Proof proof;
  {
    std::ofstream file(content_ / (std::string(kCandidateKey) + ".json"), std::ios::binary | std::ios::trunc);
    file << sceneText;
    if (!file.flush()) {
      proof.reasons.push_back("cannot write the candidate into the scratch content folder");
      return proof;
    }
  }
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
  if (!failedContent.empty()) proof.reasons.push_back("content failed to load during play: " + failedContent);
  if (rules_) {
    for (const std::string& finding : rules_(content_, kCandidateKey)) proof.reasons.push_back("validate: " + finding);
  }
  return proof;
}

}  // namespace ledgerdash
