#pragma once
// The analytics wire format, defined once for the device that sends it and the
// collector that checks and stores it: the names of an event's fields, the events
// and their parameters, and the limits of a batch.
//
//   {"time": <game seconds>, "event": "<name>", "params": {"<param>": "<text>", ...},
//    "player", "session", "version", "platform", "seq"}
//   a batch: {"batch": "<id>", "events": [<event>, ...]}
//
// "player", "session" and a batch's id are 32 lowercase hex digits; "platform" is
// "desktop" or "web"; "seq" numbers the player's events from 0, below 2^53.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine::analytics {

// An event's fields.
inline constexpr std::string_view kTimeField = "time";
inline constexpr std::string_view kEventField = "event";
inline constexpr std::string_view kParamsField = "params";
inline constexpr std::string_view kPlayerField = "player";
inline constexpr std::string_view kSessionField = "session";
inline constexpr std::string_view kVersionField = "version";
inline constexpr std::string_view kPlatformField = "platform";
inline constexpr std::string_view kSeqField = "seq";
// The fields the device adds to every event it sends: who, with which build, where.
inline constexpr std::array<std::string_view, 4> kIdentityFields{kPlayerField, kSessionField, kVersionField,
                                                                 kPlatformField};
inline constexpr std::string_view kDesktopPlatform = "desktop";
inline constexpr std::string_view kWebPlatform = "web";

// Where and how a batch is posted: POST <collector><kBatchPath>, the key in this header.
inline constexpr std::string_view kBatchPath = "/v1/batch";
inline constexpr std::string_view kApiKeyHeader = "X-Api-Key";

// A batch's fields.
inline constexpr std::string_view kBatchField = "batch";
inline constexpr std::string_view kEventsField = "events";

// The events and their parameters.
inline constexpr std::string_view kLevelStartEvent = "Level_start";
inline constexpr std::string_view kLevelFinishedEvent = "Level_finished";
inline constexpr std::string_view kLevelFailEvent = "Level_fail";
inline constexpr std::string_view kLevelLengthEvent = "Level_length";
// The wardrobe's: opened (on a level), an item bought (with its price in gold), worn.
inline constexpr std::string_view kWardrobeOpenEvent = "Wardrobe_open";
inline constexpr std::string_view kWardrobeBuyEvent = "Wardrobe_buy";
inline constexpr std::string_view kWardrobeWearEvent = "Wardrobe_wear";
inline constexpr std::string_view kItemParam = "Item";
inline constexpr std::string_view kPriceParam = "Price";
// Written by the device's queue when its cap dropped events: not an event of a level.
inline constexpr std::string_view kDroppedEvent = "Events_dropped";
inline constexpr std::string_view kLevelParam = "Level";
inline constexpr std::string_view kLengthParam = "Length";
inline constexpr std::string_view kCountParam = "Count";

// An event name with the parameters it carries, all of them required.
struct EventKind {
  std::string_view name;
  std::array<std::string_view, 2> params;  // empty names unused
  [[nodiscard]] constexpr std::size_t paramCount() const { return params[1].empty() ? 1 : 2; }
};
inline constexpr std::array<EventKind, 8> kEventKinds{{
    {kLevelStartEvent, {kLevelParam, ""}},
    {kLevelFinishedEvent, {kLevelParam, ""}},
    {kLevelFailEvent, {kLevelParam, ""}},
    {kLevelLengthEvent, {kLevelParam, kLengthParam}},
    {kWardrobeOpenEvent, {kLevelParam, ""}},
    {kWardrobeBuyEvent, {kItemParam, kPriceParam}},
    {kWardrobeWearEvent, {kItemParam, ""}},
    {kDroppedEvent, {kCountParam, ""}},
}};
// The kind of an event name; nullptr for a name not of the format.
[[nodiscard]] const EventKind* FindEventKind(std::string_view name);

// A batch's limits: its body's bytes, its events, and objects and arrays within each
// other (a sent batch needs four).
inline constexpr std::size_t kMaxBatchBytes = 1024 * 1024;
inline constexpr std::size_t kMaxBatchEvents = 500;
inline constexpr std::size_t kMaxBatchDepth = 16;
// "seq" stays below this, where a double still holds every whole number.
inline constexpr std::uint64_t kSeqLimit = std::uint64_t{1} << 53;

// Batch, player and session ids: this many lowercase hex digits.
inline constexpr std::size_t kHexIdDigits = 32;
// True for exactly kHexIdDigits lowercase hex digits.
[[nodiscard]] bool IsHexId(std::string_view text);

}  // namespace engine::analytics
