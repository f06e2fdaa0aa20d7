#pragma once
// The kinds of tween: what each reads at its start and writes at every step.
// Internal to the tweening library; the factories in Tweens.h build them.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/MathUtil.h"
#include "engine/scene/Transform.h"
#include "engine/tween/internal/TweenCore.h"

namespace engine {

// How a rotation tween reaches Euler angles.
enum class RotateMode {
  Shortest,   // the shortest way to the target orientation
  Beyond360,  // the Euler angles themselves are tweened: (0, 360, 0) is a full turn
};

namespace detail {

// Position (world or local) or local scale, all three axes or one.
class VectorTween final : public TweenCore {
 public:
  VectorTween() { direct_ = Direct::Vector; }
  enum class Property : std::uint8_t { Position, LocalPosition, LocalScale };
  Transform* transform = nullptr;
  Property property = Property::LocalPosition;
  int axis = -1;  // 0, 1, 2 for one axis; -1 for all
  Vec3 target{0.0f};

 protected:
  void Capture() override;
  void Apply(float eased, std::int64_t cycle) override;
  void ClearKind() override { transform = nullptr; }

 private:
  friend class TweenCore;
  [[nodiscard]] Vec3 Read() const;
  void Write(Vec3 value) const;
  glm::dvec3 start_{0.0};
  glm::dvec3 change_{0.0};
};

// Rotation (world or local): to Euler angles, or by an angle about an axis.
class RotationTween final : public TweenCore {
 public:
  RotationTween() { direct_ = Direct::Rotation; }
  enum class Kind : std::uint8_t { ToShortest, ToBeyond360, ByAngle };
  Transform* transform = nullptr;
  bool world = false;
  Kind kind = Kind::ToShortest;
  Vec3 euler{0.0f};  // ToShortest, ToBeyond360
  float angle = 0;   // ByAngle, degrees
  Vec3 axis{0, 1, 0};

 protected:
  void Capture() override;
  void Apply(float eased, std::int64_t cycle) override;
  void ClearKind() override { transform = nullptr; }

 private:
  friend class TweenCore;
  Quat start_ = kIdentityRotation;
  glm::dvec3 startEuler_{0.0};
  glm::dvec3 changeEuler_{0.0};
  double turn_ = 0;  // degrees about axis_
  Vec3 axis_{0, 1, 0};
  Vec3 unitAxis_{0, 1, 0};  // axis_ normalised as AngleAxis does, once per start
  // The whole turns of the incremental loops before `wrappedCycle_`, reduced: they
  // change only when a loop ends.
  std::int64_t wrappedCycle_ = 0;
  double wrappedTurn_ = 0;
  glm::dvec3 wrappedEuler_{0.0};
};

// Jumps to a position: the straight way there plus `jumps` arcs that each rise
// `power` above the straight line at their middle.
class JumpTween final : public TweenCore {
 public:
  Transform* transform = nullptr;
  bool world = true;
  Vec3 target{0.0f};
  float power = 1;
  int jumps = 1;

 protected:
  void Capture() override;
  void Apply(float eased, std::int64_t cycle) override;
  void ClearKind() override { transform = nullptr; }

 private:
  glm::dvec3 start_{0.0};
  glm::dvec3 change_{0.0};
};

// Shakes the local rotation: `vibrato` turns to random offsets (up to `strength`
// degrees on each axis, each roughly opposite the one before, within `randomness`
// degrees), then back to the start rotation. The offsets are drawn from the
// engine's random generator when the shake starts.
class ShakeTween final : public TweenCore {
 public:
  Transform* transform = nullptr;
  Vec3 strength{90.0f};
  int vibrato = 10;
  float randomness = 90;
  bool fadeOut = true;

 protected:
  void Capture() override;
  void Apply(float eased, std::int64_t cycle) override;
  void ClearKind() override { transform = nullptr; }

 private:
  Quat start_ = kIdentityRotation;
  std::vector<Vec3> points_;  // keeps its capacity across reuse
};

// Arithmetic of the value types a value tween can carry.
template <class T>
struct ValueMath;
template <>
struct ValueMath<float> {
  using Acc = double;
  static Acc From(float v) { return v; }
  static float To(Acc v, bool snap) { return static_cast<float>(snap ? std::round(v) : v); }
};
template <>
struct ValueMath<double> {
  using Acc = double;
  static Acc From(double v) { return v; }
  static double To(Acc v, bool snap) { return snap ? std::round(v) : v; }
};
template <>
struct ValueMath<int> {
  using Acc = double;
  static Acc From(int v) { return v; }
  // Integers take the nearest whole value of the tweened number.
  static int To(Acc v, bool /*snap*/) {
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    const double r = std::round(v);
    return static_cast<int>(r < lo ? lo : (r > hi ? hi : r));
  }
};
template <>
struct ValueMath<Vec2> {
  using Acc = glm::dvec2;
  static Acc From(Vec2 v) { return Acc(v); }
  static Vec2 To(Acc v, bool snap) { return Vec2(snap ? glm::round(v) : v); }
};
template <>
struct ValueMath<Vec3> {
  using Acc = glm::dvec3;
  static Acc From(Vec3 v) { return Acc(v); }
  static Vec3 To(Acc v, bool snap) { return Vec3(snap ? glm::round(v) : v); }
};
template <>
struct ValueMath<Color> {
  using Acc = glm::dvec4;
  static Acc From(Color c) { return {c.r, c.g, c.b, c.a}; }
  static Color To(Acc v, bool /*snap*/) {
    return {static_cast<float>(v.r), static_cast<float>(v.g), static_cast<float>(v.b), static_cast<float>(v.a)};
  }
};

// Any value reached through a getter and a setter.
template <class T>
class ValueTween final : public TweenCore {
 public:
  using Math = ValueMath<T>;
  std::function<T()> getter;
  std::function<void(T)> setter;
  T target{};
  std::optional<T> from;  // an explicit start value instead of the getter's

 protected:
  void Capture() override {
    const T start = from ? *from : (getter ? getter() : T{});
    start_ = Math::From(start);
    const auto end = Math::From(target);
    change_ = relative ? end : end - start_;
  }
  void Apply(float eased, std::int64_t cycle) override {
    if (setter) setter(Math::To(start_ + change_ * (static_cast<double>(cycle) + eased), snapping));
  }
  void ClearKind() override {
    getter = nullptr;
    setter = nullptr;
    from.reset();
  }

 private:
  typename Math::Acc start_{};
  typename Math::Acc change_{};
};

}  // namespace detail
}  // namespace engine
