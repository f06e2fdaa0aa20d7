#pragma once
// A booted game with the runner's test level loaded, the trace recorded, and the
// runner's private state in reach.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Game.h"
#include "engine/base/Trace.h"
#include "runner/Player.h"
#include "tests/core/GameFixture.h"
#include "tests/runner/RunnerLevel.h"

struct PlayerTestAccess {
  static float& Money(Player& p) { return p._money; }
  static engine::Vec2& XPosMinMax(Player& p) { return p.XPosMinMax; }
  static engine::Vec2 Cached(const Player& p) { return p.CachedXPosMinMax; }
  static float DefaultYPos(const Player& p) { return p.DefaultYPos; }
  static float TravelledDistance(const Player& p) { return p.TravelledDistance; }
  static bool IsWalking(const Player& p) { return p._isWalking; }
  static bool IsJumping(const Player& p) { return p._isJumping; }
  static bool CanMove(const Player& p) { return p._canMove; }
  static float StairsTimer(const Player& p) { return p._stairsTimer; }
  static void WalkTrigger(Player& p) { p.OnWalkTrigger(); }
  static void SetRig(Player& p) { p.SetRig(); }
};

struct EndScreenControllerTestAccess {
  static std::int32_t CountLevel(const EndScreenController& c) { return c._countLevel; }
};

namespace runner_testing {

class RunnerFixture : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    Boot();
    LoadLevel("Level1");
    engine.trace().AddSink([this](const engine::Json& record) { records.push_back(record); });
  }

  // Builds and opens the level; the first frame runs unless told otherwise.
  void Build(const RunnerLevelOptions& options = {}, bool firstFrame = true) {
    level = BuildRunnerLevel(engine, options);
    if (firstFrame) Frames(1);
  }
  void Start() {
    level.controller->TappedToStart();
    Frames(1);
  }

  [[nodiscard]] Player& player() const { return *level.player; }
  [[nodiscard]] float Money() const { return level.player->Money(); }
  [[nodiscard]] engine::Vec3 RunnerAt() const { return level.player->transform().position(); }

  // Records of one kind, in order.
  [[nodiscard]] std::vector<engine::Json> Records(const std::string& kind) const {
    std::vector<engine::Json> found;
    for (const auto& r : records) {
      if (r["kind"] == kind) found.push_back(r);
    }
    return found;
  }
  // The names of the haptic kinds played, in order.
  [[nodiscard]] std::vector<std::string> Haptics() const {
    std::vector<std::string> names;
    for (const auto& r : Records("haptic")) {
      if (r["op"] == "play") names.push_back(r["haptic"].get<std::string>());
    }
    return names;
  }
  // The results the level lifecycle recorded ("Win", "Lose").
  [[nodiscard]] std::vector<std::string> Results() const {
    std::vector<std::string> results;
    for (const auto& r : Records("state")) {
      if (r["state"] == "Ended") results.push_back(r["result"].get<std::string>());
    }
    return results;
  }

  // Holds one finger down and moves it so that the runner heads for world x.
  void SteerTowards(float x) {
    engine::PointerInput& input = engine.input();
    if (!fingerDown_) {
      input.Press(0, finger_);
      fingerDown_ = true;
    }
    const float pixels = (x - RunnerAt().x) / level.drag->sensitivity * static_cast<float>(engine.screen().width);
    finger_.x += pixels;
    input.MoveTo(0, finger_);
  }
  void ReleaseFinger() {
    if (fingerDown_) engine.input().Release(0, finger_);
    fingerDown_ = false;
  }
  // Steers towards x every frame until the runner has passed world z.
  void SteerUntil(float x, float z) {
    for (int i = 0; i < 20000 && RunnerAt().z < z; ++i) {
      SteerTowards(x);
      Frames(1);
    }
  }

  RunnerLevel level;
  std::vector<engine::Json> records;

 private:
  engine::Vec2 finger_{540.0f, 400.0f};
  bool fingerDown_ = false;
};

}  // namespace runner_testing
