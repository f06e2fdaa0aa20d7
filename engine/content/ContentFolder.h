#pragma once
// The content folder and the keys that name files in it.
//
// A key is a relative name such as "Scenes/Level1": segments of letters, digits,
// '_', '-', '.' and ' ', separated by '/'. A segment may not be empty or start with
// a dot, so "..", hidden files, absolute paths, '\\' and drive letters are all
// refused. The file of a key is <folder>/<key>.json; a key whose file would lie
// outside the folder (through a link, say) is refused before anything is opened.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Why a key is not allowed, or nothing when it is.
std::optional<std::string> CheckContentKey(std::string_view key);

class ContentFolder {
 public:
  static constexpr std::string_view kExtension = ".json";

  ContentFolder() = default;
  explicit ContentFolder(std::filesystem::path root) : root_(std::move(root)) {}

  [[nodiscard]] const std::filesystem::path& root() const { return root_; }
  // The file of a key; throws ContentError for a key that is not allowed.
  [[nodiscard]] std::filesystem::path PathOf(std::string_view key) const;
  // The file's name as messages show it: "<key>.json".
  [[nodiscard]] static std::string FileNameOf(std::string_view key) {
    return std::string(key) + std::string(kExtension);
  }
  // Reads the file of a key; throws ContentError when the key is refused or the
  // file cannot be read.
  [[nodiscard]] std::string Read(std::string_view key) const;
  // Reads the file that PathOf(key) resolved, opening each part of the path below
  // the folder without following links, so that nothing swapped in since the check
  // is followed out of the folder.
  [[nodiscard]] std::string ReadResolved(std::string_view key, const std::filesystem::path& resolved) const;

 private:
  [[nodiscard]] std::filesystem::path CanonicalRoot() const;

  std::filesystem::path root_;
};

// The content folder of a front-end, in this order: "--content-dir <path>" or
// "--content-dir=<path>", the environment variable named `environmentVariable`,
// then `fallback`.
std::filesystem::path ResolveContentFolder(int argc, const char* const* argv, const char* environmentVariable,
                                           const std::filesystem::path& fallback);

}  // namespace engine
