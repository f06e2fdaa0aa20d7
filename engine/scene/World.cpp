/*
 * Owns the scenes and drives the life of their objects and behaviours, from creation or cloning
 * through activation and frame hooks to destruction. Scenes own objects through unique_ptr, while
 * the hook lists hold raw pointers that Unregister must null before a behaviour is freed. Opening
 * a scene, attaching a component, cloning and hierarchy changes lead to ActivateObjects, where the
 * life_ flags keep hooks from running twice. Destroy marks and queues; RunEndOfFrame does the
 * freeing. Update hooks wait until a behaviour's first-frame step has run.
 */
#include "engine/scene/World.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "engine/base/Trace.h"
#include "engine/reflect/CloneMap.h"
#include "engine/run/RunContext.h"
#include "engine/time/Time.h"

namespace engine {

// Scene ---------------------------------------------------------------------------

Scene::~Scene() {
  // Children first, so that no transform points at a freed parent.
  for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) (*it)->transform_.DetachFromParent();
  // The links between these transforms are cut by now, so the order of freeing does not matter to
  // them.
  objects_.clear();
}

// A parent decides the scene: the object joins the parent's scene even when called on another one.
// The local placement is kept, so the object starts at its default offset from the parent.
Object& Scene::CreateObject(std::string name, Transform* parent) {
  Scene& target = parent ? parent->object().scene() : *this;
  target.objects_.push_back(std::make_unique<Object>(target, std::move(name)));
  Object& object = *target.objects_.back();
  if (parent) object.transform().SetParent(parent, false);
  return object;
}

std::vector<Object*> Scene::rootObjects() const {
  std::vector<Object*> roots;
  for (const auto& o : objects_) {
    if (!o->transform().parent()) roots.push_back(o.get());
  }
  return roots;
}

Object* Scene::Find(std::string_view objectName) const {
  for (const auto& o : objects_) {
    if (o->name() == objectName) return o.get();
  }
  return nullptr;
}

// World ---------------------------------------------------------------------------

World::World(Engine& engine, RunContext& context) : engine_(engine), context_(context) {
  // The kept scene must stay at index 0: the closing loops stop at size 1 and CloseScene compares
  // with front(). It is added without OpenScene, so activeScene_ stays null until another scene
  // opens.
  auto kept = std::make_unique<Scene>(*this, "KeptAcrossLoads");
  kept->live_ = true;
  scenes_.push_back(std::move(kept));
}

World::~World() { Shutdown(); }

std::unique_ptr<Scene> World::NewScene(std::string name) { return std::make_unique<Scene>(*this, std::move(name)); }

Scene& World::OpenScene(std::unique_ptr<Scene> scene, SceneMode mode) {
  ++structureVersion_;
  if (mode == SceneMode::Single) {
    while (scenes_.size() > 1) CloseSceneNow(*scenes_.back());
  }
  scenes_.push_back(std::move(scene));
  Scene& opened = *scenes_.back();
  // Must be set before ActivateObjects, which passes over objects of a scene that is not live.
  opened.live_ = true;
  // An additive scene becomes the active one only when there is none yet.
  if (mode == SceneMode::Single || !activeScene_) activeScene_ = &opened;
  context_.trace().Emit("scene", {{"key", opened.name()}, {"phase", "activated"}});
  std::vector<Object*> objects;
  objects.reserve(opened.objects_.size());
  for (const auto& o : opened.objects_) objects.push_back(o.get());
  ActivateObjects(objects);
  return opened;
}

Scene& World::CreateScene(std::string name) { return OpenScene(NewScene(std::move(name)), SceneMode::Additive); }

void World::CloseScene(Scene& scene) {
  if (&scene == scenes_.front().get()) return;  // the kept scene lives as long as the world
  CloseSceneNow(scene);
}

// Runs the disable hooks for the whole scene, then the destroy hooks, while its objects still
// exist. Behaviours that were never created get no OnDestroyed and were not registered by
// activation.
void World::CloseSceneNow(Scene& scene) {
  ++structureVersion_;
  std::vector<Object*> objects;
  for (const auto& o : scene.objects_) objects.push_back(o.get());
  DeactivateObjects(objects);
  for (Object* o : objects) {
    for (const auto& c : o->components_) {
      if (auto* b = ComponentCast<Behaviour>(c.get()); b && b->life_.created) {
        b->OnDestroyed();
        Unregister(*b);
      }
    }
  }
  // Copied because the trace is written after the scene has been freed.
  const std::string name = scene.name();
  auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](const auto& s) { return s.get() == &scene; });
  if (it == scenes_.end()) return;
  std::unique_ptr<Scene> closing = std::move(*it);
  scenes_.erase(it);
  closing->live_ = false;
  // Falls back to the scene at the end of the list, but not to the kept one. When just the kept
  // scene is left this becomes null, and the next World::CreateObject opens "Untitled".
  if (activeScene_ == closing.get()) activeScene_ = scenes_.size() > 1 ? scenes_.back().get() : nullptr;
  closing.reset();
  context_.trace().Emit("scene", {{"key", name}, {"phase", "closed"}});
}

void World::SetActiveScene(Scene& scene) {
  if (scene.live_) activeScene_ = &scene;
}

// Moves the whole tree from its root, since a parent and its children have to share a scene.
void World::KeepAcrossLoads(Object& object) {
  Object& root = object.transform().root().object();
  if (&root.scene() != &keptScene()) MoveSubtree(root, keptScene());
}

Object& World::CreateObject(std::string name, Transform* parent) {
  if (!activeScene_) CreateScene("Untitled");
  return activeScene_->CreateObject(std::move(name), parent);
}

// Lists a parent before its descendants; DestroyNow walks the list backwards and relies on this to
// free children first.
void World::CollectSubtree(Object& object, std::vector<Object*>& out) {
  out.push_back(&object);
  for (Transform* child : object.transform().children()) CollectSubtree(child->object(), out);
}

// Copies one node and recurses into its children, recording original and copy in the map for
// RemapClonedReferences. Fields are written directly, so no hierarchy callback runs on a
// half-built tree. The new transforms have kept no world values yet, so they need no MarkMoved.
Object& World::CloneTree(const Object& original, Scene& into, Transform* parent, CloneMap& map) {
  into.objects_.push_back(std::make_unique<Object>(into, original.name_));
  Object& copy = *into.objects_.back();
  map.objects.emplace(&original, &copy);
  map.transforms.emplace(&original.transform(), &copy.transform());
  copy.tag_ = original.tag_;
  copy.activeSelf_ = original.activeSelf_;
  Transform& t = copy.transform();
  const Transform& from = original.transform();
  t.localPosition_ = from.localPosition_;
  t.localRotation_ = from.localRotation_;
  t.localScale_ = from.localScale_;
  if (parent) {
    t.parent_ = parent;
    parent->children_.push_back(&t);
  }
  copy.activeAt_ = ~std::uint64_t{0};  // shown state and parent were set directly
  for (const auto& c : original.components_) {
    // Components waiting for destruction, or without a cloner, are left out of the copy.
    if (c->destroyPending_ || !c->cloner_) continue;
    std::unique_ptr<Component> clone = c->cloner_(*c);
    if (!clone) continue;  // a component type that cannot be copied
    clone->owner_ = &copy;
    clone->cloner_ = c->cloner_;
    clone->classIndex_ = c->classIndex_;
    map.components.emplace(c.get(), clone.get());
    copy.components_.push_back(std::move(clone));
  }
  for (const Transform* child : from.children()) CloneTree(child->object(), into, &t, map);
  return copy;
}

// Position and rotation are world values, applied after the copy has its parent.
Object& World::Instantiate(const Object& original, Vec3 position, Quat rotation, Transform* parent) {
  return CopyIntoWorld(original, parent, Placement{position, rotation});
}

Object& World::Instantiate(const Object& original, Transform* parent) {
  // The copy keeps the template's local placement under its new parent.
  return CopyIntoWorld(original, parent, std::nullopt);
}

Object& World::CopyIntoWorld(const Object& original, Transform* parent, const std::optional<Placement>& placement) {
  if (!activeScene_ && !parent) CreateScene("Untitled");
  Scene& into = parent ? parent->object().scene() : *activeScene_;
  CloneMap map;
  // Cloned without a parent and attached afterwards. If the parent lies inside the original,
  // attaching at once would make the recursion meet its own copy among the children.
  Object& copy = CloneTree(original, into, nullptr, map);
  // Waits for the full tree, because a component may refer to an object cloned after it.
  RemapClonedReferences(map);
  copy.transform().SetParent(parent, false);
  // Placed before any hook of the copy runs.
  if (placement) copy.transform().SetPositionAndRotation(placement->position, placement->rotation);
  // In a scene that is not live the copy gets no hooks here; OpenScene activates it later.
  if (into.live_) {
    std::vector<Object*> objects;
    CollectSubtree(copy, objects);
    ActivateObjects(objects);
  }
  return copy;
}

// Activation ---------------------------------------------------------------------

void World::ActivateObjects(const std::vector<Object*>& objects) {
  // Every behaviour of the batch is created before any of them is enabled.
  std::vector<Ref<Behaviour>> batch;
  // The batch is gathered before any hook runs, so a hook may add components without disturbing
  // these loops. It holds Refs because a hook may also free a behaviour listed further on.
  for (Object* o : objects) {
    if (!o->scene().isLive() || !o->activeInHierarchy()) continue;
    for (const auto& c : o->components_) {
      if (auto* b = ComponentCast<Behaviour>(c.get()); b && !c->destroyPending_) batch.emplace_back(b);
    }
  }
  for (const auto& ref : batch) {
    Behaviour* b = ref.get();
    // An earlier hook may have switched this object off. It then stays uncreated and gets
    // OnCreated at a later activation.
    if (!b || b->life_.created || !b->object().activeInHierarchy()) continue;
    // Set before the hook, so that a nested activation started from OnCreated does not call it
    // again.
    b->life_.created = true;
    if (!b->life_.registered) Register(*b);
    b->OnCreated();
  }
  for (const auto& ref : batch) {
    Behaviour* b = ref.get();
    // A behaviour that is itself disabled has had OnCreated by now but gets no OnEnabled yet.
    if (!b || !b->life_.created || b->life_.enabledHooked || !b->enabled_) continue;
    if (!b->object().activeInHierarchy() || !b->object().scene().isLive()) continue;
    b->life_.enabledHooked = true;
    b->OnEnabled();
  }
}

void World::DisableBehaviour(Behaviour& b) {
  // Cleared first, so a deactivation nested inside OnDisabled does not run the hook twice.
  b.life_.enabledHooked = false;
  b.OnDisabled();
}

void World::DeactivateObjects(const std::vector<Object*>& objects) {
  std::vector<Ref<Behaviour>> batch;
  for (Object* o : objects) {
    for (const auto& c : o->components_) {
      if (auto* b = ComponentCast<Behaviour>(c.get())) batch.emplace_back(b);
    }
  }
  for (const auto& ref : batch) {
    Behaviour* b = ref.get();
    if (!b) continue;
    // Routines are stopped even for behaviours whose enable hook has not run.
    context_.routines().StopOwnedBy(b);
    if (b->life_.enabledHooked) DisableBehaviour(*b);
  }
}

void World::OnComponentAttached(Object& object) {
  ++structureVersion_;
  // Passes the whole object; components that already had their hooks are filtered out by their
  // life_ flags.
  if (object.scene().isLive() && object.activeInHierarchy()) ActivateObjects({&object});
}

// The caller supplies the old active state because the hierarchy has already changed. An object
// moved under a parent in another scene changes scene first, so the live test below looks at the
// new scene. Moving between two inactive parents runs no hooks.
void World::OnHierarchyChanged(Object& object, bool wasActiveInHierarchy) {
  ++structureVersion_;
  if (Transform* parent = object.transform().parent(); parent && &parent->object().scene() != &object.scene()) {
    MoveSubtree(object, parent->object().scene());
  }
  const bool now = object.activeInHierarchy();
  if (now == wasActiveInHierarchy || !object.scene().isLive()) return;
  std::vector<Object*> objects;
  CollectSubtree(object, objects);
  if (now) {
    ActivateObjects(objects);
  } else {
    DeactivateObjects(objects);
  }
}

// Hands over the owning pointers without moving the objects, so Refs, hook lists and parent links
// stay valid. It runs no activation hooks itself.
void World::MoveSubtree(Object& root, Scene& to) {
  ++structureVersion_;
  std::vector<Object*> objects;
  CollectSubtree(root, objects);
  Scene& from = root.scene();
  if (&from == &to) return;
  for (Object* o : objects) {
    auto it = std::find_if(from.objects_.begin(), from.objects_.end(), [&](const auto& p) { return p.get() == o; });
    if (it == from.objects_.end()) continue;
    to.objects_.push_back(std::move(*it));
    from.objects_.erase(it);
    o->scene_ = &to;
  }
}

// Destruction ---------------------------------------------------------------------

void World::Destroy(Object& object, float delay) {
  ++structureVersion_;
  // A delayed request marks nothing yet and keeps a Ref, so it lapses if the object is freed
  // earlier. Asked at time 10 with delay 2, it is due at the first RunEndOfFrame whose time is at
  // least 12.
  if (delay > 0) {
    delayedDestroys_.push_back({Ref<Object>(object), context_.time().time() + delay});
    return;
  }
  // Catches repeated requests, and also a request for a child whose ancestor is already pending,
  // as the loop below marks the subtree.
  if (object.destroyPending_) return;
  std::vector<Object*> objects;
  CollectSubtree(object, objects);
  for (Object* o : objects) {
    o->destroyPending_ = true;
    for (const auto& c : o->components_) c->destroyPending_ = true;
  }
  // Just the top object is queued; DestroyNow gathers the subtree again.
  pendingObjects_.emplace_back(object);
}

void World::Destroy(Component& component) {
  ++structureVersion_;
  if (component.destroyPending_) return;
  component.destroyPending_ = true;
  pendingComponents_.emplace_back(component);
}

namespace {
// Per component class number, the hooks found empty (World's kUpdateHook and so on),
// and how many marks were made, so that a world sees when to drop behaviours from its
// hook lists. Racing writers write the same bits.
constexpr std::size_t kHookClasses = 1024;
// Shared by all worlds of the process. Classes numbered 0, or 1024 and up, have no entry, so their
// behaviours stay in the hook lists.
std::array<std::atomic<std::uint8_t>, kHookClasses> emptyHooks{};
std::atomic<std::uint32_t> emptyHookMarks{0};

// Leaves a gap rather than erasing. If a behaviour at index 2 were erased during its own update,
// the one at index 3 would slide down and miss its turn.
void NullOut(std::vector<Behaviour*>& list, const Behaviour* b) {
  auto it = std::find(list.begin(), list.end(), b);
  if (it != list.end()) *it = nullptr;
}
}  // namespace

void World::NoteEmptyHook(const Component& behaviour, std::uint8_t hook) {
  const std::uint32_t index = behaviour.classIndex_;
  if (index == 0 || index >= kHookClasses) return;
  // fetch_or returns the earlier bits, so the counter rises just for the first mark of a hook, and
  // repeated notes cause no further list cleaning.
  if ((emptyHooks[index].fetch_or(hook, std::memory_order_relaxed) & hook) == 0) {
    emptyHookMarks.fetch_add(1, std::memory_order_relaxed);
  }
}

bool World::HasEmptyHook(const Component& behaviour, std::uint8_t hook) {
  const std::uint32_t index = behaviour.classIndex_;
  return index != 0 && index < kHookClasses && (emptyHooks[index].load(std::memory_order_relaxed) & hook) != 0;
}

void World::DropEmptyHooks(std::vector<Behaviour*>& list, std::uint8_t hook) {
  // Null gaps are kept here; RunEndOfFrame removes them.
  std::erase_if(list, [hook](const Behaviour* b) { return b && HasEmptyHook(*b, hook); });
}

void World::Register(Behaviour& b) {
  b.life_.registered = true;
  behaviours_.push_back(&b);
  unstarted_.push_back(&b);
  if (!HasEmptyHook(b, kUpdateHook)) updating_.push_back(&b);
  if (!HasEmptyHook(b, kLateUpdateHook)) lateUpdating_.push_back(&b);
}

void World::Unregister(Behaviour& b) {
  if (!b.life_.registered) return;
  NullOut(behaviours_, &b);
  NullOut(unstarted_, &b);
  NullOut(updating_, &b);
  NullOut(lateUpdating_, &b);
  b.life_.registered = false;
  // Asks RunEndOfFrame to close the gaps. Those in unstarted_ are closed by RunFirstFrameSteps
  // instead.
  unregistered_ = true;
}

// Works in passes over the subtree: mark, disable, run the destroy hooks, unregister, then free.
// Hooks therefore run while the whole subtree still exists, and the hook lists drop their raw
// pointers before any object goes. In a scene that is not live the hooks are skipped.
void World::DestroyNow(Object& object) {
  ++structureVersion_;
  std::vector<Object*> objects;
  CollectSubtree(object, objects);
  for (Object* o : objects) {
    o->destroyPending_ = true;
    for (const auto& c : o->components_) c->destroyPending_ = true;
  }
  if (object.scene().isLive()) {
    DeactivateObjects(objects);
    for (Object* o : objects) {
      for (const auto& c : o->components_) {
        if (auto* b = ComponentCast<Behaviour>(c.get()); b && b->life_.created) b->OnDestroyed();
      }
    }
  }
  for (Object* o : objects) {
    for (const auto& c : o->components_) {
      if (auto* b = ComponentCast<Behaviour>(c.get())) {
        // Stopped again after the hooks, since OnDisabled or OnDestroyed may have started
        // routines.
        context_.routines().StopOwnedBy(b);
        Unregister(*b);
      }
    }
  }
  // Only the top needs detaching, as the parents below it are freed along with their children.
  object.transform().DetachFromParent();
  Scene& scene = object.scene();
  // Free children before their parents.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    Object* o = *it;
    auto found =
        std::find_if(scene.objects_.begin(), scene.objects_.end(), [&](const auto& p) { return p.get() == o; });
    if (found != scene.objects_.end()) scene.objects_.erase(found);
  }
}

void World::DestroyComponentNow(Component& component) {
  ++structureVersion_;
  // Taken now because the component is gone once it has been erased from its owner.
  Object& owner = component.object();
  if (auto* b = ComponentCast<Behaviour>(&component)) {
    context_.routines().StopOwnedBy(b);
    if (b->life_.enabledHooked) DisableBehaviour(*b);
    if (b->life_.created) b->OnDestroyed();
    Unregister(*b);
  }
  std::erase_if(owner.components_, [&](const auto& c) { return c.get() == &component; });
}

void World::RunEndOfFrame() {
  const double now = context_.time().time();
  for (std::size_t i = 0; i < delayedDestroys_.size();) {
    // After an erase the next entry slides into place i, so i advances only when an entry is kept.
    if (delayedDestroys_[i].due <= now) {
      if (Object* o = delayedDestroys_[i].target.get()) Destroy(*o);
      delayedDestroys_.erase(delayedDestroys_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  // Destroy hooks may ask for more destruction; it is done in the same pass.
  while (!pendingObjects_.empty() || !pendingComponents_.empty()) {
    // Moved to a local list, so hooks can queue more destruction while this one is walked. The
    // outer loop picks up the new entries.
    auto components = std::move(pendingComponents_);
    pendingComponents_.clear();
    for (auto& ref : components) {
      if (Component* c = ref.get()) DestroyComponentNow(*c);
    }
    auto objects = std::move(pendingObjects_);
    pendingObjects_.clear();
    for (auto& ref : objects) {
      // A Ref is empty if an earlier step of this pass already freed its target.
      if (Object* o = ref.get()) DestroyNow(*o);
    }
  }
  // Gaps are closed here rather than in Unregister, which may run from a hook while a list is
  // being walked by index.
  if (unregistered_) {
    unregistered_ = false;
    std::erase(behaviours_, nullptr);
    std::erase(updating_, nullptr);
    std::erase(lateUpdating_, nullptr);
  }
}

void World::Shutdown() {
  while (scenes_.size() > 1) CloseSceneNow(*scenes_.back());
  if (!scenes_.empty()) {
    Scene& kept = *scenes_.front();
    // A separate list of roots, because DestroyNow erases from the scene's own objects.
    std::vector<Object*> roots = kept.rootObjects();
    for (Object* root : roots) DestroyNow(*root);
  }
  // What is still queued is dropped without being run.
  pendingObjects_.clear();
  pendingComponents_.clear();
  delayedCalls_.clear();
  delayedDestroys_.clear();
  behaviours_.clear();
  unstarted_.clear();
  updating_.clear();
  lateUpdating_.clear();
}

// Per-frame hooks -------------------------------------------------------------------

void World::RunFirstFrameSteps() {
  // Behaviours created by a first-frame step get theirs in the same pass.
  for (std::size_t i = 0; i < unstarted_.size(); ++i) {
    // Copied out of the list, since a hook that registers behaviours may reallocate it. The size
    // is read again on each turn for the same reason.
    Behaviour* b = unstarted_[i];
    // An inactive behaviour stays in the list and is tried again at the next call.
    if (!b || b->life_.started || !b->isActiveAndEnabled()) continue;
    b->life_.started = true;
    b->OnFirstFrame();
  }
  std::erase_if(unstarted_, [](const Behaviour* b) { return !b || b->life_.started; });
}

void World::RunFirstFrameStepsOf(Object& object) {
  // By index: a first-frame step may add components.
  for (std::size_t i = 0; i < object.components().size(); ++i) {
    auto* b = ComponentCast<Behaviour>(object.components()[i].get());
    if (!b || b->life_.started || !b->IsAlive() || !b->isActiveAndEnabled()) continue;
    // The entry in unstarted_ stays; RunFirstFrameSteps sees the flag and drops it.
    b->life_.started = true;
    b->OnFirstFrame();
  }
}

void World::RunUpdate() {
  // Behaviours that come during the pass wait for the next frame.
  const std::size_t count = updating_.size();
  // With 5 entries at the start, a sixth added by a hook is not reached. Unregister leaves the
  // length unchanged, so the count stays valid.
  for (std::size_t i = 0; i < count; ++i) {
    Behaviour* b = updating_[i];
    if (b && b->life_.started && b->isActiveAndEnabled()) b->OnUpdate();
  }
}

void World::RunLateUpdate() {
  const std::size_t count = lateUpdating_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Behaviour* b = lateUpdating_[i];
    if (b && b->life_.started && b->isActiveAndEnabled()) b->OnLateUpdate();
  }
  // Classes found without a hook this frame leave the lists (not during a pass: the
  // lists are walked by index).
  if (const std::uint32_t marks = emptyHookMarks.load(std::memory_order_relaxed); marks != emptyHookMarksSeen_) {
    // Each world remembers the count it last saw, because the marks are shared. A mark made during
    // the cleaning raises the count above this value and brings another cleaning next time.
    emptyHookMarksSeen_ = marks;
    DropEmptyHooks(updating_, kUpdateHook);
    DropEmptyHooks(lateUpdating_, kLateUpdateHook);
  }
}

// A negative delay counts as 0. The order number separates calls that fall due at the same time.
void World::AddDelayedCall(Behaviour& target, std::string_view method, float delay) {
  delayedCalls_.push_back(
      {Ref<Behaviour>(target), std::string(method), context_.time().time() + std::max(0.0f, delay), nextCallOrder_++});
}

// An empty method name cancels every waiting call of the target.
void World::CancelDelayedCalls(const Behaviour& target, std::string_view method) {
  std::erase_if(delayedCalls_, [&](const DelayedCall& c) {
    return c.target.get() == &target && (method.empty() || c.method == method);
  });
}

// Due calls are taken out before any is run, so a call added by one of them waits for the next
// pass, even with delay 0. They run by due time, then by request order: one due at 0.5 goes before
// one due at 1.0 that was requested earlier.
void World::RunDelayedCalls() {
  const double now = context_.time().time();
  std::vector<DelayedCall> due;
  for (std::size_t i = 0; i < delayedCalls_.size();) {
    if (delayedCalls_[i].due <= now) {
      due.push_back(std::move(delayedCalls_[i]));
      delayedCalls_.erase(delayedCalls_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  std::stable_sort(due.begin(), due.end(), [](const DelayedCall& a, const DelayedCall& b) {
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
  for (auto& call : due) {
    // Tested just before each call, since an earlier one may have destroyed the target.
    if (Behaviour* b = call.target.get(); b && b->IsAlive()) b->CallByName(call.method);
  }
}

}  // namespace engine
