#pragma once
// Checks a whole content folder the way the game will use it: every file is read and
// built (scenes, templates, assets), the build list and the scene catalogue name only
// scenes that exist. Each fault is reported with its file and object.
#include <filesystem>
#include <string>
#include <vector>

namespace ledgerdash {

struct ContentProblem {
  std::string file;     // "<key>.json"
  std::string message;  // names the object where there is one
};

// Needs a current engine context (scenes are built in its world, never opened).
std::vector<ContentProblem> ValidateContent(const std::filesystem::path& folder);

}  // namespace ledgerdash
