// Scene and template files: behaviours created by type name, fields bound by name,
// references within a file, template placements with overrides, copies of
// templates, and bad files reported with file and object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/Physics.h"
#include "engine/scene/World.h"
#include "engine/content/AssetStreaming.h"
#include "engine/reflect/ContentError.h"
#include "engine/reflect/ObjectTemplate.h"
#include "engine/content/SceneFile.h"
#include "engine/reflect/TypeRegistry.h"
#include "tests/support/ContentSupport.h"

namespace {

using engine::Color;
using engine::Object;
using engine::Ref;
using engine::Vec2;
using engine::Vec3;
using testing_support::EngineFixture;
using testing_support::TempContent;

// Scene files write this enum as its number, so the values are part of what the tests check:
// "mode": 2 must arrive as Jump. Renumbering the enumerators would change what the JSON in these
// tests means.
enum class ProbeMode : std::int32_t { Idle = 0, Run = 1, Jump = 2 };

// A behaviour with one member for each kind of value the binder is tested on: plain values, math
// types, an enum, object and component references, lists and a template handle. The members start
// from defaults that differ from what BindsEveryKindOfFieldByName writes, so a field that was not
// bound shows up as a failed check.
class TestProbe : public engine::Behaviour {
 public:
  bool flag = false;
  std::int32_t count = 0;
  float speed = 0;
  std::string label;
  Vec2 size{0.0f};
  Vec3 offset{0.0f};
  engine::Quat turn = engine::kIdentityRotation;
  Color tint;
  ProbeMode mode = ProbeMode::Idle;
  Ref<Object> target;
  // A raw pointer, yet files bind it by object id like a Ref: the id "other" becomes the address
  // of that object's transform. Copying a tree has to redirect it too, which the Coin and Live
  // tests check.
  engine::Transform* anchor = nullptr;
  Ref<TestProbe> partner;
  // Takes either a plain object id or the form {"object": id, "index": n}, which is needed when an
  // object carries several colliders. An object with no BoxCollider is an error, not a null
  // pointer; see the MissingComponent case.
  engine::BoxCollider* box = nullptr;
  std::vector<Ref<Object>> waypoints;
  engine::ObjectTemplate spawn;
  std::vector<std::int32_t> numbers;

  // Left out of the registration below, so no file can set it. It counts OnEnabled calls and so
  // shows whether a probe really ran or was merely built.
  int enabledCalls = 0;
  std::string_view TypeName() const override { return "TestProbe"; }

 protected:
  void OnEnabled() override { ++enabledCalls; }
};

// Runs during static initialisation, so the type is known before a test starts. The strings are
// the names used in files, and their order matters: the UnknownField case expects the message to
// list "flag, count, " first.
const bool kProbeRegistered = engine::RegisterComponent<TestProbe>(
    "TestProbe", engine::Field("flag", &TestProbe::flag), engine::Field("count", &TestProbe::count),
    engine::Field("speed", &TestProbe::speed), engine::Field("label", &TestProbe::label),
    engine::Field("size", &TestProbe::size), engine::Field("offset", &TestProbe::offset),
    engine::Field("turn", &TestProbe::turn), engine::Field("tint", &TestProbe::tint),
    engine::Field("mode", &TestProbe::mode), engine::Field("target", &TestProbe::target),
    engine::Field("anchor", &TestProbe::anchor), engine::Field("partner", &TestProbe::partner),
    engine::Field("box", &TestProbe::box), engine::Field("waypoints", &TestProbe::waypoints),
    engine::Field("spawn", &TestProbe::spawn), engine::Field("numbers", &TestProbe::numbers));

struct TestSettings {
  std::string title;
  std::int32_t lives = 0;
};
// Registered as an asset, so the type can be built from an asset file but is refused in a
// "components" list. The AssetFilesBindPlainFieldsOnly test compares the whole "(fields: title,
// lives)" text, so adding or reordering fields here changes that expectation.
const bool kSettingsRegistered = engine::RegisterAsset<TestSettings>(
    "TestSettings", engine::Field("title", &TestSettings::title), engine::Field("lives", &TestSettings::lives));

class ContentFileTest : public EngineFixture {
 protected:
  // Builds the scene at once without opening it, so a bad file surfaces here as a thrown
  // ContentError and the world is left alone. BadContentFile relies on that split.
  std::unique_ptr<engine::Scene> Build(std::string_view key) {
    return engine::AssetStreaming::Current().BuildSceneNow(key);
  }
  // Hands the built scene over to the world and returns a reference to it. The reference is usable
  // while that scene stays open, so tests that open another scene must not go on using it.
  engine::Scene& Open(std::string_view key) { return engine.world().OpenScene(Build(key)); }
  // The named object must exist and carry a TestProbe, because both lookups are dereferenced to
  // return a reference.
  static TestProbe& ProbeOn(const engine::Scene& scene, std::string_view name) {
    Object* object = scene.Find(name);
    EXPECT_NE(object, nullptr) << name;
    return *object->GetComponent<TestProbe>();
  }

  // Files are written and loaded under the same key, without an extension: "Scenes/Bad" is the
  // key, while messages name the file "Scenes/Bad.json".
  TempContent content;
};

// Main refers to "other", which is declared after it, and lists itself among its waypoints.
// References therefore have to be resolved once the objects of the file exist, not while they are
// being read.
TEST_F(ContentFileTest, BindsEveryKindOfFieldByName) {
  content.Write("Scenes/All", R"({
    "kind": "scene",
    "objects": [
      {"name": "Main", "id": "main", "tag": "Player", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
       "components": [{"type": "TestProbe", "fields": {
          "flag": true, "count": -7, "speed": 2.5, "label": "hello", "size": [1, 2], "offset": [3, 4, 5],
          "turn": [0, 0, 90], "tint": [1, 0.5, 0], "mode": 2, "target": "other", "anchor": "other",
          "partner": "other", "box": {"object": "other", "index": 1}, "waypoints": ["main", "other", null],
          "numbers": [1, 2, 3]}}]},
      {"name": "Other", "id": "other", "active": false, "components": [
          {"type": "TestProbe", "enabled": false},
          {"type": "BoxCollider", "fields": {"size": [1, 1, 1]}},
          {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [9, 9, 9]}}]}
    ]})");
  engine::Scene& scene = Open("Scenes/All");
  Object& main = *scene.Find("Main");
  Object& other = *scene.Find("Other");
  TestProbe& probe = ProbeOn(scene, "Main");

  EXPECT_EQ(main.tag(), "Player");
  EXPECT_EQ(main.transform().localPosition(), Vec3(1, 2, 3));
  // Files give angles in degrees, but the value is read back from a rotation, so it is compared
  // with a tolerance instead of exactly. The same holds for "turn" below.
  EXPECT_NEAR(main.transform().localEulerAngles().y, 90.0f, 1e-3f);
  EXPECT_EQ(main.transform().localScale(), Vec3(2, 2, 2));
  EXPECT_TRUE(probe.flag);
  EXPECT_EQ(probe.count, -7);
  EXPECT_FLOAT_EQ(probe.speed, 2.5f);
  EXPECT_EQ(probe.label, "hello");
  EXPECT_EQ(probe.size, Vec2(1, 2));
  EXPECT_EQ(probe.offset, Vec3(3, 4, 5));
  EXPECT_NEAR(engine::EulerFromQuat(probe.turn).z, 90.0f, 1e-3f);
  // The file gives three numbers, [1, 0.5, 0], and the missing alpha becomes 1.
  EXPECT_EQ(probe.tint, (Color{1, 0.5f, 0, 1}));
  EXPECT_EQ(probe.mode, ProbeMode::Jump);
  EXPECT_EQ(probe.target.get(), &other);
  EXPECT_EQ(probe.anchor, &other.transform());
  EXPECT_EQ(probe.partner.get(), other.GetComponent<TestProbe>());
  ASSERT_NE(probe.box, nullptr);
  // Index counts from 0 among the object's colliders of that type: index 1 skips the collider of
  // size 1 and picks the second, which is the trigger of size 9. The TestProbe listed before them
  // does not count.
  EXPECT_TRUE(probe.box->isTrigger);
  EXPECT_EQ(probe.box->size, Vec3(9, 9, 9));
  ASSERT_EQ(probe.waypoints.size(), 3u);
  EXPECT_EQ(probe.waypoints[0].get(), &main);
  EXPECT_EQ(probe.waypoints[1].get(), &other);
  // A null entry keeps its place in the list as an empty reference, so the size stays 3.
  EXPECT_EQ(probe.waypoints[2].get(), nullptr);
  EXPECT_EQ(probe.numbers, (std::vector<std::int32_t>{1, 2, 3}));
  // Shown state and "enabled" are applied before the scene opens.
  EXPECT_FALSE(other.activeSelf());
  EXPECT_FALSE(other.GetComponent<TestProbe>()->enabled());
  // One call shows that opening the scene enabled the probe exactly once. Other's probe stays at
  // 0, being disabled on an inactive object.
  EXPECT_EQ(probe.enabledCalls, 1);
  EXPECT_EQ(other.GetComponent<TestProbe>()->enabledCalls, 0);
}

// Two id scopes meet here. Ids inside the template are private to a placement, while ids in the
// scene belong to the scene file; a path such as "second/flag" goes from the placement's id into
// its template.
TEST_F(ContentFileTest, PlacedTemplatesAreOverriddenPerPlacement) {
  content.Write("Templates/Gate", R"({
    "kind": "template",
    "root": {"name": "Gate", "id": "gate", "tag": "Finish",
      "components": [{"type": "TestProbe", "fields": {"speed": 1, "target": "flag", "label": "from template"}}],
      "children": [{"name": "Flag", "id": "flag", "position": [0, 2, 0]}]}})");
  // The first override has no "object", so it applies to the template's root. The second names
  // "flag", an id from the template file, whereas the value "first" in the override's fields is an
  // id from this scene.
  content.Write("Scenes/Track", R"({
    "kind": "scene",
    "objects": [
      {"name": "Camera", "id": "camera"},
      {"template": "Templates/Gate", "id": "first", "name": "First Gate", "position": [0, 0, 10]},
      {"template": "Templates/Gate", "id": "second", "name": "Second Gate", "position": [0, 0, 20],
       "overrides": [
         {"component": "TestProbe", "fields": {"speed": 5, "partner": "first"}},
         {"object": "flag", "active": false, "position": [0, 3, 0]}],
       "children": [{"name": "Extra"}]},
      {"name": "Watcher", "components": [{"type": "TestProbe", "fields": {"target": "second/flag"}}]}
    ]})");
  engine::Scene& scene = Open("Scenes/Track");
  Object& first = *scene.Find("First Gate");
  Object& second = *scene.Find("Second Gate");
  TestProbe& firstProbe = *first.GetComponent<TestProbe>();
  TestProbe& secondProbe = *second.GetComponent<TestProbe>();

  EXPECT_EQ(first.tag(), "Finish");
  // Name and position come from the placement, while the tag, which the placement does not
  // mention, stays as the template has it.
  EXPECT_EQ(first.transform().localPosition(), Vec3(0, 0, 10));
  EXPECT_FLOAT_EQ(firstProbe.speed, 1.0f);
  EXPECT_FLOAT_EQ(secondProbe.speed, 5.0f);
  EXPECT_EQ(secondProbe.label, "from template");
  // Each placement's template references point at its own objects.
  ASSERT_NE(firstProbe.target.get(), nullptr);
  // Both gates contain an object called Flag, so a lookup by name could not tell them apart. The
  // parent of the target shows which gate it belongs to.
  EXPECT_EQ(&firstProbe.target->transform().parent()->object(), &first);
  EXPECT_EQ(&secondProbe.target->transform().parent()->object(), &second);
  // Override values are looked up in the placing file.
  EXPECT_EQ(secondProbe.partner.get(), &firstProbe);
  EXPECT_TRUE(firstProbe.target->activeSelf());
  EXPECT_FALSE(secondProbe.target->activeSelf());
  // The override replaces the template's position [0, 2, 0]; it is not added to it.
  EXPECT_EQ(secondProbe.target->transform().localPosition(), Vec3(0, 3, 0));
  EXPECT_EQ(second.transform().childCount(), 2u);  // the template's flag, then the placement's child
  EXPECT_EQ(ProbeOn(scene, "Watcher").target.get(), secondProbe.target.get());
}

// Coin's probe refers to its child in three ways (Ref, raw transform pointer, list element) and
// names its own template in "spawn". A copy must redirect the first three to its own child but
// keep the template handle as it is.
TEST_F(ContentFileTest, TemplateFieldsHoldAnInertTreeThatCopiesWithItsOwnReferences) {
  content.Write("Templates/Coin", R"({
    "kind": "template",
    "root": {"name": "Coin", "components": [
        {"type": "TestProbe", "fields": {"target": "sparkle", "anchor": "sparkle", "waypoints": ["sparkle"], "spawn": "Templates/Coin"}}],
      "children": [{"name": "Sparkle", "id": "sparkle"}]}})");
  content.Write("Scenes/Shop", R"({
    "kind": "scene",
    "objects": [{"name": "Spawner", "components": [{"type": "TestProbe", "fields": {"spawn": "Templates/Coin"}}]}]})");
  engine::Scene& scene = Open("Scenes/Shop");
  // Copied by value on purpose: this handle owns a share of the template tree and keeps it alive
  // after the scene closes, which the last check of this test depends on.
  const engine::ObjectTemplate coin = ProbeOn(scene, "Spawner").spawn;
  ASSERT_TRUE(coin);
  EXPECT_EQ(coin.key(), "Templates/Coin");
  // The template's objects sit in a scene that is not live, which is why the probe's OnEnabled has
  // not run and the counter is still 0.
  EXPECT_FALSE(coin.root()->scene().isLive());
  EXPECT_EQ(coin.root()->GetComponent<TestProbe>()->enabledCalls, 0);  // never runs
  EXPECT_EQ(coin.root()->GetComponent<TestProbe>()->spawn, coin);      // a template may name itself

  // Instantiate puts the copy in the open scene, where it does run, so its counter reaches 1 while
  // the template's stays at 0.
  Object& copy = engine.world().Instantiate(*coin.root(), Vec3(5, 0, 0), engine::kIdentityRotation);
  TestProbe& probe = *copy.GetComponent<TestProbe>();
  Object& sparkle = copy.transform().child(0).object();
  EXPECT_EQ(&copy.scene(), &scene);
  EXPECT_EQ(probe.enabledCalls, 1);
  EXPECT_EQ(probe.target.get(), &sparkle);
  EXPECT_EQ(probe.anchor, &sparkle.transform());
  ASSERT_EQ(probe.waypoints.size(), 1u);
  EXPECT_EQ(probe.waypoints[0].get(), &sparkle);
  EXPECT_EQ(probe.spawn, coin);  // templates are shared, not copied

  // The trees live while a scene holds them, and go with it: no ownership cycle.
  const engine::ObjectTemplate watch = coin.Weak();
  // A weak handle taken from a weak handle still identifies the same template, so it must not
  // compare equal to an empty one.
  EXPECT_FALSE(watch.Weak() == engine::ObjectTemplate());
  engine.world().OpenScene(engine.world().NewScene("Elsewhere"));
  EXPECT_TRUE(watch);  // the test's own handle still holds it
}

// The counterpart of the check above, with no strong handle held by the test. Loop's own probe
// names Loop, so if that inner handle owned the tree, the tree would keep itself alive and the
// last checks would fail.
TEST_F(ContentFileTest, TemplateTreesGoWithTheLastSceneThatHoldsThem) {
  content.Write("Templates/Loop", R"({"kind": "template", "root": {"name": "Loop", "components": [
      {"type": "TestProbe", "fields": {"spawn": "Templates/Loop"}}]}})");
  content.Write("Scenes/Holder", R"({"kind": "scene", "objects": [
      {"name": "Spawner", "components": [{"type": "TestProbe", "fields": {"spawn": "Templates/Loop"}}]}]})");
  // Only the weak handle is kept; a strong local copy of the spawn handle here would keep the tree
  // alive and defeat the test.
  engine::ObjectTemplate watch = ProbeOn(Open("Scenes/Holder"), "Spawner").spawn.Weak();
  ASSERT_TRUE(watch);
  engine.world().OpenScene(engine.world().NewScene("Elsewhere"));
  EXPECT_FALSE(watch);
  // Turning an expired weak handle into a strong one gives an empty handle with a null root, not a
  // dangling pointer.
  EXPECT_EQ(watch.Strong().root(), nullptr);
}

// The rule for copies: a reference to something inside the copied tree moves to the matching copy,
// and a reference to something outside keeps its target. Both kinds are set up here, in Ref, raw
// pointer and list form.
TEST_F(ContentFileTest, CopyingALiveTreeKeepsReferencesThatPointOutside) {
  engine::Scene& scene = engine.world().CreateScene("Live");
  Object& outside = scene.CreateObject("Outside");
  Object& root = scene.CreateObject("Root");
  Object& child = scene.CreateObject("Child", &root.transform());
  TestProbe& probe = root.AddComponent<TestProbe>();
  TestProbe& childProbe = child.AddComponent<TestProbe>();
  probe.target = child;
  probe.partner = childProbe;
  probe.anchor = &outside.transform();
  probe.waypoints = {Ref<Object>(outside), Ref<Object>(root)};

  Object& copy = engine.world().Instantiate(root);
  TestProbe& copied = *copy.GetComponent<TestProbe>();
  Object& copiedChild = copy.transform().child(0).object();
  EXPECT_EQ(copied.target.get(), &copiedChild);
  EXPECT_EQ(copied.partner.get(), copiedChild.GetComponent<TestProbe>());
  EXPECT_EQ(copied.anchor, &outside.transform());
  EXPECT_EQ(copied.waypoints[0].get(), &outside);
  // The original's second waypoint was its own root, which is inside the tree, so in the copy it
  // points at the copy's root.
  EXPECT_EQ(copied.waypoints[1].get(), &copy);
  EXPECT_EQ(probe.target.get(), &child);  // the original is untouched
}

// One faulty file and the message it must produce. The name also becomes part of the gtest test
// name, so it must be unique and made of letters, digits or underscores.
struct BadFileCase {
  const char* name;
  const char* scene;     // Scenes/Bad
  const char* templ;     // Templates/Part, when the case needs one
  const char* expected;  // the whole message, or its start when it ends in "..."
};
// Makes gtest print the case name instead of the raw bytes of the struct. It is found through the
// argument's type, so it must stay in the same namespace as BadFileCase.
void PrintTo(const BadFileCase& c, std::ostream* out) { *out << c.name; }

// Messages narrow down from file to object path, component, field and element. The file named is
// the one holding the fault: a wrong field inside a placed template blames Templates/Part.json,
// though with the placed name "Placed", while a bad override blames the placing scene. In
// OutOfRange, 3000000000 exceeds the largest 32-bit signed integer, 2147483647.
const BadFileCase kBadFiles[] = {
    {"UnknownType",
     R"({"kind": "scene", "objects": [{"name": "Root", "children": [{"name": "Child", "components": [{"type": "Nope"}]}]}]})",
     nullptr, R"(Scenes/Bad.json: object "Root/Child": unknown component type "Nope")"},
    {"UnknownField",
     R"({"kind": "scene", "objects": [{"name": "Root", "components": [{"type": "TestProbe", "fields": {"speeed": 1}}]}]})",
     nullptr,
     R"(Scenes/Bad.json: object "Root": component "TestProbe": unknown field "speeed" (fields: flag, count, ...)"},
    {"WrongType",
     R"({"kind": "scene", "objects": [{"name": "Root", "components": [{"type": "TestProbe", "fields": {"speed": "fast"}}]}]})",
     nullptr,
     R"(Scenes/Bad.json: object "Root": component "TestProbe": field "speed": expected a number, got the string "fast")"},
    {"WrongElementType",
     R"({"kind": "scene", "objects": [{"name": "Root", "components": [{"type": "TestProbe", "fields": {"numbers": [1, true]}}]}]})",
     nullptr,
     R"(Scenes/Bad.json: object "Root": component "TestProbe": field "numbers": element 1: expected an integer, got true)"},
    {"OutOfRange",
     R"({"kind": "scene", "objects": [{"name": "Root", "components": [{"type": "TestProbe", "fields": {"count": 3000000000}}]}]})",
     nullptr, R"(Scenes/Bad.json: object "Root": component "TestProbe": field "count": 3000000000 is out of range)"},
    {"DanglingReference",
     R"({"kind": "scene", "objects": [{"name": "Root", "components": [{"type": "TestProbe", "fields": {"target": "ghost"}}]}]})",
     nullptr,
     R"(Scenes/Bad.json: object "Root": component "TestProbe": field "target": no object with id "ghost" in Scenes/Bad.json)"},
    {"MissingComponent",
     R"({"kind": "scene", "objects": [{"name": "Root", "components": [{"type": "TestProbe", "fields": {"box": "plain"}}]}, {"name": "Plain", "id": "plain"}]})",
     nullptr,
     R"(Scenes/Bad.json: object "Root": component "TestProbe": field "box": object "Plain" has no component of type BoxCollider)"},
    {"NotJson", R"({"kind": "scene", "objects": [)", nullptr, "Scenes/Bad.json: not valid JSON: ..."},
    {"NoKind", R"({"objects": []})", nullptr, R"(Scenes/Bad.json: needs a "kind": scene, template, asset or build)"},
    {"WrongKind", R"({"kind": "template", "root": {}})", nullptr,
     "Scenes/Bad.json: is a template file, not a scene file"},
    {"UnknownKey", R"({"kind": "scene", "objects": [{"name": "Root", "colour": 1}]})", nullptr,
     R"(Scenes/Bad.json: object "Root": unknown key "colour" in an object entry ...)"},
    {"DuplicateId", R"({"kind": "scene", "objects": [{"name": "A", "id": "x"}, {"name": "B", "id": "x"}]})", nullptr,
     R"(Scenes/Bad.json: object "B": the id "x" is used twice in this file)"},
    {"AssetTypeAsComponent",
     R"({"kind": "scene", "objects": [{"name": "Root", "components": [{"type": "TestSettings"}]}]})", nullptr,
     R"(Scenes/Bad.json: object "Root": "TestSettings" is a data asset type, not a component)"},
    {"EnabledOnAComponent",
     R"({"kind": "scene", "objects": [{"name": "Root", "components": [{"type": "BoxCollider", "enabled": false}]}]})",
     nullptr, R"(Scenes/Bad.json: object "Root": component "BoxCollider": only behaviours take "enabled")"},
    {"MissingTemplate", R"({"kind": "scene", "objects": [{"template": "Templates/Missing"}]})", nullptr,
     "Templates/Missing.json: no such file in the content folder ..."},
    {"TemplateKeyLeaves", R"({"kind": "scene", "objects": [{"template": "../Secret"}]})", nullptr,
     R"(Scenes/Bad.json: template key "../Secret" is not allowed: ".." would leave the content folder)"},
    {"TemplatePlacesItself", R"({"kind": "scene", "objects": [{"template": "Templates/Part"}]})",
     R"({"kind": "template", "root": {"name": "Part", "children": [{"template": "Templates/Part"}]}})",
     R"(Templates/Part.json: object "Part": template "Templates/Part" places itself)"},
    {"FaultInsideTemplate", R"({"kind": "scene", "objects": [{"template": "Templates/Part", "name": "Placed"}]})",
     R"({"kind": "template", "root": {"name": "Part", "components": [{"type": "TestProbe", "fields": {"flag": 1}}]}})",
     R"(Templates/Part.json: object "Placed": component "TestProbe": field "flag": expected true or false, got the number 1)"},
    {"OverrideOfMissingObject",
     R"({"kind": "scene", "objects": [{"template": "Templates/Part", "overrides": [{"object": "nope", "active": false}]}]})",
     R"({"kind": "template", "root": {"name": "Part"}})",
     R"(Scenes/Bad.json: object "Part" (placement 1 of Templates/Part.json, line 1): override: no object with id "nope" in Templates/Part.json)"},
    {"OverridesWithoutTemplate", R"({"kind": "scene", "objects": [{"name": "Root", "overrides": []}]})", nullptr,
     R"(Scenes/Bad.json: object "Root": unknown key "overrides" in an object entry ("overrides" needs "template") ...)"},
    {"BadPlacement", R"({"kind": "scene", "objects": [{"name": "Root", "position": [1, 2]}]})", nullptr,
     R"(Scenes/Bad.json: object "Root": "position": expected [x, y, z], got an array of 2)"},
};

bool Matches(const std::string& message, const std::string& expected) {
  // A trailing "..." asks for a prefix match: "Scenes/Bad.json: not valid JSON: ..." accepts
  // whatever detail follows that text. The length test keeps a bare "..." from turning into an
  // empty prefix, which would match any message.
  if (expected.size() > 3 && expected.ends_with("..."))
    return message.starts_with(expected.substr(0, expected.size() - 3));
  return message == expected;
}

class BadContentFile : public ContentFileTest, public ::testing::WithParamInterface<BadFileCase> {};

// Runs the same fault through both ways of loading, the immediate build that throws and the
// streamed load that reports through its handle, and demands the same message from each.
TEST_P(BadContentFile, IsAnErrorThatNamesTheFileAndTheObject) {
  const BadFileCase& c = GetParam();
  content.Write("Scenes/Bad", c.scene);
  if (c.templ) content.Write("Templates/Part", c.templ);
  try {
    (void)Build("Scenes/Bad");
    FAIL() << "the file was accepted";
  } catch (const engine::ContentError& e) {
    EXPECT_TRUE(Matches(e.what(), c.expected)) << e.what();
  }
  // Streamed, the same fault fails the load with the same message; nothing opens.
  auto handle = engine::AssetStreaming::Current().LoadScene("Scenes/Bad");
  // Streaming advances with frames, so the load gets five of them to reach its failed state before
  // the handle is checked.
  Frames(5);
  ASSERT_TRUE(handle.failed());
  EXPECT_TRUE(Matches(handle.error(), c.expected)) << handle.error();
  // Neither attempt may leave a scene behind: the build threw before anything was opened, and the
  // failed load must not open a partial scene.
  EXPECT_EQ(engine.world().activeScene(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Files, BadContentFile, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// Parses text directly, with no file on disk. The first argument is just the key, which reappears
// in the message as "Settings.json".
TEST_F(ContentFileTest, AssetFilesBindPlainFieldsOnly) {
  const engine::TypeDescriptor& type = *engine::TypeRegistry::Instance().Find("TestSettings");
  auto good = engine::ParseContentFile(
      "Settings", R"({"kind": "asset", "type": "TestSettings", "fields": {"title": "x", "lives": 3}})");
  // The cast performs no type check. It is valid because the descriptor passed to BuildAsset is
  // the one registered for TestSettings.
  auto settings = std::static_pointer_cast<TestSettings>(engine::BuildAsset(*good, type));
  EXPECT_EQ(settings->title, "x");
  EXPECT_EQ(settings->lives, 3);

  // The file names a type other than the descriptor's, so building throws instead of filling the
  // wrong struct.
  auto other = engine::ParseContentFile("Settings", R"({"kind": "asset", "type": "SomethingElse"})");
  EXPECT_THROW((void)engine::BuildAsset(*other, type), engine::ContentError);
  auto unknown =
      engine::ParseContentFile("Settings", R"({"kind": "asset", "type": "TestSettings", "fields": {"lifes": 3}})");
  try {
    (void)engine::BuildAsset(*unknown, type);
    FAIL();
  } catch (const engine::ContentError& e) {
    EXPECT_STREQ(e.what(), R"(Settings.json: unknown field "lifes" (fields: title, lives))");
  }
}

// A template placed again copies the plan kept from its first placement (in the same
// scene, or in an earlier scene while parsed files are kept). Each case streams its
// second scene after the first with kept files, and alone from a fresh folder: the
// two must build the same objects in the same frames, or fail with the same message.
struct KeptPlanCase {
  const char* name;
  const char* part;     // Templates/Part
  const char* first;    // Scenes/First
  const char* second;   // Scenes/Second; "DEEP" stands for 126 nested objects around a placed Part
  const char* outcome;  // how the second scene ends: a part of its error, or "" when it builds
};
void PrintTo(const KeptPlanCase& c, std::ostream* out) { *out << c.name; }

// Used inside kPart, so its "leaf" is resolved two templates deep. It also names
// Templates/Spawned, which any test using it has to write as well.
const char* const kInner = R"({"kind": "template", "root": {"name": "Inner",
  "components": [{"type": "TestProbe", "fields": {"label": "inner", "spawn": "Templates/Spawned", "target": "leaf"}}],
  "children": [{"name": "Leaf", "id": "leaf", "position": [1, 0, 0]}]}})";
// Places Inner under the id "inner" and overrides its leaf from [1, 0, 0] to [2, 0, 0]. A scene
// can override the same leaf again through "inner/leaf", giving three layers of values; "partner"
// reaches the probe on the nested placement's root.
const char* const kPart = R"({"kind": "template", "root": {"name": "Part", "id": "part",
  "components": [{"type": "TestProbe", "fields": {"speed": 1, "target": "flag", "partner": "inner"}}],
  "children": [{"name": "Flag", "id": "flag"}, {"template": "Templates/Inner", "id": "inner",
    "overrides": [{"object": "leaf", "position": [2, 0, 0]}]}]}})";
const char* const kOnePart = R"({"kind": "scene", "objects": [{"template": "Templates/Part"}]})";

// Each case aims at something a reused plan could carry over wrongly: overrides and references,
// nesting depth, the object path in a message, the placement's number and line, or a broken
// neighbour. In BadKeyNamedInsidePlacedTemplate the expected path is "Holder/Part", using the
// template's own root name and not "Renamed".
const KeptPlanCase kKeptPlans[] = {
    {"EachPlacementHasItsOwnOverridesAndReferences", kPart, kOnePart,
     R"({"kind": "scene", "objects": [
        {"template": "Templates/Part", "id": "a", "name": "A", "position": [0, 0, 5],
         "overrides": [{"component": "TestProbe", "fields": {"speed": 5, "label": "a"}},
                       {"object": "inner/leaf", "name": "Far Leaf", "position": [0, 9, 0]}]},
        {"template": "Templates/Part", "id": "b", "name": "B", "tag": "Finish",
         "overrides": [{"object": "flag", "active": false}, {"object": "inner", "component": "TestProbe", "fields": {"target": "a"}}],
         "children": [{"template": "Templates/Part", "name": "C"}]},
        {"name": "Watcher", "components": [{"type": "TestProbe", "fields": {"target": "b/inner/leaf", "partner": "a"}}]}]})",
     ""},
    {"TooDeepWhereItIsPlacedAgain", kPart, kOnePart, "DEEP", "objects nest more than 128 levels deep"},
    {"BadKeyNamedInsidePlacedTemplate",
     R"({"kind": "template", "root": {"name": "Part", "components": [{"type": "TestProbe", "fields": {"spawn": "../Secret"}}]}})",
     kOnePart,
     R"({"kind": "scene", "objects": [{"name": "Holder", "children": [{"template": "Templates/Part", "name": "Renamed"}]}]})",
     R"(Templates/Part.json: object "Holder/Part": template key "../Secret" is not allowed)"},
    {"BrokenTemplateBesideAKeptOne", kPart, kOnePart,
     R"({"kind": "scene", "objects": [{"template": "Templates/Part"}, {"template": "Templates/Cracked"}]})",
     "Templates/Cracked.json: not valid JSON"},
    {"FaultInASecondPlacementOnly", kPart, kOnePart,
     R"({"kind": "scene", "objects": [{"template": "Templates/Part"},
        {"template": "Templates/Part", "name": "Two", "overrides": [{"object": "inner/nope", "active": false}]}]})",
     R"(Scenes/Second.json: object "Two" (placement 2 of Templates/Part.json, line 2): override: no object with id "inner/nope" in Templates/Part.json)"},
};

class KeptTemplatePlan : public ContentFileTest, public ::testing::WithParamInterface<KeptPlanCase> {
 protected:
  // Joins the names from the topmost parent down, for example "Part/Inner/Leaf". Names alone would
  // not distinguish the same template object in different placements.
  static std::string PathOf(const Object& object) {
    const engine::Transform* parent = object.transform().parent();
    return (parent ? PathOf(parent->object()) + "/" : std::string()) + object.name();
  }
  static std::string NameOf(const Object* object) { return object ? PathOf(*object) : "none"; }

  // Streams `key` and tells what it became, and after how many frames.
  std::string Streamed(std::string_view key) {
    auto handle = engine::AssetStreaming::Current().LoadScene(key);
    int frames = 0;
    // Counts the frames the load took, capped at 100 so that a stuck load cannot hang the test.
    // The count goes into the returned text, so two loads that differ only in timing also compare
    // unequal.
    for (; frames < 100 && !handle.isDone(); ++frames) Frames(1);
    std::string told = "after " + std::to_string(frames) + " frames: ";
    if (handle.failed()) return told + handle.error();
    // Objects are described in the order the scene stores them, so a plan that built the right
    // objects in a different order would also be caught.
    for (const auto& object : handle.ResultOrThrow().scene()->objects()) {
      const Vec3 at = object->transform().localPosition();
      told += "\n" + PathOf(*object) + " " + object->tag() + (object->activeSelf() ? "" : " hidden") + " at " +
              std::to_string(at.x) + "," + std::to_string(at.y) + "," + std::to_string(at.z);
      if (const TestProbe* probe = object->GetComponent<TestProbe>()) {
        // References are written as paths, not addresses, since the compared scenes are separate
        // builds whose pointers differ. Partner is a component, so its owning object is named,
        // after a null check.
        told += " probe " + std::to_string(probe->speed) + " " + probe->label + " target " +
                NameOf(probe->target.get()) + " partner " +
                NameOf(probe->partner.get() ? &probe->partner.get()->object() : nullptr) + " spawn " +
                (probe->spawn ? NameOf(probe->spawn.root()) : "none");
      }
    }
    return told;
  }
};

TEST_P(KeptTemplatePlan, BuildsWhatAFreshPlanBuilds) {
  const KeptPlanCase& c = GetParam();
  std::string second = c.second;
  if (second == "DEEP") {
    std::string nest = R"({"template": "Templates/Part"})";
    // The depth works out as 126 wrappers, then Part at level 127, Inner at 128 and Leaf at 129,
    // one past the limit of 128. The same Part placed at the top of Scenes/First reaches only
    // level 3, so depth has to be judged anew where a kept plan is placed.
    for (int i = 0; i < 126; ++i) nest = R"({"name": "N", "children": [)" + nest + "]}";
    second = R"({"kind": "scene", "objects": [)" + nest + "]}";
  }
  content.Write("Templates/Part", c.part);
  content.Write("Templates/Inner", kInner);
  content.Write("Templates/Spawned", R"({"kind": "template", "root": {"name": "Spawned"}})");
  // Deliberately cut off in the middle of an object. It is written for all cases but matters only
  // to the one that places it.
  content.Write("Templates/Cracked", R"({"kind": "template", "root": {)");
  content.Write("Scenes/First", c.first);
  content.Write("Scenes/Second", second);
  auto& streaming = engine::AssetStreaming::Current();

  // Must come before KeepParsedFiles(true), so that this result is built without plans kept from
  // another scene and can serve as the reference.
  const std::string fresh = Streamed("Scenes/Second");
  // From here on parsed files outlive the load, so First can leave a plan of Part for Second to
  // reuse. First's own result is ignored, because in the bad key case it places the same faulty
  // template.
  streaming.KeepParsedFiles(true);
  (void)Streamed("Scenes/First");
  const std::string kept = Streamed("Scenes/Second");
  EXPECT_EQ(kept, fresh);
  // By now the second scene's own file has been kept too, so this load covers reuse of the scene
  // plan as well as of the template plans.
  EXPECT_EQ(Streamed("Scenes/Second"), fresh) << "a kept scene plan";
  if (*c.outcome) {
    EXPECT_NE(fresh.find(c.outcome), std::string::npos) << fresh;
  } else {
    // On success the first object's line break follows "frames: " directly, while an error has its
    // message there. In "after 3 frames: \n...", "frames: " starts at 8, and 8 + 8 = 16 is the
    // position of the line break.
    EXPECT_EQ(fresh.find("frames: ", 0) + 8, fresh.find('\n')) << fresh;  // it built
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, KeptTemplatePlan, ::testing::ValuesIn(kKeptPlans),
                         [](const auto& info) { return std::string(info.param.name); });

// Checks reuse within one scene, built without streaming and compared with explicit values. A
// comparison of two builds alone would miss a mistake that both share.
TEST_F(ContentFileTest, APlacedTemplatePlannedOnceServesPlacementsWithTheirOwnValues) {
  content.Write("Templates/Part", kPart);
  content.Write("Templates/Inner", kInner);
  content.Write("Templates/Spawned", R"({"kind": "template", "root": {"name": "Spawned"}})");
  content.Write("Scenes/Two", R"({"kind": "scene", "objects": [
      {"template": "Templates/Part", "id": "a", "name": "A", "overrides": [{"component": "TestProbe", "fields": {"speed": 5}},
                                                                     {"object": "inner/leaf", "position": [0, 9, 0]}]},
      {"template": "Templates/Part", "id": "b", "name": "B"},
      {"name": "Watcher", "components": [{"type": "TestProbe", "fields": {"target": "b/inner/leaf", "partner": "a"}}]}]})");
  engine::Scene& scene = Open("Scenes/Two");
  Object& a = *scene.Find("A");
  Object& b = *scene.Find("B");
  const TestProbe& probeA = *a.GetComponent<TestProbe>();
  const TestProbe& probeB = *b.GetComponent<TestProbe>();
  EXPECT_FLOAT_EQ(probeA.speed, 5.0f);
  EXPECT_FLOAT_EQ(probeB.speed, 1.0f) << "the first placement's override stays its own";
  EXPECT_EQ(&probeA.target->transform().parent()->object(), &a);
  EXPECT_EQ(&probeB.target->transform().parent()->object(), &b);
  // B's partner is the probe on its own nested Inner, so the next checks can follow it from there
  // to its parent and its leaf.
  const TestProbe& innerB = *probeB.partner.get();
  EXPECT_EQ(&innerB.object().transform().parent()->object(), &b);
  // B adds no override, so the leaf has the value set by kPart, [2, 0, 0], not Inner's own [1, 0,
  // 0]. In A the scene's override wins over both with [0, 9, 0].
  EXPECT_EQ(innerB.target->transform().localPosition(), Vec3(2, 0, 0));
  EXPECT_EQ(probeA.partner->target->transform().localPosition(), Vec3(0, 9, 0));
  EXPECT_TRUE(innerB.spawn);
  EXPECT_EQ(innerB.spawn, probeA.partner->spawn) << "one template tree for both";
  EXPECT_EQ(ProbeOn(scene, "Watcher").target.get(), innerB.target.get());
  EXPECT_EQ(ProbeOn(scene, "Watcher").partner.get(), &probeA);
}

// Needs no fixture, since registration happened during static initialisation. The first call
// offers a known type under a new name; in the second, both the type and the name are already
// taken.
TEST(TypeRegistry, RefusesASecondRegistrationOfANameOrType) {
  EXPECT_FALSE(engine::RegisterComponent<TestProbe>("TestProbeAgain"));
  EXPECT_FALSE(engine::RegisterAsset<TestSettings>("TestProbe"));
  // A refused registration must leave no trace, so the new name stays unknown.
  EXPECT_EQ(engine::TypeRegistry::Instance().Find("TestProbeAgain"), nullptr);
  EXPECT_NE(engine::TypeRegistry::Instance().Find("Timeline"), nullptr);  // the engine's own
}

}  // namespace
