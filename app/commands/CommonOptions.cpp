/*
 * Holds what several commands share: finding the content and data folders, wording errors on
 * stderr and listing the autopilots for help texts.
 */
#include "app/commands/CommonOptions.h"

#include <iostream>

#include "app/headless/Autopilot.h"
#include "engine/base/CommandLine.h"
#include "engine/device/Storage.h"

namespace ledgerdash {

// The option wins over the environment variable, and that over the content folder of the source
// tree, whose path is fixed when the program is built.
std::filesystem::path ContentFolderOf(const Options& options) {
  if (auto value = options.Value("content")) return *value;
  if (auto value = engine::EnvironmentValue("LEDGER_DASH_CONTENT_DIR")) return *value;
  return std::filesystem::path(LEDGER_SOURCE_DIR) / "content";
}

std::filesystem::path DataFolderOf(const Options& options) {
  if (auto value = options.Value("data")) return *value;
  // The option was already handled above, so the engine gets a command line holding only the
  // program's name.
  const char* const noArgs[] = {"ledgerdash"};
  return engine::ResolveDataFolder(1, noArgs, "LedgerDash", "LEDGER_DASH_DATA_DIR");
}

void PrintError(const char* command, const std::string& message) {
  std::cerr << "ledgerdash " << command << ": " << message << '\n';
}

void PrintUsageError(const char* command, const std::string& message) {
  PrintError(command, message);
  std::cerr << "see 'ledgerdash " << command << " --help'\n";
}

std::string DescribeAutopilots() {
  std::string out;
  for (const AutopilotInfo& pilot : Autopilots()) {
    std::string left = "  " + std::string(pilot.name);
    if (left.size() < 14) left.resize(14, ' ');
    out += left + std::string(pilot.help) + "\n";
  }
  return out;
}

}  // namespace ledgerdash
