// Small content levels written from the designer's documentation, played headless
// as `ledgerdash sim` plays them: touching volumes, a volume met in the first frame,
// a continuous debt with a pickup in its two seconds, the money icon's flight, and
// steering on a stretch that heads along world x.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/frontend/GameSession.h"
#include "app/headless/Autopilot.h"
#include "app/headless/LevelRunner.h"
#include "engine/camera/Camera.h"
#include "app/headless/InputScript.h"
#include "engine/scene/World.h"
#include "runner/Money.h"
#include "tests/support/EngineFixture.h"

namespace {

using ledgerdash::LevelOutcome;

const std::filesystem::path kShipped = std::filesystem::path(LEDGER_SOURCE_DIR) / "content";

// The stage of every level, on `points`, with the objects of a case after it.
std::string LevelFile(const std::string& points, const std::string& objects) {
  return R"({"kind": "scene", "objects": [
    {"template": "Templates/Stage", "id": "stage", "overrides": [
      {"object": "track", "component": "Track", "fields": {"points": )" +
         points + R"(}},
      {"object": "runner", "component": "Player", "fields": {"startMoney": 0, "moveSpeed": 7, "moneyMoney": 1000}}]})" +
         objects + "]}";
}

const std::string kStraight = "[[0, 0, 0], [0, 0, 55], [0, 0, 110]]";

std::string Placed(const std::string& templateKey, float distance, float offset, const std::string& debtFields = "") {
  std::string entry = R"(, {"template": ")" + templateKey +
                      R"(", "overrides": [{"component": "TrackAnchor", "fields": {"distance": )" +
                      std::to_string(distance) + R"(, "offset": )" + std::to_string(offset) + "}}";
  if (!debtFields.empty()) entry += R"(, {"component": "DebtObject", "fields": )" + debtFields + "}";
  return entry + "]}";
}

struct Played {
  LevelOutcome outcome;
  std::vector<engine::Json> records;
};

// Copies the shipped content, makes the level the catalogue's only scene and plays it.
// `watch` sees every trace record as it is written, with the world as it stands.
Played PlayLevel(const std::string& level, ledgerdash::Steering& steering,
                 const std::function<void(const engine::Json&)>& watch = {}) {
  const testing_support::TempFolder folder;
  const std::filesystem::path content = folder.path() / "content";
  std::filesystem::copy(kShipped, content, std::filesystem::copy_options::recursive);
  std::ofstream(content / "Scenes" / "Check.json") << level;
  std::ofstream(content / "SceneData.json") << R"({"kind": "asset", "type": "SceneDataContainer", "fields": {
      "loadingScreen": "Scenes/LoadingScreen", "sceneData": [{"runtimeKey": "Scenes/Check", "sceneType": 0}]}})";
  Played played;
  ledgerdash::GameSession session({.contentFolder = content, .dataFolder = folder.path() / "data"});
  session.engine().trace().AddSink([&](const engine::Json& record) {
    played.records.push_back(record);
    if (watch) watch(record);
  });
  std::string error;
  EXPECT_TRUE(session.Boot(error)) << error;
  EXPECT_TRUE(session.RunUntilLevelLoaded(60 * 60));
  ledgerdash::LevelRunner runner(session);
  const auto outcome =
      runner.PlayLevel(1, steering, ledgerdash::CollectChoice::None, error, ledgerdash::AfterLevel::Stop);
  EXPECT_TRUE(outcome) << error;
  if (outcome) played.outcome = *outcome;
  return played;
}

std::vector<std::string> Haptics(const Played& played) {
  std::vector<std::string> names;
  for (const auto& r : played.records) {
    if (r.value("kind", "") == "haptic" && r.value("op", "") == "play") names.push_back(r.value("haptic", ""));
  }
  return names;
}

int Count(const std::vector<std::string>& names, const std::string& name) {
  return static_cast<int>(std::count(names.begin(), names.end(), name));
}

struct LevelCase {
  const char* name;
  std::string objects;
  std::string ending;
  float balance;
  int heavyImpacts;
  int softImpacts;
};

class ContentLevelCheck : public testing::TestWithParam<LevelCase> {};

// The runner keeps to the middle of the track ("stay").
TEST_P(ContentLevelCheck, EndsWithTheSoundBalance) {
  const LevelCase& c = GetParam();
  const auto stay = ledgerdash::MakeAutopilot("stay");
  const Played played = PlayLevel(LevelFile(kStraight, c.objects), *stay);
  EXPECT_EQ(played.outcome.ending, c.ending);
  EXPECT_NEAR(played.outcome.balance, c.balance, 0.01f);
  const std::vector<std::string> haptics = Haptics(played);
  EXPECT_EQ(Count(haptics, "HeavyImpact"), c.heavyImpacts);
  EXPECT_EQ(Count(haptics, "SoftImpact"), c.softImpacts);
}

INSTANTIATE_TEST_SUITE_P(Levels, ContentLevelCheck,
                         testing::Values(
                             // Two debts that touch each other in the left lane, and a pickup inside a third:
                             // none of them is met, so the level is won with nothing.
                             LevelCase{"TouchingVolumesBesideTheRunner",
                                       Placed("Templates/Debt", 17, -1.6f, R"({"moneyCount": -100})") +
                                           Placed("Templates/Debt", 17.5f, -1.2f, R"({"moneyCount": -100})") +
                                           Placed("Templates/Debt", 30, -1.6f, R"({"moneyCount": -100})") +
                                           Placed("Templates/Money", 30, -1.6f),
                                       "success", 0, 0, 0},
                             // A bonus where the runner stands when the level opens plays as a bonus.
                             LevelCase{"ABonusOverTheRunnerAtTheStart",
                                       Placed("Templates/Bonus", 2, 0, R"({"moneyCount": 3000})"), "success", 3000, 0,
                                       1},
                             // A pickup half a second into a continuous debt of -10000 comes on top of it.
                             LevelCase{"APickupDuringAContinuousDebt",
                                       Placed("Templates/DebtContinuous", 20, 0, R"({"moneyCount": -10000})") +
                                           Placed("Templates/Money", 24, 0.5f),
                                       "fight", -9000, 2, 0}),
                         [](const testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

// The icon of a pickup starts where the pickup is on the screen, not in its middle.
TEST(ContentLevelIcon, TheMoneyIconStartsAtThePickupsPlaceOnTheScreen) {
  const auto right = ledgerdash::MakeAutopilot("right");
  int checked = 0;
  const auto watch = [&](const engine::Json& record) {
    // The pickup's own feedback, in the frame the runner took it (the pickup goes at the
    // end of that frame): its icon was just made.
    if (record.value("kind", "") != "haptic" || record.value("haptic", "") != "MediumImpact") return;
    const engine::Camera* camera = engine::Camera::Main();
    ASSERT_NE(camera, nullptr);
    const engine::World& world = engine::Engine::Current().world();
    // The seat of the won ending plays it too, when the pickup is long gone.
    std::vector<engine::Vec3> taken;
    for (::Money* pickup : world.FindAll<::Money>())
      taken.push_back(camera->WorldToScreenPoint(pickup->transform().position()));
    if (taken.empty()) return;
    ASSERT_EQ(taken.size(), 1u);
    std::vector<engine::Vec3> icons;
    for (const auto& scene : world.openScenes()) {
      for (const auto& object : scene->objects()) {
        if (object->IsAlive() && object->name() == "Money Icon" && object->activeInHierarchy()) {
          icons.push_back(object->transform().position());
        }
      }
    }
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_NEAR(icons[0].x, taken[0].x, 1.0f);
    EXPECT_NEAR(icons[0].y, taken[0].y, 1.0f);
    const engine::Vec2 middle(engine::Engine::Current().screen().width * 0.5f,
                              engine::Engine::Current().screen().height * 0.5f);
    EXPECT_GT(glm::length(engine::Vec2(taken[0]) - middle), 50.0f);
    ++checked;
  };
  const Played played = PlayLevel(LevelFile(kStraight, Placed("Templates/Money", 30, 1.6f)), *right, watch);
  EXPECT_EQ(checked, 1);
  EXPECT_NEAR(played.outcome.balance, 1000, 0.01f);
}

// On a stretch heading along world x a drag still moves the runner across the track:
// the five pickups of the right lane there are taken.
TEST(ContentLevelSteering, ADragOnAStretchAlongWorldXMovesTheRunnerAcrossTheTrack) {
  const std::string turn = "[[0, 0, 0], [0, 0, 10], [10, 0, 20], [50, 0, 20], [60, 0, 30], [60, 0, 90]]";
  const auto parsed = ledgerdash::ParseInputScript(
      "0.2 down 0.5 0.25\n"
      "4.2 move 0.82 0.25\n"
      "9 up 0.82 0.25\n");
  ASSERT_TRUE(parsed.script) << parsed.error;
  ledgerdash::ScriptSteering drag(*parsed.script);
  const Played played = PlayLevel(LevelFile(turn, Placed("Templates/MoneyRow", 33, 1.6f)), drag);
  EXPECT_NEAR(played.outcome.balance, 5000, 0.01f);
}

}  // namespace
