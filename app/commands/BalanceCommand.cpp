#include <iostream>

#include "app/commands/Commands.h"
#include "app/commands/CommonOptions.h"

namespace ledgerdash {

int RunBalance(std::span<const char* const> args) {
  static constexpr OptionSpec kSpecs[] = {kContentOption, {"help", "", "show this text"}};
  const Options options = Options::Parse(args, kSpecs);
  if (!options.error().empty()) {
    PrintError("balance", options.error());
    return kExitUsage;
  }
  std::cout << "usage: ledgerdash balance [--content DIR]\n" << DescribeOptions(kSpecs);
  return kExitOk;
}

}  // namespace ledgerdash
