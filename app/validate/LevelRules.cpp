/*
 * Measures a built level against the numbers of its own runner, camera, chair and stairs, and
 * words each broken rule as a finding. The entry points narrow from a content folder to a content
 * source to a built scene, where anchored objects are placed on the track before anything is
 * measured. LevelCheck then gathers the active volumes, stair flights, water and finish, converts
 * world positions into distance, offset and height on the track, and tests them. Gathering has to
 * come first, because the finish found there decides which checks run and where they begin.
 * Distances are counted from the track's start, while several rules and messages count back from
 * its end.
 */
#include "app/validate/LevelRules.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "app/validate/CameraFollow.h"
#include "engine/Engine.h"
#include "engine/content/AssetStreaming.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/content/ContentFolder.h"
#include "engine/content/FolderContentSource.h"
#include "engine/content/SceneFile.h"
#include "engine/device/Screen.h"
#include "engine/physics/Physics.h"
#include "engine/scene/World.h"
#include "engine/track/Track.h"
#include "engine/visual/TrackLook.h"
#include "runner/DebtObject.h"
#include "runner/GameEngine.h"
#include "runner/Money.h"
#include "runner/Player.h"
#include "runner/Stairs.h"
#include "runner/StairsManager.h"
#include "runner/WaterTrigger.h"

namespace ledgerdash {

namespace {

using engine::Quat;
using engine::Vec3;

// Multiplying by this turns radians into degrees; Climb divides by it to go the other way.
constexpr float kDegrees = 180.0f / 3.14159265358979f;
// The last stretch of a track where nothing that sinks after use belongs: the water
// lies below and beyond the chair there (docs/content.md).
constexpr float kFinishZone = 25.0f;
// The jail drops to world height 0; a floor this close to it looks the same.
constexpr float kGroundTolerance = 0.05f;
// Along the track, for headings and heights.
constexpr float kSampleStep = 0.25f;
// The frame time of the game's fixed step, for the climb.
constexpr float kClimbStep = 1.0f / 60.0f;

// Text longer than 63 characters is cut off by snprintf rather than written past the buffer.
std::string Number(double value, int decimals = 2) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Climbs the parents and puts each name in front, so a trigger below "Stairs" becomes "Stairs/Walk
// Trigger".
std::string PathOf(const engine::Object& object) {
  std::string path = object.name();
  for (const engine::Transform* t = object.transform().parent(); t; t = t->parent()) {
    path = t->object().name() + "/" + path;
  }
  return path;
}

// The world corners of a box collider.
std::array<Vec3, 8> CornersOf(const engine::BoxCollider& box) {
  const engine::Transform& t = box.transform();
  // The half size stays in the box's own space; TransformPoint below brings in the object's scale,
  // turn and position.
  const Vec3 half = box.size * 0.5f;
  std::array<Vec3, 8> corners;
  for (int i = 0; i < 8; ++i) {
    // Each bit of i picks one axis's sign: i = 5 (binary 101) is the corner at +x, -y, +z.
    const Vec3 local = box.center + Vec3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
    corners[static_cast<std::size_t>(i)] = t.TransformPoint(local);
  }
  return corners;
}

// Where something stands in the track's terms: distance along it, sideways, up.
struct TrackPlace {
  float distance = 0;
  float offset = 0;
  float height = 0;
};

// Serves for one call of Run or Limits: both gather by appending, so a second call would hold each
// volume twice. It keeps references to the scene, file name, runner and track, which must outlive
// it.
class LevelCheck {
 public:
  LevelCheck(engine::Scene& scene, const std::string& file, const Player& runner, const engine::Track& track)
      : scene_(scene), file_(file), runner_(runner), track_(track), length_(track.length()) {}

  std::vector<LevelFinding> Run() {
    Gather();
    // Runs with or without a finish, because it falls back to the whole track; the two checks in
    // the else branch below dereference finish_ and so need one.
    CheckCameraFollow();
    if (!finish_) {
      Report(RuleSeverity::Error, "", "cannot-end", 0, 1,
             "the level has no finish: no trigger volume tagged \"Finish\" with a BoxCollider");
    } else {
      CheckEnd();
      CheckFinishReached();
    }
    if (runner_.moveSpeed <= 0) {
      Report(RuleSeverity::Error, PathOf(runner_.object()), "cannot-end", runner_.moveSpeed, 0,
             "moveSpeed is " + Number(runner_.moveSpeed) + ": the runner never walks to the finish (above 0 does)");
    }
    for (const Volume& volume : volumes_) CheckVolume(volume);
    for (const Flight& flight : flights_) CheckFlight(flight);
    return std::move(findings_);
  }

  // Gathers too, since the chair and the finish's front edge are known only once the finish is
  // found. On a track 200 long with that edge at 180, finishFront is 20.
  [[nodiscard]] LevelLimits Limits() {
    Gather();
    LevelLimits limits;
    limits.cameraHeading = CameraLimit();
    limits.chairHeading = ChairLimit();
    limits.trackHalfWidth = HalfWidth();
    limits.finishFront = finish_ ? length_ - finishNearest_ : 0.0f;
    limits.finishZone = kFinishZone;
    limits.groundTolerance = kGroundTolerance;
    return limits;
  }

 private:
  enum class Kind { Debt, Pickup, Stairs };

  // A trigger volume the runner meets.
  struct Volume {
    Kind kind;
    // For stairs this is the flight's root, not the child that carries the box. CheckFlight finds
    // a flight's volumes by it, and Report uses it to merge their findings.
    const engine::Object* owner;  // the debt object, pickup or flight it belongs to
    const engine::BoxCollider* box;
    float nearest;  // along the track
    float farthest;
    // Taken from the box's centre, which may lie away from the object's own position.
    TrackPlace middle;
  };

  // The pointers lead into the scene and own nothing. walkTrigger stays null when no active one is
  // found, and CheckFlight then skips the climb and the landing.
  struct Flight {
    const DefaultNamespace::StairsManager* manager;
    const engine::BoxCollider* walkTrigger;
    std::vector<const DefaultNamespace::Stairs*> segments;
  };

  // Projection answers with a percent of the track; the rules compare lengths, so each percent is
  // converted here.
  [[nodiscard]] float DistanceAt(float percent) const { return track_.CalculateLength(percent); }
  [[nodiscard]] engine::TrackSample SampleAt(float distance) const { return track_.Evaluate(track_.Travel(distance)); }

  [[nodiscard]] TrackPlace PlaceOf(Vec3 world) const {
    const engine::TrackSample s = track_.Project(world);
    // Undoing the sample's rotation gives the difference in the track's frame, so x is sideways
    // and y is up from the track even on a bend or slope. For an unturned sample at (0, 0, 40),
    // the point (1.5, 2, 40) has offset 1.5 and height 2.
    const Vec3 local = glm::inverse(s.rotation) * (world - s.position);
    return {DistanceAt(s.percent), local.x, local.y};
  }

  // Projects the eight corners one by one, so a box turned against the track still gives its real
  // reach along it. The starting values are reversed extremes, which makes the first corner set
  // both ends.
  void Extent(const engine::BoxCollider& box, float& nearest, float& farthest) const {
    nearest = std::numeric_limits<float>::max();
    farthest = std::numeric_limits<float>::lowest();
    for (const Vec3& corner : CornersOf(box)) {
      const float d = PlaceOf(corner).distance;
      nearest = std::min(nearest, d);
      farthest = std::max(farthest, d);
    }
  }

  [[nodiscard]] Volume VolumeOf(Kind kind, const engine::Object& owner, const engine::BoxCollider& box) const {
    // The two zeros hold the places of nearest and farthest until Extent fills them in.
    Volume volume{kind, &owner, &box, 0, 0, PlaceOf(box.transform().TransformPoint(box.center))};
    Extent(box, volume.nearest, volume.farthest);
    return volume;
  }

  void Gather() {
    for (const auto& object : scene_.objects()) {
      // A hidden object or a switched-off volume meets nothing.
      if (!object->activeInHierarchy()) continue;
      const auto* box = object->GetComponent<engine::BoxCollider>();
      if (box && !box->enabled) box = nullptr;
      // Tested before the box, because a flight's root needs no collider of its own: its volumes
      // sit on the objects below it.
      if (object->GetComponent<DefaultNamespace::StairsManager>()) {
        GatherFlight(*object);
        continue;
      }
      if (!box) continue;
      if (object->GetComponent<DebtObject>()) {
        volumes_.push_back(VolumeOf(Kind::Debt, *object, *box));
      } else if (object->GetComponent<Money>()) {
        volumes_.push_back(VolumeOf(Kind::Pickup, *object, *box));
      } else if (object->GetComponent<WaterTrigger>()) {
        water_.push_back(box);
      } else if (box->isTrigger && object->CompareTag("Finish")) {
        float nearest = 0;
        float farthest = 0;
        Extent(*box, nearest, farthest);
        // With several finishes, the one whose front edge comes first along the track counts:
        // edges at 180 and 190 leave the one at 180.
        if (!finish_ || nearest < finishNearest_) {
          finish_ = box;
          finishNearest_ = nearest;
        }
      }
    }
  }

  void GatherFlight(const engine::Object& root) {
    Flight flight{root.GetComponent<DefaultNamespace::StairsManager>(), nullptr, {}};
    for (const auto& ref : flight.manager->stairsList) {
      // Empty entries in the list are dropped here, so later code can follow each segment pointer
      // without a check.
      if (const DefaultNamespace::Stairs* segment = ref.get()) flight.segments.push_back(segment);
    }
    // The flight's volumes: its step volumes and the walk trigger, anywhere below it.
    std::vector<const engine::Transform*> open{&root.transform()};
    while (!open.empty()) {
      const engine::Transform* t = open.back();
      open.pop_back();
      // Children are queued before the box test below, so a grouping object without a collider
      // does not hide the volumes under it.
      for (std::size_t i = 0; i < t->childCount(); ++i) open.push_back(&t->child(i));
      const auto* box = t->object().GetComponent<engine::BoxCollider>();
      if (!box || !box->enabled || !t->object().activeInHierarchy()) continue;
      if (t->object().CompareTag("Walk Trigger")) {
        // If a flight has several walk triggers, the last one visited is the one climbed towards,
        // while each of them still counts as a volume.
        flight.walkTrigger = box;
        volumes_.push_back(VolumeOf(Kind::Stairs, root, *box));
      } else if (t->object().CompareTag("Stairs")) {
        volumes_.push_back(VolumeOf(Kind::Stairs, root, *box));
      }
    }
    flights_.push_back(std::move(flight));
  }

  // For findings about the level, its track or the runner's settings. It merges nothing, so a
  // caller reports once; an empty object name leaves out the "object" prefix.
  void Report(RuleSeverity severity, const std::string& object, std::string rule, double measured, double limit,
              std::string message) {
    findings_.push_back({severity, file_, object, std::move(rule), measured, limit,
                         (object.empty() ? "" : "object \"" + object + "\": ") + std::move(message)});
  }

  // For findings tied to a place on the track. The first report for an object and rule wins: a
  // flight with ten steps in the water yields one "in-water" finding, carrying the first step's
  // measure.
  void Report(RuleSeverity severity, const engine::Object& object, float distance, std::string rule, double measured,
              double limit, const std::string& message) {
    // One finding per object and rule (a flight has several volumes).
    if (!reported_.insert({&object, rule}).second) return;
    const std::string path = PathOf(object);
    findings_.push_back({severity, file_, path, std::move(rule), measured, limit,
                         "object \"" + path + "\" at distance " + Number(distance, 1) + ": " + message});
  }

  // The game camera ---------------------------------------------------------------------

  [[nodiscard]] const engine::VirtualCamera* GameCamera() const {
    // The first GameEngine whose camera reference is set wins; one without a camera is passed
    // over.
    for (const auto& object : scene_.objects()) {
      if (const auto* rig = object->GetComponent<GameEngine>()) {
        if (const engine::VirtualCamera* camera = rig->gameCam.get()) return camera;
      }
    }
    return nullptr;
  }

  [[nodiscard]] float CameraLimit() const {
    const engine::VirtualCamera* camera = GameCamera();
    const auto* body = runner_.object().GetComponent<engine::SphereCollider>();
    // HeadingAt never leaves the range -180 to 180, so a limit of 180 switches the rule off when
    // there is no camera or body to measure with.
    if (!camera || !body) return 180.0f;
    const FollowRig rig{camera->followOffset, camera->followSpace == engine::FollowSpace::Target, camera->lookAtOffset,
                        camera->fieldOfView, engine::Screen{}.aspect()};
    return FollowHeadingLimit(rig, body->center, body->radius);
  }

  // Degrees away from world +z the track heads at `distance` (level part only).
  [[nodiscard]] float HeadingAt(float distance) const {
    const Vec3 forward = SampleAt(distance).forward();
    // atan2(x, z) is 0 along +z and positive towards +x: a forward of (1, 0, 1) gives 45 and (-1,
    // 0, 0) gives -90. Leaving out y keeps a slope from counting as a turn.
    return std::atan2(forward.x, forward.z) * kDegrees;
  }

  // Samples headings from the start to the finish's front edge, or to the track's end without a
  // finish, and reports just the sharpest. The sign is kept to tell right from left, while the
  // comparison uses the size: -52 against a limit of 40 reads "52.0° left". CheckEnd judges the
  // part after the finish.
  void CheckCameraFollow() {
    const float limit = CameraLimit();
    const float until = finish_ ? finishNearest_ : length_;
    float worst = 0;
    float worstAt = 0;
    for (float d = 0; d <= until; d += kSampleStep) {
      const float heading = HeadingAt(d);
      if (std::abs(heading) > std::abs(worst)) {
        worst = heading;
        worstAt = d;
      }
    }
    if (std::abs(worst) <= limit) return;
    Report(RuleSeverity::Error, PathOf(track_.object()), "camera-follow", std::abs(worst), limit,
           "the track heads " + Number(std::abs(worst), 1) + "° " + (worst > 0 ? "right" : "left") +
               " of world +z at distance " + Number(worstAt, 1) + "; the game camera keeps the runner in frame up to " +
               Number(limit, 1) + "°");
  }

  // The end of the track ----------------------------------------------------------------

  [[nodiscard]] const engine::BoxCollider* Chair() const {
    // The chair is expected as the first child of the finish object. Callers must make sure
    // finish_ is set.
    const engine::Transform& line = finish_->transform();
    if (line.childCount() == 0) return nullptr;
    return line.child(0).object().GetComponent<engine::BoxCollider>();
  }

  // The runner walks from the finish to the chair's place less a world vector, and the
  // chair faces along the track: turned by θ, the runner ends 2·|approach|·sin(θ/2)
  // beside the chair's front, which must stay within half the chair's width.
  [[nodiscard]] float ChairLimit() const {
    const float approach = glm::length(Player::kChairApproach);
    const engine::BoxCollider* chair = finish_ ? Chair() : nullptr;
    // Without a chair collider the half width is 0, which makes the limit 0 degrees. The absolute
    // scale keeps a mirrored chair from giving a negative width.
    const float halfWidth = chair ? 0.5f * chair->size.x * std::abs(chair->transform().lossyScale().x) : 0.0f;
    // From twice the approach upwards the chair is wide enough for a full turn, and asin would be
    // given 1 or more.
    if (approach <= 0 || halfWidth >= 2 * approach) return 180.0f;
    // Solves the sideways distance for θ: an approach of 2 and a half width of 1 give
    // 2·asin(0.25), about 29 degrees.
    return 2.0f * std::asin(halfWidth / (2.0f * approach)) * kDegrees;
  }

  // Scans from the finish's front edge to the track's end and keeps the worst heading and the
  // worst height apart, since they may lie at different places and break different rules.
  void CheckEnd() {
    const float from = std::max(0.0f, finishNearest_);
    float worstHeading = 0;
    float headingAt = from;
    float worstHeight = 0;
    float heightAt = from;
    // The step is clamped to the track's length, so the very end is measured even when the rest is
    // no multiple of the step: from 99.9 on a track of 100.1 the next sample is 100.1. The break
    // at the bottom ends the loop after that last sample is tested.
    for (float d = from;; d = std::min(d + kSampleStep, length_)) {
      const engine::TrackSample s = SampleAt(d);
      const float heading = HeadingAt(d);
      if (std::abs(heading) > std::abs(worstHeading)) {
        worstHeading = heading;
        headingAt = d;
      }
      // This is world height, not height above the track, because the jail drops to a world
      // height.
      if (std::abs(s.position.y) > std::abs(worstHeight)) {
        worstHeight = s.position.y;
        heightAt = d;
      }
      if (d >= length_) break;
    }
    const std::string track = PathOf(track_.object());
    const float chairLimit = ChairLimit();
    if (std::abs(worstHeading) > chairLimit) {
      Report(RuleSeverity::Error, track, "track-end-heading", std::abs(worstHeading), chairLimit,
             "the track heads " + Number(std::abs(worstHeading), 1) + "° " + (worstHeading > 0 ? "right" : "left") +
                 " of world +z at distance " + Number(headingAt, 1) +
                 ", after the finish; the runner walks to the chair along world z and reaches its seat up to " +
                 Number(chairLimit, 1) + "°");
    }
    if (std::abs(worstHeight) > kGroundTolerance) {
      Report(RuleSeverity::Error, track, "track-end-height", std::abs(worstHeight), kGroundTolerance,
             "the track stands at height " + Number(worstHeight) + " at distance " + Number(heightAt, 1) +
                 ", after the finish; the jail drops to height 0, so the end must lie within " +
                 Number(kGroundTolerance) + " of it");
    }
  }

  // Whether the runner, walking at every sideways offset it can take, meets the finish.
  void CheckFinishReached() {
    const auto* body = runner_.object().GetComponent<engine::SphereCollider>();
    if (!body) return;
    const float radius = body->WorldRadius();
    // Besides the starting distance, this gives the runner's height above the track, which is kept
    // for the whole simulated walk below.
    const TrackPlace start = PlaceOf(runner_.transform().position());
    float nearest = 0;
    float farthest = 0;
    Extent(*finish_, nearest, farthest);
    // The runner walks on from where it stands; it never turns back.
    if (start.distance > farthest) {
      Report(RuleSeverity::Error, runner_.object(), start.distance, "cannot-end", start.distance, farthest,
             "the runner starts past the finish, which ends at distance " + Number(farthest, 1) +
                 ": it walks away from it");
      return;
    }
    const float step = 0.05f;
    const float low = runner_.XPosMinMax.x;
    // If the second bound is below the first, high equals low and a single offset is tried.
    const float high = std::max(runner_.XPosMinMax.x, runner_.XPosMinMax.y);
    // Goes sideways in steps of 0.1, with the last step clamped so that high itself is tested; the
    // return at the bottom ends the loop.
    for (float offset = low;; offset = std::min(offset + 0.1f, high)) {
      bool met = false;
      // Only the stretch where the body could touch the finish is walked: its extent widened by
      // the radius and one step at both ends, and kept within the track.
      for (float d = std::max(0.0f, nearest - radius - step); d <= std::min(farthest + radius + step, length_) && !met;
           d += step) {
        const engine::TrackSample n = SampleAt(d);
        const Vec3 feet = n.position + n.rotation * Vec3(offset, start.height, 0.0f);
        const Vec3 centre = feet + n.rotation * body->center;
        const Vec3 closest = finish_->ClosestPoint(centre);
        // The sphere meets the box when the box's closest point lies within the radius. Comparing
        // squares avoids a root: a gap of 0.4 and a radius of 0.5 compare 0.16 with 0.25.
        met = glm::dot(closest - centre, closest - centre) <= radius * radius;
      }
      if (!met) {
        Report(RuleSeverity::Error, finish_->object(), nearest, "cannot-end", offset, high,
               "the runner walking at offset " + Number(offset) +
                   " passes the finish without meeting it; it must meet the runner anywhere from " + Number(low) +
                   " to " + Number(high));
        // The first offset that misses is enough to fail the level, so the others are not tried.
        return;
      }
      if (offset >= high) return;
    }
  }

  // Volumes -----------------------------------------------------------------------------

  [[nodiscard]] static const char* KindName(Kind kind) {
    // With no default case, a compiler's switch warning can point out a Kind added without a name
    // here.
    switch (kind) {
      case Kind::Debt: return "a debt object";
      case Kind::Pickup: return "a pickup";
      case Kind::Stairs: return "stairs";
    }
    return "";
  }

  [[nodiscard]] float HalfWidth() const {
    const auto* look = track_.object().GetComponent<engine::TrackLook>();
    // A track without a TrackLook is measured with the width a default one has.
    return 0.5f * (look ? look->width : engine::TrackLook{}.width);
  }

  void CheckVolume(const Volume& volume) {
    const engine::Object& owner = *volume.owner;
    // Room left between the volume's far edge and the track's end: length 200 and far edge 185
    // give 15.
    const float before = length_ - volume.farthest;
    // A flight's volumes are told by its place; its finish rules are its own (CheckFlight).
    const float at =
        volume.kind == Kind::Stairs ? PlaceOf(owner.transform().position()).distance : volume.middle.distance;
    // The overlap test also catches a volume that touches the finish although its corners project
    // in front of it. The finish-zone warning is an else branch, so a debt object ending at 185
    // gets the error when the finish starts at 180, and the warning when there is no finish.
    if (volume.kind != Kind::Stairs && finish_ &&
        (volume.farthest >= finishNearest_ || engine::Overlaps(*volume.box, *finish_))) {
      const float limit = length_ - finishNearest_;
      Report(RuleSeverity::Error, owner, volume.middle.distance, "clear-of-finish", before, limit,
             std::string(KindName(volume.kind)) + "'s volume reaches " + Number(before) +
                 " before the track's end, past the finish's front edge " + Number(limit) +
                 " before it: the balance changes after the finish line reads it");
    } else if (volume.kind == Kind::Debt && before < kFinishZone) {
      Report(RuleSeverity::Warning, owner, volume.middle.distance, "finish-zone", before, kFinishZone,
             "a debt object sinks after use " + Number(before) + " before the track's end, inside the last " +
                 Number(kFinishZone) + " where the water lies");
    }
    for (const engine::BoxCollider* water : water_) {
      if (!engine::Overlaps(*volume.box, *water)) continue;
      float top = std::numeric_limits<float>::lowest();
      // The depth reported is the water's highest corner less the volume's lowest, in world
      // height: a top of 0 and a bottom of -0.3 give 0.3.
      for (const Vec3& corner : CornersOf(*water)) top = std::max(top, corner.y);
      float bottom = std::numeric_limits<float>::max();
      for (const Vec3& corner : CornersOf(*volume.box)) bottom = std::min(bottom, corner.y);
      Report(RuleSeverity::Error, owner, at, "in-water", top - bottom, 0,
             std::string(KindName(volume.kind)) + "'s volume reaches " + Number(top - bottom) +
                 " into the water volume \"" + PathOf(water->object()) +
                 "\": the runner never gets there, and the chair falling into the water sets it off");
    }
    // Judged by the middle, so a volume that merely hangs over the edge passes. Stairs are left to
    // CheckFlight, which uses the flight's root and thus does not judge each step.
    if (volume.kind != Kind::Stairs && std::abs(volume.middle.offset) > HalfWidth()) {
      Report(RuleSeverity::Warning, owner, volume.middle.distance, "on-track", std::abs(volume.middle.offset),
             HalfWidth(),
             std::string(KindName(volume.kind)) + " stands " + Number(std::abs(volume.middle.offset)) +
                 " from the track's middle, beyond its edge " + Number(HalfWidth()) + " from it");
    }
  }

  // Stairs ------------------------------------------------------------------------------

  void CheckFlight(const Flight& flight) {
    const engine::Object& root = flight.manager->object();
    const TrackPlace place = PlaceOf(root.transform().position());
    if (std::abs(place.offset) > HalfWidth()) {
      Report(RuleSeverity::Warning, root, place.distance, "on-track", std::abs(place.offset), HalfWidth(),
             "stairs stand " + Number(std::abs(place.offset)) + " from the track's middle, beyond its edge " +
                 Number(HalfWidth()) + " from it");
    }
    // Without a segment to start from or a trigger to end at, neither the climb nor the landing
    // can be worked out.
    if (flight.segments.empty() || !flight.walkTrigger) return;
    float nearest = 0;
    float farthest = 0;
    // The first segment the runner meets is the one it snaps to and climbs from.
    const DefaultNamespace::Stairs* first = flight.segments.front();
    float firstAt = std::numeric_limits<float>::max();
    for (const DefaultNamespace::Stairs* segment : flight.segments) {
      const float d = PlaceOf(segment->transform().position()).distance;
      if (d < firstAt) {
        firstAt = d;
        first = segment;
      }
    }
    Extent(*flight.walkTrigger, nearest, farthest);
    float flightEnd = farthest;
    for (const Volume& volume : volumes_) {
      // The flight ends at the farthest of its volumes, which may be a step beyond the walk
      // trigger. This relies on Gather having collected the volumes of all flights already.
      if (volume.owner == &root) flightEnd = std::max(flightEnd, volume.farthest);
    }
    Climb(flight, *first, firstAt);
    // Where the runner lands: past the point beside the walk trigger.
    const float landing = PlaceOf(flight.walkTrigger->transform().TransformPoint(flight.walkTrigger->center)).distance +
                          Player::kLandingAhead;
    const float before = length_ - landing;
    // A landing exactly on the finish's front edge already counts as too late. As in CheckVolume,
    // this error takes the place of the finish-zone warning.
    if (finish_ && landing >= finishNearest_) {
      const float limit = length_ - finishNearest_;
      Report(RuleSeverity::Error, root, place.distance, "clear-of-finish", before, limit,
             "stairs land the runner " + Number(before) + " before the track's end, past the finish's front edge " +
                 Number(limit) +
                 " before it: the runner meets the finish on the stairs or in the jump down, or not at all");
    } else if (length_ - flightEnd < kFinishZone) {
      Report(RuleSeverity::Warning, root, place.distance, "finish-zone", length_ - flightEnd, kFinishZone,
             "stairs sink after use " + Number(length_ - flightEnd) + " before the track's end, inside the last " +
                 Number(kFinishZone) + " where the water lies");
    }
  }

  // Climbs as the runner does, from the first segment, until the walk trigger meets
  // it or the climb has gone past the trigger's plane.
  void Climb(const Flight& flight, const DefaultNamespace::Stairs& first, float firstAt) {
    const auto* body = runner_.object().GetComponent<engine::SphereCollider>();
    if (!body) return;
    const float radius = body->WorldRadius();
    const float radians = first.angle / kDegrees;
    // An angle of 30 gives (0, 0.5, 0.87) before the offset is added. The sum is not brought back
    // to length 1, so climbOffset changes the pace as well as the direction.
    const Vec3 climb = Vec3(0.0f, std::sin(radians), std::cos(radians)) + runner_.climbOffset;
    const engine::BoxCollider& trigger = *flight.walkTrigger;
    const engine::Transform& frame = trigger.transform();
    // Scaled to world units, because the lambda `local` below undoes the trigger's position and
    // rotation but not its scale.
    const Vec3 half = 0.5f * trigger.size * glm::abs(frame.lossyScale());
    // The runner keeps the track's turn where it met the first step.
    const Quat turned = SampleAt(firstAt).rotation;
    Vec3 feet = first.transform().position();
    const auto local = [&](Vec3 world) {
      return glm::inverse(frame.rotation()) * (world - frame.TransformPoint(trigger.center));
    };
    std::optional<Vec3> crossing;
    Vec3 previous = local(feet + turned * body->center);
    const float step = kClimbStep * runner_.climbSpeed;
    // Bounds the climb to about four times the track's length plus 100: a climbSpeed of 6 moves
    // 0.1 a step, so a track of 200 allows 12000 steps. A speed of 0 or less gives no steps and
    // ends in the "never reaches" finding.
    const int steps = step > 0 ? static_cast<int>(std::min(100000.0f, 4.0f * (length_ + 100.0f) / step)) : 0;
    for (int i = 0; i < steps; ++i) {
      // Projected anew at each step, so the climb bends with the track below it, while the body's
      // centre keeps the turn of the first step.
      const engine::TrackSample s = track_.Project(feet);
      feet += s.rotation * climb * step;
      const Vec3 centre = feet + turned * body->center;
      const Vec3 closest = trigger.ClosestPoint(centre);
      // The trigger is met, so the flight works and nothing is reported.
      if (glm::dot(closest - centre, closest - centre) <= radius * radius) return;
      const Vec3 now = local(centre);
      // The plane is passed when z in the trigger's frame goes from negative to zero or more, so
      // the divisor below cannot be 0. From -0.06 to 0.04 the factor is 0.6, which places the
      // crossing between the two steps.
      if (previous.z < 0 && now.z >= 0) {
        crossing = glm::mix(previous, now, previous.z / (previous.z - now.z));
        break;
      }
      previous = now;
    }
    const engine::Object& root = flight.manager->object();
    // Used in the message alone; whether the climb misses is decided by where it crosses the
    // plane.
    const float turn = std::abs(HeadingAt(PlaceOf(frame.position()).distance) - HeadingAt(firstAt));
    if (!crossing) {
      Report(RuleSeverity::Error, root, firstAt, "stairs-on-straight", 0, 0,
             "the climb never reaches the walk trigger's plane: the runner climbs on and the level cannot end");
      return;
    }
    const float sideways = std::abs(crossing->x);
    const float upwards = std::abs(crossing->y);
    // The body may pass beside the trigger by up to its radius: a half width of 1 and a radius of
    // 0.5 allow 1.5. A climb that misses both sideways and in height is reported for the sideways
    // miss alone.
    if (sideways > half.x + radius) {
      Report(RuleSeverity::Error, root, firstAt, "stairs-on-straight", sideways, half.x + radius,
             "the track turns " + Number(turn, 1) + "° under the flight; the climb passes " + Number(sideways) +
                 " beside the walk trigger's middle and meets it only within " + Number(half.x + radius) +
                 ": the runner climbs on and the level cannot end");
    } else if (upwards > half.y + radius) {
      // Rounding can push a unit vector's y slightly past 1, where asin would return NaN; the
      // clamp prevents that.
      const float slope = std::abs(std::asin(std::clamp(SampleAt(firstAt).forward().y, -1.0f, 1.0f))) * kDegrees;
      Report(RuleSeverity::Error, root, firstAt, "stairs-on-flat", upwards, half.y + radius,
             "the track slopes " + Number(slope, 1) + "° under the flight; the climb passes " + Number(upwards) +
                 (crossing->y > 0 ? " above" : " below") + " the walk trigger's middle and meets it only within " +
                 Number(half.y + radius) + ": the runner climbs on and the level cannot end");
    }
  }

  engine::Scene& scene_;
  const std::string& file_;
  const Player& runner_;
  const engine::Track& track_;
  float length_;
  std::vector<Volume> volumes_;
  std::vector<Flight> flights_;
  std::vector<const engine::BoxCollider*> water_;
  const engine::BoxCollider* finish_ = nullptr;
  // Has a meaning only while finish_ is set; 0 is also a valid distance, so test finish_ instead.
  float finishNearest_ = 0;
  std::vector<LevelFinding> findings_;
  // Keyed by the object's address, so two objects with the same name are still reported
  // separately.
  std::set<std::pair<const engine::Object*, std::string>> reported_;
};

// A Player without a track is passed over, which is why callers may dereference `computer` without
// a check of their own.
const Player* RunnerOf(const engine::Scene& scene) {
  for (const auto& object : scene.objects()) {
    if (const auto* runner = object->GetComponent<Player>(); runner && runner->computer.get()) return runner;
  }
  return nullptr;
}

}  // namespace

std::vector<LevelFinding> CheckLevelRules(engine::Scene& scene, const std::string& fileName) {
  const Player* runner = RunnerOf(scene);
  if (!runner) return {};
  // Must come before the check, which reads world positions: an object not yet placed on its track
  // would be measured in the wrong spot.
  engine::PlaceAnchoredObjects(scene);
  return LevelCheck(scene, fileName, *runner, *runner->computer.get()).Run();
}

std::vector<LevelFinding> CheckLevelRules(engine::ContentSource& source, std::string_view sceneKey) {
  engine::SceneBuild build(engine::Engine::Current().world(), sceneKey, source);
  build.Run(INT_MAX);
  // The scene is owned here and destroyed on return. That is harmless to the findings, which hold
  // text and numbers but no pointers into it.
  const std::unique_ptr<engine::Scene> scene = build.TakeScene();
  return CheckLevelRules(*scene, engine::ContentFolder::FileNameOf(std::string(sceneKey)));
}

std::vector<LevelFinding> CheckLevelRules(const std::filesystem::path& contentFolder, std::string_view sceneKey) {
  // Pictures and other files that components load themselves come from the same folder.
  engine::AssetStreaming& streaming = engine::AssetStreaming::Current();
  // The streaming layer is shared, so its folder is remembered and put back on both the normal and
  // the throwing path; otherwise later loads would read from the checked folder.
  const std::filesystem::path before = streaming.folder().root();
  streaming.SetContentFolder(contentFolder);
  engine::FolderContentSource files{engine::ContentFolder(contentFolder)};
  std::vector<LevelFinding> findings;
  try {
    findings = CheckLevelRules(files, sceneKey);
  } catch (...) {
    streaming.SetContentFolder(before);
    throw;
  }
  streaming.SetContentFolder(before);
  return findings;
}

// Leaves `limits` untouched when it returns false. Like the check, it moves the scene's anchored
// objects into place.
bool LevelLimitsOf(engine::Scene& scene, LevelLimits& limits) {
  const Player* runner = RunnerOf(scene);
  if (!runner) return false;
  engine::PlaceAnchoredObjects(scene);
  // Limits reports no findings, so the scene's name merely fills the file name parameter.
  limits = LevelCheck(scene, scene.name(), *runner, *runner->computer.get()).Limits();
  return true;
}

std::string DescribeFinding(const LevelFinding& finding) { return finding.message + " (rule " + finding.rule + ")"; }

std::string FormatFinding(const LevelFinding& finding) {
  // Errors carry no mark of their own; a warning reads "Scenes/Level3.json: warning: ... (rule
  // finish-zone)".
  return finding.file + ": " + (finding.severity == RuleSeverity::Warning ? "warning: " : "") +
         DescribeFinding(finding);
}

}  // namespace ledgerdash
