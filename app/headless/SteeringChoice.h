#pragma once
// --steer NAME|FILE: a named autopilot, else a steering file.
#include <memory>
#include <string>

#include "app/headless/LevelRunner.h"

namespace ledgerdash {

// Null with `error` set when the name is no autopilot and no readable script.
std::unique_ptr<Steering> ChooseSteering(const std::string& nameOrFile, std::string& error);

}  // namespace ledgerdash
