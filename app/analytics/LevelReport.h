#pragma once
// The level report: per level, how many players started, finished and failed it,
// the win rate, the median and 90th-percentile length, the retries before the first
// win, and the funnel of players reaching each level. Built from events, written as
// CSV and as one HTML file with inline SVG charts.
//
// Definitions (docs/analytics.md gives the same as SQL):
//   started / finished / failed  players with at least one such event for the level
//   win rate                     Level_finished events / (Level_finished + Level_fail)
//   median, p90 length           of the level's "Length" values, interpolated between
//                                neighbours (SQL's percentile_cont)
//   retries before first win     mean, over players who won the level, of their
//                                Level_fail events for it before their first win
//   reached                      started, as a share of every player in the data
// and, from "Wardrobe_buy", per item: how many were bought and the gold spent on them.
// The wardrobe's events are not a level's: they stay out of the funnel.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ledgerdash::analytics {

enum class EventKind : std::uint8_t { Start, Finished, Fail, Length };

// One event, its player and level as indices into the names below.
struct PlayEvent {
  std::uint32_t player = 0;
  std::uint32_t level = 0;
  EventKind kind = EventKind::Start;
  double length = 0;        // seconds, for Length
  std::uint64_t order = 0;  // the player's own order: "seq", else the line number
};

// One "Wardrobe_buy": the item's id and its price in gold.
struct Purchase {
  std::string item;
  std::uint64_t price = 0;
};

struct PlayLog {
  std::vector<std::string> players;
  std::vector<std::string> levels;
  std::vector<PlayEvent> events;
  std::vector<Purchase> purchases;
  std::size_t files = 0;
  std::size_t badLines = 0;    // not an event of the format: skipped
  std::size_t duplicates = 0;  // a (player, seq) seen before: skipped
  // Events that full queues on the devices dropped, by their "Events_dropped" counts.
  std::uint64_t droppedOnDevices = 0;

  // The reader's indexes.
  std::unordered_map<std::string, std::uint32_t> playerIndex;
  std::unordered_map<std::string, std::uint32_t> levelIndex;
  // (player, seq) pairs read: any seq, as the SQL's dedup takes any.
  struct Sent {
    std::uint32_t player;
    std::uint64_t seq;
    bool operator==(const Sent&) const = default;
  };
  struct SentHash {
    std::size_t operator()(const Sent& sent) const { return (sent.seq * 0x9e3779b97f4a7c15ULL) ^ sent.player; }
  };
  std::unordered_set<Sent, SentHash> seen;
  std::set<std::pair<std::string, std::uint64_t>> droppedSeen;  // of the counting events
};

// Adds the lines of one file. A line without "player" belongs to `fallbackPlayer`
// (a play-test's analytics.jsonl: one file, one player).
void AddLines(PlayLog& log, std::string_view text, const std::string& fallbackPlayer);
// Every *.jsonl file under `folder`: a collector's store or a play-test's files.
// Empty when the folder cannot be read, with `error` set.
PlayLog ReadFolder(const std::filesystem::path& folder, std::string& error);

struct LevelRow {
  std::string level;
  std::size_t started = 0;
  std::size_t finished = 0;
  std::size_t failed = 0;
  std::optional<double> winRate;
  std::optional<double> medianLength;
  std::optional<double> p90Length;
  std::optional<double> retriesBeforeFirstWin;
  double reached = 0;  // share of all players, 0 to 1
};

struct PurchaseRow {
  std::string item;
  std::uint64_t bought = 0;
  std::uint64_t gold = 0;
};

struct Report {
  std::size_t players = 0;
  std::size_t events = 0;
  std::vector<LevelRow> levels;        // by level number, then by name
  std::vector<PurchaseRow> purchases;  // most gold spent first, then by item
};

Report BuildReport(const PlayLog& log);
std::string ReportCsv(const Report& report);
// The purchases per item as CSV: item,bought,gold.
std::string PurchasesCsv(const Report& report);
std::string ReportHtml(const Report& report, std::string_view source);

}  // namespace ledgerdash::analytics
