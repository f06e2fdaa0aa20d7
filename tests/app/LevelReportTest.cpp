#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "app/analytics/ClickHouseTable.h"
#include "app/analytics/LevelReport.h"
#include "tests/app/AnalyticsTestEvents.h"
#include "tests/support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;
using analytics_test::Dropped;
using analytics_test::Event;
using analytics_test::Json;
using testing::HasSubstr;
using testing::Not;

// Three players' play, in each player's order: (event, level, length).
struct Played {
  const char* event;
  const char* level;
  // Kept as text, and empty for events other than Level_length.
  const char* length;
};
const std::vector<std::vector<Played>> kPlayers = {
    {{"Level_start", "1", ""},
     {"Level_finished", "1", ""},
     {"Level_length", "1", "10"},
     {"Level_start", "2", ""},
     {"Level_fail", "2", ""},
     {"Level_length", "2", "20"},
     {"Level_start", "2", ""},
     {"Level_fail", "2", ""},
     {"Level_length", "2", "30"},
     {"Level_start", "2", ""},
     {"Level_finished", "2", ""},
     {"Level_length", "2", "40"},
     {"Level_start", "3", ""},
     {"Level_fail", "3", ""},
     {"Level_length", "3", "5"}},
    {{"Level_start", "1", ""},
     {"Level_fail", "1", ""},
     {"Level_length", "1", "12"},
     {"Level_start", "1", ""},
     {"Level_finished", "1", ""},
     {"Level_length", "1", "14"},
     {"Level_start", "2", ""},
     {"Level_finished", "2", ""},
     {"Level_length", "2", "50"},
     {"Level_start", "10", ""}},
    {{"Level_start", "1", ""}, {"Level_fail", "1", ""}, {"Level_length", "1", "8"}},
};

// Worked by hand from the table above. Level 1: lengths 8 10 12 14, wins 2 of 4
// ended attempts, the second player failed once before winning. Level 2: lengths
// 20 30 40 50, the first player failed twice before winning. Level 10 after 3.
constexpr const char* kExpectedCsv =
    "level,started,finished,failed,win_rate,median_length,p90_length,retries_before_first_win,reached\n"
    "1,3,2,2,0.5,11,13.4,0.5,1\n"
    "2,2,2,1,0.5,35,47,1,0.6667\n"
    "3,1,0,1,0,5,5,,0.3333\n"
    "10,1,0,0,,,,,0.3333\n";

void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // The stream is a temporary, so the file is flushed and closed at the end of this statement and
  // can be read straight away.
  std::ofstream(path, std::ios::binary) << text;
}

TEST(LevelReport, APlayTestsFilesGiveTheHandWorkedNumbers) {
  // The device's own lines, one file per player: the line order is the play order.
  const testing_support::TempFolder folder;
  for (std::size_t p = 0; p < kPlayers.size(); ++p) {
    std::string text;
    for (const Played& e : kPlayers[p]) {
      Json line = Event(p, 0, e.event, e.level, e.length);
      for (const char* sent : {"player", "session", "version", "platform", "seq"}) line.erase(sent);
      text += line.dump() + "\n";
    }
    if (p == 0)
      text = Json{{"time", 0.5}, {"event", "Events_dropped"}, {"params", {{"Count", "40"}}}}.dump() + "\n" + text;
    Write(folder.path() / ("tester" + std::to_string(p)) / "analytics.jsonl", text);
  }
  std::string error;
  const auto log = ledgerdash::analytics::ReadFolder(folder.path(), error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(log.files, 3u);
  EXPECT_EQ(log.droppedOnDevices, 40u);
  EXPECT_EQ(log.badLines, 0u);
  const auto report = ledgerdash::analytics::BuildReport(log);
  EXPECT_EQ(report.players, 3u);
  EXPECT_EQ(ledgerdash::analytics::ReportCsv(report), kExpectedCsv);
}

TEST(LevelReport, AStoreInAnyLineOrderWithRepeatsGivesTheSameNumbers) {
  // The collector's lines: each player's order is "seq". Spread over two days' part
  // files, shuffled, with one batch stored twice and lines that are not events.
  std::vector<std::string> lines;
  for (std::size_t p = 0; p < kPlayers.size(); ++p) {
    for (std::size_t i = 0; i < kPlayers[p].size(); ++i) {
      const Played& e = kPlayers[p][i];
      lines.push_back(Event(p, i, e.event, e.level, e.length).dump());
    }
  }
  lines.push_back(lines[4]);
  lines.push_back(lines[16]);
  // Counts of dropped events: one stored twice, one of a player with no other event
  // (no player of the funnel).
  lines.push_back(Dropped(0, 100, 7).dump());
  lines.push_back(Dropped(0, 100, 7).dump());
  lines.push_back(Dropped(8, 0, 5).dump());
  std::shuffle(lines.begin(), lines.end(), std::mt19937(3));
  const testing_support::TempFolder store;
  std::string a, b;
  for (std::size_t i = 0; i < lines.size(); ++i) (i % 2 ? a : b) += lines[i] + "\n";
  Write(store.path() / "date=2026-12-24" / "collector-1.jsonl", a + "not json\n");
  Write(store.path() / "date=2026-12-25" / "collector-2.jsonl", b + Event(9, 0, "Level_won", "1").dump() + "\n");
  Write(store.path() / "_batches" / "collector.jsonl", "{}\n");

  std::string error;
  const auto log = ledgerdash::analytics::ReadFolder(store.path(), error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(log.duplicates, 2u);
  EXPECT_EQ(log.badLines, 2u);
  EXPECT_EQ(log.droppedOnDevices, 12u) << "each counting event once";
  EXPECT_EQ(log.files, 2u) << "the collector's own records are not events";
  EXPECT_EQ(ledgerdash::analytics::ReportCsv(ledgerdash::analytics::BuildReport(log)), kExpectedCsv);
}

TEST(LevelReport, ARepeatedEventCountsOnceWhateverItsSeq) {
  ledgerdash::analytics::PlayLog log;
  for (const std::uint64_t seq : {std::uint64_t{1} << 40, (std::uint64_t{1} << 53) - 1}) {
    const std::string line = Event(1, seq, "Level_fail", "1").dump() + "\n";
    ledgerdash::analytics::AddLines(log, line + line, "x");
  }
  EXPECT_EQ(log.duplicates, 2u);
  EXPECT_EQ(log.events.size(), 2u);
}

TEST(LevelReport, PurchasesPerItemCountEachBuyOnceAndStayOutOfTheFunnel) {
  using analytics_test::Wardrobe;
  Json open = Event(2, 0, "Level_start", "3");
  open["event"] = "Wardrobe_open";
  const std::vector<Json> events = {
      Event(1, 0, "Level_start", "1"),
      Wardrobe(1, 1, "Wardrobe_buy", "redCap", "3000"),
      Wardrobe(1, 2, "Wardrobe_wear", "redCap"),
      Wardrobe(1, 3, "Wardrobe_buy", "beanie", "6000"),
      open,  // a player who only opened the wardrobe, on a level of its own
      Wardrobe(2, 1, "Wardrobe_buy", "redCap", "3000"),
      Wardrobe(3, 0, "Wardrobe_buy", "<b>cap</b>", "10"),
  };
  std::string first;
  for (const Json& e : events) first += e.dump() + "\n";
  // Another part file's copies of two of the buys, with other prices: (player, seq)
  // names them, so the first copy read counts. And a price that is not a number.
  const std::string second = Wardrobe(1, 1, "Wardrobe_buy", "redCap", "1").dump() + "\n" +
                             Wardrobe(2, 1, "Wardrobe_buy", "beanie", "1").dump() + "\n" +
                             Wardrobe(3, 1, "Wardrobe_buy", "redCap", "a lot").dump() + "\n";
  const testing_support::TempFolder store;
  Write(store.path() / "date=2026-12-24" / "collector-1.jsonl", first);
  Write(store.path() / "date=2026-12-25" / "web-1.jsonl", second);

  std::string error;
  const auto log = ledgerdash::analytics::ReadFolder(store.path(), error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(log.duplicates, 2u);
  EXPECT_EQ(log.badLines, 1u);
  const auto report = ledgerdash::analytics::BuildReport(log);
  EXPECT_EQ(ledgerdash::analytics::PurchasesCsv(report),
            "item,bought,gold\n"
            "beanie,1,6000\n"
            "redCap,2,6000\n"
            "<b>cap</b>,1,10\n");
  EXPECT_EQ(report.players, 1u) << "the wardrobe's events are not a level's";
  EXPECT_EQ(ledgerdash::analytics::ReportCsv(report),
            "level,started,finished,failed,win_rate,median_length,p90_length,retries_before_first_win,reached\n"
            "1,1,0,0,,,,,1\n");
  const std::string html = ledgerdash::analytics::ReportHtml(report, "store");
  EXPECT_THAT(html, HasSubstr("<td>redCap</td><td>2</td><td>6000</td>"));
  EXPECT_THAT(html, HasSubstr("&lt;b&gt;cap&lt;/b&gt;"));
}

// ClickHouse's funnel reads every row it is given: the wardrobe's events, whose
// players and levels the store's report leaves out, are not written there.
TEST(LevelReport, ClickHouseRowsLeaveTheWardrobeOut) {
  Json open = Event(2, 0, "Level_start", "3");
  open["event"] = "Wardrobe_open";
  std::string rows;
  for (const Json& e : {open, analytics_test::Wardrobe(1, 1, "Wardrobe_buy", "redCap", "3000"),
                        analytics_test::Wardrobe(1, 2, "Wardrobe_wear", "redCap")}) {
    EXPECT_FALSE(ledgerdash::analytics::AppendEventRow(rows, e, "b", "r", "2026-12-24")) << e.dump();
  }
  EXPECT_EQ(rows, "");
  EXPECT_TRUE(ledgerdash::analytics::AppendEventRow(rows, Event(1, 0, "Level_start", "1"), "b", "r", "2026-12-24"));
}

TEST(LevelReport, TheHtmlIsOneSelfContainedFileWithEscapedNames) {
  ledgerdash::analytics::PlayLog log;
  ledgerdash::analytics::AddLines(log,
                                  Event(1, 0, "Level_start", "<b>1</b>").dump() + "\n" +
                                      Event(1, 1, "Level_length", "<b>1</b>", "3.5").dump() + "\n",
                                  "x");
  const std::string html = ledgerdash::analytics::ReportHtml(ledgerdash::analytics::BuildReport(log), "store & co");
  EXPECT_THAT(html, HasSubstr("<svg"));
  EXPECT_THAT(html, HasSubstr("&lt;b&gt;1&lt;/b&gt;"));
  EXPECT_THAT(html, HasSubstr("store &amp; co"));
  EXPECT_THAT(html, Not(HasSubstr("<b>")));
  EXPECT_THAT(html, Not(HasSubstr("<script")));
  EXPECT_THAT(html, Not(HasSubstr("src=")));
  EXPECT_THAT(html, Not(HasSubstr("href=")));
}

}  // namespace
