#include "core/SaveRecord.h"

#include <algorithm>
#include <string>
#include <utility>

namespace Larkspan {

namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void WrongShape(const Json& json, const std::string& what) {
  throw nlohmann::json::type_error::create(302, what, &json);
}

const Json* Member(const Json& object, const char* name) {
  if (!object.is_object()) WrongShape(object, "expected an object");
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

void ReadInt(const Json& object, const char* name, std::int32_t& out) {
  const Json* value = Member(object, name);
  if (!value) return;
  if (!value->is_number_integer()) WrongShape(object, std::string(name) + " must be an integer");
  const auto v = detail::JsonToInt32(*value);
  if (!v) WrongShape(object, std::string(name) + " is out of range");
  out = *v;
}

void ReadBool(const Json& object, const char* name, bool& out) {
  const Json* value = Member(object, name);
  if (!value) return;
  if (!value->is_boolean()) WrongShape(object, std::string(name) + " must be true or false");
  out = value->get<bool>();
}

}  // namespace

void to_json(Json& json, const GameData& data) {
  json = Json::object();
  json["level"] = data.level;
  json["reviewPromptRequested"] = data.reviewPromptRequested;
  json["playedTutorialScenes"] = Json::array();
  for (const auto& scene : data.playedTutorialScenes) json["playedTutorialScenes"].push_back(scene);
}

void from_json(const Json& json, GameData& data) {
  ReadInt(json, "level", data.level);
  ReadBool(json, "reviewPromptRequested", data.reviewPromptRequested);
  if (const Json* played = Member(json, "playedTutorialScenes")) {
    if (!played->is_array()) WrongShape(json, "playedTutorialScenes must be an array");
    data.playedTutorialScenes.clear();
    for (const Json& entry : *played) {
      // A null entry names no scene; keep it out of the list the catalogue searches.
      if (auto scene = entry.get<SceneDataPtr>()) data.playedTutorialScenes.push_back(std::move(scene));
    }
  }
}

void to_json(Json& json, const Settings& settings) {
  json = Json::object();
  json["reviewPromptLevel"] = settings.reviewPromptLevel;
  json["targetFramerate"] = settings.targetFramerate;
}

void from_json(const Json& json, Settings& settings) {
  ReadInt(json, "reviewPromptLevel", settings.reviewPromptLevel);
  ReadInt(json, "targetFramerate", settings.targetFramerate);
}

void to_json(Json& json, const Player& player) {
  json = Json::object();
  json["gameData"] = player.gameData;
  json["settings"] = player.settings;
}

void from_json(const Json& json, Player& player) {
  if (const Json* data = Member(json, "gameData")) player.gameData = data->get<GameData>();
  if (const Json* settings = Member(json, "settings")) player.settings = settings->get<Settings>();
}

bool operator==(const GameData& a, const GameData& b) {
  return a.level == b.level && a.reviewPromptRequested == b.reviewPromptRequested &&
         std::equal(a.playedTutorialScenes.begin(), a.playedTutorialScenes.end(), b.playedTutorialScenes.begin(),
                    b.playedTutorialScenes.end(), [](const SceneDataPtr& x, const SceneDataPtr& y) {
                      return x ? SameScene(x, y) : !y;
                    });
}

}  // namespace Larkspan
