#pragma once
// Scenes, their objects, and the lifecycle of behaviours: creation, enabling,
// per-frame hooks, delayed calls and end-of-frame destruction.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Object.h"

namespace engine {

class Engine;
class RunContext;
struct CloneMap;

enum class SceneMode { Single, Additive };

class Scene {
 public:
  Scene(World& world, std::string name) : world_(&world), name_(std::move(name)) {}
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] World& world() const { return *world_; }
  // A live scene is open in the world and its behaviours run.
  [[nodiscard]] bool isLive() const { return live_; }
  [[nodiscard]] int buildIndex() const { return buildIndex_; }
  void SetBuildIndex(int index) { buildIndex_ = index; }
  [[nodiscard]] const LifeToken& lifeToken() const { return token_; }

  Object& CreateObject(std::string name, Transform* parent = nullptr);
  [[nodiscard]] const std::vector<std::unique_ptr<Object>>& objects() const { return objects_; }
  [[nodiscard]] std::vector<Object*> rootObjects() const;
  [[nodiscard]] Object* Find(std::string_view objectName) const;

 private:
  friend class World;
  friend class Object;

  World* world_;
  std::string name_;
  int buildIndex_ = -1;
  bool live_ = false;
  LifeToken token_ = NewLifeToken();
  std::vector<std::unique_ptr<Object>> objects_;  // in creation order
};

class World {
 public:
  // `context` is the same engine as the layers below the top see it.
  World(Engine& engine, RunContext& context);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  [[nodiscard]] Engine& engine() const { return engine_; }
  // The run's clock, trace, schedulers, input and screen, for the engine's own layers.
  [[nodiscard]] RunContext& context() const { return context_; }

  // Scenes -----------------------------------------------------------------------
  // A scene that is not open yet: fill it, then open it.
  std::unique_ptr<Scene> NewScene(std::string name);
  // Opens a scene. Single mode first closes every open scene except the one that
  // holds the objects kept across loads; the new scene becomes the active one.
  Scene& OpenScene(std::unique_ptr<Scene> scene, SceneMode mode = SceneMode::Single);
  // An empty scene opened additively (the active one when there was none).
  Scene& CreateScene(std::string name);
  void CloseScene(Scene& scene);
  [[nodiscard]] Scene* activeScene() const { return activeScene_; }
  void SetActiveScene(Scene& scene);
  [[nodiscard]] const std::vector<std::unique_ptr<Scene>>& openScenes() const { return scenes_; }
  // Moves the object's root, with its children, into the scene that survives loads.
  void KeepAcrossLoads(Object& object);
  [[nodiscard]] Scene& keptScene() const { return *scenes_.front(); }

  // Objects ----------------------------------------------------------------------
  Object& CreateObject(std::string name, Transform* parent = nullptr);
  // Copies a template (any object, in any scene) with its children and components.
  // References of registered component types that point into the copied tree are
  // pointed at the copy's own objects; references to anything else are kept.
  Object& Instantiate(const Object& original, Vec3 position, Quat rotation, Transform* parent = nullptr);
  Object& Instantiate(const Object& original, Transform* parent = nullptr);
  // Destroyed at the end of the frame, or `delay` seconds of game time later.
  void Destroy(Object& object, float delay = 0);
  void Destroy(Component& component);

  // Changes whenever the set of live, shown components may have changed: objects or
  // components added or destroyed, shown state or parents changed, scenes opened or
  // closed. Systems that gather components every frame (physics) gather again only then.
  [[nodiscard]] std::uint64_t structureVersion() const { return structureVersion_; }

  template <class T>
  [[nodiscard]] T* FindFirst(bool includeHidden = false) const;
  template <class T>
  [[nodiscard]] std::vector<T*> FindAll(bool includeHidden = false) const;

  // Frame phases, called by the engine ------------------------------------------
  void RunFirstFrameSteps();
  // The first-frame steps still due on one object's behaviours, now (before the
  // object's first trigger events, when it came in this frame).
  void RunFirstFrameStepsOf(Object& object);
  void RunUpdate();
  void RunDelayedCalls();
  void RunLateUpdate();
  void RunEndOfFrame();
  // Closes every scene, calling the disable and destroy hooks.
  void Shutdown();

 private:
  friend class Object;
  friend class Behaviour;
  friend class Scene;

  // The per-frame hooks a class may leave as Behaviour's own (empty) ones.
  static constexpr std::uint8_t kUpdateHook = 1;
  static constexpr std::uint8_t kLateUpdateHook = 2;
  // Called by Behaviour's own empty hooks: the behaviour's class does not have that hook.
  static void NoteEmptyHook(const Component& behaviour, std::uint8_t hook);
  static bool HasEmptyHook(const Component& behaviour, std::uint8_t hook);
  void Register(Behaviour& behaviour);
  // Drops from a hook list the behaviours whose class was found not to have the hook.
  static void DropEmptyHooks(std::vector<Behaviour*>& list, std::uint8_t hook);

  struct DelayedCall {
    Ref<Behaviour> target;
    std::string method;
    double due;
    std::uint64_t order;
  };
  struct DelayedDestroy {
    Ref<Object> target;
    double due;
  };

  static void CollectSubtree(Object& object, std::vector<Object*>& out);
  void ActivateObjects(const std::vector<Object*>& objects);
  void DeactivateObjects(const std::vector<Object*>& objects);
  void DisableBehaviour(Behaviour& behaviour);
  void OnComponentAttached(Object& object);
  void OnHierarchyChanged(Object& object, bool wasActiveInHierarchy);
  void MoveSubtree(Object& root, Scene& to);
  void DestroyNow(Object& object);
  void DestroyComponentNow(Component& component);
  void CloseSceneNow(Scene& scene);
  void AddDelayedCall(Behaviour& target, std::string_view method, float delay);
  void CancelDelayedCalls(const Behaviour& target, std::string_view method);
  void Unregister(Behaviour& behaviour);
  struct Placement {
    Vec3 position;
    Quat rotation;
  };
  Object& CloneTree(const Object& original, Scene& into, Transform* parent, CloneMap& map);
  Object& CopyIntoWorld(const Object& original, Transform* parent, const std::optional<Placement>& placement);

  Engine& engine_;
  RunContext& context_;
  std::vector<std::unique_ptr<Scene>> scenes_;  // [0] keeps objects across loads
  Scene* activeScene_ = nullptr;
  std::vector<Behaviour*> behaviours_;  // in creation order; null once destroyed
  // Beside behaviours_, in the same order and null once destroyed: those still without
  // their first-frame step (started ones are dropped after each pass), and those whose
  // class may have an update or a late update hook. The frame phases walk only these.
  std::vector<Behaviour*> unstarted_;
  std::vector<Behaviour*> updating_;
  std::vector<Behaviour*> lateUpdating_;
  std::uint32_t emptyHookMarksSeen_ = 0;
  bool unregistered_ = false;  // the lists above hold nulls to drop at the end of the frame
  std::vector<Ref<Object>> pendingObjects_;
  std::vector<Ref<Component>> pendingComponents_;
  std::vector<DelayedDestroy> delayedDestroys_;
  std::vector<DelayedCall> delayedCalls_;
  std::uint64_t nextCallOrder_ = 0;
  std::uint64_t structureVersion_ = 0;
};

template <class T>
T* World::FindFirst(bool includeHidden) const {
  for (const auto& scene : scenes_) {
    for (const auto& object : scene->objects()) {
      if (!includeHidden && !object->activeInHierarchy()) continue;
      if (T* found = object->GetComponent<T>()) return found;
    }
  }
  return nullptr;
}

template <class T>
std::vector<T*> World::FindAll(bool includeHidden) const {
  std::vector<T*> found;
  for (const auto& scene : scenes_) {
    for (const auto& object : scene->objects()) {
      if (!includeHidden && !object->activeInHierarchy()) continue;
      for (T* c : object->GetComponents<T>()) found.push_back(c);
    }
  }
  return found;
}

}  // namespace engine
