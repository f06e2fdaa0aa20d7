/*
 * Opens a GLFW window with a current OpenGL 3.3 core context and hands back an owner that closes
 * it. GLFW reports failures through a callback, which keeps the latest description for Open to
 * append to its own message. Destroying a GlWindow shuts down GLFW as a whole, so two must not be
 * alive at once.
 */
#include "app/window/GlWindow.h"

#include <cstdlib>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "app/window/SanitizerSupport.h"

namespace ledgerdash {

namespace {

std::string lastGlfwError;

void OnGlfwError(int /*code*/, const char* description) { lastGlfwError = description ? description : "unknown"; }

}  // namespace

bool DisplayAvailable() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable set to an empty string counts as no display.
  return (x11 && *x11) || (wayland && *wayland);
}

std::unique_ptr<GlWindow> GlWindow::Open(const GlWindowOptions& options, std::string& error) {
  glfwSetErrorCallback(OnGlfwError);
  if (!glfwInit()) {
    error = "cannot open a window: " + lastGlfwError;
    return nullptr;
  }
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_VISIBLE, options.visible ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
  glfwWindowHint(GLFW_SAMPLES, options.samples);
  GLFWwindow* window = glfwCreateWindow(options.width, options.height, options.title, nullptr, nullptr);
  if (!window) {
    error = "cannot create an OpenGL 3.3 window: " + lastGlfwError;
    // No GlWindow exists yet whose destructor would undo glfwInit.
    glfwTerminate();
    return nullptr;
  }
  glfwMakeContextCurrent(window);
  // Comes after the context is current, since creating it is what loads the driver.
  KeepGraphicsLibrariesLoaded();
  std::unique_ptr<GlWindow> result(new GlWindow());
  result->window_ = window;
  return result;
}

GlWindow::~GlWindow() {
  if (window_) glfwDestroyWindow(window_);
  glfwTerminate();
}

}  // namespace ledgerdash
