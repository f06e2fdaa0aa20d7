#include "engine/content/ContentFolder.h"

#include <cstdlib>
#include <system_error>

#include "engine/base/CommandLine.h"
#include "engine/device/Storage.h"
#include "engine/content/ContentError.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxKeyLength = 200;

bool AllowedCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || c == ' ' || c == '/';
}

std::string Printable(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u < 0x20 || u >= 0x7f) {
    static constexpr char kHex[] = "0123456789abcdef";
    return std::string("\\x") + kHex[u >> 4] + kHex[u & 15];
  }
  return std::string(1, c);
}

// True when `path` is `root` itself or lies below it; both must be canonical.
bool IsInside(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // a trailing separator
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> CheckContentKey(std::string_view key) {
  if (key.empty()) return "the key is empty";
  if (key.size() > kMaxKeyLength) return "the key is longer than " + std::to_string(kMaxKeyLength) + " characters";
  if (key.front() == '/') return "absolute paths are not allowed";
  for (const char c : key) {
    if (c == '\\') return "the separator '\\' is not allowed; use '/'";
    if (!AllowedCharacter(c)) return "the character '" + Printable(c) + "' is not allowed";
  }
  std::size_t start = 0;
  while (start <= key.size()) {
    const std::size_t end = std::min(key.find('/', start), key.size());
    const std::string_view segment = key.substr(start, end - start);
    if (segment.empty()) return "empty path segments are not allowed";
    if (segment == "..") return "\"..\" would leave the content folder";
    if (segment.front() == '.') return "a path segment may not start with '.'";
    start = end + 1;
  }
  return std::nullopt;
}

fs::path ContentFolder::PathOf(std::string_view key) const {
  if (auto problem = CheckContentKey(key)) {
    throw ContentError("Content key \"" + std::string(key) + "\" is not allowed: " + *problem);
  }
  const fs::path file = root_ / (std::string(key) + std::string(kExtension));
  // Links could still lead out of the folder: compare the resolved paths.
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(fs::absolute(root_, ec), ec);
  if (ec) throw ContentError("Content folder \"" + root_.string() + "\" cannot be resolved: " + ec.message());
  const fs::path resolved = fs::weakly_canonical(fs::absolute(file, ec), ec);
  if (ec || !IsInside(resolved, root)) {
    throw ContentError("Content key \"" + std::string(key) + "\" is not allowed: it leaves the content folder");
  }
  return resolved;
}

std::string ContentFolder::Read(std::string_view key) const {
  const fs::path path = PathOf(key);
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    throw ContentError(FileNameOf(key) + ": no such file in the content folder " + root_.string());
  }
  auto text = ReadTextFile(path);
  if (!text) throw ContentError(FileNameOf(key) + ": the file cannot be read");
  return std::move(*text);
}

fs::path ResolveContentFolder(int argc, const char* const* argv, const char* environmentVariable,
                              const fs::path& fallback) {
  if (auto flag = FlagValue(argc, argv, "--content-dir")) return fs::path(*flag);
  if (auto variable = EnvironmentValue(environmentVariable)) return fs::path(*variable);
  return fallback;
}

}  // namespace engine
