// ledgerdash collect: the analytics collector. Takes batches of events over HTTP and
// appends them to a day-partitioned store of JSON lines (docs/analytics.md).
#include <pthread.h>
#include <signal.h>

#include <iostream>
#include <mutex>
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
    {"api-key", "KEY", "refuse batches without this X-Api-Key"},
    {"instance", "NAME", "this collector's part-file name, distinct for collectors sharing DIR (default collector)"},
    kClickHouseOption,
    kTableOption,
    kClusterOption,
    kHelpOption,
};

constexpr std::string_view kUsage =
    "usage: ledgerdash collect --store DIR [--listen ADDRESS] [--api-key KEY] [--instance NAME]\n"
    "                          [--clickhouse URL [--table NAME] [--clickhouse-cluster NAME]]\n";

}  // namespace

int RunCollect(std::span<const char* const> args) {
  const Options options = Options::Parse(args, kOptions);
  std::string error = options.error();
  if (error.empty() && !options.Has("help") && !options.Has("store")) error = "--store DIR is needed";
  const auto address = analytics::ParseListenAddress(options.Value("listen").value_or("127.0.0.1:8787"));
  if (error.empty() && !address) error = "--listen takes HOST:PORT, :PORT or PORT";
  if (error.empty() && !options.Has("clickhouse") && (options.Has("table") || options.Has("clickhouse-cluster"))) {
    error = "--table and --clickhouse-cluster go with --clickhouse";
  }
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

  // Every stored batch also goes to ClickHouse, before it is acknowledged. Its table is
  // made first: a ClickHouse that cannot be used leaves no store behind.
  std::unique_ptr<analytics::ClickHouseTable> clickHouse;
  if (options.Has("clickhouse")) {
    clickHouse = std::make_unique<analytics::ClickHouseTable>(ClickHouseTargetOf(options));
    if (!clickHouse->Prepare(error)) {
      PrintError("collect", error);
      return kExitUsage;
    }
  }

  analytics::BatchStore store(*options.Value("store"), options.Value("instance").value_or("collector"));
  if (!store.error().empty()) {
    PrintError("collect", store.error());
    return kExitUsage;
  }
  std::mutex logMutex;
  analytics::Collector collector(store, options.Value("api-key").value_or(""), [&](const std::string& line) {
    const std::lock_guard lock(logMutex);
    std::cerr << "ledgerdash collect: " << line << '\n';
  }, makeServer, clickHouse.get());
  const int port = collector.Bind(*address);
  if (port < 0) {
    PrintError("collect", "cannot listen on " + address->host + ":" + std::to_string(address->port));
    return kExitUsage;
  }
  std::cout << "listening on http://" << address->host << ":" << port << "/v1/batch, storing in " << *options.Value("store")
            << " (" << store.knownBatches() << " batches known)" << std::endl;
  std::thread stopper([&] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    collector.Stop();
  });
  stopper.detach();
  collector.Serve();
  return kExitOk;
}

}  // namespace ledgerdash
