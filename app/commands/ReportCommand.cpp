// ledgerdash report: the level funnel of a collector's store, of a folder of
// play-testers' analytics.jsonl files or of a ClickHouse table, as one HTML file and
// the same table as CSV; the wardrobe's purchases per item in both, the CSV apart.
#include <fstream>
#include <iostream>

#include "app/analytics/ClickHouseReport.h"
#include "app/analytics/LevelReport.h"
#include "app/commands/ClickHouseOptions.h"
#include "app/commands/Commands.h"
#include "app/commands/CommonOptions.h"

namespace ledgerdash {

namespace {

constexpr OptionInfo kOptions[] = {
    {"store", "DIR", "a collector's store, or a folder of analytics.jsonl files (each file one player)"},
    kClickHouseOption,
    kTableOption,
    kClusterOption,
    {"out", "FILE",
     "the HTML file to write (default report.html); the CSV goes beside it (.csv), the purchases' in -purchases.csv"},
    kHelpOption,
};

constexpr std::string_view kUsage =
    "usage: ledgerdash report --store DIR [--out report.html]\n"
    "       ledgerdash report --clickhouse URL [--table NAME] [--clickhouse-cluster NAME] [--out report.html]\n";

// A failed open leaves the stream in its failed state, so the one test at the end covers opening,
// writing and flushing. The flush has to come before the test: text still in the buffer could fail
// to reach the file afterwards.
bool Write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out.flush());
}

// The HTML file and the CSV beside it; says which, or why not.
bool WriteReport(const Options& options, const analytics::Report& report, const std::string& source) {
  // All three names come from --out: out/june.html gives out/june.csv and out/june-purchases.csv.
  const std::filesystem::path html = options.Value("out").value_or("report.html");
  std::filesystem::path csv = html;
  csv.replace_extension(".csv");
  std::filesystem::path purchases = html;
  purchases.replace_filename(html.stem().string() + "-purchases.csv");
  // Writing stops at the first failure, and files written before it stay; the message names all
  // three because the test does not tell which one failed.
  if (!Write(html, analytics::ReportHtml(report, source)) || !Write(csv, analytics::ReportCsv(report)) ||
      !Write(purchases, analytics::PurchasesCsv(report))) {
    PrintError("report", "cannot write " + html.string() + ", " + csv.string() + " or " + purchases.string());
    return false;
  }
  std::cout << "wrote " << html.string() << ", " << csv.string() << " and " << purchases.string() << '\n';
  return true;
}

// Builds the report from a table instead of a folder: the target is checked first, and the table
// is read only when that found nothing wrong. An empty `report` therefore stands for either
// failure, with the reason in `error`.
int ReportFromClickHouse(const Options& options) {
  analytics::ClickHouseTable table(ClickHouseTargetOf(options));
  std::string error = analytics::CheckClickHouseTarget(table.target());
  std::optional<analytics::Report> report;
  std::uint64_t dropped = 0;
  if (error.empty()) report = analytics::ReadClickHouseReport(table, dropped, error);
  if (!report) {
    PrintError("report", error);
    return kExitUsage;
  }
  std::cout << "read " << table.table() << " at " << table.client().shownUrl() << ": " << report->events
            << " events of " << report->players << " players, " << report->levels.size() << " levels";
  if (dropped > 0) std::cout << "; " << dropped << " events were dropped by full queues on the devices";
  std::cout << '\n';
  return WriteReport(options, *report, table.client().shownUrl() + " " + table.table()) ? kExitOk : kExitUsage;
}

}  // namespace

// Picks one of two sources; both paths print a line of counts and end in WriteReport, so the files
// take the same form whichever was read. Failures all return kExitUsage.
int RunReport(std::span<const char* const> args) {
  const Options options = Options::Parse(args, kOptions);
  std::string error = options.error();
  const bool fromClickHouse = options.Has("clickhouse");
  // Equal flags mean that both sources were given or neither, and both cases are refused;
  // afterwards --store is set whenever --clickhouse is not.
  if (error.empty() && !options.Has("help") && options.Has("store") == fromClickHouse) {
    error = "either --store DIR or --clickhouse URL is needed";
  }
  if (error.empty() && !fromClickHouse && (options.Has("table") || options.Has("clickhouse-cluster"))) {
    error = "--table and --clickhouse-cluster go with --clickhouse";
  }
  // Help wins over an error: the error is still printed, but the usage goes to standard output and
  // the code is kExitOk. Without --help the usage goes to standard error.
  if (!error.empty() || options.Has("help")) {
    if (!error.empty()) PrintError("report", error);
    (options.Has("help") ? std::cout : std::cerr) << kUsage << DescribeOptions(kOptions);
    return options.Has("help") ? kExitOk : kExitUsage;
  }
  if (fromClickHouse) return ReportFromClickHouse(options);
  const std::string folder = *options.Value("store");
  // ReadFolder reports trouble through `error`, which is empty on entry because the checks above
  // have returned otherwise.
  const analytics::PlayLog log = analytics::ReadFolder(folder, error);
  if (!error.empty()) {
    PrintError("report", error);
    return kExitUsage;
  }
  const analytics::Report report = analytics::BuildReport(log);
  std::cout << "read " << log.files << " files: " << report.events << " events of " << report.players << " players, "
            << report.levels.size() << " levels";
  // These extras are added only when their counts are not zero.
  if (!log.purchases.empty()) std::cout << "; " << log.purchases.size() << " wardrobe purchases";
  if (log.badLines > 0) std::cout << "; " << log.badLines << " lines not of the event format skipped";
  if (log.duplicates > 0) std::cout << "; " << log.duplicates << " repeated events skipped";
  if (log.droppedOnDevices > 0)
    std::cout << "; " << log.droppedOnDevices << " events were dropped by full queues on the devices";
  std::cout << '\n';
  return WriteReport(options, report, folder) ? kExitOk : kExitUsage;
}

}  // namespace ledgerdash
