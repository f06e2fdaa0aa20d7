#pragma once
// A reproducible play of many players, as the batches their senders post: each player
// starts levels in order, fails or wins each attempt, logs its length, and stops after
// a win on the last level or after giving up; some then play level 12, which sorts after
// 5 by number (not as text). With `wardrobe`, some players also open the wardrobe, buy
// and wear, and a few only open it, on a level nobody plays: none of it is a level's.
#include <random>
#include <string>
#include <vector>

#include "tests/app/AnalyticsTestEvents.h"

namespace analytics_test {

struct PlayedBatch {
  unsigned long long id = 0;
  std::vector<Json> events;
  [[nodiscard]] std::string body() const { return BatchBody(id, events); }
};

inline std::vector<PlayedBatch> PlayBatches(unsigned seed, int players, unsigned long long firstBatch = 0,
                                            bool wardrobe = false) {
  std::mt19937 random(seed);
  const auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; };
  std::vector<PlayedBatch> batches;
  unsigned long long nextBatch = firstBatch;
  for (int p = 0; p < players; ++p) {
    const unsigned long long player = seed * 100000ULL + static_cast<unsigned long long>(p);
    std::vector<Json> events;
    unsigned long long seq = 0;
    // Not drawn from `random`, so the level play is the same with or without it.
    const auto openWardrobe = [&](const std::string& level) {
      Json open = Event(player, seq++, "Level_start", level);
      open["event"] = "Wardrobe_open";
      events.push_back(open);
    };
    if (wardrobe && p % 7 == 3) {
      openWardrobe("40");
      batches.push_back({nextBatch++, events});
      continue;
    }
    const int levels = 1 + static_cast<int>(random() % 5);
    for (int level = 1; level <= levels + 1; ++level) {
      const std::string name = level > levels ? "12" : std::to_string(level);
      if (level > levels && !chance(0.3)) break;
      bool won = false;
      for (int attempt = 0; attempt < 4 && !won; ++attempt) {
        won = chance(0.55);
        events.push_back(Event(player, seq++, "Level_start", name));
        events.push_back(Event(player, seq++, won ? "Level_finished" : "Level_fail", name));
        const int tenths = 50 + static_cast<int>(random() % 600);
        events.push_back(Event(player, seq++, "Level_length", name,
                               std::to_string(tenths / 10) + "." + std::to_string(tenths % 10)));
      }
      if (!won) break;
      if (wardrobe && p % 3 == 0 && level == 1) {
        openWardrobe("2");
        events.push_back(Wardrobe(player, seq++, "Wardrobe_buy", p % 2 ? "redCap" : "beanie", p % 2 ? "3000" : "6000"));
        events.push_back(Wardrobe(player, seq++, "Wardrobe_wear", p % 2 ? "redCap" : "beanie"));
      }
    }
    for (std::size_t from = 0; from < events.size();) {
      const std::size_t n = std::min<std::size_t>(1 + random() % 8, events.size() - from);
      batches.push_back(
          {nextBatch++, {events.begin() + static_cast<long>(from), events.begin() + static_cast<long>(from + n)}});
      from += n;
    }
  }
  return batches;
}

}  // namespace analytics_test
