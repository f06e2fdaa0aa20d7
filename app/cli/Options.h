#pragma once
// Strict command-line options: "--name value" or "--name=value" for options that
// take a value, "--name" for switches. Anything unknown is an error, so that a typo
// never runs with a default the user did not ask for. A metavar in brackets ("[STEPS]")
// makes the value optional: the next word is taken unless it is an option itself.
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ledgerdash {

struct OptionInfo {
  std::string_view name;     // without the leading "--"
  std::string_view metavar;  // what the value is ("DIR", "N"); empty for a switch
  std::string_view help;

  [[nodiscard]] bool takesValue() const { return !metavar.empty(); }
  [[nodiscard]] bool valueOptional() const { return metavar.starts_with('['); }
};

class Options {
 public:
  // Parses `args` (the words after the command). On a fault `error()` says why.
  static Options Parse(std::span<const char* const> args, std::span<const OptionInfo> known);

  [[nodiscard]] const std::string& error() const { return error_; }
  [[nodiscard]] bool Has(std::string_view name) const { return values_.contains(std::string(name)); }
  [[nodiscard]] std::optional<std::string> Value(std::string_view name) const;
  // The value as a whole number within [min, max]; an error names the option.
  [[nodiscard]] std::optional<long long> Integer(std::string_view name, long long min, long long max,
                                                 std::string& error) const;

 private:
  std::map<std::string, std::string, std::less<>> values_;
  std::string error_;
};

// "  --name VALUE   help" lines for a usage text.
std::string DescribeOptions(std::span<const OptionInfo> known);

}  // namespace ledgerdash
