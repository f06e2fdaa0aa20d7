// The scene record: value equality, its hash, its JSON form, and the activation
// event.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/SceneData.h"
#include "scenes/SceneHandler.h"
#include "tests/support/EngineFixture.h"

namespace {

using Json = nlohmann::ordered_json;
using Larkspan::MakeSceneData;
using Larkspan::SameScene;
using Larkspan::SceneData;
using Larkspan::SceneDataPtr;
using Larkspan::SceneType;
using testing::ElementsAre;

using Key = std::optional<std::string>;

// --- Equality --------------------------------------------------------------

struct EqualityCase {
  const char* name;
  // A key may be absent as well as empty, and the two count as different values.
  Key keyA;
  SceneType typeA;
  Key keyB;
  SceneType typeB;
  bool equal;
};

void PrintTo(const EqualityCase& c, std::ostream* out) { *out << c.name; }

// The last row gives its length of 3 explicitly, because a plain literal would end at the NUL.
// Compared as C strings both keys would be "a" and seem equal; they differ only in the third byte.
// The "Level10" row likewise catches a comparison that stops at the shorter key's end.
const EqualityCase kEqualityCases[] = {
    {"SameKeyAndKind", "Level1", SceneType::Default, "Level1", SceneType::Default, true},
    {"SameKeyOtherKind", "Level1", SceneType::Default, "Level1", SceneType::Tutorial, false},
    {"OtherKey", "Level1", SceneType::Default, "Level2", SceneType::Default, false},
    {"CaseMatters", "Level1", SceneType::Default, "level1", SceneType::Default, false},
    {"PrefixIsNotEqual", "Level1", SceneType::Default, "Level10", SceneType::Default, false},
    {"TrailingSpaceMatters", "Level1", SceneType::Default, "Level1 ", SceneType::Default, false},
    {"EmptyKeys", "", SceneType::Tutorial, "", SceneType::Tutorial, true},
    {"AbsentKeys", std::nullopt, SceneType::Tutorial, std::nullopt, SceneType::Tutorial, true},
    {"AbsentKeysOtherKind", std::nullopt, SceneType::Default, std::nullopt, SceneType::Tutorial, false},
    {"AbsentIsNotEmpty", std::nullopt, SceneType::Default, "", SceneType::Default, false},
    {"EmbeddedNul", std::string("a\0b", 3), SceneType::Default, std::string("a\0c", 3), SceneType::Default, false},
};

class SceneEqualityTest : public testing::TestWithParam<EqualityCase> {};

// Each row goes through the pointer and reference forms of Equals and through SameScene, which
// must all agree, and the pointer form is tried from both sides.
TEST_P(SceneEqualityTest, ComparesKeyAndKind) {
  const EqualityCase& c = GetParam();
  const auto a = MakeSceneData(c.keyA, c.typeA);
  const auto b = MakeSceneData(c.keyB, c.typeB);

  EXPECT_EQ(a->Equals(b.get()), c.equal);
  EXPECT_EQ(b->Equals(a.get()), c.equal) << "symmetric";
  EXPECT_EQ(a->Equals(*b), c.equal);
  EXPECT_EQ(SameScene(a, b), c.equal);
  // The hash is checked in one direction only, since unequal records are allowed to share one.
  if (c.equal) {
    EXPECT_EQ(a->GetHashCode(), b->GetHashCode()) << "equal records hash alike";
    EXPECT_EQ(std::hash<SceneData>{}(*a), std::hash<SceneData>{}(*b));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SceneEqualityTest, testing::ValuesIn(kEqualityCases),
                         [](const testing::TestParamInfo<EqualityCase>& info) { return info.param.name; });

TEST(SceneDataTest, AbsentOthersAreNeverEqual) {
  const auto scene = MakeSceneData("Level1", SceneType::Default);

  EXPECT_FALSE(scene->Equals(nullptr));
  EXPECT_FALSE(SameScene(scene, nullptr));
  EXPECT_FALSE(SameScene(nullptr, scene));
  // Two missing scenes are not the same scene, although two null pointers compare equal. Code that
  // uses SameScene can therefore take true to mean that both records exist.
  EXPECT_FALSE(SameScene(nullptr, nullptr));
}

TEST(SceneDataTest, ARecordEqualsItself) {
  // The key is left absent on purpose: a missing key must not make a record differ from itself.
  const auto scene = MakeSceneData(std::nullopt, SceneType::Tutorial);
  EXPECT_TRUE(scene->Equals(scene.get()));
  EXPECT_TRUE(SameScene(scene, scene));
}

TEST(SceneDataTest, ListMembershipUsesValueEquality) {
  const std::vector<SceneDataPtr> played{MakeSceneData("Tutorial1", SceneType::Tutorial)};
  auto contains = [&played](const SceneDataPtr& scene) {
    // Comparing the pointers themselves would compare addresses and miss a record built separately
    // with the same key and kind, as the first check below does.
    return std::any_of(played.begin(), played.end(), [&scene](const SceneDataPtr& p) { return SameScene(p, scene); });
  };

  EXPECT_TRUE(contains(MakeSceneData("Tutorial1", SceneType::Tutorial)));
  EXPECT_FALSE(contains(MakeSceneData("Tutorial1", SceneType::Default)));
}

// --- Hash --------------------------------------------------------------------

TEST(SceneDataTest, HashOfAnAbsentKeyIsTheKindsValue) {
  // With no key there is nothing to mix in, so the kind's number is left: 0 for Default, 1 for
  // Tutorial.
  EXPECT_EQ(MakeSceneData(std::nullopt, SceneType::Default)->GetHashCode(), 0);
  EXPECT_EQ(MakeSceneData(std::nullopt, SceneType::Tutorial)->GetHashCode(), 1);
}

TEST(SceneDataTest, HashMixesTheKindInWithXor) {
  for (const char* key : {"", "Level1", "Tutorial", "a-very-long-streaming-key/with/parts"}) {
    // Default is 0, and XOR with 0 changes nothing, so this is the key's hash alone. Tutorial then
    // flips the lowest bit: a key hash of 6 would give 7. The empty key follows the same rule.
    const std::int32_t plain = MakeSceneData(key, SceneType::Default)->GetHashCode();
    EXPECT_EQ(MakeSceneData(key, SceneType::Tutorial)->GetHashCode(), plain ^ 1) << key;
  }
}

TEST(SceneDataTest, HashIsStableAndTellsKeysApart) {
  // The second key is put together at run time, so equal hashes must come from the characters and
  // not from a shared address.
  EXPECT_EQ(MakeSceneData("Level1", SceneType::Default)->GetHashCode(),
            MakeSceneData(std::string("Level") + "1", SceneType::Default)->GetHashCode());
  std::unordered_set<std::int32_t> hashes;
  for (int i = 0; i < 100; ++i) {
    hashes.insert(MakeSceneData("Level" + std::to_string(i), SceneType::Default)->GetHashCode());
  }
  // Collisions are legal, so a few are tolerated: at least 96 different values out of 100 keys.
  EXPECT_GT(hashes.size(), 95u);
}

// --- JSON form ------------------------------------------------------------------

std::vector<std::string> Keys(const Json& object) {
  std::vector<std::string> keys;
  // An ordered_json object lists its members in the order they were added, so the result shows the
  // order in which the record was written.
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

TEST(SceneDataJsonTest, IsAnObjectWithKeyThenKindAsInteger) {
  const Json json = MakeSceneData("Tutorial2", SceneType::Tutorial);

  EXPECT_THAT(Keys(json), ElementsAre("runtimeKey", "sceneType"));
  EXPECT_EQ(json["runtimeKey"], "Tutorial2");
  // Comparing with 1 is not enough, because the library also finds 1.0 equal to 1; this makes sure
  // that the number is stored as an integer.
  EXPECT_TRUE(json["sceneType"].is_number_integer());
  EXPECT_EQ(json["sceneType"], 1);
  EXPECT_EQ(Json(MakeSceneData("Level1", SceneType::Default))["sceneType"], 0);
}

TEST(SceneDataJsonTest, RoundTripsIncludingAnAbsentKey) {
  // The absent key and the empty key are both here because SameScene tells them apart: a JSON form
  // that wrote both alike would fail one of them.
  for (const auto& scene : {MakeSceneData("Level1", SceneType::Default), MakeSceneData("T", SceneType::Tutorial),
                            MakeSceneData(std::nullopt, SceneType::Tutorial), MakeSceneData("", SceneType::Default)}) {
    const auto back = Json(scene).get<SceneDataPtr>();
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(SameScene(back, scene)) << Json(scene).dump();
  }
}

TEST(SceneDataJsonTest, AListIsAnArrayOfObjects) {
  const std::vector<SceneDataPtr> list{MakeSceneData("A", SceneType::Tutorial), MakeSceneData("B", SceneType::Default)};

  EXPECT_EQ(Json(list).dump(), R"([{"runtimeKey":"A","sceneType":1},{"runtimeKey":"B","sceneType":0}])");
}

TEST(SceneDataJsonTest, RejectsOtherShapes) {
  // 2147483648 and -2147483649 lie one step outside the 32-bit range, and 1.0 is refused for its
  // type although its value is whole. 7 and -1 fit in 32 bits but are not kinds, so a range check
  // on the integer alone would let them through.
  for (const char* text : {R"("Level1")", "[1]", R"({"runtimeKey": 5})", R"({"sceneType": "Tutorial"})",
                           R"({"sceneType": 1.0})", R"({"sceneType": 2147483648})", R"({"sceneType": -2147483649})",
                           R"({"sceneType": 7})", R"({"sceneType": -1})"}) {
    EXPECT_THROW((void)Json::parse(text).get<SceneDataPtr>(), nlohmann::json::exception) << text;
  }
}

// --- The activation event -------------------------------------------------------

class LevelLoadedAndActivatedTest : public testing_support::EngineFixture {};

TEST_F(LevelLoadedAndActivatedTest, ListenersGetTheRaisedRecordInOrder) {
  const auto scene = MakeSceneData("Level1", SceneType::Default);
  std::vector<std::pair<int, SceneDataPtr>> seen;
  auto& event = Larkspan::SceneHandler::LevelLoadedAndActivated();
  event.Subscribe(&seen, [&seen](SceneDataPtr data) { seen.emplace_back(1, data); });
  event.Subscribe(this, [&seen](SceneDataPtr data) { seen.emplace_back(2, data); });

  event.Raise(scene);

  ASSERT_EQ(seen.size(), 2u);
  // Comparing the pairs compares the pointers, so each listener must receive the very record that
  // was raised and not an equal copy.
  EXPECT_EQ(seen[0], std::make_pair(1, scene));
  EXPECT_EQ(seen[1], std::make_pair(2, scene));
}

TEST_F(LevelLoadedAndActivatedTest, EachEngineHasItsOwnListeners) {
  // The counter lives outside the block, so a listener that wrongly outlasted its engine would be
  // counted and would not write to a dead variable.
  int calls = 0;
  {
    // While this engine lives, the event is the one that belongs to it. When the block ends, the
    // next call reaches the fixture's engine again, which has no listener.
    engine::Engine other{{.dataFolder = folder.path(), .seed = 1, .logToStderr = false}};
    Larkspan::SceneHandler::LevelLoadedAndActivated().Subscribe(&calls, [&calls](SceneDataPtr) { ++calls; });
  }
  Larkspan::SceneHandler::LevelLoadedAndActivated().Raise(MakeSceneData("Level1", SceneType::Default));
  EXPECT_EQ(calls, 0);
}

}  // namespace
