#include "engine/physics/Physics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/scene/World.h"

namespace engine {

namespace {

struct OrientedBox {
  Vec3 center;
  Vec3 axes[3];
  Vec3 half;
};

OrientedBox WorldBox(const BoxCollider& box) {
  const Transform& t = box.transform();
  const Quat r = t.rotation();
  const Vec3 s = glm::abs(t.lossyScale());
  return {t.TransformPoint(box.center),
          {r * Vec3(1, 0, 0), r * Vec3(0, 1, 0), r * Vec3(0, 0, 1)},
          0.5f * glm::abs(box.size) * s};
}

Vec3 ClosestOnBox(const OrientedBox& b, Vec3 point) {
  const Vec3 d = point - b.center;
  Vec3 result = b.center;
  for (int i = 0; i < 3; ++i) {
    const float distance = std::clamp(glm::dot(d, b.axes[i]), -b.half[i], b.half[i]);
    result += distance * b.axes[i];
  }
  return result;
}

// Separating axis test of two oriented boxes.
bool BoxesOverlap(const OrientedBox& a, const OrientedBox& b) {
  const Vec3 t = b.center - a.center;
  auto separated = [&](Vec3 axis) {
    const float length = glm::length(axis);
    if (length < 1e-6f) return false;
    axis /= length;
    float ra = 0;
    float rb = 0;
    for (int i = 0; i < 3; ++i) {
      ra += a.half[i] * std::abs(glm::dot(a.axes[i], axis));
      rb += b.half[i] * std::abs(glm::dot(b.axes[i], axis));
    }
    return std::abs(glm::dot(t, axis)) > ra + rb;
  };
  for (const Vec3& axis : a.axes) {
    if (separated(axis)) return false;
  }
  for (const Vec3& axis : b.axes) {
    if (separated(axis)) return false;
  }
  for (const Vec3& u : a.axes) {
    for (const Vec3& v : b.axes) {
      if (separated(glm::cross(u, v))) return false;
    }
  }
  return true;
}

}  // namespace

Physics::Shape Physics::WorldShape(const Collider& collider) {
  Shape shape;
  if (collider.shape() == ColliderShape::Sphere) {
    const auto& sphere = static_cast<const SphereCollider&>(collider);
    shape.kind = Shape::Kind::Sphere;
    shape.centre = sphere.WorldCenter();
    shape.radius = sphere.WorldRadius();
    shape.lo = shape.centre - Vec3(shape.radius);
    shape.hi = shape.centre + Vec3(shape.radius);
    return shape;
  }
  if (collider.shape() == ColliderShape::Box) {
    const OrientedBox b = WorldBox(static_cast<const BoxCollider&>(collider));
    shape.kind = Shape::Kind::Box;
    shape.centre = b.center;
    Vec3 extent(0.0f);
    for (int i = 0; i < 3; ++i) {
      shape.axes[i] = b.axes[i];
      extent += glm::abs(b.axes[i]) * b.half[i];
    }
    shape.half = b.half;
    shape.lo = b.center - extent;
    shape.hi = b.center + extent;
    return shape;
  }
  // A shape the broad phase does not know meets everything.
  const float huge = std::numeric_limits<float>::max();
  shape.lo = Vec3(-huge);
  shape.hi = Vec3(huge);
  return shape;
}

inline bool Physics::SameInputs(const Collider& collider, const KeptShape& kept) {
  if (kept.kind != collider.shape()) return false;
  switch (collider.shape()) {
    case ColliderShape::Sphere: {
      const auto& sphere = static_cast<const SphereCollider&>(collider);
      return SameBits(kept.center, sphere.center) && SameBits(kept.radius, sphere.radius);
    }
    case ColliderShape::Box: {
      const auto& box = static_cast<const BoxCollider&>(collider);
      return SameBits(kept.center, box.center) && SameBits(kept.size, box.size);
    }
    case ColliderShape::Other: return false;
  }
  return false;
}

inline bool Physics::KeptStillHolds(const Collider& collider, const KeptShape& kept, std::uint64_t stamp) {
  return kept.stamp == stamp && SameInputs(collider, kept);
}

void Physics::KeepInputs(const Collider& collider, KeptShape& kept, std::uint64_t stamp) {
  if (collider.shape() == ColliderShape::Sphere) {
    const auto& sphere = static_cast<const SphereCollider&>(collider);
    kept.center = sphere.center;
    kept.radius = sphere.radius;
  } else if (collider.shape() == ColliderShape::Box) {
    const auto& box = static_cast<const BoxCollider&>(collider);
    kept.center = box.center;
    kept.size = box.size;
  }
  kept.kind = collider.shape();
  kept.stamp = stamp;
}

const Physics::Shape& Physics::RefreshKept(const Collider& collider, KeptShape& kept, std::uint64_t stamp) {
  KeepInputs(collider, kept, stamp);
  kept.exact = true;
  kept.shape = WorldShape(collider);
  return kept.shape;
}

bool Physics::RefreshNear(const Collider& collider, KeptShape& kept, std::uint64_t stamp) {
  // A sphere around the object's world position: the shape's centre lies within
  // `offset` of the object's position before the ancestors stretch it (by at most the
  // product of their largest scales), and its bounds within `reach` (its world
  // half-diagonal or radius) of that centre, however the object is turned.
  const Transform& t = collider.transform();
  const Vec3 scale = glm::abs(t.lossyScale());
  float offset = 0;
  float reach = 0;
  if (collider.shape() == ColliderShape::Box) {
    const auto& box = static_cast<const BoxCollider&>(collider);
    offset = glm::length(t.localScale() * box.center);
    reach = glm::length(0.5f * glm::abs(box.size) * scale);
  } else if (collider.shape() == ColliderShape::Sphere) {
    const auto& sphere = static_cast<const SphereCollider&>(collider);
    offset = glm::length(t.localScale() * sphere.center);
    reach = std::abs(sphere.radius) * std::max({scale.x, scale.y, scale.z});
  } else {
    return false;
  }
  const Transform* parent = t.parent();
  const std::uint64_t parentStamp = parent ? parent->placementStamp() : 0;
  if (kept.parentStamp != parentStamp || parentStamp == 0) {
    kept.parentStamp = parentStamp;
    kept.pathGain = 1;
    kept.pathBase = 0;
    kept.pathDepth = 0;
    for (const Transform* p = parent; p; p = p->parent()) {
      const Vec3 s = glm::abs(p->localScale());
      const float most = std::max({s.x, s.y, s.z});
      kept.pathGain *= most;
      kept.pathBase = glm::length(p->localPosition()) + most * kept.pathBase;
      kept.pathDepth += 1;
    }
  }
  Vec3 centre = t.localPosition();
  if (parent) {
    const Mat4 m = parent->localToWorld();
    centre = Vec3(m[3]) + Vec3(m[0]) * centre.x + Vec3(m[1]) * centre.y + Vec3(m[2]) * centre.z;
  }
  // Rounding: the exact shape and this bound are each off by a few float steps of the
  // largest value met on the way up the chain, which `size` bounds.
  const float size = kept.pathBase + kept.pathGain * (glm::length(t.localPosition()) + offset);
  const float r = kept.pathGain * offset + reach + 1e-4f * (kept.pathDepth + 1) * (size + reach);
  KeepInputs(collider, kept, stamp);
  kept.exact = false;
  kept.nearCentre = centre;
  kept.nearRadius = r;
  kept.nearLo = centre - Vec3(r);
  kept.nearHi = centre + Vec3(r);
  kept.nearFrom = t.localPosition();
  kept.nearScale = t.localScale();
  return true;
}

inline bool Physics::ApartFromBodies(Vec3 lo, Vec3 hi, std::span<const Shape* const> bodies) {
  // Written so that a NaN anywhere proves nothing.
  for (const Shape* b : bodies) {
    const Shape& body = *b;
    const bool apart = body.lo.x > hi.x || body.lo.y > hi.y || body.lo.z > hi.z || body.hi.x < lo.x ||
                       body.hi.y < lo.y || body.hi.z < lo.z;
    if (!apart) return false;
  }
  return true;
}

bool Physics::FarFromBodies(const Collider& collider, KeptShape& kept, std::uint64_t stamp,
                            std::span<const Shape* const> bodies) {
  const Transform& t = collider.transform();
  const Transform* parent = t.parent();
  if (!kept.exact && SameInputs(collider, kept) && SameBits(t.localScale(), kept.nearScale) &&
      kept.parentStamp == (parent ? parent->placementStamp() : 0)) {
    // Only moved or turned in its parent since the sphere was worked out: the sphere
    // grown by that distance, stretched by the ancestors (and a little more for rounding
    // on the longer way up) still holds it.
    const float moved = kept.pathGain * glm::length(t.localPosition() - kept.nearFrom);
    const float r = kept.nearRadius + moved * (1 + 1e-4f * (kept.pathDepth + 1));
    if (ApartFromBodies(kept.nearCentre - Vec3(r), kept.nearCentre + Vec3(r), bodies)) return true;
  }
  return RefreshNear(collider, kept, stamp) && ApartFromBodies(kept.nearLo, kept.nearHi, bodies);
}

// Inline here, where it is used every frame for every collider: most shapes are kept.
inline const Physics::Shape& Physics::KeptWorldShape(const Collider& collider, KeptShape& kept) {
  const std::uint64_t stamp = collider.transform().placementStamp();
  return KeptStillHolds(collider, kept, stamp) && kept.exact ? kept.shape : RefreshKept(collider, kept, stamp);
}

bool Physics::ShapesOverlap(const Shape& a, const Shape& b, const Collider& ca, const Collider& cb) {
  using Kind = Shape::Kind;
  auto box = [](const Shape& s) { return OrientedBox{s.centre, {s.axes[0], s.axes[1], s.axes[2]}, s.half}; };
  if (a.kind == Kind::Sphere && b.kind == Kind::Sphere) {
    const float r = a.radius + b.radius;
    const Vec3 d = a.centre - b.centre;
    return glm::dot(d, d) <= r * r;
  }
  if ((a.kind == Kind::Sphere && b.kind == Kind::Box) || (a.kind == Kind::Box && b.kind == Kind::Sphere)) {
    const Shape& sphere = a.kind == Kind::Sphere ? a : b;
    const Shape& other = a.kind == Kind::Sphere ? b : a;
    const Vec3 d = ClosestOnBox(box(other), sphere.centre) - sphere.centre;
    return glm::dot(d, d) <= sphere.radius * sphere.radius;
  }
  if (a.kind == Kind::Box && b.kind == Kind::Box) return BoxesOverlap(box(a), box(b));
  return Overlaps(ca, cb);
}

Vec3 BoxCollider::ClosestPoint(Vec3 point) const { return ClosestOnBox(WorldBox(*this), point); }

Vec3 SphereCollider::WorldCenter() const { return transform().TransformPoint(center); }

float SphereCollider::WorldRadius() const {
  const Vec3 s = glm::abs(transform().lossyScale());
  return radius * std::max({s.x, s.y, s.z});
}

Vec3 SphereCollider::ClosestPoint(Vec3 point) const {
  const Vec3 c = WorldCenter();
  const Vec3 d = point - c;
  const float distance = glm::length(d);
  const float r = WorldRadius();
  if (distance <= r) return point;
  return c + d * (r / distance);
}

bool Overlaps(const Collider& a, const Collider& b) {
  auto asSphere = [](const Collider& c) {
    return c.shape() == ColliderShape::Sphere ? static_cast<const SphereCollider*>(&c) : nullptr;
  };
  auto asBox = [](const Collider& c) {
    return c.shape() == ColliderShape::Box ? static_cast<const BoxCollider*>(&c) : nullptr;
  };
  const auto* sa = asSphere(a);
  const auto* sb = asSphere(b);
  if (sa && sb) {
    const float r = sa->WorldRadius() + sb->WorldRadius();
    const Vec3 d = sa->WorldCenter() - sb->WorldCenter();
    return glm::dot(d, d) <= r * r;
  }
  if (sa || sb) {
    const SphereCollider& sphere = sa ? *sa : *sb;
    const Collider& other = sa ? b : a;
    const Vec3 c = sphere.WorldCenter();
    const Vec3 d = other.ClosestPoint(c) - c;
    return glm::dot(d, d) <= sphere.WorldRadius() * sphere.WorldRadius();
  }
  const auto* ba = asBox(a);
  const auto* bb = asBox(b);
  return ba && bb && BoxesOverlap(WorldBox(*ba), WorldBox(*bb));
}

std::uint64_t Physics::KeyOf(const Collider* a, const Collider* b) {
  // Pointers of live colliders are unique; the pair's order is fixed by address.
  auto x = reinterpret_cast<std::uintptr_t>(a);
  auto y = reinterpret_cast<std::uintptr_t>(b);
  if (x > y) std::swap(x, y);
  return static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint64_t>(y);
}

bool Physics::BoundsApart(const Shape& sa, const Shape& sb) {
  return sb.lo.x > sa.hi.x || sb.lo.y > sa.hi.y || sb.lo.z > sa.hi.z || sb.hi.x < sa.lo.x || sb.hi.y < sa.lo.y ||
         sb.hi.z < sa.lo.z;
}

bool Physics::Meet(const Shape& sa, const Shape& sb, const Collider& a, const Collider& b, bool eitherBody) {
  if (BoundsApart(sa, sb)) return false;
  if (!a.isTrigger && !b.isTrigger) return false;
  // Two volumes without a body never meet: the level's static volumes may touch.
  if (!eitherBody) return false;
  if (&a.object() == &b.object()) return false;
  return ShapesOverlap(sa, sb, a, b);
}

void Physics::TestPair(std::uint32_t i, std::uint32_t j) {
  if (Meet(*shapes_[i], *shapes_[j], *colliders_[i], *colliders_[j], withBody_[i] || withBody_[j])) {
    pairs_.push_back(i < j ? std::pair{i, j} : std::pair{j, i});
  }
}

void Physics::SweepPairs() {
  // Broad phase: world bounds swept along the axis on which the colliders spread most
  // (a level runs along its track); only pairs whose bounds meet are tested exactly.
  order_.clear();
  Vec3 lowest(std::numeric_limits<float>::max());
  Vec3 highest(-std::numeric_limits<float>::max());
  for (std::uint32_t i = 0; i < shapes_.size(); ++i) {
    const Shape& b = *shapes_[i];
    order_.push_back(i);
    const Vec3 centre = b.kind == Shape::Kind::Other ? Vec3(0.0f) : 0.5f * (b.lo + b.hi);
    lowest = glm::min(lowest, centre);
    highest = glm::max(highest, centre);
  }
  const Vec3 spread = highest - lowest;
  const int axis = spread.z >= spread.x && spread.z >= spread.y ? 2 : (spread.x >= spread.y ? 0 : 1);
  auto before = [this, axis](std::uint32_t a, std::uint32_t b) {
    const float la = shapes_[a]->lo[axis];
    const float lb = shapes_[b]->lo[axis];
    return la < lb || (la == lb && a < b);
  };
  if (axis == sweepAxis_ && colliders_ == lastColliders_ && sweepOrder_.size() == order_.size()) {
    // The same colliders as last frame, most of them where they were: last frame's
    // order is nearly sorted, and insertion sort finishes it in about one pass.
    order_.swap(sweepOrder_);
    for (std::size_t k = 1; k < order_.size(); ++k) {
      const std::uint32_t moving = order_[k];
      std::size_t at = k;
      while (at > 0 && before(moving, order_[at - 1])) {
        order_[at] = order_[at - 1];
        --at;
      }
      order_[at] = moving;
    }
  } else {
    std::sort(order_.begin(), order_.end(), before);
  }
  sweepAxis_ = axis;
  lastColliders_ = colliders_;
  sweepOrder_ = order_;
  for (std::size_t m = 0; m < order_.size(); ++m) {
    const std::uint32_t i = order_[m];
    const float top = shapes_[i]->hi[axis];
    for (std::size_t n = m + 1; n < order_.size(); ++n) {
      const std::uint32_t j = order_[n];
      if (shapes_[j]->lo[axis] > top) break;
      TestPair(i, j);
    }
  }
}

void Physics::DetectTriggers() {
  // Only pairs whose colliders still exist count as touching since the last frame.
  previousKeys_.clear();
  for (const Contact& c : contacts_) {
    if (c.a && c.b) previousKeys_.push_back(KeyOf(c.a.get(), c.b.get()));
  }
  std::sort(previousKeys_.begin(), previousKeys_.end());
  GatherIfChanged();
  pairs_.clear();
  bodied_.clear();
  for (const std::uint32_t k : shownBodied_) {
    if (shownColliders_[k]->enabled) bodied_.push_back(k);
  }
  // Only pairs with a body can meet. A level has a body or two: each is tested against
  // every other collider as that collider's kept shape is checked, in one pass over the
  // shown colliders. With many bodies a sweep finds the candidates instead.
  const std::vector<Collider*>* paired = &shownColliders_;
  if (bodied_.size() <= kBodiesTestedAlone) {
    lastColliders_.clear();  // the sweep's order kept from an earlier frame is stale now
    std::array<const Shape*, kBodiesTestedAlone> bodyShapes{};
    for (std::size_t k = 0; k < bodied_.size(); ++k) {
      bodyShapes[k] = &KeptWorldShape(*shownColliders_[bodied_[k]], shownShapes_[bodied_[k]]);
    }
    const std::span<const Shape* const> bodies(bodyShapes.data(), bodied_.size());
    // Nothing in the pass changes the lists: their sizes are read once.
    const std::uint32_t count = static_cast<std::uint32_t>(shownColliders_.size());
    for (std::uint32_t j = 0; j < count; ++j) {
      const Collider& b = *shownColliders_[j];
      if (!b.enabled) continue;
      // A moved collider far from every body is left with its old shape: it cannot meet
      // one this frame, and its shape is worked out from its placement when it may.
      KeptShape& kept = shownShapes_[j];
      const std::uint64_t stamp = b.transform().placementStamp();
      const bool holds = KeptStillHolds(b, kept, stamp);
      if (holds && !kept.exact) {
        if (ApartFromBodies(kept.nearLo, kept.nearHi, bodies)) continue;
      } else if (!holds && !shownWithBody_[j] && FarFromBodies(b, kept, stamp, bodies)) {
        continue;
      }
      const Shape& shape = holds && kept.exact ? kept.shape : RefreshKept(b, kept, stamp);
      for (std::size_t k = 0; k < bodies.size(); ++k) {
        const Shape& body = *bodies[k];
        if (BoundsApart(body, shape)) continue;  // most colliders are far from the bodies
        const std::uint32_t i = bodied_[k];
        if (j == i || (shownWithBody_[j] && j < i)) continue;  // two bodies: tested once
        if (Meet(body, shape, *shownColliders_[i], b, true)) {
          pairs_.push_back(i < j ? std::pair{i, j} : std::pair{j, i});
        }
      }
    }
  } else {
    colliders_.clear();
    withBody_.clear();
    shapes_.clear();
    for (std::size_t k = 0; k < shownColliders_.size(); ++k) {
      if (!shownColliders_[k]->enabled) continue;
      colliders_.push_back(shownColliders_[k]);
      withBody_.push_back(shownWithBody_[k]);
      shapes_.push_back(&KeptWorldShape(*shownColliders_[k], shownShapes_[k]));
    }
    SweepPairs();
    paired = &colliders_;
  }
  // Pairs in the order of the colliders in the scenes, so that events keep that order.
  std::sort(pairs_.begin(), pairs_.end());
  next_.clear();
  for (const auto& [i, j] : pairs_) next_.push_back({(*paired)[i], (*paired)[j]});

  // A behaviour that has not had its first-frame step yet (its object came this frame)
  // has it before the object hears of any trigger.
  auto ready = [this](Collider& a, Collider& b) {
    world_.RunFirstFrameStepsOf(a.object());
    if (b.IsAlive()) world_.RunFirstFrameStepsOf(b.object());
  };
  auto tell = [](Collider& self, Collider& other, bool entered) {
    // By index: a handler may add components to the object (destroyed ones stay
    // in place until the end of the frame).
    const Object& object = self.object();
    for (std::size_t i = 0; i < object.components().size(); ++i) {
      auto* b = ComponentCast<Behaviour>(object.components()[i].get());
      if (!b || !b->isActiveAndEnabled()) continue;
      if (entered) {
        b->OnTriggerEnter(other);
      } else {
        b->OnTriggerExit(other);
      }
    }
  };

  currentKeys_.clear();
  for (const Contact& c : next_) currentKeys_.push_back(KeyOf(c.a.get(), c.b.get()));
  std::sort(currentKeys_.begin(), currentKeys_.end());
  auto contains = [](const std::vector<std::uint64_t>& keys, std::uint64_t key) {
    return std::binary_search(keys.begin(), keys.end(), key);
  };
  // Leaving pairs first, in the order they began. A pair that ends because one side
  // was destroyed, hidden or switched off ends silently.
  auto takesPart = [](const Collider* c) { return c && c->IsAlive() && c->enabled && c->object().activeInHierarchy(); };
  for (const Contact& c : contacts_) {
    Collider* a = c.a.get();
    Collider* b = c.b.get();
    if (!takesPart(a) || !takesPart(b) || contains(currentKeys_, KeyOf(a, b))) continue;
    tell(*a, *b, false);
    if (c.a && c.b) tell(*b, *a, false);
  }
  std::vector<Contact>& current = scratch_;
  current.clear();
  for (const Contact& c : next_) {
    Collider* a = c.a.get();
    Collider* b = c.b.get();
    if (!a || !b) continue;
    if (!contains(previousKeys_, KeyOf(a, b))) {
      ready(*a, *b);
      if (!c.a || !c.b) continue;
      tell(*a, *b, true);
      if (c.a && c.b) tell(*b, *a, true);
    }
    current.push_back(c);
  }
  contacts_.swap(current);
}

}  // namespace engine

namespace engine {

void Physics::Step(float deltaSeconds) {
  Simulate(deltaSeconds);
  DetectTriggers();
}

void Physics::Simulate(float deltaSeconds) {
  if (!(fixedDeltaTime > 0) || !(deltaSeconds > 0)) return;
  accumulated_ += deltaSeconds;
  if (accumulated_ < fixedDeltaTime) return;
  CollectBodies();
  int steps = 0;
  while (accumulated_ >= fixedDeltaTime && steps < maxStepsPerFrame) {
    accumulated_ -= fixedDeltaTime;
    StepBodies(fixedDeltaTime);
    ++steps;
  }
  // Behind by more than a frame's worth of steps: drop the rest instead of catching up.
  if (accumulated_ >= fixedDeltaTime) accumulated_ = std::fmod(accumulated_, static_cast<double>(fixedDeltaTime));
}

bool Physics::CarriesBody(const Collider& collider) {
  // The body of the collider's own object, else of the nearest ancestor that has one.
  for (const Transform* t = &collider.transform(); t; t = t->parent()) {
    for (const auto& component : t->object().components()) {
      if (component->IsAlive() && ComponentCast<Rigidbody>(component.get())) return true;
    }
  }
  return false;
}

void Physics::GatherIfChanged() {
  if (gatheredVersion_ == world_.structureVersion()) return;
  gatheredVersion_ = world_.structureVersion();
  // The shapes kept for colliders that stay shown are carried over (most of them, in
  // the same order).
  keptColliders_.swap(shownColliders_);
  keptShapes_.swap(shownShapes_);
  std::size_t cursor = 0;
  shownColliders_.clear();
  shownWithBody_.clear();
  shownShapes_.clear();
  shownBodied_.clear();
  shownBodies_.clear();
  for (const auto& scene : world_.openScenes()) {
    for (const auto& object : scene->objects()) {
      if (!object->IsAlive() || !object->activeInHierarchy()) continue;
      for (const auto& component : object->components()) {
        if (!component->IsAlive()) continue;
        if (auto* c = ComponentCast<Collider>(component.get())) {
          const bool withBody = CarriesBody(*c);
          if (withBody) shownBodied_.push_back(static_cast<std::uint32_t>(shownColliders_.size()));
          shownColliders_.push_back(c);
          shownWithBody_.push_back(withBody ? 1 : 0);
          const KeptShape* carried = nullptr;
          for (std::size_t k = cursor; k < keptColliders_.size(); ++k) {
            if (keptColliders_[k] != c) continue;
            carried = &keptShapes_[k];
            cursor = k + 1;
            break;
          }
          if (carried) {
            shownShapes_.push_back(*carried);
          } else {
            shownShapes_.emplace_back();
          }
        } else if (auto* body = ComponentCast<Rigidbody>(component.get())) {
          shownBodies_.push_back(body);
        }
      }
    }
  }
}

void Physics::CollectBodies() {
  GatherIfChanged();
  bodies_ = shownBodies_;
}

void Physics::StepBodies(float stepSeconds) {
  for (Rigidbody* body : bodies_) {
    if (body->isKinematic) {
      body->pendingAcceleration_ = Vec3(0.0f);
      body->pendingVelocityChange_ = Vec3(0.0f);
      continue;
    }
    Vec3 acceleration = body->pendingAcceleration_;
    if (body->useGravity) acceleration += gravity;
    body->velocity += body->pendingVelocityChange_ + acceleration * stepSeconds;
    if (body->drag > 0) body->velocity *= 1.0f / (1.0f + body->drag * stepSeconds);
    body->pendingAcceleration_ = Vec3(0.0f);
    body->pendingVelocityChange_ = Vec3(0.0f);
    Transform& t = body->transform();
    t.SetPosition(t.position() + body->velocity * stepSeconds);
  }
}

}  // namespace engine
