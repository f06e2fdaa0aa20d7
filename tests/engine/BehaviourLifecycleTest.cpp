/*
 * Pins down when the world calls the hooks of behaviours and in which order: on opening a scene,
 * hiding and showing, disabling, destroying, copying and spawning in mid-frame. Recording
 * behaviours write "name.hook" lines into one shared journal; a test acts, runs frames, and
 * compares what Take returns. Because Take also empties the journal, each comparison covers only
 * what happened since the last one, and a bare Take discards the setup's entries. The later cases
 * check transforms under a new parent and the shown-in-hierarchy answer, which is kept between
 * changes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/scene/World.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/RecordingBehaviour.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::RecordingBehaviour;

// Gives the tests a world and the journal that their recording behaviours write to.
class BehaviourLifecycleTest : public testing_support::EngineFixture {
 protected:
  engine::World& world() { return engine.world(); }

  // A scene that is filled first and opened as a whole, as a loaded scene is.
  engine::Scene& OpenSceneWith(const std::vector<std::string>& names) {
    // NewScene hands back a scene the world does not run yet, so adding components fires no hooks;
    // OpenScene takes ownership and starts them together.
    auto scene = world().NewScene("Level");
    for (const auto& n : names) scene->CreateObject(n).AddComponent<RecordingBehaviour>(n, journal);
    return world().OpenScene(std::move(scene));
  }

  // Returns the entries so far and leaves the journal empty. The vector itself stays in place, so
  // behaviours go on writing to it.
  std::vector<std::string> Take() { return std::exchange(journal, {}); }

  std::vector<std::string> journal;
};

TEST_F(BehaviourLifecycleTest, ALoadedSceneIsCreatedAndEnabledBeforeAnyFirstFrameStep) {
  OpenSceneWith({"a", "b"});
  // Hooks run in rounds: all objects are created before the first is enabled, so an enable hook
  // can count on its neighbours having been created.
  EXPECT_THAT(Take(), ElementsAre("a.created", "b.created", "a.enabled", "b.enabled"));
  Frames(1);
  EXPECT_THAT(Take(),
              ElementsAre("a.firstFrame", "b.firstFrame", "a.update", "b.update", "a.lateUpdate", "b.lateUpdate"));
  Frames(1);
  EXPECT_THAT(Take(), ElementsAre("a.update", "b.update", "a.lateUpdate", "b.lateUpdate"));
}

TEST_F(BehaviourLifecycleTest, AHiddenObjectGetsNoHooksUntilShown) {
  auto scene = world().NewScene("Level");
  engine::Object& hidden = scene->CreateObject("h");
  hidden.AddComponent<RecordingBehaviour>("h", journal);
  // Hidden before the scene opens; afterwards the created and enabled hooks would already have
  // run.
  hidden.SetActive(false);
  world().OpenScene(std::move(scene));
  Frames(2);
  EXPECT_THAT(Take(), IsEmpty());

  hidden.SetActive(true);
  // Showing the object runs both hooks inside SetActive, before any frame; the first-frame step
  // still waits for the next frame.
  EXPECT_THAT(Take(), ElementsAre("h.created", "h.enabled"));
  Frames(1);
  EXPECT_THAT(Take(), ElementsAre("h.firstFrame", "h.update", "h.lateUpdate"));
}

TEST_F(BehaviourLifecycleTest, ShownAgainIsEnabledAgainWithoutASecondFirstFrameStep) {
  engine::Scene& scene = OpenSceneWith({"a"});
  engine::Object& a = *scene.Find("a");
  Frames(1);
  Take();

  a.SetActive(false);
  Frames(1);
  // The disabled hook comes once from SetActive, and the frame that follows adds nothing.
  EXPECT_THAT(Take(), ElementsAre("a.disabled"));
  a.SetActive(true);
  Frames(1);
  EXPECT_THAT(Take(), ElementsAre("a.enabled", "a.update", "a.lateUpdate"));
}

TEST_F(BehaviourLifecycleTest, HidingAParentHidesItsChildren) {
  engine::Scene& scene = world().CreateScene("Level");
  engine::Object& parent = scene.CreateObject("parent");
  engine::Object& child = scene.CreateObject("child", &parent.transform());
  child.AddComponent<RecordingBehaviour>("child", journal);
  Take();
  parent.SetActive(false);
  EXPECT_FALSE(child.activeInHierarchy());
  // The child's own flag is untouched. Only the combined answer changes, so showing the parent
  // again would bring the child back.
  EXPECT_TRUE(child.activeSelf());
  Frames(1);
  EXPECT_THAT(Take(), ElementsAre("child.disabled"));
}

TEST_F(BehaviourLifecycleTest, ADisabledBehaviourIsCreatedButNotEnabledOrUpdated) {
  auto scene = world().NewScene("Level");
  auto& b = scene->CreateObject("a").AddComponent<RecordingBehaviour>("a", journal);
  b.SetEnabled(false);
  world().OpenScene(std::move(scene));
  Frames(1);
  // Creation depends on the object being shown, enabling on the behaviour's own switch as well.
  EXPECT_THAT(Take(), ElementsAre("a.created"));
  b.SetEnabled(true);
  Frames(1);
  // No second "created"; the first-frame step was held back until the behaviour was first enabled.
  EXPECT_THAT(Take(), ElementsAre("a.enabled", "a.firstFrame", "a.update", "a.lateUpdate"));
}

TEST_F(BehaviourLifecycleTest, DestroyTakesEffectAtTheEndOfTheFrame) {
  engine::Scene& scene = OpenSceneWith({"a"});
  engine::Object& a = *scene.Find("a");
  Frames(1);
  Take();
  const engine::Ref<engine::Object> ref(a);

  world().Destroy(a);
  // Two different answers within the same frame: the object counts as dead at once, while
  // references to it hold until the frame ends.
  EXPECT_FALSE(a.IsAlive());
  EXPECT_TRUE(ref) << "still there until the end of the frame";
  Frames(1);
  // A condemned object still gets the updates of its last frame, then disabled and destroyed.
  EXPECT_THAT(Take(), ElementsAre("a.update", "a.lateUpdate", "a.disabled", "a.destroyed"));
  EXPECT_FALSE(ref);
  EXPECT_TRUE(ref.WasDestroyed());
  EXPECT_EQ(scene.Find("a"), nullptr);
}

TEST_F(BehaviourLifecycleTest, DestroyAfterADelayCountsGameTime) {
  engine::Scene& scene = OpenSceneWith({"a"});
  const engine::Ref<engine::Object> ref(*scene.Find("a"));
  world().Destroy(*scene.Find("a"), 0.5f);
  engine.time().SetTimeScale(0.5f);
  // 59 / 60 s at half speed is about 0.492 s, just short of the delay. Two more frames make 61 /
  // 60 * 0.5, about 0.508 s. Counted in real time, the object would have gone halfway through the
  // first run.
  Frames(59, 1.0f / 60.0f);  // 0.49 s of game time
  EXPECT_TRUE(ref);
  Frames(2, 1.0f / 60.0f);
  EXPECT_FALSE(ref);
}

TEST_F(BehaviourLifecycleTest, DestroyingOneComponentKeepsTheObject) {
  engine::Scene& scene = OpenSceneWith({"a"});
  engine::Object& a = *scene.Find("a");
  auto& second = a.AddComponent<RecordingBehaviour>("second", journal);
  Frames(1);
  Take();
  world().Destroy(second);
  Frames(1);
  // Both behaviours finish the frame in the order they were added; then only the destroyed one is
  // torn down.
  EXPECT_THAT(Take(), ElementsAre("a.update", "second.update", "a.lateUpdate", "second.lateUpdate", "second.disabled",
                                  "second.destroyed"));
  EXPECT_EQ(a.GetComponents<RecordingBehaviour>().size(), 1u);
  Frames(1);
  EXPECT_THAT(Take(), ElementsAre("a.update", "a.lateUpdate"));
}

TEST_F(BehaviourLifecycleTest, OpeningASceneInSingleModeClosesTheOthersButKeepsKeptObjects) {
  engine::Scene& first = OpenSceneWith({"old"});
  auto& keeper = first.CreateObject("keeper");
  keeper.AddComponent<RecordingBehaviour>("keeper", journal);
  // Moves the object into the world's kept scene, which closing the other scenes leaves alone.
  world().KeepAcrossLoads(keeper);
  Frames(1);
  Take();

  OpenSceneWith({"new"});
  // The old scene is torn down completely before the new one gets its first hook, and the keeper
  // gets no hook at all from the change.
  EXPECT_THAT(Take(), ElementsAre("old.disabled", "old.destroyed", "new.created", "new.enabled"));
  ASSERT_EQ(world().openScenes().size(), 2u);  // the kept scene and the new one
  EXPECT_EQ(&keeper.scene(), &world().keptScene());
  Frames(1);
  // Searches for one entry, since the new scene's hooks share this frame and their order against
  // the keeper is not the point here.
  const auto frame = Take();
  EXPECT_NE(std::find(frame.begin(), frame.end(), "keeper.update"), frame.end());
}

TEST_F(BehaviourLifecycleTest, InstantiatedCopiesGetTheirOwnLifeAndFieldValues) {
  // One field is set on the original and must be copied; the other counts updates and must run
  // separately in each.
  struct Counter : engine::Behaviour {
    int value = 0;
    int updates = 0;
    void OnUpdate() override { ++updates; }
  };
  auto templates = world().NewScene("Templates");  // never opened: inert
  engine::Object& original = templates->CreateObject("coin");
  original.SetTag("Money");
  original.AddComponent<Counter>().value = 42;
  engine::Object& child = templates->CreateObject("sparkle", &original.transform());
  child.transform().SetLocalPosition({0, 1, 0});

  world().CreateScene("Level");
  // Places the copy at (5, 0, 0), turned 90 degrees about the vertical axis.
  engine::Object& copy = world().Instantiate(original, {5, 0, 0}, engine::QuatFromEuler({0, 90, 0}));
  Frames(3);
  auto* counter = copy.GetComponent<Counter>();
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->value, 42);
  EXPECT_EQ(counter->updates, 3);
  EXPECT_EQ(original.GetComponent<Counter>()->updates, 0) << "the template is inert";
  EXPECT_EQ(copy.tag(), "Money");
  ASSERT_EQ(copy.transform().childCount(), 1u);
  const engine::Vec3 childWorld = copy.transform().child(0).position();
  // The child's offset (0, 1, 0) lies on the turning axis, so the rotation leaves it alone and the
  // child ends up at (5, 1, 0).
  EXPECT_NEAR(childWorld.x, 5, 1e-5);
  EXPECT_NEAR(childWorld.y, 1, 1e-5);
}

// A behaviour that destroys another object and spawns one while the frame runs.
struct Spawner : engine::Behaviour {
  // Cleared after use, so the destroying and spawning happen in one update only; while null, the
  // update does nothing.
  engine::Object* victim = nullptr;
  std::vector<std::string>* journal = nullptr;
  void OnUpdate() override {
    if (victim) {
      object().world().Destroy(*victim);
      victim = nullptr;
      object().world().CreateObject("spawned").AddComponent<RecordingBehaviour>("spawned", *journal);
    }
  }
};

TEST_F(BehaviourLifecycleTest, ObjectsCreatedDuringAFrameStartOnTheNextOne) {
  engine::Scene& scene = OpenSceneWith({"victim"});
  // Created after the victim, so the victim's update comes first and is already in the journal
  // when the spawner acts.
  auto& spawner = scene.CreateObject("spawner").AddComponent<Spawner>();
  spawner.victim = scene.Find("victim");
  spawner.journal = &journal;
  Take();
  Frames(1);
  // The newcomer is created and enabled inside the spawner's update, yet it gets neither a
  // first-frame step nor a late update in this frame. The victim, though already condemned, still
  // gets its late update.
  EXPECT_THAT(Take(), ElementsAre("victim.firstFrame", "victim.update", "spawned.created", "spawned.enabled",
                                  "victim.lateUpdate", "victim.disabled", "victim.destroyed"));
  Frames(1);
  EXPECT_THAT(Take(), ElementsAre("spawned.firstFrame", "spawned.update", "spawned.lateUpdate"));
}

// Behaviours with only some of the per-frame hooks, to check that the world skips the
// ones a class leaves out and keeps the order of the others.
struct Noting : engine::Behaviour {
  std::string name;
  std::vector<std::string>* journal = nullptr;
  // Needs name and journal to be set first. They are filled in after AddComponent, so this may be
  // called from per-frame hooks but not from the creation hooks.
  void Note(const char* hook) const { journal->push_back(name + "." + hook); }
};
struct Quiet : Noting {};
struct UpdateOnly : Noting {
  void OnUpdate() override { Note("update"); }
};
struct LateOnly : Noting {
  void OnLateUpdate() override { Note("lateUpdate"); }
};
struct BothHooks : Noting {
  void OnUpdate() override { Note("update"); }
  void OnLateUpdate() override { Note("lateUpdate"); }
};
// Overrides nothing itself. Both hooks come from its base, so a check that looked only at the
// class's own members would wrongly skip it.
struct InheritsHooks : BothHooks {};

TEST_F(BehaviourLifecycleTest, ClassesWithoutAHookAreSkippedAndTheOthersKeepTheirOrder) {
  engine::Scene& scene = world().CreateScene("Level");
  // The tag carries the behaviour's type as an ordinary argument, so one lambda can add any of
  // these classes and return them by their common base.
  auto add = [&](auto tag, const std::string& name) -> Noting& {
    auto& b = scene.CreateObject(name).AddComponent<typename decltype(tag)::type>();
    b.name = name;
    b.journal = &journal;
    return b;
  };
  add(std::type_identity<Quiet>{}, "q1");
  add(std::type_identity<BothHooks>{}, "both");
  add(std::type_identity<UpdateOnly>{}, "update");
  add(std::type_identity<Quiet>{}, "q2");
  add(std::type_identity<LateOnly>{}, "late");
  Noting& inherits = add(std::type_identity<InheritsHooks>{}, "inherits");
  // All updates come before all late updates, and within each phase the order is that of creation;
  // the Quiet ones leave no gap or entry.
  const std::vector<std::string> frame = {"both.update",     "update.update",   "inherits.update",
                                          "both.lateUpdate", "late.lateUpdate", "inherits.lateUpdate"};
  for (int i = 0; i < 3; ++i) {
    Frames(1);
    EXPECT_EQ(Take(), frame) << "frame " << i;
  }
  // Switched off and on again, a behaviour is updated again in its old place.
  inherits.SetEnabled(false);
  Frames(1);
  // Both of its hooks vanish at once, with the others' order unchanged.
  EXPECT_THAT(Take(), ElementsAre("both.update", "update.update", "both.lateUpdate", "late.lateUpdate"));
  inherits.SetEnabled(true);
  // Behaviours that come later, of classes known with and without hooks, come after.
  add(std::type_identity<Quiet>{}, "q3");
  add(std::type_identity<UpdateOnly>{}, "update2");
  Frames(1);
  // "inherits" is back ahead of "update2", so switching it on restored its old place instead of
  // adding it at the end.
  EXPECT_THAT(Take(), ElementsAre("both.update", "update.update", "inherits.update", "update2.update",
                                  "both.lateUpdate", "late.lateUpdate", "inherits.lateUpdate"));
  // One destroyed is gone from both phases from the next frame on.
  world().Destroy(*scene.Find("both"));
  // Destruction takes effect at the end of this frame, in which "both" may still be updated, so
  // its entries are discarded and the next frame is the one compared.
  Frames(1);
  Take();
  Frames(1);
  EXPECT_THAT(Take(), ElementsAre("update.update", "inherits.update", "update2.update", "late.lateUpdate",
                                  "inherits.lateUpdate"));
}

TEST_F(BehaviourLifecycleTest, ReparentingKeepsOrKeepsNotTheWorldPlacement) {
  engine::Object& parent = world().CreateObject("parent");
  parent.transform().SetPosition({10, 0, 0});
  parent.transform().SetLocalScale({2, 2, 2});
  engine::Object& a = world().CreateObject("a");
  a.transform().SetPosition({1, 2, 3});
  engine::Object& b = world().CreateObject("b");
  b.transform().SetPosition({1, 2, 3});

  // Keeping the world placement recomputes the local one: (1 - 10) / 2 = -4.5 on x.
  a.transform().SetParent(&parent.transform(), true);
  // Without keeping it the local position stays 1, and the parent's scale and position make the
  // world x 10 + 2 * 1 = 12.
  b.transform().SetParent(&parent.transform(), false);
  EXPECT_NEAR(a.transform().position().x, 1, 1e-5);
  EXPECT_NEAR(a.transform().localPosition().x, -4.5f, 1e-5);
  EXPECT_NEAR(b.transform().localPosition().x, 1, 1e-5);
  EXPECT_NEAR(b.transform().position().x, 12, 1e-5);
  // The parent already has a beneath it, so hanging it under a would close a loop; SetParent
  // reports false.
  EXPECT_FALSE(parent.transform().SetParent(&a.transform())) << "a cycle is refused";
}

}  // namespace

namespace {

// Shown-in-hierarchy is kept between changes; every change above a leaf must reach it,
// read just before and just after.
TEST_F(BehaviourLifecycleTest, ShownInHierarchyFollowsEveryChangeAboveTheLeaf) {
  engine::Scene& scene = world().CreateScene("Level");
  engine::Object& root = scene.CreateObject("root");
  engine::Object& middle = scene.CreateObject("middle", &root.transform());
  engine::Object& leaf = scene.CreateObject("leaf", &middle.transform());
  engine::Object& hidden = scene.CreateObject("hidden");
  hidden.SetActive(false);
  // One change to the hierarchy and whether the leaf should be shown after it; what labels a
  // failure.
  struct Step {
    const char* what;
    std::function<void()> change;
    bool leafShown;
  };
  // The steps build on each other and cannot be reordered. Middle stays hidden from the third step
  // on, so moving the leaf to the root is what shows it again.
  const std::vector<Step> steps = {
      {"root hidden", [&] { root.SetActive(false); }, false},
      {"root shown", [&] { root.SetActive(true); }, true},
      {"middle hidden", [&] { middle.SetActive(false); }, false},
      {"leaf moved to the root", [&] { leaf.transform().SetParent(&root.transform()); }, true},
      {"leaf moved under a hidden object", [&] { leaf.transform().SetParent(&hidden.transform()); }, false},
      {"that object shown", [&] { hidden.SetActive(true); }, true},
      {"leaf hidden itself", [&] { leaf.SetActive(false); }, false},
      {"leaf shown, its parent none",
       [&] {
         leaf.SetActive(true);
         leaf.transform().SetParent(nullptr);
       },
       true},
  };
  for (const Step& step : steps) {
    (void)leaf.activeInHierarchy();
    // The read just before this stores an answer, so a change that failed to invalidate it would
    // leave the old value for the check.
    step.change();
    EXPECT_EQ(leaf.activeInHierarchy(), step.leafShown) << step.what;
  }
  // Read through an ancestor whose answer is kept: each change, the middle first.
  leaf.transform().SetParent(&middle.transform());
  // The earlier steps left middle hidden, and the leaf now hangs beneath it again; both have to be
  // shown before the next table starts.
  middle.SetActive(true);
  const std::vector<Step> throughMiddle = {
      {"root hidden", [&] { root.SetActive(false); }, false},
      {"root shown", [&] { root.SetActive(true); }, true},
      {"leaf hidden itself", [&] { leaf.SetActive(false); }, false},
      {"leaf shown, middle hidden",
       [&] {
         leaf.SetActive(true);
         middle.SetActive(false);
       },
       false},
      {"middle shown", [&] { middle.SetActive(true); }, true},
  };
  for (const Step& step : throughMiddle) {
    step.change();
    (void)middle.activeInHierarchy();
    // Reading middle first brings its kept answer up to date. The leaf must still notice that its
    // own is stale, not take middle's fresh state as a sign that nothing changed.
    EXPECT_EQ(leaf.activeInHierarchy(), step.leafShown) << step.what << ", the middle read first";
  }
  // A copy of a hidden child is hidden too, read first after the copy.
  middle.SetActive(false);
  // The copy takes over middle's own hidden flag. Showing the copy below changes that flag on the
  // copy alone.
  engine::Object& copy = world().Instantiate(middle);
  EXPECT_FALSE(copy.activeInHierarchy());
  copy.SetActive(true);
  EXPECT_TRUE(copy.activeInHierarchy());
}

}  // namespace
