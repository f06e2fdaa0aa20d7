#include "hud/EndScreenController.h"

#include "core/Game.h"
#include "engine/content/TypeRegistry.h"
#include "engine/scene/SceneInstance.h"

namespace {
const bool kRegistered = engine::RegisterComponent<EndScreenController>(
    "EndScreenController", engine::Field("inLevelUIParent", &EndScreenController::inLevelUIParent),
    engine::Field("tapToStartButton", &EndScreenController::tapToStartButton));
}  // namespace

EndScreenController* EndScreenController::Instance() { return engine::SceneInstance<EndScreenController>::Get(); }

void EndScreenController::OnCreated() { engine::SceneInstance<EndScreenController>::Set(*this); }

void EndScreenController::TappedToStart() {
  tapToStartButton->SetActive(false);
  if (engine::Object* hud = inLevelUIParent.get()) hud->SetActive(true);
  LevelStarted.Raise();
  Larkspan::Game::Start();
}

void EndScreenController::LevelCompleted(bool win) {
  if (_levelEnd) return;
  _levelEnd = true;
  if (engine::Object* hud = inLevelUIParent.get()) hud->SetActive(false);
  if (win) {
    Larkspan::Game::End(Larkspan::GameResult::Win);
    SetStarNumber(3);
  } else {
    Larkspan::Game::End(Larkspan::GameResult::Lose);
  }
}

void EndScreenController::MoneyCollected(std::int32_t number, engine::Vec3 /*position*/) { _countLevel += number; }

void EndScreenController::SetStarNumber(std::int32_t /*i*/) {}
