#pragma once
// The save record, kept as "Player.json": progress and two settings. Members are
// written in declaration order; enumerations as integers.
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "scenes/SceneData.h"

namespace Larkspan {

struct GameData {
  std::int32_t level = 1;
  bool reviewPromptRequested = false;
  std::vector<SceneDataPtr> playedTutorialScenes;
};

struct Settings {
  std::int32_t reviewPromptLevel = 3;
  std::int32_t targetFramerate = 60;
};

// The save record. A different type from the runner behaviour `Player`.
struct Player {
  GameData gameData;
  Settings settings;
};

// Writing gives the documented shape. Reading takes members that are missing at
// their defaults, ignores members it does not know, and throws
// nlohmann::json::exception for a member of the wrong type.
void to_json(nlohmann::ordered_json& json, const GameData& data);
void from_json(const nlohmann::ordered_json& json, GameData& data);
void to_json(nlohmann::ordered_json& json, const Settings& settings);
void from_json(const nlohmann::ordered_json& json, Settings& settings);
void to_json(nlohmann::ordered_json& json, const Player& player);
void from_json(const nlohmann::ordered_json& json, Player& player);

bool operator==(const GameData& a, const GameData& b);
inline bool operator==(const Settings& a, const Settings& b) {
  return a.reviewPromptLevel == b.reviewPromptLevel && a.targetFramerate == b.targetFramerate;
}
inline bool operator==(const Player& a, const Player& b) { return a.gameData == b.gameData && a.settings == b.settings; }

}  // namespace Larkspan
