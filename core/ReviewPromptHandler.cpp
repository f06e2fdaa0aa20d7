/*
 * Subscribes to level state changes at start-up unless the saved flag is already set, then sets
 * that flag once a loaded level reaches the threshold.
 */
#include "core/ReviewPromptHandler.h"

#include "core/DataHelper.h"
#include "core/Game.h"
#include "engine/Engine.h"

namespace Larkspan {

namespace {
struct ReviewPromptState {
  std::int32_t reviewRequestLevel = 0;
};
const engine::RunStateSlot<ReviewPromptState> kReviewPromptState;
ReviewPromptState& State() { return kReviewPromptState.Get(); }
}  // namespace

std::int32_t ReviewPromptHandler::ReviewRequestLevel() { return State().reviewRequestLevel; }

void ReviewPromptHandler::Init() {
  if (DataHelper::ReviewPromptRequested()) return;
  Game::LevelData().StateChanged.Subscribe(&ReviewPromptHandler::OnLevelStateChange);
  State().reviewRequestLevel = DataHelper::Settings().reviewPromptLevel;
}

void ReviewPromptHandler::OnLevelStateChange(LevelState levelState, LevelData& levelData) {
  if (levelState != LevelState::Loaded) return;
  // The flag is tested again because the subscription stays after the first hit: with a threshold
  // of 3, level 2 passes by, level 3 sets the flag and level 4 finds it set.
  if (!DataHelper::ReviewPromptRequested() && levelData.LevelNo() >= State().reviewRequestLevel) {
    DataHelper::SetReviewPromptRequested(true);
  }
}

}  // namespace Larkspan
