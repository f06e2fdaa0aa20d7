/*
 * Simulates short-lived billboards on the processor, in world space. Enabling resets the emission
 * clock, and each update passes the frame time to Simulate, which ages and moves the existing
 * particles, removes the expired ones and then emits new ones through Emit and Spawn. All random
 * choices come from the emitter's own generator, so the order of draws in Spawn is part of the
 * result for a given seed.
 */
#include "engine/visual/ParticleEmitter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/run/RunContext.h"
#include "engine/time/Time.h"
#include "engine/scene/World.h"
#include "engine/reflect/ContentError.h"

namespace engine {

void from_json(const Json& value, ParticleLookName& out) {
  const std::string name = value.is_string() ? value.get<std::string>() : std::string();
  if (name == "square") {
    out.look = ParticleLook::Square;
  } else if (name == "disc") {
    out.look = ParticleLook::Disc;
  } else {
    throw FieldError("expected \"square\" or \"disc\"");
  }
}

float Particle::Fade() const {
  // Guards the division below; a particle without a lifetime counts as fully faded.
  if (lifetime <= 0) return 0;
  // With lifetime 1.5 and age 1.2, 0.2 of the life is left, which gives 0.8; above a quarter left
  // the clamp holds it at 1.
  const float left = 1.0f - age / lifetime;
  return std::clamp(left * 4.0f, 0.0f, 1.0f);
}

void ParticleEmitter::OnCreated() { runtime_.random.Seed(CurrentRandom().NextUInt()); }

// The generator is not reseeded here, so enabling again continues its sequence instead of
// repeating the last burst.
void ParticleEmitter::OnEnabled() {
  runtime_.particles.clear();
  runtime_.burstDue = true;
  runtime_.emitting = 0;
  runtime_.emitCredit = 0;
}

void ParticleEmitter::OnUpdate() { Simulate(object().world().context().time().deltaTime()); }

Particle ParticleEmitter::Spawn() {
  Random& random = runtime_.random;
  const Transform& t = transform();
  // A direction of near zero length cannot be normalized, so it falls back to straight up.
  Vec3 axis = glm::length(direction) > 1e-6f ? glm::normalize(direction) : Vec3(0, 1, 0);
  axis = glm::normalize(t.TransformDirection(axis));
  // A direction inside the cone: tilt the axis by up to `spread` around a random
  // perpendicular, uniformly over the cone's cap.
  const float maxCos = std::cos(glm::radians(std::clamp(spread, 0.0f, 180.0f)));
  // Equal steps in cosine cover equal areas of the cap. With spread 35 the limit is about 0.819,
  // so a draw of 0.5 gives 0.910, a tilt of about 24.5 degrees.
  const float cosTilt = 1.0f - random.Value() * (1.0f - maxCos);
  const float sinTilt = std::sqrt(std::max(0.0f, 1.0f - cosTilt * cosTilt));
  const float turn = random.Range(0.0f, glm::two_pi<float>());
  // The helper must not be parallel to the axis, or the cross product would have no length to
  // normalize.
  const Vec3 helper = std::abs(axis.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
  const Vec3 side = glm::normalize(glm::cross(axis, helper));
  const Vec3 side2 = glm::cross(axis, side);
  const Vec3 dir = axis * cosTilt + (side * std::cos(turn) + side2 * std::sin(turn)) * sinTilt;

  Particle p;
  p.position = t.position();
  p.velocity = dir * random.Range(std::min(minSpeed, maxSpeed), std::max(minSpeed, maxSpeed));
  p.color = colors.empty() ? Color::White()
                           : colors[static_cast<std::size_t>(random.Range(0, static_cast<int>(colors.size())))];
  p.lifetime = std::max(0.01f, lifetime * random.Range(0.75f, 1.0f));
  p.size = size * random.Range(0.7f, 1.0f);
  p.angle = random.Range(0.0f, 360.0f);
  p.spinRate = random.Range(-spin, spin);
  return p;
}

void ParticleEmitter::Emit(int count) {
  const auto cap = static_cast<std::size_t>(std::max(0, maxParticles));
  // Particles beyond the cap are dropped, not queued for later.
  for (int i = 0; i < count && runtime_.particles.size() < cap; ++i) runtime_.particles.push_back(Spawn());
}

void ParticleEmitter::Simulate(float deltaSeconds) {
  const float dt = std::max(0.0f, deltaSeconds);
  // Age and move what is there first, so that new particles start at the emitter.
  const float keep = std::max(0.0f, 1.0f - drag * dt);
  for (Particle& p : runtime_.particles) {
    p.age += dt;
    // Velocity changes before position, so this frame's gravity and drag already affect the move.
    // The floor on `keep` stops a long frame from reversing the velocity.
    p.velocity.y -= gravity * dt;
    p.velocity *= keep;
    p.position += p.velocity * dt;
    p.angle += p.spinRate * dt;
  }
  std::erase_if(runtime_.particles, [](const Particle& p) { return p.age >= p.lifetime; });

  // `emitting` grows only at the end of the call, so with no delay the burst comes in the first
  // update.
  const bool started = runtime_.emitting >= delay;
  if (started && runtime_.burstDue) {
    Emit(burst);
    runtime_.burstDue = false;
  }
  if (started && rate > 0 && (duration <= 0 || runtime_.emitting - std::max(0.0f, delay) < duration)) {
    // Fractions carry over between frames: at rate 30 and 0.02 seconds the credit goes 0.6, then
    // 1.2, which emits one particle and keeps 0.2.
    runtime_.emitCredit += rate * dt;
    const int due = static_cast<int>(runtime_.emitCredit);
    runtime_.emitCredit -= static_cast<float>(due);
    Emit(due);
  }
  runtime_.emitting += dt;
}

}  // namespace engine
