/*
 * Holds the process-wide table of content types, together with the non-template helpers that the
 * field templates use to read, describe and reject JSON values. Registration fills the table
 * through Add; binding, copying and error messages later look types up in it by name or by C++
 * type. Bad content input surfaces as a FieldError thrown from the helpers. Nothing here locks the
 * table, so adding a type must not overlap with lookups on another thread.
 */
#include "engine/reflect/TypeRegistry.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>
#include <cstdlib>

namespace engine {

const FieldDescriptor* TypeDescriptor::FindField(std::string_view fieldName) const {
  for (const FieldDescriptor& field : fields) {
    if (field.name == fieldName) return &field;
  }
  return nullptr;
}

std::string TypeDescriptor::FieldNames() const {
  if (fields.empty()) return "none";
  std::string names;
  for (const FieldDescriptor& field : fields) {
    if (!names.empty()) names += ", ";
    names += field.name;
  }
  return names;
}

TypeRegistry& TypeRegistry::Instance() {
  // The engine's types are added here, on first use, so that a static library
  // cannot drop them at link time.
  static TypeRegistry registry = [] {
    TypeRegistry r;
    // Takes the local registry by reference because the static is still being initialised: a call
    // back into Instance() from here would re-enter that initialisation, which is undefined
    // behaviour.
    RegisterEngineTypes(r);
    return r;
  }();
  return registry;
}

bool TypeRegistry::Add(TypeDescriptor descriptor) {
  for (const auto& existing : types_) {
    if (existing->name == descriptor.name || existing->type == descriptor.type) {
      std::fprintf(stderr, "Content type \"%s\" is registered twice; the first registration stays\n",
                   descriptor.name.c_str());
      return false;
    }
  }
  // Each descriptor gets its own heap allocation, so pointers handed out by Find stay valid when
  // later additions make the vector grow.
  types_.push_back(std::make_unique<TypeDescriptor>(std::move(descriptor)));
  return true;
}

const TypeDescriptor* TypeRegistry::Find(std::string_view name) const {
  for (const auto& type : types_) {
    if (type->name == name) return type.get();
  }
  return nullptr;
}

const TypeDescriptor* TypeRegistry::Find(std::type_index type) const {
  for (const auto& t : types_) {
    if (t->type == type) return t.get();
  }
  return nullptr;
}

std::vector<std::string> TypeRegistry::Names() const {
  std::vector<std::string> names;
  for (const auto& type : types_) names.push_back(type->name);
  // Sorted because the stored order follows registration, and static initialisation order across
  // source files is not fixed.
  std::sort(names.begin(), names.end());
  return names;
}

void RemapClonedReferences(const CloneMap& map) {
  const TypeRegistry& registry = TypeRegistry::Instance();
  for (const auto& [original, copy] : map.components) {
    // The dynamic type of the copy selects the descriptor; a component of an unregistered type is
    // skipped and keeps its references as they were copied.
    const TypeDescriptor* type = registry.Find(std::type_index(typeid(*copy)));
    if (!type || type->kind != TypeKind::Component) continue;
    // The field functions cast this void* straight back to the concrete type, so it has to come
    // from instanceOf; a Component* may have a different address under multiple inheritance.
    void* instance = type->instanceOf(*copy);
    for (const FieldDescriptor& field : type->fields) {
      if (field.remap) field.remap(instance, map);
    }
  }
}

namespace content_detail {

std::string DescribeJson(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case Json::value_t::string: return "the string " + value.dump();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "the number " + value.dump();
    case Json::value_t::array: return "an array of " + std::to_string(value.size());
    case Json::value_t::object: return "an object";
    default: return "a value of another kind";
  }
}

void Mismatch(std::string_view expected, const Json& value) {
  throw FieldError("expected " + std::string(expected) + ", got " + DescribeJson(value));
}

std::string LabelOf(std::type_index type) {
  if (const TypeDescriptor* registered = TypeRegistry::Instance().Find(type)) return registered->name;
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string label = status == 0 && demangled ? demangled : type.name();
  // The demangler allocates its result with malloc, so it is released with free, which also
  // accepts the null left by a failure.
  std::free(demangled);
  // "engine::Behaviour" reads better as "Behaviour".
  if (const auto colon = label.rfind("::"); colon != std::string::npos && label.find('<') == std::string::npos) {
    // Names with template arguments never get here, since the last "::" could lie inside the
    // brackets and the cut would leave a stray tail.
    label = label.substr(colon + 2);
  }
  return label;
}

// A plain string reference skips the key loop, leaving no type name and index 0, so the first
// fitting component wins.
Component& ChooseComponent(Object& object, const Json& reference, const std::function<bool(const Component&)>& fits,
                           std::string_view wanted) {
  std::string typeName;
  std::size_t index = 0;
  if (reference.is_object()) {
    for (const auto& [key, item] : reference.items()) {
      if (key == "object") continue;
      if (key == "type") {
        if (!item.is_string()) Mismatch("a type name for \"type\"", item);
        typeName = item.get<std::string>();
        if (!TypeRegistry::Instance().Find(typeName)) throw FieldError("unknown type \"" + typeName + "\"");
      } else if (key == "index") {
        // Parsed JSON stores whole numbers from 0 up as unsigned, so -1 and 1.0 are both refused.
        if (!item.is_number_unsigned()) Mismatch("a component index (0 or more)", item);
        index = item.get<std::size_t>();
      } else {
        throw FieldError("unknown key \"" + key + "\" in a reference (allowed: object, type, index)");
      }
    }
  }
  std::size_t seen = 0;
  for (const auto& component : object.components()) {
    const Component& candidate = *component;
    if (!fits(candidate)) continue;
    // Compares the exact dynamic type, so naming a base type does not select a component derived
    // from it.
    if (!typeName.empty() && LabelOf(typeid(candidate)) != typeName) continue;
    // Counts matches only. With index 1 the first match compares 0 and the second returns; if none
    // returns, seen holds the total for the message below.
    if (seen++ == index) return *component;
  }
  const std::string what = typeName.empty() ? std::string(wanted) : typeName + " (as " + std::string(wanted) + ")";
  if (seen == 0) throw FieldError("object \"" + object.name() + "\" has no component of type " + what);
  throw FieldError("object \"" + object.name() + "\" has " + std::to_string(seen) + " component(s) of type " + what +
                   ", so there is no index " + std::to_string(index));
}

float ReadNumber(const Json& value, std::string_view expected) {
  if (!value.is_number()) Mismatch(expected, value);
  // A double beyond a float's range has no float value at all.
  const double number = value.get<double>();
  // Written as a negated "within range" test so that NaN, for which every comparison is false, is
  // rejected too.
  if (!(std::fabs(number) <= static_cast<double>(std::numeric_limits<float>::max()))) {
    throw FieldError(value.dump() + " is out of range");
  }
  return static_cast<float>(number);
}

void ReadNumbers(const Json& value, float* out, std::size_t count, std::string_view expected) {
  if (!value.is_array() || value.size() != count) Mismatch(expected, value);
  for (std::size_t i = 0; i < count; ++i) out[i] = ReadNumber(value[i], expected);
}

}  // namespace content_detail

double content_detail::ShortestDouble(float value) {
  for (int digits = 1; digits < 10; ++digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    const double read = std::strtod(text, nullptr);
    if (static_cast<float>(read) == value) return read;
  }
  return value;
}

std::string FieldLimits::Describe() const {
  const auto text = [](double v) {
    std::string t = Json(v).dump();
    if (t.ends_with(".0")) t.resize(t.size() - 2);
    return t;
  };
  const bool hasLow = low != -std::numeric_limits<double>::infinity();
  const bool hasHigh = high != std::numeric_limits<double>::infinity();
  // An exclusive low bound cannot use the "0 to 1" form, which reads as inclusive; above 0 with a
  // high of 5 becomes "above 0 and 5 or less".
  if (hasLow && hasHigh && !lowExclusive) return text(low) + " to " + text(high);
  std::string out;
  if (hasLow) out = lowExclusive ? "above " + text(low) : text(low) + " or more";
  if (hasHigh) out += (out.empty() ? "" : " and ") + text(high) + " or less";
  return out;
}

}  // namespace engine
