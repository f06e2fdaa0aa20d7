/*
 * The first frame caches the controller and the runner and switches on one random variant; the
 * rest waits for a call to SpawnObjectsBase. That call hands the level to the controller at once,
 * starts the slide, and on its completion starts one SpawnObjects routine per index from 0 up to
 * the level. The routines run side by side, spaced only by their own delays.
 */
#include "hud/Ending.h"

#include "engine/Engine.h"
#include "engine/base/Log.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/scene/World.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/BoundMethods.h"
#include "hud/EndScreenController.h"
#include "runner/Player.h"

namespace {
const bool kRegistered =
    engine::RegisterComponent<Ending>("Ending", engine::Field("spawnParticle", &Ending::spawnParticle),
                                      engine::Field("winObjectsToMove", &Ending::winObjectsToMove),
                                      engine::Field("objectsToActivate", &Ending::objectsToActivate),
                                      engine::Field("randomObjects", &Ending::randomObjects));
const bool kMethods = engine::ui::RegisterIntMethods<Ending>({{"SpawnObjectsBase", &Ending::SpawnObjectsBase}});
}  // namespace

void Ending::OnFirstFrame() {
  _endScreenController = EndScreenController::Instance();
  _player = Player::Instance();
  if (randomObjects.empty()) return;
  const int chosen = object().world().engine().random().Range(0, static_cast<int>(randomObjects.size()));
  if (engine::Object* shown = randomObjects[static_cast<std::size_t>(chosen)].get()) shown->SetActive(true);
}

void Ending::SpawnObjectsBase(std::int32_t i) {
  if (EndScreenController* controller = _endScreenController.get()) controller->SetStarNumber(i);
  engine::Object* group = winObjectsToMove.get();
  // Without a group there is no slide to complete, so no showcase object is revealed either,
  // although the star number has already been set.
  if (!group) return;
  // The slide can outlast this component, so the callback holds a Ref and looks it up again
  // instead of capturing this.
  const engine::Ref<Ending> self(this);
  engine::tween::MoveLocalY(group->transform(), -10, 1).OnComplete([self, i] {
    Ending* ending = self.get();
    if (!ending || !ending->object().activeInHierarchy()) return;
    // The bound is inclusive: level 2 starts routines 0, 1 and 2, and a negative level starts
    // none.
    for (std::int32_t s = 0; s <= i; ++s) ending->StartRoutine(ending->SpawnObjects(s));
  });
}

engine::Task<> Ending::SpawnObjects(std::int32_t successLevel) {
  // Counted from the end of the slide: index 0 waits 0.5 s, index 1 waits 1 s and index 2 waits
  // 1.5 s.
  co_await engine::WaitSeconds{static_cast<float>(successLevel + 1) * 0.5f};
  if (successLevel < 0 || static_cast<std::size_t>(successLevel) >= objectsToActivate.size()) {
    engine::LogWarning("Ending has no showcase object " + std::to_string(successLevel));
    co_return;
  }
  engine::Object* shown = objectsToActivate[static_cast<std::size_t>(successLevel)].get();
  if (!shown) co_return;
  shown->SetActive(true);
  const engine::Object* particle = spawnParticle.root();
  if (!particle) co_return;
  const engine::Vec3 q = shown->transform().position();
  // Stays zero when there is no runner or it stands on the object, because normalizing a
  // zero-length vector would give an unusable position.
  engine::Vec3 towardsRunner(0.0f);
  if (const Player* runner = _player.get()) {
    const engine::Vec3 away = runner->transform().position() - q;
    if (glm::length(away) > 1e-6f) towardsRunner = glm::normalize(away);
  }
  // With the object at the origin and the runner at (0, 0, -10), the burst appears at (0, 5, -2).
  const engine::Vec3 at = q + 5.0f * engine::Vec3(0, 1, 0) + 2.0f * towardsRunner;
  engine::World& world = object().world();
  engine::Object& burst = world.Instantiate(*particle, at, particle->transform().rotation());
  world.Destroy(burst, 2);
}
