#pragma once
// Draws one frame of the world: sky, track ribbons, lit meshes, blob shadows,
// particles and the interface, seen from the world's main camera. It only reads
// the world. Needs a current OpenGL 3.3 core context (or ES 3.0, see Shaders.h).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace render {

struct FrameStats {
  int meshes = 0;
  int shadows = 0;
  int particles = 0;
  int uiItems = 0;
  int drawCalls = 0;
};

class Renderer {
 public:
  // Null with `error` when a shader does not build. The font is the content folder's
  // "fonts/DejaVuSans-Bold.ttf"; without it texts are left out (with a line in `error`
  // but a renderer all the same).
  static std::unique_ptr<Renderer> Create(const std::filesystem::path& contentFolder, std::string& error);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws into the bound framebuffer of `width` x `height` pixels.
  FrameStats Draw(const engine::World& world, int width, int height);
  // The two halves of Draw, for a front-end that draws the 3D scene at a lower
  // resolution and the interface sharp over it: the scene (sky, solids, shadows,
  // particles) into the bound framebuffer, then the interface into the bound one.
  FrameStats DrawScene(const engine::World& world, int width, int height);
  void DrawInterface(const engine::World& world, int width, int height, FrameStats& stats);

 private:
  Renderer();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Whether the context draws on the CPU (llvmpipe and the like), where multisampling
// costs as much again as the frame.
bool IsSoftwareRenderer();

// The bound framebuffer's pixels, RGBA, top row first.
std::vector<std::uint8_t> ReadPixels(int width, int height);

// An offscreen framebuffer (multisampled when `samples` > 1) with a resolve step.
class OffscreenTarget {
 public:
  static std::unique_ptr<OffscreenTarget> Create(int width, int height, int samples, std::string& error);
  ~OffscreenTarget();
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;

  void Bind() const;
  // Resolves the samples and returns the pixels, RGBA, top row first.
  [[nodiscard]] std::vector<std::uint8_t> Read() const;
  // Resolves the samples into the window's own framebuffer (of the same size).
  void BlitToScreen() const;
  // Resolves the samples and stretches them, smoothly, over the window's own
  // framebuffer of `width` x `height`.
  void BlitScaledToScreen(int width, int height) const;
  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }

 private:
  OffscreenTarget() = default;
  int width_ = 0;
  int height_ = 0;
  unsigned draw_ = 0, resolve_ = 0, color_ = 0, depth_ = 0, resolvedColor_ = 0;
  bool multisampled_ = false;
};

}  // namespace render
