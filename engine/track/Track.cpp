#include "engine/track/Track.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/reflect/TypeRegistry.h"
#include "engine/track/internal/TrackAnchor.h"
#include "engine/track/internal/TrackScenery.h"

namespace engine {

namespace {

constexpr int kMinSamplesPerSegment = 4;
constexpr int kMaxSamplesPerSegment = 512;
constexpr int kEdgesPerLeaf = 4;
constexpr float kDefaultSpacing = 0.1f;
constexpr float kSamePoint = 1e-5f;

// One segment between two control points as a cubic Hermite curve over u in 0..1.
struct Segment {
  Vec3 p0, p1;  // ends
  Vec3 m0, m1;  // tangents, already scaled to the segment
  Vec3 up0, up1;
};

Vec3 HermitePosition(const Segment& s, float u) {
  const float u2 = u * u;
  const float u3 = u2 * u;
  return (2 * u3 - 3 * u2 + 1) * s.p0 + (u3 - 2 * u2 + u) * s.m0 + (-2 * u3 + 3 * u2) * s.p1 + (u3 - u2) * s.m1;
}

Vec3 HermiteDerivative(const Segment& s, float u) {
  const float u2 = u * u;
  return (6 * u2 - 6 * u) * s.p0 + (3 * u2 - 4 * u + 1) * s.m0 + (-6 * u2 + 6 * u) * s.p1 + (3 * u2 - 2 * u) * s.m1;
}

// Centripetal knot interval between two points.
float Knot(Vec3 a, Vec3 b) { return std::max(std::sqrt(glm::length(b - a)), 1e-4f); }

// The tangent at p1 of the centripetal Catmull-Rom curve through p0, p1, p2.
Vec3 CentripetalTangent(Vec3 p0, Vec3 p1, Vec3 p2, float d01, float d12) {
  return (p1 - p0) / d01 - (p2 - p0) / (d01 + d12) + (p2 - p1) / d12;
}

Quat FrameRotation(Vec3 forward, Vec3 upHint) {
  Vec3 f = glm::length(forward) > 1e-8f ? glm::normalize(forward) : Vec3(0, 0, 1);
  Vec3 right = glm::cross(upHint, f);
  if (glm::length(right) < 1e-6f) {
    // Up along the track: any sideways direction will do; take the one nearest world x.
    right = glm::cross(std::abs(f.y) < 0.99f ? Vec3(0, 1, 0) : Vec3(0, 0, 1), f);
  }
  right = glm::normalize(right);
  const Vec3 up = glm::cross(f, right);
  return glm::normalize(glm::quat_cast(glm::mat3(right, up, f)));
}

float SafePercent(float percent) {
  if (!(percent >= 0.0f)) return 0.0f;  // negative or not a number
  return std::min(percent, 1.0f);
}

inline float BoxDistance2(Vec3 point, Vec3 lo, Vec3 hi) {
  const Vec3 d = glm::max(glm::max(lo - point, Vec3(0.0f)), point - hi);
  return glm::dot(d, d);
}

}  // namespace

struct Track::Tables {
  struct Sample {
    Vec3 position;
    float parameter;  // segment index + u
    float distance;   // from the start, along the sampled curve
  };
  struct Node {
    Vec3 lo, hi;
    std::uint32_t begin = 0;  // first edge (edge k joins samples k and k+1)
    std::uint32_t count = 0;  // edges of a leaf; 0 for an inner node
    std::uint32_t right = 0;  // inner node: index of the second child (the first follows it)
  };

  Mat4 placement{1.0f};
  std::uint64_t placementStamp = 0;  // the object's stamp when `placement` was last found current
  std::vector<Segment> segments;
  std::vector<Sample> samples;
  std::vector<Node> nodes;
  float length = 0;
  Vec3 singlePoint{0.0f};
  Quat singleRotation = kIdentityRotation;
  // The last projection: the runner and whoever steers it ask for the same point
  // more than once a frame. A pure function of the point and these tables.
  mutable bool projected = false;
  mutable Vec3 projectedPoint{0.0f};
  mutable TrackSample projection;
  // Where the last distance was found in `samples`: the next is usually there or just after.
  mutable std::size_t upperHint = 0;

  // A leaf's box holds its samples; an inner node's box holds its children's boxes: the
  // bounds of all its samples again (at most a zero's sign may differ, which no squared
  // distance to the box shows), found once per level of the tree instead of per node.
  std::uint32_t BuildNodes(std::uint32_t begin, std::uint32_t count) {
    const auto index = static_cast<std::uint32_t>(nodes.size());
    nodes.emplace_back();
    if (count <= kEdgesPerLeaf) {
      Vec3 lo(std::numeric_limits<float>::max());
      Vec3 hi(-std::numeric_limits<float>::max());
      for (std::uint32_t k = begin; k <= begin + count; ++k) {
        lo = glm::min(lo, samples[k].position);
        hi = glm::max(hi, samples[k].position);
      }
      nodes[index].lo = lo;
      nodes[index].hi = hi;
      nodes[index].begin = begin;
      nodes[index].count = count;
      return index;
    }
    const std::uint32_t half = count / 2;
    const std::uint32_t left = BuildNodes(begin, half);
    const std::uint32_t right = BuildNodes(begin + half, count - half);
    nodes[index].lo = glm::min(nodes[left].lo, nodes[right].lo);
    nodes[index].hi = glm::max(nodes[left].hi, nodes[right].hi);
    nodes[index].right = right;
    return index;
  }

  [[nodiscard]] TrackSample At(float parameter, float percent) const {
    const auto last = static_cast<float>(segments.size());
    parameter = std::clamp(parameter, 0.0f, last);
    auto i = static_cast<std::size_t>(parameter);
    if (i >= segments.size()) i = segments.size() - 1;
    const float u = parameter - static_cast<float>(i);
    const Segment& s = segments[i];
    const Vec3 up = glm::mix(s.up0, s.up1, u);
    return {HermitePosition(s, u), FrameRotation(HermiteDerivative(s, u), up), percent};
  }

  // The index of the first sample beyond `distance` (samples.size() for none), as
  // std::upper_bound finds it; the last answer and the one after are tried first.
  [[nodiscard]] std::size_t UpperIndex(float distance) const {
    const auto isUpper = [&](std::size_t i) {
      return (i == 0 || !(distance < samples[i - 1].distance)) &&
             (i == samples.size() || distance < samples[i].distance);
    };
    for (std::size_t i = upperHint; i <= upperHint + 1 && i <= samples.size(); ++i) {
      if (isUpper(i)) return upperHint = i;
    }
    const auto upper = std::upper_bound(samples.begin(), samples.end(), distance,
                                        [](float d, const Sample& s) { return d < s.distance; });
    return upperHint = static_cast<std::size_t>(upper - samples.begin());
  }

  [[nodiscard]] TrackSample AtDistance(float distance, float percent) const {
    // The first sample beyond `distance`; the curve between it and the one before
    // is taken as evenly spaced.
    const auto upper = samples.begin() + static_cast<std::ptrdiff_t>(UpperIndex(distance));
    if (upper == samples.begin()) return At(0.0f, percent);
    if (upper == samples.end()) return At(samples.back().parameter, percent);
    const Sample& a = *(upper - 1);
    const Sample& b = *upper;
    const float span = b.distance - a.distance;
    const float f = span > 0 ? (distance - a.distance) / span : 0.0f;
    return At(a.parameter + f * (b.parameter - a.parameter), percent);
  }
};

void from_json(const Json& json, TrackPoint& point) {
  auto vector = [](const Json& v) {
    if (!v.is_array() || v.size() != 3) throw FieldError("a track point's vectors are [x, y, z]");
    return Vec3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
  };
  if (json.is_array()) {
    point = TrackPoint{vector(json), Vec3(0, 1, 0)};
    return;
  }
  if (!json.is_object() || !json.contains("position")) {
    throw FieldError("a track point is [x, y, z] or {\"position\": [x, y, z], \"up\": [x, y, z]}");
  }
  point.position = vector(json["position"]);
  point.up = json.contains("up") ? vector(json["up"]) : Vec3(0, 1, 0);
}

Track::Track() = default;

Track::Track(const Track& other) : Component(other), points(other.points), sampleSpacing(other.sampleSpacing) {}

Track& Track::operator=(const Track& other) {
  if (this != &other) {
    points = other.points;
    sampleSpacing = other.sampleSpacing;
    tables_.reset();
  }
  return *this;
}

Track::~Track() = default;

void Track::SetPoints(std::vector<TrackPoint> newPoints) {
  points = std::move(newPoints);
  Rebuild();
}

void Track::Rebuild() { tables_.reset(); }

const Track::Tables& Track::Built() const {
  const std::uint64_t stamp = transform().placementStamp();
  if (tables_ && tables_->placementStamp == stamp) return *tables_;
  const Mat4 placement = transform().localToWorld();
  if (tables_ && tables_->placement == placement) {
    tables_->placementStamp = stamp;
    return *tables_;
  }
  auto tables = std::make_unique<Tables>();
  tables->placement = placement;
  tables->placementStamp = stamp;
  const Quat turn = transform().rotation();

  // World points, without repeats (a repeated point has no direction).
  std::vector<TrackPoint> world;
  world.reserve(points.size());
  for (const TrackPoint& p : points) {
    const Vec3 position = Vec3(placement * Vec4(p.position, 1.0f));
    Vec3 up = turn * p.up;
    up = glm::length(up) > 1e-8f ? glm::normalize(up) : Vec3(0, 1, 0);
    if (!world.empty() && glm::length(position - world.back().position) < kSamePoint) {
      world.back().up = up;
      continue;
    }
    world.push_back({position, up});
  }
  if (world.size() < 2) {
    tables->singlePoint = world.empty() ? transform().position() : world[0].position;
    tables->singleRotation = world.empty() ? turn : FrameRotation(turn * Vec3(0, 0, 1), world[0].up);
    tables_ = std::move(tables);
    return *tables_;
  }

  // Ends continue straight: a mirrored point before the first and after the last.
  const std::size_t n = world.size();
  auto pointAt = [&](std::ptrdiff_t i) {
    if (i < 0) return 2.0f * world[0].position - world[1].position;
    if (i >= static_cast<std::ptrdiff_t>(n)) return 2.0f * world[n - 1].position - world[n - 2].position;
    return world[static_cast<std::size_t>(i)].position;
  };
  tables->segments.reserve(n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const auto k = static_cast<std::ptrdiff_t>(i);
    const Vec3 p0 = pointAt(k - 1), p1 = pointAt(k), p2 = pointAt(k + 1), p3 = pointAt(k + 2);
    const float d01 = Knot(p0, p1), d12 = Knot(p1, p2), d23 = Knot(p2, p3);
    Segment s;
    s.p0 = p1;
    s.p1 = p2;
    s.m0 = CentripetalTangent(p0, p1, p2, d01, d12) * d12;
    s.m1 = CentripetalTangent(p1, p2, p3, d12, d23) * d12;
    s.up0 = world[i].up;
    s.up1 = world[i + 1].up;
    tables->segments.push_back(s);
  }

  // The arc-length table.
  const float spacing = sampleSpacing > 1e-4f ? sampleSpacing : kDefaultSpacing;
  float distance = 0;
  Vec3 previous = tables->segments[0].p0;
  tables->samples.push_back({previous, 0.0f, 0.0f});
  for (std::size_t i = 0; i < tables->segments.size(); ++i) {
    const Segment& s = tables->segments[i];
    float rough = 0;
    Vec3 at = s.p0;
    for (int j = 1; j <= 8; ++j) {
      const Vec3 next = HermitePosition(s, static_cast<float>(j) / 8.0f);
      rough += glm::length(next - at);
      at = next;
    }
    const int count =
        std::clamp(static_cast<int>(std::ceil(rough / spacing)), kMinSamplesPerSegment, kMaxSamplesPerSegment);
    for (int j = 1; j <= count; ++j) {
      const float u = static_cast<float>(j) / static_cast<float>(count);
      const Vec3 position = HermitePosition(s, u);
      distance += glm::length(position - previous);
      previous = position;
      tables->samples.push_back({position, static_cast<float>(i) + u, distance});
    }
  }
  tables->length = distance;
  const auto edges = static_cast<std::uint32_t>(tables->samples.size() - 1);
  tables->nodes.reserve(2 * (edges / kEdgesPerLeaf + 1));
  tables->BuildNodes(0, edges);
  tables_ = std::move(tables);
  return *tables_;
}

TrackSample Track::Project(Vec3 world) const {
  const Tables& t = Built();
  if (t.segments.empty()) return {t.singlePoint, t.singleRotation, 0.0f};
  if (!std::isfinite(world.x) || !std::isfinite(world.y) || !std::isfinite(world.z)) return Evaluate(0.0f);
  if (t.projected && SameBits(world, t.projectedPoint)) return t.projection;

  // Branch and bound down the box tree: the nearer child first, boxes farther than
  // the best edge so far skipped. Each pending node carries its box's distance. A box
  // already no nearer than the best is not kept for later: the best only shrinks, so
  // it would be skipped when its turn came.
  struct Pending {
    std::uint32_t node;
    float distance;
  };
  float best = std::numeric_limits<float>::max();
  float bestDistance = 0;
  float bestParameter = 0;
  std::array<Pending, 64> stack;  // not cleared: each entry is written before it is read
  std::size_t top = 0;
  Pending at{0, BoxDistance2(world, t.nodes[0].lo, t.nodes[0].hi)};
  for (bool searching = at.distance < best; searching;) {
    const Tables::Node& node = t.nodes[at.node];
    if (node.count > 0) {
      for (std::uint32_t e = node.begin; e < node.begin + node.count; ++e) {
        const Tables::Sample& a = t.samples[e];
        const Tables::Sample& b = t.samples[e + 1];
        const Vec3 ab = b.position - a.position;
        const float ab2 = glm::dot(ab, ab);
        const float f = ab2 > 0 ? std::clamp(glm::dot(world - a.position, ab) / ab2, 0.0f, 1.0f) : 0.0f;
        const Vec3 d = a.position + f * ab - world;
        const float d2 = glm::dot(d, d);
        if (d2 < best) {
          best = d2;
          bestDistance = a.distance + f * (b.distance - a.distance);
          bestParameter = a.parameter + f * (b.parameter - a.parameter);
        }
      }
    } else {
      const std::uint32_t first = at.node + 1;
      const std::uint32_t second = node.right;
      const float dFirst = BoxDistance2(world, t.nodes[first].lo, t.nodes[first].hi);
      const float dSecond = BoxDistance2(world, t.nodes[second].lo, t.nodes[second].hi);
      const Pending near = dFirst <= dSecond ? Pending{first, dFirst} : Pending{second, dSecond};
      const Pending far = dFirst <= dSecond ? Pending{second, dSecond} : Pending{first, dFirst};
      if (far.distance < best) stack[top++] = far;
      if (near.distance < best) {
        at = near;
        continue;
      }
    }
    // The next kept box still nearer than the best.
    while (top > 0 && stack[top - 1].distance >= best) --top;
    searching = top > 0;
    if (searching) at = stack[--top];
  }
  const float percent = t.length > 0 ? std::clamp(bestDistance / t.length, 0.0f, 1.0f) : 0.0f;
  t.projection = t.At(bestParameter, percent);
  t.projectedPoint = world;
  t.projected = true;
  return t.projection;
}

float Track::CalculateLength(float percent) const { return SafePercent(percent) * Built().length; }

float Track::Travel(float distance) const {
  const Tables& t = Built();
  if (!(t.length > 0) || !(distance > 0)) return 0.0f;
  return std::min(distance / t.length, 1.0f);
}

TrackSample Track::Evaluate(float percent) const {
  const Tables& t = Built();
  percent = SafePercent(percent);
  if (t.segments.empty()) return {t.singlePoint, t.singleRotation, 0.0f};
  return t.AtDistance(percent * t.length, percent);
}

void RegisterTrackTypes(TypeRegistry& registry) {
  TypeDescriptor track = DescribeComponent<Track>("Track", Field("points", &Track::points),
                                                  Field("sampleSpacing", &Track::sampleSpacing).Above(0));
  // A curve needs somewhere to go: two points apart at least (repeated points are skipped).
  track.check = [](const void* instance, const Object&) -> LoadProblem {
    const auto& points = static_cast<const Track*>(instance)->points;
    for (const auto& point : points) {
      if (glm::distance(point.position, points.front().position) > 1e-4f) return {};
    }
    return {nullptr, "a track needs at least two distinct points, not " + std::to_string(points.size()) +
                         (points.size() == 1 ? " point" : " points") + (points.size() > 1 ? " in one place" : "")};
  };
  registry.Add(std::move(track));
  RegisterTrackAnchorType(registry);
  RegisterTrackSceneryType(registry);
}

}  // namespace engine
