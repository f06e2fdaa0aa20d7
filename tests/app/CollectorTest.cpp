/*
 * Follows an event batch from the reader's checks through the store to the HTTP answer, and then
 * through the real `ledgerdash collect` process. The reader tests feed in JSON text; the store
 * tests append batches that were read, and reopen the folder to see what outlives a crash. The
 * server tests post over loopback to a collector inside the test, and the last group spawns the
 * executable, kills it or has it refuse to start. Results are judged from the files on disk, by
 * comparing whole snapshots or by parsing the stored lines, so a store must be closed or its
 * process waited for before a final count.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "app/analytics/BatchStore.h"
#include "app/analytics/Collector.h"
#include "engine/device/AnalyticsQueue.h"
#include "tests/app/AnalyticsTestEvents.h"
#include "tests/app/RunningCollector.h"
#include "tests/support/EngineFixture.h"

// The program's own environment, which POSIX leaves to the user to declare; the spawned collectors
// get it handed on.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using analytics_test::BatchBody;
using analytics_test::Dropped;
using analytics_test::Event;
using analytics_test::HexId;
using ledgerdash::analytics::BatchRead;
using ledgerdash::analytics::BatchStore;
using ledgerdash::analytics::Json;
using testing::HasSubstr;

// Every file under the store with its bytes: "changes nothing" compares two of these.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    // The path is relative to the store, so tests can look for names such as
    // "date=2026-12-24/a-1.jsonl".
    files[fs::relative(entry.path(), folder).string()] = {std::istreambuf_iterator<char>(in),
                                                          std::istreambuf_iterator<char>()};
  }
  return files;
}

// The stored event lines of every part file.
std::vector<Json> StoredEvents(const fs::path& folder) {
  std::vector<Json> events;
  for (const auto& [name, text] : Snapshot(folder)) {
    // Part files lie in folders named by date. This leaves out the record logs under _batches,
    // which are not JSON.
    if (!name.starts_with("date=")) continue;
    std::size_t from = 0;
    // `from` stands at the start of the next line. The loop ends at the first piece without a
    // newline, so a torn last line is never parsed but found by the check below.
    for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
      events.push_back(Json::parse(text.substr(from, end - from)));
    }
    // A text that ends in a newline leaves `from` at its very end, and so does an empty file.
    EXPECT_EQ(from, text.size()) << name << " ends in a cut-off line";
  }
  return events;
}

// A batch of one event with an extra field of `depth` arrays each in the next: the
// batch, its events and the event make it 3 + depth deep. Made as text: a document so
// deep cannot be written out by nlohmann's recursion.
std::string BodyNested(std::size_t depth) {
  Json event = Event(1, 0, "Level_start", "1");
  event["extra"] = 0;
  std::string body = BatchBody(2, {event});
  // The field's text is nine characters long and its 0 stands at offset 8. Only that character is
  // replaced: depth 2 turns it into [[]].
  const std::size_t at = body.find("\"extra\":0") + 8;
  return body.replace(at, 1, std::string(depth, '[') + std::string(depth, ']'));
}

// --- The batch reader -------------------------------------------------------

TEST(BatchReader, TakesAWellFormedBatchAndRefusesEachFault) {
  // Each faulty body differs from a good one in one point, so that the refusal can come only from
  // the rule named in its row.
  const BatchRead good = ledgerdash::analytics::ReadBatch(
      BatchBody(1, {Event(1, 0, "Level_start", "1"), Event(1, 1, "Level_length", "1", "12.5"), Dropped(1, 2, 120)}));
  ASSERT_EQ(good.status, BatchRead::Status::Ok) << good.error;
  EXPECT_EQ(good.batch.id, HexId(1));
  ASSERT_EQ(good.batch.events.size(), 3u);
  EXPECT_EQ(good.batch.events[1]["params"]["Length"], "12.5");

  // The three helpers start from an event the reader takes: this one sets a field, the next leaves
  // one out, the last swaps the params of a counting event.
  const auto with = [](const std::string& field, const Json& value) {
    Json event = Event(1, 0, "Level_start", "1");
    event[field] = value;
    return BatchBody(2, {event});
  };
  const auto without = [](const std::string& field) {
    Json event = Event(1, 0, "Level_start", "1");
    event.erase(field);
    return BatchBody(2, {event});
  };
  const auto dropped = [](const Json& params) {
    Json event = Dropped(1, 0, 1);
    event["params"] = params;
    return BatchBody(2, {event});
  };
  // `error` is a part of the message that must appear, usually the field at fault. The sizes sit
  // right at their limits: 501 events for 500, one byte above the largest batch, and 14 arrays,
  // which with the 3 levels around them make 17 for 16. The text with a NUL is built with its
  // length, 3, since a plain literal would end at the NUL.
  const struct {
    const char* name;
    std::string body;
    BatchRead::Status status;
    const char* error;
  } cases[] = {
      {"not JSON", "{\"batch\": ", BatchRead::Status::Bad, "not JSON"},
      {"not an object", "[1, 2]", BatchRead::Status::Bad, "not a JSON object"},
      {"upper-case id", Json{{"batch", "0123456789ABCDEF0123456789ABCDEF"}, {"events", Json::array()}}.dump(),
       BatchRead::Status::Bad, "\"batch\""},
      {"short id", Json{{"batch", "abc"}, {"events", Json::array()}}.dump(), BatchRead::Status::Bad, "\"batch\""},
      {"no events", Json{{"batch", HexId(3)}}.dump(), BatchRead::Status::Bad, "\"events\""},
      {"unknown event", BatchBody(3, {Event(1, 0, "Level_skipped", "1")}), BatchRead::Status::Bad,
       "unknown event \"Level_skipped\""},
      {"length without Length", BatchBody(3, {Event(1, 0, "Level_length", "1")}), BatchRead::Status::Bad, "\"Length\""},
      {"start with Length", BatchBody(3, {Event(1, 0, "Level_start", "1", "3")}), BatchRead::Status::Bad, "no others"},
      {"dropped with a Level", dropped(Json{{"Count", "3"}, {"Level", "1"}}), BatchRead::Status::Bad, "no others"},
      {"dropped a number", dropped(Json{{"Count", 3}}), BatchRead::Status::Bad, "\"Count\""},
      {"dropped none", dropped(Json{{"Count", "0"}}), BatchRead::Status::Bad, "\"Count\""},
      {"dropped less than none", dropped(Json{{"Count", "-3"}}), BatchRead::Status::Bad, "\"Count\""},
      {"dropped a fraction", dropped(Json{{"Count", "2.5"}}), BatchRead::Status::Bad, "\"Count\""},
      {"Level a number", with("params", Json{{"Level", 1}}), BatchRead::Status::Bad, "\"Level\""},
      {"time a text", with("time", "1.5"), BatchRead::Status::Bad, "\"time\""},
      {"no player", without("player"), BatchRead::Status::Bad, "\"player\""},
      {"session not hex", with("session", std::string(32, 'g')), BatchRead::Status::Bad, "\"session\""},
      {"no version", without("version"), BatchRead::Status::Bad, "\"version\""},
      {"unknown platform", with("platform", "console"), BatchRead::Status::Bad, "\"platform\""},
      {"negative seq", with("seq", -1), BatchRead::Status::Bad, "\"seq\""},
      {"fractional seq", with("seq", 1.5), BatchRead::Status::Bad, "\"seq\""},
      {"too many events", BatchBody(3, std::vector<Json>(501, Event(1, 0, "Level_start", "1"))), BatchRead::Status::Bad,
       "more than 500 events"},
      {"too large", std::string(ledgerdash::analytics::kMaxBatchBytes + 1, ' '), BatchRead::Status::TooLarge,
       "larger than"},
      {"a field nested 60,000 deep", BodyNested(60'000), BatchRead::Status::Bad, "nested deeper than 16"},
      {"one level too deep", BodyNested(14), BatchRead::Status::Bad, "nested deeper than 16"},
      {"brackets never closed", std::string(100'000, '['), BatchRead::Status::Bad, "nested deeper than 16"},
      {"a NUL byte after the object", BatchBody(3, {Event(1, 0, "Level_start", "1")}) + std::string("\0{}", 3),
       BatchRead::Status::Bad, "NUL byte"},
      {"a second object", BatchBody(3, {Event(1, 0, "Level_start", "1")}) + "{}", BatchRead::Status::Bad, "not JSON"},
      {"seq 2^53", with("seq", std::uint64_t{1} << 53), BatchRead::Status::Bad, "event 0: an event's \"seq\" is 2^53"},
  };
  for (const auto& c : cases) {
    const BatchRead read = ledgerdash::analytics::ReadBatch(c.body);
    EXPECT_EQ(read.status, c.status) << c.name;
    EXPECT_THAT(read.error, HasSubstr(c.error)) << c.name;
    // A refusal is logged as one line, so its text must not bring a line break along.
    EXPECT_EQ(read.error.find('\n'), std::string::npos) << c.name << ": the error is one line";
  }
}

// Values that the report and the store's SQL would read apart: each refused with the
// event and the field named; what the game writes is taken.
TEST(BatchReader, TakesOnlyLevelsAndLengthsThatEveryReaderReadsAlike) {
  // Both helpers put the text into an otherwise good event; a refusal is therefore about this
  // value alone.
  const auto length = [](const std::string& text) { return BatchBody(4, {Event(1, 0, "Level_length", "3", text)}); };
  const auto level = [](const std::string& text) { return BatchBody(4, {Event(1, 0, "Level_start", text)}); };
  // Number parsers differ on these: some skip the spaces, take the plus sign, read hex or accept
  // "inf", while others stop or fail. 1e999 has the form of a number but is beyond what a double
  // holds.
  for (const char* text : {"abc", "-5", "inf", "nan", " 7", "7 ", "+5", "0x10", "1e999", "1.", ".5", "1e", "-0"}) {
    const BatchRead read = ledgerdash::analytics::ReadBatch(length(text));
    EXPECT_EQ(read.status, BatchRead::Status::Bad) << "Length " << text;
    EXPECT_THAT(read.error, HasSubstr("event 0: event \"Level_length\": \"Length\"")) << text;
  }
  // A level is a whole number from 1 to 2147483647, the largest signed 32-bit value, without a
  // leading zero. 2147483648 is the first one too large.
  for (const char* text : {"x", "0", "07", "-1", " 1", "1.0", "2147483648", "99999999999"}) {
    const BatchRead read = ledgerdash::analytics::ReadBatch(level(text));
    EXPECT_EQ(read.status, BatchRead::Status::Bad) << "Level " << text;
    EXPECT_THAT(read.error, HasSubstr("event 0: event \"Level_start\": \"Level\"")) << text;
  }
  // The exponent forms "1e-05" and "2.5e+20" are what a printed double can look like, so they have
  // to pass.
  for (const char* text : {"0", "31.5", "1e-05", "2.5e+20", "0.125"}) {
    EXPECT_EQ(ledgerdash::analytics::ReadBatch(length(text)).status, BatchRead::Status::Ok) << "Length " << text;
  }
  for (const char* text : {"1", "10", "2147483647"}) {
    EXPECT_EQ(ledgerdash::analytics::ReadBatch(level(text)).status, BatchRead::Status::Ok) << "Level " << text;
  }
  // 2^53 - 1 is 9007199254740991. From 2^53 on a double cannot tell each whole number from the
  // next, 2^53 + 1 reads as 2^53, and two events could seem to have the same seq.
  Json last = Event(1, (std::uint64_t{1} << 53) - 1, "Level_start", "1");
  EXPECT_EQ(ledgerdash::analytics::ReadBatch(BatchBody(5, {last})).status, BatchRead::Status::Ok)
      << "the last exact seq";
}

// The wardrobe's events carry no level but "Wardrobe_open": each is checked by its own params.
TEST(BatchReader, TakesTheWardrobesEventsWithTheirOwnParams) {
  using analytics_test::Wardrobe;
  // Opening the wardrobe carries the same params as a level's start, so a start event is renamed.
  Json open = Event(1, 0, "Level_start", "4");
  open["event"] = "Wardrobe_open";
  struct Case {
    const char* name;
    Json event;
    const char* error;  // empty: taken
  } const cases[] = {
      {"open", open, ""},
      {"buy", Wardrobe(1, 1, "Wardrobe_buy", "redCap", "3000"), ""},
      {"buy for nothing", Wardrobe(1, 1, "Wardrobe_buy", "noHat", "0"), ""},
      {"wear", Wardrobe(1, 2, "Wardrobe_wear", "redCap"), ""},
      {"buy without price", Wardrobe(1, 1, "Wardrobe_buy", "redCap"), "needs the text params \"Item\" and \"Price\""},
      {"price not digits", Wardrobe(1, 1, "Wardrobe_buy", "redCap", "3e3"), "\"Price\" \"3e3\""},
      {"negative price", Wardrobe(1, 1, "Wardrobe_buy", "redCap", "-5"), "\"Price\" \"-5\""},
      {"price with a leading zero", Wardrobe(1, 1, "Wardrobe_buy", "redCap", "030"), "\"Price\" \"030\""},
      {"empty item", Wardrobe(1, 2, "Wardrobe_wear", ""), "\"Item\" is empty"},
  };
  for (const Case& c : cases) {
    const BatchRead read = ledgerdash::analytics::ReadBatch(BatchBody(7, {c.event}));
    // An empty `error` marks a case that must be taken.
    EXPECT_EQ(read.status, *c.error ? BatchRead::Status::Bad : BatchRead::Status::Ok) << c.name << ": " << read.error;
    if (*c.error) {
      EXPECT_THAT(read.error, HasSubstr(c.error)) << c.name;
    }
  }
}

// Nesting is counted on the text before it is parsed, so the count has to know when it is inside a
// string. 3 + 13 levels are exactly the 16 allowed.
TEST(BatchReader, CountsNestingOutsideStringsOnlyAndAllowsSpaceAfterTheObject) {
  EXPECT_EQ(ledgerdash::analytics::ReadBatch(BodyNested(13)).status, BatchRead::Status::Ok) << "16 deep";
  Json event = Event(1, 0, "Level_start", "1");
  // As JSON the quote is written with a backslash. A counter that took it for the end of the
  // string would go wrong from there on, and one that ignored strings would see a thousand levels.
  event["version"] = std::string(1000, '[') + "\"{";
  const BatchRead inString = ledgerdash::analytics::ReadBatch(BatchBody(6, {event}) + " \r\n\t");
  ASSERT_EQ(inString.status, BatchRead::Status::Ok) << inString.error;
  EXPECT_EQ(inString.batch.events[0]["version"], std::string(1000, '[') + "\"{");
}

// The device's queue and the collector agree: the counting event a full queue adds is
// taken with the events around it.
TEST(BatchReader, TakesTheDeviceQueuesBatchesWithTheirCountOfDroppedEvents) {
  const testing_support::TempFolder folder;
  // Room for fewer than the 40 events appended below, so the queue has to drop some and count
  // them.
  engine::AnalyticsQueue queue(folder.path(), 2000);
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(
        queue.Append({{"time", 1.5 * i}, {"event", "Level_start"}, {"params", {{"Level", std::to_string(i + 1)}}}}).ok);
  }
  const engine::AnalyticsIdentity identity{HexId(1), HexId(2), "1.0.0", "desktop"};
  std::size_t counts = 0;
  // Each batch is removed once it is read, so that the next call moves on to what remains; the
  // loop ends when the queue has nothing more to give.
  while (const auto batch = queue.NextBatch(identity, ledgerdash::analytics::kMaxBatchBytes)) {
    const BatchRead read = ledgerdash::analytics::ReadBatch(batch->body);
    ASSERT_EQ(read.status, BatchRead::Status::Ok) << read.error;
    // Adds 1 for each counting event and 0 for the others.
    for (const Json& event : read.batch.events) counts += event["event"] == ledgerdash::analytics::kDroppedEvent;
    queue.Remove(*batch);
  }
  EXPECT_GE(counts, 1u);
}

// --- The store --------------------------------------------------------------

TEST(BatchStore, StoresABatchOnceEvenAfterAReopen) {
  const testing_support::TempFolder store;
  // 23:00 UTC, one hour before the day ends: two hours more and the batch belongs to the 25th.
  const auto now = std::chrono::sys_days{std::chrono::year{2026} / 12 / 24} + std::chrono::hours{23};
  const BatchRead read =
      ledgerdash::analytics::ReadBatch(BatchBody(7, {Event(1, 0, "Level_start", "1"), Event(1, 1, "Level_fail", "1")}));
  ASSERT_EQ(read.status, BatchRead::Status::Ok);
  {
    BatchStore s(store.path(), "a");
    ASSERT_EQ(s.error(), "");
    const auto first = s.Append(read.batch, now);
    EXPECT_TRUE(first.ok && !first.duplicate && first.stored == 2);
    const auto again = s.Append(read.batch, now);
    EXPECT_TRUE(again.ok && again.duplicate && again.stored == 0);
  }
  BatchStore reopened(store.path(), "a");
  EXPECT_EQ(reopened.knownBatches(), 1u);
  EXPECT_TRUE(reopened.Append(read.batch, now).duplicate) << "the id outlives the process";
  // Instance "b" writes files of its own but reads the ids recorded by "a" too; otherwise a client
  // that retries at another collector would have its events stored twice.
  EXPECT_TRUE(BatchStore(store.path(), "b").Append(read.batch, now).duplicate) << "another instance reads the ids too";

  const auto files = Snapshot(store.path());
  ASSERT_TRUE(files.contains("date=2026-12-24/a-1.jsonl"));
  const std::vector<Json> events = StoredEvents(store.path());
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1]["event"], "Level_fail");
  EXPECT_EQ(events[1]["seq"], 1);
  // The store adds the batch's id and the time of receipt to each event line; neither is part of
  // the event as it was sent.
  EXPECT_EQ(events[1]["batch"], HexId(7));
  EXPECT_EQ(events[1]["received"], "2026-12-24T23:00:00.000Z");
  // The next day's batch goes to that day's folder.
  const BatchRead next = ledgerdash::analytics::ReadBatch(BatchBody(8, {Event(1, 2, "Level_start", "2")}));
  EXPECT_TRUE(reopened.Append(next.batch, now + std::chrono::hours{2}).ok);
  // The reopened store starts a new part file with the next number.
  EXPECT_TRUE(Snapshot(store.path()).contains("date=2026-12-25/a-2.jsonl"));
}

// A batch counts only once its record is complete. Lines without one are cut off when the store is
// opened, and the client, which never got an answer, sends the batch again.
TEST(BatchStore, ACrashMidBatchIsCutBackSoTheRetryIsStoredOnce) {
  const testing_support::TempFolder store;
  const BatchRead committed = ledgerdash::analytics::ReadBatch(BatchBody(1, {Event(1, 0, "Level_start", "1")}));
  const BatchRead torn =
      ledgerdash::analytics::ReadBatch(BatchBody(2, {Event(1, 1, "Level_fail", "1"), Event(1, 2, "Level_start", "1")}));
  fs::path part;
  {
    BatchStore s(store.path(), "a");
    ASSERT_TRUE(s.Append(committed.batch).ok);
    // The last name in the sorted snapshot is the part file: "date=..." comes after "_batches/..."
    // because the underscore sorts before small letters.
    part = store.path() / Snapshot(store.path()).rbegin()->first;
  }
  ASSERT_TRUE(part.string().ends_with("a-1.jsonl")) << part;
  // What a kill leaves: the second batch's first line and half its second, and a
  // record of it that was never finished.
  std::ofstream(part, std::ios::app) << Event(1, 1, "Level_fail", "1").dump() << "\n{\"time\": 2";
  // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
  // before the store is opened again.
  std::ofstream(store.path() / "_batches" / "a.log", std::ios::app) << HexId(2) << " date=";

  {
    BatchStore s(store.path(), "a");
    ASSERT_EQ(s.error(), "");
    // Only batch 1; the unfinished record of batch 2 must not count, or its retry would be
    // answered as a duplicate and its events lost.
    EXPECT_EQ(s.knownBatches(), 1u);
    const auto retry = s.Append(torn.batch);
    EXPECT_TRUE(retry.ok && !retry.duplicate && retry.stored == 2);
  }
  const std::vector<Json> events = StoredEvents(store.path());
  ASSERT_EQ(events.size(), 3u) << "each event once, no cut-off line";
  EXPECT_EQ(events[1]["seq"], 1);
  EXPECT_EQ(events[2]["seq"], 2);
  // A second reopening tells whether the log itself was repaired. Had the new record been written
  // behind the cut one, the two would form one broken line and batch 2 would be unknown again.
  BatchStore again(store.path(), "a");
  EXPECT_EQ(again.knownBatches(), 2u) << "the record log was mended, not appended to a cut line";
}

// --- The HTTP server --------------------------------------------------------

httplib::Result Post(int port, const std::string& body, const char* key) {
  // A client of its own for each request, so none depends on the connection left by the one
  // before. The result is empty when no HTTP answer came, which the callers check before they read
  // it. A null key sends no X-Api-Key header at all.
  httplib::Client client("127.0.0.1", port);
  httplib::Headers headers;
  if (key != nullptr) headers.emplace("X-Api-Key", key);
  return client.Post("/v1/batch", headers, body, "application/json");
}

// The accepted batches come first, so that the refusals are checked against a store with contents
// and a log that is still empty.
TEST(Collector, AnswersAsTheProtocolSaysAndABadBatchChangesNothing) {
  const testing_support::TempFolder store;
  analytics_test::RunningCollector server(store.path(), "secret");
  ASSERT_GT(server.port(), 0);
  const std::string batch = BatchBody(1, {Event(1, 0, "Level_start", "1"), Event(1, 1, "Level_finished", "1")});

  auto first = Post(server.port(), batch, "secret");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  // The whole object is compared: a further field in the answer would fail the test as well.
  EXPECT_EQ(Json::parse(first->body), (Json{{"stored", 2}, {"duplicate", false}}));
  auto again = Post(server.port(), batch, "secret");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200);
  EXPECT_EQ(Json::parse(again->body), (Json{{"stored", 0}, {"duplicate", true}}));
  EXPECT_TRUE(server.log().empty()) << "accepted batches are not logged";

  // A page on another origin may post: the preflight and every answer allow it.
  httplib::Client page("127.0.0.1", server.port());
  const auto preflight = page.Options("/v1/batch", {{"Origin", "http://127.0.0.1:9"},
                                                    {"Access-Control-Request-Method", "POST"},
                                                    {"Access-Control-Request-Headers", "content-type, x-api-key"}});
  ASSERT_TRUE(preflight);
  EXPECT_EQ(preflight->status, 204);
  // Pointers into the two results, which have to stay alive while the loop reads them. The
  // preflight and a plain answer must carry the same three headers.
  const httplib::Response* const answers[] = {&*preflight, &*again};
  for (const httplib::Response* answer : answers) {
    EXPECT_EQ(answer->get_header_value("Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(answer->get_header_value("Access-Control-Allow-Methods"), "POST");
    EXPECT_EQ(answer->get_header_value("Access-Control-Allow-Headers"), "Content-Type, X-Api-Key");
  }
  EXPECT_TRUE(server.log().empty()) << "a preflight is not a refusal";

  const auto before = Snapshot(store.path());
  // The last two bodies are good batches, so only the key can be the reason for their 401. The one
  // that is too large holds a Level as long as the whole limit and goes over it with the text
  // around it.
  const struct {
    const char* name;
    std::string body;
    const char* key;
    int status;
  } refused[] = {
      {"not JSON", "Level_start,1", "secret", 400},
      {"unknown event", BatchBody(2, {Event(1, 2, "Level_won", "1")}), "secret", 400},
      {"too large", BatchBody(3, {Event(1, 3, "Level_start", std::string(ledgerdash::analytics::kMaxBatchBytes, '1'))}),
       "secret", 413},
      {"wrong key", BatchBody(4, {Event(1, 4, "Level_start", "1")}), "guess", 401},
      {"no key", BatchBody(5, {Event(1, 5, "Level_start", "1")}), nullptr, 401},
  };
  for (std::size_t i = 0; i < std::size(refused); ++i) {
    const auto& c = refused[i];
    const auto answer = Post(server.port(), c.body, c.key);
    ASSERT_TRUE(answer) << c.name;
    EXPECT_EQ(answer->status, c.status) << c.name;
    EXPECT_EQ(answer->get_header_value("Access-Control-Allow-Origin"), "*")
        << c.name << ": the page may read a refusal";
    // Parses without exceptions: an answer that is not JSON becomes a value without any field, and
    // the check below fails with the body shown.
    const Json body = Json::parse(answer->body, nullptr, false);
    EXPECT_TRUE(body.contains("error")) << c.name << ": " << answer->body;
    const auto log = server.log();
    // The log began empty, so after case i it holds i + 1 lines and the newest belongs to this
    // case.
    ASSERT_EQ(log.size(), i + 1) << c.name << ": one log line per refusal";
    EXPECT_THAT(log.back(), HasSubstr(std::to_string(c.status))) << c.name;
  }
  EXPECT_EQ(Snapshot(store.path()), before);
  // A refused batch's id is not taken: once mended, it is stored.
  const auto mended = Post(server.port(), BatchBody(4, {Event(1, 4, "Level_start", "1")}), "secret");
  ASSERT_TRUE(mended);
  // The same batch and event as in the case with the wrong key: stored as new, so the refusal had
  // not recorded the id.
  EXPECT_EQ(Json::parse(mended->body), (Json{{"stored", 1}, {"duplicate", false}}));
}

// --- The collector module ----------------------------------------------------

// The executable opens the collector's module from its own folder only. A link to it in
// a folder without the module, started from the build folder (which has the module) and
// with that folder on LD_LIBRARY_PATH, says so in one line and exits 2 before it makes
// the store.
TEST(Collector, WithoutItsModuleTheCommandSaysSoInOneLineAndStoresNothing) {
  // The build folder, which does have the module, is offered in both ways a loader might find it:
  // as the working directory and on the library path. Neither may be used.
  const testing_support::TempFolder folder;
  const fs::path built = fs::path(LEDGERDASH_EXE).parent_path();
  // Without this the test would pass for the wrong reason in a build that has no module anywhere.
  ASSERT_TRUE(fs::exists(built / ledgerdash::analytics::kCollectorModule));
  const fs::path exe = folder.path() / "ledgerdash";
  std::error_code linked;
  // A hard link and not a symbolic one, which would be resolved to the build folder and so find
  // the module there. Across file systems a hard link cannot be made, and the executable is
  // copied.
  fs::create_hard_link(LEDGERDASH_EXE, exe, linked);
  if (linked) fs::copy_file(LEDGERDASH_EXE, exe);
  const std::string store = (folder.path() / "store").string(), errors = (folder.path() / "errors.txt").string();

  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  environment.push_back("LD_LIBRARY_PATH=" + built.string());
  std::vector<char*> env;
  // The pointers are taken only when all strings are in place. A vector that grows moves its
  // strings, and pointers taken earlier would no longer be valid.
  for (std::string& entry : environment) env.push_back(entry.data());
  env.push_back(nullptr);
  const char* const argv[] = {exe.c_str(), "collect", "--store", store.c_str(), "--listen", "127.0.0.1:0", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Changes the folder in the child only; the test itself stays where it is.
  posix_spawn_file_actions_addchdir_np(&actions, built.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  // Returns the error number itself, 0 for success, and does not use -1 or errno. The cast is
  // needed because its parameter type predates const; the arguments are not written to.
  const int failed = posix_spawn(&pid, exe.c_str(), &actions, nullptr, const_cast<char* const*>(argv), env.data());
  posix_spawn_file_actions_destroy(&actions);
  ASSERT_EQ(failed, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);

  // A process ended by a signal has no exit status, so this must hold before the status is
  // compared.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  std::ifstream in(errors);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Exactly one newline: no usage text and no second message from the loader.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_THAT(text, testing::StartsWith("ledgerdash collect: cannot open the collector module " +
                                        (folder.path() / ledgerdash::analytics::kCollectorModule).string()));
  EXPECT_FALSE(fs::exists(store)) << "nothing is made before the module is there";
}

// --- Killed while clients send -----------------------------------------------

int FreePort() {
  // The port is left at 0, which makes the system pick a free one when binding, and getsockname
  // tells which. The socket is closed before the return so that a collector can take the port. -1
  // if either call fails.
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = -1;
  if (::bind(sock, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
      ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(sock);
  return port;
}

// Whether something listens on the loopback port, tried for up to ten seconds.
bool WaitForListener(int port) {
  // 2000 tries with 5 ms between them make the ten seconds. On loopback a closed port refuses at
  // once, so a try itself costs next to nothing.
  for (int i = 0; i < 2000; ++i) {
    // A new socket for each try, since after a failed connect the old one is not sure to be
    // usable.
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected = ::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(sock);
    if (connected) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Returns as soon as the process exists, which is before it listens; callers wait with
// WaitForListener or Answers. They also own the process and have to signal it and wait for it. -1
// when it could not be started.
pid_t SpawnCollector(const fs::path& store, int port) {
  // Named strings, because `argv` holds only pointers into them and they must last until the
  // spawn.
  const std::string folder = store.string(), listen = "127.0.0.1:" + std::to_string(port);
  const char* const argv[] = {LEDGERDASH_EXE, "collect",      "--store", folder.c_str(),
                              "--listen",     listen.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, LEDGERDASH_EXE, &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

// A few clients one after another, and many at once, whose batches are committed in
// groups: either way every acknowledged event is stored exactly once.
struct KillLoad {
  const char* name;
  int clients;
  int batches;  // each
};
// GoogleTest finds this by the argument's type and prints the load's name in place of its raw
// bytes.
void PrintTo(const KillLoad& load, std::ostream* out) { *out << load.name; }

class CollectorKilled : public testing::TestWithParam<KillLoad> {};

// Eight collectors in a row are killed without warning while clients send, and a ninth takes the
// rest. A kill can fall between storing a batch and answering it; the client then sends the same
// id again, and the store has to recognise it. In the end each event must be there exactly once.
TEST_P(CollectorKilled, InALoopWhileClientsSendItStoresEveryBatchExactlyOnce) {
  const testing_support::TempFolder store;
  // One port for all the collectors, since the clients keep the same address through every
  // restart.
  const int port = FreePort();
  ASSERT_GT(port, 0);
  const int kClients = GetParam().clients, kBatches = GetParam().batches, kTotal = kClients * kBatches;
  constexpr int kEvents = 5;
  // The clients start a batch only while fewer than `allowed` were started, so that
  // no collector takes the whole load before it is killed.
  std::atomic<int> acknowledged{0}, started{0}, allowed{0};
  // Each client sends its batches in order, each until it is acknowledged, as the
  // game's sender does: the same id every time.
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", port);
      // 200 ms to connect and 2 s for an answer: a client soon gives up on a collector that is
      // gone and tries the next.
      client.set_connection_timeout(0, 200'000);
      client.set_read_timeout(2, 0);
      // Sends small pieces at once. Otherwise they could wait for the acknowledgement of earlier
      // ones and slow the load down.
      client.set_tcp_nodelay(true);
      for (int b = 0; b < kBatches; ++b) {
        // Turns are handed out across all clients: with `allowed` at 5, turns 0 to 4 go ahead and
        // turn 5 waits for the next collector.
        const int turn = started++;
        while (turn >= allowed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::vector<Json> events;
        for (int e = 0; e < kEvents; ++e)
          events.push_back(Event(c, b * kEvents + e, "Level_start", std::to_string(b + 1)));
        // Ids and seqs are unique within the load: client 2's batch 3 has the id 2003 and the seqs
        // 15 to 19. Ids stay apart as long as a client sends at most 1000 batches.
        const std::string body = BatchBody(c * 1000 + b, events);
        for (;;) {
          const auto answer = client.Post("/v1/batch", body, "application/json");
          // No answer or any other status means that the same body is sent again. A batch that was
          // stored just before a kill is then answered as a duplicate, also with 200, and the
          // client goes on.
          if (answer && answer->status == 200) break;
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ++acknowledged;
      }
    });
  }
  // A fixed seed, so each run draws the same numbers; the timing of the processes still varies.
  std::mt19937 random(7);
  int kills = 0, killedMidLoad = 0;
  while (acknowledged < kTotal) {
    const pid_t collector = SpawnCollector(store.path(), port);
    ASSERT_GT(collector, 0);
    // True from the ninth start on, after eight kills. That collector may take the whole load, and
    // any later one would too.
    const bool last = kills >= 8;
    // Once it is up (a loaded machine starts it slowly), a few more batches may start;
    // it is killed when half of them are answered, the rest in flight, or after a while.
    EXPECT_TRUE(WaitForListener(port));
    // Between 2 and clients + 2 more batches: 2 to 5 with three clients, 2 to 18 with sixteen.
    const int before = acknowledged, more = 2 + static_cast<int>(random() % (kClients + 1));
    // Before the last round at least one batch is held back, 44 of 45 at most, so the load cannot
    // be finished before all eight kills have happened.
    allowed = last ? kTotal : std::min(allowed + more, kTotal - 1);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(last ? 60'000 : 40 + random() % 120);
    // With 5 more allowed, a round ends after 2 new answers, so that others are likely to be under
    // way when the kill comes.
    while (std::chrono::steady_clock::now() < deadline && acknowledged < kTotal &&
           (last || acknowledged < before + more / 2)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Counts a kill only if this collector had answered something; one that was stopped before its
    // first answer proves little.
    killedMidLoad += !last && acknowledged > before;
    ::kill(collector, last ? SIGTERM : SIGKILL);
    // Waited for before the next start: the port and the instance's lock have to be free again.
    int status = 0;
    ::waitpid(collector, &status, 0);
    ++kills;
  }
  // Each client returns after its last acknowledged batch, so this waits for no one once the loop
  // has ended.
  for (auto& client : clients) client.join();
  EXPECT_GE(killedMidLoad, 3) << "few collectors were killed while they answered";

  // A client's number stands in the player and its seqs do not repeat, so the pair names one
  // event. Parsing the files also shows whether a kill has left a cut-off line.
  std::map<std::pair<std::string, int>, int> copies;
  for (const Json& event : StoredEvents(store.path())) ++copies[{event["player"], event["seq"]}];
  // A lost event makes the map too small, 225 entries for 45 batches of five; one stored twice
  // shows in the counts below.
  EXPECT_EQ(copies.size(), static_cast<std::size_t>(kTotal * kEvents)) << "after " << kills << " starts";
  for (const auto& [event, n] : copies) EXPECT_EQ(n, 1) << event.first << " seq " << event.second;
}

// --- The command's refusals ---------------------------------------------------

struct Finished {
  int status = -1;  // the exit status; -1 when it had to be killed
  std::string errors;
};

// Runs `ledgerdash collect ARGS` to its end (killed after 10 s).
Finished RunCollect(const std::vector<std::string>& args) {
  // Holds the file for the error output and lives to the end of the function, after that file has
  // been read.
  const testing_support::TempFolder scratch;
  const std::string errors = (scratch.path() / "errors.txt").string();
  // Pointers into `args`, which the caller keeps alive during the call; the list ends with a null,
  // as exec expects.
  std::vector<const char*> argv{LEDGERDASH_EXE, "collect"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int failed =
      posix_spawn(&pid, LEDGERDASH_EXE, &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  Finished finished;
  // A process that never started leaves the status at -1 and no error text, which no caller takes
  // for a refusal.
  if (failed != 0) return finished;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // With WNOHANG the call returns 0 while the process runs and its id once it has ended. A
  // collector that wrongly accepts its arguments would serve for good, hence the deadline.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Stays -1 for a process ended by a signal, such as the kill above.
  if (WIFEXITED(status)) finished.status = WEXITSTATUS(status);
  std::ifstream in(errors);
  finished.errors = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return finished;
}

// Asks for an HTTP answer, which is more than WaitForListener's bare connection: the collector is
// serving by then. Any status will do.
bool Answers(int port) {
  for (int i = 0; i < 500; ++i) {
    httplib::Client client("127.0.0.1", port);
    if (client.Options("/v1/batch")) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The lock must also hold between processes, and the refused one must leave the files of the
// running one alone, which goes on storing afterwards.
TEST(Collector, ASecondCollectorOfTheSameInstanceOnTheStoreIsRefused) {
  const testing_support::TempFolder store;
  const int port = FreePort();
  const pid_t first = SpawnCollector(store.path(), port);
  ASSERT_GT(first, 0);
  ASSERT_TRUE(Answers(port));
  const auto stored = Post(port, BatchBody(1, {Event(1, 0, "Level_start", "1")}), nullptr);
  ASSERT_TRUE(stored && stored->status == 200);

  // Port 0 gives it a free port of its own, so only the store can be the reason for the refusal.
  const Finished second = RunCollect({"--store", store.path().string(), "--listen", "127.0.0.1:0"});
  EXPECT_EQ(second.status, 2);
  EXPECT_EQ(std::count(second.errors.begin(), second.errors.end(), '\n'), 1) << second.errors;
  EXPECT_THAT(second.errors,
              testing::StartsWith("ledgerdash collect: the instance \"collector\" is already running on "));
  // The limit of 0 connections makes this collector exit as well. With valid options it would
  // start under its own name and serve until it was killed.
  const Finished other = RunCollect(
      {"--store", store.path().string(), "--listen", "127.0.0.1:0", "--instance", "other", "--max-connections", "0"});
  EXPECT_EQ(other.status, 2) << "refused for its option, not its name";

  const auto again = Post(port, BatchBody(2, {Event(1, 1, "Level_start", "1")}), nullptr);
  EXPECT_TRUE(again && again->status == 200) << "the first one goes on";
  ::kill(first, SIGTERM);
  int status = 0;
  ::waitpid(first, &status, 0);
  // Read after the first collector has ended: one event of each of its two batches.
  EXPECT_EQ(StoredEvents(store.path()).size(), 2u);
}

// Every case must fail before anything is created. They all name the same store folder, which does
// not exist at the start, so one that made it would be found right after its run.
TEST(Collector, RefusesAnAddressOthersReachWithoutAKeyAndAPortInUseBeforeMakingTheStore) {
  const testing_support::TempFolder folder;
  const std::string store = (folder.path() / "store").string();
  // A port that is taken: listened on by this test.
  const int taken = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(::listen(taken, 1), 0);
  // Bound with port 0, so the system chose the port; the number is only known from here on.
  ASSERT_EQ(::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &size), 0);
  const std::string used = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));

  // Each row gives just the options that matter; `error` is the part of the first line that tells
  // the user what is wrong.
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {"every address, no key", {"--listen", "0.0.0.0:0"}, "--listen 0.0.0.0 is reachable from other machines"},
      {"another machine's address", {"--listen", "192.0.2.1:0"}, "give --api-key KEY, or --no-api-key"},
      {"a key and no key", {"--listen", "0.0.0.0:0", "--api-key", "k", "--no-api-key"}, "do not go together"},
      {"an empty key", {"--api-key", ""}, "--api-key takes a key"},
      {"no connections", {"--max-connections", "0"}, "--max-connections takes"},
      {"a port in use", {"--listen", used}, "cannot listen on " + used},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"--store", store};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Finished run = RunCollect(args);
    EXPECT_EQ(run.status, 2) << c.name;
    // Only the first line is compared, as more text may follow the message.
    EXPECT_THAT(run.errors.substr(0, run.errors.find('\n')), testing::StartsWith("ledgerdash collect: ")) << c.name;
    EXPECT_THAT(run.errors.substr(0, run.errors.find('\n')), HasSubstr(c.error)) << c.name;
    EXPECT_FALSE(fs::exists(store)) << c.name << ": the store is made only once the collector listens";
  }
  ::close(taken);
}

// The whole 127 block counts, not just its first address, and so do the IPv6 loopback and
// "localhost". An address that stands for every interface does not, nor does a host name that is
// not known to be local.
TEST(Collector, KnowsWhichAddressesOnlyThisMachineReaches) {
  for (const char* host : {"127.0.0.1", "127.1.2.3", "::1", "localhost"}) {
    EXPECT_TRUE(ledgerdash::analytics::IsLoopback(host)) << host;
  }
  for (const char* host : {"0.0.0.0", "", "::", "10.0.0.1", "128.0.0.1", "::ffff:10.0.0.1", "collector.example"}) {
    EXPECT_FALSE(ledgerdash::analytics::IsLoopback(host)) << host;
  }
}

// 3 x 15 = 45 and 16 x 20 = 320 batches. The last argument names the tests after the loads;
// GoogleTest needs such names to be unique and without spaces, hence their spelling.
INSTANTIATE_TEST_SUITE_P(Loads, CollectorKilled,
                         testing::Values(KillLoad{"ThreeClients", 3, 15}, KillLoad{"SixteenClientsAtOnce", 16, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
