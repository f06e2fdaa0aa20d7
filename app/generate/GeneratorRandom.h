#pragma once
// The generator's own random numbers: a splitmix64 stream, so that a seed gives the
// same level on every compiler and standard library (the standard distributions
// differ between them).
#include <cstdint>

namespace ledgerdash {

class GeneratorRandom {
 public:
  explicit GeneratorRandom(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // In [0, 1).
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  // In [lo, hi], both included.
  int Between(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1)); }
  bool Chance(double p) { return Uniform() < p; }

 private:
  std::uint64_t state_;
};

// The stream of candidate `attempt` of a level seed: every attempt draws afresh.
inline std::uint64_t SubSeed(std::uint64_t seed, std::uint32_t attempt) {
  GeneratorRandom mix(seed * 0x100000001B3ull + attempt);
  return mix.Next();
}

}  // namespace ledgerdash
