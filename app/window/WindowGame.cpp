// The window's front-end: the game from the splash at the saved level, in a GLFW
// window, with the mouse as the finger. What is the window's own is here: its clock
// (glfwGetTime), its input (the mouse's callbacks), its surface (the framebuffer,
// through a multisampled target where the GPU affords it) and its storage (a data
// folder on disk, one game at a time); the frames are the front-end core's
// (app/frontend/FrameLoop.h). The world steps with the same fixed step as the headless
// runner, so a run recorded here with --record plays the same way in
// `ledgerdash sim --steer FILE`.
#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <thread>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "app/cli/FolderChecks.h"
#include "app/cli/ScreenSize.h"
#include "app/commands/Commands.h"
#include "app/commands/CommonOptions.h"
#include "app/demo/DemoScene.h"
#include "app/frontend/FrameLoop.h"
#include "app/frontend/GameSession.h"
#include "app/headless/InputScript.h"
#include "app/window/GlWindow.h"
#include "core/Game.h"
#include "engine/audio/Audio.h"
#include "engine/audio/openal/OpenAlDevice.h"
#include "engine/device/Storage.h"
#include "render/Gl.h"
#include "render/Renderer.h"

namespace ledgerdash {

namespace {

constexpr OptionInfo kOptions[] = {
    kContentOption,
    kDataOption,
    {"record", "FILE", "write the run's drags to FILE, in the format `sim --steer` reads"},
    {"size", "WxH", "the window's first size (default 540x960, portrait 9:16)"},
    kSeedOption,
    {"demo", "", "show the demo scene built in code instead of playing the content"},
    kHelpOption,
};

// Ctrl+C or a termination request closes the window the orderly way, so that a
// recording is still written.
std::atomic<bool> stopRequested{false};
void OnStopSignal(int /*signal*/) { stopRequested = true; }

// The mouse, as the window's callbacks see it; its reports go to the frame loop, in
// framebuffer pixels with the origin at the bottom left.
struct Mouse {
  FrameLoop* loop = nullptr;
  bool pressed = false;
  bool focused = true;

  void Report(engine::PointerPhase phase, engine::Vec2 at) const {
    if (loop) loop->Report({phase, 0, at});
  }
};

engine::Vec2 FramebufferPoint(GLFWwindow* window, double x, double y) {
  int ww = 0, wh = 0, fw = 0, fh = 0;
  glfwGetWindowSize(window, &ww, &wh);
  glfwGetFramebufferSize(window, &fw, &fh);
  const double sx = ww > 0 ? static_cast<double>(fw) / ww : 1.0;
  const double sy = wh > 0 ? static_cast<double>(fh) / wh : 1.0;
  return {static_cast<float>(x * sx), static_cast<float>(fh - y * sy)};
}

Mouse& MouseOf(GLFWwindow* window) { return *static_cast<Mouse*>(glfwGetWindowUserPointer(window)); }

void OnMouseButton(GLFWwindow* window, int button, int action, int /*mods*/) {
  if (button != GLFW_MOUSE_BUTTON_LEFT) return;
  Mouse& mouse = MouseOf(window);
  double x = 0, y = 0;
  glfwGetCursorPos(window, &x, &y);
  const engine::Vec2 p = FramebufferPoint(window, x, y);
  if (action == GLFW_PRESS && !mouse.pressed) {
    mouse.pressed = true;
    mouse.Report(engine::PointerPhase::Down, p);
  } else if (action == GLFW_RELEASE && mouse.pressed) {
    mouse.pressed = false;
    mouse.Report(engine::PointerPhase::Up, p);
  }
}

void OnCursorMove(GLFWwindow* window, double x, double y) {
  const Mouse& mouse = MouseOf(window);
  if (mouse.pressed) mouse.Report(engine::PointerPhase::Move, FramebufferPoint(window, x, y));
}

void OnFocus(GLFWwindow* window, int focused) {
  Mouse& mouse = MouseOf(window);
  mouse.focused = focused == GLFW_TRUE;
  // A drag cut by the loss of focus ends where it was.
  if (!mouse.focused && mouse.pressed) {
    double x = 0, y = 0;
    glfwGetCursorPos(window, &x, &y);
    mouse.pressed = false;
    mouse.Report(engine::PointerPhase::Up, FramebufferPoint(window, x, y));
  }
}

// Watches the level record: the game time of each tap to start, for recordings.
struct LevelClock {
  bool playing = false;
  double startTime = 0;
  std::int32_t playIndex = 0;
  InputScript* recording = nullptr;
  engine::Engine* engine = nullptr;

  void OnStateChanged(Larkspan::LevelState state, Larkspan::LevelData& /*level*/) {
    if (state == Larkspan::LevelState::Started) {
      playing = true;
      startTime = engine->time().time();
      ++playIndex;
      if (recording) recording->sections.push_back({playIndex, {}});
    } else if (state == Larkspan::LevelState::Ended) {
      playing = false;
    }
  }
};

// The window's framebuffer; frames go through a multisampled target where the GPU
// affords it, for smooth edges.
class WindowSurface : public Surface {
 public:
  WindowSurface(GLFWwindow* window, render::Renderer& renderer)
      : window_(window), renderer_(renderer), samples_(render::IsSoftwareRenderer() ? 1 : 4) {}

  engine::Screen Fit() override {
    engine::Screen size;
    glfwGetFramebufferSize(window_, &size.width, &size.height);
    return size;
  }

  void Draw(const engine::World& world, engine::Screen size) override {
    if (samples_ > 1 && (!target_ || target_->width() != size.width || target_->height() != size.height)) {
      std::string error;
      target_ = render::OffscreenTarget::Create(size.width, size.height, samples_, error);
    }
    if (target_) {
      target_->Bind();
    } else {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    renderer_.Draw(world, size.width, size.height);
    if (target_) target_->BlitToScreen();
    glfwSwapBuffers(window_);
  }

 private:
  GLFWwindow* window_;
  render::Renderer& renderer_;
  const int samples_;
  std::unique_ptr<render::OffscreenTarget> target_;
};

}  // namespace

int RunWindow(std::span<const char* const> args) {
  const Options options = Options::Parse(args, kOptions);
  if (options.Has("help")) {
    std::cout << "usage: ledgerdash [window] [options]   (opens the game's window)\n" << DescribeOptions(kOptions);
    return kExitOk;
  }
  std::string error = options.error();
  const auto seed = options.Integer("seed", 0, std::numeric_limits<long long>::max(), error);
  engine::Screen first{540, 960};
  if (const auto text = options.Value("size")) {
    if (const auto parsed = ParseScreenSize(*text)) first = *parsed;
    else error = "--size must be WxH, not \"" + *text + "\"";
  }
  if (!error.empty()) {
    PrintUsageError("window", error);
    return kExitUsage;
  }
  if (!DisplayAvailable()) {
    std::cerr << "ledgerdash: no display to open the game's window on; play headless with `ledgerdash sim`\n";
    return kExitUsage;
  }
  const auto content = ContentFolderOf(options);
  const auto data = DataFolderOf(options);
  if (!CheckContentFolder(content, error) || !CheckWritableFolder(data, error)) {
    PrintError("window", error);
    return kExitUsage;
  }
  // One game at a time on a data folder: a second one would overwrite the first's
  // progress. It opens its window to say so, and plays nothing.
  engine::DataFolderLock lock;
  const bool inUse = lock.Acquire(data, error) == engine::DataFolderLock::Outcome::InUse;
  if (inUse) PrintError("window", error + "; close it first, or give this one another folder with --data");
  error.clear();
  // From here on a stop signal closes the game as its window's close button does,
  // also while the window and the game are still starting.
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);

  auto window = GlWindow::Open({.width = first.width, .height = first.height, .visible = true, .samples = 0}, error);
  if (!window) {
    std::cerr << "ledgerdash: " << error << "; play headless with `ledgerdash sim`\n";
    return kExitUsage;
  }
  GLFWwindow* handle = window->handle();
  Mouse mouse;
  glfwSetWindowUserPointer(handle, &mouse);
  glfwSetMouseButtonCallback(handle, OnMouseButton);
  glfwSetCursorPosCallback(handle, OnCursorMove);
  glfwSetWindowFocusCallback(handle, OnFocus);
  glfwSwapInterval(1);

  auto renderer = render::Renderer::Create(content, error);
  if (!renderer) {
    PrintError("window", error);
    return kExitFault;
  }
  if (!error.empty()) PrintError("window", error);

  GameSession session({.contentFolder = content,
                       .dataFolder = data,
                       .seed = static_cast<std::uint64_t>(seed.value_or(1)),
                       .drawn = true});
  engine::Engine& engine = session.engine();
  WindowSurface surface(handle, *renderer);
  FrameLoop loop(session, surface);
  mouse.loop = &loop;
  // Sound for a game that plays; the notice of a folder in use needs none.
  if (!inUse) {
    if (auto speaker = engine::audio::OpenAlDevice::Open(error)) {
      engine::audio::SetAudioDevice(std::move(speaker));
    } else {
      std::cerr << "ledgerdash window: " << error << "; the game plays silent\n";
      engine::LogInfo("The game plays without sound: " + error);
      error.clear();
    }
  }
  loop.FitScreen();
  if (inUse) {
    OpenNoticeScene(engine.world(),
                    {"Ledger Dash is already open", "on this data folder.", "Close the other game first."});
  } else if (options.Has("demo")) {
    OpenDemoScene(engine.world());
  } else if (!session.Boot(error)) {
    PrintError("window", error);
    return kExitFault;
  }

  InputScript recording;
  LevelClock clock;
  clock.engine = &engine;
  if (options.Has("record")) clock.recording = &recording;
  Larkspan::Game::LevelData().StateChanged.Subscribe(&clock, &LevelClock::OnStateChanged);

  // Each report goes into the recording as it reaches the step, timed by that step's
  // level time, in screen fractions.
  loop.onReport = [&](const engine::PointerEvent& e) {
    if (!clock.recording || !clock.playing) return;
    const engine::Vec2 fraction(e.position.x / static_cast<float>(engine.screen().width),
                                e.position.y / static_cast<float>(engine.screen().height));
    clock.recording->sections.back().reports.push_back(
        {engine.time().time() + session.step() - clock.startTime, e.phase, fraction});
  };
  loop.Start(glfwGetTime());
  while (!glfwWindowShouldClose(handle) && !stopRequested) {
    const double frameStart = glfwGetTime();
    if (!mouse.focused) {
      // Paused: no steps, no catching up afterwards.
      loop.Pause();
      glfwWaitEventsTimeout(0.1);
      if (!mouse.focused) continue;
    }
    loop.Resume(glfwGetTime());
    glfwPollEvents();
    loop.Frame(glfwGetTime());
    // The save's target frame rate, where vsync alone runs faster.
    if (const int fps = engine.targetFrameRate(); fps > 0) {
      const double budget = 1.0 / fps;
      const double spent = glfwGetTime() - frameStart;
      if (spent < budget) std::this_thread::sleep_for(std::chrono::duration<double>(budget - spent));
    }
  }
  mouse.loop = nullptr;
  Larkspan::Game::LevelData().StateChanged.Unsubscribe(&clock, &LevelClock::OnStateChanged);
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);

  if (inUse) return kExitUsage;
  if (const auto path = options.Value("record")) {
    const engine::WriteResult written = engine::WriteOutputFile(*path, FormatInputScript(recording));
    if (!written.ok) {
      PrintError("window", "cannot write the recording " + *path + ": " + written.error);
      return kExitUsage;
    }
  }
  return kExitOk;
}

}  // namespace ledgerdash
