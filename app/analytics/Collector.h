#pragma once
// The analytics collector: an HTTP server that takes batches on POST /v1/batch,
// checks them and appends them to a BatchStore before it answers.
//   200 {"stored": n, "duplicate": bool}   durable (or seen before: nothing stored)
//   400 {"error": "..."}                     not a batch of the event format
//   401 {"error": "..."}                     wrong or missing X-Api-Key, when a key is set
//   408 {"error": "..."}                     the request was sent too slowly
//   413 {"error": "..."}                     the body is larger than 1 MiB
//   500 {"error": "..."}                     the store could not write: send again later
//   503 {"error": "..."}, Retry-After: 1     too many connections are open
// Every answer other than 200 writes one line to the log.
//
// The HTTP server itself (cpp-httplib, and the TLS library under it) is a module of its
// own beside the executable, opened only by `ledgerdash collect`: every other command
// starts without loading them.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/analytics/BatchStore.h"

namespace ledgerdash::analytics {

struct Answer {
  int status = 200;
  std::string body;
  std::string logLine;  // empty for 200
};

// Answers one request's body; `givenKey` is the X-Api-Key header, if any. Pure but
// for the store's write (and its second store's, if it has one).
Answer AnswerBatch(BatchStore& store, std::string_view apiKey, const std::string* givenKey, std::string_view body);

// "HOST:PORT", ":PORT" or "PORT" (the loopback address). Empty on a fault.
struct ListenAddress {
  std::string host;
  int port = 0;
};
std::optional<ListenAddress> ParseListenAddress(std::string_view text);
// 127.0.0.0/8, ::1 and "localhost": only this machine can reach the address.
bool IsLoopback(std::string_view host);

// What a client may take of the server, so that none can hold it up for others.
struct ConnectionLimits {
  std::size_t maxConnections = 256;  // open at once, each with its own thread; beyond, 503
  // A request has `requestGrace`, plus a second for every `minBytesPerSecond` bytes it
  // has sent, to arrive whole; else it is answered 408 (if it can be) and dropped.
  std::chrono::milliseconds requestGrace{3000};
  std::size_t minBytesPerSecond = 16 * 1024;
  std::chrono::milliseconds idle{2000};   // a kept-alive connection's wait for its next request
  std::chrono::milliseconds write{3000};  // a client's time to take an answer
  int backlog = 1024;                     // connections the system queues before they are accepted
};

using LogSink = std::function<void(const std::string& line)>;

// The HTTP half, made by the module. It answers POST /v1/batch through `answer` and
// everything else itself; every refusal is logged with the client's address first.
class CollectorServer {
 public:
  struct Hooks {
    std::function<Answer(const std::string* givenKey, std::string_view body)> answer;
    LogSink log;
    ConnectionLimits limits;
  };
  virtual ~CollectorServer() = default;
  // Binds the address; returns the port (the one chosen for port 0), or -1.
  virtual int Bind(const ListenAddress& address) = 0;
  // Serves until Stop (from any thread); false when it stopped taking connections by
  // itself.
  virtual bool Serve() = 0;
  virtual void Stop() = 0;
  // Handles `bytes` as one client connection that sent them and closed its side, by
  // the same request handling as a socket's; returns what the server wrote back.
  virtual std::string AnswerBytes(std::string_view bytes) = 0;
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

// The address is bound before the store is opened, so that a collector refused its
// port makes nothing.
class Collector {
 public:
  Collector(std::string apiKey, LogSink log, MakeCollectorServer make, ConnectionLimits limits = {});
  Collector(const Collector&) = delete;
  Collector& operator=(const Collector&) = delete;

  int Bind(const ListenAddress& address) { return server_->Bind(address); }
  // Serves batches into `store` until Stop; false when the server stopped by itself.
  bool Serve(BatchStore& store);
  void Stop() { server_->Stop(); }

 private:
  BatchStore* store_ = nullptr;
  std::string apiKey_;
  std::unique_ptr<CollectorServer> server_;
};

}  // namespace ledgerdash::analytics

// The module's entry point. Only the module defines it (the tests link its source).
extern "C" ledgerdash::analytics::CollectorServer* ledgerdash_collector_server(
    const ledgerdash::analytics::CollectorServer::Hooks& hooks);
