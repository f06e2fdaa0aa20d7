#pragma once
// A client of ClickHouse's HTTP interface: a statement goes in the URL's "query"
// parameter, its data (the rows of an INSERT) in the request's body, settings as more
// parameters. libcurl is opened at run time (engine/device/CurlLibrary.h), the first
// time a client is made: commands that never talk to ClickHouse never load it.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
struct CurlCalls;
}

namespace ledgerdash::analytics {

struct ClickHouseAnswer {
  bool ok = false;    // HTTP 200
  long status = 0;    // 0 when no answer came
  std::string body;   // the result, when ok
  std::string error;  // one line, when not ok
};

class ClickHouseClient {
 public:
  // `url` is the server's HTTP address, "http://HOST:PORT" (a path or parameters of its
  // own are kept). On a fault `error()` says why and every Run answers it.
  explicit ClickHouseClient(std::string url, long timeoutSeconds = 60);
  ~ClickHouseClient();
  ClickHouseClient(const ClickHouseClient&) = delete;
  ClickHouseClient& operator=(const ClickHouseClient&) = delete;

  [[nodiscard]] const std::string& error() const { return error_; }
  // The address without a user and password it may hold: for messages and reports.
  [[nodiscard]] const std::string& shownUrl() const { return shownUrl_; }

  // Runs `sql` with `data` as its body; `settings` are "name=value" pairs. Thread-safe.
  ClickHouseAnswer Run(std::string_view sql, std::string_view data = {}, const std::vector<std::string>& settings = {});

 private:
  void* TakeHandle();
  void GiveBack(void* handle);

  std::string url_;
  std::string shownUrl_;
  long timeoutSeconds_;
  std::string error_;
  const engine::CurlCalls* curl_ = nullptr;
  std::mutex mutex_;
  std::vector<void*> idle_;  // easy handles kept for their open connections
};

// Percent-encodes everything but letters, digits and "-._~".
std::string UrlEncode(std::string_view text);

}  // namespace ledgerdash::analytics
