#pragma once
// A quick reader for what content files hold: ASCII text with the escapes \" \\ \/
// \b \f \n \r \t, and comments. For such text it gives what nlohmann's parser gives
// (with comments ignored), value for value, type for type and key order for key order;
// for any other text (a fault, a byte above 127, a \u escape, a number beyond a
// double's range) it gives up, and the caller parses with nlohmann, whose messages
// name the fault.
#include <string_view>

#include "engine/base/Trace.h"

namespace engine {

// True with `out` set when the text is read; false when the text is left to nlohmann
// (`out` is then unspecified).
bool ReadPlainJson(std::string_view text, Json& out);

// Whether two documents are the same: the same types (an unsigned number is not a
// signed one), the same keys in the same order, floats bit for bit.
bool SameJson(const Json& a, const Json& b);

}  // namespace engine
