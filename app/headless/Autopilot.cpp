#include "app/headless/Autopilot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/Engine.h"
#include "engine/input/TouchDrag.h"
#include "engine/scene/World.h"
#include "engine/track/Track.h"
#include "runner/DebtObject.h"
#include "runner/Money.h"
#include "runner/Player.h"

namespace ledgerdash {

namespace {

constexpr std::array<std::string_view, 5> kNames{"stay", "left", "right", "seek-money", "seek-debt"};
constexpr std::array<AutopilotInfo, 5> kInfo{{
    {"stay", "never touches the screen: the runner keeps the middle of the track"},
    {"left", "drags to the left edge of the track and holds there"},
    {"right", "drags to the right edge of the track and holds there"},
    {"seek-money", "steers towards the nearest money ahead (pickups and bonuses, 30 units)"},
    {"seek-debt", "steers towards the nearest debt ahead (30 units)"},
}};

// The finger goes down low in the middle of the screen, where a thumb rests.
constexpr engine::Vec2 kRest{0.5f, 0.25f};
// How far ahead along the track a seeking pilot looks for its next target.
constexpr float kLookAhead = 30.0f;
// Targets closer than this behind the runner's middle are already being taken.
constexpr float kTakenBehind = 0.5f;

class Stay : public Steering {
 public:
  void Steer(double /*levelTime*/, std::vector<engine::TimedPointerReport>& /*out*/) override {}
};

// Steers the runner towards a sideways offset on the track, as a finger would: it
// drags by the distance still to go (less what the drag has not applied yet) and,
// near a screen edge, lifts and puts the finger down again in the middle.
class LateralPilot : public Steering {
 public:
  void BeginLevel(std::int32_t /*playIndex*/) override {
    down_ = false;
    regrip_ = false;
    x_ = kRest.x;
  }

  void Steer(double levelTime, std::vector<engine::TimedPointerReport>& out) override {
    Player* runner = Player::Instance();
    const engine::Track* track = runner ? runner->computer.get() : nullptr;
    const engine::DragTranslator* drag = runner ? runner->dragTranslator.get() : nullptr;
    if (!track || !drag || drag->sensitivity <= 0) return;
    if (!down_ || regrip_) {
      x_ = kRest.x;
      out.push_back({levelTime, engine::PointerPhase::Down, kRest});
      down_ = true;
      regrip_ = false;
      return;
    }
    const engine::TrackSample here = track->Project(runner->transform().position());
    const float lateral = glm::dot(runner->transform().position() - here.position, here.right());
    const std::optional<float> goal = Goal(*runner, *track, track->CalculateLength(here.percent));
    if (!goal) return;
    const float wanted = std::clamp(*goal, runner->XPosMinMax.x, runner->XPosMinMax.y);
    // A horizontal drag moves the runner along the translator's axis; only its part
    // across the track counts.
    const float across = glm::dot(drag->WorldHorizontalAxis(), here.right());
    if (std::abs(across) < 0.2f) return;
    const float pending = glm::dot(drag->pendingDisplacement(), here.right());
    const float worldDrag = (wanted - lateral - pending) / across;
    const float step = worldDrag / drag->sensitivity;
    if (std::abs(step) < 1e-4f) return;
    const float next = x_ + step;
    if (next < 0.02f || next > 0.98f) {
      out.push_back({levelTime, engine::PointerPhase::Up, {x_, kRest.y}});
      regrip_ = true;
      return;
    }
    x_ = next;
    out.push_back({levelTime, engine::PointerPhase::Move, {x_, kRest.y}});
  }

 protected:
  // The sideways offset to head for, or none to hold still.
  virtual std::optional<float> Goal(const Player& runner, const engine::Track& track, float distance) = 0;

 private:
  bool down_ = false;
  bool regrip_ = false;
  float x_ = kRest.x;
};

class Side : public LateralPilot {
 public:
  explicit Side(bool left) : left_(left) {}

 protected:
  std::optional<float> Goal(const Player& runner, const engine::Track& /*track*/, float /*distance*/) override {
    return left_ ? runner.XPosMinMax.x : runner.XPosMinMax.y;
  }

 private:
  bool left_;
};

// Heads for the nearest money (pickups and bonuses) or the nearest debt ahead. The
// targets stay where the level put them, so they are measured once per level.
class Seek : public LateralPilot {
 public:
  explicit Seek(bool money) : money_(money) {}

  void BeginLevel(std::int32_t playIndex) override {
    LateralPilot::BeginLevel(playIndex);
    targets_.clear();
    measured_ = false;
    first_ = 0;
    lastDistance_ = -std::numeric_limits<float>::infinity();
  }

 protected:
  std::optional<float> Goal(const Player& /*runner*/, const engine::Track& track, float distance) override {
    if (!measured_) Measure(track);
    // The targets left behind are a run at the front (they are in order of distance),
    // and stay behind while the runner goes on: the scan starts where it started last
    // time unless the runner went back.
    if (!(distance >= lastDistance_)) first_ = 0;
    lastDistance_ = distance;
    while (first_ < targets_.size() && targets_[first_].distance - distance < -kTakenBehind) ++first_;
    for (std::size_t i = first_; i < targets_.size(); ++i) {
      const Target& t = targets_[i];
      if (t.distance - distance > kLookAhead) break;
      const engine::Component* target = t.target.get();
      if (target && target->object().activeInHierarchy()) return t.lateral;
    }
    return std::nullopt;
  }

 private:
  struct Target {
    float distance;
    float lateral;
    engine::Ref<engine::Component> target;
  };

  void Measure(const engine::Track& track) {
    measured_ = true;
    const auto add = [&](engine::Component& target) {
      const engine::Vec3 at = target.transform().position();
      const engine::TrackSample s = track.Project(at);
      targets_.push_back({track.CalculateLength(s.percent), glm::dot(at - s.position, s.right()), &target});
    };
    const engine::World& world = track.object().world();
    if (money_) {
      for (::Money* pickup : world.FindAll<::Money>()) add(*pickup);
    }
    for (DebtObject* debt : world.FindAll<DebtObject>()) {
      if ((debt->moneyCount > 0) == money_) add(*debt);
    }
    std::stable_sort(targets_.begin(), targets_.end(),
                     [](const Target& a, const Target& b) { return a.distance < b.distance; });
  }

  bool money_;
  bool measured_ = false;
  std::vector<Target> targets_;
  std::size_t first_ = 0;  // the first target not left behind at lastDistance_
  float lastDistance_ = -std::numeric_limits<float>::infinity();
};

}  // namespace

std::span<const std::string_view> AutopilotNames() { return kNames; }

std::span<const AutopilotInfo> Autopilots() { return kInfo; }

std::unique_ptr<Steering> MakeAutopilot(std::string_view name) {
  if (name == "stay") return std::make_unique<Stay>();
  if (name == "left") return std::make_unique<Side>(true);
  if (name == "right") return std::make_unique<Side>(false);
  if (name == "seek-money") return std::make_unique<Seek>(true);
  if (name == "seek-debt") return std::make_unique<Seek>(false);
  return nullptr;
}

}  // namespace ledgerdash
