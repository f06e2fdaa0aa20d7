#pragma once
// Methods with one int argument that content may call by name (a button with an
// argument). The engine's delayed calls by name take no argument; a behaviour type
// lists the methods that take an int here:
//
//   const bool kMethods = engine::ui::RegisterIntMethods<Shop>({{"AddCoins", &Shop::AddCoins}});
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>

#include "engine/scene/Behaviour.h"

namespace engine::ui {

using IntInvoker = std::function<void(Behaviour&, std::int32_t)>;

// Adds a method of the behaviour type `type`; false when the name is taken for it.
bool AddIntMethod(std::type_index type, std::string_view name, IntInvoker invoke);

template <class T>
bool RegisterIntMethods(std::initializer_list<std::pair<std::string_view, void (T::*)(std::int32_t)>> methods) {
  bool added = true;
  for (const auto& entry : methods) {
    auto method = entry.second;
    added = AddIntMethod(typeid(T), entry.first,
                         [method](Behaviour& b, std::int32_t value) { (static_cast<T&>(b).*method)(value); }) &&
            added;
  }
  return added;
}

// Calls the int method `name` of the behaviour's own type; an unknown name logs
// `No method named "<name>" taking an int on <Type>` and returns false.
bool CallWithInt(Behaviour& behaviour, std::string_view name, std::int32_t value);

}  // namespace engine::ui
