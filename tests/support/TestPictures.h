#pragma once
// Writes small PNG pictures into a test's content folder, and reads pictures back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace testing_support {

// <root>/<key>.png, `width` x `height` pixels of one RGBA colour.
inline void WriteTestPicture(const std::filesystem::path& root, const std::string& key, int width, int height,
                             unsigned char red = 0, unsigned char alpha = 0) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width * height * 4), 0);
  // Green and blue stay 0, so the defaults give fully transparent black.
  for (std::size_t i = 0; i < pixels.size(); i += 4) pixels[i] = red, pixels[i + 3] = alpha;
  const auto path = root / (key + ".png");
  std::filesystem::create_directories(path.parent_path());
  // The last argument is the length of a row in bytes; stb returns 0 on failure.
  ASSERT_NE(stbi_write_png(path.string().c_str(), width, height, 4, pixels.data(), width * 4), 0);
}

// A picture's size and RGBA bytes, row by row from the top; empty when it does not read.
struct ReadPicture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;
};

inline ReadPicture ReadTestPicture(const std::filesystem::path& path) {
  ReadPicture picture;
  int channels = 0;
  unsigned char* pixels = stbi_load(path.string().c_str(), &picture.width, &picture.height, &channels, 4);
  if (!pixels) return {};
  picture.rgba.assign(pixels, pixels + static_cast<std::size_t>(picture.width) * picture.height * 4);
  stbi_image_free(pixels);
  return picture;
}

}  // namespace testing_support
