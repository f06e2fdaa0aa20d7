/*
 * Checks event batches sent by clients and turns them into a Batch, or into a text that names the
 * first fault. ReadBatch goes from cheap to costly: size, nesting, JSON parse, batch fields, then
 * each event through CheckSentEvent. That one builds on CheckDeviceEvent, which tests the shape of
 * an event alone and is also used where events become table rows. In the checks an empty string
 * means no fault, and later steps read fields without testing them again because an earlier step
 * proved them.
 */
#include "app/analytics/EventFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace ledgerdash::analytics {

using namespace engine::analytics;

namespace {

// Keeps error lines short: a field named by a client is cut.
std::string Quote(std::string_view text) {
  constexpr std::size_t kMax = 40;
  std::string out;
  // Control characters and quotes become '?', so a client's text cannot break the line or close
  // the quotes around it.
  for (const char c : text.substr(0, kMax)) out += (static_cast<unsigned char>(c) < 0x20 || c == '"') ? '?' : c;
  return "\"" + out + (text.size() > kMax ? "...\"" : "\"");
}

bool IsText(const Json& value) { return value.is_string(); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "7", "31.5", "1e-05": digits, a fraction, an exponent, as std::to_chars writes a
// length. No sign, space, "inf" or hex, which SQL casts and from_chars read apart.
bool IsPlainLength(std::string_view text) {
  std::size_t i = 0;
  // Moves `i` past a run of digits and tells whether there was at least one. Each part of the
  // number uses it, so "3.", ".5" and "1e" are refused.
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    return i > from;
  };
  if (!digits()) return false;
  if (i < text.size() && text[i] == '.' && (++i, !digits())) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return false;
  }
  if (i != text.size()) return false;
  double value = 0;
  // The grammar alone lets "1e999" through; the conversion finds that it does not fit a double.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// "1" to "2147483647", no leading zero: the level number every reader sorts alike.
bool IsLevelNumber(std::string_view text) {
  // Ten digits at most keep the sum below far under the 64-bit limit, so the loop cannot overflow.
  // "2147483648" has ten digits, passes here and fails the last comparison.
  if (text.empty() || text.size() > 10 || text.front() == '0') return false;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (!IsDigit(c)) return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value <= 2147483647;
}

// The deepest nesting of objects and arrays, counted on the bytes without recursion,
// or a fault: a NUL byte, which nlohmann takes for the end of the text. Strings are
// skipped as JSON reads them, so for any text nlohmann reads this is its depth.
std::string CheckShape(std::string_view body) {
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '\0') return "the batch holds a NUL byte";
    if (inString) {
      // Skips the escaped character, so that \" does not end the string. Brackets inside strings
      // are not counted.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      // Counts first, then compares: exactly kMaxBatchDepth levels pass and one more is refused.
      if (++depth > kMaxBatchDepth)
        return "the batch is nested deeper than " + std::to_string(kMaxBatchDepth) + " levels";
    } else if ((c == '}' || c == ']') && depth > 0) {
      --depth;
    }
  }
  return {};
}

// A count as the device writes it: decimal digits, not starting with 0.
bool IsCount(std::string_view text) {
  // Eighteen digits always fit a uint64, so AppendEventRow can convert the count without overflow.
  // "0" and "007" are refused.
  return !text.empty() && text.size() <= 18 && text.front() != '0' &&
         text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A price in gold as the game writes it: "0", or digits not starting with 0.
bool IsPrice(std::string_view text) { return text == "0" || IsCount(text); }

}  // namespace

// Checks the fields the device itself writes, in an order where each test makes the next one
// valid: an object, a number for the time, a known name, then params. It says nothing about
// player, session or seq, so callers that need those must test them on their own.
std::string CheckDeviceEvent(const Json& event) {
  if (!event.is_object()) return "an event is not an object";
  const auto time = event.find(kTimeField);
  if (time == event.end() || !time->is_number()) return "an event has no number " + Quote(kTimeField);
  const auto name = event.find(kEventField);
  if (name == event.end() || !IsText(*name)) return "an event has no text " + Quote(kEventField);
  const EventKind* kind = FindEventKind(name->get_ref<const std::string&>());
  if (kind == nullptr) return "unknown event " + Quote(name->get_ref<const std::string&>());
  const auto params = event.find(kParamsField);
  if (params == event.end() || !params->is_object()) {
    return "event " + Quote(kind->name) + " has no object " + Quote(kParamsField);
  }
  // Equal size plus every expected name found means exactly these params: with two expected, a
  // third fails on size and a misspelt one on the lookup.
  bool fits = params->size() == kind->paramCount();
  std::string names;
  for (std::size_t i = 0; i < kind->paramCount(); ++i) {
    const auto param = params->find(std::string(kind->params[i]));
    fits = fits && param != params->end() && IsText(*param);
    // Goes on after a misfit, so that the error lists every expected name, joined as "A" and "B".
    names += (i > 0 ? " and \"" : "\"") + std::string(kind->params[i]) + "\"";
  }
  if (!fits) return "event " + Quote(kind->name) + " needs the text params " + names + " and no others";
  if (kind->name == kDroppedEvent && !IsCount(params->find(kCountParam)->get_ref<const std::string&>())) {
    return "event " + Quote(kind->name) + " needs a " + Quote(kCountParam) + " of digits from 1";
  }
  return {};
}

// Adds to the device's checks the ids, version, platform and seq, and then the values of the
// params. The params are checked by presence, not by event name, so a new event that reuses one of
// these params gets the same rule.
std::string CheckSentEvent(const Json& event) {
  if (std::string fault = CheckDeviceEvent(event); !fault.empty()) return fault;
  for (const std::string_view id : {kPlayerField, kSessionField}) {
    const auto field = event.find(id);
    if (field == event.end() || !IsText(*field) || !IsHexId(field->get_ref<const std::string&>())) {
      return "an event's " + Quote(id) + " is not " + std::to_string(kHexIdDigits) + " lowercase hex digits";
    }
  }
  const auto version = event.find(kVersionField);
  if (version == event.end() || !IsText(*version)) return "an event has no text " + Quote(kVersionField);
  const auto platform = event.find(kPlatformField);
  // Compared as Json values: a platform that is not text simply equals neither, without a type
  // test.
  if (platform == event.end() || !(*platform == kDesktopPlatform || *platform == kWebPlatform)) {
    return "an event's " + Quote(kPlatformField) + " is not " + Quote(kDesktopPlatform) + " or " + Quote(kWebPlatform);
  }
  const auto seq = event.find(kSeqField);
  // The parser stores whole numbers from 0 as unsigned; the signed case admits a value set in
  // code. 5.0 is a float and is refused.
  if (seq == event.end() ||
      !(seq->is_number_unsigned() || (seq->is_number_integer() && seq->get<std::int64_t>() >= 0))) {
    return "an event's " + Quote(kSeqField) + " is not a whole number from 0";
  }
  // Below 2^53 a double holds every whole number exactly, so readers that keep numbers as doubles
  // do not mix up two seqs.
  if (seq->get<std::uint64_t>() >= kSeqLimit) return "an event's " + Quote(kSeqField) + " is 2^53 or more";
  const std::string& name = event.find(kEventField)->get_ref<const std::string&>();
  if (name == kDroppedEvent) return {};  // its Count was checked with the device's fields
  const Json& params = *event.find(kParamsField);
  if (const auto level = params.find(kLevelParam); level != params.end()) {
    const std::string& text = level->get_ref<const std::string&>();
    if (!IsLevelNumber(text))
      return "event " + Quote(name) + ": " + Quote(kLevelParam) + " " + Quote(text) + " is not a whole number from 1";
  }
  if (const auto item = params.find(kItemParam); item != params.end() && item->get_ref<const std::string&>().empty()) {
    return "event " + Quote(name) + ": " + Quote(kItemParam) + " is empty";
  }
  if (const auto price = params.find(kPriceParam); price != params.end()) {
    const std::string& text = price->get_ref<const std::string&>();
    if (!IsPrice(text))
      return "event " + Quote(name) + ": " + Quote(kPriceParam) + " " + Quote(text) + " is not a whole number from 0";
  }
  if (const auto length = params.find(kLengthParam); length != params.end()) {
    const std::string& text = length->get_ref<const std::string&>();
    if (!IsPlainLength(text))
      return "event " + Quote(name) + ": " + Quote(kLengthParam) + " " + Quote(text) + " is not a finite number from 0";
  }
  return {};
}

BatchRead ReadBatch(std::string_view body, std::size_t maxBytes) {
  BatchRead read;
  // Comes before anything reads the body, so an oversized one costs no scan or parse.
  if (body.size() > maxBytes) {
    read.status = BatchRead::Status::TooLarge;
    read.error = "the batch is larger than " + std::to_string(maxBytes) + " bytes";
    return read;
  }
  // The returns from here on set only `error` and leave `status` as constructed; Ok is set at the
  // very end.
  if (std::string fault = CheckShape(body); !fault.empty()) {
    read.error = std::move(fault);
    return read;
  }
  // With exceptions off, a syntax error gives a discarded value, tested next.
  Json json = Json::parse(body, nullptr, false);
  if (json.is_discarded()) {
    read.error = "the batch is not JSON";
    return read;
  }
  if (!json.is_object()) {
    read.error = "the batch is not a JSON object";
    return read;
  }
  const auto id = json.find(kBatchField);
  if (id == json.end() || !id->is_string() || !IsHexId(id->get_ref<const std::string&>())) {
    read.error =
        "the batch's " + Quote(kBatchField) + " is not " + std::to_string(kHexIdDigits) + " lowercase hex digits";
    return read;
  }
  const auto events = json.find(kEventsField);
  if (events == json.end() || !events->is_array()) {
    read.error = "the batch has no array " + Quote(kEventsField);
    return read;
  }
  if (events->size() > kMaxBatchEvents) {
    read.error = "the batch has more than " + std::to_string(kMaxBatchEvents) + " events";
    return read;
  }
  // One bad event refuses the whole batch, so nothing is stored in part. The index in the error
  // counts from 0. An empty array passes and gives a batch without events.
  for (std::size_t i = 0; i < events->size(); ++i) {
    if (std::string fault = CheckSentEvent((*events)[i]); !fault.empty()) {
      read.error = "event " + std::to_string(i) + ": " + fault;
      return read;
    }
  }
  read.batch.id = id->get<std::string>();
  read.batch.events.reserve(events->size());
  // Moves the events out of the parsed document, which is not read after this; the id was copied
  // before.
  for (Json& event : *events) read.batch.events.push_back(std::move(event));
  read.status = BatchRead::Status::Ok;
  return read;
}

}  // namespace ledgerdash::analytics
