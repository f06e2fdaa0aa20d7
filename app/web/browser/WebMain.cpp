// The web page's front-end: the same world as the window's, in a WebGL2 canvas that
// fills the page, with the frames of the front-end core (app/frontend/FrameLoop.h) on
// the page's clock (requestAnimationFrame, emscripten_get_now). The data folder is the page's IndexedDB store, mounted
// before the game boots and written back after every save; fingers and the mouse feed the pointer input; haptics
// vibrate; sounds play through the page's audio once a tap allows it; a hidden page pauses the world and its sound.
//
// The page passes its URL parameters as options (see app/web/PageOptions.h).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "app/frontend/FrameLoop.h"
#include "app/frontend/GameSession.h"
#include "app/headless/Autopilot.h"
#include "app/headless/UiReport.h"
#include "app/web/AutopilotDriver.h"
#include "app/web/CanvasSafeArea.h"
#include "app/web/PageOptions.h"
#include "app/web/PageProbe.h"
#include "engine/audio/Audio.h"
#include "engine/audio/openal/OpenAlDevice.h"
#include "engine/base/Log.h"
#include "core/Game.h"
#include "engine/device/Analytics.h"
#include "engine/device/Persistence.h"
#include "engine/device/VibrationHaptics.h"
#include "render/Gl.h"
#include "render/Renderer.h"

namespace ledgerdash {

namespace {

constexpr const char* kCanvas = "#canvas";
constexpr const char* kContentFolder = "/content";
constexpr const char* kDataFolder = "/data";
// The analytics file, in a store of its own and capped (the oldest events go first).
constexpr const char* kAnalyticsFolder = "/analytics";
constexpr std::size_t kMaxAnalyticsBytes = 256 * 1024;

// The browser's side, in JavaScript. Two IndexedDB stores, each an IDBFS folder
// copied into memory before the game boots and written back after every write: the
// saves (the save file, the settings store) and the analytics file apart, so that a
// store refusing the analytics file never holds back a save.
//
// Nothing is written back to a store before it has been read once: writing the
// in-memory folder would make the store match it and wipe what it held. A read that
// fails is retried with a back-off while the game plays unsaved, and says so on
// screen; once it succeeds the page starts again from what was read. A write-back that
// fails is retried with a back-off until it succeeds; a hidden or closing page writes
// back at once. One tab plays at a time (Web Locks, else a broadcast channel): another
// waits, and says so.
// clang-format off
EM_JS(void, MountDataFolder, (const char* folder, const char* analyticsFolder), {
  const state = {read: false, elsewhere: false, notice: null, stores: {}, retry: 500, readTimer: 0};
  Module.ledgerdashPersist = state;
  const maxRetry = 30000;
  const notice = function(text) {
    state.notice = text;
    let box = document.getElementById("ledgerdash-notice");
    if (!text) {
      if (box) box.remove();
      return;
    }
    if (!box) {
      box = document.createElement("div");
      box.id = "ledgerdash-notice";
      box.style.cssText = "position:fixed;left:calc(8px + env(safe-area-inset-left, 0px));right:calc(8px + env(safe-area-inset-right, 0px));" +
        "bottom:calc(8px + env(safe-area-inset-bottom, 0px));z-index:10;padding:10px 12px;" +
        "border-radius:10px;background:rgba(20,24,40,0.88);color:#fff;font:15px/1.35 sans-serif;" +
        "text-align:center;pointer-events:none";
      document.body.appendChild(box);
    }
    box.textContent = text;
  };
  state.show = notice;
  // IDBFS keeps one connection per store for the page's life. Clearing the browser's
  // storage closes it (a "close" event), deleting the database asks it to close (a
  // "versionchange"); a closed connection would fail every later write with "The
  // database connection is closing". Such a connection is forgotten, so that the next
  // write opens the store again, making it anew if it was deleted, and writes the
  // whole folder into it.
  const forget = function(name, db) {
    if (IDBFS.dbs[name] === db) delete IDBFS.dbs[name];
  };
  const getDB = IDBFS.getDB;
  IDBFS.getDB = function(name, callback) {
    getDB(name, function(error, db) {
      if (db && !db.ledgerdashWatched) {
        db.ledgerdashWatched = true;
        db.addEventListener("close", function() { forget(name, db); });
        db.addEventListener("versionchange", function() {
          forget(name, db);
          db.close();
        });
      }
      callback(error, db);
    });
  };
  const connectionClosed = function(error) {
    return !!error && error.name === "InvalidStateError";
  };
  // One write-back per store at a time; files written meanwhile go with the next. A
  // failed one keeps its files and is tried again later, each time later. One that
  // failed on a closed connection reopens the store and writes again at once.
  state.flush = function(store) {
    const files = store.waiting.splice(0);
    store.running = true;
    store.mount.type.syncfs(store.mount, false, function(error) {
      store.running = false;
      if (error && connectionClosed(error) && !store.reopened) {
        store.reopened = true;
        forget(store.mount.mountpoint, IDBFS.dbs[store.mount.mountpoint]);
        store.waiting = files.concat(store.waiting);
        state.flush(store);
        return;
      }
      store.reopened = false;
      if (error) {
        store.waiting = files.concat(store.waiting);
        store.failures++;
        const text = "cannot write " + files.join(", ") + " to the browser's storage: " + error;
        console.error("ledgerdash: " + text);
        Module.ccall("ledgerdash_persist_failed", null, ["string"], [text]);
        store.timer = setTimeout(function() {
          store.timer = 0;
          state.flush(store);
        }, store.delay);
        store.delay = Math.min(store.delay * 2, maxRetry);
        return;
      }
      store.flushed += files.length;
      store.delay = 500;
      if (store.waiting.length) state.flush(store);
    });
  };
  const paths = [UTF8ToString(folder), UTF8ToString(analyticsFolder)];
  const mounts = [];
  const readAll = function(done) {
    let left = mounts.length, failure = null;
    mounts.forEach(function(mount) {
      mount.type.syncfs(mount, true, function(error) {
        if (error && !failure) failure = error;
        if (--left === 0) done(failure);
      });
    });
  };
  const begin = function() {
    paths.forEach(function(path) {
      FS.mkdirTree(path);
      FS.mount(IDBFS, {}, path);
      const mount = FS.lookupPath(path).node.mount;
      mounts.push(mount);
      state.stores[path] = {mount: mount, running: false, waiting: [], flushed: 0, failures: 0, delay: 500, timer: 0, reopened: false};
    });
    readAll(function(error) {
      if (!error) {
        state.read = true;
        // The analytics file once lived with the saves; it has a store of its own now.
        try { FS.unlink(paths[0] + "/analytics.jsonl"); } catch (e) {}
        _ledgerdash_start(0);
        return;
      }
      console.error("ledgerdash: the saved data cannot be read from the browser's storage: " + error);
      notice("Your progress cannot be read from this browser's storage, so nothing is saved for now. Trying again...");
      _ledgerdash_start(1);
      const retry = function() {
        readAll(function(again) {
          if (!again) {
            // The stored progress is back: play on from it.
            state.read = true;
            location.reload();
            return;
          }
          state.retry = Math.min(state.retry * 2, maxRetry);
          state.readTimer = setTimeout(retry, state.retry);
        });
      };
      state.readTimer = setTimeout(retry, state.retry);
    });
  };
  const flushAll = function() {
    Object.keys(state.stores).forEach(function(path) {
      const store = state.stores[path];
      if (store.timer && store.waiting.length && !store.running) {
        clearTimeout(store.timer);
        store.timer = 0;
        state.flush(store);
      }
    });
  };
  document.addEventListener("visibilitychange", function() { if (document.hidden) flushAll(); });
  window.addEventListener("pagehide", flushAll);
  if (typeof navigator !== "undefined" && navigator.locks && navigator.locks.request) {
    navigator.locks.request("ledgerdash-data", {ifAvailable: true}, function(lock) {
      if (lock) {
        begin();
        return new Promise(function() {});  // held while the page lives
      }
      state.elsewhere = true;
      notice("Ledger Dash is open in another tab. It starts here once that tab is closed.");
      return navigator.locks.request("ledgerdash-data", function() {
        state.elsewhere = false;
        notice(null);
        begin();
        return new Promise(function() {});
      });
    });
  } else if (typeof BroadcastChannel === "function") {
    // No Web Locks (a page served over http to a phone on the local network): the
    // tabs ask each other. A tab that plays answers "here" and says "gone" on leaving.
    const channel = new BroadcastChannel("ledgerdash-data");
    let playing = false, asking = 0;
    const ask = function() {
      channel.postMessage("who");
      asking = setTimeout(function() {
        asking = 0;
        playing = true;
        state.elsewhere = false;
        notice(null);
        begin();
      }, 400);
    };
    channel.onmessage = function(event) {
      if (event.data === "who" && playing) channel.postMessage("here");
      if (event.data === "here" && asking) {
        clearTimeout(asking);
        asking = 0;
        state.elsewhere = true;
        notice("Ledger Dash is open in another tab. It starts here once that tab is closed.");
        // Asked again now and then: a tab that ended without a word never says "gone".
        setTimeout(function() { if (!playing && !asking) ask(); }, 2000);
      }
      if (event.data === "gone" && !playing && !asking) ask();
    };
    window.addEventListener("pagehide", function() { if (playing) channel.postMessage("gone"); });
    ask();
  } else {
    begin();
  }
});
// clang-format on

// clang-format off
EM_JS(void, PersistDataFolder, (const char* written), {
  const state = Module.ledgerdashPersist;
  const file = UTF8ToString(written);
  const path = Object.keys(state.stores).find(function(p) { return file.startsWith(p + "/"); });
  if (!path || !state.read) return;  // never written over a store not read yet
  const store = state.stores[path];
  if (store.waiting.indexOf(file) < 0) store.waiting.push(file);
  if (!store.running && !store.timer) state.flush(store);
});
// clang-format on

// clang-format off
EM_JS(void, Vibrate, (const int* pattern, int count), {
  if (typeof navigator === "undefined" || typeof navigator.vibrate !== "function") return;
  navigator.vibrate(count > 0 ? Array.from(HEAP32.subarray(pattern >> 2, (pattern >> 2) + count)) : 0);
});
// clang-format on

// The page's audio context (emscripten's OpenAL makes it): browsers start it
// suspended until a tap or click, so every press asks it to run.
// clang-format off
EM_JS(void, SetAudioRunning, (int running), {
  const context = typeof AL !== "undefined" && AL.currentCtx ? AL.currentCtx.audioCtx : null;
  if (!context) return;
  if (running && context.state !== "running") context.resume();
  if (!running && context.state === "running") context.suspend();
});
// clang-format on

// clang-format off
EM_JS(int, AudioContextState, (), {
  const context = typeof AL !== "undefined" && AL.currentCtx ? AL.currentCtx.audioCtx : null;
  if (!context) return 0;
  return context.state === "running" ? 2 : (context.state === "suspended" ? 1 : 3);
});
// clang-format on

// clang-format off
EM_JS(void, CanvasOrigin, (double* left, double* top), {
  const rect = document.querySelector("#canvas").getBoundingClientRect();
  HEAPF64[left >> 3] = rect.left;
  HEAPF64[top >> 3] = rect.top;
});
// clang-format on

// The window's safe-area insets in CSS pixels (left, top, right, bottom): what
// notches, rounded corners and the home indicator cover, as the page's CSS sees them;
// then the window's size and the canvas's rectangle on the page (left, top, width, height).
// clang-format off
EM_JS(void, SafeAreaAndCanvas, (double* out), {
  let probe = document.getElementById("safe-area-probe");
  if (!probe) {
    probe = document.createElement("div");
    probe.id = "safe-area-probe";
    probe.style.cssText = "position:fixed;visibility:hidden;pointer-events:none;" +
        "padding:env(safe-area-inset-top) env(safe-area-inset-right) env(safe-area-inset-bottom) env(safe-area-inset-left)";
    document.body.appendChild(probe);
  }
  const style = getComputedStyle(probe);
  const rect = document.querySelector("#canvas").getBoundingClientRect();
  const values = [style.paddingLeft, style.paddingTop, style.paddingRight, style.paddingBottom,
                  window.innerWidth, window.innerHeight, rect.left, rect.top, rect.width, rect.height];
  for (let i = 0; i < values.length; ++i) HEAPF64[(out >> 3) + i] = parseFloat(values[i]) || 0;
});
// clang-format on

// clang-format off
EM_JS(void, PageFailed, (const char* text), {
  if (typeof Module.ledgerdashFailed === "function") Module.ledgerdashFailed(UTF8ToString(text));
});
// clang-format on

// clang-format off
EM_JS(void, PageReady, (), {
  if (typeof Module.ledgerdashReady === "function") Module.ledgerdashReady();
});
// clang-format on

// The page's game; its surface is the canvas.
class WebGame : public Surface {
 public:
  explicit WebGame(const PageOptions& options) : options_(options) {}

  bool Start(std::string& error);
  void Frame() { loop_->Frame(emscripten_get_now() / 1000.0); }
  void OnTouch(int type, const EmscriptenTouchEvent& event);
  void OnMouse(int type, const EmscriptenMouseEvent& event);
  void OnVisibility(bool hidden);
  void OnContextLost();
  void OnContextRestored();
  [[nodiscard]] engine::Json Probe() const;
  [[nodiscard]] engine::Json Interface() const { return UiReportJson(session_->engine().world(), width_, height_); }

 private:
  // The canvas's pixels, checked every frame; the safe area follows them.
  engine::Screen Fit() override;
  void Draw(const engine::World& world, engine::Screen size) override;
  // Whether the canvas's pixels changed (a turned phone, a resized window).
  bool FitCanvas();
  void FitSafeArea();
  [[nodiscard]] double SceneScale() const;
  engine::Vec2 CanvasPoint(double cssX, double cssY) const;
  void ReleaseAll();
  // A tap or click: the moment the browser lets the page's audio start.
  void AllowAudio();

  PageOptions options_;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
  std::unique_ptr<GameSession> session_;
  std::unique_ptr<FrameLoop> loop_;
  std::unique_ptr<render::Renderer> renderer_;
  std::unique_ptr<render::OffscreenTarget> sceneTarget_;  // the 3D scene, when drawn below the canvas's pixels
  std::unique_ptr<PageProbe> probe_;
  std::unique_ptr<AutopilotDriver> autopilot_;
  int width_ = 0, height_ = 0;  // the canvas's pixels
  double cssWidth_ = 1, cssHeight_ = 1;
  bool audioAllowed_ = false;  // a tap or click has started the page's audio
  bool contextLost_ = false;   // nothing is drawn until the browser gives it back
  // Fingers by the browser's touch identifier; the mouse is finger 0.
  std::map<long, int> fingers_;
  int nextFinger_ = 1;
  bool mouseDown_ = false;
  engine::Vec2 mouseAt_{0.0f};
};

PageOptions pageOptions;
std::unique_ptr<WebGame> game;

bool WebGame::Start(std::string& error) {
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_TRUE;
  attributes.stencil = EM_FALSE;
  // A canvas larger than the scene's pixel budget draws the scene in a multisampled
  // target of its own; its own samples would only smooth the interface, which smooths itself.
  FitCanvas();
  attributes.antialias = SceneScale() < 1 ? EM_FALSE : EM_TRUE;
  context_ = emscripten_webgl_create_context(kCanvas, &attributes);
  if (context_ <= 0) {
    error = "this browser has no WebGL2";
    return false;
  }
  emscripten_webgl_make_context_current(context_);
  FitCanvas();

  renderer_ = render::Renderer::Create(kContentFolder, error);
  if (!renderer_) return false;
  if (!error.empty()) std::fprintf(stderr, "ledgerdash: %s\n", error.c_str());
  error.clear();

  session_ = std::make_unique<GameSession>(SessionSettings{
      .contentFolder = kContentFolder, .dataFolder = kDataFolder, .seed = options_.seed, .drawn = true});
  loop_ = std::make_unique<FrameLoop>(*session_, *this, options_.speed);
  engine::Engine& engine = session_->engine();
  if (options_.trace != "none") {
    engine.trace().AddSink([trace = options_.trace](const engine::Json& record) {
      if (ShowsTraceKind(trace, record.value("kind", ""))) std::printf("trace %s\n", record.dump().c_str());
    });
  }
  engine::Analytics::SetClient(std::make_unique<engine::JsonLinesAnalytics>(kAnalyticsFolder, kMaxAnalyticsBytes));
  if (!options_.collector.empty()) engine::Analytics::SetCollector(options_.collector);
  engine::SetHapticsDevice(std::make_unique<engine::VibrationHapticsDevice>(
      [](std::span<const int> pattern) { Vibrate(pattern.data(), static_cast<int>(pattern.size())); }));
  std::string audioError;
  if (auto speaker = engine::audio::OpenAlDevice::Open(audioError)) {
    engine::audio::SetAudioDevice(std::move(speaker));
  } else {
    engine::LogInfo("The game plays without sound: this browser gives the page no audio (" + audioError + ")");
  }
  loop_->FitScreen();
  probe_ = std::make_unique<PageProbe>(engine);
  if (!options_.autopilot.empty()) {
    autopilot_ = std::make_unique<AutopilotDriver>(engine, MakeAutopilot(options_.autopilot), session_->step());
    loop_->beforeStep = [driver = autopilot_.get()] { driver->BeforeStep(); };
  }
  if (!session_->Boot(error)) return false;
  loop_->Start(emscripten_get_now() / 1000.0);
  return true;
}

bool WebGame::FitCanvas() {
  emscripten_get_element_css_size(kCanvas, &cssWidth_, &cssHeight_);
  cssWidth_ = std::max(1.0, cssWidth_);
  cssHeight_ = std::max(1.0, cssHeight_);
  const double ratio = emscripten_get_device_pixel_ratio();
  const int width = std::max(1, static_cast<int>(std::lround(cssWidth_ * ratio)));
  const int height = std::max(1, static_cast<int>(std::lround(cssHeight_ * ratio)));
  if (width != width_ || height != height_) {
    emscripten_set_canvas_element_size(kCanvas, width, height);
    width_ = width;
    height_ = height;
    return true;
  }
  return false;
}

void WebGame::FitSafeArea() {
  double page[10] = {};
  SafeAreaAndCanvas(page);
  // The insets belong to the window; the canvas keeps clear of them where it meets them.
  const engine::ScreenInsets window{.left = static_cast<float>(page[0]),
                                    .right = static_cast<float>(page[2]),
                                    .top = static_cast<float>(page[1]),
                                    .bottom = static_cast<float>(page[3])};
  session_->engine().safeArea() =
      CanvasSafeArea(window, page[4], page[5], {page[6], page[7], page[8], page[9]}, width_ / cssWidth_);
}

double WebGame::SceneScale() const {
  const double pixels = static_cast<double>(width_) * static_cast<double>(height_);
  if (options_.scenePixels <= 0 || pixels <= static_cast<double>(options_.scenePixels)) return 1;
  return std::sqrt(static_cast<double>(options_.scenePixels) / pixels);
}

engine::Screen WebGame::Fit() {
  const bool resized = FitCanvas();
  // A turned phone has its notch on another side at once.
  if (resized || session_->engine().time().frameCount() % 30 == 0) FitSafeArea();
  return {width_, height_};
}

void WebGame::Draw(const engine::World& world, engine::Screen /*size*/) {
  if (contextLost_ || !renderer_) return;
  const double scale = SceneScale();
  if (scale >= 1) {
    sceneTarget_.reset();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    renderer_->Draw(world, width_, height_);
    return;
  }
  const int width = std::max(1, static_cast<int>(std::lround(width_ * scale)));
  const int height = std::max(1, static_cast<int>(std::lround(height_ * scale)));
  if (!sceneTarget_ || sceneTarget_->width() != width || sceneTarget_->height() != height) {
    std::string error;
    sceneTarget_ = render::OffscreenTarget::Create(width, height, 4, error);
    if (!sceneTarget_) {
      engine::LogWarning("The scene cannot be drawn at a lower resolution: " + error);
      options_.scenePixels = 0;
      return;
    }
  }
  sceneTarget_->Bind();
  render::FrameStats stats = renderer_->DrawScene(world, width, height);
  sceneTarget_->BlitScaledToScreen(width_, height_);
  renderer_->DrawInterface(world, width_, height_, stats);
}

engine::Vec2 WebGame::CanvasPoint(double cssX, double cssY) const {
  const double x = cssX * width_ / cssWidth_;
  const double y = height_ - cssY * height_ / cssHeight_;
  return {static_cast<float>(x), static_cast<float>(y)};
}

void WebGame::OnContextLost() {
  contextLost_ = true;
  engine::LogWarning("The drawing context was lost; the game goes on undrawn until it is back");
}

void WebGame::OnContextRestored() {
  emscripten_webgl_make_context_current(context_);
  // Its buffers, textures and programs went with the old context.
  renderer_.reset();
  sceneTarget_.reset();
  std::string error;
  renderer_ = render::Renderer::Create(kContentFolder, error);
  if (!renderer_) engine::LogError("The drawing context is back but the renderer cannot start: " + error);
  contextLost_ = false;
  std::printf("ledgerdash: the drawing context is back\n");
}

void WebGame::OnTouch(int type, const EmscriptenTouchEvent& event) {
  for (int i = 0; i < event.numTouches; ++i) {
    const EmscriptenTouchPoint& touch = event.touches[i];
    if (!touch.isChanged) continue;
    const engine::Vec2 at = CanvasPoint(static_cast<double>(touch.targetX), static_cast<double>(touch.targetY));
    const auto known = fingers_.find(touch.identifier);
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
      if (known != fingers_.end()) continue;
      const int finger = nextFinger_++;
      fingers_.emplace(touch.identifier, finger);
      loop_->Report({engine::PointerPhase::Down, finger, at});
    } else if (known == fingers_.end()) {
      continue;
    } else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
      loop_->Report({engine::PointerPhase::Move, known->second, at});
    } else {
      loop_->Report({engine::PointerPhase::Up, known->second, at});
      fingers_.erase(known);
    }
  }
  // A touch's end is the gesture browsers accept for starting audio.
  if (type == EMSCRIPTEN_EVENT_TOUCHEND) AllowAudio();
}

void WebGame::AllowAudio() {
  if (loop_->paused()) return;
  audioAllowed_ = true;
  SetAudioRunning(1);
}

void WebGame::OnMouse(int type, const EmscriptenMouseEvent& event) {
  double left = 0, top = 0;
  CanvasOrigin(&left, &top);
  const engine::Vec2 at = CanvasPoint(event.clientX - left, event.clientY - top);
  if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && event.button == 0 && !mouseDown_) {
    AllowAudio();
    mouseDown_ = true;
    loop_->Report({engine::PointerPhase::Down, 0, at});
  } else if (type == EMSCRIPTEN_EVENT_MOUSEMOVE && mouseDown_) {
    loop_->Report({engine::PointerPhase::Move, 0, at});
  } else if (type == EMSCRIPTEN_EVENT_MOUSEUP && event.button == 0 && mouseDown_) {
    mouseDown_ = false;
    loop_->Report({engine::PointerPhase::Up, 0, at});
  }
  mouseAt_ = at;
}

void WebGame::ReleaseAll() {
  const engine::PointerInput& input = session_->engine().input();
  for (const auto& [identifier, finger] : fingers_) {
    const engine::Pointer* pointer = input.Find(finger);
    loop_->Report({engine::PointerPhase::Up, finger, pointer ? pointer->position : engine::Vec2(0.0f)});
  }
  fingers_.clear();
  if (mouseDown_) loop_->Report({engine::PointerPhase::Up, 0, mouseAt_});
  mouseDown_ = false;
}

void WebGame::OnVisibility(bool hidden) {
  if (hidden == loop_->paused()) return;
  if (hidden) {
    // A drag cut by leaving the page ends where it was.
    ReleaseAll();
    loop_->Pause();
    SetAudioRunning(0);
    // The page may not come back: what waits is sent now (a keepalive post outlives it).
    if (session_) engine::Analytics::Flush(std::chrono::milliseconds(0));
    std::printf("ledgerdash: paused\n");
  } else {
    // No catching up for the time away.
    loop_->Resume(emscripten_get_now() / 1000.0);
    if (audioAllowed_) SetAudioRunning(1);
    std::printf("ledgerdash: resumed\n");
  }
}

engine::Json WebGame::Probe() const {
  engine::Json state = probe_->Read();
  state["paused"] = loop_->paused();
  state["autopilot"] = options_.autopilot;
  static constexpr const char* kAudioStates[] = {"none", "suspended", "running", "closed"};
  state["audio"] = {{"device", engine::audio::Device().Name()},
                    {"context", kAudioStates[std::clamp(AudioContextState(), 0, 3)]},
                    {"sounds", engine::audio::PlayedCount()}};
  return state;
}

EM_BOOL TouchCallback(int type, const EmscriptenTouchEvent* event, void* /*data*/) {
  if (game) game->OnTouch(type, *event);
  return EM_TRUE;  // no scrolling, no zooming, no mouse events made up from the touch
}

EM_BOOL MouseCallback(int type, const EmscriptenMouseEvent* event, void* /*data*/) {
  if (game) game->OnMouse(type, *event);
  return EM_FALSE;
}

EM_BOOL VisibilityCallback(int /*type*/, const EmscriptenVisibilityChangeEvent* event, void* /*data*/) {
  if (game) game->OnVisibility(event->hidden != 0);
  return EM_FALSE;
}

EM_BOOL ContextCallback(int type, const void* /*reserved*/, void* /*data*/) {
  if (!game) return EM_FALSE;
  if (type == EMSCRIPTEN_EVENT_WEBGLCONTEXTLOST) game->OnContextLost();
  else game->OnContextRestored();
  return EM_TRUE;  // the browser may give the context back
}

void FrameCallback() { game->Frame(); }

}  // namespace

}  // namespace ledgerdash

extern "C" {

// Called once the data folder has been read from the browser's storage, or could not
// be (`unreadable`).
EMSCRIPTEN_KEEPALIVE void ledgerdash_start(int unreadable) {
  using namespace ledgerdash;
  // Saves written while the game boots go back to the storage too.
  engine::SetPersistHook([](const std::filesystem::path& written) { PersistDataFolder(written.c_str()); });
  game = std::make_unique<WebGame>(pageOptions);
  std::string error;
  if (!game->Start(error)) {
    std::fprintf(stderr, "ledgerdash: %s\n", error.c_str());
    PageFailed(error.c_str());
    game.reset();
    return;
  }
  if (unreadable) {
    engine::LogError(
        "The saved data cannot be read from the browser's storage: the game starts afresh, unsaved, and reads it "
        "again");
  }
  emscripten_set_touchstart_callback(kCanvas, nullptr, EM_FALSE, TouchCallback);
  emscripten_set_touchmove_callback(kCanvas, nullptr, EM_FALSE, TouchCallback);
  emscripten_set_touchend_callback(kCanvas, nullptr, EM_FALSE, TouchCallback);
  emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_FALSE, TouchCallback);
  emscripten_set_mousedown_callback(kCanvas, nullptr, EM_FALSE, MouseCallback);
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, MouseCallback);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, MouseCallback);
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, VisibilityCallback);
  emscripten_set_webglcontextlost_callback(kCanvas, nullptr, EM_FALSE, ContextCallback);
  emscripten_set_webglcontextrestored_callback(kCanvas, nullptr, EM_FALSE, ContextCallback);
  PageReady();
  emscripten_set_main_loop(FrameCallback, 0, EM_FALSE);
}

// The test hook's view of the game, as JSON; valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* ledgerdash_probe() {
  static std::string text;
  text = ledgerdash::game ? ledgerdash::game->Probe().dump() : "null";
  return text.c_str();
}

// Saves the save file now, as the game does after a change (the test hook).
EMSCRIPTEN_KEEPALIVE void ledgerdash_save_now() {
  if (ledgerdash::game) Larkspan::Game::SaveData();
}

// The shown interface's rectangles (app/headless/UiReport.h), as JSON; valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* ledgerdash_ui() {
  static std::string text;
  text = ledgerdash::game ? ledgerdash::game->Interface().dump() : "null";
  return text.c_str();
}

// A write-back to the browser's storage failed.
EMSCRIPTEN_KEEPALIVE void ledgerdash_persist_failed(const char* message) {
  engine::LogError(std::string("Cannot save: ") + message);
}

}  // extern "C"

int main(int argc, char** argv) {
  using namespace ledgerdash;
  const std::span<const char* const> args(argv + 1, static_cast<std::size_t>(std::max(0, argc - 1)));
  std::string error;
  if (!ParsePageOptions(args, pageOptions, error)) {
    // A page opened with a mistyped parameter still plays, with the defaults.
    std::fprintf(stderr, "ledgerdash: %s; playing without it\n", error.c_str());
  }
  MountDataFolder(kDataFolder, kAnalyticsFolder);
  return 0;
}
