/*
 * Turns stored event lines into per-level and per-item figures and writes them as CSV and HTML.
 * ReadFolder gathers the files in a fixed order and passes each one's text to AddLines, which
 * checks every line and appends to one PlayLog. The log's index maps and seen-sets live across
 * files, so a player, a level or a repeated event is recognised wherever it turns up again.
 * BuildReport then reads the finished log without changing it, and the three writers only format
 * the Report it returns.
 */
#include "app/analytics/LevelReport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "app/analytics/EventFormat.h"

namespace ledgerdash::analytics {

namespace fs = std::filesystem;
namespace format = engine::analytics;

namespace {

// The index and the list grow together, so a name's number is its position in `names`. With "3",
// "7", "3" coming in, the answers are 0, 1, 0.
std::uint32_t Intern(std::unordered_map<std::string, std::uint32_t>& index, std::vector<std::string>& names,
                     const std::string& name) {
  const auto [it, added] = index.try_emplace(name, static_cast<std::uint32_t>(names.size()));
  if (added) names.push_back(name);
  return it->second;
}

// The whole text must be a number: "12.5" gives 12.5, while "12.5s", "" and "-1" give nothing.
// from_chars also accepts "inf" and "nan", hence the isfinite test.
std::optional<double> ParseSeconds(const std::string& text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0) return std::nullopt;
  return value;
}

// Linear interpolation between the closest ranks of sorted values.
double Percentile(const std::vector<double>& sorted, double p) {
  // `sorted` must not be empty, or size() - 1 wraps around. For {10, 20, 40, 80} and p = 0.9 the
  // position is 2.7, so the result lies 0.7 of the way from 40 to 80: 68.
  const double position = p * static_cast<double>(sorted.size() - 1);
  const auto below = static_cast<std::size_t>(std::floor(position));
  // At p = 1, or with a single value, `below` is already the last index; the bound keeps `above`
  // inside the vector.
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  return sorted[below] + (sorted[above] - sorted[below]) * (position - static_cast<double>(below));
}

// Level numbers in numeric order, then other names in text order.
bool LevelBefore(const std::string& a, const std::string& b) {
  // Only text that is an integer to its last character counts as a number. "12a" is a name, and so
  // is a number too large for long long.
  const auto number = [](const std::string& s) -> std::optional<long long> {
    long long n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return n;
  };
  const auto na = number(a), nb = number(b);
  // "7" and "07" are equal as numbers; comparing their text as well keeps the order the same on
  // every run.
  if (na && nb) return *na != *nb ? *na < *nb : a < b;
  if (na.has_value() != nb.has_value()) return na.has_value();
  return a < b;
}

// A missing value becomes empty text, which leaves a blank cell in the tables. Trailing zeros go:
// 0.5 at 4 decimals is printed as "0.5000" and returned as "0.5", and 3 comes back as "3".
std::string Number(std::optional<double> value, int decimals) {
  if (!value) return {};
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, *value);
  std::string s = text;
  // Without a decimal point the zeros carry value: stripping them would turn "100" into "1".
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

// An apostrophe passes unchanged, so an attribute filled with this text has to stand in double
// quotes, as aria-label does below.
std::string Escape(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Quotes a field only when it holds a comma, a quote or a line feed, and doubles the quotes
// inside: a"b becomes "a""b".
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string out = "\"";
  for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// `value` sets the bar's length and `text` is printed at its end, so a missing figure can have an
// empty bar and still say that it is missing.
struct Bar {
  std::string label;
  double value;
  std::string text;
};

// A horizontal bar chart; `scale` is the value of a full bar.
std::string BarChart(const std::string& title, const std::vector<Bar>& bars, double scale, const char* colour) {
  // Pixels. Labels end 6 left of x = 90, full bars reach 510, and the 80 added to the width leave
  // room for the text after a full bar. Three bars make a height of 28 + 3 * 22 + 8 = 102.
  constexpr int kLabel = 90, kWidth = 420, kRow = 22, kTop = 28;
  const int height = kTop + static_cast<int>(bars.size()) * kRow + 8;
  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kLabel + kWidth + 80 << "\" height=\"" << height
      << "\" role=\"img\" aria-label=\"" << Escape(title) << "\">\n"
      << "<text x=\"0\" y=\"18\" font-weight=\"bold\">" << Escape(title) << "</text>\n";
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const int y = kTop + static_cast<int>(i) * kRow;
    // A scale of 0 occurs when there is no data; the bars then have no width instead of dividing
    // by zero.
    const double share = scale > 0 ? std::clamp(bars[i].value / scale, 0.0, 1.0) : 0.0;
    svg << "<text x=\"" << kLabel - 6 << "\" y=\"" << y + 15 << "\" text-anchor=\"end\">" << Escape(bars[i].label)
        << "</text>"
        << "<rect x=\"" << kLabel << "\" y=\"" << y + 3 << "\" width=\"" << Number(share * kWidth, 1) << "\" height=\""
        << kRow - 6 << "\" fill=\"" << colour << "\"/>"
        << "<text x=\"" << Number(kLabel + share * kWidth, 1) << "\" dx=\"4\" y=\"" << y + 15 << "\">"
        << Escape(bars[i].text) << "</text>\n";
  }
  svg << "</svg>\n";
  return svg.str();
}

}  // namespace

// Each line passes the steps in a set order: format check, dropped-event count, duplicate check,
// wardrobe events, level events. A line that fails a step is counted and skipped, and the rest of
// the text is still read.
void AddLines(PlayLog& log, std::string_view text, const std::string& fallbackPlayer) {
  std::uint64_t lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // The last line may lack its line feed; `end` is then npos and the whole remainder is
    // consumed, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    // With exceptions off, broken JSON comes back as a discarded value, so one torn line does not
    // stop the reading.
    const Json event = Json::parse(line, nullptr, false);
    if (event.is_discarded() || !CheckDeviceEvent(event).empty()) {
      ++log.badLines;
      continue;
    }
    const auto player = event.find(format::kPlayerField);
    const bool hasPlayer = player != event.end() && player->is_string();
    const std::string& name = event[format::kEventField].get_ref<const std::string&>();
    const Json& params = event[format::kParamsField];
    if (name == kDroppedEvent) {
      // Not a level's event: counted apart (once per event), and no player by itself.
      const auto seq = event.find(format::kSeqField);
      // Without both a player and a seq a repeat cannot be recognised, so such an event counts
      // each time. The key holds the player's name, because interning it would add the player to
      // the log.
      const bool repeated = hasPlayer && seq != event.end() && seq->is_number_unsigned() &&
                            !log.droppedSeen.emplace(player->get<std::string>(), seq->get<std::uint64_t>()).second;
      if (!repeated) log.droppedOnDevices += std::stoull(params[format::kCountParam].get<std::string>());
      continue;
    }
    PlayEvent e;
    e.player = Intern(log.playerIndex, log.players, hasPlayer ? player->get_ref<const std::string&>() : fallbackPlayer);
    // Blank and bad lines advance this number too, which does no harm: only the rising order
    // matters.
    e.order = lineNumber;
    // A seq counts only beside a player's own name. One written as -1 or 5.0 is not an unsigned
    // integer, so that event keeps its line number and is not checked for repeats.
    if (const auto seq = event.find(format::kSeqField); hasPlayer && seq != event.end() && seq->is_number_unsigned()) {
      e.order = seq->get<std::uint64_t>();
      // A batch stored twice (two collectors, or a store merged by hand) counts once.
      if (!log.seen.insert({e.player, e.order}).second) {
        ++log.duplicates;
        continue;
      }
    }
    if (name == format::kWardrobeBuyEvent) {
      std::uint64_t price = 0;
      const std::string& text = params[format::kPriceParam].get_ref<const std::string&>();
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), price);
      // A sign, trailing text or a price beyond 64 bits makes the line a bad one, so a partly read
      // number never enters the gold total.
      if (ec != std::errc() || end != text.data() + text.size()) {
        ++log.badLines;
        continue;
      }
      // The buyer is not kept, so a player who has only purchases is missing from the report's
      // player count.
      log.purchases.push_back({params[format::kItemParam].get<std::string>(), price});
      continue;
    }
    if (name == format::kWardrobeOpenEvent || name == format::kWardrobeWearEvent) continue;  // not a level's
    // The level gets its number before its length is parsed, so it has a row in the report even if
    // that length is then rejected.
    e.level = Intern(log.levelIndex, log.levels, params[format::kLevelParam].get<std::string>());
    if (name == format::kLevelStartEvent) e.kind = EventKind::Start;
    else if (name == format::kLevelFinishedEvent) e.kind = EventKind::Finished;
    else if (name == format::kLevelFailEvent) e.kind = EventKind::Fail;
    else {
      // Every name not matched above is treated as a length, so a new kind of event needs its own
      // branch before this one.
      e.kind = EventKind::Length;
      const std::optional<double> seconds = ParseSeconds(params[format::kLengthParam].get<std::string>());
      if (!seconds) {
        ++log.badLines;
        continue;
      }
      e.length = *seconds;
    }
    log.events.push_back(e);
  }
}

PlayLog ReadFolder(const fs::path& folder, std::string& error) {
  PlayLog log;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    error = folder.string() + " is not a folder";
    return log;
  }
  std::vector<fs::path> files;
  // On a fault increment sets `ec` and ends the loop, so the test after it is what tells a failed
  // walk from a finished one.
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_directory() && it->path().filename().string().starts_with("_")) {
      it.disable_recursion_pending();  // the collector's own records
      continue;
    }
    if (it->is_regular_file() && it->path().extension() == ".jsonl") files.push_back(it->path());
  }
  if (ec) {
    error = "cannot read " + folder.string() + ": " + ec.message();
    return log;
  }
  // A folder is listed in no particular order. Sorting fixes the players' numbers and which copy
  // of a repeated event is kept.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The path relative to the folder names the player, so files of the same name in two
    // subfolders stay two players.
    AddLines(log, text, fs::relative(file, folder, ec).string());
    ++log.files;
  }
  return log;
}

// Sorts the events by player, tallies them per level in one pass, then turns the tallies into
// rows.
Report BuildReport(const PlayLog& log) {
  Report report;
  report.events = log.events.size();
  // Each player's events in their own order.
  std::vector<std::uint32_t> order(log.events.size());
  // The log is const, so indices are sorted in place of the events.
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const PlayEvent &x = log.events[a], &y = log.events[b];
    return x.player != y.player ? x.player < y.player : x.order < y.order;
  });

  // The sets count a player once per level, while wins and losses count every event. `retries` is
  // a sum over the winners until the rows are made.
  struct Tally {
    std::unordered_set<std::uint32_t> started, finished, failed;
    std::size_t wins = 0, losses = 0;
    std::vector<double> lengths;
    double retries = 0;
  };
  std::vector<Tally> tallies(log.levels.size());
  std::unordered_set<std::uint32_t> players;
  // Per (player, level) while one player's events pass: fails so far, and whether won.
  std::map<std::uint32_t, std::pair<std::size_t, bool>> progress;
  std::uint32_t current = UINT32_MAX;
  for (const std::uint32_t i : order) {
    const PlayEvent& e = log.events[i];
    // Clearing is right only because the sort put each player's events side by side; otherwise a
    // player's earlier fails would be lost.
    if (e.player != current) {
      progress.clear();
      current = e.player;
    }
    players.insert(e.player);
    Tally& t = tallies[e.level];
    // A level new to this player starts at no fails and not won. Fail, Fail, Finished, Fail,
    // Finished then adds 2 retries, 2 wins and 3 losses: the fail after the first win counts in
    // the win rate but not in the retries.
    auto& [fails, won] = progress[e.level];
    switch (e.kind) {
      case EventKind::Start: t.started.insert(e.player); break;
      case EventKind::Fail:
        t.failed.insert(e.player);
        ++t.losses;
        if (!won) ++fails;
        break;
      case EventKind::Finished:
        if (!won) {
          won = true;
          t.retries += static_cast<double>(fails);
        }
        t.finished.insert(e.player);
        ++t.wins;
        break;
      case EventKind::Length: t.lengths.push_back(e.length); break;
    }
  }
  report.players = players.size();

  // The map yields items in text order, and the stable sort below keeps that order among items
  // with equal gold.
  std::map<std::string, PurchaseRow> bought;
  for (const Purchase& purchase : log.purchases) {
    PurchaseRow& row = bought[purchase.item];
    row.item = purchase.item;
    ++row.bought;
    row.gold += purchase.price;
  }
  for (auto& [item, row] : bought) report.purchases.push_back(std::move(row));
  std::stable_sort(report.purchases.begin(), report.purchases.end(),
                   [](const PurchaseRow& a, const PurchaseRow& b) { return a.gold > b.gold; });

  std::vector<std::uint32_t> levels(log.levels.size());
  for (std::uint32_t i = 0; i < levels.size(); ++i) levels[i] = i;
  std::sort(levels.begin(), levels.end(),
            [&](std::uint32_t a, std::uint32_t b) { return LevelBefore(log.levels[a], log.levels[b]); });
  for (const std::uint32_t level : levels) {
    Tally& t = tallies[level];
    LevelRow row;
    row.level = log.levels[level];
    row.started = t.started.size();
    row.finished = t.finished.size();
    row.failed = t.failed.size();
    // A level with no ended attempt keeps an empty rate, which is different from a rate of 0.
    if (t.wins + t.losses > 0) row.winRate = static_cast<double>(t.wins) / static_cast<double>(t.wins + t.losses);
    if (!t.lengths.empty()) {
      std::sort(t.lengths.begin(), t.lengths.end());
      row.medianLength = Percentile(t.lengths, 0.5);
      row.p90Length = Percentile(t.lengths, 0.9);
    }
    // Each player in `finished` added to the sum exactly once, so the divisor fits. Winners at the
    // first try add 0: retries of 3 and 0 average 1.5.
    if (row.finished > 0) row.retriesBeforeFirstWin = t.retries / static_cast<double>(row.finished);
    // Levels can exist without a single kept event, when their lengths were all rejected; the
    // player count is then 0.
    row.reached = report.players > 0 ? static_cast<double>(row.started) / static_cast<double>(report.players) : 0.0;
    report.levels.push_back(std::move(row));
  }
  return report;
}

std::string ReportCsv(const Report& report) {
  // The columns must stay in the order of the fields joined below. Rates are fractions here, 0.25
  // and not 25%, and a missing figure is an empty field.
  std::string csv =
      "level,started,finished,failed,win_rate,median_length,p90_length,retries_before_first_win,reached\n";
  for (const LevelRow& row : report.levels) {
    csv += CsvField(row.level) + "," + std::to_string(row.started) + "," + std::to_string(row.finished) + "," +
           std::to_string(row.failed) + "," + Number(row.winRate, 4) + "," + Number(row.medianLength, 3) + "," +
           Number(row.p90Length, 3) + "," + Number(row.retriesBeforeFirstWin, 3) + "," + Number(row.reached, 4) + "\n";
  }
  return csv;
}

std::string PurchasesCsv(const Report& report) {
  std::string csv = "item,bought,gold\n";
  for (const PurchaseRow& row : report.purchases)
    csv += CsvField(row.item) + "," + std::to_string(row.bought) + "," + std::to_string(row.gold) + "\n";
  return csv;
}

std::string ReportHtml(const Report& report, std::string_view source) {
  std::vector<Bar> funnel, wins, median, p90;
  // The longest 90th percentile scales both length charts, so their bars can be compared. A median
  // never exceeds its level's 90th percentile, so it fits too.
  double longest = 0;
  for (const LevelRow& row : report.levels) {
    const std::string label = "Level " + row.level;
    funnel.push_back({label, static_cast<double>(row.started),
                      std::to_string(row.started) + " (" + Number(row.reached * 100, 1) + "%)"});
    // A level without a result and one that was never won both draw an empty bar; the text tells
    // them apart.
    wins.push_back({label, row.winRate.value_or(0), row.winRate ? Number(*row.winRate * 100, 1) + "%" : "no result"});
    median.push_back(
        {label, row.medianLength.value_or(0), row.medianLength ? Number(row.medianLength, 1) + " s" : "-"});
    p90.push_back({label, row.p90Length.value_or(0), row.p90Length ? Number(row.p90Length, 1) + " s" : "-"});
    longest = std::max(longest, row.p90Length.value_or(0));
  }
  std::ostringstream html;
  html << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Ledger Dash: levels</title>\n"
       << "<style>body{font:14px sans-serif;margin:2em;color:#222}table{border-collapse:collapse;margin:1em 0}"
       << "th,td{border:1px solid #ccc;padding:4px "
          "8px;text-align:right}th{background:#f2f2f2}td:first-child{text-align:left}"
       << "svg{display:block;margin:1.5em 0;font:12px sans-serif}</style></head><body>\n"
       << "<h1>Levels</h1>\n<p>" << report.players << " players, " << report.events << " events, from "
       << Escape(source)
       << ".</p>\n<table>\n<tr><th>Level</th><th>Started</th><th>Finished</th><th>Failed</th><th>Win rate</th>"
       << "<th>Median length (s)</th><th>90th percentile length (s)</th><th>Retries before first "
          "win</th><th>Reached</th></tr>\n";
  for (const LevelRow& row : report.levels) {
    html << "<tr><td>" << Escape(row.level) << "</td><td>" << row.started << "</td><td>" << row.finished << "</td><td>"
         << row.failed << "</td><td>" << (row.winRate ? Number(*row.winRate * 100, 1) + "%" : "") << "</td><td>"
         << Number(row.medianLength, 1) << "</td><td>" << Number(row.p90Length, 1) << "</td><td>"
         << Number(row.retriesBeforeFirstWin, 2) << "</td><td>" << Number(row.reached * 100, 1) << "%</td></tr>\n";
  }
  html << "</table>\n";
  if (!report.purchases.empty()) {
    html << "<h2>Wardrobe</h2>\n<table>\n<tr><th>Item</th><th>Bought</th><th>Gold spent</th></tr>\n";
    for (const PurchaseRow& row : report.purchases)
      html << "<tr><td>" << Escape(row.item) << "</td><td>" << row.bought << "</td><td>" << row.gold << "</td></tr>\n";
    html << "</table>\n";
  }
  // A full funnel bar stands for all players, so its length agrees with the percentage printed
  // beside it.
  html << BarChart("Players reaching each level", funnel, static_cast<double>(report.players), "#3b7dd8")
       << BarChart("Win rate (wins per ended attempt)", wins, 1.0, "#3a9d5d")
       << BarChart("Median length", median, longest, "#d89b3b")
       << BarChart("90th percentile length", p90, longest, "#c8553d") << "</body></html>\n";
  return html.str();
}

}  // namespace ledgerdash::analytics
