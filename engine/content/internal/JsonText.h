#pragma once
// Where values stand in the text of a content file, for messages: the line of a value
// that a build found at fault, the value that a parser fault is in. Only messages use
// these, so they walk the text again rather than keep positions while parsing.
#include <cstddef>
#include <optional>
#include <string_view>

#include "engine/base/Trace.h"

namespace engine::content_text {

struct TextPlace {
  std::size_t line = 1;
  std::size_t column = 1;
};

// The line and column (both from 1) of the byte at `offset`.
TextPlace PlaceAt(std::string_view text, std::size_t offset);

// The path from `root` to the value at address `value`; none when it is not inside.
std::optional<Json::json_pointer> PathOf(const Json& root, const Json* value);

// Where the value at `path` starts in a JSON text with comments; none when the text
// does not hold it (or is not JSON up to there).
std::optional<std::size_t> OffsetOf(std::string_view text, const Json::json_pointer& path);

// The path of the value that starts at `offset`; none when no value starts there.
std::optional<Json::json_pointer> PathStartingAt(std::string_view text, std::size_t offset);

// The last character before `offset` that is neither space nor comment; '\0' when
// there is none.
char LastSignificantBefore(std::string_view text, std::size_t offset);

}  // namespace engine::content_text
