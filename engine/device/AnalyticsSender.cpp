#include "engine/device/AnalyticsSender.h"

#include <algorithm>

namespace engine {

BatchVerdict JudgeAnswer(long status) {
  if (status == 200) return BatchVerdict::Stored;
  // A malformed or oversized batch is refused however often it is sent.
  if (status == 400 || status == 413) return BatchVerdict::Refused;
  return BatchVerdict::Retry;
}

std::string BatchUrl(std::string_view collector) {
  std::string url(collector);
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url + "/v1/batch";
}

AnalyticsSender::AnalyticsSender(std::shared_ptr<AnalyticsQueue> queue, AnalyticsIdentity identity, std::string collector,
                                 std::string apiKey, std::unique_ptr<HttpPoster> poster)
    : queue_(std::move(queue)),
      identity_(std::move(identity)),
      url_(BatchUrl(collector)),
      apiKey_(std::move(apiKey)),
      poster_(std::move(poster)) {
  if (poster_) thread_ = std::thread([this] { Run(); });
}

AnalyticsSender::~AnalyticsSender() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void AnalyticsSender::Wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
    waiting_ = true;
  }
  wake_.notify_all();
}

bool AnalyticsSender::Flush(std::chrono::milliseconds timeout) {
  if (!poster_) return !queue_->HasWaiting();
  std::unique_lock lock(mutex_);
  flushing_ = true;
  woken_ = true;
  wake_.notify_all();
  const bool done = idle_.wait_for(lock, timeout, [this] { return !waiting_; });
  flushing_ = false;
  return done;
}

void AnalyticsSender::Run() {
  using namespace std::chrono_literals;
  constexpr auto kFirstDelay = 1000ms, kLongestDelay = std::chrono::milliseconds(5min), kFlushDelay = 250ms;
  auto delay = 0ms;
  while (!stop_) {
    const std::optional<AnalyticsBatch> batch = queue_->NextBatch(identity_, kMaxBodyBytes);
    if (!batch) {
      std::unique_lock lock(mutex_);
      if (woken_) {  // events came while the queue was read
        woken_ = false;
        continue;
      }
      waiting_ = false;
      idle_.notify_all();
      wake_.wait(lock, [this] { return woken_ || stop_; });
      woken_ = false;
      continue;
    }
    const HttpAnswer answer = poster_->Post(url_, apiKey_, batch->body, stop_);
    if (stop_) break;
    const BatchVerdict verdict = JudgeAnswer(answer.status);
    if (verdict != BatchVerdict::Retry) {
      if (verdict == BatchVerdict::Refused) {
        queue_->Warn("Analytics: the collector refused a batch (HTTP " + std::to_string(answer.status) + "); its " +
                     std::to_string(batch->events) + (batch->events == 1 ? " event is" : " events are") + " dropped");
      }
      queue_->Remove(*batch);
      delay = 0ms;
      continue;
    }
    if (delay == 0ms) {
      queue_->Warn("Analytics: cannot reach the collector (" +
                   (answer.status ? "HTTP " + std::to_string(answer.status) : answer.error) + "); trying again later");
    }
    delay = std::clamp(delay * 2, kFirstDelay, kLongestDelay);
    std::unique_lock lock(mutex_);
    const auto wait = flushing_ ? kFlushDelay : delay;
    wake_.wait_for(lock, wait, [this] { return stop_.load() || flushing_; });
    if (flushing_) wake_.wait_for(lock, kFlushDelay, [this] { return stop_.load(); });
    woken_ = false;
  }
  std::lock_guard lock(mutex_);
  waiting_ = false;
  idle_.notify_all();
}

}  // namespace engine

#ifdef __EMSCRIPTEN__
namespace engine {
// The page has no thread for a blocking client: the web build sends with fetch.
std::unique_ptr<HttpPoster> MakeHttpPoster() { return nullptr; }
}  // namespace engine
#endif
