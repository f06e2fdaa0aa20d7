/*
 * Once per late update this turns the end camera and sets its field of view so that the eight
 * corners of a box land in a free part of the screen. OnLateUpdate gathers the free regions, the
 * eye, the look point and the corners in world space; FrameBox searches turns of the look for one
 * region, and SmallestHalfTangent scores a single turn. The result is kept beside its inputs and
 * reused while they compare equal. The camera's own look offset and field of view are stored
 * before the first write, and later writes start from them, so the turns do not pile up.
 */
#include "runner/EndFraming.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Engine.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/device/Screen.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/scene/World.h"
#include "engine/ui/RectPlacement.h"

namespace {

using engine::Vec2;
using engine::Vec3;

const bool kRegistered = engine::RegisterComponent<EndFraming>(
    "EndFraming", engine::RequiredField("camera", &EndFraming::camera),
    engine::RequiredField("space", &EndFraming::space), engine::Field("boxMin", &EndFraming::boxMin),
    engine::Field("boxMax", &EndFraming::boxMax), engine::Field("bottomCovers", &EndFraming::bottomCovers),
    engine::Field("topCovers", &EndFraming::topCovers), engine::Field("margin", &EndFraming::margin).AtLeast(0),
    engine::Field("minFieldOfView", &EndFraming::minFieldOfView).AtLeast(1),
    engine::Field("maxFieldOfView", &EndFraming::maxFieldOfView).AtLeast(1));

const Vec3 kUp(0.0f, 1.0f, 0.0f);

// The smallest tangent of the half field of view that keeps every corner inside the
// region when looking along `forward`; infinity when none does.
float SmallestHalfTangent(Vec3 eye, Vec3 forward, std::span<const Vec3> corners, const FreeRegion& region, float aspect,
                          float lowest, float highest) {
  // An orthonormal view basis. The look must not be parallel to the world's up, or the first cross
  // product has no direction.
  const Vec3 f = glm::normalize(forward);
  const Vec3 right = glm::normalize(glm::cross(kUp, f));
  const Vec3 up = glm::cross(f, right);
  float lo = lowest;
  float hi = highest;
  // A corner at `value` (its offset over its depth, in half-tangent units) must land
  // between `from` and `to` once divided by the half tangent t.
  const auto bound = [&](float value, float from, float to) {
    // Solves from <= value / t <= to for t. With value 0.3 and a region of -0.5 to 0.6, t must be
    // at least 0.3 / 0.6 = 0.5; there is an upper limit only when `from` is positive too.
    if (value > 0) {
      if (to <= 0) return false;
      lo = std::max(lo, value / to);
      if (from > 0) hi = std::min(hi, value / from);
    } else if (value < 0) {
      // The mirrored case: value -0.2 against a lower edge of -0.4 again needs t of at least 0.5.
      if (from >= 0) return false;
      lo = std::max(lo, value / from);
      if (to < 0) hi = std::min(hi, value / to);
    } else if (from > 0 || to < 0) {
      // A corner on the view axis lands at 0 whatever t is, so zooming cannot bring it into a
      // region that leaves 0 out.
      return false;
    }
    return true;
  };
  for (const Vec3& corner : corners) {
    const Vec3 v = corner - eye;
    const float depth = glm::dot(v, f);
    // A corner behind the eye or almost beside it cannot be projected usefully, so the whole turn
    // is refused.
    if (depth < 0.1f) return std::numeric_limits<float>::infinity();
    // t belongs to the vertical field of view and the horizontal half tangent is t * aspect, so
    // the aspect is divided out of the sideways offset.
    if (!bound(glm::dot(v, right) / (depth * aspect), region.min.x, region.max.x) ||
        !bound(glm::dot(v, up) / depth, region.min.y, region.max.y)) {
      return std::numeric_limits<float>::infinity();
    }
  }
  // The least t is the narrowest view and so shows the box largest. Crossed limits mean that no
  // single field of view suits all corners.
  return lo <= hi ? lo : std::numeric_limits<float>::infinity();
}

// `direction` turned by `yaw` about the world's up and then by `pitch` up or down.
Vec3 Turned(Vec3 direction, float yawDegrees, float pitchDegrees) {
  // Yaw comes first, so that the pitch axis is taken from the yawed look and stays level.
  const Vec3 d = glm::angleAxis(glm::radians(yawDegrees), kUp) * direction;
  const Vec3 right = glm::normalize(glm::cross(kUp, d));
  // A positive rotation about this axis tips the look down; the minus makes a positive pitch look
  // up.
  return glm::angleAxis(glm::radians(-pitchDegrees), right) * d;
}

}  // namespace

EndFrame FrameBox(Vec3 eye, Vec3 lookAt, std::span<const Vec3> corners, const FreeRegion& region, float aspect,
                  float minFieldOfView, float maxFieldOfView) {
  EndFrame frame;
  const Vec3 base = lookAt - eye;
  const float distance = glm::length(base);
  // Written as !(max > min), the tests also refuse a NaN edge. The returned frame has fits =
  // false.
  if (distance < 1e-4f || corners.empty() || !(region.max.x > region.min.x) || !(region.max.y > region.min.y)) {
    return frame;
  }
  // The search works in tangents of the half angle: 90 degrees becomes 1. The clamp keeps both
  // limits clear of 180 degrees, where the tangent has no finite value.
  const float lowest = std::tan(glm::radians(std::clamp(minFieldOfView, 1.0f, 170.0f)) * 0.5f);
  const float highest = std::tan(glm::radians(std::clamp(maxFieldOfView, 1.0f, 170.0f)) * 0.5f);
  float best = std::numeric_limits<float>::infinity();
  float bestYaw = 0, bestPitch = 0;
  const auto tryTurn = [&](float yaw, float pitch) {
    // A turn that cannot fit gives infinity. While `best` is infinite too, such a turn could win
    // only by being smaller than 0 + 0, so the stored turn stays at zero.
    const float t = SmallestHalfTangent(eye, Turned(base, yaw, pitch), corners, region, aspect, lowest, highest);
    // Among equal framings the smaller turn.
    if (t < best - 1e-6f ||
        (t <= best + 1e-6f && std::abs(yaw) + std::abs(pitch) < std::abs(bestYaw) + std::abs(bestPitch))) {
      best = t;
      bestYaw = yaw;
      bestPitch = pitch;
    }
  };
  // A coarse search over turns of up to 25 degrees, then a fine one about the best.
  for (int yaw = -25; yaw <= 25; ++yaw) {
    for (int pitch = -25; pitch <= 25; ++pitch) tryTurn(static_cast<float>(yaw), static_cast<float>(pitch));
  }
  if (!std::isfinite(best)) return frame;
  // tryTurn moves bestYaw and bestPitch during the fine search, so its centre is copied first;
  // otherwise the grid would wander. It covers 1 degree to either side in steps of 0.1.
  const float coarseYaw = bestYaw, coarsePitch = bestPitch;
  for (int i = -10; i <= 10; ++i) {
    for (int j = -10; j <= 10; ++j)
      tryTurn(coarseYaw + 0.1f * static_cast<float>(i), coarsePitch + 0.1f * static_cast<float>(j));
  }
  frame.fits = true;
  frame.fieldOfView = glm::degrees(2.0f * std::atan(best));
  // The turned look point is put at the old distance from the eye; its difference from lookAt is
  // what the caller has to add.
  frame.lookOffset = eye + glm::normalize(Turned(base, bestYaw, bestPitch)) * distance - lookAt;
  return frame;
}

namespace {

struct CoverBounds {
  bool any = false;
  // The rectangle starts inside out, so the first cover replaces both corners. It means nothing
  // while `any` is false.
  engine::ui::ScreenRect rect{Vec2(std::numeric_limits<float>::max()), Vec2(std::numeric_limits<float>::lowest())};
};

CoverBounds Union(const std::vector<engine::Ref<engine::ui::RectPlacement>>& covers) {
  CoverBounds bounds;
  for (const auto& cover : covers) {
    const engine::ui::RectPlacement* placement = cover.get();
    if (!placement) continue;
    const engine::ui::ScreenRect r = placement->ScreenBounds();
    bounds.rect.min = glm::min(bounds.rect.min, r.min);
    bounds.rect.max = glm::max(bounds.rect.max, r.max);
    bounds.any = true;
  }
  return bounds;
}

}  // namespace

void EndFraming::OnLateUpdate() {
  engine::VirtualCamera* cam = camera.get();
  const engine::Transform* frame = space.get();
  const engine::Transform* target = cam ? cam->lookAt.get() : nullptr;
  if (!cam || !frame || !target) return;
  // Must come before the first write below, or the component would take its own output for the
  // camera's original view.
  if (!base_) base_ = Base{cam->lookAtOffset, cam->fieldOfView};

  const engine::Screen& screen = object().world().engine().screen();
  const auto width = static_cast<float>(screen.width);
  const auto height = static_cast<float>(screen.height);
  if (width <= 0 || height <= 0) return;
  const CoverBounds bottom = Union(bottomCovers);
  const CoverBounds top = Union(topCovers);
  // The gap is a share of the height in both directions, so it is equally wide in pixels beside
  // and above a card.
  const float gap = margin * height;
  // Screen y grows upwards, so min.y is the lower edge of the top row: 1000 pixels high, a row
  // from 900 and a gap of 30 give a ceiling of 870.
  const float ceiling = top.any ? std::min(height, top.rect.min.y) - gap : height;
  // Pixels to device coordinates.
  const auto ndc = [](float pixels, float size) { return pixels / size * 2.0f - 1.0f; };
  Inputs inputs;
  const auto addRegion = [&](Vec2 min, Vec2 max) {
    inputs.regions[static_cast<std::size_t>(inputs.regionCount++)] = {min, max};
  };
  if (!bottom.any) {
    addRegion(Vec2(-1.0f, ndc(gap, height)), Vec2(1.0f, ndc(ceiling, height)));
  } else {
    // Above the card, across the whole width.
    addRegion(Vec2(-1.0f, ndc(bottom.rect.max.y + gap, height)), Vec2(1.0f, ndc(ceiling, height)));
    // Beside a card that stands to one side, the whole height.
    if (bottom.rect.min.x > width * 0.3f) {
      // With a width of 1000, a card from 600 and a gap of 30, the right edge is 570 pixels, or
      // 0.14 in device coordinates.
      addRegion(Vec2(-1.0f, ndc(gap, height)), Vec2(ndc(bottom.rect.min.x - gap, width), ndc(ceiling, height)));
    }
  }
  inputs.eye = cam->transform().position();
  // Uses the stored offset, not the camera's present one, which already holds the last turn and
  // would feed the result back into its own input.
  inputs.look = target->position() + base_->lookAtOffset;
  inputs.aspect = screen.aspect();
  const engine::Mat4 toWorld = frame->localToWorld();
  for (std::size_t i = 0; i < inputs.corners.size(); ++i) {
    // The three bits of i pick min or max for x, y and z: corner 5 is max x, min y, max z.
    const Vec3 local((i & 1) ? boxMax.x : boxMin.x, (i & 2) ? boxMax.y : boxMin.y, (i & 4) ? boxMax.z : boxMin.z);
    inputs.corners[i] = Vec3(toWorld * engine::Vec4(local, 1.0f));
  }

  // The same inputs give the same framing: it is worked out again only when they change.
  if (!kept_ || !(kept_->inputs == inputs)) {
    EndFrame chosen;
    for (int r = 0; r < inputs.regionCount; ++r) {
      const EndFrame candidate =
          FrameBox(inputs.eye, inputs.look, inputs.corners, inputs.regions[static_cast<std::size_t>(r)], inputs.aspect,
                   minFieldOfView, maxFieldOfView);
      // The narrower view shows the box larger. On a tie the region added first stays.
      if (candidate.fits && (!chosen.fits || candidate.fieldOfView < chosen.fieldOfView)) chosen = candidate;
    }
    // A failed search is kept as well, so it is not repeated while nothing changes.
    kept_ = Kept{inputs, chosen};
  }
  const EndFrame& chosen = kept_->frame;
  cam->lookAtOffset = chosen.fits ? base_->lookAtOffset + chosen.lookOffset : base_->lookAtOffset;
  cam->fieldOfView = chosen.fits ? chosen.fieldOfView : base_->fieldOfView;
}
