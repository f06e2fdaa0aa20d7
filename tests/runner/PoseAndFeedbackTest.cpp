// The pose by the balance, the paper stack, the camera shake and the water volume.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/content/AssetStreaming.h"
#include "engine/input/TouchDrag.h"
#include "engine/reflect/ContentError.h"
#include "tests/runner/RunnerFixture.h"
#include "tests/support/ContentSupport.h"

namespace {

using runner_testing::RunnerFixture;
using runner_testing::RunnerLevelOptions;

// One row of the pose table: a balance and what the rig must show for it. The three bend values
// follow the debt as a share of 100000, capped at 1: the spine turns 35 degrees times the share
// and shifts by -0.05 times it, and the papers sink from 2.7 by 0.6 times it. For -50000 the share
// is 0.5, which gives 17.5, -0.025 and 2.4.
struct PoseCase {
  float balance;
  float hold;
  float spineDegrees;
  float spineZ;
  float paperY;
  std::int32_t papers;
};

// RunnerFixture is already a gtest fixture, so only the parameter interface is mixed in;
// TestWithParam would bring in a second Test base.
class PoseTest : public RunnerFixture, public ::testing::WithParamInterface<PoseCase> {};

TEST_P(PoseTest, TheDebtBendsTheSpineLowersThePapersAndFillsTheStack) {
  const PoseCase& c = GetParam();
  // z 100 lies past the stairs, debts and pickups, so nothing on the track changes the balance the
  // test sets.
  Build(RunnerLevelOptions{.runnerStartZ = 100});
  Start();
  // The accessor hands out a reference to the private field, so this write runs no code of the
  // player. That is why SetRig is called by hand right after it.
  PlayerTestAccess::Money(player()) = c.balance;
  PlayerTestAccess::SetRig(player());
  // The spine's shift takes 0.5 s, so the checks wait until it has arrived.
  Frames(60);
  EXPECT_NEAR(level.holdRig->weight(), c.hold, 1e-5f);
  // Measured as a difference from 0 because an Euler angle may be reported near 360 for a spine
  // that is almost straight.
  const float bend = engine::DeltaAngle(0.0f, level.spine->localEulerAngles().x);
  EXPECT_NEAR(bend, c.spineDegrees, 1e-2f);
  EXPECT_NEAR(level.spine->localPosition().z, c.spineZ, 1e-5f);
  EXPECT_NEAR(level.paper->localPosition().y, c.paperY, 1e-5f);
  const auto shown = std::count_if(level.papers->segments.begin(), level.papers->segments.end(),
                                   [](const auto& s) { return s->object().activeSelf(); });
  EXPECT_EQ(shown, c.papers);
}

// The hold weight is a switch, 1 for any debt and 0 otherwise, while the papers count each started
// 10000. The -1 and -10001 rows sit just past a step: their bend differs from the neighbouring row
// by less than the tolerances, so the paper count (1 and 2), and for -1 the hold weight, tell them
// apart. The last row shows the cap: 250000 poses exactly like 100000.
INSTANTIATE_TEST_SUITE_P(Debts, PoseTest,
                         ::testing::Values(PoseCase{0, 0, 0, 0, 2.7f, 0}, PoseCase{5, 0, 0, 0, 2.7f, 0},
                                           PoseCase{-1, 1, 0.00035f, -0.0000005f, 2.699994f, 1},
                                           PoseCase{-10000, 1, 3.5f, -0.005f, 2.64f, 1},
                                           PoseCase{-10001, 1, 3.50035f, -0.0050005f, 2.639994f, 2},
                                           PoseCase{-50000, 1, 17.5f, -0.025f, 2.4f, 5},
                                           PoseCase{-100000, 1, 35, -0.05f, 2.1f, 10},
                                           PoseCase{-250000, 1, 35, -0.05f, 2.1f, 10}),
                         [](const auto& info) {
                           // gtest allows only letters, digits and underscores in these names, so
                           // the sign becomes a word: 5 gives Credit5 and -10000 gives Debt10000.
                           // Zero takes the Debt branch and becomes Debt0.
                           const int balance = static_cast<int>(info.param.balance);
                           return (balance > 0 ? "Credit" : "Debt") + std::to_string(balance > 0 ? balance : -balance);
                         });

// The tip turns towards the twist the drag asks for, at most 24 degrees a frame, rests
// there, and turns back when something else has turned it.
TEST_F(RunnerFixture, TheTipTurnsTowardsTheDragsTwistAndBackAfterADisturbance) {
  using engine::AngleBetween;
  using engine::Quat;
  using engine::QuatFromEuler;
  using engine::Vec3;
  Build(RunnerLevelOptions{.runnerStartZ = 100});
  Start();
  engine::Transform& tip = *level.tip;
  const Quat still = QuatFromEuler(Vec3(90, 90, 90));  // no drag: half way between the ends
  // Twenty frames allow 480 degrees of turning, more than any two rotations can be apart, so the
  // tip must have arrived.
  Frames(20);
  EXPECT_LT(AngleBetween(tip.localRotation(), still), 1e-3f);

  tip.SetLocalRotation(engine::kIdentityRotation);  // turned by something else
  // The whole angle is measured first, so that the next check can demand that one frame took
  // exactly 24 degrees off it.
  const float away = AngleBetween(engine::kIdentityRotation, still);
  Frames(1);
  EXPECT_NEAR(AngleBetween(tip.localRotation(), still), away - 24.0f, 0.05f);
  Frames(20);
  EXPECT_LT(AngleBetween(tip.localRotation(), still), 1e-3f);

  // A drag to the right twists the tip towards the other end.
  runner_testing::Steering finger(engine);
  // The expected result is a single step from here, so the rotation is kept before the finger
  // moves.
  const Quat before = tip.localRotation();
  finger.Drag(0.1f * static_cast<float>(engine.screen().width));
  Frames(1);
  // Only the part of the drag along the runner's right counts for the twist.
  const float d = glm::dot(level.drag->lastDisplacement(), player().transform().right());
  // Without a clear sideways displacement the target would all but equal the resting rotation, and
  // the comparison below would prove nothing.
  ASSERT_GT(d, 0.1f);
  // Maps d from -1..1 to 180..0 degrees, clamped outside that range. No drag gives 90, the resting
  // angle; d = 0.2 gives 180 * 0.4 = 72.
  const Quat target = QuatFromEuler(Vec3(180.0f * engine::Clamp01((1.0f - d) / 2.0f), 90, 90));
  EXPECT_NEAR(AngleBetween(tip.localRotation(), engine::RotateTowards(before, target, 24.0f)), 0.0f, 0.05f);
  finger.Release();
}

// Start is not called here: the balance comes from startMoney, and the pose must already match it
// while the level waits for the tap.
TEST_F(RunnerFixture, BeforeTheStartTheRigIsSetAtOnceExceptTheSpineShift) {
  Build(RunnerLevelOptions{.startMoney = -50000, .runnerStartZ = 100});
  Frames(1);
  EXPECT_NEAR(level.holdRig->weight(), 1.0f, 1e-6f);
  EXPECT_NEAR(level.paper->localPosition().y, 2.4f, 1e-5f);
  EXPECT_NEAR(engine::DeltaAngle(0.0f, level.spine->localEulerAngles().x), 17.5f, 1e-2f);
  EXPECT_GT(level.spine->localPosition().z, -0.025f);  // still on its 0.5 s way
  // Together with the frames already run this passes the 0.5 s of the shift, so the spine must now
  // stand at its end value, half of -0.05.
  Frames(30);
  EXPECT_NEAR(level.spine->localPosition().z, -0.025f, 1e-6f);
}

// Shrinking debt drops the segments that go from shown to hidden, last first.
class PaperStackTest : public RunnerFixture {
 protected:
  void SetUp() override {
    RunnerFixture::SetUp();
    // The first frame is held back so that the paper template is in place before the level runs;
    // the Frames(1) at the end makes up for it.
    Build(RunnerLevelOptions{.runnerStartZ = 100}, false);
    // The template lives in a scene of its own. It has the same name as its copies, and in the
    // level's scene the searches by name below would count it as a dropped paper.
    templates_ = engine.world().NewScene("templates");
    engine::Object& paper = templates_->CreateObject("Dropped Paper");
    level.papers->droppedPaper = engine::ObjectTemplate("Dropped Paper", owner_, &paper);
    Frames(1);
  }
  // The heights the dropped papers started from, in the order they were dropped: the
  // segments stand 0.05 apart, so the height tells the segment.
  std::vector<int> DroppedSegments() {
    std::vector<int> dropped;
    for (engine::Object* object : level.scene->rootObjects()) {
      if (object->name() != "Dropped Paper") continue;
      const float base = level.papers->segments[0]->position().y;
      // RecordDrops has to run first, as the lookup would enter a height of 0 for an unrecorded
      // paper. A paper recorded 0.2 above segment 0 gives 0.2 / 0.05 = 4; rounding absorbs shifts
      // of less than half a spacing.
      dropped.push_back(static_cast<int>(std::lround((droppedAt_[object] - base) / 0.05f)));
    }
    return dropped;
  }
  // Call this directly after the step that drops papers, because they start to move away. A paper
  // already in the map keeps its first height, so repeated calls do no harm.
  void RecordDrops() {
    for (engine::Object* object : level.scene->rootObjects()) {
      if (object->name() == "Dropped Paper" && !droppedAt_.contains(object)) {
        droppedAt_[object] = object->transform().position().y;
      }
    }
  }
  // Keeps the template object alive for the whole test. As a member of the derived class it is
  // destroyed before the members of the base fixture.
  std::unique_ptr<engine::Scene> templates_;
  std::shared_ptr<void> owner_ = std::make_shared<int>(0);
  // The keys are only compared with objects still in the scene and never followed, so entries of
  // papers that are gone can stay.
  std::map<engine::Object*, float> droppedAt_;
};

// A debt of 50000 shows five segments and one of 20000 shows two, so indices 4, 3 and 2 must go.
// The balance is written without SetRig: the stack picks up the change by itself within one frame.
TEST_F(PaperStackTest, From50000To20000Segments4Then3Then2FlyOff) {
  PlayerTestAccess::Money(player()) = -50000;
  Frames(1);
  RecordDrops();
  EXPECT_TRUE(DroppedSegments().empty());  // a growing debt drops nothing
  PlayerTestAccess::Money(player()) = -20000;
  Frames(1);
  RecordDrops();
  EXPECT_EQ(DroppedSegments(), (std::vector<int>{4, 3, 2}));
  EXPECT_TRUE(level.papers->segments[0]->object().activeSelf());
  EXPECT_TRUE(level.papers->segments[1]->object().activeSelf());
  EXPECT_FALSE(level.papers->segments[2]->object().activeSelf());
  // Each paper jumps away and is gone after its 2 s.
  Frames(125);
  RecordDrops();
  std::size_t left = 0;
  // Adds 1 for each root object that still bears the name.
  for (engine::Object* object : level.scene->rootObjects()) left += object->name() == "Dropped Paper";
  EXPECT_EQ(left, 0u);
}

// No frame runs between Raise and RecordDrops, so the papers must be dropped inside the event
// itself. The order is 0, 1, 2 here, the reverse of a shrinking debt. The later balance of -90000
// would normally show nine segments, which proves that the stack stays shut after the finish.
TEST_F(PaperStackTest, AtTheFinishTheWholeStackFliesOffInListOrderAndStaysEmpty) {
  PlayerTestAccess::Money(player()) = -30000;
  Frames(1);
  player().OnFinishLine.Raise();
  RecordDrops();
  EXPECT_EQ(DroppedSegments(), (std::vector<int>{0, 1, 2}));
  PlayerTestAccess::Money(player()) = -90000;
  Frames(2);
  for (const auto& segment : level.papers->segments) EXPECT_FALSE(segment->object().activeSelf());
}

// ShownSegments is static and needs no level, so this runs without a fixture.
TEST(PaperHolderCount, SegmentsForADebt) {
  struct Case {
    float money;
    std::int32_t maxPaper;
    std::int32_t shown;
  };
  // The count is the debt divided by 10000, rounded up and capped at maxPaper: 10001 gives 2, and
  // 100000 with a limit of 3 gives 3. Credit, zero and a limit of zero or less all give 0.
  const Case cases[] = {{0, 10, 0},        {100, 10, 0},    {-0.5f, 10, 1},   {-10000, 10, 1},
                        {-10001, 10, 2},   {-20000, 10, 2}, {-99999, 10, 10}, {-100000, 10, 10},
                        {-500000, 10, 10}, {-100000, 3, 3}, {-50000, 0, 0},   {-50000, -4, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(PaperHolder::ShownSegments(c.money, c.maxPaper), c.shown) << c.money << " / " << c.maxPaper;
  }
}

// At 60 frames a second the first shake covers 0 to 0.5 s and the second 0.2 to 0.7 s. The check
// after 32 frames falls between the two ends, so a gain of 0 there shows that the first one's end
// silences both.
TEST_F(RunnerFixture, OverlappingShakesEndWhenTheFirstEnds) {
  Build(RunnerLevelOptions{.runnerStartZ = 100});
  level.rig->StartRoutine(level.rig->ShakeCam(0.5f));
  Frames(12);
  level.rig->StartRoutine(level.rig->ShakeCam(0.5f));
  // Two shakes at once still give 0.25: the gain is set, not added up.
  EXPECT_EQ(level.noise->amplitudeGain, 0.25f);
  Frames(20);  // the first ends at 0.5 s
  EXPECT_EQ(level.noise->amplitudeGain, 0.0f);
  Frames(10);  // the second is still running, but the gain stays down
  EXPECT_EQ(level.noise->amplitudeGain, 0.0f);
}

TEST_F(RunnerFixture, TheWaterEndsTheLevelOnceAndRemovesWhatFellIn) {
  Build(RunnerLevelOptions{.runnerStartZ = 100});
  Start();
  // Puts a solid, kinematic body in the middle of the water. Being kinematic it stays there
  // instead of sinking through. The returned Ref tests false once the object is destroyed, which
  // the checks at the end rely on.
  auto fall = [&](const std::string& name) {
    engine::Object& thing = level.scene->CreateObject(name);
    thing.AddComponent<engine::SphereCollider>();
    thing.AddComponent<engine::Rigidbody>().isKinematic = true;
    thing.transform().SetPosition(level.water->transform().position());
    return engine::Ref<engine::Object>(thing);
  };
  auto first = fall("Crate");
  Frames(1);
  EXPECT_EQ(Results(), std::vector<std::string>{"Lose"});
  EXPECT_FALSE(first->GetComponent<engine::SphereCollider>());  // gone at the end of that frame
  auto second = fall("Barrel");
  Frames(3);
  EXPECT_EQ(Results(), std::vector<std::string>{"Lose"});  // the second report is ignored
  // Losing the collider and being removed are separate steps: the object itself is still there
  // several frames later.
  EXPECT_TRUE(first);
  Frames(120);
  EXPECT_FALSE(first);
  EXPECT_FALSE(second);
}

// Levels are content files: a missing required reference fails the load with the file
// and the object, before anything runs.
TEST_F(RunnerFixture, ALevelMissingARequiredReferenceIsALoadError) {
  struct Case {
    const char* objects;
    const char* message;
  };
  // The load stops at the first missing field, so filling in "computer" in the second case moves
  // the complaint on to "endScreenController". The third case shows that an explicit null counts
  // as missing.
  const Case cases[] = {
      {R"([{"name": "Runner", "components": [{"type": "Player"}]}])",
       R"(Scenes/Bad.json: object "Runner": component "Player": field "computer" is required)"},
      {R"([{"name": "Track", "id": "track", "components": [{"type": "Track", "fields": {"points": [[0, 0, 0], [0, 0, 10]]}}]},
          {"name": "Runner", "components": [{"type": "Player", "fields": {"computer": "track"}}]}])",
       R"(Scenes/Bad.json: object "Runner": component "Player": field "endScreenController" is required)"},
      {R"([{"name": "Rig", "components": [{"type": "GameEngine", "fields": {"player": null}}]}])",
       R"(Scenes/Bad.json: object "Rig": component "GameEngine": field "player" is required)"},
  };
  testing_support::TempContent content;
  for (const Case& c : cases) {
    content.Write("Scenes/Bad", std::string(R"({"kind": "scene", "objects": )") + c.objects + "}");
    // Caught by hand instead of with EXPECT_THROW, because the exact message is what matters.
    try {
      (void)engine::AssetStreaming::Current().BuildSceneNow("Scenes/Bad");
      // Reached only when the load did not throw. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "loaded: " << c.objects;
    } catch (const engine::ContentError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST_F(RunnerFixture, AFinishWithoutItsChairIsALoadErrorNamingTheFinish) {
  testing_support::TempContent content;
  // Every reference the runner needs, on one object each.
  std::string objects =
      R"([{"name": "Track", "id": "track", "components": [{"type": "Track", "fields": {"points": [[0, 0, 0], [0, 0, 10]]}}]},
    {"name": "HUD", "id": "hud", "components": [{"type": "EndScreenController", "fields": {
      "moneyIcon": "icon", "goldIcon": "icon", "goldStat": "icon"}}]},
    {"name": "Icon", "id": "icon", "components": [{"type": "Image"}]},
    {"name": "Jail", "id": "jail"}, {"name": "Hit", "id": "hit"},
    {"name": "Rigs", "id": "rigs", "components": [{"type": "RigWeight"}]},
    {"name": "Runner", "id": "runner", "components": [
      {"type": "Animator"}, {"type": "MultiFingerUpdater"}, {"type": "DragTranslator"},
      {"type": "Player", "fields": {"computer": "track", "endScreenController": "hud", "dragUpdater": "runner",
        "dragTranslator": "runner", "anim": "runner", "jail": "jail", "hitParticle": "hit", "holdRig": "rigs",
        "hangRig": "rigs", "spineOverrideTr": "runner", "paperOverrideTr": "runner", "legOverrideTr": "runner",
        "tipTwistTr": "runner"}}]},
    {"name": "Finish Line", "tag": "Finish" FINISH}])";
  // Works on a copy, so each case starts from the intact placeholder. The 7 characters replaced
  // include the leading space, and the search is case-sensitive, so the "Finish" tag is not
  // matched.
  const auto write = [&](const std::string& finish) {
    std::string text = objects;
    text.replace(text.find(" FINISH"), 7, finish);
    content.Write("Scenes/Level", R"({"kind": "scene", "objects": )" + text + "}");
  };
  // The finish in a template of its own, its sign before the chair.
  content.Write("Templates/Finish", R"({"kind": "template", "root": {"name": "Finish", "tag": "Finish", "children": [
    {"name": "Sign"}, {"name": "Chair", "components": [{"type": "Rigidbody"}]}]}})");
  const std::string line =
      std::to_string(1 + std::count(objects.begin(), objects.begin() + objects.find(" FINISH"), '\n'));
  // The chair is found by position, not by name: a "Chair" with a Rigidbody in second place is
  // still refused. With a template the message also names the placement, the template file and the
  // line in the level.
  const struct {
    const char* finish;
    std::string error;  // empty: it loads
  } cases[] = {
      {"",
       R"(Scenes/Level.json: object "Finish Line": component "Player": the finish has no child: its first child is taken as the chair)"},
      {R"(, "children": [{"name": "Sign"}, {"name": "Chair", "components": [{"type": "Rigidbody"}]}])",
       R"(Scenes/Level.json: object "Finish Line/Sign": component "Player": the finish's first child is taken as the chair, and "Sign" has no Rigidbody (the hanging drops the chair))"},
      {R"(, "template": "Templates/Finish")",
       R"(Scenes/Level.json: object "Finish Line/Sign" (placement 1 of Templates/Finish.json, line )" + line +
           R"(): component "Player": the finish's first child is taken as the chair, and "Sign" has no Rigidbody (the hanging drops the chair))"},
      {R"(, "children": [{"name": "Chair", "components": [{"type": "Rigidbody", "fields": {"isKinematic": true}}]}])",
       ""},
  };
  for (const auto& c : cases) {
    write(c.finish);
    // Stays empty when the load succeeds, so one comparison serves both the failing cases and the
    // one that loads.
    std::string error;
    try {
      (void)engine::AssetStreaming::Current().BuildSceneNow("Scenes/Level");
    } catch (const engine::ContentError& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error) << c.finish;
  }
}

}  // namespace
