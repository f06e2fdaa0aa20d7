// ledgerdash: the game and its tools.
//
//   ledgerdash           open the game's window and play from the splash (also: window)
//   ledgerdash shot      render one frame of a level to a PNG file
//   ledgerdash sim       play headless from the splash, as a player would
//   ledgerdash validate  check every content file
//   ledgerdash balance   play every level with every autopilot and tabulate the endings
//   ledgerdash generate  make proven levels from a seed and a difficulty
//   ledgerdash sound     render a sound of the content to a WAV file
//   ledgerdash types     list every content type with its fields
//   ledgerdash collect   take analytics batches over HTTP into a store
//   ledgerdash report    the level funnel of a store, as HTML and CSV
//   ledgerdash load      move a store into a ClickHouse table
#include <iostream>
#include <span>
#include <string_view>

#include "app/commands/Commands.h"

namespace {

constexpr std::string_view kUsage =
    "usage: ledgerdash [options]            open the game's window (the same as 'ledgerdash window')\n"
    "       ledgerdash <command> [options]\n"
    "\n"
    "commands:\n"
    "  window     open the game's window and play from the splash ('ledgerdash window --help')\n"
    "  sim        play headless from the splash as a player would, with a fixed time step\n"
    "  validate   check every content file and report each problem with file and object\n"
    "  balance    play every level with every autopilot and print the endings reached\n"
    "  generate   make levels from a seed and a difficulty, each proven by the autopilots\n"
    "  shot       play a level headless to a moment and write that frame as a PNG file\n"
    "  sound      render a sound or music loop of the content to a WAV file\n"
    "  types      list every content type with its fields, defaults, limits and required ones\n"
    "  collect    take analytics batches over HTTP and store them as day-partitioned JSON lines\n"
    "  report     the level funnel of a collector's store or of play-testers' files, as HTML and CSV\n"
    "  load       move a collector's store into a ClickHouse table\n"
    "  help       show this text\n"
    "\n"
    "'ledgerdash <command> --help' describes a command's options.\n";

}  // namespace

int main(int argc, char** argv) {
  const std::span<const char* const> words(argv, static_cast<std::size_t>(argc));
  // No command, or options straight away: the game's window.
  if (words.size() < 2 || (std::string_view(words[1]).starts_with("--") && std::string_view(words[1]) != "--help")) {
    return ledgerdash::RunWindow(words.subspan(1));
  }
  const std::string_view command = words[1];
  const auto rest = words.subspan(2);
  if (command == "window") return ledgerdash::RunWindow(rest);
  if (command == "sim") return ledgerdash::RunSim(rest);
  if (command == "validate") return ledgerdash::RunValidate(rest);
  if (command == "balance") return ledgerdash::RunBalance(rest);
  if (command == "generate") return ledgerdash::RunGenerate(rest);
  if (command == "shot") return ledgerdash::RunShot(rest);
  if (command == "sound") return ledgerdash::RunSound(rest);
  if (command == "types") return ledgerdash::RunTypes(rest);
  if (command == "collect") return ledgerdash::RunCollect(rest);
  if (command == "report") return ledgerdash::RunReport(rest);
  if (command == "load") return ledgerdash::RunLoad(rest);
  if (command == "help" || command == "--help" || command == "-h") {
    std::cout << kUsage;
    return ledgerdash::kExitOk;
  }
  std::cerr << "ledgerdash: unknown command \"" << command << "\"\nsee 'ledgerdash help'\n";
  return ledgerdash::kExitUsage;
}
