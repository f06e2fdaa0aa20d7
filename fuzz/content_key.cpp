// Content keys: any key is checked without a crash, and a key that is allowed
// never reads a file outside the content folder, whatever links stand in it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "engine/reflect/ContentError.h"
#include "engine/content/ContentFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSecret = "outside the content folder";

// <tmp>/secret.json, and <tmp>/content with files, a link inside and links out.
struct Folders {
  fs::path base;
  fs::path content;
  Folders() {
    std::string pattern = (fs::temp_directory_path() / "ledger-fuzz-key-XXXXXX").string();
    base = ::mkdtemp(pattern.data());
    content = base / "content";
    fs::create_directories(content / "Scenes");
    std::ofstream(base / "secret.json") << kSecret;
    std::ofstream(content / "Scenes" / "Level1.json") << "inside";
    std::ofstream(content / "a.json") << "inside";
    fs::create_directory_symlink(content / "Scenes", content / "Inside");
    fs::create_directory_symlink(base, content / "Up");
    fs::create_symlink(base / "secret.json", content / "Secret.json");
  }
  ~Folders() {
    std::error_code ec;
    fs::remove_all(base, ec);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Folders folders;
  const std::string key(reinterpret_cast<const char*>(data), size);
  const auto problem = engine::CheckContentKey(key);
  if (!problem) {
    if (key.empty() || key.front() == '/' || key.find('\\') != std::string::npos ||
        key.find('\0') != std::string::npos || key == ".." || key.starts_with("../") ||
        key.find("/../") != std::string::npos || key.ends_with("/..")) {
      std::abort();
    }
  }
  const engine::ContentFolder folder(folders.content);
  try {
    const std::string text = folder.Read(key);
    if (problem || text != "inside") std::abort();
  } catch (const engine::ContentError&) {
  }
  return 0;
}
