/*
 * Keeps integers and a fixed set of texts in memory, backed by one JSON file. The constructor
 * loads it through ReadPreferences, which sorts the entries into integers, texts and problems;
 * after that, getters read memory only and changes rewrite the whole file through Save. A key
 * lives in just one of the two maps at a time. A file that could not be fully read is either moved
 * aside during the load or copied aside before the next save replaces it.
 */
#include "engine/device/KeyValueStore.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/run/RunContext.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/device/Storage.h"

namespace engine {

namespace {

using StoreJson = nlohmann::json;  // the file's own form; the trace uses engine::Json

// "the string \"30\"", "the number 1.5", ... short, for messages.
std::string Describe(const StoreJson& value) {
  switch (value.type()) {
    case StoreJson::value_t::null: return "null";
    case StoreJson::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case StoreJson::value_t::string: {
      const auto& text = value.get_ref<const std::string&>();
      // A 40-byte string is still quoted in full; one of 41 bytes is described by its length
      // alone, which keeps log lines short.
      if (text.size() > 40) return "a string of " + std::to_string(text.size()) + " bytes";
      return "the string " + value.dump(-1, ' ', false, StoreJson::error_handler_t::replace);
    }
    case StoreJson::value_t::number_integer:
    case StoreJson::value_t::number_unsigned:
    case StoreJson::value_t::number_float: return "the number " + value.dump();
    case StoreJson::value_t::array: return "an array";
    case StoreJson::value_t::object: return "an object";
    default: return "a value of another kind";
  }
}

}  // namespace

bool IsTextKey(std::string_view key) {
  return std::find(std::begin(kTextKeys), std::end(kTextKeys), key) != std::end(kTextKeys);
}

PreferencesRead ReadPreferences(std::string_view text) {
  PreferencesRead read;
  StoreJson json;
  try {
    json = StoreJson::parse(text, nullptr, false);
  } catch (const StoreJson::exception& e) {  // numbers beyond a double's range
    read.fault = std::string("not valid JSON: ") + e.what();
    return read;
  }
  // With exceptions turned off in the parse call, a syntax error comes back as a discarded value.
  if (json.is_discarded()) {
    read.fault = "not valid JSON";
    return read;
  }
  if (!json.is_object()) {
    read.fault = "not a JSON object";
    return read;
  }
  // From here on a bad entry costs only itself: it is listed in problems while the others are
  // still used.
  read.readable = true;
  using Limits = std::numeric_limits<std::int32_t>;
  for (const auto& [key, value] : json.items()) {
    const std::string label = "key " + StoreJson(key).dump(-1, ' ', false, StoreJson::error_handler_t::replace) + ": ";
    // Unsigned first: a large unsigned value read as signed would wrap into range.
    if (value.is_number_unsigned()) {
      const auto v = value.get<std::uint64_t>();
      // The parser stores non-negative whole numbers as unsigned, so 2147483647 passes here, while
      // 2147483648 falls through to the problems. Negative ones take the signed branch below.
      if (v <= static_cast<std::uint64_t>(Limits::max())) {
        read.values[key] = static_cast<std::int32_t>(v);
        continue;
      }
    } else if (value.is_number_integer()) {
      const auto v = value.get<std::int64_t>();
      if (v >= Limits::min() && v <= Limits::max()) {
        read.values[key] = static_cast<std::int32_t>(v);
        continue;
      }
    }
    if (value.is_string() && IsTextKey(key)) {
      read.texts[key] = value.get<std::string>();
      continue;
    }
    // Reached by fractions, even 3.0, by whole numbers out of range, and by a string such as "30"
    // under a key that is not a text key.
    read.problems.push_back(label + Describe(value) + " is not a 32-bit integer");
  }
  return read;
}

KeyValueStore::KeyValueStore(std::filesystem::path folder) : folder_(std::move(folder)) { Load(); }

// A key that holds a text counts as absent here and yields the fallback.
std::int32_t KeyValueStore::GetInt(std::string_view key, std::int32_t fallback) const {
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

void KeyValueStore::SetInt(std::string_view key, std::int32_t value) {
  // Removes a text under the same key; otherwise Save, which writes the texts last, would put the
  // old text over the new integer.
  if (auto it = texts_.find(key); it != texts_.end()) texts_.erase(it);
  values_[std::string(key)] = value;
  Save();
  // The store also works without a current engine; the change is then saved but not traced.
  if (HasCurrentContext()) CurrentTrace().Emit("settings", {{"key", key}, {"value", value}});
}

std::string KeyValueStore::GetText(std::string_view key, std::string_view fallback) const {
  auto it = texts_.find(key);
  return it == texts_.end() ? std::string(fallback) : it->second;
}

void KeyValueStore::SetText(std::string_view key, std::string value) {
  // A refused key leaves both memory and file untouched.
  if (!IsTextKey(key)) {
    LogError("Settings store: \"" + std::string(key) + "\" holds an integer, not a text");
    return;
  }
  if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
  texts_[std::string(key)] = std::move(value);
  Save();
}

bool KeyValueStore::HasKey(std::string_view key) const {
  return values_.find(key) != values_.end() || texts_.find(key) != texts_.end();
}

void KeyValueStore::DeleteKey(std::string_view key) {
  // The sum runs both erases, where a short-circuiting "or" could skip the second. Deleting an
  // absent key does not touch the file.
  const bool had = values_.erase(std::string(key)) + texts_.erase(std::string(key)) > 0;
  if (had) Save();
}

void KeyValueStore::DeleteAll() {
  values_.clear();
  texts_.clear();
  Save();
}

void KeyValueStore::Load() {
  const auto path = filePath();
  const FileRead file = ReadExistingFile(path);
  // No file yet is the normal first start: the store stays empty and nothing is logged.
  if (file.status == FileRead::Status::Missing) return;
  std::string fault = file.error;
  if (file.status == FileRead::Status::Text) {
    PreferencesRead read = ReadPreferences(file.text);
    if (read.readable) {
      values_ = std::move(read.values);
      texts_ = std::move(read.texts);
      for (const std::string& problem : read.problems) {
        LogError("Settings store " + path.string() + ": " + problem + "; it reads as its default");
      }
      // Entries listed as problems are not in memory, so the next save would lose them; the flag
      // makes Save keep a copy of the original first.
      keepOriginalBeforeSave_ = !read.problems.empty();
      return;
    }
    fault = read.fault;
  }
  // Whatever cannot be read is kept, not overwritten by the next write.
  const auto moved = MoveAside(path);
  if (moved.empty()) {
    LogError("Unreadable settings store " + path.string() + " (" + fault + "); it could not be moved aside");
    keepOriginalBeforeSave_ = true;  // a copy first, or no save over it
  } else {
    LogError("Unreadable settings store " + path.string() + " (" + fault + "); moved to " + moved.string());
  }
}

// Writes the complete contents each time. A change whose save failed stays in memory and goes out
// with the next save that succeeds.
void KeyValueStore::Save() {
  const auto path = filePath();
  const auto fail = [&path](const std::string& cause) {
    LogError("Cannot save the settings store " + path.string() + ": " + cause);
    ReportFailedSave(path, cause);
  };
  if (std::string cause; !IsReachableFolder(folder_, cause)) return fail(cause);
  if (keepOriginalBeforeSave_) {
    // The file's bytes were not all read: they are replaced only once a copy is kept.
    const auto kept = KeepCopyAside(path);
    // No copy is acceptable only when the file is gone, since nothing is left to preserve.
    // Otherwise the save is abandoned with the flag still set, so the next one tries the copy
    // again.
    if (kept.empty() && ReadExistingFile(path).status != FileRead::Status::Missing) {
      return fail("the original could not be kept aside, so it is left in place");
    }
    if (!kept.empty()) LogInfo("Settings store " + path.string() + ": the original is kept as " + kept.string());
    // One copy per load is enough: from now on the file holds only what this store wrote.
    keepOriginalBeforeSave_ = false;
  }
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [key, value] : values_) json[key] = value;
  for (const auto& [key, text] : texts_) json[key] = text;
  if (auto result = WriteFileAtomically(path, json.dump(2) + "\n"); !result.ok) fail(result.error);
}

}  // namespace engine
