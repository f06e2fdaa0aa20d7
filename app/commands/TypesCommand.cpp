// ledgerdash types: every content type with its fields, from the type registry.
#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/commands/Commands.h"
#include "app/commands/CommonOptions.h"
#include "app/commands/TypeReference.h"

namespace ledgerdash {

// Chooses one of the two layouts of the same reference and prints it. No content folder is read,
// so the command has no --content option and works without one.
int RunTypes(std::span<const char* const> args) {
  static constexpr OptionInfo kOptions[] = {
      {"markdown", "", "write the reference as Markdown tables (the form docs/content.md holds)"}, kHelpOption};
  const Options options = Options::Parse(args, kOptions);
  // Help is looked at before the parse error, so --help succeeds even beside an unknown option.
  if (options.Has("help")) {
    std::cout << "usage: ledgerdash types [--markdown]\n"
                 "Prints every type a content file can name, with its fields: what a value looks\n"
                 "like, the default, the values allowed and whether the field is required.\n"
              << DescribeOptions(kOptions);
    return kExitOk;
  }
  if (!options.error().empty()) {
    PrintUsageError("types", options.error());
    return kExitUsage;
  }
  // The whole text is built before the first character is printed.
  std::cout << (options.Has("markdown") ? TypeReferenceMarkdown() : TypeReferenceText());
  return kExitOk;
}

}  // namespace ledgerdash
