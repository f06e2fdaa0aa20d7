/*
 * Runs root coroutines as fibers on the main thread. A wait records in the fiber what it is
 * waiting for, ResumeReady tests that record once per pass and resumes the innermost suspended
 * coroutine, and Collect later frees the frames. Stopping only sets a flag, so a coroutine can
 * stop itself or others while it runs.
 */
#include "engine/time/Task.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/time/Time.h"

namespace engine {

namespace detail {

void ReportUnhandled(Fiber& fiber, std::exception_ptr error) {
  fiber.failed = true;
  std::string message = "unknown error";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
  }
  fiber.scheduler->log().Error("Unhandled error: " + message);
}

// Deadlines are absolute: a 0.5 second wait begun at game time 2.0 ends in the first pass where
// time reaches 2.5.
void MarkWait(Fiber& fiber, std::coroutine_handle<> leaf, WaitKind kind, double seconds) {
  const Time& time = fiber.scheduler->time();
  fiber.leaf = leaf;
  fiber.wait = kind;
  fiber.frame = time.frameCount();
  if (kind == WaitKind::GameSeconds) fiber.until = time.time() + seconds;
  if (kind == WaitKind::UnscaledSeconds) fiber.until = time.unscaledTime() + seconds;
}

}  // namespace detail

Scheduler::~Scheduler() {
  StopAll();
  Collect();
}

void Scheduler::Run(Fiber& fiber) {
  // The old wait is cleared before resuming, because the coroutine may record its next one before
  // resume() returns.
  fiber.wait = WaitKind::None;
  fiber.condition = nullptr;
  fiber.running = true;
  fiber.leaf.resume();
  fiber.running = false;
}

bool Scheduler::IsReady(const Fiber& f) const {
  switch (f.wait) {
    case WaitKind::None: return false;
    // A wait begun in frame 7 ends in frame 8, however many passes frame 7 has.
    case WaitKind::NextFrame: return time_.frameCount() > f.frame;
    case WaitKind::GameSeconds: return time_.time() >= f.until;
    case WaitKind::UnscaledSeconds: return time_.unscaledTime() >= f.until;
    case WaitKind::Condition: return f.condition && f.condition();
  }
  return false;
}

void Scheduler::ResumeReady() {
  ++passDepth_;
  // Fibers started during the pass are appended past this count and wait for the next one;
  // indexing survives the vector's reallocation.
  const std::size_t count = fibers_.size();
  for (std::size_t i = 0; i < count; ++i) {
    // Keep the fiber alive even if a resumed coroutine stops everything.
    const std::shared_ptr<Fiber> fiber = fibers_[i];
    if (fiber->done || fiber->cancelled || fiber->running) continue;
    if (IsReady(*fiber)) Run(*fiber);
  }
  --passDepth_;
  // A nested pass leaves collecting to the outermost, whose indices would otherwise shift.
  if (passDepth_ == 0) Collect();
}

void Scheduler::Stop(const FiberHandle& handle) {
  if (auto f = handle.lock(); f && f->scheduler == this) f->cancelled = true;
}

void Scheduler::StopOwnedBy(const void* owner) {
  for (auto& f : fibers_) {
    if (f->owner == owner) f->cancelled = true;
  }
}

void Scheduler::StopAll() {
  for (auto& f : fibers_) f->cancelled = true;
}

void Scheduler::Collect() {
  // A running fiber's frame is still on the stack; it is freed at a later collect.
  std::vector<std::shared_ptr<Fiber>> finished;
  auto it = std::stable_partition(fibers_.begin(), fibers_.end(), [](const std::shared_ptr<Fiber>& f) {
    return !(f->done || f->cancelled) || f->running;
  });
  finished.assign(std::make_move_iterator(it), std::make_move_iterator(fibers_.end()));
  fibers_.erase(it, fibers_.end());
  // Destroying a frame may run destructors that start or stop other fibers.
  for (auto& f : finished) {
    // Tasks held in the root's frame are destroyed with it, so the leaf handle may dangle and is
    // cleared too.
    if (f->root) f->root.destroy();
    f->root = {};
    f->leaf = {};
  }
}

std::size_t Scheduler::ActiveCount() const {
  return static_cast<std::size_t>(std::count_if(
      fibers_.begin(), fibers_.end(), [](const std::shared_ptr<Fiber>& f) { return !(f->done || f->cancelled); }));
}

}  // namespace engine
