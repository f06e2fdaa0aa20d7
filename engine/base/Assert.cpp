#include "engine/base/Assert.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace engine::detail {

void AssertionFailed(const char* file, int line, const char* condition, std::string_view message) {
  // One write, so that the line is whole even when other threads print too.
  const std::string text = std::string(file) + ":" + std::to_string(line) +
                           ": engine assertion failed: " + std::string(message) + " (" + condition + ")\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace engine::detail
