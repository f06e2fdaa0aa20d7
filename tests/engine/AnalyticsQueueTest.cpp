// The analytics queue's file at any length: numbering goes on from the state file and
// the file's newest line, and past the cap the oldest events are dropped and counted.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/device/AnalyticsQueue.h"
#include "tests/support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;
using engine::AnalyticsQueue;
using nlohmann::json;
using testing_support::TempFolder;

// Thirty-two lowercase hex digits, the form IsHexId accepts. Event and Line share it, so logged
// and prewritten events name the same player.
const std::string kPlayer(32, 'a');

// Carries no "seq": the queue gives the number on Append, and AppendOne reads it back from the
// file.
engine::Json Event(int level) {
  return {{"time", 2.5 * level},  {"event", "Level_start"},          {"params", {{"Level", std::to_string(level)}}},
          {"player", kPlayer},    {"session", std::string(32, 'b')}, {"version", "1.0.0"},
          {"platform", "desktop"}};
}

// One queue line as the device writes it (made as text: the large files take many).
std::string Line(std::int64_t seq) {
  // The level cycles through 1 to 30 while seq keeps growing: seq 29 gives level 30 and seq 30
  // gives level 1 again.
  return R"({"time":2.5,"event":"Level_start","params":{"Level":")" + std::to_string(seq % 30 + 1) +
         R"("},"player":")" + kPlayer + R"(","session":")" + std::string(32, 'b') +
         R"(","version":"1.0.0","platform":"desktop","seq":)" + std::to_string(seq) + "}\n";
}

// `first` is included and `first + count` is not: Lines(51, 10) holds events 51 to 60.
std::string Lines(std::int64_t first, std::int64_t count) {
  std::string text;
  for (std::int64_t seq = first; seq < first + count; ++seq) text += Line(seq);
  return text;
}

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so the
// text is on file before a queue is built on it.
void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A missing file counts as 0 bytes instead of throwing, so the cap test's loop can ask for the
// size before the first append.
std::uintmax_t Size(const fs::path& path) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file's events (lines that are JSON objects); with `wholeOnly`, every line must be
// one.
std::vector<json> Events(const fs::path& path, bool wholeOnly = false) {
  const std::string text = Read(path);
  // The loop below stops at the last line break and would pass over a cut-off tail in silence, so
  // the tail needs this check of its own.
  if (wholeOnly) {
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "the file ends in a cut-off line";
  }
  std::vector<json> events;
  std::size_t from = 0;
  for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
    // With exceptions off, text that doesn't parse gives a discarded value, which is no object and
    // so takes the same path as a line holding other JSON.
    json event = json::parse(text.substr(from, end - from), nullptr, false);
    if (event.is_object()) events.push_back(std::move(event));
    else if (wholeOnly) ADD_FAILURE() << "not an event: " << text.substr(from, end - from);
  }
  return events;
}

// Logs one event; its number, read from the file's newest level event.
std::int64_t AppendOne(AnalyticsQueue& queue, int level = 1) {
  EXPECT_TRUE(queue.Append(Event(level)).ok);
  const std::string text = Read(queue.file());
  for (std::size_t end = text.size(); end > 0;) {
    // Walks the lines backwards. `end` lies just past a line break, so the search starts at `end -
    // 2` to find the break before it: in "A\nB\n", end 4 finds index 1 and the line starts at 2;
    // the next round finds none and starts at 0.
    const std::size_t start = text.rfind('\n', end - 2) == std::string::npos ? 0 : text.rfind('\n', end - 2) + 1;
    const json event = json::parse(text.substr(start, end - start), nullptr, false);
    // Asking for Level_start passes over a counting event that a cut has put after the event just
    // logged.
    if (event.is_object() && event["event"] == "Level_start") return event["seq"].get<std::int64_t>();
    end = start;
  }
  return -1;
}

// --- Numbering ---------------------------------------------------------------

TEST(AnalyticsQueueNumbering, GoesOnFromTheStateAndTheNewestLineWhateverTheFileEndsIn) {
  const struct {
    const char* name;
    std::string queue;
    const char* state;
    // The number the first append must get: one past the larger of the state's numbers and the
    // file's newest. Acked 20 with a file ending at 2 gives 21; a batch up to 60 gives 61.
    std::int64_t next;
  } cases[] = {
      {"nothing yet", "", nullptr, 0},
      {"every event acknowledged", "", R"({"acked": 50})", 51},
      {"a batch in flight", Lines(51, 10), R"({"acked": 50, "batch": "0123456789abcdef0123456789abcdef", "last": 60})",
       61},
      {"unsent events", Lines(0, 10), nullptr, 10},
      {"a cut-off last line", Lines(0, 10) + R"({"time":1,"ev)", nullptr, 10},
      // Appending ends it with a line break, after which it reads as event 10.
      {"a cut-off line that reads whole", Lines(0, 10) + Line(10).substr(0, Line(10).size() - 1), nullptr, 11},
      {"a last line that is no event", Lines(0, 10) + "not an event\n", nullptr, 10},
      {"lines written before numbering", "{\"time\":1,\"event\":\"Level_start\",\"params\":{\"Level\":\"1\"}}\n",
       nullptr, 0},
      {"a state ahead of the file", Lines(0, 3), R"({"acked": 20})", 21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder folder;
    // An empty text leaves the file absent instead of creating an empty one.
    if (!c.queue.empty()) Write(folder.path() / AnalyticsQueue::kFileName, c.queue);
    if (c.state != nullptr) Write(folder.path() / AnalyticsQueue::kStateFileName, c.state);
    AnalyticsQueue queue(folder.path());
    EXPECT_EQ(AppendOne(queue), c.next);
    EXPECT_EQ(AppendOne(queue), c.next + 1);

    std::vector<std::int64_t> seqs;
    for (const json& event : Events(queue.file())) {
      // The line from before numbering has no "seq" and would make the read fail.
      if (event.contains("seq")) seqs.push_back(event["seq"].get<std::int64_t>());
    }
    EXPECT_TRUE(std::is_sorted(seqs.begin(), seqs.end()) && std::adjacent_find(seqs.begin(), seqs.end()) == seqs.end())
        << "no number is given twice";
  }
}

// --- The cap -------------------------------------------------------------------

// The counting event that ends `events`, checked against the events kept before it.
void ExpectDropCounted(const std::vector<json>& events, std::int64_t firstUnsent, std::int64_t lastLogged) {
  // Needs the counting event and at least one kept event before it.
  ASSERT_GE(events.size(), 2u);
  const json& dropped = events.back();
  ASSERT_EQ(dropped["event"], engine::analytics::kDroppedEvent) << dropped;
  std::vector<std::int64_t> kept;
  for (std::size_t i = 0; i + 1 < events.size(); ++i) kept.push_back(events[i]["seq"].get<std::int64_t>());
  ASSERT_FALSE(kept.empty());
  for (std::size_t i = 1; i < kept.size(); ++i) ASSERT_EQ(kept[i], kept[i - 1] + 1) << "only the oldest are dropped";
  EXPECT_EQ(kept.back(), lastLogged);
  // The count comes from the numbers: with firstUnsent 5 and 12 as the oldest kept, events 5 to 11
  // are gone and Count is "7". Events already acknowledged stay out of it.
  EXPECT_EQ(dropped["params"], (json{{"Count", std::to_string(kept.front() - firstUnsent)}}));
  EXPECT_EQ(dropped["seq"], lastLogged + 1) << "numbered after the events it counts";
  const json& newest = events[events.size() - 2];
  for (const char* field : {"time", "player", "session", "version", "platform"})
    EXPECT_EQ(dropped[field], newest[field]) << field;
}

TEST(AnalyticsQueueCap, PastTheCapTheOldestUnsentEventsAreDroppedAndCountedInOneEvent) {
  constexpr std::size_t kCap = 4000;
  const struct {
    const char* name;
    std::string queue;  // before the first event of the test
    const char* state;
    std::int64_t firstUnsent;
  } cases[] = {
      {"an empty queue", "", nullptr, 0},
      {"sent events left behind by a failed rewrite", Lines(0, 10), R"({"acked": 4})", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder folder;
    if (!c.queue.empty()) Write(folder.path() / AnalyticsQueue::kFileName, c.queue);
    if (c.state != nullptr) Write(folder.path() / AnalyticsQueue::kStateFileName, c.state);
    AnalyticsQueue queue(folder.path(), kCap);
    std::int64_t last = -1;
    std::size_t largest = 0;
    // Appends until the file comes out smaller than before the append, which is the sign of a cut.
    // A line takes about 200 bytes, so 4000 are passed after some twenty lines; 200 rounds merely
    // bound the loop if no cut comes.
    for (int i = 0; i < 200 && Size(queue.file()) >= largest; ++i) {
      largest = Size(queue.file());
      last = AppendOne(queue, i + 1);
    }
    ASSERT_LE(fs::file_size(queue.file()), kCap / 2 + 2 * Line(last).size()) << "the newest half of the cap is kept";
    ExpectDropCounted(Events(queue.file(), true), c.firstUnsent, last);
    // The counting event took last + 1.
    EXPECT_EQ(AppendOne(queue), last + 2) << "numbering goes on after the counting event";
  }
}

// A queue far larger than the cap, from an earlier build without one: its first use
// shrinks it to the cap's newest half and counts the rest, numbered on from its last
// line; then the new event follows. The sparse file of a terabyte could not be read
// whole at all.
TEST(AnalyticsQueueCap, AQueueFarPastTheCapIsCutToItsNewestEventsWithoutBeingReadWhole) {
  const TempFolder folder;
  const fs::path file = folder.path() / AnalyticsQueue::kFileName;
  {
    SCOPED_TRACE("forty megabytes of events");
    std::string text;
    std::int64_t count = 0;
    while (text.size() < 40u * 1024 * 1024) text += Line(count++);
    Write(file, text);
    AnalyticsQueue queue(folder.path());
    // The file holds 0 to count - 1, the counting event takes `count`, and the new event follows
    // it.
    EXPECT_EQ(AppendOne(queue), count + 1);
    EXPECT_LE(fs::file_size(file), AnalyticsQueue::kDefaultMaxBytes);
    std::vector<json> events = Events(file, true);
    // Takes off the event just appended, so that the counting event is last, as ExpectDropCounted
    // requires.
    events.pop_back();
    ExpectDropCounted(events, 0, count - 1);
  }
  {
    SCOPED_TRACE("a sparse terabyte: one event, a hole, then events 1000000 on");
    Write(file, Line(0));
    const std::string tail = Lines(1'000'000, 20'000);
    {
      // Opened without truncation, so the line for event 0 stays at the start.
      const int fd = ::open(file.c_str(), O_WRONLY);
      ASSERT_GE(fd, 0);
      // Places the tail so that its last byte ends the file at exactly 2^40 bytes. The shift is
      // done in off_t because an int is too narrow for it.
      const off_t at = (off_t{1} << 40) - static_cast<off_t>(tail.size());
      const bool made = ::pwrite(fd, tail.data(), tail.size(), at) == static_cast<ssize_t>(tail.size());
      ::close(fd);
      // Skipping here leaves the test, but the forty-megabyte part has already run.
      if (!made) GTEST_SKIP() << "the file system keeps no sparse terabyte file";
    }
    AnalyticsQueue queue(folder.path());
    // The tail ends at 1,019,999 and the counting event takes 1,020,000.
    EXPECT_EQ(AppendOne(queue), 1'020'001);
    EXPECT_LE(fs::file_size(file), AnalyticsQueue::kDefaultMaxBytes);
    std::vector<json> events = Events(file, true);
    events.pop_back();
    // Counting from 0 includes the numbers between event 0 and the tail, though the hole holds no
    // lines for them.
    ExpectDropCounted(events, 0, 1'019'999);
  }
}

}  // namespace
