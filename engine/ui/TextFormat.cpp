#include "engine/ui/TextFormat.h"

namespace engine::ui {

std::string FormatIndexed(std::string_view format, const std::vector<std::string>& arguments) {
  std::string out;
  out.reserve(format.size());
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if ((c == '{' || c == '}') && i + 1 < format.size() && format[i + 1] == c) {
      out += c;
      ++i;
      continue;
    }
    if (c == '{') {
      const std::size_t close = format.find('}', i);
      const std::string_view number = close == std::string_view::npos ? std::string_view() : format.substr(i + 1, close - i - 1);
      std::size_t index = 0;
      bool valid = !number.empty() && number.size() < 6;
      for (const char d : number) {
        if (d < '0' || d > '9') valid = false;
        index = index * 10 + static_cast<std::size_t>(d - '0');
      }
      if (valid && index < arguments.size()) {
        out += arguments[index];
        i = close;
        continue;
      }
    }
    out += c;
  }
  return out;
}

}  // namespace engine::ui
