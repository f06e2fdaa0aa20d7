#pragma once
// Typed access to the live save record, and the routines that read and write a
// record as a JSON file.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/SaveRecord.h"

namespace Larkspan {

namespace detail {
bool WriteJsonFile(const nlohmann::ordered_json& json, const std::string& path);
// Absent when no file exists; anything at the path that cannot be read or parsed
// is logged and moved aside, and also gives absent.
std::optional<nlohmann::ordered_json> ReadJsonFile(const std::string& path);
void SetAsideUnreadable(const std::string& path, const std::string& reason);
}  // namespace detail

class DataHelper {
 public:
  // The live sub-records of Game::Player(), looked up anew on every use. A
  // reference stays valid until the record is replaced (Game::ResetData).
  static GameData& Data();
  static Larkspan::Settings& Settings();

  static std::int32_t LevelNo();
  // Stores max(1, value) and saves.
  static void SetLevelNo(std::int32_t value);
  static bool ReviewPromptRequested();
  // Stores the value and saves.
  static void SetReviewPromptRequested(bool value);

  // Writes `data` as indented JSON to `path`, replacing the old file in one step.
  // A missing folder (or a path without one) logs "Directory does not exists" and
  // writes nothing; any other failure is logged with the path and the old file stays.
  template <class T>
  static bool TrySave(const T& data, const std::string& path) {
    return detail::WriteJsonFile(nlohmann::ordered_json(data), path);
  }

  // Reads a record from `path`. No file: `data` absent, false. A file that is not
  // JSON or not of the record's shape is logged and moved aside: absent, false.
  template <class T>
  static bool TryLoad(std::optional<T>& data, const std::string& path) {
    data.reset();
    auto json = detail::ReadJsonFile(path);
    if (!json) return false;
    try {
      data = json->template get<T>();
    } catch (const nlohmann::json::exception& e) {
      detail::SetAsideUnreadable(path, e.what());
      return false;
    }
    return true;
  }
};

}  // namespace Larkspan
