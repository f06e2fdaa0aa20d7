#pragma once
// The analytics event format, as the device writes it to "analytics.jsonl" and as the
// sender posts it in batches to the collector. Pure checks, no input or output: the
// collector, the report and the fuzz target share them. The format's names and limits
// are the device's own (engine/device/AnalyticsFormat.h).
//
//   {"time": <game seconds>, "event": "Level_start"|"Level_finished"|"Level_fail"|"Level_length",
//    "params": {"Level": "<text>"[, "Length": "<text>"]}}
//   {"time": <game seconds>, "event": "Events_dropped", "params": {"Count": "<digits>"}}
// (a full queue on the device dropped that many of its oldest events)
//
// A sent event also carries "player" and "session" (32 lowercase hex), "version"
// (text), "platform" ("desktop" or "web") and "seq" (integer from 0 below 2^53, exact
// as a double). Its "Level" is a whole number from 1 (at most 2^31 - 1) and its "Length"
// a plain decimal number from 0: values that every reader of the store reads alike.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/device/AnalyticsFormat.h"

namespace ledgerdash::analytics {

using Json = nlohmann::ordered_json;

using engine::analytics::IsHexId;
using engine::analytics::kDroppedEvent;
using engine::analytics::kMaxBatchBytes;
using engine::analytics::kMaxBatchDepth;
using engine::analytics::kMaxBatchEvents;

// Checks the device's own fields of one event (time, event, params). Empty when
// well-formed, else one line that says what is wrong.
[[nodiscard]] std::string CheckDeviceEvent(const Json& event);
// Checks a sent event: the device's fields and the sender's.
[[nodiscard]] std::string CheckSentEvent(const Json& event);

// A batch as posted to /v1/batch: {"batch": "<id>", "events": [...]}.
struct Batch {
  std::string id;
  std::vector<Json> events;
};

struct BatchRead {
  enum class Status { Ok, Bad, TooLarge };
  Status status = Status::Bad;
  std::string error;  // one line, when not Ok
  Batch batch;
};

// Reads and checks a request body of at most `maxBytes` bytes: one JSON object (white
// space around it is fine) nested at most kMaxBatchDepth deep.
[[nodiscard]] BatchRead ReadBatch(std::string_view body, std::size_t maxBytes = kMaxBatchBytes);

}  // namespace ledgerdash::analytics
