// The windowed game: plays from the splash at the saved level, with the mouse as the
// finger. The world steps with the same fixed step as the headless runner, so a run
// recorded here with --record plays the same way in `ledgerdash sim --steer FILE`.
#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <thread>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "app/cli/ScreenSize.h"
#include "app/commands/Commands.h"
#include "app/commands/CommonOptions.h"
#include "app/demo/DemoScene.h"
#include "app/headless/HeadlessSession.h"
#include "app/headless/InputScript.h"
#include "app/window/GlWindow.h"
#include "core/Game.h"
#include "engine/audio/Audio.h"
#include "engine/audio/openal/OpenAlDevice.h"
#include "engine/device/Storage.h"
#include "engine/time/FramePacer.h"
#include "engine/ui/Picture.h"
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

// Mouse reports gathered by the window's callbacks between steps, in framebuffer
// pixels with the origin at the bottom left.
struct MouseQueue {
  std::vector<engine::PointerEvent> events;
  bool pressed = false;
  bool focused = true;
};

engine::Vec2 FramebufferPoint(GLFWwindow* window, double x, double y) {
  int ww = 0, wh = 0, fw = 0, fh = 0;
  glfwGetWindowSize(window, &ww, &wh);
  glfwGetFramebufferSize(window, &fw, &fh);
  const double sx = ww > 0 ? static_cast<double>(fw) / ww : 1.0;
  const double sy = wh > 0 ? static_cast<double>(fh) / wh : 1.0;
  return {static_cast<float>(x * sx), static_cast<float>(fh - y * sy)};
}

MouseQueue& QueueOf(GLFWwindow* window) { return *static_cast<MouseQueue*>(glfwGetWindowUserPointer(window)); }

void OnMouseButton(GLFWwindow* window, int button, int action, int /*mods*/) {
  if (button != GLFW_MOUSE_BUTTON_LEFT) return;
  MouseQueue& queue = QueueOf(window);
  double x = 0, y = 0;
  glfwGetCursorPos(window, &x, &y);
  const engine::Vec2 p = FramebufferPoint(window, x, y);
  if (action == GLFW_PRESS && !queue.pressed) {
    queue.pressed = true;
    queue.events.push_back({engine::PointerPhase::Down, 0, p});
  } else if (action == GLFW_RELEASE && queue.pressed) {
    queue.pressed = false;
    queue.events.push_back({engine::PointerPhase::Up, 0, p});
  }
}

void OnCursorMove(GLFWwindow* window, double x, double y) {
  MouseQueue& queue = QueueOf(window);
  if (queue.pressed) queue.events.push_back({engine::PointerPhase::Move, 0, FramebufferPoint(window, x, y)});
}

void OnFocus(GLFWwindow* window, int focused) {
  MouseQueue& queue = QueueOf(window);
  queue.focused = focused == GLFW_TRUE;
  // A drag cut by the loss of focus ends where it was.
  if (!queue.focused && queue.pressed) {
    double x = 0, y = 0;
    glfwGetCursorPos(window, &x, &y);
    queue.pressed = false;
    queue.events.push_back({engine::PointerPhase::Up, 0, FramebufferPoint(window, x, y)});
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
  MouseQueue mouse;
  glfwSetWindowUserPointer(handle, &mouse);
  glfwSetMouseButtonCallback(handle, OnMouseButton);
  glfwSetCursorPosCallback(handle, OnCursorMove);
  glfwSetWindowFocusCallback(handle, OnFocus);
  glfwSwapInterval(1);
  // Smooth edges where the GPU affords them: frames go through a multisampled target.
  const int samples = render::IsSoftwareRenderer() ? 1 : 4;
  std::unique_ptr<render::OffscreenTarget> target;

  auto renderer = render::Renderer::Create(content, error);
  if (!renderer) {
    PrintError("window", error);
    return kExitFault;
  }
  if (!error.empty()) PrintError("window", error);

  HeadlessSession session({.contentFolder = content, .dataFolder = data, .seed = static_cast<std::uint64_t>(seed.value_or(1))});
  engine::Engine& engine = session.engine();
  engine::ui::Picture::SetKeepPixels(true);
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
  int fbWidth = 0, fbHeight = 0;
  glfwGetFramebufferSize(handle, &fbWidth, &fbHeight);
  engine.screen() = {std::max(1, fbWidth), std::max(1, fbHeight)};
  if (inUse) {
    OpenNoticeScene(engine.world(), {"Ledger Dash is already open", "on this data folder.", "Close the other game first."});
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

  const float step = session.step();
  engine::FramePacer pacer(step);
  pacer.Restart(glfwGetTime());
  while (!glfwWindowShouldClose(handle) && !stopRequested) {
    const double frameStart = glfwGetTime();
    if (!mouse.focused) {
      // Paused: no steps, no catching up afterwards.
      engine::audio::Device().SetSuspended(true);
      glfwWaitEventsTimeout(0.1);
      pacer.Restart(glfwGetTime());
      if (!mouse.focused) continue;
    }
    engine::audio::Device().SetSuspended(false);
    glfwPollEvents();
    glfwGetFramebufferSize(handle, &fbWidth, &fbHeight);
    if (fbWidth > 0 && fbHeight > 0) engine.screen() = {fbWidth, fbHeight};

    pacer.Tick(glfwGetTime());
    while (pacer.TakeStep()) {
      // The reports gathered so far belong to the next step.
      for (const engine::PointerEvent& e : mouse.events) {
        const engine::Vec2 fraction(e.position.x / static_cast<float>(engine.screen().width),
                                    e.position.y / static_cast<float>(engine.screen().height));
        const engine::TimedPointerReport report{engine.time().time() + step - clock.startTime, e.phase, fraction};
        if (clock.recording && clock.playing) clock.recording->sections.back().reports.push_back(report);
        engine::Feed(report, engine.input(), engine.screen());
      }
      mouse.events.clear();
      session.Step();
    }
    engine::audio::Pump();

    if (fbWidth > 0 && fbHeight > 0) {
      if (samples > 1 && (!target || target->width() != fbWidth || target->height() != fbHeight)) {
        target = render::OffscreenTarget::Create(fbWidth, fbHeight, samples, error);
      }
      if (target) {
        target->Bind();
      } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
      }
      renderer->Draw(engine.world(), fbWidth, fbHeight);
      if (target) target->BlitToScreen();
      glfwSwapBuffers(handle);
    }
    // The save's target frame rate, where vsync alone runs faster.
    if (const int fps = engine.targetFrameRate(); fps > 0) {
      const double budget = 1.0 / fps;
      const double spent = glfwGetTime() - frameStart;
      if (spent < budget) std::this_thread::sleep_for(std::chrono::duration<double>(budget - spent));
    }
  }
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
