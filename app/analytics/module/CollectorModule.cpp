// The collector's HTTP server over cpp-httplib: the one source of the module that
// `ledgerdash collect` opens. It uses nothing of the executable but the headers.
//
// cpp-httplib parses each request and routes it; the connections are this file's own:
// every accepted connection gets a thread of its own at once, up to a bound (beyond it
// the connection is answered 503 by one small thread), and a connection reads through a
// stream with a deadline, so a client that sends too slowly is dropped in bounded time
// and never holds up another.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "app/analytics/Collector.h"
#include "engine/device/AnalyticsFormat.h"

namespace ledgerdash::analytics {

namespace {

using SteadyClock = std::chrono::steady_clock;

int MillisUntil(SteadyClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1'000'000));
}

// One connection's bytes as cpp-httplib reads and writes them, buffered (the library
// reads a request's head a byte at a time).
class Connection : public httplib::Stream {
 public:
  // Whether another request follows: bytes are waiting, or arrive in time.
  virtual bool WaitForRequest() = 0;
  // The connection fell behind its deadline: nothing more is read from it.
  [[nodiscard]] bool tooSlow() const { return tooSlow_; }
  // After a request whose framing was not understood, nothing after it is read.
  void CloseAfterAnswer() { closeAfter_ = true; }
  [[nodiscard]] bool closeAfter() const { return closeAfter_ || tooSlow_; }
  [[nodiscard]] const std::string& remoteAddress() const { return remote_; }

  // A read waits (within the deadline) for bytes that have not come yet.
  bool is_readable() const override { return begin_ < end_ || !closed_; }
  ssize_t read(char* ptr, size_t size) override {
    if (begin_ == end_ && !Fill()) return closed_ ? 0 : -1;
    const std::size_t n = std::min(size, end_ - begin_);
    std::memcpy(ptr, buffer_.data() + begin_, n);
    begin_ += n;
    return static_cast<ssize_t>(n);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = remote_;
    port = remotePort_;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 0;
  }

 protected:
  // Refills the empty buffer; false at the end of the bytes (closed_) or on a fault.
  virtual bool Fill() = 0;

  std::vector<char> buffer_ = std::vector<char>(4096);
  std::size_t begin_ = 0, end_ = 0;
  bool closed_ = false;
  bool tooSlow_ = false;
  bool closeAfter_ = false;
  std::string remote_ = "127.0.0.1";
  int remotePort_ = 0;
};

// A client's socket. A request has `requestGrace`, plus a second for every
// `minBytesPerSecond` bytes it has sent, to arrive whole; an answer has `write` to be
// taken; a kept-alive connection waits `idle` for its next request.
class SocketConnection final : public Connection {
 public:
  SocketConnection(socket_t sock, const ConnectionLimits& limits, const std::atomic<socket_t>& listening)
      : sock_(sock), limits_(limits), listening_(listening), requestStart_(SteadyClock::now()) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (::getpeername(sock, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      char text[INET6_ADDRSTRLEN] = {};
      if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        remotePort_ = ntohs(v4.sin_port);
      } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        remotePort_ = ntohs(v6.sin6_port);
      }
      remote_ = text;
    }
  }

  bool WaitForRequest() override {
    if (tooSlow_ || closed_) return false;
    if (begin_ < end_) {
      requestStart_ = SteadyClock::now();
      received_ = 0;
      return true;
    }
    // The first request is due within its grace from the accept; a later one within
    // the idle time. Looked at in short steps, so that a stopping server does not wait.
    const bool first = requests_++ == 0;
    const auto deadline = first ? requestStart_ + limits_.requestGrace : SteadyClock::now() + limits_.idle;
    for (;;) {
      if (listening_ == INVALID_SOCKET) return false;
      pollfd wait{sock_, POLLIN, 0};
      const int ready = ::poll(&wait, 1, std::min(MillisUntil(deadline), 50));
      if (ready > 0) break;
      if (ready < 0 && errno != EINTR) return false;
      if (SteadyClock::now() >= deadline) {
        tooSlow_ = first;
        return false;
      }
    }
    if (!first) requestStart_ = SteadyClock::now();
    received_ = 0;
    return true;
  }

  bool is_writable() const override { return true; }
  ssize_t write(const char* ptr, size_t size) override {
    const auto deadline = SteadyClock::now() + limits_.write;
    std::size_t sent = 0;
    while (sent < size) {
      const ssize_t n = ::send(sock_, ptr + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
      pollfd wait{sock_, POLLOUT, 0};
      if (SteadyClock::now() >= deadline || ::poll(&wait, 1, MillisUntil(deadline)) == 0) return -1;
    }
    return static_cast<ssize_t>(size);
  }
  socket_t socket() const override { return sock_; }

 private:
  SteadyClock::time_point Deadline() const {
    const auto earned =
        std::chrono::milliseconds(received_ * 1000 / std::max<std::size_t>(limits_.minBytesPerSecond, 1));
    return requestStart_ + limits_.requestGrace + earned;
  }

  bool Fill() override {
    begin_ = end_ = 0;
    if (tooSlow_ || closed_) return false;
    for (;;) {
      const ssize_t n = ::recv(sock_, buffer_.data(), buffer_.size(), MSG_DONTWAIT);
      if (n > 0) {
        end_ = static_cast<std::size_t>(n);
        received_ += end_;
        return true;
      }
      if (n == 0) {
        closed_ = true;
        return false;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
      const auto deadline = Deadline();
      pollfd wait{sock_, POLLIN, 0};
      if (SteadyClock::now() >= deadline ||
          (::poll(&wait, 1, MillisUntil(deadline)) == 0 && SteadyClock::now() >= deadline)) {
        tooSlow_ = true;
        return false;
      }
    }
  }

  socket_t sock_;
  const ConnectionLimits& limits_;
  const std::atomic<socket_t>& listening_;
  SteadyClock::time_point requestStart_;
  std::size_t received_ = 0;
  int requests_ = 0;
};

// Bytes given whole, as if a client sent them and closed its side; the answers are
// collected. The fuzz target and the tests drive the server through this.
class BytesConnection final : public Connection {
 public:
  explicit BytesConnection(std::string_view bytes) : bytes_(bytes) {}
  bool WaitForRequest() override { return begin_ < end_ || !bytes_.empty(); }
  bool is_writable() const override { return true; }
  ssize_t write(const char* ptr, size_t size) override {
    written_.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  socket_t socket() const override { return INVALID_SOCKET; }
  [[nodiscard]] const std::string& written() const { return written_; }

 private:
  bool Fill() override {
    begin_ = end_ = 0;
    if (bytes_.empty()) {
      closed_ = true;
      return false;
    }
    end_ = std::min(bytes_.size(), buffer_.size());
    std::memcpy(buffer_.data(), bytes_.data(), end_);
    bytes_.remove_prefix(end_);
    return true;
  }

  std::string_view bytes_;
  std::string written_;
};

// How the thread that runs a connection's job treats it.
enum class Treatment { Serve, Refuse, Drop };
thread_local Treatment tTreatment = Treatment::Serve;
thread_local Connection* tConnection = nullptr;

// The server's task queue: cpp-httplib hands it each accepted connection. Every one
// gets a thread at once, up to `maxConnections` open; beyond that one thread answers
// 503 to a bounded queue of them, and the rest are closed unanswered.
class ConnectionThreads final : public httplib::TaskQueue {
 public:
  explicit ConnectionThreads(std::size_t maxConnections) : max_(std::max<std::size_t>(maxConnections, 1)) {
    refuser_ = std::thread([this] { Refuse(); });
  }

  void enqueue(std::function<void()> job) override {
    std::unique_lock lock(mutex_);
    if (open_ >= max_) {
      if (refusals_.size() < kMaxRefusals) {
        refusals_.push_back(std::move(job));
        refused_.notify_one();
        return;
      }
      lock.unlock();
      tTreatment = Treatment::Drop;
      job();
      tTreatment = Treatment::Serve;
      return;
    }
    ++open_;
    jobs_.push_back(std::move(job));
    if (jobs_.size() > spare_) {
      ++spare_;
      threads_.emplace_back([this] { Work(); });
    }
    ready_.notify_one();
  }

  void shutdown() override {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    refused_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    refuser_.join();
  }

 private:
  static constexpr std::size_t kMaxRefusals = 64;

  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      --spare_;
      lock.unlock();
      job();
      lock.lock();
      --open_;
      ++spare_;
    }
  }

  void Refuse() {
    tTreatment = Treatment::Refuse;
    std::unique_lock lock(mutex_);
    for (;;) {
      refused_.wait(lock, [this] { return stopping_ || !refusals_.empty(); });
      if (refusals_.empty()) return;
      std::function<void()> job = std::move(refusals_.front());
      refusals_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }

  const std::size_t max_;
  std::mutex mutex_;
  std::condition_variable ready_, refused_;
  std::deque<std::function<void()>> jobs_, refusals_;
  std::vector<std::thread> threads_;
  std::thread refuser_;
  std::size_t open_ = 0;   // connections given a thread and not yet closed
  std::size_t spare_ = 0;  // threads without a connection
  bool stopping_ = false;
};

class HttpCollector final : public CollectorServer, private httplib::Server {
 public:
  explicit HttpCollector(const Hooks& hooks) : hooks_(hooks) {
    // A larger body is refused while it is read, before it fills memory.
    set_payload_max_length(kMaxBatchBytes);
    // An answer's header and body are written apart: without this the body waits for
    // the client's delayed acknowledgement (some 40 ms a batch).
    set_tcp_nodelay(true);
    // The library's default also sets SO_REUSEPORT, with which a second collector on
    // the same port would silently take half the batches into its own store.
    set_socket_options([](socket_t sock) {
      int yes = 1;
      ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    new_task_queue = [this] { return new ConnectionThreads(hooks_.limits.maxConnections); };
    // A game page posts from its own origin: every answer allows it, and the browser's
    // preflight for the JSON body and the key header is answered without a body.
    const std::string path(engine::analytics::kBatchPath);
    const std::string keyHeader(engine::analytics::kApiKeyHeader);
    set_default_headers({{"Access-Control-Allow-Origin", "*"},
                         {"Access-Control-Allow-Methods", "POST"},
                         {"Access-Control-Allow-Headers", "Content-Type, " + keyHeader}});
    Options(path, [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
    Post(path, [this, keyHeader](const httplib::Request& request, httplib::Response& response) {
      const bool hasKey = request.has_header(keyHeader);
      const std::string key = hasKey ? request.get_header_value(keyHeader) : std::string();
      const Answer answer = hooks_.answer(hasKey ? &key : nullptr, request.body);
      if (!answer.logLine.empty()) hooks_.log(request.remote_addr + " " + answer.logLine);
      response.status = answer.status;
      response.set_content(answer.body, "application/json");
    });
    // The library reads a Content-Length that is not a number as 0, and the body that
    // follows as the next request.
    set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
      const std::string length = request.get_header_value("Content-Length");
      if (length.find_first_not_of("0123456789") == std::string::npos) return HandlerResponse::Unhandled;
      const std::string error = "the Content-Length is not a number";
      hooks_.log(RemoteOf(request) + " 400 " + error);
      if (tConnection != nullptr) tConnection->CloseAfterAnswer();
      response.status = 400;
      response.set_content(Json{{"error", error}}.dump(), "application/json");
      return HandlerResponse::Handled;
    });
    // The library's own refusals (a malformed request, another path, a body too large
    // or too slow) get the protocol's JSON error. A slow one is logged where it is
    // dropped, answered or not.
    set_error_handler([this](const httplib::Request& request, httplib::Response& response) {
      if (!response.body.empty()) return;
      if (tConnection != nullptr && tConnection->tooSlow()) response.status = 408;
      if (tConnection != nullptr && response.status != 404 && response.status != 405) tConnection->CloseAfterAnswer();
      const std::string error = ErrorText(response.status);
      if (response.status != 408) hooks_.log(RemoteOf(request) + " " + std::to_string(response.status) + " " + error);
      response.set_content(Json{{"error", error}}.dump(), "application/json");
    });
  }

  int Bind(const ListenAddress& address) override {
    const int port = address.port == 0 ? bind_to_any_port(address.host)
                                       : (bind_to_port(address.host, address.port) ? address.port : -1);
    // The library listens with a backlog of 5: a burst of clients would wait for their
    // connection's retry (a second or more). Listening again sets the backlog.
    if (port >= 0) ::listen(svr_sock_, hooks_.limits.backlog);
    return port;
  }
  bool Serve() override { return listen_after_bind(); }
  void Stop() override { stop(); }

  std::string AnswerBytes(std::string_view bytes) override {
    BytesConnection connection(bytes);
    ServeConnection(connection);
    return connection.written();
  }

 private:
  static std::string ErrorText(int status) {
    switch (status) {
      case 413: return "the batch is larger than " + std::to_string(kMaxBatchBytes) + " bytes";
      case 408: return "the request was sent too slowly";
      case 414:
        return "the request's address is longer than " + std::to_string(CPPHTTPLIB_REQUEST_URI_MAX_LENGTH) + " bytes";
      case 404:
      case 405: return "no such request (POST /v1/batch takes batches)";
      default: return "a request the collector cannot read (POST /v1/batch takes batches)";
    }
  }
  static std::string RemoteOf(const httplib::Request& request) {
    if (!request.remote_addr.empty()) return request.remote_addr;
    return tConnection != nullptr ? tConnection->remoteAddress() : std::string("?");
  }

  // Requests one after another on a kept-alive connection, as the library's own loop
  // does, but through a stream with deadlines.
  void ServeConnection(Connection& connection) {
    Connection* const outer = tConnection;
    tConnection = &connection;
    for (std::size_t left = keep_alive_max_count_; left > 0; --left) {
      if (!connection.WaitForRequest()) break;
      bool closed = false;
      if (!process_request(connection, left == 1, closed, nullptr) || closed || connection.closeAfter()) break;
    }
    if (connection.tooSlow()) hooks_.log(connection.remoteAddress() + " 408 " + ErrorText(408) + ": dropped");
    tConnection = outer;
  }

  // Beyond the bound: 503 at once, without reading the request (what has arrived is
  // read away first, so that closing does not reset the answer).
  void RefuseConnection(socket_t sock) {
    SocketConnection connection(sock, hooks_.limits, svr_sock_);
    const auto drain = [&](int millis) {
      char sink[4096];
      const auto until = SteadyClock::now() + std::chrono::milliseconds(millis);
      for (;;) {
        const ssize_t n = ::recv(sock, sink, sizeof sink, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;
        if (n > 0) continue;
        pollfd wait{sock, POLLIN, 0};
        if (::poll(&wait, 1, MillisUntil(until)) <= 0) return;
      }
    };
    drain(0);
    const std::string error =
        "too many open connections (" + std::to_string(hooks_.limits.maxConnections) + "): try again";
    const std::string body = Json{{"error", error}}.dump();
    const std::string answer =
        "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 1\r\nConnection: close\r\n"
        "Access-Control-Allow-Origin: *\r\nAccess-Control-Allow-Methods: POST\r\n"
        "Access-Control-Allow-Headers: Content-Type, " +
        std::string(engine::analytics::kApiKeyHeader) +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    hooks_.log(connection.remoteAddress() + " 503 " + error);
    connection.write(answer.data(), answer.size());
    ::shutdown(sock, SHUT_WR);
    drain(200);
  }

  bool process_and_close_socket(socket_t sock) override {
    switch (tTreatment) {
      case Treatment::Serve: {
        SocketConnection connection(sock, hooks_.limits, svr_sock_);
        ServeConnection(connection);
        break;
      }
      case Treatment::Refuse: RefuseConnection(sock); break;
      case Treatment::Drop: break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return true;
  }

  Hooks hooks_;
};

}  // namespace

}  // namespace ledgerdash::analytics

extern "C" __attribute__((visibility("default"))) ledgerdash::analytics::CollectorServer* ledgerdash_collector_server(
    const ledgerdash::analytics::CollectorServer::Hooks& hooks) {
  return new ledgerdash::analytics::HttpCollector(hooks);
}
