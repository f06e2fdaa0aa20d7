/*
 * Finishes operations and answers for their handles: the outcome is stored in the shared state
 * before subscribers hear of it.
 */
#include "engine/content/AsyncOperation.h"

#include "engine/run/RunContext.h"

namespace engine {

namespace detail {

void FinishOperation(const std::shared_ptr<OperationState>& state, std::string error) {
  // A second finish is ignored, so the first outcome stands.
  if (!state || state->done) return;
  state->done = true;
  // An empty error means success, so a failure needs some text.
  state->failed = !error.empty();
  state->error = std::move(error);
  state->completed.Raise(AsyncOperation(state));
}

void FinishOperationLater(const std::shared_ptr<OperationState>& state, std::string error) {
  CurrentContext().Post([state, error = std::move(error)]() mutable { FinishOperation(state, std::move(error)); });
}

}  // namespace detail

const std::string& AsyncOperation::error() const {
  static const std::string none;
  return state_ ? state_->error : none;
}

void AsyncOperation::SetAllowSceneActivation(bool allow) {
  if (!state_ || state_->allowActivation == allow) return;
  // Stored before the hook runs, so an override reads the new value.
  state_->allowActivation = allow;
  state_->OnAllowActivationChanged();
}

Event<AsyncOperation>& AsyncOperation::completed() const {
  if (!state_) {
    // An operation never started never completes: what is subscribed is dropped.
    static Event<AsyncOperation> never;
    never.Clear();
    return never;
  }
  return state_->completed;
}

}  // namespace engine
