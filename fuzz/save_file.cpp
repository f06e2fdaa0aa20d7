// The save file reader: any bytes read without a crash; whatever it reads saves
// and reads back as the same record, without a complaint.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/SaveRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Larkspan::SaveRead read = Larkspan::ReadSaveText(text);
  if (!read.player) {
    if (read.fault.empty() || !read.problems.empty()) std::abort();
    return 0;
  }
  const std::string saved = nlohmann::ordered_json(*read.player).dump(2);
  const Larkspan::SaveRead again = Larkspan::ReadSaveText(saved);
  if (!again.player || !again.problems.empty() || !(*again.player == *read.player)) std::abort();
  return 0;
}
