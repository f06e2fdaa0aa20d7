/*
 * Turns the word given for steering into a Steering object, trying autopilot names first, so an
 * autopilot hides a file of the same name.
 */
#include "app/headless/SteeringChoice.h"

#include <system_error>

#include "app/headless/Autopilot.h"
#include "engine/device/Storage.h"

namespace ledgerdash {

std::unique_ptr<Steering> ChooseSteering(const std::string& nameOrFile, std::string& error) {
  if (auto autopilot = MakeAutopilot(nameOrFile)) return autopilot;
  std::error_code ec;
  // With an error code the file checks do not throw; a path that cannot be examined counts as no
  // file.
  if (!std::filesystem::is_regular_file(nameOrFile, ec)) {
    error = "--steer \"" + nameOrFile + "\" is neither an autopilot (";
    for (const std::string_view name : AutopilotNames()) error += std::string(name) + (name == "seek-debt" ? "" : ", ");
    error += ") nor a steering file";
    return nullptr;
  }
  // Checked before reading, so an oversized file never fills memory. A failed size query yields
  // the largest value and is refused here too.
  if (std::filesystem::file_size(nameOrFile, ec) > InputScript::kMaxBytes) {
    error = "the steering file " + nameOrFile + " is too large";
    return nullptr;
  }
  const auto text = engine::ReadTextFile(nameOrFile);
  if (!text) {
    error = "cannot read the steering file " + nameOrFile;
    return nullptr;
  }
  InputScriptResult parsed = ParseInputScript(*text);
  if (!parsed.script) {
    error = "the steering file " + nameOrFile + " is not a steering script: " + parsed.error;
    return nullptr;
  }
  return std::make_unique<ScriptSteering>(std::move(*parsed.script));
}

}  // namespace ledgerdash
