#pragma once
// Coroutines that run over frames on the main thread.
//
// A Task<T> is lazy: it starts when it is awaited by another coroutine (it then runs
// as part of its awaiter and hands back a result or rethrows its error) or when a
// scheduler starts it as a root. A root coroutine and the tasks it awaits form one
// fiber; the fiber is suspended on one wait at a time and the scheduler resumes it
// once per pass when the wait is over. An error that escapes a root ends it and is
// logged as "Unhandled error: <message>".
//
// Waits: NextFrame, WaitSeconds (game time), WaitUnscaledSeconds, WaitUntil(cond).
// A wait of zero seconds, or on a condition that already holds, does not suspend.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class Time;
class Log;
class Scheduler;

enum class WaitKind { None, NextFrame, GameSeconds, UnscaledSeconds, Condition };

struct Fiber {
  std::coroutine_handle<> root;
  std::coroutine_handle<> leaf;  // the innermost suspended coroutine
  Scheduler* scheduler = nullptr;
  WaitKind wait = WaitKind::None;
  double until = 0;
  std::int64_t frame = 0;
  std::function<bool()> condition;
  const void* owner = nullptr;
  bool running = false;
  bool done = false;
  bool cancelled = false;
  bool failed = false;
};

// Observes a fiber that a scheduler started. It keeps the fiber's record (not its
// coroutine frames) so that the outcome can be read after the fiber has ended.
class FiberHandle {
 public:
  FiberHandle() = default;
  explicit FiberHandle(std::shared_ptr<Fiber> fiber) : fiber_(std::move(fiber)) {}
  // True once the fiber ran to its end, failed or was stopped (or was never started).
  [[nodiscard]] bool IsDone() const { return !fiber_ || fiber_->done || fiber_->cancelled; }
  [[nodiscard]] bool Failed() const { return fiber_ && fiber_->failed; }
  [[nodiscard]] const std::shared_ptr<Fiber>& lock() const { return fiber_; }
  bool operator==(const FiberHandle& other) const { return fiber_ == other.fiber_; }

 private:
  std::shared_ptr<Fiber> fiber_;
};

namespace detail {

void ReportUnhandled(Fiber& fiber, std::exception_ptr error);
void MarkWait(Fiber& fiber, std::coroutine_handle<> leaf, WaitKind kind, double seconds);

struct PromiseBase {
  Fiber* fiber = nullptr;
  std::coroutine_handle<> continuation;
  std::exception_ptr error;

  std::suspend_always initial_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept { error = std::current_exception(); }

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> self) noexcept {
      PromiseBase& p = self.promise();
      if (p.continuation) return p.continuation;
      // A root: the fiber ends here.
      if (p.fiber) {
        p.fiber->done = true;
        if (p.error) detail::ReportUnhandled(*p.fiber, p.error);
      }
      return std::noop_coroutine();
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
};

template <class T>
struct Promise : PromiseBase {
  std::optional<T> value;
  template <class U>
  void return_value(U&& v) {
    value.emplace(std::forward<U>(v));
  }
};

template <>
struct Promise<void> : PromiseBase {
  void return_void() {}
};

}  // namespace detail

template <class T = void>
class [[nodiscard]] Task {
 public:
  struct promise_type : detail::Promise<T> {
    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { Reset(); }

  [[nodiscard]] bool valid() const { return static_cast<bool>(handle_); }

  // Awaiting runs the task as part of the awaiting coroutine's fiber.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  template <class P>
  std::coroutine_handle<> await_suspend(std::coroutine_handle<P> awaiter) noexcept {
    auto& child = handle_.promise();
    child.fiber = awaiter.promise().fiber;
    child.continuation = awaiter;
    return handle_;
  }
  T await_resume() {
    auto& p = handle_.promise();
    if (p.error) std::rethrow_exception(p.error);
    if constexpr (!std::is_void_v<T>) return std::move(*p.value);
  }

  // Hands the coroutine to a scheduler.
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Task(Handle h) : handle_(h) {}
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// Runs root fibers. Each pass resumes every fiber whose wait is over; fibers started
// during a pass wait for the next one.
class Scheduler {
 public:
  Scheduler(const Time& time, Log& log) : time_(time), log_(log) {}
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Starts the task now: it runs until its first wait before this returns.
  template <class T>
  FiberHandle Start(Task<T> task, const void* owner = nullptr) {
    auto handle = task.Release();
    if (!handle) return {};
    auto fiber = std::make_shared<Fiber>();
    fiber->root = handle;
    fiber->leaf = handle;
    fiber->scheduler = this;
    fiber->owner = owner;
    handle.promise().fiber = fiber.get();
    fibers_.push_back(fiber);
    Run(*fiber);
    return FiberHandle(fiber);
  }

  void ResumeReady();
  void Stop(const FiberHandle& handle);
  void StopOwnedBy(const void* owner);
  void StopAll();
  // Frees the frames of fibers that ended or were stopped.
  void Collect();

  [[nodiscard]] std::size_t ActiveCount() const;
  [[nodiscard]] const Time& time() const { return time_; }
  [[nodiscard]] Log& log() const { return log_; }

 private:
  void Run(Fiber& fiber);
  [[nodiscard]] bool IsReady(const Fiber& fiber) const;

  const Time& time_;
  Log& log_;
  std::vector<std::shared_ptr<Fiber>> fibers_;
  int passDepth_ = 0;
};

// Waits -------------------------------------------------------------------------

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) const {
    detail::MarkWait(*h.promise().fiber, h, WaitKind::NextFrame, 0);
  }
  void await_resume() const noexcept {}
};

struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return seconds <= 0; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) const {
    detail::MarkWait(*h.promise().fiber, h, WaitKind::GameSeconds, seconds);
  }
  void await_resume() const noexcept {}
};

struct WaitUnscaledSeconds {
  float seconds;
  bool await_ready() const noexcept { return seconds <= 0; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) const {
    detail::MarkWait(*h.promise().fiber, h, WaitKind::UnscaledSeconds, seconds);
  }
  void await_resume() const noexcept {}
};

struct WaitUntil {
  std::function<bool()> condition;
  bool await_ready() const { return condition(); }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    Fiber& f = *h.promise().fiber;
    f.condition = std::move(condition);
    detail::MarkWait(f, h, WaitKind::Condition, 0);
  }
  void await_resume() const noexcept {}
};

}  // namespace engine
