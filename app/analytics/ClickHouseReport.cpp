#include "app/analytics/ClickHouseReport.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace ledgerdash::analytics {

namespace {

// PERCENTILE_CONT over the sorted array `sorted` of `n` values, as the report
// interpolates: the value below the position plus the share of the step to the next.
std::string Percentile(const std::string& p) {
  const std::string position = p + " * (n - 1)";
  const std::string below = "sorted[toInt64(floor(" + position + ")) + 1]";
  const std::string above = "sorted[least(toInt64(floor(" + position + ")) + 2, n)]";
  return "if(n = 0, nan, " + below + " + (" + above + " - " + below + ") * (" + position + " - floor(" + position +
         ")))";
}

std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t from = 0;;) {
    const std::size_t tab = line.find('\t', from);
    fields.push_back(line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
    if (tab == std::string_view::npos) return fields;
    from = tab + 1;
  }
}

// TabSeparated escapes a text's backslash, tab, newline and a few more.
std::string Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    switch (const char c = text[++i]) {
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case '0': out += '\0'; break;
      default: out += c;
    }
  }
  return out;
}

bool ReadCount(std::string_view text, std::size_t& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// A figure, or none for ClickHouse's nan (and inf: no attempts, no lengths).
bool ReadFigure(std::string_view text, std::optional<double>& value) {
  if (text == "nan" || text == "-nan" || text == "inf" || text == "-inf" || text == "\\N") {
    value.reset();
    return true;
  }
  double number = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  value = number;
  return true;
}

}  // namespace

std::string ClickHouseFunnelSql(const std::string& table) {
  // "TABLE" and the percentiles are filled in below.
  std::string sql = R"(SELECT level, started, finished, failed, win_rate,
       MEDIAN AS median_length,
       P90 AS p90_length,
       retries_before_first_win,
       started / (SELECT uniqExact(player) FROM TABLE WHERE event != 'Events_dropped') AS reached
FROM (
  SELECT level,
         countIf(starts > 0) AS started,
         countIf(wins > 0) AS finished,
         countIf(fails > 0) AS failed,
         sum(wins) / (sum(wins) + sum(fails)) AS win_rate,
         arraySort(groupArrayArray(lengths)) AS sorted,
         toInt64(length(sorted)) AS n,
         avgIf(fails_before_win, wins > 0) AS retries_before_first_win
  FROM (
    -- the ends of a player's attempts in seq order: the fails before the first win
    SELECT level, starts, wins, fails, lengths,
           indexOf(arrayMap(e -> e.2, arraySort(ends)), 'Level_finished') - 1 AS fails_before_win
    FROM (
      SELECT player, level,
             countIf(event = 'Level_start') AS starts,
             countIf(event = 'Level_finished') AS wins,
             countIf(event = 'Level_fail') AS fails,
             groupArrayIf((seq, event), event IN ('Level_finished', 'Level_fail')) AS ends,
             groupArrayIf(length, event = 'Level_length') AS lengths
      FROM (
        -- each event once: the first copy received
        SELECT player, seq, argMin(event, received) AS event, argMin(level, received) AS level,
               argMin(length, received) AS length
        FROM TABLE GROUP BY player, seq
      )
      WHERE event != 'Events_dropped'
      GROUP BY player, level
    )
  )
  GROUP BY level
)
ORDER BY isNull(toInt64OrNull(level)), toInt64OrNull(level), level
)";
  const auto fill = [&sql](std::string_view name, const std::string& text) {
    for (std::size_t at; (at = sql.find(name)) != std::string::npos;) sql.replace(at, name.size(), text);
  };
  fill("MEDIAN", Percentile("0.5"));
  fill("P90", Percentile("0.9"));
  fill("TABLE", "`" + table + "`");
  return sql;
}

std::optional<Report> ReadClickHouseReport(ClickHouseTable& table, std::uint64_t& droppedOnDevices,
                                           std::string& error) {
  // Errors come as an HTTP error only if the answer waits for the query's end.
  const std::vector<std::string> settings = {"wait_end_of_query=1"};
  ClickHouseClient& client = table.client();
  const std::string from = "`" + table.table() + "`";
  // Each event once: its first copy received.
  const ClickHouseAnswer totals = client.Run(
      "SELECT uniqExactIf(player, event != 'Events_dropped'), countIf(event != 'Events_dropped'), "
      "sumIf(count, event = 'Events_dropped') FROM (SELECT player, argMin(event, received) AS event, "
      "argMin(count, received) AS count FROM " +
          from + " GROUP BY player, seq) FORMAT TSV",
      {}, settings);
  if (!totals.ok) {
    error = totals.error;
    return std::nullopt;
  }
  Report report;
  const std::vector<std::string_view> counts =
      SplitTabs(std::string_view(totals.body).substr(0, totals.body.find('\n')));
  std::size_t dropped = 0;
  if (counts.size() != 3 || !ReadCount(counts[0], report.players) || !ReadCount(counts[1], report.events) ||
      !ReadCount(counts[2], dropped)) {
    error = "ClickHouse answered totals the report cannot read: " + totals.body.substr(0, 80);
    return std::nullopt;
  }
  droppedOnDevices = dropped;
  const ClickHouseAnswer funnel = client.Run(ClickHouseFunnelSql(table.table()) + "FORMAT TSV", {}, settings);
  if (!funnel.ok) {
    error = funnel.error;
    return std::nullopt;
  }
  std::string_view rest = funnel.body;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    const std::vector<std::string_view> f = SplitTabs(line);
    LevelRow row;
    std::optional<double> reached;
    if (f.size() != 9 || !ReadCount(f[1], row.started) || !ReadCount(f[2], row.finished) ||
        !ReadCount(f[3], row.failed) || !ReadFigure(f[4], row.winRate) || !ReadFigure(f[5], row.medianLength) ||
        !ReadFigure(f[6], row.p90Length) || !ReadFigure(f[7], row.retriesBeforeFirstWin) ||
        !ReadFigure(f[8], reached)) {
      error = "ClickHouse answered a funnel row the report cannot read: " + std::string(line.substr(0, 80));
      return std::nullopt;
    }
    row.level = Unescape(f[0]);
    row.reached = reached.value_or(0);
    report.levels.push_back(std::move(row));
  }
  return report;
}

}  // namespace ledgerdash::analytics
