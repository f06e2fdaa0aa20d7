#pragma once
// The save record, kept as "Player.json": progress and two settings. Members are
// written in declaration order; enumerations as integers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/SceneData.h"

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

// Reading a save member by member. A member of the wrong type or out of range
// keeps its default and is reported; a member that is missing keeps its default
// quietly; members the record does not have are ignored. An element of
// "playedTutorialScenes" that cannot be read whole is left out (null elements
// quietly). Only a top level or sub-record that is not an object makes the whole
// record unreadable.
struct SaveProblem {
  std::string member;   // "settings.targetFramerate", "gameData.playedTutorialScenes[2]"
  std::string problem;  // "is the string \"30\", not an integer; it reads as 60"
};
struct SaveRead {
  std::optional<Player> player;  // absent when the record cannot be read at all
  std::string fault;             // why it is absent
  std::vector<SaveProblem> problems;
};
SaveRead ReadSaveRecord(const nlohmann::ordered_json& json);
// The same for the text of a save file; text that is not JSON (numbers beyond a
// double's range included) cannot be read at all.
SaveRead ReadSaveText(std::string_view text);

// Writing gives the documented shape. The JSON readers are the strict form of the
// reader above: they take missing members at their defaults, ignore members they
// do not know, and throw nlohmann::json::exception for anything it would report.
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
inline bool operator==(const Player& a, const Player& b) {
  return a.gameData == b.gameData && a.settings == b.settings;
}

}  // namespace Larkspan
