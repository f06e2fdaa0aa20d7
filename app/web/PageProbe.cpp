/*
 * Gathers a snapshot of the running game as JSON. Some of it is read from the engine and the level
 * at the moment of the call; the level state, the end screen and the ending are instead remembered
 * by Watch, which follows state changes and trace records from construction on. Events before that
 * are not seen.
 */
#include "app/web/PageProbe.h"

#include "core/DataHelper.h"
#include "core/Game.h"
#include "engine/Engine.h"
#include "engine/scene/World.h"
#include "engine/track/Track.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectPlacement.h"
#include "runner/Player.h"

namespace ledgerdash {

// Lives on the heap so that its address stays fixed while the trace sink and the state event refer
// to it.
struct PageProbe::Watch {
  Larkspan::LevelState state = Larkspan::LevelState::None;
  bool endScreen = false;
  std::string ending;
  int traceSink = -1;

  void OnStateChanged(Larkspan::LevelState newState, Larkspan::LevelData& /*level*/) {
    state = newState;
    // Cleared on Loaded rather than on Ended, so the last level's ending can still be read until
    // another one loads.
    if (newState == Larkspan::LevelState::Loaded) {
      endScreen = false;
      ending.clear();
    }
  }
};

PageProbe::PageProbe(engine::Engine& engine) : engine_(engine), watch_(std::make_unique<Watch>()) {
  Watch* watch = watch_.get();
  watch_->traceSink = engine_.trace().AddSink([watch](const engine::Json& record) {
    const std::string kind = record.value("kind", "");
    if (kind == "endscreen") watch->endScreen = true;
    if (kind == "ending") watch->ending = record.value("ending", "");
  });
  Larkspan::Game::LevelData().StateChanged.Subscribe(watch, &Watch::OnStateChanged);
}

PageProbe::~PageProbe() {
  // Both registrations point at the watch, so they are undone here, before the member is
  // destroyed.
  engine_.trace().RemoveSink(watch_->traceSink);
  Larkspan::Game::LevelData().StateChanged.Unsubscribe(watch_.get(), &Watch::OnStateChanged);
}

engine::Json PageProbe::Read() const {
  const Larkspan::LevelData& level = Larkspan::Game::LevelData();
  engine::Json buttons = engine::Json::array();
  for (const engine::ui::Button* button : engine_.world().FindAll<engine::ui::Button>()) {
    const auto* rect = button->object().GetComponent<engine::ui::RectPlacement>();
    // Buttons that cannot be pressed, or have no rectangle to report, are left out.
    if (!button->interactable || !rect) continue;
    const engine::ui::ScreenRect bounds = rect->ScreenBounds();
    buttons.push_back({{"method", button->method},
                       {"x", bounds.min.x},
                       {"y", bounds.min.y},
                       {"width", bounds.max.x - bounds.min.x},
                       {"height", bounds.max.y - bounds.min.y}});
  }
  const std::optional<float> offset = RunnerSidewaysOffset();
  std::string scene;
  // Either the scene data or its key may be absent; the name then stays empty.
  if (level.SceneData() && level.SceneData()->runtimeKey) scene = *level.SceneData()->runtimeKey;
  return {{"frame", engine_.time().frameCount()},
          {"levelNo", Larkspan::DataHelper::LevelNo()},
          {"state", Larkspan::ToString(watch_->state)},
          {"scene", scene},
          {"result", Larkspan::ToString(level.Result())},
          {"runnerX", offset ? engine::Json(*offset) : engine::Json(nullptr)},
          {"endScreen", watch_->endScreen},
          {"ending", watch_->ending},
          {"screen", {engine_.screen().width, engine_.screen().height}},
          {"buttons", std::move(buttons)}};
}

std::optional<float> RunnerSidewaysOffset() {
  const Player* runner = Player::Instance();
  const engine::Track* track = runner ? runner->computer.get() : nullptr;
  if (!track) return std::nullopt;
  const engine::Vec3 at = runner->transform().position();
  const engine::TrackSample here = track->Project(at);
  // Projects the gap from the track's nearest sample onto its right vector, so right is positive
  // and left negative: a gap of (-2, 1, 0) with right (1, 0, 0) gives -2, and the height drops
  // out.
  return glm::dot(at - here.position, here.right());
}

}  // namespace ledgerdash
