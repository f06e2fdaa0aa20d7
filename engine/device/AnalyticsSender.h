#pragma once
// Sends the analytics queue to a collector: POST <collector>/v1/batch with the
// batch as JSON and the API key in "X-Api-Key". A batch the collector acknowledges
// (200) or refuses for good (400, 413) leaves the queue; anything else (no answer,
// a wrong key, a server fault) keeps it for a later try with the same id, waiting
// longer after each failure (1 s doubling up to 5 min).
//
// On the desktop the work runs on a thread of its own: the game's thread only
// appends to the queue and wakes the sender, and never waits on the network.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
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
// The collector's batch address: "<collector>/v1/batch", without a doubled slash.
std::string BatchUrl(std::string_view collector);

class AnalyticsSender {
 public:
  static constexpr std::size_t kMaxBodyBytes = 1024 * 1024;

  AnalyticsSender(std::shared_ptr<AnalyticsQueue> queue, AnalyticsIdentity identity, std::string collector,
                  std::string apiKey, std::unique_ptr<HttpPoster> poster);
  ~AnalyticsSender();  // stops: a post in flight is cut short
  AnalyticsSender(const AnalyticsSender&) = delete;
  AnalyticsSender& operator=(const AnalyticsSender&) = delete;

  // New events wait.
  void Wake();
  // Sends until nothing waits or `timeout` passes; true when nothing waits.
  bool Flush(std::chrono::milliseconds timeout);

 private:
  void Run();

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
  bool waiting_ = true;  // events may wait to be sent
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace engine
