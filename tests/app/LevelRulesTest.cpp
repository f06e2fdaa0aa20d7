// The level design rules on small levels built on the shipped templates: each rule
// with a level that breaks it and its control that keeps it, the exact finding, and
// the shipped levels, which keep every rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/Commands.h"
#include "app/frontend/GameSession.h"
#include "app/headless/LevelRunner.h"
#include "app/validate/CameraFollow.h"
#include "app/validate/ContentValidator.h"
#include "app/validate/LevelRules.h"
#include "engine/camera/Camera.h"
#include "engine/content/AssetStreaming.h"
#include "engine/content/ContentFolder.h"
#include "engine/content/FolderContentSource.h"
#include "engine/content/SceneFile.h"
#include "runner/Player.h"
#include "tests/support/EngineFixture.h"

namespace {

using ledgerdash::LevelFinding;
using ledgerdash::RuleSeverity;

const std::filesystem::path kShipped = std::filesystem::path(LEDGER_SOURCE_DIR) / "content";

// The shipped content, read once per test, with one more scene held in memory.
class ShippedWithLevel : public engine::FolderContentSource {
 public:
  // Keys other than "Scenes/Check" go to the shipped folder, so the templates that a test level
  // names are the real ones.
  ShippedWithLevel() : FolderContentSource(engine::ContentFolder(kShipped)) {}

  // The JSON text of the level under test; set it before "Scenes/Check" is asked for.
  std::string level;

  engine::ContentFilePtr Get(std::string_view key) override {
    // Parsed again on each call, without a cache, so one source can serve a broken level and then
    // its control.
    if (key == "Scenes/Check") return engine::ParseContentFile(key, level);
    return FolderContentSource::Get(key);
  }
};

// 120 units along +z at height 0. The finish's front edge lies 12.5 before the end, at distance
// 107.5, and its back edge at 108.5; the distances chosen in the cases below are measured against
// these.
const std::string kStraight = "[[0, 0, 0], [0, 0, 60], [0, 0, 120]]";

// The stage of every level on `points`, changed by `stage` (more overrides) and
// `runner` (the runner's fields), with `objects` after it.
std::string Level(const std::string& points, const std::string& objects = "", const std::string& stage = "",
                  const std::string& runner = R"("moveSpeed": 8)") {
  // The pieces are pasted in as raw JSON. `objects` and `stage` each follow an array element, so a
  // piece that is not empty must begin with a comma; `runner` is the inside of a fields object and
  // must not.
  return R"({"kind": "scene", "objects": [
    {"template": "Templates/Stage", "id": "stage", "overrides": [
      {"object": "track", "component": "Track", "fields": {"points": )" +
         points + R"(}},
      {"object": "runner", "component": "Player", "fields": {)" +
         runner + "}}" + stage + "]}" + objects + "]}";
}

// One placement of a template on the track.
std::string Placed(const std::string& templateKey, float distance, float offset = 0, float height = 0.5f) {
  // Begins with the comma that `Level` needs, so placements can be joined with a plus. On the
  // 120-unit straight, Money at 110 has its centre 10 before the end and its volume reaches 0.25
  // further, which gives the 9.75 in the finding. Debt at 98 reaches 0.5 further and so sinks 21.5
  // before the end.
  return R"(, {"template": ")" + templateKey +
         R"(", "overrides": [{"component": "TrackAnchor", "fields": {"distance": )" + std::to_string(distance) +
         R"(, "offset": )" + std::to_string(offset) + R"(, "height": )" + std::to_string(height) + "}}]}";
}

// A row of five pickups, 2.5 apart, with the ones named hidden.
std::string Row(float distance, const std::string& hidden) {
  // The overrides array stays open here so that the loop can add one entry per hidden pickup; the
  // return closes it.
  std::string entry =
      R"(, {"template": "Templates/MoneyRow", "overrides": [{"component": "TrackAnchor", "fields": {"distance": )" +
      std::to_string(distance) + "}}";
  // `hidden` is itself a JSON array of object ids, such as ["m3", "m4"]. With the row at 102, m3
  // stands at 102 + 3 * 2.5 = 109.5, past the finish's front edge at 107.5. Hiding it as well
  // leaves m2 at 107 as the last one shown, whose volume ends at 107.25, just short of that edge.
  for (const engine::Json& id : engine::Json::parse(hidden)) {
    entry += R"(, {"object": ")" + id.get<std::string>() + R"(", "active": false})";
  }
  return entry + "]}";
}

// The runner lands 14.5 after the distance given: stairs at 96 land at 110.5, which is 9.5 before
// the end of the straight track, while stairs at 80 land at 94.5, well before the finish.
std::string PlacedStairs(float distance) {
  return R"(, {"template": "Templates/Stairs", "overrides": [{"component": "TrackAnchor", "fields": {"distance": )" +
         std::to_string(distance) + "}}]}";
}

// Checks level text held in memory against the shipped templates. `Check` goes through the rules
// by scene key, while `Built` hands over the scene itself for tests that read its limits.
class LevelRulesTest : public testing_support::EngineFixture {
 protected:
  // Pictures are read through the current asset streaming and not through `source`, so it has to
  // point at the shipped folder before a test body runs.
  LevelRulesTest() { engine::AssetStreaming::Current().SetContentFolder(kShipped); }
  std::vector<LevelFinding> Check(const std::string& level) {
    // The text must be in place first, because the rules fetch it back through the key
    // "Scenes/Check".
    source.level = level;
    return ledgerdash::CheckLevelRules(source, "Scenes/Check");
  }
  // The scene built, never opened.
  std::unique_ptr<engine::Scene> Built(const std::string& key) {
    engine::SceneBuild build(engine.world(), key, source);
    // The argument is made huge so that a single call finishes the build before the scene is
    // taken.
    build.Run(1 << 30);
    return build.TakeScene();
  }

  ShippedWithLevel source;
};

// One breach and its control. The two levels should differ in just what the rule looks at, so that
// a clean control shows that this difference caused the finding.
struct RuleCase {
  const char* name;
  std::string level;
  // The rule's name picks the finding out of the list; a broken level may break other rules too
  // without failing the case.
  const char* rule;
  RuleSeverity severity;
  std::string message;  // the finding's exact message
  std::string control;  // the same level keeping the rule: no finding at all
};

// GoogleTest finds this overload by argument type and prints the case's name instead of the bytes
// of the struct.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class LevelRuleCases : public LevelRulesTest, public testing::WithParamInterface<RuleCase> {};

// Runs the broken level and then its control through the same source. The first must give exactly
// one finding of the named rule, with the exact text, and the second must give none of any rule.
TEST_P(LevelRuleCases, TheBreachIsFoundAndItsControlPasses) {
  const RuleCase& c = GetParam();
  const std::vector<LevelFinding> broken = Check(c.level);
  // Collected only for the failure messages, so that a wrong or missing finding shows what was
  // reported instead.
  std::string all;
  for (const LevelFinding& f : broken) all += "\n  " + ledgerdash::FormatFinding(f);
  const auto found =
      std::find_if(broken.begin(), broken.end(), [&](const LevelFinding& f) { return f.rule == c.rule; });
  // Has to stop the test here, since the lines below read through the iterator.
  ASSERT_NE(found, broken.end()) << "found:" << all;
  EXPECT_EQ(found->message, c.message) << "found:" << all;
  EXPECT_EQ(found->severity, c.severity);
  EXPECT_EQ(found->file, "Scenes/Check.json");
  // Guards against a rule that reports the same object again at each step along the track.
  EXPECT_EQ(std::count_if(broken.begin(), broken.end(), [&](const LevelFinding& f) { return f.rule == c.rule; }), 1)
      << "one finding per object and rule:" << all;

  std::string kept;
  // `Check` replaces the level text in `source`; the findings in `broken` are a separate list and
  // stay as they were.
  for (const LevelFinding& f : Check(c.control)) kept += "\n  " + ledgerdash::FormatFinding(f);
  EXPECT_EQ(kept, "") << "the control keeps every rule";
}

// The track is a smooth curve through its points, so angles and heights in the messages can exceed
// those of the straight lines between them: the first case's lines turn 90° at most, yet the curve
// reaches 103.3°. A control must be clean under all the rules. That is why the sloped track comes
// back down to height 0 before its finish: ending at height 6 would break track-end-height. The
// narrow finish reaches 1.5 to each side and misses a runner at 2.20, while the one 6 wide reaches
// 3.
INSTANTIATE_TEST_SUITE_P(
    Rules, LevelRuleCases,
    testing::Values(
        RuleCase{"ATurnAwayFromPlusZLosesTheRunner",
                 Level("[[0, 0, 0], [0, 0, 20], [30, 0, 50], [60, 0, 50], [60, 0, 150]]"), "camera-follow",
                 RuleSeverity::Error,
                 "object \"Stage/Track\": the track heads 103.3° right of world +z at distance 78.5; the game camera "
                 "keeps the runner in frame up to 57.0°",
                 Level("[[0, 0, 0], [0, 0, 20], [7, 0, 50], [7, 0, 150]]")},
        RuleCase{"AnEndAwayFromPlusZMissesTheChair", Level("[[0, 0, 0], [0, 0, 60], [30, 0, 112]]"),
                 "track-end-heading", RuleSeverity::Error,
                 "object \"Stage/Track\": the track heads 34.0° right of world +z at distance 108.0, after the finish; "
                 "the runner walks to the chair along world z and reaches its seat up to 23.1°",
                 Level(kStraight)},
        RuleCase{"AnEndAboveTheGroundMissesTheJail", Level("[[0, 0, 0], [0, 0, 40], [0, 2, 80], [0, 2, 140]]"),
                 "track-end-height", RuleSeverity::Error,
                 "object \"Stage/Track\": the track stands at height 2.05 at distance 127.5, after the finish; the "
                 "jail drops to height 0, so the end must lie within 0.05 of it",
                 Level(kStraight)},
        RuleCase{"ADebtThatSinksNearTheWater", Level(kStraight, Placed("Templates/Debt", 98)), "finish-zone",
                 RuleSeverity::Warning,
                 "object \"Debt\" at distance 98.0: a debt object sinks after use 21.50 before the track's end, inside "
                 "the last 25.00 where the water lies",
                 Level(kStraight, Placed("Templates/Debt", 80))},
        RuleCase{"APickupPastTheFinish", Level(kStraight, Placed("Templates/Money", 110)), "clear-of-finish",
                 RuleSeverity::Error,
                 "object \"Money\" at distance 110.0: a pickup's volume reaches 9.75 before the track's end, past the "
                 "finish's front edge 12.50 before it: the balance changes after the finish line reads it",
                 Level(kStraight, Placed("Templates/Money", 80))},
        RuleCase{
            "ARowWhoseLastShownPickupIsPastTheFinish", Level(kStraight, Row(102, R"(["m4"])")), "clear-of-finish",
            RuleSeverity::Error,
            "object \"Money Row/Money 3\" at distance 109.5: a pickup's volume reaches 10.25 before the track's "
            "end, past the finish's front edge 12.50 before it: the balance changes after the finish line reads it",
            Level(kStraight, Row(102, R"(["m3", "m4"])"))},
        RuleCase{
            "StairsThatLandPastTheFinish", Level(kStraight, PlacedStairs(96)), "clear-of-finish", RuleSeverity::Error,
            "object \"Stairs\" at distance 96.0: stairs land the runner 9.50 before the track's end, past the "
            "finish's front edge 12.50 before it: the runner meets the finish on the stairs or in the jump down, or "
            "not at all",
            Level(kStraight, PlacedStairs(80))},
        RuleCase{"APickupInsideTheWater", Level(kStraight, Placed("Templates/Money", 104, 0, -5.5f)), "in-water",
                 RuleSeverity::Error,
                 "object \"Money\" at distance 104.0: a pickup's volume reaches 3.00 into the water volume "
                 "\"Stage/Water\": the runner never gets there, and the chair falling into the water sets it off",
                 Level(kStraight, Placed("Templates/Money", 104))},
        RuleCase{"APickupOffTheTrack", Level(kStraight, Placed("Templates/Money", 60, 3.5f)), "on-track",
                 RuleSeverity::Warning,
                 "object \"Money\" at distance 60.0: a pickup stands 3.50 from the track's middle, beyond its edge "
                 "3.00 from it",
                 Level(kStraight, Placed("Templates/Money", 60, 2))},
        RuleCase{
            "StairsOnATurn", Level("[[0, 0, 0], [0, 0, 40], [8, 0, 50], [8, 0, 150]]", PlacedStairs(38)),
            "stairs-on-straight", RuleSeverity::Error,
            "object \"Stairs\" at distance 38.0: the track turns 40.0° under the flight; the climb passes 4.65 beside "
            "the walk trigger's middle and meets it only within 3.50: the runner climbs on and the level cannot end",
            Level("[[0, 0, 0], [0, 0, 40], [8, 0, 50], [8, 0, 150]]", PlacedStairs(80))},
        RuleCase{
            "StairsOnASlope",
            Level("[[0, 0, 0], [0, 0, 30], [0, 3, 45], [0, 6, 60], [0, 6, 80], [0, 0, 110], [0, 0, 130], [0, 0, 190]]",
                  PlacedStairs(33)),
            "stairs-on-flat", RuleSeverity::Error,
            "object \"Stairs\" at distance 33.0: the track slopes 8.9° under the flight; the climb passes 3.34 above "
            "the walk trigger's middle and meets it only within 1.50: the runner climbs on and the level cannot end",
            Level("[[0, 0, 0], [0, 0, 30], [0, 3, 45], [0, 6, 60], [0, 6, 80], [0, 0, 110], [0, 0, 130], [0, 0, 190]]",
                  PlacedStairs(63))},
        RuleCase{"AFinishNarrowerThanTheRunnersRange",
                 Level(kStraight, "",
                       R"(, {"object": "finish", "component": "BoxCollider", "fields": {"size": [3, 3, 1]}})"),
                 "cannot-end", RuleSeverity::Error,
                 "object \"Stage/Finish\" at distance 107.5: the runner walking at offset -2.20 passes the finish "
                 "without meeting it; it must meet the runner anywhere from -2.20 to 2.20",
                 Level(kStraight, "",
                       R"(, {"object": "finish", "component": "BoxCollider", "fields": {"size": [6, 3, 1]}})")},
        RuleCase{"ARunnerThatNeverWalks", Level(kStraight, "", "", R"("moveSpeed": 0)"), "cannot-end",
                 RuleSeverity::Error,
                 "object \"Stage/Runner\": moveSpeed is 0.00: the runner never walks to the finish (above 0 does)",
                 Level(kStraight, "", "", R"("moveSpeed": 8)")},
        RuleCase{
            "ARunnerThatStartsPastTheFinish",
            Level(kStraight, "", R"(, {"object": "runner", "component": "TrackAnchor", "fields": {"distance": 112}})"),
            "cannot-end", RuleSeverity::Error,
            "object \"Stage/Runner\" at distance 112.0: the runner starts past the finish, which ends at distance "
            "108.5: it walks away from it",
            Level(kStraight, "", R"(, {"object": "runner", "component": "TrackAnchor", "fields": {"distance": 2}})")},
        RuleCase{"ALevelWithoutAFinish", Level(kStraight, "", R"(, {"object": "finish", "tag": "Untagged"})"),
                 "cannot-end", RuleSeverity::Error,
                 "the level has no finish: no trigger volume tagged \"Finish\" with a BoxCollider",
                 Level(kStraight, "", R"(, {"object": "finish", "tag": "Finish"})")}),
    [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// Every level the game ships keeps every rule, warnings included.
TEST_F(LevelRulesTest, TheShippedLevelsKeepEveryRule) {
  // Counts the scenes really checked, so that the loop cannot pass by skipping them.
  int levels = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kShipped / "Scenes")) {
    if (!entry.is_regular_file()) continue;
    // Scenes in folders too (Scenes/Generated/Level11): the key is the path without ".json".
    const std::string key = (std::filesystem::path("Scenes") / entry.path().lexically_relative(kShipped / "Scenes"))
                                .replace_extension()
                                .generic_string();
    const auto scene = Built(key);
    ledgerdash::LevelLimits limits;
    // False means that the scene is not a level, such as a loading screen, so the level rules do
    // not apply to it.
    if (!ledgerdash::LevelLimitsOf(*scene, limits)) continue;
    ++levels;
    std::string found;
    for (const LevelFinding& f : ledgerdash::CheckLevelRules(*scene, key + ".json")) {
      found += "\n  " + ledgerdash::FormatFinding(f);
    }
    EXPECT_EQ(found, "") << key;
  }
  // Ten hand-made levels and forty generated ones; this number has to change when a level is added
  // or removed.
  EXPECT_EQ(levels, 50);
}

// The limits come from the level's own rig, chair and track look.
TEST_F(LevelRulesTest, TheLimitsAreWorkedOutFromTheLevelsOwnContent) {
  // Builds a level and returns its limits. It uses EXPECT because the ASSERT macros return without
  // a value, which a lambda that returns limits cannot do.
  const auto limitsOf = [&](const std::string& level) {
    source.level = level;
    const auto scene = Built("Scenes/Check");
    ledgerdash::LevelLimits limits;
    EXPECT_TRUE(ledgerdash::LevelLimitsOf(*scene, limits));
    return limits;
  };
  // The unchanged stage gives the numbers quoted in the rule cases above: 57.0°, 23.1°, 3.00,
  // 12.50 and 25.00. A change to the stage template that moves one of them changes those messages
  // too.
  const ledgerdash::LevelLimits shipped = limitsOf(Level(kStraight));
  EXPECT_NEAR(shipped.cameraHeading, 57.0f, 0.05f);
  EXPECT_NEAR(shipped.chairHeading, 23.1f, 0.05f);
  EXPECT_FLOAT_EQ(shipped.trackHalfWidth, 3.0f);
  EXPECT_NEAR(shipped.finishFront, 12.5f, 0.01f);
  EXPECT_FLOAT_EQ(shipped.finishZone, 25.0f);

  // A camera that looks at the runner from straight behind keeps it in frame on every heading.
  const ledgerdash::LevelLimits centred = limitsOf(
      Level(kStraight, "",
            R"(, {"object": "cameras/gameCam", "component": "VirtualCamera", "fields": {"lookAtOffset": [0, 1, 0]}})"));
  EXPECT_FLOAT_EQ(centred.cameraHeading, 180.0f);
  // A wider chair takes a wider end.
  const ledgerdash::LevelLimits wide = limitsOf(
      Level(kStraight, "",
            R"(, {"object": "finish/chair", "component": "BoxCollider", "fields": {"size": [1.6, 0.8, 0.8]}})"));
  // The margin of 20 asks for a clear rise, to above about 43°, and not for an exact angle.
  EXPECT_GT(wide.chairHeading, shipped.chairHeading + 20);
}

// What the game camera keeps in frame, from its follow and look-at offsets.
TEST(CameraFollowTest, TheRunnerLeavesTheFrameWhereTheTrackHeadsFarFromPlusZ) {
  // The camera sits 5 above and 6 behind and aims 3 ahead of the runner. When the runner turns,
  // the aim swings sideways and the runner slides towards the frame's other edge. The aspect is
  // that of a portrait screen, 0.5625, so the sides are the near edges.
  const ledgerdash::FollowRig rig{{0, 5, -6}, true, {0, 1, 3}, 60, 1080.0f / 1920.0f};
  // A turn about the y axis in degrees; positive values turn +z towards +x, which the findings
  // call right.
  const auto heading = [](float degrees) { return glm::angleAxis(glm::radians(degrees), engine::Vec3(0, 1, 0)); };
  struct Case {
    float heading;
    bool held;
  };
  // 50 and 70 lie on either side of the limit, the negative headings check that left and right
  // behave alike, and 110 checks that the runner stays lost beyond a quarter turn.
  for (const Case c :
       {Case{0, true}, Case{50, true}, Case{-50, true}, Case{70, false}, Case{-70, false}, Case{110, false}}) {
    SCOPED_TRACE(c.heading);
    EXPECT_EQ(ledgerdash::FrameHoldsSphere(rig, {0, 0, 0}, heading(c.heading), {0, 0, 0}, 0.5f), c.held);
  }
  const float limit = ledgerdash::FollowHeadingLimit(rig, {0, 0, 0}, 0.5f);
  // The limit itself must still hold the runner and 0.2° more must not, which pins the result to
  // within a fifth of a degree and on the side that keeps the runner in frame.
  EXPECT_TRUE(ledgerdash::FrameHoldsSphere(rig, {0, 0, 0}, heading(limit), {0, 0, 0}, 0.5f));
  EXPECT_FALSE(ledgerdash::FrameHoldsSphere(rig, {0, 0, 0}, heading(limit + 0.2f), {0, 0, 0}, 0.5f));
  // A narrower screen loses it sooner; a camera fixed in world space never turns with it.
  ledgerdash::FollowRig narrow = rig;
  // About 0.46 against 0.5625 for the rig above.
  narrow.aspect = 9.0f / 19.5f;
  EXPECT_LT(ledgerdash::FollowHeadingLimit(narrow, {0, 0, 0}, 0.5f), limit);
}

// A content folder's level is checked with the folder's own pictures.
TEST_F(LevelRulesTest, AFolderIsCheckedWithItsOwnPictures) {
  const testing_support::TempFolder elsewhere;
  // Points the shared streaming at an empty folder first, so the check cannot pass on pictures
  // left over from the fixture's setting.
  engine::AssetStreaming::Current().SetContentFolder(elsewhere.path());
  const auto findings = ledgerdash::CheckLevelRules(kShipped, "Scenes/Level3");
  EXPECT_TRUE(findings.empty());
  // The check switches the shared streaming to the folder it was given and must put the earlier
  // one back, or later loads would read from the wrong place.
  EXPECT_EQ(engine::AssetStreaming::Current().folder().root(), elsewhere.path());
}

// Looks at the world before every frame; never steers.
class Looking : public ledgerdash::Steering {
 public:
  // The callback may hold references to a test's locals, so those must outlive this object.
  explicit Looking(std::function<void()> look) : look_(std::move(look)) {}
  // Leaving `out` untouched sends no pointer input, so the runner simply follows the track.
  void Steer(double /*levelTime*/, std::vector<engine::TimedPointerReport>& /*out*/) override { look_(); }

 private:
  std::function<void()> look_;
};

// Played on a track that turns slowly from +z to +x, the game's own camera loses the
// runner at the heading the rule works out from the rig.
TEST(CameraFollowPlayed, TheRunnerLeavesTheScreenAtTheWorkedOutHeading) {
  // Each point lies on a circle of radius 80 around x 80, z 20, where the track's heading equals
  // the angle: at 60° the point is x 40, z 89.3. The track therefore passes through the headings
  // gradually, about 1.4 units per degree, and goes beyond the limit to 100°.
  std::string points = "[[0, 0, 0], [0, 0, 20]";
  for (int degrees = 10; degrees <= 100; degrees += 10) {
    const float a = static_cast<float>(degrees) * 3.14159265f / 180.0f;
    points += ", [" + std::to_string(80.0f - 80.0f * std::cos(a)) + ", 0, " +
              std::to_string(20.0f + 80.0f * std::sin(a)) + "]";
  }
  points += "]";
  const std::string level = Level(points);
  const testing_support::TempFolder folder;
  const std::filesystem::path content = folder.path() / "content";
  // Works on a copy because the session reads a content folder from disk, and the next lines add a
  // level and replace the catalogue.
  std::filesystem::copy(kShipped, content, std::filesystem::copy_options::recursive);
  // The unnamed stream closes at the end of the statement, so the text is on disk before the
  // session boots.
  std::ofstream(content / "Scenes" / "Check.json") << level;
  // The catalogue now lists just the test level, which makes it the one that the session loads.
  std::ofstream(content / "SceneData.json") << R"({"kind": "asset", "type": "SceneDataContainer", "fields": {
      "loadingScreen": "Scenes/LoadingScreen", "sceneData": [{"runtimeKey": "Scenes/Check", "sceneType": 0}]}})";

  ledgerdash::GameSession session({.contentFolder = content, .dataFolder = folder.path() / "data"});
  std::string error;
  ASSERT_TRUE(session.Boot(error)) << error;
  // The bound turns a level that never loads into a failed test instead of an endless wait.
  ASSERT_TRUE(session.RunUntilLevelLoaded(60 * 60));
  float lost = -1;  // the first heading at which the runner is off the screen
  Looking looking([&] {
    const Player* runner = Player::Instance();
    const engine::Camera* camera = engine::Camera::Main();
    // Keeps the first loss only, and waits through frames in which the runner or the main camera
    // does not exist yet.
    if (lost >= 0 || !runner || !camera) return;
    const engine::Vec3 forward = runner->transform().forward();
    // The angle from +z towards +x, the same measure as the rule's limit, so the two can be
    // compared directly.
    const float heading = std::atan2(forward.x, forward.z) * 180.0f / 3.14159265f;
    const engine::Screen& screen = engine::Engine::Current().screen();
    const engine::Vec3 centre = runner->transform().position();
    // Four points half a unit from the runner's centre along the camera's own axes mark the
    // outline of a sphere of radius 0.5 as the screen shows it. One of them outside the screen
    // counts as lost.
    for (const engine::Vec3& edge : {camera->transform().right(), -camera->transform().right(),
                                     camera->transform().up(), -camera->transform().up()}) {
      const engine::Vec3 p = camera->WorldToScreenPoint(centre + 0.5f * edge);
      if (p.x < 0 || p.x > static_cast<float>(screen.width) || p.y < 0 || p.y > static_cast<float>(screen.height)) {
        lost = heading;
      }
    }
  });
  ledgerdash::LevelRunner runner(session);
  ASSERT_TRUE(runner.PlayUntil(1, looking, 20, error)) << error;

  // `lost` still holds -1 if the runner never left the screen, and the comparison below would then
  // mean nothing.
  ASSERT_GT(lost, 0) << "the runner stayed on the screen";

  // The played half is done; now the same text is built in the session's world, without being
  // played, to get the limit that the rule works out.
  ShippedWithLevel source;
  source.level = level;
  engine::SceneBuild build(session.engine().world(), "Scenes/Check", source);
  build.Run(1 << 30);
  const auto scene = build.TakeScene();
  ledgerdash::LevelLimits limits;
  ASSERT_TRUE(ledgerdash::LevelLimitsOf(*scene, limits));
  // Half a degree leaves room for the play being sampled once per frame, so the loss is noticed
  // slightly after it happens.
  EXPECT_NEAR(lost, limits.cameraHeading, 0.5f);
}

// `validate` prints a level's findings as problems: a warning leaves the exit code at 0.
TEST(ValidateLevelRules, WarningsArePrintedAndOnlyErrorsFail) {
  const testing_support::TempFolder folder;
  const std::filesystem::path content = folder.path() / "content";
  std::filesystem::copy(kShipped, content, std::filesystem::copy_options::recursive);
  // Writes the level over the previous one, runs the command on the whole folder and returns the
  // exit code, with the printed text in `out`. The catalogue is not changed, yet the level is
  // still checked.
  const auto validate = [&](const std::string& level, std::string& out) {
    std::ofstream(content / "Scenes" / "Check.json") << level;
    const std::string folderOption = content.string();
    // Holds bare pointers, so `folderOption` has to stay alive until the command returns.
    const std::vector<const char*> args{"--content", folderOption.c_str()};
    testing::internal::CaptureStdout();
    const int exitCode = ledgerdash::RunValidate(args);
    out = testing::internal::GetCapturedStdout();
    return exitCode;
  };
  std::string out;
  EXPECT_EQ(validate(Level(kStraight, Placed("Templates/Debt", 98)), out), ledgerdash::kExitOk);
  // Comparing the whole output also shows that the rest of the copied content gives no problem or
  // warning.
  EXPECT_EQ(out,
            "Scenes/Check.json: warning: object \"Debt\" at distance 98.0: a debt object sinks after use 21.50 before "
            "the track's end, inside the last 25.00 where the water lies (rule finish-zone)\n"
            "content in " +
                content.string() + ": no problems, 1 warning\n");
  // The same warning plus one error: the pickup at 110 lies past the finish's front edge, and that
  // alone changes the exit code.
  EXPECT_EQ(validate(Level(kStraight, Placed("Templates/Debt", 98) + Placed("Templates/Money", 110)), out),
            ledgerdash::kExitFault);
  EXPECT_NE(out.find("Scenes/Check.json: object \"Money\" at distance 110.0: a pickup's volume reaches 9.75"),
            std::string::npos)
      << out;
  // Warnings are counted apart from problems, so the debt object does not raise the first number.
  EXPECT_NE(out.find("\n1 problem, 1 warning\n"), std::string::npos) << out;
}

}  // namespace
