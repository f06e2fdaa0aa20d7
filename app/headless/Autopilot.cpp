#include "app/headless/Autopilot.h"

#include <algorithm>
#include <array>

namespace ledgerdash {

namespace {

constexpr std::array<std::string_view, 5> kNames{"stay", "left", "right", "seek-money", "seek-debt"};

// The finger rests low in the middle of the screen, where a thumb would.
constexpr engine::Vec2 kRest{0.5f, 0.25f};

class Stay : public Steering {
 public:
  void Steer(double /*levelTime*/, std::vector<engine::TimedPointerReport>& /*out*/) override {}
};

// Puts the finger down, slides it to one side over half a second and holds it there.
class Side : public Steering {
 public:
  explicit Side(float targetX) : targetX_(targetX) {}
  void BeginLevel(std::int32_t /*playIndex*/) override {
    down_ = false;
    x_ = kRest.x;
  }
  void Steer(double levelTime, std::vector<engine::TimedPointerReport>& out) override {
    if (!down_) {
      out.push_back({levelTime, engine::PointerPhase::Down, kRest});
      down_ = true;
      return;
    }
    if (x_ == targetX_) return;
    constexpr float kPerReport = 0.05f;
    x_ = targetX_ < x_ ? std::max(targetX_, x_ - kPerReport) : std::min(targetX_, x_ + kPerReport);
    out.push_back({levelTime, engine::PointerPhase::Move, {x_, kRest.y}});
  }

 private:
  float targetX_;
  bool down_ = false;
  float x_ = kRest.x;
};

}  // namespace

std::span<const std::string_view> AutopilotNames() { return kNames; }

std::unique_ptr<Steering> MakeAutopilot(std::string_view name) {
  if (name == "stay") return std::make_unique<Stay>();
  if (name == "left") return std::make_unique<Side>(0.0f);
  if (name == "right") return std::make_unique<Side>(1.0f);
  return nullptr;
}

}  // namespace ledgerdash
