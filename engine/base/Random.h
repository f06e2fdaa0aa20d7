#pragma once
// The world's random generator: PCG32, so a seed gives the same numbers on every
// platform and standard library.
#include <cstdint>

namespace engine {

class Random {
 public:
  explicit Random(std::uint64_t seed = 0x853c49e6748fea9bULL) { Seed(seed); }

  void Seed(std::uint64_t seed);
  std::uint32_t NextUInt();
  // Uniform in [0, 1).
  float Value();
  // Uniform in [min, max) for floats; [min, max) for integers (min when max <= min).
  float Range(float min, float max);
  int Range(int min, int max);

 private:
  std::uint64_t state_ = 0;
  std::uint64_t increment_ = 0;
};

Random& CurrentRandom();

}  // namespace engine
