#pragma once
// The level record of the run: every level passes through it in the states
// Loaded, Started and Ended. Out-of-order news is never refused: a warning is
// logged and the effects apply. Every state assignment raises StateChanged.
#include <cstdint>

#include "core/LevelDataSource.h"
#include "core/LevelState.h"
#include "engine/base/Event.h"
#include "engine/time/Stopwatch.h"
#include "core/SceneData.h"

namespace Larkspan {

class LevelData {
 public:
  explicit LevelData(ILevelDataSource& source);
  LevelData(const LevelData&) = delete;
  LevelData& operator=(const LevelData&) = delete;

  engine::Event<LevelState, LevelData&> StateChanged;

  [[nodiscard]] std::int32_t LevelNo() const { return levelNo_; }
  [[nodiscard]] const SceneDataPtr& SceneData() const { return sceneData_; }
  [[nodiscard]] std::int32_t Progress() const { return progress_; }
  // Seconds between the start and the end of the level, on the real-time clock.
  [[nodiscard]] float Playtime() const { return static_cast<float>(stopwatch_.ElapsedSeconds()); }
  [[nodiscard]] GameResult Result() const { return result_; }

 private:
  friend class LevelDataTestAccess;

  void OnLoaded(SceneDataPtr data);
  void OnStart();
  void UpdateProgress(std::int32_t progress);
  void LevelCompleted(GameResult gameResult);
  void SetState(LevelState state);

  std::int32_t levelNo_ = 0;
  SceneDataPtr sceneData_;
  std::int32_t progress_ = 0;
  GameResult result_ = GameResult::None;
  LevelState state_ = LevelState::None;
  engine::Stopwatch stopwatch_;
};

}  // namespace Larkspan
