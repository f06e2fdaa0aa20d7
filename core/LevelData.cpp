/*
 * Turns the news of a level source into one record of the current level. The constructor hooks
 * four handlers to the source; loading, starting and ending each update their fields and then go
 * through SetState, which writes a trace entry and tells the listeners. Progress is stored without
 * a state change, so StateChanged stays silent for it.
 */
#include "core/LevelData.h"

#include <algorithm>
#include <string>

#include "core/DataHelper.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"

namespace Larkspan {

std::string_view ToString(LevelState state) {
  switch (state) {
    case LevelState::None: return "None";
    case LevelState::Loaded: return "Loaded";
    case LevelState::Started: return "Started";
    case LevelState::Ended: return "Ended";
  }
  return "None";
}

std::string_view ToString(GameResult result) {
  switch (result) {
    case GameResult::None: return "None";
    case GameResult::Lose: return "Lose";
    case GameResult::Win: return "Win";
  }
  return "None";
}

// The handlers hold this object's address, so the record must stay in place while the source can
// raise events.
LevelData::LevelData(ILevelDataSource& source) {
  source.SubscribeLoaded({this, &LevelData::OnLoaded});
  source.SubscribeStarted({this, &LevelData::OnStart});
  source.SubscribeProgress({this, &LevelData::UpdateProgress});
  source.SubscribeEnded({this, &LevelData::LevelCompleted});
}

void LevelData::OnLoaded(SceneDataPtr data) {
  if (state_ == LevelState::Started) {
    engine::LogWarning("Level loaded. Previous state: " + std::string(ToString(state_)));
  }
  // Copied at load, so a win on level 7 still reports 7 although the saved level then becomes 8.
  levelNo_ = DataHelper::Data().level;
  sceneData_ = std::move(data);
  progress_ = 0;
  result_ = GameResult::None;
  stopwatch_.Reset();
  SetState(LevelState::Loaded);
}

void LevelData::OnStart() {
  if (state_ == LevelState::Started) {
    engine::LogWarning("Level started. Previous state: " + std::string(ToString(state_)));
  }
  SetState(LevelState::Started);
  // Listeners of Started still read the play time from before the start.
  stopwatch_.Start();
}

void LevelData::UpdateProgress(std::int32_t progress) {
  if (state_ != LevelState::Started) engine::LogWarning("You should start the game before updating the progress.");
  // Out-of-range progress is clamped, not dropped: 130 is stored as 100 and -5 as 0.
  if (progress < 0 || progress > 100) {
    engine::LogWarning("Value must between [0-100]");
    progress = std::clamp(progress, 0, 100);
  }
  progress_ = progress;
}

void LevelData::LevelCompleted(GameResult gameResult) {
  if (state_ != LevelState::Started) {
    engine::LogWarning("Level completed. Previous state: " + std::string(ToString(state_)));
  }
  // Time and result are settled before SetState, since the trace and the listeners read both.
  stopwatch_.Stop();
  result_ = gameResult;
  SetState(LevelState::Ended);
}

void LevelData::SetState(LevelState state) {
  state_ = state;
  engine::Json fields{
      {"state", ToString(state)}, {"level", levelNo_}, {"result", ToString(result_)}, {"playtime", Playtime()}};
  // The scene is left out of the trace when there is no scene data or it has no key.
  if (sceneData_ && sceneData_->runtimeKey) fields["scene"] = *sceneData_->runtimeKey;
  engine::CurrentTrace().Emit("state", fields);
  StateChanged.Raise(state, *this);
}

}  // namespace Larkspan
