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
// Absent when no file exists. A file that cannot be read or parsed is logged with
// its path and left where it is; that also gives absent.
std::optional<nlohmann::ordered_json> ReadJsonFile(const std::string& path);
// Logs why a record read from `path` was refused.
void ReportUnreadable(const std::string& path, const std::string& reason);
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

  // Reads a record from `path`. No file: `data` absent, false, no message. A file
  // that is not JSON or not of the record's shape: an error naming the file,
  // `data` absent, false; the file is left alone.
  template <class T>
  static bool TryLoad(std::optional<T>& data, const std::string& path) {
    data.reset();
    auto json = detail::ReadJsonFile(path);
    if (!json) return false;
    try {
      data = json->template get<T>();
    } catch (const nlohmann::json::exception& e) {
      detail::ReportUnreadable(path, e.what());
      return false;
    }
    return true;
  }

  // The game's own load of its save file. No file: a new record, no message. A
  // file that is not JSON, or whose top level or sub-records are not objects, is
  // moved aside ("<name>.corrupt-<unix time>") and gives a new record. A member of
  // the wrong type or out of range reads as its default with one error naming the
  // file and the member; the others keep their values, and the file's bytes are
  // kept aside before the first save replaces them.
  static Player LoadSaveFile(const std::string& path);
  // The game's own save: TrySave, after keeping aside the bytes that LoadSaveFile
  // could not read in full.
  static bool SaveSaveFile(const Player& player, const std::string& path);
};

}  // namespace Larkspan
