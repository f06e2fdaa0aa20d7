/*
 * Runs the content checks on one folder and turns their result into printed lines and an exit
 * code. Options and folder are checked first and end in kExitUsage when they are bad; after that
 * ValidateContent supplies the list of problems, which is printed in its order and counted.
 * Warnings alone still return kExitOk.
 */
#include <iostream>

#include "app/cli/FolderChecks.h"
#include "app/commands/Commands.h"
#include "app/commands/CommonOptions.h"
#include "app/validate/ContentValidator.h"
#include "engine/Engine.h"

namespace ledgerdash {

int RunValidate(std::span<const char* const> args) {
  static constexpr OptionInfo kOptions[] = {kContentOption, kHelpOption};
  const Options options = Options::Parse(args, kOptions);
  // Help is tested before the parse error, so a mistyped option next to --help still prints the
  // usage and returns kExitOk.
  if (options.Has("help")) {
    std::cout << "usage: ledgerdash validate [--content DIR]\n"
                 "Reads and builds every file of the content folder, with the pictures it names, and\n"
                 "prints each problem with its file and object; exits 1 when there is one. Levels are\n"
                 "checked against the level design rules; a rule only a designer can waive is a\n"
                 "warning, printed without failing.\n"
              << DescribeOptions(kOptions);
    return kExitOk;
  }
  if (!options.error().empty()) {
    PrintUsageError("validate", options.error());
    return kExitUsage;
  }
  const auto folder = ContentFolderOf(options);
  std::string error;
  if (!CheckContentFolder(folder, error)) {
    PrintError("validate", error);
    return kExitUsage;
  }
  engine::Engine engine({.dataFolder = {}, .seed = 1, .logToStderr = false});
  const std::vector<ContentProblem> problems = ValidateContent(folder);
  std::size_t faults = 0;
  for (const ContentProblem& p : problems) {
    std::cout << p.file << ": " << (p.warning ? "warning: " : "") << p.message << '\n';
    if (!p.warning) ++faults;
  }
  // What is not a fault is a warning: 5 problems with 3 faults leave 2 warnings, and the last line
  // reads "3 problems, 2 warnings".
  const std::size_t warnings = problems.size() - faults;
  const std::string warned =
      warnings == 0 ? "" : ", " + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
  if (faults == 0) {
    std::cout << "content in " << folder.string() << ": no problems" << warned << '\n';
    return kExitOk;
  }
  std::cout << faults << (faults == 1 ? " problem" : " problems") << warned << '\n';
  return kExitFault;
}

}  // namespace ledgerdash
