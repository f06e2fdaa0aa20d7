/*
 * Carries batches from the queue to the collector in one cycle: take the oldest batch, post it,
 * judge the status, then remove the batch or keep it and back off. The desktop and the web each
 * have their own form of that cycle behind the shared helpers at the top. On the desktop Run loops
 * on its own thread, and Wake, Flush and the destructor steer it through flags guarded by mutex_.
 * The web has no loop: Pump posts, Answered handles the reply and pumps again, and inFlight_ holds
 * the batch between the two.
 */
#include "engine/device/AnalyticsSender.h"

#include <algorithm>
#include <utility>

namespace engine {

BatchVerdict JudgeAnswer(long status) {
  if (status == 200) return BatchVerdict::Stored;
  // A malformed or oversized batch is refused however often it is sent.
  if (status == 400 || status == 413) return BatchVerdict::Refused;
  // Status 0 (no answer) and a wrong key's 401 both end here, so neither costs any events.
  return BatchVerdict::Retry;
}

std::string BatchUrl(std::string_view collector) {
  // Slashes go first, so an address ending in "/v1/batch/" is still recognised as the batch
  // address and the path is not added twice.
  std::string url(collector);
  while (!url.empty() && url.back() == '/') url.pop_back();
  // The address the collector prints is the batch address itself.
  if (url.ends_with(analytics::kBatchPath)) return url;
  return url.append(analytics::kBatchPath);
}

// This decides only whether a flush gives up early, not what becomes of the batch: a 404 is still
// Retry in JudgeAnswer and the events stay queued.
bool AddressIsWrong(long status) { return status >= 400 && status < 500 && status != 408 && status != 429; }

void AnalyticsSender::WarnRefused(const AnalyticsBatch& batch, long status) {
  queue_->Warn("Analytics: the collector refused a batch (HTTP " + std::to_string(status) + "); its " +
               std::to_string(batch.events) + (batch.events == 1 ? " event is" : " events are") + " dropped");
}

AnalyticsSender::AnalyticsSender(std::shared_ptr<AnalyticsQueue> queue, AnalyticsIdentity identity,
                                 std::string collector, std::string apiKey, std::unique_ptr<HttpPoster> poster)
    : queue_(std::move(queue)),
      identity_(std::move(identity)),
      url_(BatchUrl(collector)),
      apiKey_(std::move(apiKey)),
      poster_(std::move(poster)) {
  // Must come last: the desktop's thread uses the members as soon as it starts.
  Begin();
}

}  // namespace engine

#ifndef __EMSCRIPTEN__

namespace engine {

void AnalyticsSender::Begin() {
  if (poster_) thread_ = std::thread([this] { Run(); });
}

AnalyticsSender::~AnalyticsSender() {
  {
    // Setting the flag under the lock keeps Run from testing its wait condition just before the
    // change and then sleeping through the notification. The same flag cancels a running post,
    // which keeps the join short.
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

// What is tested is waiting_, so an appended event needs its Wake before the Flush that should
// wait for it. Setting woken_ makes Run read the queue once more before it reports idle.
bool AnalyticsSender::Flush(std::chrono::milliseconds timeout) {
  if (!poster_) return !queue_->HasWaiting();
  std::unique_lock lock(mutex_);
  flushing_ = true;
  woken_ = true;
  wake_.notify_all();
  wrongAddress_ = false;
  const bool done = idle_.wait_for(lock, timeout, [this] { return !waiting_ || wrongAddress_; });
  flushing_ = false;
  return done && !waiting_;
}

void AnalyticsSender::Run() {
  using namespace std::chrono_literals;
  auto delay = 0ms;
  while (!stop_) {
    const std::optional<AnalyticsBatch> batch = queue_->NextBatch(identity_, analytics::kMaxBatchBytes);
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
    // No lock is held during the post, so Wake on the game's thread does not wait for the network.
    const HttpAnswer answer = poster_->Post(url_, apiKey_, batch->body, stop_);
    // A post cut short says nothing about the batch, so it is not judged; the batch stays queued
    // and keeps its id.
    if (stop_) break;
    const BatchVerdict verdict = JudgeAnswer(answer.status);
    if (verdict != BatchVerdict::Retry) {
      if (verdict == BatchVerdict::Refused) WarnRefused(*batch, answer.status);
      queue_->Remove(*batch);
      delay = 0ms;
      continue;
    }
    // Only the first failure in a row warns; delay returns to 0 once a batch leaves the queue.
    if (delay == 0ms) {
      queue_->Warn("Analytics: cannot reach the collector (" +
                   (answer.status ? "HTTP " + std::to_string(answer.status) : answer.error) + "); trying again later");
    }
    // From 0 the clamp gives 1 s, then 2 s, 4 s and so on to 256 s; the next doubling, 512 s, is
    // held at 300 s.
    delay = std::clamp(delay * 2, kFirstDelay, kLongestDelay);
    std::unique_lock lock(mutex_);
    // A flush gives up at once on an address or key that is wrong: trying again
    // would get the same answer until the timeout.
    if (flushing_ && AddressIsWrong(answer.status)) {
      wrongAddress_ = true;
      idle_.notify_all();
    }
    const auto wait = flushing_ ? kFlushDelay : delay;
    // Wake does not end this wait, so new events cannot defeat the back-off, but a starting flush
    // does. While flushing, the condition holds at once and the second wait provides the 250 ms
    // pause between tries.
    wake_.wait_for(lock, wait, [this] { return stop_.load() || flushing_; });
    if (flushing_) wake_.wait_for(lock, kFlushDelay, [this] { return stop_.load(); });
    woken_ = false;
  }
  // Frees a Flush that is still waiting when the loop ends.
  std::lock_guard lock(mutex_);
  waiting_ = false;
  idle_.notify_all();
}

}  // namespace engine

#else  // __EMSCRIPTEN__: the page's fetch, answered on the page's one thread

#include <emscripten.h>

namespace engine {

namespace {

AnalyticsSender* g_sender = nullptr;  // the page's one sender
int g_token = 0;                      // the post it waits for

// keepalive lets a post outlive the page, up to 64 KiB of bodies in flight. The
// page's JavaScript is laid out as JavaScript.
// clang-format off
EM_JS(void, PostBatchFromPage, (int token, const char* url, const char* key, const char* body), {
  const answer = function(status) { _ledgerdash_analytics_answer(token, status); };
  const text = UTF8ToString(body);
  try {
    fetch(UTF8ToString(url), {
      method: "POST",
      keepalive: text.length < 60000,
      headers: {"Content-Type": "application/json", "X-Api-Key": UTF8ToString(key)},
      body: text,
    }).then(function(response) { answer(response.status); }, function() { answer(0); });
  } catch (e) {
    // Deferred so that the answer arrives after Pump has returned, as it does with a real fetch.
    setTimeout(function() { answer(0); }, 0);
  }
});
// clang-format on

void PumpLater(void*) {
  if (g_sender) g_sender->Wake();
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void ledgerdash_analytics_answer(int token, int status) {
  // An answer to a superseded post carries an older token and is dropped.
  if (g_sender && token == g_token) g_sender->Answered(status);
}

std::unique_ptr<HttpPoster> MakeHttpPoster() { return nullptr; }

void AnalyticsSender::Begin() {
  g_sender = this;
  Pump(false);
}

AnalyticsSender::~AnalyticsSender() {
  // A sender created later may have taken the slot, which must then stay as it is.
  if (g_sender == this) g_sender = nullptr;
}

void AnalyticsSender::Wake() { Pump(false); }

bool AnalyticsSender::Flush(std::chrono::milliseconds /*timeout*/) {
  Pump(true);  // the page may be going: send now, whatever the back-off
  return !queue_->HasWaiting();
}

void AnalyticsSender::Pump(bool now) {
  if (inFlight_ && !now) return;
  if (!now && emscripten_get_now() < retryAt_) return;
  // With `now` set, a batch already in flight is posted again under a new token. Its id is
  // unchanged, so the collector stores it once, and only the latest post's answer counts.
  if (!inFlight_) inFlight_ = queue_->NextBatch(identity_, kMaxWebBodyBytes);
  if (!inFlight_) return;
  PostBatchFromPage(++g_token, url_.c_str(), apiKey_.c_str(), inFlight_->body.c_str());
}

void AnalyticsSender::Answered(long status) {
  if (!inFlight_) return;
  // Emptied before judging, because Pump(false) does nothing while a batch is in flight.
  const AnalyticsBatch batch = *std::exchange(inFlight_, std::nullopt);
  const BatchVerdict verdict = JudgeAnswer(status);
  if (verdict == BatchVerdict::Retry) {
    if (delay_.count() == 0) {
      queue_->Warn("Analytics: cannot reach the collector (" +
                   (status ? "HTTP " + std::to_string(status) : std::string("no answer")) + "); trying again later");
    }
    delay_ = std::clamp(delay_ * 2, kFirstDelay, kLongestDelay);
    retryAt_ = emscripten_get_now() + static_cast<double>(delay_.count());
    emscripten_async_call(PumpLater, nullptr, static_cast<int>(delay_.count()));
    return;
  }
  if (verdict == BatchVerdict::Refused) WarnRefused(batch, status);
  queue_->Remove(batch);
  delay_ = {};
  Pump(false);
}

}  // namespace engine
#endif
