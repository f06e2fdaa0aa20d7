#pragma once
// Scene objects and their components. An object has a name, a tag, its own shown
// state, a placement node and components; it belongs to one scene. Objects and
// components are owned by the engine and referred to by plain pointers or Refs.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/base/Assert.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

namespace engine {

class Object;
class Scene;
class World;

class Component {
 public:
  virtual ~Component() = default;

  [[nodiscard]] Object& object() const {
    ENGINE_ASSERT(owner_, "a component of type " + std::string(TypeName()) + " that belongs to no object");
    return *owner_;
  }
  [[nodiscard]] Transform& transform() const;
  [[nodiscard]] const LifeToken& lifeToken() const { return token_; }
  // False from the moment a destruction was requested.
  [[nodiscard]] bool IsAlive() const { return !destroyPending_; }
  [[nodiscard]] virtual std::string_view TypeName() const { return "Component"; }

  template <class T>
  [[nodiscard]] T* GetComponent() const;

 protected:
  Component() = default;
  // Copies carry the field values of the derived type but none of the engine's
  // bookkeeping: a copy belongs to no object until it is added to one.
  Component(const Component&) : token_(NewLifeToken()) {}
  Component& operator=(const Component&) { return *this; }

 private:
  friend class Object;
  friend class World;
  using Cloner = std::unique_ptr<Component> (*)(const Component&);
  template <class T>
  friend T* ComponentCast(Component* component);

  Object* owner_ = nullptr;
  LifeToken token_ = NewLifeToken();
  Cloner cloner_ = nullptr;
  std::uint32_t classIndex_ = 0;  // the number of its own class (0: not known)
  bool destroyPending_ = false;
};

class Object {
 public:
  Object(Scene& scene, std::string name);
  ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  [[nodiscard]] const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  [[nodiscard]] const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  [[nodiscard]] bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  [[nodiscard]] Transform& transform() { return transform_; }
  [[nodiscard]] const Transform& transform() const { return transform_; }
  [[nodiscard]] Scene& scene() const { return *scene_; }
  [[nodiscard]] World& world() const;
  [[nodiscard]] const LifeToken& lifeToken() const { return token_; }
  [[nodiscard]] bool IsAlive() const { return !destroyPending_; }

  // Own shown state, and shown in the hierarchy (this and every ancestor shown).
  [[nodiscard]] bool activeSelf() const { return activeSelf_; }
  [[nodiscard]] bool activeInHierarchy() const;
  void SetActive(bool active);

  template <class T, class... Args>
  T& AddComponent(Args&&... args);

  template <class T>
  [[nodiscard]] T* GetComponent() const;
  template <class T>
  [[nodiscard]] std::vector<T*> GetComponents() const;
  // This object first, then its descendants depth first; hidden ones only on request.
  template <class T>
  [[nodiscard]] T* GetComponentInChildren(bool includeHidden = false) const;
  template <class T>
  [[nodiscard]] T* GetComponentInParent() const;

  [[nodiscard]] const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class World;
  friend class Scene;
  friend class Transform;

  void AttachComponent(std::unique_ptr<Component> component, Component::Cloner cloner, std::uint32_t classIndex);
  void OnParentChanged(bool wasActiveInHierarchy);

  std::string name_;
  std::string tag_ = "Untagged";
  Transform transform_{*this};
  Scene* scene_;
  std::vector<std::unique_ptr<Component>> components_;
  LifeToken token_ = NewLifeToken();
  // activeInHierarchy() as last worked out, and the world's structure version then:
  // every change of a shown state or a parent moves that version on.
  mutable std::uint64_t activeAt_ = ~std::uint64_t{0};
  mutable bool activeKept_ = false;
  bool activeSelf_ = true;
  bool destroyPending_ = false;
};

namespace detail {
// A number per component class, from 1, given when the class is first added to an
// object.
std::uint32_t NewComponentClassIndex();
template <class T>
std::uint32_t ComponentClassIndex() {
  static const std::uint32_t index = NewComponentClassIndex();
  return index;
}

// For each component class number, whether that class is a T: 0 not asked yet, 1 yes,
// -1 no. Found by dynamic_cast once and kept; racing writers write the same answer.
template <class T>
struct IsAKept {
  static constexpr std::uint32_t kClasses = 1024;
  static inline std::array<std::atomic<std::int8_t>, kClasses> answers{};
};

// The first time a class is asked about: dynamic_cast's answer, kept. Out of line, so
// that the kept answer's check stays small enough to be inlined.
template <class T>
[[gnu::noinline]] T* CastAndKeep(Component* component, std::uint32_t classIndex) {
  T* typed = dynamic_cast<T*>(component);
  IsAKept<T>::answers[classIndex].store(typed ? 1 : -1, std::memory_order_relaxed);
  return typed;
}

template <class T>
std::unique_ptr<Component> CloneComponent(const Component& source) {
  if constexpr (std::is_copy_constructible_v<T>) {
    return std::make_unique<T>(static_cast<const T&>(source));
  } else {
    return nullptr;
  }
}
}  // namespace detail

// The component as a T, or null: dynamic_cast's answer, but asked once per pair of
// classes (the answer is kept by the component's class number).
template <class T>
T* ComponentCast(Component* component) {
  if constexpr (std::is_base_of_v<Component, T>) {
    if (!component) return nullptr;
    const std::uint32_t index = component->classIndex_;
    if (index != 0 && index < detail::IsAKept<T>::kClasses) {
      const std::int8_t known = detail::IsAKept<T>::answers[index].load(std::memory_order_relaxed);
      if (known > 0) return static_cast<T*>(component);
      if (known < 0) return nullptr;
      return detail::CastAndKeep<T>(component, index);
    }
  }
  return dynamic_cast<T*>(component);
}

template <class T>
const T* ComponentCast(const Component* component) {
  return ComponentCast<const T>(const_cast<Component*>(component));
}

template <class T, class... Args>
T& Object::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>);
  auto component = std::make_unique<T>(std::forward<Args>(args)...);
  T& ref = *component;
  AttachComponent(std::move(component), &detail::CloneComponent<T>, detail::ComponentClassIndex<T>());
  return ref;
}

template <class T>
T* Object::GetComponent() const {
  for (const auto& c : components_) {
    if (auto* typed = ComponentCast<T>(c.get())) return typed;
  }
  return nullptr;
}

template <class T>
std::vector<T*> Object::GetComponents() const {
  std::vector<T*> found;
  for (const auto& c : components_) {
    if (auto* typed = ComponentCast<T>(c.get())) found.push_back(typed);
  }
  return found;
}

template <class T>
T* Object::GetComponentInChildren(bool includeHidden) const {
  if (!includeHidden && !activeInHierarchy()) return nullptr;
  if (T* own = GetComponent<T>()) return own;
  for (const Transform* child : transform_.children()) {
    if (T* found = child->object().GetComponentInChildren<T>(includeHidden)) return found;
  }
  return nullptr;
}

template <class T>
T* Object::GetComponentInParent() const {
  for (const Transform* t = &transform_; t; t = t->parent()) {
    if (T* found = t->object().GetComponent<T>()) return found;
  }
  return nullptr;
}

inline Transform& Component::transform() const { return object().transform(); }

template <class T>
T* Component::GetComponent() const {
  return object().GetComponent<T>();
}

}  // namespace engine
