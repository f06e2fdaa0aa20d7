#pragma once
// The types that content files create by name: components (behaviours among them)
// placed on objects, and data assets loaded by key. Each type registers its name
// and its editor fields, each field by name and member pointer:
//
//   // in the behaviour's .cpp
//   const bool kRegistered = engine::RegisterComponent<Spinner>("Spinner",
//       engine::Field("speed", &Spinner::speed),
//       engine::Field("target", &Spinner::target));
//
// A field's C++ type decides what its value in a file looks like (docs/content.md):
// bool, integers, float, std::string, enumerations (as integers), Vec2/Vec3/Vec4,
// Quat (Euler degrees), Color, references to objects, transforms and components of
// the same file (Ref<T> or T*), ObjectTemplate, std::vector of any of these, and
// any type with a JSON reader of its own (from_json).
//
// The registry is one per process: registration runs at static initialisation.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <stdexcept>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/reflect/EnumValues.h"
#include "engine/scene/Behaviour.h"
#include "engine/base/Color.h"
#include "engine/base/MathUtil.h"
#include "engine/scene/Object.h"
#include "engine/scene/Ref.h"
#include "engine/base/Trace.h"
#include "engine/reflect/CloneMap.h"
#include "engine/reflect/ContentError.h"
#include "engine/reflect/ObjectTemplate.h"

namespace engine {

// What a field value may point at while a file is bound.
class BindContext {
 public:
  virtual ~BindContext() = default;
  // The object named by a reference: an id of the same file, or "placement/id"
  // for an object inside a placed template. Throws FieldError when there is none.
  virtual Object& ResolveObject(std::string_view reference) = 0;
  // The template stored under a key. Throws FieldError where templates are not allowed.
  virtual ObjectTemplate ResolveTemplate(std::string_view key) = 0;
};

// The range a number field accepts; a value outside is a content error.
struct FieldLimits {
  double low = -std::numeric_limits<double>::infinity();
  bool lowExclusive = false;
  double high = std::numeric_limits<double>::infinity();

  [[nodiscard]] bool any() const {
    return low != -std::numeric_limits<double>::infinity() || high != std::numeric_limits<double>::infinity();
  }
  [[nodiscard]] bool Admits(double v) const { return (lowExclusive ? v > low : v >= low) && v <= high; }
  // "above 0", "0 or more", "0 to 1"; empty without limits.
  [[nodiscard]] std::string Describe() const;
};

struct FieldDescriptor {
  std::string name;
  // What a value looks like, for messages. A function: type names are looked up
  // in the registry, which may still be filling up at registration time.
  std::string (*expected)() = nullptr;
  std::function<void(void* instance, const Json& value, BindContext& context)> bind;
  // Re-points references after a copy (and makes template handles owning);
  // empty for fields that hold neither.
  std::function<void(void* instance, const CloneMap& map)> remap;
  // Adds the template keys a value names; empty for fields that hold no templates.
  std::function<void(const Json& value, std::vector<std::string>& keys)> templateKeys;
  // Required fields only: true when the bound value is still empty. A scene or
  // template that leaves a required field empty fails to load.
  std::function<bool(const void* instance)> isMissing;
  bool required = false;
  FieldLimits limits;
  // An enumeration's values ("0 World, 1 Target"), for the field reference.
  std::string enumNames;
  // The field's value in an instance as content would write it (references and
  // templates as null), for the field reference's defaults.
  std::function<Json(const void* instance)> write;
};

enum class TypeKind { Component, Asset };

// What a load check found wrong: the object it is about (null: the component's own)
// and the problem, empty when all is well.
struct LoadProblem {
  const Object* object = nullptr;
  std::string text;
};

struct TypeDescriptor {
  std::string name;
  std::type_index type = typeid(void);
  TypeKind kind = TypeKind::Component;
  bool isBehaviour = false;
  std::function<Component&(Object&)> addTo;       // components: adds a new one
  std::function<void*(Component&)> instanceOf;    // components: the T inside
  std::function<std::shared_ptr<void>()> create;  // assets: a new T
  std::vector<FieldDescriptor> fields;
  // Components only, optional: looks at a built component and the file's objects
  // around it once every field is bound; a problem fails the load. For rules a field
  // cannot say ("the finish needs a chair").
  std::function<LoadProblem(const void* instance, const Object& object)> check;

  [[nodiscard]] const FieldDescriptor* FindField(std::string_view fieldName) const;
  // "a, b, c", for messages.
  [[nodiscard]] std::string FieldNames() const;
};

class TypeRegistry {
 public:
  static TypeRegistry& Instance();

  // False, with a line on stderr, when the name or the type is taken; the first
  // registration stays.
  bool Add(TypeDescriptor descriptor);
  [[nodiscard]] const TypeDescriptor* Find(std::string_view name) const;
  [[nodiscard]] const TypeDescriptor* Find(std::type_index type) const;
  [[nodiscard]] std::vector<std::string> Names() const;

 private:
  std::vector<std::unique_ptr<TypeDescriptor>> types_;
};

// The engine's own content types (colliders, UI model, timeline).
void RegisterEngineTypes(TypeRegistry& registry);

namespace content_detail {

template <class E>
concept NamedEnum = requires {
  EnumValues<E>::values;
};

// "0 World, 1 Target"; empty for an enumeration without names.
template <class E>
std::string EnumNamesOf() {
  std::string names;
  if constexpr (NamedEnum<E>) {
    for (const EnumValue& v : EnumValues<E>::values) {
      names += (names.empty() ? "" : ", ") + std::to_string(v.value) + " " + std::string(v.name);
    }
  }
  return names;
}

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
  using Element = T;
};

template <class T>
inline constexpr bool kReferable =
    std::is_same_v<T, Object> || std::is_same_v<T, Transform> || std::is_base_of_v<Component, T>;

// "a string", "the number 2", "an array of 2 elements", ...
std::string DescribeJson(const Json& value);
[[noreturn]] void Mismatch(std::string_view expected, const Json& value);
// The registered name of a type, else its C++ name.
std::string LabelOf(std::type_index type);
// The component a reference chooses on `object`: the first that `fits`, or with
// {"object": ..., "type": name, "index": n} the n-th that fits and has that type.
Component& ChooseComponent(Object& object, const Json& reference, const std::function<bool(const Component&)>& fits,
                           std::string_view wanted);
// A number as a float; one beyond a float's range is a FieldError.
float ReadNumber(const Json& value, std::string_view expected);
void ReadNumbers(const Json& value, float* out, std::size_t count, std::string_view expected);

template <class T>
std::string ReferenceExpected() {
  if constexpr (std::is_same_v<T, Object>) {
    return "an object id";
  } else if constexpr (std::is_same_v<T, Transform>) {
    return "an object id (its transform)";
  } else {
    return "an object id with a " + LabelOf(typeid(T)) + ", or {\"object\": id, \"type\": name, \"index\": n}";
  }
}

template <class V>
std::string Expected() {
  if constexpr (std::is_same_v<V, bool>) {
    return "true or false";
  } else if constexpr (std::is_enum_v<V> || std::is_integral_v<V>) {
    return "an integer";
  } else if constexpr (std::is_floating_point_v<V>) {
    return "a number";
  } else if constexpr (std::is_same_v<V, std::string>) {
    return "a string";
  } else if constexpr (std::is_same_v<V, Vec2>) {
    return "[x, y]";
  } else if constexpr (std::is_same_v<V, Vec3>) {
    return "[x, y, z]";
  } else if constexpr (std::is_same_v<V, Vec4>) {
    return "[x, y, z, w]";
  } else if constexpr (std::is_same_v<V, Quat>) {
    return "[x, y, z] in degrees";
  } else if constexpr (std::is_same_v<V, Color>) {
    return "[r, g, b] or [r, g, b, a]";
  } else if constexpr (std::is_same_v<V, ObjectTemplate>) {
    return "a template key";
  } else if constexpr (IsRef<V>::value) {
    return ReferenceExpected<typename IsRef<V>::Target>();
  } else if constexpr (std::is_pointer_v<V>) {
    return ReferenceExpected<std::remove_pointer_t<V>>();
  } else if constexpr (IsVector<V>::value) {
    return std::string("an array of ").append(Expected<typename IsVector<V>::Element>());
  } else {
    return "a value of type " + LabelOf(typeid(V));
  }
}

template <class T>
T* ReadReference(const Json& value, BindContext& context) {
  static_assert(kReferable<T>, "references name objects, transforms or components");
  if (value.is_null()) return nullptr;
  const bool detailed = value.is_object();
  if (!value.is_string() && !(detailed && value.contains("object") && value["object"].is_string())) {
    Mismatch(ReferenceExpected<T>(), value);
  }
  const std::string path = detailed ? value["object"].get<std::string>() : value.get<std::string>();
  Object& object = context.ResolveObject(path);
  if constexpr (std::is_same_v<T, Object> || std::is_same_v<T, Transform>) {
    if (detailed && value.size() != 1) throw FieldError("only a component reference takes \"type\" or \"index\"");
    if constexpr (std::is_same_v<T, Object>) {
      return &object;
    } else {
      return &object.transform();
    }
  } else {
    const auto fits = [](const Component& c) {
      if constexpr (std::is_same_v<T, Component>) {
        (void)c;  // every component is one
        return true;
      } else {
        return dynamic_cast<const T*>(&c) != nullptr;
      }
    };
    Component& chosen = ChooseComponent(object, value, fits, LabelOf(typeid(T)));
    return dynamic_cast<T*>(&chosen);
  }
}

template <class T>
T* RemapPointer(T* pointer, const CloneMap& map) {
  if (!pointer) return pointer;
  if constexpr (std::is_same_v<T, Object>) {
    if (Object* copy = map.CopyOf(static_cast<const Object*>(pointer))) return copy;
  } else if constexpr (std::is_same_v<T, Transform>) {
    if (Transform* copy = map.CopyOf(static_cast<const Transform*>(pointer))) return copy;
  } else {
    if (Component* copy = map.CopyOf(static_cast<const Component*>(pointer))) return dynamic_cast<T*>(copy);
  }
  return pointer;
}

template <class V>
constexpr bool HoldsReferences() {
  if constexpr (IsRef<V>::value || std::is_same_v<V, ObjectTemplate>) {
    return true;
  } else if constexpr (std::is_pointer_v<V>) {
    return kReferable<std::remove_pointer_t<V>>;
  } else if constexpr (IsVector<V>::value) {
    return HoldsReferences<typename IsVector<V>::Element>();
  } else {
    return false;
  }
}

template <class V>
constexpr bool HoldsTemplates() {
  if constexpr (std::is_same_v<V, ObjectTemplate>) {
    return true;
  } else if constexpr (IsVector<V>::value) {
    return HoldsTemplates<typename IsVector<V>::Element>();
  } else {
    return false;
  }
}

template <class V>
void Read(const Json& value, V& out, BindContext& context) {
  if constexpr (std::is_same_v<V, bool>) {
    if (!value.is_boolean()) Mismatch(Expected<V>(), value);
    out = value.get<bool>();
  } else if constexpr (std::is_enum_v<V>) {
    std::underlying_type_t<V> raw{};
    Read(value, raw, context);
    if constexpr (NamedEnum<V>) {
      bool named = false;
      for (const EnumValue& v : EnumValues<V>::values) named = named || v.value == static_cast<std::int64_t>(raw);
      if (!named) throw FieldError(std::to_string(raw) + " names no value (" + EnumNamesOf<V>() + ")");
    }
    out = static_cast<V>(raw);
  } else if constexpr (std::is_integral_v<V>) {
    if (!value.is_number_integer()) Mismatch(Expected<V>(), value);
    if (value.is_number_unsigned()) {
      const auto raw = value.get<std::uint64_t>();
      if (raw > static_cast<std::uint64_t>(std::numeric_limits<V>::max())) {
        throw FieldError(std::to_string(raw) + " is out of range");
      }
      out = static_cast<V>(raw);
    } else {
      const auto raw = value.get<std::int64_t>();
      if constexpr (std::is_signed_v<V>) {
        if (raw < std::numeric_limits<V>::min() || raw > std::numeric_limits<V>::max()) {
          throw FieldError(std::to_string(raw) + " is out of range");
        }
      } else {
        if (raw < 0) throw FieldError(std::to_string(raw) + " is out of range");
      }
      out = static_cast<V>(raw);
    }
  } else if constexpr (std::is_same_v<V, float>) {
    out = ReadNumber(value, Expected<V>());
  } else if constexpr (std::is_floating_point_v<V>) {
    if (!value.is_number()) Mismatch(Expected<V>(), value);
    out = static_cast<V>(value.get<double>());
  } else if constexpr (std::is_same_v<V, std::string>) {
    if (!value.is_string()) Mismatch(Expected<V>(), value);
    out = value.get<std::string>();
  } else if constexpr (std::is_same_v<V, Vec2> || std::is_same_v<V, Vec3> || std::is_same_v<V, Vec4>) {
    float numbers[4] = {};
    ReadNumbers(value, numbers, V::length(), Expected<V>());
    for (int i = 0; i < V::length(); ++i) out[i] = numbers[i];
  } else if constexpr (std::is_same_v<V, Quat>) {
    float degrees[3] = {};
    ReadNumbers(value, degrees, 3, Expected<V>());
    out = QuatFromEuler(Vec3(degrees[0], degrees[1], degrees[2]));
  } else if constexpr (std::is_same_v<V, Color>) {
    float channels[4] = {0, 0, 0, 1};
    if (!value.is_array() || (value.size() != 3 && value.size() != 4)) Mismatch(Expected<V>(), value);
    ReadNumbers(value, channels, value.size(), Expected<V>());
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (!(channels[i] >= 0.0f && channels[i] <= 1.0f)) {
        throw FieldError("colour channels go from 0 to 1, not " + value[i].dump());
      }
    }
    out = Color{channels[0], channels[1], channels[2], channels[3]};
  } else if constexpr (std::is_same_v<V, ObjectTemplate>) {
    if (value.is_null()) {
      out = ObjectTemplate();
      return;
    }
    if (!value.is_string()) Mismatch(Expected<V>(), value);
    out = context.ResolveTemplate(value.get<std::string>());
  } else if constexpr (IsRef<V>::value) {
    out = V(ReadReference<typename IsRef<V>::Target>(value, context));
  } else if constexpr (std::is_pointer_v<V>) {
    out = ReadReference<std::remove_pointer_t<V>>(value, context);
  } else if constexpr (IsVector<V>::value) {
    if (!value.is_array()) Mismatch(Expected<V>(), value);
    V elements(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
      try {
        Read(value[i], elements[i], context);
      } catch (const FieldError& e) {
        throw FieldError("element " + std::to_string(i) + ": " + e.what());
      }
    }
    out = std::move(elements);
  } else {
    static_assert(
        requires { value.template get<V>(); }, "this field type cannot be read from content");
    try {
      out = value.template get<V>();
    } catch (const nlohmann::json::exception& e) {
      // The reader's own sentence, without the library's "[json.exception.type_error.302] ".
      std::string_view text = e.what();
      if (text.starts_with("[json.exception.")) text.remove_prefix(std::min(text.find("] ") + 2, text.size()));
      throw FieldError(std::string(text));
    }
  }
}

// The double that prints as the float's shortest decimal form.
double ShortestDouble(float value);

// A value as content writes it, for the field reference; null where a file names
// something (references, templates) or the type has no JSON form of its own.
template <class V>
Json Write(const V& value) {
  if constexpr (std::is_same_v<V, bool> || std::is_same_v<V, std::string>) {
    return value;
  } else if constexpr (std::is_enum_v<V>) {
    return static_cast<std::int64_t>(value);
  } else if constexpr (std::is_same_v<V, float>) {
    return ShortestDouble(value);  // 0.35, not 0.3499999940395355
  } else if constexpr (std::is_arithmetic_v<V>) {
    return value;
  } else if constexpr (std::is_same_v<V, Vec2> || std::is_same_v<V, Vec3> || std::is_same_v<V, Vec4>) {
    Json out = Json::array();
    for (int i = 0; i < V::length(); ++i) out.push_back(ShortestDouble(value[i]));
    return out;
  } else if constexpr (std::is_same_v<V, Quat>) {
    return Write(EulerFromQuat(value));
  } else if constexpr (std::is_same_v<V, Color>) {
    return Json::array(
        {ShortestDouble(value.r), ShortestDouble(value.g), ShortestDouble(value.b), ShortestDouble(value.a)});
  } else if constexpr (IsVector<V>::value) {
    Json out = Json::array();
    for (const auto& element : value) out.push_back(Write(element));
    return out;
  } else if constexpr (IsRef<V>::value || std::is_pointer_v<V> || std::is_same_v<V, ObjectTemplate>) {
    return nullptr;
  } else if constexpr (requires(Json & j) { to_json(j, value); }) {
    Json out;
    to_json(out, value);
    return out;
  } else {
    return nullptr;
  }
}

// An empty reference or template, for required fields.
template <class V>
bool IsEmptyValue(const V& value) {
  if constexpr (IsRef<V>::value || std::is_same_v<V, ObjectTemplate>) {
    return !value;
  } else {
    static_assert(std::is_pointer_v<V>, "only references and templates can be required");
    return value == nullptr;
  }
}

template <class V>
void Remap(V& value, const CloneMap& map) {
  if constexpr (std::is_same_v<V, ObjectTemplate>) {
    value = value.Strong();  // a copy out of a template owns its templates
  } else if constexpr (IsRef<V>::value) {
    if (auto* target = value.get()) value = V(RemapPointer(target, map));
  } else if constexpr (std::is_pointer_v<V>) {
    value = RemapPointer(value, map);
  } else if constexpr (IsVector<V>::value) {
    for (auto& element : value) Remap(element, map);
  }
}

template <class V>
void TemplateKeys(const Json& value, std::vector<std::string>& keys) {
  if constexpr (std::is_same_v<V, ObjectTemplate>) {
    if (value.is_string()) keys.push_back(value.get<std::string>());
  } else if constexpr (IsVector<V>::value) {
    if (!value.is_array()) return;
    for (const Json& element : value) TemplateKeys<typename IsVector<V>::Element>(element, keys);
  }
}

}  // namespace content_detail

// One editor field: its name in files and the member that holds it.
template <class Owner, class V>
struct FieldDeclaration {
  std::string_view name;
  V Owner::*member;
  bool required = false;
  FieldLimits limits{};

  // Numbers (and every coordinate of a vector): the smallest value allowed, a value it
  // must be above, the largest.
  FieldDeclaration AtLeast(double low) const {
    FieldDeclaration d = *this;
    d.limits.low = low;
    return d;
  }
  FieldDeclaration Above(double low) const {
    FieldDeclaration d = AtLeast(low);
    d.limits.lowExclusive = true;
    return d;
  }
  FieldDeclaration AtMost(double high) const {
    FieldDeclaration d = *this;
    d.limits.high = high;
    return d;
  }
};

template <class Owner, class V>
FieldDeclaration<Owner, V> Field(std::string_view name, V Owner::*member) {
  return {name, member};
}

// A reference (or template) the type cannot work without: a file that leaves it
// out or sets it to null is a load error naming the file, the object and the field.
template <class Owner, class V>
FieldDeclaration<Owner, V> RequiredField(std::string_view name, V Owner::*member) {
  return {name, member, true};
}

template <class T, class Owner, class V>
FieldDescriptor DescribeField(const FieldDeclaration<Owner, V>& declaration) {
  static_assert(std::is_base_of_v<Owner, T>, "the field must belong to the registered type");
  using namespace content_detail;
  V Owner::*member = declaration.member;
  FieldDescriptor field;
  field.name = std::string(declaration.name);
  field.expected = &Expected<V>;
  field.limits = declaration.limits;
  field.required = declaration.required;
  field.write = [member](const void* self) { return Write<V>(static_cast<const T*>(self)->*member); };
  if constexpr (std::is_enum_v<V>) field.enumNames = EnumNamesOf<V>();
  if constexpr (std::is_arithmetic_v<V> && !std::is_same_v<V, bool>) {
    const FieldLimits limits = declaration.limits;
    field.bind = [member, limits](void* self, const Json& value, BindContext& context) {
      V read{};
      Read<V>(value, read, context);
      if (limits.any() && !limits.Admits(static_cast<double>(read))) {
        throw FieldError("must be " + limits.Describe() + ", not " + value.dump());
      }
      static_cast<T*>(self)->*member = read;
    };
  } else if constexpr (std::is_same_v<V, Vec2> || std::is_same_v<V, Vec3> || std::is_same_v<V, Vec4>) {
    // A vector's limits hold for every coordinate (a box's sides).
    const FieldLimits limits = declaration.limits;
    field.bind = [member, limits](void* self, const Json& value, BindContext& context) {
      V read{};
      Read<V>(value, read, context);
      for (int i = 0; i < V::length() && limits.any(); ++i) {
        if (!limits.Admits(static_cast<double>(read[i]))) {
          throw FieldError("every coordinate must be " + limits.Describe() + ", not " + value.dump());
        }
      }
      static_cast<T*>(self)->*member = read;
    };
  } else {
    if (declaration.limits.any()) throw std::logic_error("only numbers and vectors take limits");
    field.bind = [member](void* self, const Json& value, BindContext& context) {
      Read<V>(value, static_cast<T*>(self)->*member, context);
    };
  }
  if constexpr (HoldsReferences<V>()) {
    field.remap = [member](void* self, const CloneMap& map) { Remap<V>(static_cast<T*>(self)->*member, map); };
  }
  if constexpr (HoldsTemplates<V>()) {
    field.templateKeys = [](const Json& value, std::vector<std::string>& keys) { TemplateKeys<V>(value, keys); };
  }
  if constexpr (IsRef<V>::value || std::is_pointer_v<V> || std::is_same_v<V, ObjectTemplate>) {
    if (declaration.required) {
      field.isMissing = [member](const void* self) { return IsEmptyValue<V>(static_cast<const T*>(self)->*member); };
    }
  } else {
    if (declaration.required) throw std::logic_error("only references and templates can be required");
  }
  return field;
}

template <class T, class... Declarations>
TypeDescriptor DescribeComponent(std::string_view name, const Declarations&... fields) {
  static_assert(std::is_base_of_v<Component, T>, "a component type");
  static_assert(std::is_default_constructible_v<T>, "content creates components without arguments");
  TypeDescriptor type;
  type.name = std::string(name);
  type.type = typeid(T);
  type.kind = TypeKind::Component;
  type.isBehaviour = std::is_base_of_v<Behaviour, T>;
  type.addTo = [](Object& object) -> Component& { return object.AddComponent<T>(); };
  type.instanceOf = [](Component& component) -> void* { return static_cast<void*>(static_cast<T*>(&component)); };
  (type.fields.push_back(DescribeField<T>(fields)), ...);
  return type;
}

template <class T, class... Declarations>
TypeDescriptor DescribeAsset(std::string_view name, const Declarations&... fields) {
  static_assert(!std::is_base_of_v<Component, T>, "components belong on objects, not in assets");
  TypeDescriptor type;
  type.name = std::string(name);
  type.type = typeid(T);
  type.kind = TypeKind::Asset;
  type.create = [] { return std::static_pointer_cast<void>(std::make_shared<T>()); };
  (type.fields.push_back(DescribeField<T>(fields)), ...);
  return type;
}

// Registers a component type; returns true so that it can initialise a static flag.
template <class T, class... Declarations>
bool RegisterComponent(std::string_view name, const Declarations&... fields) {
  return TypeRegistry::Instance().Add(DescribeComponent<T>(name, fields...));
}

// Registers a data asset type, loaded by AssetStreaming::LoadAsset<T>.
template <class T, class... Declarations>
bool RegisterAsset(std::string_view name, const Declarations&... fields) {
  return TypeRegistry::Instance().Add(DescribeAsset<T>(name, fields...));
}

}  // namespace engine
