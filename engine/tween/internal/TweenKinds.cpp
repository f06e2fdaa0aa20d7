#include "engine/tween/internal/TweenKinds.h"

#include <algorithm>
#include <numbers>

#include "engine/base/Random.h"
#include "engine/tween/TweenManager.h"

namespace engine::detail {

namespace {

// Whole turns repeat: fmod keeps incremental loops of rotations small and exact.
double WrapTurns(double degrees) { return std::fmod(degrees, 360.0); }

glm::dvec3 WrapTurns(glm::dvec3 degrees) {
  return {std::fmod(degrees.x, 360.0), std::fmod(degrees.y, 360.0), std::fmod(degrees.z, 360.0)};
}

}  // namespace

// VectorTween -----------------------------------------------------------------------

Vec3 VectorTween::Read() const {
  switch (property) {
    case Property::Position: return transform->position();
    case Property::LocalPosition: return transform->localPosition();
    case Property::LocalScale: return transform->localScale();
  }
  return {};
}

void VectorTween::Write(Vec3 value) const {
  switch (property) {
    case Property::Position: transform->SetPosition(value); break;
    case Property::LocalPosition: transform->SetLocalPosition(value); break;
    case Property::LocalScale: transform->SetLocalScale(value); break;
  }
}

void VectorTween::Capture() {
  const glm::dvec3 now(Read());
  const glm::dvec3 goal(target);
  start_ = now;
  change_ = relative ? goal : goal - now;
  if (axis >= 0) {
    const double one = change_[axis];
    change_ = glm::dvec3(0.0);
    change_[axis] = one;
  }
}

void VectorTween::Apply(float eased, std::int64_t cycle) {
  const glm::dvec3 v = start_ + change_ * (static_cast<double>(cycle) + eased);
  Vec3 out(snapping ? glm::round(v) : v);
  if (axis >= 0) {
    // Only this axis: other tweens may be moving the others.
    Vec3 now = Read();
    now[axis] = out[axis];
    out = now;
  }
  Write(out);
}

// RotationTween ---------------------------------------------------------------------

void RotationTween::Capture() {
  start_ = world ? transform->rotation() : transform->localRotation();
  wrappedCycle_ = 0;
  wrappedTurn_ = 0;
  wrappedEuler_ = glm::dvec3(0.0);
  switch (kind) {
    case Kind::ToShortest: {
      const Vec3 goal = relative ? EulerFromQuat(start_) + euler : euler;
      Quat delta = glm::normalize(QuatFromEuler(goal) * glm::inverse(start_));
      if (delta.w < 0) delta = -delta;  // the short way round
      const double w = std::clamp(static_cast<double>(delta.w), -1.0, 1.0);
      turn_ = glm::degrees(2.0 * std::acos(w));
      const Vec3 v(delta.x, delta.y, delta.z);
      axis_ = glm::length(v) > 1e-7f ? glm::normalize(v) : Vec3(0, 1, 0);
      unitAxis_ = glm::normalize(axis_);
      break;
    }
    case Kind::ToBeyond360:
      startEuler_ = glm::dvec3(EulerFromQuat(start_));
      changeEuler_ = relative ? glm::dvec3(euler) : glm::dvec3(euler) - startEuler_;
      break;
    case Kind::ByAngle:
      turn_ = angle;
      axis_ = glm::length(axis) > 1e-7f ? glm::normalize(axis) : Vec3(0, 1, 0);
      unitAxis_ = glm::normalize(axis_);
      break;
  }
}

void RotationTween::Apply(float eased, std::int64_t cycle) {
  // Earlier incremental loops only add whole multiples of the change: reduced modulo
  // full turns, they keep the angles small and exact however many loops have run.
  if (cycle != wrappedCycle_) {
    const auto k = static_cast<double>(cycle);
    wrappedCycle_ = cycle;
    if (kind == Kind::ToBeyond360) {
      wrappedEuler_ = WrapTurns(changeEuler_ * k);
    } else {
      wrappedTurn_ = WrapTurns(turn_ * k);
    }
  }
  Quat q;
  if (kind == Kind::ToBeyond360) {
    glm::dvec3 angles = startEuler_ + changeEuler_ * static_cast<double>(eased);
    if (cycle != 0) angles += wrappedEuler_;
    q = QuatFromEuler(Vec3(angles));
  } else {
    // A turn about a fixed axis of the parent's (or the world's) space, the axis
    // normalised once; spins in step share the turn worked out last.
    double degrees = turn_ * eased;
    if (cycle != 0) degrees += wrappedTurn_;
    q = manager->turns().Of(glm::radians(static_cast<float>(degrees)), unitAxis_, start_);
  }
  if (world) {
    transform->SetRotation(q);
  } else {
    transform->SetLocalRotation(q);
  }
}

// JumpTween -------------------------------------------------------------------------

void JumpTween::Capture() {
  start_ = glm::dvec3(world ? transform->position() : transform->localPosition());
  change_ = relative ? glm::dvec3(target) : glm::dvec3(target) - start_;
}

void JumpTween::Apply(float eased, std::int64_t cycle) {
  const double p = eased;
  glm::dvec3 v = start_ + change_ * (static_cast<double>(cycle) + p);
  if (p > 0 && p < 1) {
    const double phase = p * std::max(1, jumps);
    const double u = phase - std::floor(phase);
    v.y += static_cast<double>(power) * 4.0 * u * (1.0 - u);
  }
  const Vec3 out(snapping ? glm::round(v) : v);
  if (world) {
    transform->SetPosition(out);
  } else {
    transform->SetLocalPosition(out);
  }
}

// ShakeTween ------------------------------------------------------------------------

namespace {

constexpr int kMaxShakes = 1000;  // a content typo must not ask for a huge table

Vec3 RandomDirection(Random& random) {
  const float z = random.Range(-1.0f, 1.0f);
  const float phi = random.Range(0.0f, 2.0f * std::numbers::pi_v<float>);
  const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return {r * std::cos(phi), r * std::sin(phi), z};
}

// Roughly the opposite of `previous`: turned away from it by up to `randomness` degrees.
Vec3 NextDirection(Vec3 previous, float randomness, Random& random) {
  const Vec3 base = -previous;
  Vec3 axis = glm::cross(base, RandomDirection(random));
  if (glm::length(axis) < 1e-4f) axis = glm::cross(base, std::abs(base.x) < 0.9f ? Vec3(1, 0, 0) : Vec3(0, 1, 0));
  const float angle = random.Range(-randomness, randomness);
  return glm::normalize(AngleAxis(angle, axis) * base);
}

}  // namespace

void ShakeTween::Capture() {
  start_ = transform->localRotation();
  const int count = std::clamp(vibrato, 1, kMaxShakes);
  points_.resize(static_cast<std::size_t>(count));
  Random& random = manager->random();
  Vec3 direction = RandomDirection(random);
  for (int i = 0; i < count; ++i) {
    if (i > 0) direction = NextDirection(direction, std::clamp(randomness, 0.0f, 180.0f), random);
    const float fade = fadeOut ? static_cast<float>(count - i) / static_cast<float>(count) : 1.0f;
    points_[static_cast<std::size_t>(i)] = direction * strength * fade;
  }
}

void ShakeTween::Apply(float eased, std::int64_t /*cycle*/) {
  // count + 1 equal legs: out to each offset in turn, then back to the start.
  const auto count = static_cast<int>(points_.size());
  const float along = std::clamp(eased, 0.0f, 1.0f) * static_cast<float>(count + 1);
  const int leg = std::min(static_cast<int>(along), count);
  const float f = along - static_cast<float>(leg);
  const Vec3 from = leg == 0 ? Vec3(0.0f) : points_[static_cast<std::size_t>(leg - 1)];
  const Vec3 to = leg < count ? points_[static_cast<std::size_t>(leg)] : Vec3(0.0f);
  const Vec3 offset = glm::mix(from, to, f);
  transform->SetLocalRotation(start_ * QuatFromEuler(offset));
}

}  // namespace engine::detail
