/*
 * Passes level news on to subscribed handlers through four events, one per kind of news. Listeners
 * are given the interface, which can subscribe and unsubscribe but not raise; raising needs the
 * concrete class. Nothing is remembered or checked here, so a start without a load is passed on
 * just the same, and judging the order is left to the listener.
 */
#pragma once
// The source of level news. The facade raises its events; the level record
// listens to them.
#include <cstdint>

#include "core/LevelState.h"
#include "engine/base/Event.h"
#include "core/SceneData.h"

namespace Larkspan {

class ILevelDataSource {
 public:
  using LoadedHandler = engine::Delegate<SceneDataPtr>;
  using StartedHandler = engine::Delegate<>;
  using ProgressHandler = engine::Delegate<std::int32_t>;
  using EndedHandler = engine::Delegate<GameResult>;

  virtual ~ILevelDataSource() = default;
  virtual void SubscribeLoaded(LoadedHandler handler) = 0;
  // Subscribing returns no token, so a listener that wants to leave has to present its handler
  // again.
  virtual void UnsubscribeLoaded(const LoadedHandler& handler) = 0;
  virtual void SubscribeStarted(StartedHandler handler) = 0;
  virtual void UnsubscribeStarted(const StartedHandler& handler) = 0;
  virtual void SubscribeProgress(ProgressHandler handler) = 0;
  virtual void UnsubscribeProgress(const ProgressHandler& handler) = 0;
  virtual void SubscribeEnded(EndedHandler handler) = 0;
  virtual void UnsubscribeEnded(const EndedHandler& handler) = 0;
};

class LevelDataSource final : public ILevelDataSource {
 public:
  void SubscribeLoaded(LoadedHandler handler) override { Loaded.Subscribe(std::move(handler)); }
  void UnsubscribeLoaded(const LoadedHandler& handler) override { Loaded.Unsubscribe(handler); }
  void SubscribeStarted(StartedHandler handler) override { Started.Subscribe(std::move(handler)); }
  void UnsubscribeStarted(const StartedHandler& handler) override { Started.Unsubscribe(handler); }
  void SubscribeProgress(ProgressHandler handler) override { Progress.Subscribe(std::move(handler)); }
  void UnsubscribeProgress(const ProgressHandler& handler) override { Progress.Unsubscribe(handler); }
  void SubscribeEnded(EndedHandler handler) override { Ended.Subscribe(std::move(handler)); }
  void UnsubscribeEnded(const EndedHandler& handler) override { Ended.Unsubscribe(handler); }

  // The scene data is handed over by move; the caller's pointer is not kept here.
  void OnLoad(SceneDataPtr data) { Loaded.Raise(std::move(data)); }
  void Start() { Started.Raise(); }
  void UpdateProgress(std::int32_t progress) { Progress.Raise(progress); }
  // Handlers have run when this returns. Game::End relies on that to raise the saved level only
  // after they have seen the result.
  void End(GameResult result) { Ended.Raise(result); }

 private:
  // Private, so that outside code raises them only through the four methods above.
  engine::Event<SceneDataPtr> Loaded;
  engine::Event<> Started;
  engine::Event<std::int32_t> Progress;
  engine::Event<GameResult> Ended;
};

}  // namespace Larkspan
