// The collector's HTTP server under clients that misbehave: bad requests, slow ones,
// too many at once. Through real loopback sockets, and the same bytes through the
// server's own handling without a socket (what the fuzz target drives).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "app/analytics/BatchStore.h"
#include "app/analytics/Collector.h"
#include "tests/app/AnalyticsTestEvents.h"
#include "tests/app/RunningCollector.h"
#include "tests/support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using analytics_test::BatchBody;
using analytics_test::Event;
using analytics_test::RunningCollector;
using ledgerdash::analytics::BatchStore;
using ledgerdash::analytics::ConnectionLimits;
using ledgerdash::analytics::Json;
using SteadyClock = std::chrono::steady_clock;
using testing::HasSubstr;

// Keyed by the path relative to the folder, so two snapshots are equal only if the same files
// exist with the same bytes. Empty folders do not show.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[fs::relative(entry.path(), folder).string()] = {std::istreambuf_iterator<char>(in),
                                                          std::istreambuf_iterator<char>()};
  }
  return files;
}

// The caller owns the socket and closes it; -1 means that there is none. Without blocking, the
// socket may come back while the connection is still being made, which EINPROGRESS reports and
// which is no failure.
int Connect(int port, bool blocking = true) {
  const int sock = ::socket(AF_INET, SOCK_STREAM | (blocking ? 0 : SOCK_NONBLOCK), 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
      (blocking || errno != EINPROGRESS)) {
    ::close(sock);
    return -1;
  }
  return sock;
}

// Everything the server writes until it closes, or until `limit`.
std::string ReadAnswer(int sock, std::chrono::milliseconds limit = 5000ms) {
  std::string answer;
  // One deadline for the whole answer: a server that sends a byte now and then cannot stretch the
  // wait.
  const auto deadline = SteadyClock::now() + limit;
  for (;;) {
    pollfd wait{sock, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    // A timeout ends the reading with whatever has arrived so far, possibly nothing.
    if (left <= 0 || ::poll(&wait, 1, static_cast<int>(left)) <= 0) break;
    char buffer[4096];
    const ssize_t n = ::recv(sock, buffer, sizeof buffer, 0);
    // 0 is the server's orderly close, a negative value a reset; in both cases the bytes read
    // before it are kept.
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  return answer;
}

// Sends the bytes as one client, closes its sending side and reads the answers.
std::string Exchange(int port, std::string_view bytes) {
  const int sock = Connect(port);
  // Not an HTTP answer, so StatusOf turns it into -1 and the caller's check fails with this text.
  if (sock < 0) return "no connection";
  for (std::size_t sent = 0; sent < bytes.size();) {
    // The server may refuse and close before it has the whole body, as for one that is too large.
    // A plain send would then raise SIGPIPE and end the test program; this one only fails, and the
    // answer is still read.
    const ssize_t n = ::send(sock, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  ::shutdown(sock, SHUT_WR);
  // The sending side is closed by now, so a server waiting for the rest of a short body sees the
  // end at once and not after a timeout.
  std::string answer = ReadAnswer(sock);
  ::close(sock);
  return answer;
}

int StatusOf(const std::string& answer) {
  // "HTTP/1.1 " is nine characters and the status three more, so anything under twelve has no
  // status. If several answers follow each other, the first one counts.
  if (!answer.starts_with("HTTP/1.1 ") || answer.size() < 12) return -1;
  return std::stoi(answer.substr(9, 3));
}

// Each line in `headers` must bring its own line end, since Content-Length follows directly. The
// length is the body's size in bytes, a NUL among them included.
std::string Post(const std::string& body, const std::string& headers = "") {
  return "POST /v1/batch HTTP/1.1\r\nHost: collector\r\nContent-Type: application/json\r\n" + headers +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Short enough that a slow or silent client is dropped within a test of a few seconds; the other
// limits keep their defaults.
ConnectionLimits QuickLimits() {
  ConnectionLimits limits;
  limits.requestGrace = 1000ms;
  limits.idle = 500ms;
  return limits;
}

// Each case runs twice, over a socket and as plain bytes, each on its own store, and must get the
// same status both times.
TEST(CollectorConnections, ABadRequestGetsItsAnswerAndChangesNothing) {
  const testing_support::TempFolder folder;
  RunningCollector server(folder.path(), "", QuickLimits());
  ASSERT_GT(server.port(), 0);
  // One good batch first, so that there are stored files which a bad request could change.
  ASSERT_EQ(StatusOf(Exchange(server.port(), Post(BatchBody(1, {Event(1, 0, "Level_start", "1")})))), 200);
  const auto before = Snapshot(folder.path());
  // The server's handling of a connection's bytes without a socket, as the fuzz target
  // drives it, on a store of its own.
  const testing_support::TempFolder bytesFolder;
  BatchStore bytesStore(bytesFolder.path(), "bytes");
  ledgerdash::analytics::CollectorServer::Hooks hooks;
  hooks.answer = [&](const std::string* key, std::string_view body) {
    return ledgerdash::analytics::AnswerBatch(bytesStore, "", key, body);
  };
  hooks.log = [](const std::string&) {};
  const std::unique_ptr<ledgerdash::analytics::CollectorServer> handler(ledgerdash_collector_server(hooks));
  const auto bytesBefore = Snapshot(bytesFolder.path());

  const std::string batch = BatchBody(2, {Event(1, 1, "Level_start", "1")});
  std::string deep = batch;
  // The brackets go in front of "time", inside the event, where the reader checks a field it does
  // not know.
  deep.replace(deep.find("\"time\""), 0, "\"extra\":" + std::string(60'000, '[') + std::string(60'000, ']') + ",");
  // The limit is 1,048,576 bytes. The chunked body sends exactly that many (hex 100000) and then
  // 16 more, so only its second chunk goes beyond it. The short body lacks its last five bytes
  // while Content-Length still counts them. A length of 2,000,000 is refused although just one
  // byte follows.
  const struct {
    const char* name;
    std::string bytes;
    int status;
  } cases[] = {
      {"not HTTP", "hello\r\n\r\n", 400},
      {"a GET", "GET /v1/batch HTTP/1.1\r\nHost: c\r\n\r\n", 404},
      {"another path", "POST /v1/other HTTP/1.1\r\nHost: c\r\nContent-Length: 2\r\n\r\n{}", 404},
      {"an address too long", "GET /" + std::string(10'000, 'a') + " HTTP/1.1\r\nHost: c\r\n\r\n", 414},
      {"a header line too long", "POST /v1/batch HTTP/1.1\r\nX-Big: " + std::string(10'000, 'b') + "\r\n\r\n", 400},
      {"a length beyond 1 MiB", "POST /v1/batch HTTP/1.1\r\nHost: c\r\nContent-Length: 2000000\r\n\r\n{", 413},
      {"a length that is not a number", "POST /v1/batch HTTP/1.1\r\nHost: c\r\nContent-Length: x\r\n\r\n" + batch, 400},
      {"a chunked body beyond 1 MiB",
       "POST /v1/batch HTTP/1.1\r\nHost: c\r\nTransfer-Encoding: chunked\r\n\r\n100000\r\n" +
           std::string(0x100000, ' ') + "\r\n10\r\n" + std::string(16, ' ') + "\r\n0\r\n\r\n",
       413},
      {"a body cut short", Post(batch).substr(0, Post(batch).size() - 5), 400},
      {"a body nested 60,000 deep", Post(deep), 400},
      {"a NUL byte after the batch", Post(batch + std::string(1, '\0') + "more"), 400},
      {"a Length that readers read apart", Post(BatchBody(3, {Event(1, 2, "Level_length", "1", "abc")})), 400},
  };
  for (const auto& c : cases) {
    const std::string answer = Exchange(server.port(), c.bytes);
    EXPECT_EQ(StatusOf(answer), c.status) << c.name << ": " << answer.substr(0, 200);
    const std::size_t body = answer.find("\r\n\r\n");
    if (body != std::string::npos) {
      EXPECT_THAT(answer.substr(body), HasSubstr("\"error\"")) << c.name;
    }
    // Compared after each case, so a change is blamed on the request that made it.
    EXPECT_EQ(Snapshot(folder.path()), before) << c.name;
    EXPECT_EQ(StatusOf(handler->AnswerBytes(c.bytes)), c.status) << c.name << ": the same without a socket";
  }
  EXPECT_EQ(Snapshot(bytesFolder.path()), bytesBefore);
  // The good batch at the start adds no line, and the handler without a socket logs to its own
  // hook.
  EXPECT_EQ(server.log().size(), std::size(cases)) << "one line per refusal";
}

// Slow clients each hold a connection of their own and are dropped within their grace;
// a client that sends at once is answered meanwhile.
class SlowClients : public testing::TestWithParam<int> {};

// The parameter is the number of slow clients. All of them are in the middle of a request when the
// prompt one sends, so a server that gave each a place in a fixed row of workers would keep it
// waiting.
TEST_P(SlowClients, HoldUpNoOtherClientAndAreDroppedInTime) {
  const testing_support::TempFolder folder;
  RunningCollector server(folder.path(), "", QuickLimits());
  // Well over a hundred bytes: at one byte every 100 ms it would take more than ten seconds, while
  // the grace is one second, so no slow client can finish.
  const std::string request = Post(BatchBody(9, {Event(1, 0, "Level_start", "1")}));
  std::vector<int> slow;
  for (int i = 0; i < GetParam(); ++i) slow.push_back(Connect(server.port()));
  ASSERT_THAT(slow, testing::Each(testing::Ge(0)));
  // A byte of a request every 100 ms from each, while one client posts a whole batch.
  std::atomic<bool> trickle{true};
  std::thread trickler([&] {
    for (std::size_t at = 0; trickle && at < request.size(); ++at) {
      // Goes on after the server has dropped a client; the flag keeps those sends from raising
      // SIGPIPE.
      for (const int sock : slow) ::send(sock, &request[at], 1, MSG_NOSIGNAL);
      std::this_thread::sleep_for(100ms);
    }
  });
  // Lets every slow client get its first bytes in before the prompt one starts.
  std::this_thread::sleep_for(200ms);
  const auto start = SteadyClock::now();
  const std::string answer = Exchange(server.port(), request);
  const auto waited = SteadyClock::now() - start;
  EXPECT_EQ(StatusOf(answer), 200) << answer;
  EXPECT_LT(waited, 1s) << "the prompt client waited behind the slow ones";

  // Each slow one is answered 408 or closed within its grace (1 s), with margin.
  for (const int sock : slow) {
    // Empty when the server closed or reset the connection without an answer that could still be
    // read.
    const std::string dropped = ReadAnswer(sock, 5000ms);
    EXPECT_TRUE(dropped.empty() || StatusOf(dropped) == 408) << dropped.substr(0, 100);
  }
  // Taken before the join, which may have to wait out another 100 ms pause.
  const auto allDropped = SteadyClock::now() - start;
  trickle = false;
  // The thread must end before the sockets are closed: it would otherwise send to closed
  // descriptors, or to new ones that got the same numbers.
  trickler.join();
  for (const int sock : slow) ::close(sock);
  EXPECT_LT(allDropped, 5s);
  const auto log = server.log();
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& line) { return line.find("408") != std::string::npos; }),
            GetParam());
}

INSTANTIATE_TEST_SUITE_P(Collector, SlowClients, testing::Values(14, 100));

// Four silent connections take up all the places, so a fifth is refused with its batch unread. The
// same batch is stored later, once a place is free.
TEST(CollectorConnections, BeyondItsBoundAConnectionIsAnswered503WithRetryAfterUntilOneCloses) {
  const testing_support::TempFolder folder;
  ConnectionLimits limits = QuickLimits();
  limits.maxConnections = 4;
  RunningCollector server(folder.path(), "", limits);
  const auto before = Snapshot(folder.path());
  std::vector<int> idle;
  for (int i = 0; i < 4; ++i) idle.push_back(Connect(server.port()));
  // Long enough to be accepted, yet below the 500 ms idle limit, so the four still hold their
  // places.
  std::this_thread::sleep_for(200ms);  // accepted

  const std::string batch = Post(BatchBody(5, {Event(1, 0, "Level_start", "1")}));
  const std::string refused = Exchange(server.port(), batch);
  EXPECT_EQ(StatusOf(refused), 503) << refused;
  EXPECT_THAT(refused, HasSubstr("Retry-After: 1\r\n"));
  // Without this header a page on another origin could not read the refusal.
  EXPECT_THAT(refused, HasSubstr("Access-Control-Allow-Origin: *\r\n"));
  EXPECT_THAT(refused, HasSubstr("{\"error\":\"too many open connections (4)"));
  EXPECT_EQ(Snapshot(folder.path()), before);

  ::close(idle.back());
  // Already closed: the loop at the end must not close the same descriptor twice.
  idle.pop_back();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(StatusOf(Exchange(server.port(), batch)), 200) << "a closed connection frees its place";
  for (const int sock : idle) ::close(sock);
}

// The system queues a burst of connections while the collector is busy (here: not
// yet serving): with the library's backlog of 5 most of 200 would wait for a retry.
TEST(CollectorConnections, ABurstOfConnectionsIsQueuedAndEachAnswered) {
  // Connections are made by the system before the collector accepts them, so all 200 must be
  // established while nothing is serving yet.
  const testing_support::TempFolder folder;
  RunningCollector server(folder.path(), "", QuickLimits(), false);
  constexpr int kBurst = 200;
  std::vector<int> burst;
  // Not blocking, so that a connection the queue has no room for does not hold up the ones after
  // it.
  for (int i = 0; i < kBurst; ++i) burst.push_back(Connect(server.port(), false));
  int connected = 0;
  // Less than the second or so after which the system first repeats a connection request: one that
  // was dropped for want of room cannot be made up for in time.
  const auto deadline = SteadyClock::now() + 500ms;
  for (const int sock : burst) {
    pollfd wait{sock, POLLOUT, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    // A socket becomes writable when its connection is made. Once the deadline has passed the wait
    // is 0, never negative, which poll would take as forever; a connection already made still
    // counts.
    if (sock >= 0 && ::poll(&wait, 1, static_cast<int>(std::max<long long>(left, 0))) == 1) ++connected;
  }
  EXPECT_EQ(connected, kBurst);
  server.Serve();
  // A preflight is answered without a batch. "Connection: close" ends the reading at the answer
  // instead of at an idle limit, which 200 connections in a row would add up.
  const std::string preflight = "OPTIONS /v1/batch HTTP/1.1\r\nHost: c\r\nConnection: close\r\n\r\n";
  int answered = 0;
  for (const int sock : burst) {
    ::send(sock, preflight.data(), preflight.size(), MSG_NOSIGNAL);
    answered += StatusOf(ReadAnswer(sock)) == 204;
    ::close(sock);
  }
  EXPECT_EQ(answered, kBurst);
}

}  // namespace
