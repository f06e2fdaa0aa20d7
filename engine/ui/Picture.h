#pragma once
// Pictures as content: PNG files in the content folder, named by key like every
// other content file (key "Pictures/Coin" is the file "Pictures/Coin.png"), decoded
// with stb_image. Headless runs keep only the size; a front-end that draws asks for
// the pixels with SetKeepPixels(true) before loading.
//
// A picture is loaded once per engine context and shared: loading a key again gives
// the same picture. In content a picture field is its key, or null for none.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Trace.h"

namespace engine::ui {

struct PictureData {
  std::string key;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // RGBA, top row first; empty unless pixels are kept
};

class Picture {
 public:
  Picture() = default;
  explicit Picture(std::shared_ptr<const PictureData> data) : data_(std::move(data)) {}

  // Loads the picture of `key` from the current content folder. Throws ContentError
  // for a refused key, a missing file or one that is not a picture.
  static Picture Load(std::string_view key);
  // Whether later loads keep the decoded pixels (per engine context; default false).
  static void SetKeepPixels(bool keep);

  [[nodiscard]] bool empty() const { return data_ == nullptr; }
  explicit operator bool() const { return data_ != nullptr; }
  [[nodiscard]] const std::string& key() const;
  [[nodiscard]] int width() const { return data_ ? data_->width : 0; }
  [[nodiscard]] int height() const { return data_ ? data_->height : 0; }
  [[nodiscard]] const PictureData* data() const { return data_.get(); }

  friend bool operator==(const Picture& a, const Picture& b) { return a.data_ == b.data_; }

 private:
  std::shared_ptr<const PictureData> data_;
};

// Content binding: a key, or null.
void from_json(const Json& value, Picture& picture);

}  // namespace engine::ui
