#pragma once
// A fresh engine context per test, with its own empty data folder.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "engine/Engine.h"
#include "engine/scene/World.h"

namespace testing_support {

// A new empty folder, removed with everything in it when the object goes.
class TempFolder {
 public:
  TempFolder() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("ledger-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class EngineFixture : public ::testing::Test {
 protected:
  static constexpr float kStep = 1.0f / 60.0f;

  void Frames(int count, float step = kStep) { engine.RunFrames(count, step); }

  // Behaviours hear their disable and destroy hooks while the derived fixture's
  // members still exist.
  void TearDown() override { engine.world().Shutdown(); }

  TempFolder folder;
  engine::Engine engine{{.dataFolder = folder.path(), .seed = 1, .logToStderr = false}};
};

}  // namespace testing_support
