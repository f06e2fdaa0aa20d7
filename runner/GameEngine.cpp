/*
 * Shakes the game camera by raising its noise gain for a while, and passes the view on by raising
 * the end camera's priority. OnCreated publishes the rig for the scene and looks up the noise;
 * ShakeLevelCamera finds that rig and runs ShakeCam on it as a routine. The runner's OnFinishLine
 * event leads to ChangeToEndCam, from the first frame until the rig is disabled.
 */
#include "runner/GameEngine.h"

#include "engine/camera/PerlinNoise.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/scene/SceneSingleton.h"
#include "runner/Player.h"

namespace {

constexpr float kShakeGain = 0.25f;
constexpr std::int32_t kEndCamPriority = 11;

engine::TypeDescriptor Describe() {
  engine::TypeDescriptor type = engine::DescribeComponent<GameEngine>(
      "GameEngine", engine::RequiredField("player", &GameEngine::player),
      engine::RequiredField("gameCam", &GameEngine::gameCam), engine::RequiredField("endCam", &GameEngine::endCam));
  type.check = [](const void* instance, const engine::Object&) -> engine::LoadProblem {
    const auto& rig = *static_cast<const GameEngine*>(instance);
    const engine::VirtualCamera* camera = rig.gameCam.get();
    // An empty camera reference is not reported here, since the field is already marked as
    // required.
    if (camera && !camera->GetComponent<engine::PerlinNoise>()) {
      return {&camera->object(), "the game camera needs a PerlinNoise for the shake"};
    }
    return {};
  };
  return type;
}

const bool kRegistered = engine::TypeRegistry::Instance().Add(Describe());

}  // namespace

GameEngine* GameEngine::Instance() { return engine::SceneSingleton<GameEngine>::Get(); }

void GameEngine::OnCreated() {
  engine::SceneSingleton<GameEngine>::Set(*this);
  if (engine::VirtualCamera* camera = gameCam.get()) _noise = camera->GetComponent<engine::PerlinNoise>();
}

void GameEngine::OnFirstFrame() {
  if (Player* runner = player.get()) runner->OnFinishLine.Subscribe(this, &GameEngine::ChangeToEndCam);
}

void GameEngine::OnDisabled() {
  if (Player* runner = player.get()) runner->OnFinishLine.Unsubscribe(this, &GameEngine::ChangeToEndCam);
}

engine::Task<> GameEngine::ShakeCam(float time) {
  if (engine::PerlinNoise* noise = _noise.get()) noise->amplitudeGain = kShakeGain;
  co_await engine::WaitSeconds{time};
  // Asked for again, because the noise may have gone during the wait. A shake of 0.15 s also ends
  // one started 0.1 s after it, at 0.15 s instead of 0.25 s.
  if (engine::PerlinNoise* noise = _noise.get()) noise->amplitudeGain = 0;
}

void GameEngine::ChangeToEndCam() {
  if (engine::VirtualCamera* camera = endCam.get()) camera->priority = kEndCamPriority;
}

void ShakeLevelCamera(float time) {
  // Without a rig, or with a disabled one, the request is dropped.
  if (GameEngine* rig = GameEngine::Instance(); rig && rig->isActiveAndEnabled())
    rig->StartRoutine(rig->ShakeCam(time));
}
