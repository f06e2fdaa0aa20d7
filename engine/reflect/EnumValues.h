#pragma once
// The names of an enumeration's values, for content: a number that names none of them
// is an error, and `ledgerdash types` lists them. Specialise it in the header that
// declares the enumeration, so that every unit describing a field of it sees the names:
//
//   template <> struct engine::EnumValues<FollowSpace> {
//     static constexpr EnumValue values[] = {{0, "World"}, {1, "Target"}};
//   };
// An enumeration without one takes any number of its type's range.
#include <cstdint>
#include <string_view>

namespace engine {

struct EnumValue {
  std::int64_t value;
  std::string_view name;
};
template <class E>
struct EnumValues {};

}  // namespace engine
