/*
 * Every draw goes through NextUInt, which advances the 64-bit state and scrambles the old one into
 * 32 bits, so the order of calls decides the numbers.
 */
#include "engine/base/Random.h"

namespace engine {

void Random::Seed(std::uint64_t seed) {
  state_ = 0;
  // The increment must be odd for the state to run through its full period.
  increment_ = (seed << 1u) | 1u;
  NextUInt();
  state_ += seed;
  NextUInt();
}

std::uint32_t Random::NextUInt() {
  const std::uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + increment_;
  const auto xorShifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rot = static_cast<std::uint32_t>(old >> 59u);
  return (xorShifted >> rot) | (xorShifted << ((32u - rot) & 31u));
}

float Random::Value() { return static_cast<float>(NextUInt() >> 8) * (1.0f / 16777216.0f); }

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

int Random::Range(int min, int max) {
  if (max <= min) return min;
  // Widened to 64 bits, since max - min can overflow an int.
  const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
  return static_cast<int>(min + static_cast<std::int64_t>(NextUInt() % span));
}

}  // namespace engine
