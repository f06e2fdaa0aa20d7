// Steering files of `ledgerdash sim --steer FILE`: any text is read without a crash,
// and a script that reads writes back to text that reads as the same script.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/headless/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ledgerdash::InputScriptResult parsed = ledgerdash::ParseInputScript(text);
  if (!parsed.script) {
    if (parsed.error.empty()) std::abort();
    return 0;
  }
  const ledgerdash::InputScriptResult again =
      ledgerdash::ParseInputScript(ledgerdash::FormatInputScript(*parsed.script));
  if (!again.script || !(*again.script == *parsed.script)) std::abort();
  return 0;
}
