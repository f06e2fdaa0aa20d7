#pragma once
// The key-value settings store: 32-bit integers under text keys, with defaults,
// kept in "preferences.json" in the data folder. Every change is written at once.
// The few keys in kTextKeys hold texts instead (the analytics player id); a text
// under any other key is a fault like any other value that is not an integer.
//
// It holds the gold total, so nothing in it is dropped quietly: a file that cannot
// be read is moved aside (the store starts empty), and a value that is not a 32-bit
// integer is an error for its key, which reads as its default; the file's bytes are
// kept aside before the next write replaces them.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

inline constexpr std::string_view kTextKeys[] = {"AnalyticsPlayerId"};
[[nodiscard]] bool IsTextKey(std::string_view key);

// What the text of a settings store holds.
struct PreferencesRead {
  bool readable = false;  // a JSON object; when false, `fault` says why
  std::string fault;
  std::map<std::string, std::int32_t, std::less<>> values;
  std::map<std::string, std::string, std::less<>> texts;  // JSON strings
  std::vector<std::string> problems;                      // one per key left out: `key "Gold": ...`
};
PreferencesRead ReadPreferences(std::string_view text);

class KeyValueStore {
 public:
  static constexpr std::string_view kFileName = "preferences.json";

  explicit KeyValueStore(std::filesystem::path folder);

  [[nodiscard]] std::int32_t GetInt(std::string_view key, std::int32_t fallback = 0) const;
  void SetInt(std::string_view key, std::int32_t value);
  // Texts, under the keys of kTextKeys only (others are refused with an error).
  // Setting one leaves no mark in the trace: it may hold an id unique to the device.
  [[nodiscard]] std::string GetText(std::string_view key, std::string_view fallback = {}) const;
  void SetText(std::string_view key, std::string value);
  [[nodiscard]] bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  [[nodiscard]] std::filesystem::path filePath() const { return folder_ / kFileName; }

 private:
  void Load();
  void Save();

  std::filesystem::path folder_;
  std::map<std::string, std::int32_t, std::less<>> values_;
  std::map<std::string, std::string, std::less<>> texts_;
  bool keepOriginalBeforeSave_ = false;  // the file held values the store left out
};

}  // namespace engine
