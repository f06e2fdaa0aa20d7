/*
 * Turns JSON into a Player and back, with a tolerant and a throwing way of reading that share the
 * same member readers. ReadSaveText parses and hands over to ReadSaveRecord, which fills a default
 * Player and gathers a problem for each member it had to report. The from_json functions run the
 * same readers and throw if anything was gathered. A member added to a record therefore needs a
 * line in its reader, its to_json and its operator==.
 */
#include "core/SaveRecord.h"

#include <algorithm>
#include <string>
#include <utility>

namespace Larkspan {

namespace {

using Json = nlohmann::ordered_json;

// "the string \"30\"", "the number 1.5", ... short, for messages.
std::string Describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case Json::value_t::string: {
      const auto& text = value.get_ref<const std::string&>();
      if (text.size() > 40) return "a string of " + std::to_string(text.size()) + " bytes";
      // Dumping with the default handler throws on text that is not UTF-8; replacing the bad bytes
      // keeps a message from turning into an exception.
      return "the string " + value.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "the number " + value.dump();
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    default: return "a value of another kind";
  }
}

// Reads the members of one record; each member that cannot be read is reported and
// left at the value it had.
class MemberReader {
 public:
  // Keeps references to the object and the problem list, so both must outlive the reader. The
  // prefix, such as "settings.", is put before each reported name.
  MemberReader(const Json& object, std::string prefix, std::vector<SaveProblem>& problems)
      : object_(object), prefix_(std::move(prefix)), problems_(problems) {}

  // The out argument arrives holding the fallback and is written only on success, which is why the
  // messages can quote it: a level of 2147483648 over a default of 1 is reported and reads as 1. A
  // number written as 30.0 is a float to the parser and is refused.
  void Int(const char* name, std::int32_t& out) {
    const Json* value = Find(name);
    if (!value) return;
    if (!value->is_number_integer()) {
      Report(name, "is " + Describe(*value) + ", not an integer; it reads as " + std::to_string(out));
    } else if (const auto v = detail::JsonToInt32(*value)) {
      out = *v;
    } else {
      Report(name, "is " + Describe(*value) + ", out of the 32-bit range; it reads as " + std::to_string(out));
    }
  }

  void Bool(const char* name, bool& out) {
    const Json* value = Find(name);
    if (!value) return;
    if (value->is_boolean()) {
      out = value->get<bool>();
    } else {
      Report(name, "is " + Describe(*value) + ", not true or false; it reads as " + (out ? "true" : "false"));
    }
  }

  // Unlike the other readers, a member that is present replaces what out held, even when it is not
  // an array. Elements are judged one at a time, so [null, 7, {}] reports only the 7, as
  // playedTutorialScenes[1], and yields one scene without a key and of the default kind.
  void Scenes(const char* name, std::vector<SceneDataPtr>& out) {
    const Json* value = Find(name);
    if (!value) return;
    if (!value->is_array()) {
      Report(name, "is " + Describe(*value) + ", not an array; it reads as empty");
      out.clear();
      return;
    }
    out.clear();
    for (std::size_t i = 0; i < value->size(); ++i) {
      const Json& entry = (*value)[i];
      // A null entry names no scene; keep it out of the list the catalogue searches.
      if (entry.is_null()) continue;
      const std::string element = std::string(name) + "[" + std::to_string(i) + "]";
      if (!entry.is_object()) {
        Report(element, "is " + Describe(entry) + ", not a scene record; it is left out");
        continue;
      }
      std::optional<std::string> key;
      if (auto it = entry.find("runtimeKey"); it != entry.end() && !it->is_null()) {
        if (!it->is_string()) {
          Report(element + ".runtimeKey", "is " + Describe(*it) + ", not a string; the scene is left out");
          continue;
        }
        key = it->get<std::string>();
      }
      auto type = SceneType::Default;
      // A missing kind means Default, but a kind given as null is no integer and costs the scene
      // its place.
      if (auto it = entry.find("sceneType"); it != entry.end()) {
        const auto v = detail::JsonToInt32(*it);
        if (!v) {
          Report(element + ".sceneType", "is " + Describe(*it) + ", not a 32-bit integer; the scene is left out");
          continue;
        }
        type = static_cast<SceneType>(*v);
      }
      out.push_back(MakeSceneData(std::move(key), type));
    }
  }

 private:
  // Null means the member is missing, which callers pass over quietly. A member whose value is
  // JSON null is found, so Int, Bool and Scenes report it.
  const Json* Find(const char* name) const {
    auto it = object_.find(name);
    return it == object_.end() ? nullptr : &*it;
  }
  void Report(const std::string& name, std::string problem) {
    problems_.push_back({prefix_ + name, std::move(problem)});
  }

  const Json& object_;
  std::string prefix_;
  std::vector<SaveProblem>& problems_;
};

void ReadGameData(const Json& json, GameData& data, const std::string& prefix, std::vector<SaveProblem>& problems) {
  MemberReader read(json, prefix, problems);
  read.Int("level", data.level);
  read.Bool("reviewPromptRequested", data.reviewPromptRequested);
  read.Scenes("playedTutorialScenes", data.playedTutorialScenes);
}

void ReadSettings(const Json& json, Settings& settings, const std::string& prefix, std::vector<SaveProblem>& problems) {
  MemberReader read(json, prefix, problems);
  read.Int("reviewPromptLevel", settings.reviewPromptLevel);
  read.Int("targetFramerate", settings.targetFramerate);
}

[[noreturn]] void Refuse(const Json& json, const std::string& what) {
  // 302 is the library's id for a value of the wrong type, so callers can catch this together with
  // the library's own type errors.
  throw nlohmann::json::type_error::create(302, what, &json);
}

void ThrowOnProblems(const Json& json, const std::vector<SaveProblem>& problems) {
  if (!problems.empty()) Refuse(json, problems.front().member + " " + problems.front().problem);
}

}  // namespace

SaveRead ReadSaveRecord(const Json& json) {
  SaveRead read;
  if (!json.is_object()) {
    read.fault = "the top level is " + Describe(json) + ", not an object";
    return read;
  }
  // Filled on the side and moved into the result only at the end, so a fault leaves read.player
  // absent. Problems found in gameData before a fault in settings stay in the list.
  Player player;
  if (auto it = json.find("gameData"); it != json.end()) {
    // A sub-record given as null lands here as a fault, while a missing one keeps the defaults.
    if (!it->is_object()) {
      read.fault = "\"gameData\" is " + Describe(*it) + ", not an object";
      return read;
    }
    ReadGameData(*it, player.gameData, "gameData.", read.problems);
  }
  if (auto it = json.find("settings"); it != json.end()) {
    if (!it->is_object()) {
      read.fault = "\"settings\" is " + Describe(*it) + ", not an object";
      return read;
    }
    ReadSettings(*it, player.settings, "settings.", read.problems);
  }
  read.player = std::move(player);
  return read;
}

SaveRead ReadSaveText(std::string_view text) {
  Json json;
  try {
    json = Json::parse(text, nullptr, false);
  } catch (const nlohmann::json::exception&) {
    json = Json(Json::value_t::discarded);
  }
  if (json.is_discarded()) {
    SaveRead read;
    read.fault = "not valid JSON";
    return read;
  }
  return ReadSaveRecord(json);
}

void to_json(Json& json, const GameData& data) {
  json = Json::object();
  json["level"] = data.level;
  json["reviewPromptRequested"] = data.reviewPromptRequested;
  json["playedTutorialScenes"] = Json::array();
  for (const auto& scene : data.playedTutorialScenes) json["playedTutorialScenes"].push_back(scene);
}

void from_json(const Json& json, GameData& data) {
  if (!json.is_object()) Refuse(json, "expected an object");
  std::vector<SaveProblem> problems;
  // Works on a copy so that a throw leaves data as it was. Members missing from the JSON keep what
  // data held on entry.
  GameData read = data;
  ReadGameData(json, read, "", problems);
  ThrowOnProblems(json, problems);
  data = std::move(read);
}

void to_json(Json& json, const Settings& settings) {
  json = Json::object();
  json["reviewPromptLevel"] = settings.reviewPromptLevel;
  json["targetFramerate"] = settings.targetFramerate;
}

void from_json(const Json& json, Settings& settings) {
  if (!json.is_object()) Refuse(json, "expected an object");
  std::vector<SaveProblem> problems;
  Settings read = settings;
  ReadSettings(json, read, "", problems);
  ThrowOnProblems(json, problems);
  settings = read;
}

void to_json(Json& json, const Player& player) {
  json = Json::object();
  json["gameData"] = player.gameData;
  json["settings"] = player.settings;
}

void from_json(const Json& json, Player& player) {
  // Starts from a fresh Player, so missing members become the defaults whatever player held
  // before.
  SaveRead read = ReadSaveRecord(json);
  if (!read.player) Refuse(json, read.fault);
  ThrowOnProblems(json, read.problems);
  player = std::move(*read.player);
}

bool operator==(const GameData& a, const GameData& b) {
  // The lists must match in order and length. SameScene is false for a null first argument, so two
  // nulls are matched by the second branch.
  return a.level == b.level && a.reviewPromptRequested == b.reviewPromptRequested &&
         std::equal(a.playedTutorialScenes.begin(), a.playedTutorialScenes.end(), b.playedTutorialScenes.begin(),
                    b.playedTutorialScenes.end(),
                    [](const SceneDataPtr& x, const SceneDataPtr& y) { return x ? SameScene(x, y) : !y; });
}

}  // namespace Larkspan
