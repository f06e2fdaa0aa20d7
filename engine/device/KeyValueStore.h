#pragma once
// The key-value settings store: 32-bit integers under text keys, with defaults,
// kept in "preferences.json" in the data folder. Every change is written at once.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace engine {

class KeyValueStore {
 public:
  static constexpr std::string_view kFileName = "preferences.json";

  explicit KeyValueStore(std::filesystem::path folder);

  [[nodiscard]] std::int32_t GetInt(std::string_view key, std::int32_t fallback = 0) const;
  void SetInt(std::string_view key, std::int32_t value);
  [[nodiscard]] bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  [[nodiscard]] std::filesystem::path filePath() const { return folder_ / kFileName; }

 private:
  void Load();
  void Save() const;

  std::filesystem::path folder_;
  std::map<std::string, std::int32_t, std::less<>> values_;
};

}  // namespace engine
