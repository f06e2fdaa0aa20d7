#pragma once
// The level's camera rig: shakes the game camera when the runner hits something hard
// and hands the view to the end camera at the finish line.
#include <string_view>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/time/Task.h"

namespace engine {
class PerlinNoise;
class VirtualCamera;
}  // namespace engine

class Player;

class GameEngine : public engine::Behaviour {
 public:
  static GameEngine* Instance();

  engine::Ref<Player> player;
  engine::Ref<engine::VirtualCamera> gameCam;  // carries the PerlinNoise of the shake
  engine::Ref<engine::VirtualCamera> endCam;

  // A routine: start it on this behaviour (StartRoutine(ShakeCam(t))). Gain 0.25 for
  // `time` seconds of game time, then 0, whatever other shakes still run.
  engine::Task<> ShakeCam(float time);

  [[nodiscard]] std::string_view TypeName() const override { return "GameEngine"; }

 protected:
  void OnCreated() override;
  void OnFirstFrame() override;
  void OnDisabled() override;

 private:
  friend struct GameEngineTestAccess;

  void ChangeToEndCam();

  engine::Ref<engine::PerlinNoise> _noise;
};

// Starts a shake of `time` seconds on the level's camera rig, if there is one.
void ShakeLevelCamera(float time);
