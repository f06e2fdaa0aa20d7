#include "engine/device/KeyValueStore.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "engine/device/Storage.h"

namespace engine {

KeyValueStore::KeyValueStore(std::filesystem::path folder) : folder_(std::move(folder)) { Load(); }

std::int32_t KeyValueStore::GetInt(std::string_view key, std::int32_t fallback) const {
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

void KeyValueStore::SetInt(std::string_view key, std::int32_t value) {
  values_[std::string(key)] = value;
  Save();
}

bool KeyValueStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void KeyValueStore::DeleteKey(std::string_view key) {
  if (auto it = values_.find(key); it != values_.end()) {
    values_.erase(it);
    Save();
  }
}

void KeyValueStore::DeleteAll() {
  values_.clear();
  Save();
}

void KeyValueStore::Load() {
  const auto path = filePath();
  const auto text = ReadTextFile(path);
  if (!text) return;
  const auto json = nlohmann::json::parse(*text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    const auto moved = MoveAside(path);
    LogError("Unreadable settings store " + path.string() + ", moved to " + moved.string());
    return;
  }
  for (const auto& [key, value] : json.items()) {
    if (!value.is_number_integer()) continue;
    const auto v = value.get<std::int64_t>();
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) continue;
    values_[key] = static_cast<std::int32_t>(v);
  }
}

void KeyValueStore::Save() const {
  if (!std::filesystem::is_directory(folder_)) {
    LogError("Cannot save the settings store: no folder " + folder_.string());
    return;
  }
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [key, value] : values_) json[key] = value;
  if (auto result = WriteFileAtomically(filePath(), json.dump(2) + "\n"); !result.ok) {
    LogError("Cannot save the settings store " + filePath().string() + ": " + result.error);
  }
}

}  // namespace engine
