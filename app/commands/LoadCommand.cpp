// ledgerdash load: moves a collector's store (or a folder of play-testers' files) into
// a ClickHouse table, the same rows the collector writes there. Loading twice stores
// nothing twice for readers: the table replaces repeated (player, seq) pairs and the
// funnel query drops them.
#include <algorithm>
#include <fstream>
#include <iostream>

#include "app/analytics/BatchStore.h"
#include "app/analytics/ClickHouseTable.h"
#include "app/commands/ClickHouseOptions.h"
#include "app/commands/Commands.h"
#include "app/commands/CommonOptions.h"

namespace ledgerdash {

namespace {

namespace fs = std::filesystem;

constexpr OptionInfo kOptions[] = {
    {"store", "DIR", "a collector's store, or a folder of analytics.jsonl files (each file one player)"},
    kClickHouseOption,
    kTableOption,
    kClusterOption,
    kHelpOption,
};

constexpr std::string_view kUsage =
    "usage: ledgerdash load --store DIR --clickhouse URL [--table NAME] [--clickhouse-cluster NAME]\n";

// Rows per insert: large enough for ClickHouse's parts, small enough to hold.
constexpr std::size_t kRowsPerInsert = 20000;

// Every *.jsonl under `folder` but the collector's own records, in name order.
std::vector<fs::path> EventFiles(const fs::path& folder, std::string& error) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_directory() && it->path().filename().string().starts_with("_")) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && it->path().extension() == ".jsonl") files.push_back(it->path());
  }
  if (ec) error = "cannot read " + folder.string() + ": " + ec.message();
  std::sort(files.begin(), files.end());
  return files;
}

bool IsDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

}  // namespace

int RunLoad(std::span<const char* const> args) {
  const Options options = Options::Parse(args, kOptions);
  std::string error = options.error();
  if (error.empty() && !options.Has("help") && (!options.Has("store") || !options.Has("clickhouse"))) {
    error = "--store DIR and --clickhouse URL are needed";
  }
  if (!error.empty() || options.Has("help")) {
    if (!error.empty()) PrintError("load", error);
    (options.Has("help") ? std::cout : std::cerr) << kUsage << DescribeOptions(kOptions);
    return options.Has("help") ? kExitOk : kExitUsage;
  }
  const fs::path folder = *options.Value("store");
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    PrintError("load", folder.string() + " is not a folder");
    return kExitUsage;
  }
  analytics::ClickHouseTable table(ClickHouseTargetOf(options));
  if (!table.Prepare(error)) {
    PrintError("load", error);
    return kExitUsage;
  }
  const std::vector<fs::path> files = EventFiles(folder, error);
  if (!error.empty()) {
    PrintError("load", error);
    return kExitUsage;
  }
  // Lines of the device's own files have no player, seq or receipt: the file is the
  // player (as the report counts it), the line number the seq, the load the receipt.
  const auto now = analytics::BatchStore::Clock::now();
  const std::string loadedAt = analytics::UtcTimestamp(now);
  const std::string today = analytics::UtcDate(now);
  std::size_t loaded = 0, skipped = 0, pending = 0;
  std::string rows;
  const auto flush = [&] {
    if (!table.Insert(rows, error)) return false;
    loaded += pending;
    rows.clear();
    pending = 0;
    return true;
  };
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::string fallbackPlayer = fs::relative(file, folder, ec).string();
    std::string line;
    for (std::uint64_t lineNumber = 1; std::getline(in, line); ++lineNumber) {
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      analytics::Json event = analytics::Json::parse(line, nullptr, false);
      if (!event.is_object()) {
        ++skipped;
        continue;
      }
      const auto player = event.find("player");
      if (player == event.end() || !player->is_string()) event["player"] = fallbackPlayer;
      if (const auto seq = event.find("seq"); seq == event.end() || !seq->is_number_unsigned())
        event["seq"] = lineNumber;
      const auto text = [&](const char* field) {
        const auto found = event.find(field);
        return found != event.end() && found->is_string() ? found->get<std::string>() : std::string();
      };
      std::string received = text("received");
      const std::string date = IsDate(std::string_view(received).substr(0, 10)) ? received.substr(0, 10) : today;
      if (received.empty()) received = loadedAt;
      if (!analytics::AppendEventRow(rows, event, text("batch"), received, date)) {
        ++skipped;
        continue;
      }
      if (++pending == kRowsPerInsert && !flush()) break;
    }
    if (!error.empty()) break;
  }
  if (error.empty()) flush();
  if (!error.empty()) {
    PrintError("load",
               error + " (" + std::to_string(loaded) + " events were loaded before; loading again stores none twice)");
    return kExitUsage;
  }
  std::cout << "loaded " << loaded << " events from " << files.size() << " files into " << table.table() << " at "
            << table.client().shownUrl();
  if (skipped > 0) std::cout << "; " << skipped << " lines not of the event format skipped";
  std::cout << '\n';
  return kExitOk;
}

}  // namespace ledgerdash
