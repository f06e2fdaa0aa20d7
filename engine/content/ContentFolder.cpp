/*
 * Turns a content key into the text of its file in two stages. PathOf checks the spelling of the
 * key, resolves links and compares the result with the canonical root; ReadResolved repeats that
 * comparison, then walks down from the root one directory descriptor at a time. Read chains the
 * two, and refused keys or failed reads surface as ContentError. Choosing the root folder is a
 * separate step, done by ResolveContentFolder.
 */
#include "engine/content/ContentFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/base/CommandLine.h"
#include "engine/device/Storage.h"
#include "engine/reflect/ContentError.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxKeyLength = 200;

bool AllowedCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || c == ' ' || c == '/';
}

// Goes through unsigned char so that bytes from 0x80 up do not turn negative and index outside
// kHex. A tab comes out as \x09.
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
  // Compares whole components, so /data/content2 is not taken to lie in /data/content, as a plain
  // text prefix test would have it.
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
  // The test is <= so that a trailing '/' is caught: for "a/" start becomes 2, equal to the size,
  // and the empty last segment is refused. For "a" end is 1, start becomes 2 and the loop stops.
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

fs::path ContentFolder::CanonicalRoot() const {
  std::error_code ec;
  // Trailing components that do not exist are accepted by weakly_canonical, so an absent folder is
  // reported later, when ReadResolved opens it.
  const fs::path root = fs::weakly_canonical(fs::absolute(root_, ec), ec);
  if (ec) throw ContentError("Content folder \"" + root_.string() + "\" cannot be resolved: " + ec.message());
  return root;
}

fs::path ContentFolder::PathOf(std::string_view key) const {
  if (auto problem = CheckContentKey(key)) {
    throw ContentError("Content key \"" + std::string(key) + "\" is not allowed: " + *problem);
  }
  const fs::path file = root_ / (std::string(key) + std::string(kExtension));
  // Links could still lead out of the folder: compare the resolved paths.
  const fs::path root = CanonicalRoot();
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(fs::absolute(file, ec), ec);
  if (ec || !IsInside(resolved, root)) {
    throw ContentError("Content key \"" + std::string(key) + "\" is not allowed: it leaves the content folder");
  }
  return resolved;
}

std::string ContentFolder::Read(std::string_view key) const { return ReadResolved(key, PathOf(key)); }

std::string ContentFolder::ReadResolved(std::string_view key, const fs::path& resolved) const {
  // The root is resolved afresh, so a path obtained earlier must still lie below what the root
  // names now.
  const fs::path root = CanonicalRoot();
  if (!IsInside(resolved, root)) {
    throw ContentError("Content key \"" + std::string(key) + "\" is not allowed: it leaves the content folder");
  }
  const std::string missing = FileNameOf(key) + ": no such file in the content folder " + root_.string();
  const auto unreadable = [&](const std::string& why) {
    return ContentError(FileNameOf(key) + ": the file cannot be read: " + why);
  };
  const fs::path relative = resolved.lexically_relative(root);
  std::vector<std::string> parts;
  for (const fs::path& part : relative) parts.push_back(part.string());
  // A path equal to the root is "." relative to it and names no file.
  if (parts.empty() || parts.back().empty() || parts.back() == ".") throw ContentError(missing);

  // The resolved path holds no links, so every part is opened without following
  // one: a folder swapped for a link since the check cannot lead anywhere else.
  FileDescriptor folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) throw ContentError(missing);
  // Opens every part but the last as a directory, each relative to the one before: for
  // Scenes/Level1.json only Scenes is opened here.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    FileDescriptor next(::openat(folder.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) {
      if (errno == ENOENT) throw ContentError(missing);
      if (errno == ELOOP || errno == ENOTDIR) throw unreadable("a link appeared in its path after the key was checked");
      throw unreadable(std::strerror(errno));
    }
    folder = std::move(next);
  }
  // Non-blocking, so that a pipe in place of the file cannot stall the game.
  FileDescriptor file(::openat(folder.get(), parts.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file) {
    if (errno == ENOENT || errno == ENOTDIR) throw ContentError(missing);
    if (errno == ELOOP) throw unreadable("a link appeared in its path after the key was checked");
    throw unreadable(std::strerror(errno));
  }
  struct stat info {};
  // Tests the open descriptor, not the path, so the type checked belongs to the very file that is
  // read. A directory gets the same message as an absent file.
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) throw ContentError(missing);
  auto text = ReadWholeFile(file.get());
  if (!text) throw unreadable(std::strerror(errno));
  return std::move(*text);
}

fs::path ResolveContentFolder(int argc, const char* const* argv, const char* environmentVariable,
                              const fs::path& fallback) {
  // The first source that gives a value wins; whether the folder exists is not checked here.
  if (auto flag = FlagValue(argc, argv, "--content-dir")) return fs::path(*flag);
  if (auto variable = EnvironmentValue(environmentVariable)) return fs::path(*variable);
  return fallback;
}

}  // namespace engine
