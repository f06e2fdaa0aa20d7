// ledgerdash collect: the analytics collector. Takes batches of events over HTTP and
// appends them to a day-partitioned store of JSON lines (docs/analytics.md).
#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "app/analytics/BatchStore.h"
#include "app/analytics/ClickHouseTable.h"
#include "app/analytics/Collector.h"
#include "app/commands/ClickHouseOptions.h"
#include "app/commands/Commands.h"
#include "app/commands/CommonOptions.h"

namespace ledgerdash {

namespace {

constexpr OptionInfo kOptions[] = {
    {"listen", "ADDRESS", "HOST:PORT, :PORT or PORT to listen on (default 127.0.0.1:8787; port 0 picks a free one)"},
    {"store", "DIR", "the store's folder (created if missing)"},
    {"api-key", "KEY", "refuse batches without this X-Api-Key (needed off the loopback address)"},
    {"no-api-key", "", "take batches from anyone on an address other than loopback"},
    {"instance", "NAME", "this collector's part-file name, distinct for collectors sharing DIR (default collector)"},
    kClickHouseOption,
    kTableOption,
    kClusterOption,
    {"max-connections", "N", "connections open at once; beyond, 503 (default 256)"},
    kHelpOption,
};

constexpr std::string_view kUsage =
    "usage: ledgerdash collect --store DIR [--listen ADDRESS] [--api-key KEY | --no-api-key] [--instance NAME]\n"
    "                          [--max-connections N] [--clickhouse URL [--table NAME] [--clickhouse-cluster NAME]]\n";

// The options' faults, in the order a user fixes them; empty when they are fine.
std::string CheckOptions(const Options& options, const std::optional<analytics::ListenAddress>& address,
                         analytics::ConnectionLimits& limits) {
  if (!options.error().empty()) return options.error();
  if (!options.Has("store")) return "--store DIR is needed";
  if (!address) return "--listen takes HOST:PORT, :PORT or PORT";
  if (!options.Has("clickhouse") && (options.Has("table") || options.Has("clickhouse-cluster"))) {
    return "--table and --clickhouse-cluster go with --clickhouse";
  }
  if (options.Has("api-key") && options.Has("no-api-key")) return "--api-key and --no-api-key do not go together";
  if (options.Has("api-key") && options.Value("api-key")->empty()) return "--api-key takes a key that is not empty";
  if (!analytics::IsLoopback(address->host) && !options.Has("api-key") && !options.Has("no-api-key")) {
    return "--listen " + address->host +
           " is reachable from other machines: give --api-key KEY, or --no-api-key to take batches from anyone";
  }
  if (const auto text = options.Value("max-connections")) {
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), limits.maxConnections);
    if (text->empty() || ec != std::errc() || end != text->data() + text->size() || limits.maxConnections < 1 ||
        limits.maxConnections > 10'000) {
      return "--max-connections takes a whole number from 1 to 10000";
    }
  }
  return {};
}

}  // namespace

int RunCollect(std::span<const char* const> args) {
  const Options options = Options::Parse(args, kOptions);
  const auto address = analytics::ParseListenAddress(options.Value("listen").value_or("127.0.0.1:8787"));
  analytics::ConnectionLimits limits;
  std::string error = options.Has("help") ? std::string() : CheckOptions(options, address, limits);
  if (!error.empty() || options.Has("help")) {
    if (!error.empty()) PrintError("collect", error);
    (options.Has("help") ? std::cout : std::cerr) << kUsage << DescribeOptions(kOptions);
    return options.Has("help") ? kExitOk : kExitUsage;
  }

  // The HTTP server is a module beside the executable: no other command loads it.
  std::string moduleError;
  const analytics::MakeCollectorServer makeServer = analytics::OpenCollectorModule(moduleError);
  if (makeServer == nullptr) {
    PrintError("collect", moduleError);
    return kExitUsage;
  }

  // SIGINT and SIGTERM stop the server between requests: a batch being stored is
  // finished and answered first. They are taken by one waiting thread, so they are
  // blocked before the server starts its own.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  // Every group the store commits is also one insert into ClickHouse, before its
  // batches are recorded and acknowledged. Its table is made first: a ClickHouse that
  // cannot be used leaves no store behind. It outlives the store.
  std::unique_ptr<analytics::ClickHouseTable> clickHouse;
  if (options.Has("clickhouse")) {
    clickHouse = std::make_unique<analytics::ClickHouseTable>(ClickHouseTargetOf(options));
    if (!clickHouse->Prepare(error)) {
      PrintError("collect", error);
      return kExitUsage;
    }
  }

  std::mutex logMutex;
  analytics::Collector collector(
      options.Value("api-key").value_or(""),
      [&](const std::string& line) {
        const std::lock_guard lock(logMutex);
        std::cerr << "ledgerdash collect: " << line << '\n';
      },
      makeServer, limits);
  // The port first: a collector that cannot listen makes no store.
  const int port = collector.Bind(*address);
  if (port < 0) {
    PrintError("collect", "cannot listen on " + address->host + ":" + std::to_string(address->port));
    return kExitUsage;
  }
  analytics::BatchStore store(*options.Value("store"), options.Value("instance").value_or("collector"));
  if (!store.error().empty()) {
    PrintError("collect", store.error());
    return kExitUsage;
  }
  if (clickHouse) store.SetSink(clickHouse.get());
  std::cout << "listening on http://" << address->host << ":" << port << "/v1/batch, storing in "
            << *options.Value("store") << " (" << store.knownBatches() << " batches known)" << std::endl;
  std::thread stopper([&] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    collector.Stop();
  });
  stopper.detach();
  if (!collector.Serve(store)) {
    PrintError("collect", "stopped taking connections on " + address->host + ":" + std::to_string(port));
    return kExitFault;
  }
  return kExitOk;
}

}  // namespace ledgerdash
