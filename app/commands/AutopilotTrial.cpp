/*
 * Runs one level in a throwaway session and hands back how it ended. The steering is made first,
 * then the scratch folder, then the session, which boots and waits for the level before
 * LevelRunner plays it. An unknown pilot, a missing scratch folder or a level that does not load
 * returns empty with `error` set.
 */
#include "app/commands/AutopilotTrial.h"

#include <memory>

#include "app/commands/ScratchFolder.h"
#include "app/frontend/GameSession.h"
#include "app/headless/Autopilot.h"
#include "engine/device/Storage.h"
#include "runner/Player.h"

namespace ledgerdash {

namespace {

constexpr int kMaxBootFrames = 60 * 60;

// Steers as the autopilot does and notes where the runner is before each frame.
class PathRecorder : public Steering {
 public:
  // Keeps references only, so the pilot and the path must outlive the recorder.
  PathRecorder(Steering& pilot, std::vector<engine::Vec3>& path) : pilot_(pilot), path_(path) {}
  void BeginLevel(std::int32_t playIndex) override { pilot_.BeginLevel(playIndex); }
  void Steer(double levelTime, std::vector<engine::TimedPointerReport>& out) override {
    // Frames without a player add no point, so the path can hold fewer points than the run had
    // frames.
    if (const ::Player* player = ::Player::Instance()) path_.push_back(player->transform().position());
    pilot_.Steer(levelTime, out);
  }

 private:
  Steering& pilot_;
  std::vector<engine::Vec3>& path_;
};

}  // namespace

std::optional<LevelOutcome> PlayWithAutopilot(const TrialLevel& level, std::string_view pilot, std::string& error,
                                              std::string& failedSave, std::string& failedContent,
                                              std::vector<engine::Vec3>* path) {
  const std::unique_ptr<Steering> steering = MakeAutopilot(pilot);
  if (!steering) {
    error = "no autopilot \"" + std::string(pilot) + "\"";
    return std::nullopt;
  }
  // Declared before the session, so it is destroyed after it and lasts as long as the session that
  // was given its path.
  ScratchFolder data("ledgerdash-balance");
  if (data.path().empty()) {
    error = "cannot make a scratch data folder";
    return std::nullopt;
  }
  GameSession session({.contentFolder = level.content,
                       .dataFolder = data.path(),
                       .scene = level.scene,
                       .levelNo = level.scene.empty() ? level.level : 0});
  if (!session.Boot(error)) return std::nullopt;
  if (!session.RunUntilLevelLoaded(kMaxBootFrames)) {
    error = session.loadError().empty() ? "the level was not loaded from the splash" : session.loadError();
    return std::nullopt;
  }
  LevelRunner runner(session);
  std::optional<PathRecorder> recorder;
  if (path) recorder.emplace(*steering, *path);
  Steering& steer = recorder ? static_cast<Steering&>(*recorder) : *steering;
  auto outcome = runner.PlayLevel(1, steer, CollectChoice::None, error, AfterLevel::Stop);
  // Both strings carry over from the caller's earlier trials, so the empty tests keep the first
  // failure seen. They are filled even when PlayLevel gave no outcome.
  if (const engine::FailedSave* failed = engine::FirstFailedSave(); failed && failedSave.empty()) {
    failedSave = "cannot save " + failed->file.string() + ": " + failed->cause;
  }
  if (failedContent.empty()) failedContent = session.contentFailure();
  return outcome;
}

}  // namespace ledgerdash
