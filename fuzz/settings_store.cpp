// The settings store reader: any bytes read without a crash; the values it keeps
// write and read back the same, without a complaint.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/device/KeyValueStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const engine::PreferencesRead read = engine::ReadPreferences(text);
  if (!read.readable) {
    if (read.fault.empty() || !read.values.empty()) std::abort();
    return 0;
  }
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [key, value] : read.values) json[key] = value;
  const engine::PreferencesRead again = engine::ReadPreferences(json.dump(2));
  if (!again.readable || !again.problems.empty() || again.values != read.values) std::abort();
  return 0;
}
