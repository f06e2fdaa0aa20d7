#pragma once
// Sends the analytics queue to a collector: POST <collector>/v1/batch with the
// batch as JSON and the API key in "X-Api-Key". A batch the collector acknowledges
// (200) or refuses for good (400, 413) leaves the queue; anything else (no answer,
// a wrong key, a server fault) keeps it for a later try with the same id, waiting
// longer after each failure (1 s doubling up to 5 min).
//
// On the desktop the work runs on a thread of its own: the game's thread only
// appends to the queue and wakes the sender, and never waits on the network. On the
// web the page's fetch posts (keepalive, so a post outlives a closing page) and its
// answer comes back on the page's thread; Flush sends at once (the page is hidden).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/device/AnalyticsQueue.h"

namespace engine {

struct HttpAnswer {
  long status = 0;  // 0: no answer
  std::string error;
};

// One blocking POST; gives up early once `cancel` is set.
class HttpPoster {
 public:
  virtual ~HttpPoster() = default;
  virtual HttpAnswer Post(const std::string& url, const std::string& apiKey, const std::string& body,
                          const std::atomic<bool>& cancel) = 0;
};
// libcurl (HTTP and HTTPS). Null on a platform without it.
std::unique_ptr<HttpPoster> MakeHttpPoster();

enum class BatchVerdict { Stored, Refused, Retry };
BatchVerdict JudgeAnswer(long status);
// The collector's batch address: "<collector>/v1/batch", without a doubled slash; an
// address that already ends in "/v1/batch" (as the collector prints it) is kept.
std::string BatchUrl(std::string_view collector);
// An answer that says the address or the key is wrong (4xx but for a timeout or a
// rate limit): trying again soon gets the same answer.
bool AddressIsWrong(long status);

class AnalyticsSender {
 public:
  // Batches are at most analytics::kMaxBatchBytes; the web's are smaller.
  static constexpr std::size_t kMaxWebBodyBytes = 60 * 1024;  // keepalive's limit is 64 KiB
  static constexpr std::chrono::milliseconds kFirstDelay{1000}, kLongestDelay{300000}, kFlushDelay{250};

  AnalyticsSender(std::shared_ptr<AnalyticsQueue> queue, AnalyticsIdentity identity, std::string collector,
                  std::string apiKey, std::unique_ptr<HttpPoster> poster);
  ~AnalyticsSender();  // stops: a post in flight is cut short
  AnalyticsSender(const AnalyticsSender&) = delete;
  AnalyticsSender& operator=(const AnalyticsSender&) = delete;

  // New events wait.
  void Wake();
  // Sends until nothing waits or `timeout` passes; true when nothing waits. Gives up
  // early when the collector answers that the address or key is wrong. On the web:
  // sends what waits at once and returns.
  bool Flush(std::chrono::milliseconds timeout);
#ifdef __EMSCRIPTEN__
  // The page's fetch answered.
  void Answered(long status);
#endif

 private:
  void Run();
#ifdef __EMSCRIPTEN__
  void Pump(bool now);
#endif
  void WarnRefused(const AnalyticsBatch& batch, long status);
  // Starts sending: the desktop's thread, or the page's first post.
  void Begin();

  std::shared_ptr<AnalyticsQueue> queue_;
  AnalyticsIdentity identity_;
  std::string url_;
  std::string apiKey_;
  std::unique_ptr<HttpPoster> poster_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  bool woken_ = false;
  bool flushing_ = false;
#ifndef __EMSCRIPTEN__
  bool wrongAddress_ = false;  // the flush's collector answered that it is the wrong one
#endif
  bool waiting_ = true;  // events may wait to be sent
  std::atomic<bool> stop_{false};
  std::thread thread_;
#ifdef __EMSCRIPTEN__
  std::optional<AnalyticsBatch> inFlight_;  // the post awaiting its answer
  double retryAt_ = 0;                      // page milliseconds
  std::chrono::milliseconds delay_{0};
#endif
};

}  // namespace engine
