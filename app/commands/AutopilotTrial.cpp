#include "app/commands/AutopilotTrial.h"

#include <memory>

#include "app/commands/ScratchFolder.h"
#include "app/headless/Autopilot.h"
#include "app/headless/HeadlessSession.h"
#include "engine/device/Storage.h"

namespace ledgerdash {

namespace {

constexpr int kMaxBootFrames = 60 * 60;

}  // namespace

std::optional<LevelOutcome> PlayWithAutopilot(const TrialLevel& level, std::string_view pilot, std::string& error,
                                              std::string& failedSave, std::string& failedContent) {
  const std::unique_ptr<Steering> steering = MakeAutopilot(pilot);
  if (!steering) {
    error = "no autopilot \"" + std::string(pilot) + "\"";
    return std::nullopt;
  }
  ScratchFolder data("ledgerdash-balance");
  if (data.path().empty()) {
    error = "cannot make a scratch data folder";
    return std::nullopt;
  }
  HeadlessSession session({.contentFolder = level.content,
                           .dataFolder = data.path(),
                           .scene = level.scene,
                           .levelNo = level.scene.empty() ? level.level : 0});
  if (!session.Boot(error)) return std::nullopt;
  if (!session.RunUntilLevelLoaded(kMaxBootFrames)) {
    error = session.loadError().empty() ? "the level was not loaded from the splash" : session.loadError();
    return std::nullopt;
  }
  LevelRunner runner(session);
  auto outcome = runner.PlayLevel(1, *steering, CollectChoice::None, error, AfterLevel::Stop);
  if (const engine::FailedSave* failed = engine::FirstFailedSave(); failed && failedSave.empty()) {
    failedSave = "cannot save " + failed->file.string() + ": " + failed->cause;
  }
  if (failedContent.empty()) failedContent = session.contentFailure();
  return outcome;
}

}  // namespace ledgerdash
