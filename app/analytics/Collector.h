#pragma once
// The analytics collector: an HTTP server that takes batches on POST /v1/batch,
// checks them and appends them to a BatchStore before it answers.
//   200 {"stored": n, "duplicate": bool}   durable (or seen before: nothing stored)
//   400 {"error": "..."}                     not a batch of the event format
//   401 {"error": "..."}                     wrong or missing X-Api-Key, when a key is set
//   413 {"error": "..."}                     the body is larger than 1 MiB
//   500 {"error": "..."}                     the store could not write: send again later
// Every answer other than 200 writes one line to the log.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/analytics/BatchStore.h"

namespace httplib {
class Server;
}

namespace ledgerdash::analytics {

struct Answer {
  int status = 200;
  std::string body;
  std::string logLine;  // empty for 200
};

// Answers one request's body; `givenKey` is the X-Api-Key header, if any. Pure but
// for the store's write.
Answer AnswerBatch(BatchStore& store, std::string_view apiKey, const std::string* givenKey, std::string_view body);

// "HOST:PORT", ":PORT" or "PORT" (the loopback address). Empty on a fault.
struct ListenAddress {
  std::string host;
  int port = 0;
};
std::optional<ListenAddress> ParseListenAddress(std::string_view text);

class Collector {
 public:
  using LogSink = std::function<void(const std::string& line)>;

  Collector(BatchStore& store, std::string apiKey, LogSink log);
  ~Collector();
  Collector(const Collector&) = delete;
  Collector& operator=(const Collector&) = delete;

  // Binds the address; returns the port (the one chosen for port 0), or -1.
  int Bind(const ListenAddress& address);
  // Serves until Stop (from any thread).
  void Serve();
  void Stop();

 private:
  BatchStore& store_;
  std::string apiKey_;
  LogSink log_;
  std::unique_ptr<httplib::Server> server_;
};

}  // namespace ledgerdash::analytics
