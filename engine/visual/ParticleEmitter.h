#pragma once
// Particle effects (confetti, money bursts, debt puffs): small flat billboards that
// fly out of an object, fall and fade. The emitter is simulated in the engine's
// frame, in world space, with a generator seeded once from the engine's random
// generator when the emitter is created: the same seed gives the same particles in
// a headless run and in the window. The renderer only draws `particles()`.
//
// Each time the emitter is enabled it clears what it had, waits `delay` seconds, emits
// `burst` particles at its next update and then `rate` particles a second for
// `duration` seconds (0: for as long as it stays enabled).
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/MathUtil.h"
#include "engine/base/Random.h"
#include "engine/base/Trace.h"
#include "engine/scene/Behaviour.h"

namespace engine {

enum class ParticleLook : std::uint8_t {
  Square,  // a flat tumbling flake: confetti, paper bits
  Disc,    // a round dot: coins, sparks, puffs
};

struct ParticleLookName {
  ParticleLook look = ParticleLook::Square;
  friend bool operator==(const ParticleLookName&, const ParticleLookName&) = default;
};
// "square" or "disc".
void from_json(const Json& value, ParticleLookName& out);

struct Particle {
  Vec3 position{0.0f};
  Vec3 velocity{0.0f};
  Color color = Color::White();
  float age = 0;
  float lifetime = 1;
  float size = 0.2f;
  float angle = 0;     // degrees, about the view axis
  float spinRate = 0;  // degrees per second

  // 1 while young, down to 0 over the last quarter of its life.
  [[nodiscard]] float Fade() const;
};

class ParticleEmitter : public Behaviour {
 public:
  std::int32_t burst = 30;
  float rate = 0;         // particles per second after the burst
  float duration = 0;     // seconds of emission at `rate`; 0 without end
  float delay = 0;        // seconds from being enabled to the burst (dust when a drop lands)
  float lifetime = 1.5f;  // seconds
  float minSpeed = 3;
  float maxSpeed = 6;
  Vec3 direction{0.0f, 1.0f, 0.0f};  // in the object's frame
  float spread = 35;                 // half-angle of the cone around direction, degrees
  float gravity = 9.8f;              // world units per second squared, downwards
  float drag = 0.8f;                 // share of the speed lost per second
  float size = 0.25f;                // world units
  float spin = 360;                  // largest tumbling rate, degrees per second
  std::vector<Color> colors{Color::White()};
  ParticleLookName look;
  std::int32_t maxParticles = 256;

  [[nodiscard]] const std::vector<Particle>& particles() const { return runtime_.particles; }

  // Emits `count` particles now (capped by maxParticles).
  void Emit(int count);
  // Advances the particles and the emission by `deltaSeconds`; the update hook calls
  // it with the frame's game time.
  void Simulate(float deltaSeconds);
  // Seeds the emitter's own generator; creation does it from the engine's generator.
  void Seed(std::uint64_t seed) { runtime_.random.Seed(seed); }

  [[nodiscard]] std::string_view TypeName() const override { return "ParticleEmitter"; }

 protected:
  void OnCreated() override;
  void OnEnabled() override;
  void OnUpdate() override;

 private:
  // Simulation state: a copy of the emitter starts empty.
  struct Runtime {
    std::vector<Particle> particles;
    Random random;
    bool burstDue = false;
    float emitting = 0;    // seconds since enabled
    float emitCredit = 0;  // particles owed to `rate`
    Runtime() = default;
    Runtime(const Runtime&) {}
    Runtime& operator=(const Runtime&) { return *this; }
  };
  Particle Spawn();
  Runtime runtime_;
};

}  // namespace engine
