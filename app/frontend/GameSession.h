#pragma once
// One run of the game, every front-end's (the window, the web page, `shot`, the
// headless commands): an engine context with its data and content folders, booted as
// the platform boots it (the start-up hooks in their phases, then the build's first
// scene, the splash), stepped with a fixed time step. The real-time clock follows the
// steps, so the same seed and input give the same trace. A front-end adds what is its
// own: its clock and frames (app/frontend/FrameLoop.h), input, surface and storage.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "engine/Engine.h"

namespace ledgerdash {

struct SessionSettings {
  std::filesystem::path contentFolder;
  std::filesystem::path dataFolder;
  std::uint64_t seed = 1;
  float step = 1.0f / 60.0f;
  // Where trace records go as JSON lines; none when null.
  std::ostream* trace = nullptr;
  // One scene file at a time: the catalogue of this run holds only the scene with this
  // key, played as an ordinary level.
  std::string scene{};
  // The save starts at this level number, the one the HUD shows, with the tutorials a
  // player has won by then (scenes/LevelNumbering.h); 0 keeps the save's own.
  std::int32_t levelNo = 0;
  // The world is drawn: pictures keep their pixels for the renderer.
  bool drawn = false;
};

class GameSession {
 public:
  explicit GameSession(const SessionSettings& settings);
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  // Runs the start-up phases and opens the first scene; false with `error` set when
  // the build's first scene cannot be loaded.
  bool Boot(std::string& error);

  [[nodiscard]] engine::Engine& engine() { return *engine_; }
  [[nodiscard]] float step() const { return settings_.step; }
  void Step() { engine_->Step(settings_.step); }
  // Steps until `done` holds, at most `maxFrames` frames; whether it held.
  bool RunUntil(const std::function<bool()>& done, int maxFrames);
  // Steps until the level record reports Loaded; false when it does not in time.
  bool RunUntilLevelLoaded(int maxFrames);
  // Why a scene or asset failed to load (file, object, problem), or the first error
  // of the log; empty when nothing failed.
  [[nodiscard]] const std::string& loadError() const { return loadError_; }
  // The first scene or asset of the run that failed to load; empty when none did.
  [[nodiscard]] const std::string& contentFailure() const { return contentFailure_; }
  // Whether Boot failed because the settings asked for a level or scene the content
  // does not have (bad input, not a fault of the content).
  [[nodiscard]] bool refusedRequest() const { return refusedRequest_; }

 private:
  // Waits for the catalogue; false with `error` when it does not load.
  bool WaitForCatalogue(std::string& error);
  // Narrows the catalogue to the one scene the settings ask for, once it has loaded.
  bool NarrowCatalogue(std::string& error);
  // Puts the save at the settings' level number, once the catalogue has loaded.
  bool StartAtLevel(std::string& error);

  SessionSettings settings_;
  std::unique_ptr<engine::Engine> engine_;
  std::string loadError_;
  std::string contentFailure_;
  bool refusedRequest_ = false;
};

}  // namespace ledgerdash
