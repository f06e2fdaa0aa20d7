#pragma once
// Method tables: the methods a behaviour type answers by name, for delayed calls
// (Behaviour::CallLater).
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Behaviour;

// The methods a behaviour type answers by name (delayed calls).
class MethodTable {
 public:
  using Invoker = std::function<void(Behaviour&)>;

  MethodTable() = default;
  template <class T>
  static MethodTable Of(std::initializer_list<std::pair<std::string_view, void (T::*)()>> methods) {
    MethodTable table;
    for (const auto& entry : methods) {
      // A plain copy, not a structured binding: clang 14 cannot capture a binding.
      void (T::*method)() = entry.second;
      table.entries_.push_back({std::string(entry.first), [method](Behaviour& b) { (static_cast<T&>(b).*method)(); }});
    }
    return table;
  }
  [[nodiscard]] const Invoker* Find(std::string_view name) const {
    for (const auto& e : entries_) {
      if (e.name == name) return &e.invoke;
    }
    return nullptr;
  }

 private:
  struct Entry {
    std::string name;
    Invoker invoke;
  };
  std::vector<Entry> entries_;
};

}  // namespace engine
