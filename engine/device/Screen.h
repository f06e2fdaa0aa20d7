#pragma once
// The size of the screen (or window) the game is shown on, in pixels. The front-end
// sets it; headless runs keep the portrait size the game is designed at.
namespace engine {

// The screen's safe area: pixels at each edge that notches, rounded corners and the home indicator cover.
struct ScreenInsets {
  float left = 0;
  float right = 0;
  float top = 0;
  float bottom = 0;
  friend bool operator==(const ScreenInsets&, const ScreenInsets&) = default;
};

struct Screen {
  int width = 1080;
  int height = 1920;

  [[nodiscard]] float aspect() const {
    return height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
  }
};

}  // namespace engine
