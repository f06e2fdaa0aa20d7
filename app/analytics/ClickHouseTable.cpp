/*
 * Turns stored event lines into rows of a ClickHouse table and sends them there. Prepare comes
 * first: it checks the names and creates what Insert writes to. After that a committed group
 * enters through Take, which parses each line, lets AppendEventRow keep or drop it, and hands the
 * joined rows to Insert as one request. Table and cluster names go into the SQL as plain text, so
 * the characters they may hold matter to the statements built here.
 */
#include "app/analytics/ClickHouseTable.h"

#include <charconv>
#include <cmath>

namespace ledgerdash::analytics {

namespace {

namespace format = engine::analytics;

// The columns, in the order of the rows AppendEventRow writes.
constexpr std::string_view kColumns =
    "player String, seq UInt64, event String, level String, length Float64, count UInt64, time Float64, "
    "session String, version String, platform String, batch String, received String, date Date";

// Takes 1 to 64 characters, not starting with a digit. With `dots`, '-' and '.' pass too:
// "events_2" passes either way, "eu-1.main" only with `dots`, "2events" in neither case. Quotes
// and backticks never pass, so a name cannot end the quoting around it in the SQL.
bool IsName(std::string_view name, bool dots) {
  if (name.empty() || name.size() > 64 || (name.front() >= '0' && name.front() <= '9')) return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    (dots && (c == '-' || c == '.'));
    if (!ok) return false;
  }
  return true;
}

// "Length" as the report reads it: a finite number of seconds from 0.
bool ParseSeconds(const std::string& text, double& seconds) {
  // from_chars stops at the first character it cannot use, so `end` must be the end of the text:
  // "12.5s" is refused. It also reads "inf" and "nan", which isfinite turns away.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(seconds) && seconds >= 0;
}

// A missing field and one that is not text both give "", so an optional field never costs the
// event its row.
std::string Text(const Json& event, std::string_view field) {
  const auto found = event.find(field);
  return found != event.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

std::string CheckClickHouseTarget(const ClickHouseTarget& target) {
  if (!IsName(target.table, false)) return "the table name \"" + target.table + "\" is not letters, digits and '_'";
  if (!target.cluster.empty() && !IsName(target.cluster, true)) {
    return "the cluster name \"" + target.cluster + "\" is not letters, digits, '_', '-' and '.'";
  }
  return {};
}

bool AppendEventRow(std::string& rows, const Json& event, std::string_view batch, std::string_view received,
                    std::string_view date) {
  // This has to run first: it proves that the event name, the params object and a numeric time are
  // there, and the const operator[] and get<double> below rely on that.
  if (!CheckDeviceEvent(event).empty()) return false;
  const auto player = event.find(format::kPlayerField);
  const auto seq = event.find(format::kSeqField);
  if (player == event.end() || !player->is_string() || seq == event.end() || !seq->is_number_unsigned()) return false;
  // A level event, or the count of events a full queue dropped: the table's columns
  // hold no wardrobe item, and its funnel reads levels only.
  const Json& name = event[format::kEventField];
  if (name == format::kWardrobeOpenEvent || name == format::kWardrobeBuyEvent || name == format::kWardrobeWearEvent)
    return false;
  const Json& params = event[format::kParamsField];
  const auto level = params.find(format::kLevelParam);
  double length = 0;
  std::uint64_t count = 0;
  // A dropped-events count needs no level but must have its count, so "12" gives a row with count
  // 12. Any other event that gets here must have a text level.
  if (name == kDroppedEvent) {
    const auto text = params.find(format::kCountParam);
    if (text == params.end() || !text->is_string()) return false;
    const std::string& digits = text->get_ref<const std::string&>();
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    if (ec != std::errc() || end != digits.data() + digits.size()) return false;
  } else if (level == params.end() || !level->is_string()) {
    return false;
  }
  // Only this event carries a length, such as "31.5" stored as 31.5; rows of other events keep 0.
  if (name == format::kLevelLengthEvent) {
    const auto text = params.find(format::kLengthParam);
    if (text == params.end() || !text->is_string() || !ParseSeconds(text->get<std::string>(), length)) return false;
  }
  // The keys are the column names of kColumns, and each row has the full set: a column added there
  // needs its key here. An event without a level gets "".
  const Json row = {{"player", *player},
                    {"seq", *seq},
                    {"event", name},
                    {"level", level != params.end() ? *level : Json("")},
                    {"length", length},
                    {"count", count},
                    {"time", event[format::kTimeField].get<double>()},
                    {"session", Text(event, format::kSessionField)},
                    {"version", Text(event, format::kVersionField)},
                    {"platform", Text(event, format::kPlatformField)},
                    {"batch", batch},
                    {"received", received},
                    {"date", date}};
  // Indent -1 keeps the row on one line, with line breaks inside strings escaped, as JSONEachRow
  // rows are split here by '\n'. The `replace` handler puts U+FFFD for invalid UTF-8, where the
  // default would throw.
  rows += row.dump(-1, ' ', false, Json::error_handler_t::replace);
  rows += '\n';
  return true;
}

// `client_` reads the url from `target_`, not from the moved parameter, so `target_` must stay
// declared before `client_` in the class.
ClickHouseTable::ClickHouseTable(ClickHouseTarget target) : target_(std::move(target)), client_(target_.url) {}

bool ClickHouseTable::Prepare(std::string& error) {
  if (error = CheckClickHouseTarget(target_); !error.empty()) return false;
  const std::string& table = target_.table;
  std::vector<std::string> statements;
  if (target_.cluster.empty()) {
    statements.push_back("CREATE TABLE IF NOT EXISTS `" + table + "` (" + std::string(kColumns) +
                         ") ENGINE = ReplacingMergeTree PARTITION BY toYYYYMM(date) ORDER BY (player, seq)");
  } else {
    const std::string onCluster = " ON CLUSTER `" + target_.cluster + "` ";
    // The local table comes first, because the Distributed one copies its columns with AS. For
    // table "events" this makes "events_local", then "events". A failed statement ends the loop,
    // and IF NOT EXISTS lets a later call go through the list again.
    statements.push_back("CREATE TABLE IF NOT EXISTS `" + table + "_local`" + onCluster + "(" + std::string(kColumns) +
                         ") ENGINE = ReplacingMergeTree PARTITION BY toYYYYMM(date) ORDER BY (player, seq)");
    statements.push_back("CREATE TABLE IF NOT EXISTS `" + table + "`" + onCluster + "AS `" + table +
                         "_local` ENGINE = Distributed('" + target_.cluster + "', currentDatabase(), '" + table +
                         "_local', cityHash64(player))");
  }
  for (const std::string& sql : statements) {
    // ON CLUSTER waits for every server to have run it, a bounded time.
    const ClickHouseAnswer answer = client_.Run(sql, {}, {"distributed_ddl_task_timeout=60"});
    if (!answer.ok) {
      error = "cannot make the table " + table + ": " + answer.error;
      return false;
    }
  }
  return true;
}

bool ClickHouseTable::Insert(std::string_view rows, std::string& error) {
  // A group whose events were all skipped ends here as a success, with no request sent.
  if (rows.empty()) return true;
  std::vector<std::string> settings;
  // A Distributed table's insert returns once every shard has its rows, not before.
  if (!target_.cluster.empty()) settings.push_back("insert_distributed_sync=1");
  const ClickHouseAnswer answer = client_.Run("INSERT INTO `" + target_.table + "` FORMAT JSONEachRow", rows, settings);
  if (!answer.ok) error = "cannot insert into " + target_.table + ": " + answer.error;
  return answer.ok;
}

std::string ClickHouseTable::Take(std::span<const GroupSink::Entry> group) {
  std::string rows;
  for (const GroupSink::Entry& entry : group) {
    for (std::string_view lines = entry.lines; !lines.empty();) {
      // A last line without '\n' gives npos: substr then takes the rest, and the step below
      // empties `lines`, which ends the loop.
      const std::size_t end = lines.find('\n');
      const Json event = Json::parse(lines.substr(0, end), nullptr, false);
      lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
      // A line that does not parse is a discarded value, not an exception, and is no object.
      // Neither it nor an event AppendEventRow refuses fails the group.
      if (event.is_object()) AppendEventRow(rows, event, entry.id, Text(event, "received"), entry.date);
    }
  }
  std::string error;
  return Insert(rows, error) ? std::string() : error;
}

}  // namespace ledgerdash::analytics
