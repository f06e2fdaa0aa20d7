/*
 * Loads PNG pictures by content key and hands out shared, read-only data kept in a cache in the
 * run state. A load looks in the cache first, then turns the key into a checked path, reads the
 * whole file into memory, takes the size from its header and decodes the pixels only when the
 * cache is set to keep them. An entry is stored as the last step, so a load that throws leaves
 * nothing behind and the next call reads the file again. JSON fields go through the same load.
 */
#include "engine/ui/Picture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

#include "engine/run/RunState.h"
#include "engine/base/Trace.h"
#include "engine/content/AssetStreaming.h"
#include "engine/reflect/ContentError.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine::ui {

namespace {

constexpr std::string_view kPictureExtension = ".png";
// Larger pictures are refused before decoding: 16384 x 16384 pixels.
constexpr int kMaxSide = 16384;

struct PictureCache {
  bool keepPixels = false;
  // The transparent comparison lets Load search with a string_view without building a string
  // first.
  std::map<std::string, std::shared_ptr<const PictureData>, std::less<>> loaded;
};
const RunStateSlot<PictureCache> kPictureCache;

PictureCache& Cache() { return kPictureCache.Get(); }

// The PNG file of a key, refused like any content key; it must lie inside the
// content folder once links are resolved.
std::filesystem::path FileOf(std::string_view key) {
  const ContentFolder& folder = AssetStreaming::Current().folder();
  const std::string name = std::string(key) + std::string(kPictureExtension);
  // The key is checked before it is joined to the root, so a refused key never reaches the file
  // system.
  if (auto problem = CheckContentKey(key)) {
    throw ContentError(name, "", "Content key \"" + std::string(key) + "\" is not allowed: " + *problem);
  }
  const std::filesystem::path path = folder.root() / std::filesystem::path(name);
  std::error_code ec;
  const std::filesystem::path root = std::filesystem::weakly_canonical(folder.root(), ec);
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
  if (ec) throw ContentError(name, "", "cannot be read");
  // Compares whole path components, not characters: with the root /data/content, a file resolved
  // to /data/content2/a.png stops matching at the last root component and is refused. Only when
  // all of the root has matched does `end` reach root.end().
  const auto [end, unused] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
  (void)unused;
  if (end != root.end()) {
    throw ContentError(name, "",
                       "Content key \"" + std::string(key) + "\" is not allowed: it leads outside the content folder");
  }
  return path;
}

}  // namespace

void Picture::SetKeepPixels(bool keep) { Cache().keepPixels = keep; }

const std::string& Picture::key() const {
  // The key is returned by reference, so an empty picture needs a string that outlives the call.
  static const std::string none;
  return data_ ? data_->key : none;
}

Picture Picture::Load(std::string_view key) {
  PictureCache& cache = Cache();
  // A hit returns the entry as it was first loaded, without touching the file. Changing the
  // keepPixels setting afterwards does not add pixels to it or remove them.
  if (auto found = cache.loaded.find(key); found != cache.loaded.end()) return Picture(found->second);

  const std::filesystem::path path = FileOf(key);
  const std::string name = std::string(key) + std::string(kPictureExtension);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ContentError(name, "", "cannot be read");
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // stb_image takes the length as an int, so the size must fit one before the cast below.
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX))
    throw ContentError(name, "", "not a PNG picture");

  const auto* buffer = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int width = 0;
  int height = 0;
  int channels = 0;
  // Reads the size without decoding the pixels, so the limit on the sides is applied before memory
  // for the decoded picture is allocated.
  if (!stbi_info_from_memory(buffer, length, &width, &height, &channels)) {
    throw ContentError(name, "", std::string("not a PNG picture (") + stbi_failure_reason() + ")");
  }
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    throw ContentError(name, "",
                       "picture of " + std::to_string(width) + "x" + std::to_string(height) + " pixels is too large");
  }
  auto data = std::make_shared<PictureData>();
  data->key = std::string(key);
  data->width = width;
  data->height = height;
  if (cache.keepPixels) {
    // The final 4 asks for four channels whatever the file holds, while `channels` receives the
    // file's own count. The copy below relies on this: a 2x3 picture gives 2 * 3 * 4 = 24 bytes.
    stbi_uc* pixels = stbi_load_from_memory(buffer, length, &width, &height, &channels, 4);
    if (!pixels) throw ContentError(name, "", std::string("not a PNG picture (") + stbi_failure_reason() + ")");
    data->rgba.assign(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    stbi_image_free(pixels);
  }
  CurrentTrace().Emit("pictureLoaded", {{"key", data->key}, {"width", width}, {"height", height}});
  cache.loaded.emplace(data->key, data);
  return Picture(std::move(data));
}

void from_json(const Json& value, Picture& picture) {
  if (value.is_null()) {
    picture = Picture();
    return;
  }
  if (!value.is_string()) throw FieldError("expected a picture key or null");
  try {
    // The assignment happens only after Load returns, so `picture` keeps its old value when the
    // load throws.
    picture = Picture::Load(value.get<std::string>());
  } catch (const ContentError& e) {
    throw FieldError(e.what());
  }
}

}  // namespace engine::ui
