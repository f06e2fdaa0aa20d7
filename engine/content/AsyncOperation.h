#pragma once
// Engine operations that finish on a later frame (initialising the content, loading
// or activating a scene), and the awaiter that lets a task `co_await` any handle.
//
// Everything here lives on the main thread: an operation's state changes in the
// frame loop (tasks or posted work), and `completed` is raised there, never inside
// the call that started the operation.
#include <coroutine>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/base/Event.h"
#include "engine/time/Task.h"

namespace engine {

class AsyncOperation;

namespace detail {

struct OperationState {
  virtual ~OperationState() = default;
  [[nodiscard]] virtual float Progress() const { return done ? 1.0f : 0.0f; }
  // Called when allowActivation changes.
  virtual void OnAllowActivationChanged() {}

  bool done = false;
  bool failed = false;
  bool allowActivation = true;
  std::string error;
  Event<AsyncOperation> completed;
};

// Marks the operation finished and raises its `completed` event once.
void FinishOperation(const std::shared_ptr<OperationState>& state, std::string error = {});
// The same, from the main thread's queue of posted work (next frame).
void FinishOperationLater(const std::shared_ptr<OperationState>& state, std::string error = {});

// co_await on a handle: waits, tested once per frame in the task phase, until the
// handle is done, then gives its result or rethrows its error.
template <class Handle>
struct HandleAwaiter {
  Handle handle;
  bool await_ready() const { return handle.isDone(); }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) const {
    Fiber& fiber = *h.promise().fiber;
    fiber.condition = [watched = handle] { return watched.isDone(); };
    MarkWait(fiber, h, WaitKind::Condition, 0);
  }
  decltype(auto) await_resume() const { return handle.ResultOrThrow(); }
};

}  // namespace detail

class AsyncOperation {
 public:
  AsyncOperation() = default;
  explicit AsyncOperation(std::shared_ptr<detail::OperationState> state) : state_(std::move(state)) {}

  [[nodiscard]] bool valid() const { return state_ != nullptr; }
  // An operation that was never started counts as done.
  [[nodiscard]] bool isDone() const { return !state_ || state_->done; }
  [[nodiscard]] bool failed() const { return state_ && state_->failed; }
  [[nodiscard]] const std::string& error() const;
  // 0 to 1. A scene load whose activation is held stops at 0.9.
  [[nodiscard]] float progress() const { return state_ ? state_->Progress() : 1.0f; }

  // Scene loads: whether the scene may activate as soon as it is ready.
  [[nodiscard]] bool allowSceneActivation() const { return state_ && state_->allowActivation; }
  void SetAllowSceneActivation(bool allow);

  // Raised once, on the main thread, when the operation has finished (also when it
  // failed: check failed()). Subscribe right after starting the operation.
  [[nodiscard]] Event<AsyncOperation>& completed() const;

  void ResultOrThrow() const {
    if (!state_) throw std::logic_error("awaiting an operation that was never started");
    if (state_->failed) throw std::runtime_error(state_->error);
  }
  detail::HandleAwaiter<AsyncOperation> operator co_await() const { return {*this}; }

  friend bool operator==(const AsyncOperation& a, const AsyncOperation& b) { return a.state_ == b.state_; }

 private:
  std::shared_ptr<detail::OperationState> state_;
};

}  // namespace engine
