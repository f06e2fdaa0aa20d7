/*
 * Checks a content folder and prints one line for each problem found, then the count. The folder
 * itself is tested first, so a wrong path is reported as a usage error and not as a problem in the
 * content.
 */
#include <iostream>

#include "app/commands/Commands.h"
#include "app/commands/CommonOptions.h"
#include "app/headless/HeadlessSession.h"
#include "app/validate/ContentValidator.h"
#include "engine/Engine.h"

namespace ledgerdash {

int RunValidate(std::span<const char* const> args) {
  static constexpr OptionInfo kOptions[] = {kContentOption, kHelpOption};
  const Options options = Options::Parse(args, kOptions);
  if (options.Has("help")) {
    std::cout << "usage: ledgerdash validate [--content DIR]\n"
                 "Reads and builds every file of the content folder, with the pictures it names, and\n"
                 "prints each problem with its file and object; exits 1 when there is one.\n"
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
  // Has no data folder, so no player's save is involved, and stays alive until the return, through
  // the whole validation.
  engine::Engine engine({.dataFolder = {}, .seed = 1, .logToStderr = false});
  const std::vector<ContentProblem> problems = ValidateContent(folder);
  for (const ContentProblem& p : problems) std::cout << p.file << ": " << p.message << '\n';
  if (problems.empty()) {
    std::cout << "content in " << folder.string() << ": no problems\n";
    return kExitOk;
  }
  std::cout << problems.size() << (problems.size() == 1 ? " problem\n" : " problems\n");
  // Problems in the content give kExitFault, while a bad option or folder gives kExitUsage, so a
  // script can tell the two apart.
  return kExitFault;
}

}  // namespace ledgerdash
