#pragma once
// A level built in code for the runner's tests and benchmark: a straight track along
// world z, stairs with a walk trigger at their top, debt objects of every kind in two
// lanes, money pickups, the finish with its chair, the jail, two minions, water under
// the chair, the camera rig and the HUD's end screen controller.
//
// Lanes: the left lane is x = -1.25, the right lane x = +1.25 (the track's centre is
// x = 0). Along z:
//   20      stairs (three segments of 30 degrees) up to the walk trigger at z 30
//   45      left: debt -30000 (confines)       right: collectable bonus +2000
//   60      left: continuous debt -30000       right: three money pickups (+1000 each)
//   75      left: collectable debt -15000      right: continuous bonus +3000
//   120     finish; the chair at z 123 above the water
// Steering the whole way right wins, left hangs; left at 45 then right goes to jail;
// right then left at 75 ends in the fight.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/anim/Animator.h"
#include "engine/camera/Camera.h"
#include "engine/camera/PerlinNoise.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/input/TouchDrag.h"
#include "engine/physics/Physics.h"
#include "engine/scene/World.h"
#include "engine/track/Track.h"
#include "hud/EndScreenController.h"
#include "runner/DebtObject.h"
#include "runner/GameEngine.h"
#include "runner/Minion.h"
#include "runner/Money.h"
#include "runner/PaperHolder.h"
#include "runner/Player.h"
#include "runner/Stairs.h"
#include "runner/StairsManager.h"
#include "runner/WaterTrigger.h"

namespace runner_testing {

struct RunnerLevelOptions {
  float trackLength = 170;
  float moveSpeed = 8;
  std::int32_t startMoney = 0;
  // Where along the track the runner starts (past the stairs and debt objects: 100).
  float runnerStartZ = 2;
  std::int32_t climbMoneyLossPerSecond = 10;
  // Extra scenery for the benchmark: plain objects and trigger volumes that the
  // runner never touches (beside the track).
  int sceneryObjects = 0;
  int sceneryTriggers = 0;
  float sceneryStartZ = 0;
  float scenerySpacing = 1;
  // The track's heading in degrees from world +z towards +x; the runner starts on it
  // (the other objects stay along z).
  float trackHeading = 0;
  // Adds objects of a case to the scene before the runner is added.
  std::function<void(engine::Scene&, struct RunnerLevel&)> extra = nullptr;
};

struct RunnerLevel {
  static constexpr float kLeft = -1.25f;
  static constexpr float kRight = 1.25f;

  engine::Scene* scene = nullptr;
  engine::Track* track = nullptr;
  Player* player = nullptr;
  engine::Animator* anim = nullptr;
  engine::DragTranslator* drag = nullptr;
  engine::MultiFingerUpdater* updater = nullptr;
  engine::RigWeight* holdRig = nullptr;
  engine::RigWeight* hangRig = nullptr;
  engine::Transform* spine = nullptr;
  engine::Transform* paper = nullptr;
  engine::Transform* tip = nullptr;
  PaperHolder* papers = nullptr;
  EndScreenController* controller = nullptr;
  engine::Object* tapToStart = nullptr;
  GameEngine* rig = nullptr;
  engine::VirtualCamera* gameCam = nullptr;
  engine::VirtualCamera* endCam = nullptr;
  engine::PerlinNoise* noise = nullptr;
  DefaultNamespace::StairsManager* flight = nullptr;
  std::vector<DefaultNamespace::Stairs*> stairs;
  engine::Object* walkTrigger = nullptr;
  std::vector<DebtObject*> debts;
  std::vector<engine::Object*> pickups;
  engine::Object* finish = nullptr;
  engine::Object* chair = nullptr;
  engine::Object* jail = nullptr;
  engine::Object* hit = nullptr;
  std::vector<Minion*> minions;
  WaterTrigger* water = nullptr;
  int triggerCount = 0;
};

namespace detail {

inline engine::Object& Make(engine::Scene& scene, const std::string& name, engine::Vec3 position,
                            engine::Transform* parent = nullptr) {
  engine::Object& object = scene.CreateObject(name, parent);
  object.transform().SetLocalPosition(position);
  return object;
}

inline engine::BoxCollider& Box(engine::Object& object, engine::Vec3 size, RunnerLevel& level) {
  auto& box = object.AddComponent<engine::BoxCollider>();
  box.isTrigger = true;
  box.size = size;
  ++level.triggerCount;
  return box;
}

inline DebtObject& Debt(engine::Scene& scene, RunnerLevel& level, const std::string& name, engine::Vec3 at,
                        std::int32_t amount, bool continuous, bool collectable) {
  engine::Object& object = Make(scene, name, at);
  Box(object, engine::Vec3(1.4f, 2.0f, 1.0f), level);
  if (collectable) {
    Make(scene, name + " Spin", engine::Vec3(0.0f), &object.transform());
    Make(scene, name + " Bob", engine::Vec3(0.0f), &object.transform());
  }
  auto& debt = object.AddComponent<DebtObject>();
  debt.moneyCount = amount;
  debt.isContinuous = continuous;
  debt.isCollectable = collectable;
  level.debts.push_back(&debt);
  return debt;
}

inline engine::Object& Pickup(engine::Scene& scene, RunnerLevel& level, const std::string& name, engine::Vec3 at) {
  engine::Object& pickup = Make(scene, name, at);
  pickup.SetTag("Money");
  Box(pickup, engine::Vec3(0.8f, 3.0f, 0.5f), level);
  pickup.AddComponent<Money>();
  level.pickups.push_back(&pickup);
  return pickup;
}

}  // namespace detail

// Builds the level into a new scene and opens it: every behaviour is created at once.
inline RunnerLevel BuildRunnerLevel(engine::Engine& engine, const RunnerLevelOptions& options = {}) {
  using detail::Box;
  using detail::Make;
  using engine::Vec3;
  RunnerLevel level;
  auto owned = engine.world().NewScene("RunnerLevel");
  engine::Scene& scene = *owned;

  engine::Object& trackObject = Make(scene, "Track", Vec3(0.0f));
  level.track = &trackObject.AddComponent<engine::Track>();
  const float heading = glm::radians(options.trackHeading);
  const Vec3 ahead(std::sin(heading), 0.0f, std::cos(heading));
  level.track->points = {{Vec3(0.0f)}, {ahead * (options.trackLength * 0.5f)}, {ahead * options.trackLength}};
  level.track->sampleSpacing = 0.25f;

  // HUD: the controller under a canvas node, the tap-to-start control.
  engine::Object& canvas = Make(scene, "Canvas", Vec3(0.0f));
  engine::Object& hud = Make(scene, "EndScreen", Vec3(0.0f), &canvas.transform());
  level.tapToStart = &Make(scene, "TapToStart", Vec3(0.0f), &canvas.transform());
  level.controller = &hud.AddComponent<EndScreenController>();
  level.controller->tapToStartButton = level.tapToStart;

  // Cameras: the real one with its brain, the game camera with the shake, the end camera.
  engine::Object& eye = Make(scene, "Main Camera", Vec3(0, 5, -6));
  eye.SetTag("MainCamera");
  eye.AddComponent<engine::Camera>();
  eye.AddComponent<engine::CameraBrain>();
  engine::Object& gameCamObject = Make(scene, "Game Camera", Vec3(0, 5, -6));
  level.gameCam = &gameCamObject.AddComponent<engine::VirtualCamera>();
  level.gameCam->priority = 10;
  level.noise = &gameCamObject.AddComponent<engine::PerlinNoise>();
  level.noise->amplitudeGain = 0;
  engine::Object& endCamObject = Make(scene, "End Camera", Vec3(6, 3, 120));
  level.endCam = &endCamObject.AddComponent<engine::VirtualCamera>();
  level.endCam->priority = 5;

  // The runner and its rig.
  engine::Object& runner = Make(scene, "Runner", ahead * options.runnerStartZ);
  runner.AddComponent<engine::SphereCollider>().isTrigger = true;
  runner.AddComponent<engine::Rigidbody>().isKinematic = true;
  ++level.triggerCount;
  level.anim = &runner.AddComponent<engine::Animator>();
  level.updater = &runner.AddComponent<engine::MultiFingerUpdater>();
  level.drag = &runner.AddComponent<engine::DragTranslator>();
  level.drag->updater = level.updater;
  level.drag->damping = 0;
  level.drag->localAxes = true;
  auto& axis = runner.AddComponent<engine::AxisConstraint>();
  level.holdRig = &Make(scene, "Hold Rig", Vec3(0.0f), &runner.transform()).AddComponent<engine::RigWeight>();
  level.hangRig = &Make(scene, "Hang Rig", Vec3(0.0f), &runner.transform()).AddComponent<engine::RigWeight>();
  level.spine = &Make(scene, "Spine", Vec3(0, 1, 0), &runner.transform()).transform();
  level.paper = &Make(scene, "Paper Holder", Vec3(0, 2.7f, 0.3f), &runner.transform()).transform();
  engine::Transform& leg = Make(scene, "Leg", Vec3(0, 0.5f, 0), &runner.transform()).transform();
  level.tip = &Make(scene, "Tip", Vec3(0, 1.5f, 0), &runner.transform()).transform();
  engine::Transform& leftHand = Make(scene, "Left Hand Target", Vec3(-0.3f, 1.6f, 0), &runner.transform()).transform();
  engine::Transform& rightHand = Make(scene, "Right Hand Target", Vec3(0.3f, 1.6f, 0), &runner.transform()).transform();
  level.hit = &Make(scene, "Hit Effect", Vec3(0, 1, 0), &runner.transform());
  level.hit->SetActive(false);

  engine::Object& stack = Make(scene, "Papers", Vec3(0.0f), level.paper);
  level.papers = &stack.AddComponent<PaperHolder>();
  level.papers->maxPaper = 10;
  for (int i = 0; i < 10; ++i) {
    engine::Object& segment =
        Make(scene, "Paper " + std::to_string(i), Vec3(0, 0.05f * static_cast<float>(i), 0), &stack.transform());
    segment.SetActive(false);
    level.papers->segments.emplace_back(segment.transform());
  }
  level.papers->axisConstraint = &axis;

  engine::Object& rigObject = Make(scene, "Camera Rig", Vec3(0.0f));
  level.rig = &rigObject.AddComponent<GameEngine>();
  level.rig->gameCam = level.gameCam;
  level.rig->endCam = level.endCam;

  // Stairs: three segments of one flight, the walk trigger at the top.
  engine::Object& flightObject = Make(scene, "Stairs", Vec3(0, 0, 20));
  level.flight = &flightObject.AddComponent<DefaultNamespace::StairsManager>();
  for (int i = 0; i < 3; ++i) {
    const float along = 3.3f * static_cast<float>(i);
    engine::Object& segment =
        Make(scene, "Step " + std::to_string(i), Vec3(0, along * 0.577f, along), &flightObject.transform());
    auto& stairs = segment.AddComponent<DefaultNamespace::Stairs>();
    stairs.angle = 30;
    stairs.manager = level.flight;
    level.stairs.push_back(&stairs);
    level.flight->stairsList.emplace_back(stairs);
    engine::Object& volume = Make(scene, "Step Volume", Vec3(0, 0.5f, 0), &segment.transform());
    volume.SetTag("Stairs");
    Box(volume, Vec3(6, 1, 1), level);
  }
  level.walkTrigger = &Make(scene, "Walk Trigger", Vec3(0, 5.77f, 30));
  level.walkTrigger->SetTag("Walk Trigger");
  Box(*level.walkTrigger, Vec3(6, 2, 1), level);

  // Debt objects and pickups in two lanes.
  using detail::Debt;
  Debt(scene, level, "Debt -30000", Vec3(RunnerLevel::kLeft, 0.5f, 45), -30000, false, false);
  Debt(scene, level, "Bonus +2000", Vec3(RunnerLevel::kRight, 0.5f, 45), 2000, false, true);
  Debt(scene, level, "Continuous Debt -30000", Vec3(RunnerLevel::kLeft, 0.5f, 60), -30000, true, false);
  Debt(scene, level, "Collectable Debt -15000", Vec3(RunnerLevel::kLeft, 0.5f, 75), -15000, false, true);
  Debt(scene, level, "Continuous Bonus +3000", Vec3(RunnerLevel::kRight, 0.5f, 75), 3000, true, false);
  for (int i = 0; i < 3; ++i) {
    detail::Pickup(scene, level, "Money " + std::to_string(i),
                   Vec3(RunnerLevel::kRight, 0.5f, 57.5f + 2.5f * static_cast<float>(i)));
  }

  // The finish with its chair, the jail above the chair, the minions, the water.
  level.finish = &Make(scene, "Finish", Vec3(0, 1, 120));
  level.finish->SetTag("Finish");
  Box(*level.finish, Vec3(6, 3, 1), level);
  level.chair = &Make(scene, "Chair", Vec3(0, -1, 3), &level.finish->transform());
  auto& body = level.chair->AddComponent<engine::Rigidbody>();
  body.isKinematic = true;
  level.chair->AddComponent<engine::BoxCollider>().size = Vec3(0.8f);
  engine::Object& jailHolder = Make(scene, "Jail Holder", Vec3(0, 8, 122));
  level.jail = &Make(scene, "Jail", Vec3(0.0f), &jailHolder.transform());
  level.jail->SetActive(false);
  for (int i = 0; i < 2; ++i) {
    engine::Object& minionObject = Make(scene, "Minion " + std::to_string(i), Vec3(i == 0 ? -3.0f : 3.0f, 0, 124));
    auto& minion = minionObject.AddComponent<Minion>();
    minion.anim = &minionObject.AddComponent<engine::Animator>();
    level.minions.push_back(&minion);
  }
  engine::Object& waterObject = Make(scene, "Water", Vec3(0, -6, 123));
  Box(waterObject, Vec3(40, 2, 60), level);
  level.water = &waterObject.AddComponent<WaterTrigger>();

  // Scenery for the benchmark, away from the track.
  for (int i = 0; i < options.sceneryObjects; ++i) {
    Make(scene, "Tree " + std::to_string(i),
         Vec3(i % 2 == 0 ? -12.0f : 12.0f, 0, options.sceneryStartZ + options.scenerySpacing * static_cast<float>(i)));
  }
  for (int i = 0; i < options.sceneryTriggers; ++i) {
    engine::Object& volume = Make(scene, "Volume " + std::to_string(i),
                                  Vec3(i % 2 == 0 ? -6.0f : 6.0f, 0,
                                       options.sceneryStartZ + 2.0f * options.scenerySpacing * static_cast<float>(i)));
    Box(volume, Vec3(1.0f), level);
  }

  if (options.extra) options.extra(scene, level);

  // The runner last: its fields name everything above.
  level.player = &runner.AddComponent<Player>();
  Player& p = *level.player;
  p.computer = level.track;
  p.XPosMinMax = engine::Vec2(-2.0f, 2.0f);
  p.endScreenController = level.controller;
  p.ge = level.rig;
  p.axisConstraint = &axis;
  p.dragUpdater = level.updater;
  p.dragTranslator = level.drag;
  p.anim = level.anim;
  p.startMoney = options.startMoney;
  p.moveSpeed = options.moveSpeed;
  p.moneyMoney = 1000;
  p.jail = level.jail;
  p.hitParticle = level.hit;
  p.holdRig = level.holdRig;
  p.hangRig = level.hangRig;
  p.spineOverrideTr = level.spine;
  p.paperOverrideTr = level.paper;
  p.legOverrideTr = &leg;
  p.tipTwistTr = level.tip;
  p.hangRigHandTargets = {leftHand, rightHand};
  p.climbSpeed = 5;
  p.climbMoneyLossPerSecond = options.climbMoneyLossPerSecond;
  level.papers->player = level.player;
  level.rig->player = level.player;

  level.scene = &engine.world().OpenScene(std::move(owned));
  return level;
}

// Scripted steering: one finger dragged to a screen x, as a front-end would report it.
class Steering {
 public:
  explicit Steering(engine::Engine& engine) : engine_(engine) {}

  // Drags the finger by `pixels` sideways over the next frame (press, move, release).
  void Drag(float pixels) {
    engine::PointerInput& input = engine_.input();
    const engine::Vec2 from(540.0f, 400.0f);
    input.Press(0, from);
    input.MoveTo(0, from + engine::Vec2(pixels, 0.0f));
  }
  void Release() { engine_.input().Release(0, engine_.input().position()); }

 private:
  engine::Engine& engine_;
};

}  // namespace runner_testing
