/*
 * Keeps one process-wide list of int-taking methods, matched by exact type and name: registration
 * appends to it, and a call scans it in order and runs the stored invoker.
 */
#include "engine/ui/BoundMethods.h"

#include <memory>
#include <vector>

#include "engine/base/Log.h"

namespace engine::ui {

namespace {

struct Entry {
  std::type_index type;
  std::string name;
  IntInvoker invoke;
};

std::vector<Entry>& Entries() {
  static std::vector<Entry> entries;  // filled at static initialisation, read afterwards
  return entries;
}

}  // namespace

bool AddIntMethod(std::type_index type, std::string_view name, IntInvoker invoke) {
  for (const Entry& e : Entries()) {
    if (e.type == type && e.name == name) return false;
  }
  Entries().push_back({type, std::string(name), std::move(invoke)});
  return true;
}

bool CallWithInt(Behaviour& behaviour, std::string_view name, std::int32_t value) {
  // The type is the object's dynamic one, so a method registered for a base class is not found on
  // an object of a derived class.
  const std::type_index type(typeid(behaviour));
  for (const Entry& e : Entries()) {
    if (e.type == type && e.name == name) {
      e.invoke(behaviour, value);
      return true;
    }
  }
  LogError("No method named \"" + std::string(name) + "\" taking an int on " + std::string(behaviour.TypeName()));
  return false;
}

}  // namespace engine::ui
