#pragma once
// A scene built in code from the engine's visual components and the game's poses: a
// curved track, a runner made of primitives, money pickups, a debt gate, stairs, the
// finish with its chair, jail and water, confetti and a small HUD. `shot --demo` and
// the window's --demo show it, bench_render draws it and the render tests read it; it
// needs no content folder. Each part has a builder of its own, so that a test or a
// benchmark can put together only the parts it is about.
#include <string>
#include <vector>

#include "engine/scene/World.h"
#include "engine/track/Track.h"

namespace ledgerdash {

// The demo's track, with the places along it the builders use.
struct DemoTrack {
  engine::Track* track = nullptr;

  // The track `distance` along from the runner's start.
  [[nodiscard]] engine::TrackSample At(float distance) const;
  // A point `right` and `up` of the track there.
  [[nodiscard]] engine::Vec3 Place(float distance, float right, float up) const;
};

// How bent under papers the runner is (0 to 1) at `balance`: fully at -100,000.
float DemoDebt(float balance);

// The ground and the track, with its look.
DemoTrack AddDemoTrack(engine::Scene& scene);
// Six money notes in a line, a debt and a bonus gate, six stairs; the finish line,
// the chair, the jail, the water and three minions.
void AddDemoMoney(engine::Scene& scene, const DemoTrack& track);
void AddDemoGates(engine::Scene& scene, const DemoTrack& track);
void AddDemoStairs(engine::Scene& scene, const DemoTrack& track);
void AddDemoFinish(engine::Scene& scene, const DemoTrack& track);
// A runner about 1.8 units tall, its origin at the feet, bent by `debt` (0 to 1, with
// a paper stack on its hands above 0), walking: its pose comes from its animator and
// hold rig (the game's PrimitivePose).
engine::Object& AddDemoRunner(engine::Scene& scene, engine::Vec3 at, engine::Quat facing, float debt);
// The main camera, 6 back and 5 up of `at`, looking 25 degrees down.
engine::Object& AddDemoCamera(engine::Scene& scene, const engine::TrackSample& at);
// A burst of 120 confetti pieces at `at`.
engine::Object& AddDemoConfetti(engine::Scene& scene, engine::Vec3 at);
// The HUD for `balance`: level text, the money bar with its fills, the balance, the
// gold with its coin and "TAP TO START". Returns the balance's text object.
engine::Object& AddDemoHud(engine::Scene& scene, float balance);

struct DemoSceneParts {
  engine::Object* runner = nullptr;
  engine::Object* camera = nullptr;
  engine::Object* confetti = nullptr;
  engine::Object* balanceText = nullptr;
};

// Opens the whole demo scene in `world` (closing the others): the runner `distance`
// along the track with the camera behind it, posed and the HUD filled for `balance`
// (bent under papers in debt, upright in profit).
DemoSceneParts OpenDemoScene(engine::World& world, float balance = -45000, float distance = 8);

// Opens a scene that only shows a notice, one text line under the other in the
// middle of the screen: for a window that cannot play (its data folder is in use).
void OpenNoticeScene(engine::World& world, const std::vector<std::string>& lines);

}  // namespace ledgerdash
