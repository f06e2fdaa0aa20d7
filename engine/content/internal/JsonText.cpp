#include "engine/content/internal/JsonText.h"

#include <string>
#include <utility>
#include <vector>

namespace engine::content_text {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

// Steps over spaces and comments from `i`.
std::size_t SkipSpace(std::string_view text, std::size_t i) {
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++i;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      i = text.find('\n', i);
      if (i == kNone) i = text.size();
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const std::size_t end = text.find("*/", i + 2);
      i = end == kNone ? text.size() : end + 2;
    } else {
      break;
    }
  }
  return i;
}

// Steps over the string that starts at `i` (a '"'), writing its text to `out` when
// given (escapes kept simple: the escaped character); kNone when it does not end.
std::size_t SkipString(std::string_view text, std::size_t i, std::string* out) {
  for (++i; i < text.size() && text[i] != '"'; ++i) {
    if (text[i] == '\\') ++i;
    if (out && i < text.size()) out->push_back(text[i]);
  }
  return i < text.size() ? i + 1 : kNone;
}

// Calls `visit(path, offset)` at the start of every value of the text, in text order,
// until it returns true; whether it did. Stops quietly where the text is no JSON.
template <class Visit>
bool Walk(std::string_view text, const Visit& visit) {
  struct Frame {
    bool object;
    std::size_t index;
  };
  std::vector<Frame> frames;
  Json::json_pointer path;
  std::size_t i = SkipSpace(text, 0);
  // A value starts at `i`; then the containers around it go on or close.
  while (i < text.size()) {
    if (visit(path, i)) return true;
    const char c = text[i];
    bool opened = false;
    if (c == '{' || c == '[') {
      frames.push_back({c == '{', 0});
      i = SkipSpace(text, i + 1);
      if (i < text.size() && text[i] == (c == '{' ? '}' : ']')) {
        frames.pop_back();
        ++i;
      } else {
        opened = true;
      }
    } else if (c == '"') {
      i = SkipString(text, i, nullptr);
      if (i == kNone) return false;
    } else {
      while (i < text.size() && std::string_view(",]} \t\r\n/").find(text[i]) == kNone) ++i;
    }
    if (!opened) {
      // After a value: the next member of its container, or the container's end.
      for (;;) {
        i = SkipSpace(text, i);
        if (frames.empty() || i >= text.size()) return false;
        if (text[i] == ',') {
          path.pop_back();
          ++frames.back().index;
          i = SkipSpace(text, i + 1);
          break;
        }
        if (text[i] != (frames.back().object ? '}' : ']')) return false;
        path.pop_back();
        frames.pop_back();
        ++i;
      }
    }
    // A member of the innermost container starts at `i`.
    if (frames.back().object) {
      if (i >= text.size() || text[i] != '"') return false;
      std::string key;
      i = SkipString(text, i, &key);
      if (i == kNone) return false;
      i = SkipSpace(text, i);
      if (i >= text.size() || text[i] != ':') return false;
      i = SkipSpace(text, i + 1);
      path.push_back(std::move(key));
    } else {
      path.push_back(std::to_string(frames.back().index));
    }
  }
  return false;
}

}  // namespace

TextPlace PlaceAt(std::string_view text, std::size_t offset) {
  TextPlace place;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++place.line;
      place.column = 1;
    } else {
      ++place.column;
    }
  }
  return place;
}

std::optional<Json::json_pointer> PathOf(const Json& root, const Json* value) {
  std::vector<std::pair<const Json*, Json::json_pointer>> pending{{&root, Json::json_pointer()}};
  while (!pending.empty()) {
    auto [at, path] = std::move(pending.back());
    pending.pop_back();
    if (at == value) return path;
    if (at->is_object()) {
      for (const auto& [key, member] : at->items()) pending.emplace_back(&member, path / key);
    } else if (at->is_array()) {
      for (std::size_t i = 0; i < at->size(); ++i) pending.emplace_back(&(*at)[i], path / i);
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> OffsetOf(std::string_view text, const Json::json_pointer& path) {
  std::optional<std::size_t> found;
  Walk(text, [&](const Json::json_pointer& at, std::size_t offset) {
    if (at != path) return false;
    found = offset;
    return true;
  });
  return found;
}

std::optional<Json::json_pointer> PathStartingAt(std::string_view text, std::size_t offset) {
  std::optional<Json::json_pointer> found;
  Walk(text, [&](const Json::json_pointer& at, std::size_t start) {
    if (start > offset) return true;
    if (start == offset) found = at;
    return start == offset;
  });
  return found;
}

char LastSignificantBefore(std::string_view text, std::size_t offset) {
  char last = '\0';
  for (std::size_t i = SkipSpace(text, 0); i < offset && i < text.size(); i = SkipSpace(text, i)) {
    if (text[i] == '"') {
      const std::size_t end = SkipString(text, i, nullptr);
      last = '"';
      if (end == kNone) break;
      i = end;
    } else {
      last = text[i++];
    }
  }
  return last;
}

}  // namespace engine::content_text
