#pragma once
// Events and batches of the collector's format, made in code for the analytics tests.
#include <cstdio>
#include <string>
#include <vector>

#include "app/analytics/EventFormat.h"

namespace analytics_test {

using ledgerdash::analytics::Json;

// A 32-hex id from a number: distinct numbers, distinct ids.
inline std::string HexId(unsigned long long n) {
  char text[40];
  std::snprintf(text, sizeof text, "%016llx%016llx", 0xabcdefULL, n);
  return text;
}

inline Json Event(unsigned long long player, unsigned long long seq, const std::string& name, const std::string& level,
                  const std::string& length = {}) {
  Json params = {{"Level", level}};
  if (!length.empty()) params["Length"] = length;
  return {{"time", 1.5},
          {"event", name},
          {"params", params},
          {"player", HexId(player)},
          {"session", HexId(1000 + player)},
          {"version", "0.1.0"},
          {"platform", "desktop"},
          {"seq", seq}};
}

// The device queue's count of the events its cap dropped.
inline Json Dropped(unsigned long long player, unsigned long long seq, unsigned long long count) {
  Json event = Event(player, seq, "Level_start", "1");
  event["event"] = "Events_dropped";
  event["params"] = {{"Count", std::to_string(count)}};
  return event;
}

// A wardrobe event: "Wardrobe_buy" with the item and its price, "Wardrobe_wear" with the item.
inline Json Wardrobe(unsigned long long player, unsigned long long seq, const std::string& name,
                     const std::string& item, const std::string& price = {}) {
  Json event = Event(player, seq, "Level_start", "1");
  event["event"] = name;
  event["params"] = {{"Item", item}};
  if (!price.empty()) event["params"]["Price"] = price;
  return event;
}

inline std::string BatchBody(unsigned long long id, const std::vector<Json>& events) {
  return Json{{"batch", HexId(id)}, {"events", events}}.dump();
}

}  // namespace analytics_test
