#pragma once
// Checks a whole content folder the way the game will use it: every file is read and
// built (scenes, templates, assets), the build list and the scene catalogue name only
// scenes that exist, and every level keeps the level design rules (LevelRules.h).
// Each fault is reported with its file and object.
#include <filesystem>
#include <string>
#include <vector>

namespace ledgerdash {

struct ContentProblem {
  std::string file;     // "<key>.json"
  std::string message;  // names the object where there is one
  // A level rule that only a designer can waive (LevelRules.h): printed, not a fault.
  bool warning = false;
};

// Needs a current engine context (scenes are built in its world, never opened).
std::vector<ContentProblem> ValidateContent(const std::filesystem::path& folder);

}  // namespace ledgerdash
