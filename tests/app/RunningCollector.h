#pragma once
// A collector of the tests on a loopback port of its own, serving from a thread, with
// the lines it logs kept for the test to read.
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/analytics/BatchStore.h"
#include "app/analytics/Collector.h"

namespace analytics_test {

class RunningCollector {
 public:
  // `serve` false binds the port and leaves serving to Serve().
  RunningCollector(const std::filesystem::path& folder, std::string apiKey,
                   ledgerdash::analytics::ConnectionLimits limits = {}, bool serve = true)
      : store_(folder, "test"),
        collector_(
            std::move(apiKey),
            [this](const std::string& line) {
              const std::lock_guard lock(mutex_);
              log_.push_back(line);
            },
            &ledgerdash_collector_server, limits) {
    port_ = collector_.Bind({"127.0.0.1", 0});
    if (serve) Serve();
  }
  ~RunningCollector() {
    collector_.Stop();
    if (thread_.joinable()) thread_.join();
  }
  RunningCollector(const RunningCollector&) = delete;
  RunningCollector& operator=(const RunningCollector&) = delete;

  void Serve() {
    thread_ = std::thread([this] { collector_.Serve(store_); });
  }
  [[nodiscard]] int port() const { return port_; }
  std::vector<std::string> log() {
    const std::lock_guard lock(mutex_);
    return log_;
  }

 private:
  ledgerdash::analytics::BatchStore store_;
  ledgerdash::analytics::Collector collector_;
  std::mutex mutex_;
  std::vector<std::string> log_;
  int port_ = -1;
  std::thread thread_;
};

}  // namespace analytics_test
