#include "runner/Player.h"

#include "engine/content/TypeRegistry.h"
#include "engine/scene/SceneInstance.h"

namespace {
const bool kRegistered = engine::RegisterComponent<Player>("Player", engine::Field("startMoney", &Player::startMoney));
}  // namespace

Player* Player::Instance() { return engine::SceneInstance<Player>::Get(); }

void Player::OnCreated() {
  engine::SceneInstance<Player>::Set(*this);
  _money = static_cast<float>(startMoney);
}
