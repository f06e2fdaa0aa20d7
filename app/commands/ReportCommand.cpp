// ledgerdash report: the level funnel of a collector's store or of a folder of
// play-testers' analytics.jsonl files, as one HTML file and the same table as CSV.
#include <fstream>
#include <iostream>

#include "app/analytics/LevelReport.h"
#include "app/commands/Commands.h"
#include "app/commands/CommonOptions.h"

namespace ledgerdash {

namespace {

constexpr OptionInfo kOptions[] = {
    {"store", "DIR", "a collector's store, or a folder of analytics.jsonl files (each file one player)"},
    {"out", "FILE", "the HTML file to write (default report.html); the CSV goes beside it (.csv)"},
    kHelpOption,
};

constexpr std::string_view kUsage = "usage: ledgerdash report --store DIR [--out report.html]\n";

bool Write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out.flush());
}

}  // namespace

int RunReport(std::span<const char* const> args) {
  const Options options = Options::Parse(args, kOptions);
  std::string error = options.error();
  if (error.empty() && !options.Has("help") && !options.Has("store")) error = "--store DIR is needed";
  if (!error.empty() || options.Has("help")) {
    if (!error.empty()) PrintError("report", error);
    (options.Has("help") ? std::cout : std::cerr) << kUsage << DescribeOptions(kOptions);
    return options.Has("help") ? kExitOk : kExitUsage;
  }
  const std::string folder = *options.Value("store");
  const analytics::PlayLog log = analytics::ReadFolder(folder, error);
  if (!error.empty()) {
    PrintError("report", error);
    return kExitUsage;
  }
  const analytics::Report report = analytics::BuildReport(log);
  const std::filesystem::path html = options.Value("out").value_or("report.html");
  std::filesystem::path csv = html;
  csv.replace_extension(".csv");
  if (!Write(html, analytics::ReportHtml(report, folder)) || !Write(csv, analytics::ReportCsv(report))) {
    PrintError("report", "cannot write " + html.string() + " or " + csv.string());
    return kExitUsage;
  }
  std::cout << "read " << log.files << " files: " << report.events << " events of " << report.players << " players, "
            << report.levels.size() << " levels";
  if (log.badLines > 0) std::cout << "; " << log.badLines << " lines not of the event format skipped";
  if (log.duplicates > 0) std::cout << "; " << log.duplicates << " repeated events skipped";
  if (log.droppedOnDevices > 0) std::cout << "; " << log.droppedOnDevices << " events were dropped by full queues on the devices";
  std::cout << "\nwrote " << html.string() << " and " << csv.string() << '\n';
  return kExitOk;
}

}  // namespace ledgerdash
