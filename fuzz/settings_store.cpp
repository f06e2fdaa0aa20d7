// The settings store reader: any bytes read without a crash; the values it keeps
// (integers and texts) write and read back the same, without a complaint.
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
    if (read.fault.empty() || !read.values.empty() || !read.texts.empty()) std::abort();
    return 0;
  }
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [key, value] : read.values) json[key] = value;
  for (const auto& [key, text] : read.texts) json[key] = text;
  const engine::PreferencesRead again =
      engine::ReadPreferences(json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
  if (!again.readable || !again.problems.empty() || again.values != read.values || again.texts != read.texts)
    std::abort();
  return 0;
}
