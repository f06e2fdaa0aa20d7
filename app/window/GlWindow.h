#pragma once
// A GLFW window with an OpenGL 3.3 core context: the game's window, or a hidden one
// that gives `shot` its context.
#include <memory>
#include <string>

struct GLFWwindow;

namespace ledgerdash {

struct GlWindowOptions {
  int width = 540;
  int height = 960;
  bool visible = true;
  int samples = 4;  // multisampling of the window's own framebuffer
  const char* title = "Ledger Dash";
};

class GlWindow {
 public:
  // Null with `error` when there is no display or no OpenGL 3.3 context.
  static std::unique_ptr<GlWindow> Open(const GlWindowOptions& options, std::string& error);
  ~GlWindow();
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;

  [[nodiscard]] GLFWwindow* handle() const { return window_; }

 private:
  GlWindow() = default;
  GLFWwindow* window_ = nullptr;
};

// Whether the environment names a display to open windows on.
bool DisplayAvailable();

}  // namespace ledgerdash
