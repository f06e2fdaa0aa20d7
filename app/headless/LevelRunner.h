#pragma once
// Plays levels headless as a player would: waits for the level scene, taps to start,
// steers through the run (an autopilot or a script), waits for the end screen,
// optionally collects the level's money, and taps next or try again.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/frontend/GameSession.h"
#include "app/headless/InputScript.h"

namespace ledgerdash {

enum class CollectChoice { None, Plain, Double };
// What the player does once the level's result is in.
enum class AfterLevel { Leave, Stop };

// What steers during a run: each frame it may report pointer input for the frame
// about to run. Reports are screen fractions, the same as a script's.
class Steering {
 public:
  virtual ~Steering() = default;
  // A new level starts; `playIndex` is 1 for the first level of the run.
  virtual void BeginLevel(std::int32_t /*playIndex*/) {}
  // Called before each frame of the run; `levelTime` is the level time that frame
  // will reach (0 at the tap to start). Appends the reports due by then.
  virtual void Steer(double levelTime, std::vector<engine::TimedPointerReport>& out) = 0;
};

struct LevelOutcome {
  std::int32_t levelNo = 0;  // the level number the save held when it was played
  std::string sceneKey;
  std::string ending;   // "success", "fight", "jail", "hang", or "" when none was traced
  float balance = 0;    // the runner's money when the level ended
  std::string result;   // "Win" or "Lose"
  double playTime = 0;  // seconds of game time from the tap to the end
};

class LevelRunner {
 public:
  explicit LevelRunner(GameSession& session);
  ~LevelRunner();
  LevelRunner(const LevelRunner&) = delete;
  LevelRunner& operator=(const LevelRunner&) = delete;

  // Records every report fed during the runs, by level played; null to stop.
  void SetRecording(InputScript* recording) { recording_ = recording; }

  // Plays the level that is loaded now to its end and leaves it the player's way.
  // `playIndex` is 1 for the first level of the run. Empty with `error` when the
  // level cannot be played (it never ends, the scene has no controller...).
  // With AfterLevel::Stop it returns as soon as the result is in.
  std::optional<LevelOutcome> PlayLevel(std::int32_t playIndex, Steering& steering, CollectChoice collect,
                                        std::string& error, AfterLevel after = AfterLevel::Leave);
  // Plays the level that is loaded now from its tap to start until `levelTime` seconds
  // of game time after the tap, steered the same way; past the level's end the end
  // screen goes on. With a negative time it does not tap: it waits that many seconds
  // after the level has loaded. The level is not left. False with `error` when the
  // level cannot be started.
  bool PlayUntil(std::int32_t playIndex, Steering& steering, double levelTime, std::string& error);
  // Taps the shown button bound to `method`, as a finger would.
  bool Tap(std::string_view method, std::string& error);

 private:
  struct Watch;
  // The steering script is finger 0; taps on controls use another finger.
  static constexpr int kTapFinger = 1;

  // Waits a moment, then taps to start; false with `error` when the level did not start.
  bool TapToStart(std::string& error);
  // Steps the started level with the steering while `keepGoing(levelTime)` holds for
  // the level time the next frame reaches, at most `maxFrames` frames.
  void SteerWhile(std::int32_t playIndex, Steering& steering, const std::function<bool(double)>& keepGoing,
                  int maxFrames);

  GameSession& session_;
  std::unique_ptr<Watch> watch_;
  InputScript* recording_ = nullptr;
};

// Steering that replays a script's section for each level.
class ScriptSteering : public Steering {
 public:
  explicit ScriptSteering(InputScript script) : script_(std::move(script)) {}
  void BeginLevel(std::int32_t playIndex) override {
    reports_ = &script_.ForLevel(playIndex);
    next_ = 0;
  }
  void Steer(double levelTime, std::vector<engine::TimedPointerReport>& out) override;

 private:
  InputScript script_;
  const std::vector<engine::TimedPointerReport>* reports_ = nullptr;
  std::size_t next_ = 0;
};

}  // namespace ledgerdash
