#include "tests/clickhouse/ClickHouseCluster.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "app/analytics/ClickHouseClient.h"

extern char** environ;

namespace clickhouse_test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

ClickHouseCluster* ClickHouseCluster::shared = nullptr;
std::string ClickHouseCluster::skipReason;

namespace {

// The jars ZooKeeper's standalone server needs, as Debian installs them.
constexpr const char* kKeeperJars[] = {
    "zookeeper.jar",
    "zookeeper-jute.jar",
    "slf4j-api.jar",
    "slf4j-nop.jar",
    "metrics-core.jar",
    "netty-handler.jar",
    "netty-common.jar",
    "netty-transport.jar",
    "netty-buffer.jar",
    "netty-codec.jar",
    "netty-resolver.jar",
    "netty-transport-native-epoll.jar",
    "netty-transport-native-unix-common.jar",
};

std::string FindProgram(const std::vector<std::string>& candidates) {
  for (const std::string& path : candidates) {
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

// Starts `args` with `extraEnv` added, its output in `log`; it dies with this process.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, const fs::path& log) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(127);
  const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int in = ::open("/dev/null", O_RDONLY);
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(out, 2);
  ::setpgid(0, 0);
  ::execve(argv[0], argv.data(), envp.data());
  ::_exit(127);
}

bool Alive(pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) == 0; }

// ZooKeeper's "srvr" answered with its mode: it serves requests ("imok" to "ruok"
// comes before it does).
bool KeeperServes(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  timeval limit{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::write(fd, "srvr", 4) == 4) {
    char buffer[512];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return answer.find("Mode: standalone") != std::string::npos;
}

// Polls `ready` every 20 ms until it holds, `pid` dies or `limit` passes.
template <typename Ready>
bool WaitFor(Ready ready, pid_t pid, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (ready()) return true;
    if (!Alive(pid)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The cluster's folders are thrown away: no orderly shutdown to wait for.
void StopProcess(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace

bool ClickHouseCluster::Start(std::string& reason) {
  const std::string server = FindProgram({"/usr/sbin/clickhouse-server", "/usr/bin/clickhouse-server"});
  const std::string java = FindProgram({"/usr/bin/java"});
  if (server.empty()) {
    reason = "clickhouse-server is not installed (scripts/setup.sh installs it)";
    return false;
  }
  if (java.empty() || !fs::exists("/usr/share/java/zookeeper.jar")) {
    reason = "zookeeper is not installed (scripts/setup.sh installs it)";
    return false;
  }
  char pattern[] = "/tmp/ledger-clickhouse-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    reason = std::string("cannot make a temporary folder: ") + std::strerror(errno);
    return false;
  }
  folder_ = pattern;

  const int keeperPort = FreePort();
  std::string classPath;
  for (const char* jar : kKeeperJars)
    classPath += (classPath.empty() ? "" : ":") + std::string("/usr/share/java/") + jar;
  fs::create_directories(folder_ / "keeper");
  keeper_ = Spawn(
      {java, "-Xmx48m", "-XX:+UseSerialGC", "-XX:TieredStopAtLevel=1", "-Dzookeeper.admin.enableServer=false",
       "-Dzookeeper.4lw.commands.whitelist=srvr", "-cp", classPath, "org.apache.zookeeper.server.ZooKeeperServerMain",
       std::to_string(keeperPort), (folder_ / "keeper").string()},
      {}, folder_ / "keeper.log");
  // A server that starts before its coordination service is up fails its first
  // ON CLUSTER statement badly: the service comes first.
  if (!WaitFor([&] { return KeeperServes(keeperPort); }, keeper_, std::chrono::seconds(20))) {
    reason = "ZooKeeper did not answer within 20 s (see " + (folder_ / "keeper.log").string() + ")";
    return false;
  }

  const int tcpPorts[2] = {FreePort(), FreePort()};
  for (int shard = 0; shard < 2; ++shard) {
    httpPorts_[shard] = FreePort();
    const fs::path data = folder_ / ("shard" + std::to_string(shard + 1));
    fs::create_directories(data / "tmp");
    servers_.push_back(Spawn(
        {server, "--config-file=" + std::string(LEDGER_SOURCE_DIR) + "/tests/clickhouse/cluster.xml"},
        {"LEDGER_CH_HTTP_PORT=" + std::to_string(httpPorts_[shard]),
         "LEDGER_CH_TCP_PORT=" + std::to_string(tcpPorts[shard]), "LEDGER_CH_PATH=" + data.string() + "/",
         "LEDGER_CH_TMP_PATH=" + (data / "tmp").string() + "/", "LEDGER_CH_KEEPER_PORT=" + std::to_string(keeperPort),
         "LEDGER_CH_SHARD1_PORT=" + std::to_string(tcpPorts[0]),
         "LEDGER_CH_SHARD2_PORT=" + std::to_string(tcpPorts[1])},
        data.string() + ".log"));
  }
  for (int shard = 0; shard < 2; ++shard) {
    ledgerdash::analytics::ClickHouseClient client(url(shard), 2);
    // Up, and in session with ZooKeeper.
    const auto ready = [&] { return client.Run("SELECT count() FROM system.zookeeper WHERE path = '/'").ok; };
    if (!WaitFor(ready, servers_[shard], std::chrono::seconds(30))) {
      reason = "ClickHouse shard " + std::to_string(shard + 1) + " did not answer within 30 s (see " +
               (folder_ / ("shard" + std::to_string(shard + 1) + ".log")).string() + ")";
      return false;
    }
  }
  return true;
}

void ClickHouseCluster::Stop() {
  for (const pid_t pid : servers_) StopProcess(pid);
  servers_.clear();
  StopProcess(keeper_);
  keeper_ = -1;
  std::error_code ec;
  if (!folder_.empty()) fs::remove_all(folder_, ec);
  folder_.clear();
}

}  // namespace clickhouse_test
