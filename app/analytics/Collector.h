#pragma once
// The analytics collector: an HTTP server that takes batches on POST /v1/batch,
// checks them and appends them to a BatchStore before it answers.
//   200 {"stored": n, "duplicate": bool}   durable (or seen before: nothing stored)
//   400 {"error": "..."}                     not a batch of the event format
//   401 {"error": "..."}                     wrong or missing X-Api-Key, when a key is set
//   413 {"error": "..."}                     the body is larger than 1 MiB
//   500 {"error": "..."}                     the store could not write: send again later
// Every answer other than 200 writes one line to the log.
//
// The HTTP server itself (cpp-httplib, and the TLS library under it) is a module of its
// own beside the executable, opened only by `ledgerdash collect`: every other command
// starts without loading them.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/analytics/BatchSink.h"
#include "app/analytics/BatchStore.h"

namespace ledgerdash::analytics {

struct Answer {
  int status = 200;
  std::string body;
  std::string logLine;  // empty for 200
};

// Answers one request's body; `givenKey` is the X-Api-Key header, if any. Pure but
// for the store's write and the sink's, if there is one: a new batch goes to the sink
// first, and is stored and acknowledged only once the sink has it.
Answer AnswerBatch(BatchStore& store, std::string_view apiKey, const std::string* givenKey, std::string_view body,
                   BatchSink* sink = nullptr);

// "HOST:PORT", ":PORT" or "PORT" (the loopback address). Empty on a fault.
struct ListenAddress {
  std::string host;
  int port = 0;
};
std::optional<ListenAddress> ParseListenAddress(std::string_view text);

using LogSink = std::function<void(const std::string& line)>;

// The HTTP half, made by the module. It answers POST /v1/batch through `answer` and
// everything else itself; every refusal is logged with the client's address first.
class CollectorServer {
 public:
  struct Hooks {
    std::function<Answer(const std::string* givenKey, std::string_view body)> answer;
    LogSink log;
  };
  virtual ~CollectorServer() = default;
  // Binds the address; returns the port (the one chosen for port 0), or -1.
  virtual int Bind(const ListenAddress& address) = 0;
  // Serves until Stop (from any thread).
  virtual void Serve() = 0;
  virtual void Stop() = 0;
};

// The module's one entry point, `ledgerdash_collector_server`. The module is built
// with the executable, by the same compiler: C++ types cross between them.
using MakeCollectorServer = CollectorServer* (*)(const CollectorServer::Hooks& hooks);
inline constexpr const char* kCollectorModule = "ledgerdash-collect.so";
inline constexpr const char* kCollectorEntry = "ledgerdash_collector_server";

// Opens kCollectorModule from the running executable's own folder (never from the
// environment or the working folder) once and finds its entry point. Null, with
// `error` saying why, when either is missing.
MakeCollectorServer OpenCollectorModule(std::string& error);

class Collector {
 public:
  Collector(BatchStore& store, std::string apiKey, LogSink log, MakeCollectorServer make, BatchSink* sink = nullptr);
  Collector(const Collector&) = delete;
  Collector& operator=(const Collector&) = delete;

  int Bind(const ListenAddress& address) { return server_->Bind(address); }
  void Serve() { server_->Serve(); }
  void Stop() { server_->Stop(); }

 private:
  BatchStore& store_;
  BatchSink* sink_;
  std::string apiKey_;
  std::unique_ptr<CollectorServer> server_;
};

}  // namespace ledgerdash::analytics

// The module's entry point. Only the module defines it (the tests link its source).
extern "C" ledgerdash::analytics::CollectorServer* ledgerdash_collector_server(
    const ledgerdash::analytics::CollectorServer::Hooks& hooks);
