#pragma once
// One headless run of the game, started as the platform starts it: an engine context
// with its data and content folders, the start-up hooks in their phases, and the
// first scene of the build (the splash), stepped with a fixed time step. The
// real-time clock follows the steps, so the same seed and input give the same trace.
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
};

class HeadlessSession {
 public:
  explicit HeadlessSession(const SessionSettings& settings);
  ~HeadlessSession();
  HeadlessSession(const HeadlessSession&) = delete;
  HeadlessSession& operator=(const HeadlessSession&) = delete;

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

 private:
  SessionSettings settings_;
  std::unique_ptr<engine::Engine> engine_;
};

// Checks that a folder exists (creating it when missing) and that files can be
// written in it; false with `error` naming the folder otherwise.
bool CheckWritableFolder(const std::filesystem::path& folder, std::string& error);
// Checks that a content folder holds a build list; false with `error` otherwise.
bool CheckContentFolder(const std::filesystem::path& folder, std::string& error);

}  // namespace ledgerdash
