/*
 * Turns command words into a name-to-value map checked against a table of known options, and reads
 * values back as text or bounded integers. Parse stops at the first fault but keeps the options
 * stored before it, so a caller has to look at error() before relying on the rest. The same table
 * feeds the usage text.
 */
#include "app/cli/Options.h"

#include <charconv>

namespace ledgerdash {

Options Options::Parse(std::span<const char* const> args, std::span<const OptionInfo> known) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (!arg.starts_with("--") || arg.size() == 2) {
      options.error_ = "unexpected argument \"" + std::string(arg) + "\"";
      return options;
    }
    std::string_view name = arg.substr(2);
    std::optional<std::string_view> inlineValue;
    if (const std::size_t eq = name.find('='); eq != std::string_view::npos) {
      // Split at the first '=': --a=b=c gives the name a and the value b=c.
      inlineValue = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    const OptionInfo* option = nullptr;
    for (const OptionInfo& s : known) {
      if (s.name == name) option = &s;
    }
    if (!option) {
      options.error_ = "unknown option --" + std::string(name);
      return options;
    }
    if (options.values_.contains(name)) {
      options.error_ = "--" + std::string(name) + " is given twice";
      return options;
    }
    std::string value;
    if (option->takesValue()) {
      if (inlineValue) {
        value = *inlineValue;
      } else if (i + 1 < args.size() && !(option->valueOptional() && std::string_view(args[i + 1]).starts_with("--"))) {
        // A required value takes the next word whatever it looks like, even one starting with
        // "--"; only an optional value leaves such a word for the next round.
        value = args[++i];
      } else if (option->valueOptional()) {
        // Given without its value: an empty one.
      } else {
        options.error_ = "--" + std::string(name) + " needs a value";
        return options;
      }
    } else if (inlineValue) {
      options.error_ = "--" + std::string(name) + " takes no value";
      return options;
    }
    options.values_.emplace(std::string(name), std::move(value));
  }
  return options;
}

std::optional<std::string> Options::Value(std::string_view name) const {
  const auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::optional<long long> Options::Integer(std::string_view name, long long min, long long max,
                                          std::string& error) const {
  const auto text = Value(name);
  // An absent option gives nullopt with `error` untouched, a bad value gives nullopt with `error`
  // set, so the caller needs both.
  if (!text) return std::nullopt;
  long long value = 0;
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  // from_chars stops at the first character that does not fit, so 12x fails the end test; empty
  // text and overflow show up in ec.
  if (ec != std::errc() || end != text->data() + text->size() || value < min || value > max) {
    error = "--" + std::string(name) + " must be a whole number from " + std::to_string(min) + " to " +
            std::to_string(max) + ", not \"" + *text + "\"";
    return std::nullopt;
  }
  return value;
}

std::string DescribeOptions(std::span<const OptionInfo> known) {
  std::string out;
  for (const OptionInfo& s : known) {
    // Appended left to right: GCC 12 at -O3 takes a literal put in front of a string
    // (`"x" + str`) for an overflow and warns.
    std::string left = std::string("  --").append(s.name);
    if (s.takesValue()) left.append(" ").append(s.metavar);
    // Short entries are padded to 24 characters; the test keeps resize from cutting longer ones.
    if (left.size() < 24) left.resize(24, ' ');
    out.append(left).append(" ").append(s.help).append("\n");
  }
  return out;
}

}  // namespace ledgerdash
