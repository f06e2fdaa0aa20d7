#pragma once
// What the web page's test hook reads about the game: the frame, the saved level, the
// level's state, the runner's sideways offset on the track, whether the end screen is
// showing, and the buttons a finger can press now with their place on the screen.
#include <memory>
#include <optional>

#include "engine/base/Trace.h"

namespace engine {
class Engine;
}

namespace ledgerdash {

class PageProbe {
 public:
  explicit PageProbe(engine::Engine& engine);
  ~PageProbe();
  PageProbe(const PageProbe&) = delete;
  PageProbe& operator=(const PageProbe&) = delete;

  // {"frame", "levelNo", "state", "scene" (the level's key, "" before one),
  //  "result", "runnerX" (null without a runner),
  //  "endScreen", "ending", "screen": [w, h],
  //  "buttons": [{"method", "x", "y", "width", "height"}]} with button rectangles in
  // screen pixels, origin at the bottom left.
  [[nodiscard]] engine::Json Read() const;

 private:
  struct Watch;
  engine::Engine& engine_;
  std::unique_ptr<Watch> watch_;
};

// The runner's sideways offset from the middle of the track, null without a runner.
std::optional<float> RunnerSidewaysOffset();

}  // namespace ledgerdash
