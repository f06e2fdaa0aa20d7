#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "app/analytics/BatchStore.h"
#include "app/analytics/ClickHouseReport.h"
#include "app/analytics/LevelReport.h"
#include "tests/app/AnalyticsPlay.h"
#include "tests/support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;
using analytics_test::PlayBatches;
using ledgerdash::analytics::BatchRead;
using ledgerdash::analytics::BatchStore;
using ledgerdash::analytics::Json;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const fs::path kSource = LEDGER_SOURCE_DIR;

// The store's SQL of docs/analytics.md, run as written on DuckDB (tests/duckdb/, from
// the npm registry; scripts/test.sh installs it) over a store two collectors filled,
// gives the report's table.
TEST(StoreSql, TheDocumentedSqlOnDuckDbGivesTheReportsTable) {
  if (!fs::exists(kSource / "tests/duckdb/node_modules/@duckdb/node-api")) {
    GTEST_SKIP() << "DuckDB is not installed in tests/duckdb (npm was not available to scripts/test.sh)";
  }
  const testing_support::TempFolder work;
  const fs::path store = work.path() / "store";
  {
    // Two instances over two days; a few batches stored by both, as a retry that
    // reached the other instance would be.
    BatchStore first(store, "web-1"), second(store, "web-2");
    const auto day = BatchStore::Clock::now();
    const auto batches = PlayBatches(11, 60, 0, true);
    for (std::size_t i = 0; i < batches.size(); ++i) {
      const BatchRead read = ledgerdash::analytics::ReadBatch(batches[i].body());
      ASSERT_EQ(read.status, BatchRead::Status::Ok) << read.error;
      const auto when = day + std::chrono::hours(i < batches.size() / 2 ? 0 : 24) + std::chrono::milliseconds(i);
      ASSERT_TRUE(first.Append(read.batch, when).ok);
      if (i % 6 == 1) {
        ASSERT_TRUE(second.Append(read.batch, when + std::chrono::seconds(3)).ok);
      }
    }
  }
  std::string error;
  const auto report = ledgerdash::analytics::BuildReport(ledgerdash::analytics::ReadFolder(store, error));
  ASSERT_EQ(error, "");
  ASSERT_GE(report.levels.size(), 5u);

  const fs::path out = work.path() / "sql.json";
  const std::string command = "node " + (kSource / "tests/duckdb/store-sql.mjs").string() + " --doc " +
                              (kSource / "docs/analytics.md").string() + " --store " + store.string() + " >" +
                              out.string() + " 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(out);
  const Json rows = Json::parse(ReadAll(out), nullptr, false);
  ASSERT_TRUE(rows.is_array()) << ReadAll(out);
  ASSERT_EQ(rows.size(), report.levels.size());

  // DuckDB gives counts as text (they are 64-bit) and a missing value as null.
  const auto count = [](const Json& v) {
    return v.is_string() ? std::stoull(v.get<std::string>()) : v.get<std::uint64_t>();
  };
  const auto figure = [](const Json& v) -> std::optional<double> {
    if (v.is_null()) return std::nullopt;
    return v.get<double>();
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = report.levels[i];
    const Json& sql = rows[i];
    SCOPED_TRACE("level " + row.level);
    EXPECT_EQ(sql["level"], row.level);
    EXPECT_EQ(count(sql["started"]), row.started);
    EXPECT_EQ(count(sql["finished"]), row.finished);
    EXPECT_EQ(count(sql["failed"]), row.failed);
    const std::pair<const char*, std::optional<double>> figures[] = {
        {"win_rate", row.winRate},     {"median_length", row.medianLength},
        {"p90_length", row.p90Length}, {"retries_before_first_win", row.retriesBeforeFirstWin},
        {"reached", row.reached},
    };
    for (const auto& [name, expected] : figures) {
      const std::optional<double> got = figure(sql[name]);
      ASSERT_EQ(got.has_value(), expected.has_value()) << name;
      if (got) {
        EXPECT_NEAR(*got, *expected, 1e-9) << name;
      }
    }
  }
}

// The ClickHouse funnel that docs/analytics.md shows is the one `report --clickhouse` runs.
TEST(StoreSql, TheDocumentedClickHouseFunnelIsTheOneTheReportRuns) {
  const std::string doc = ReadAll(kSource / "docs/analytics.md");
  EXPECT_NE(doc.find("```sql\n" + ledgerdash::analytics::ClickHouseFunnelSql("events") + "```"), std::string::npos)
      << "docs/analytics.md should show, in a sql block:\n"
      << ledgerdash::analytics::ClickHouseFunnelSql("events");
}

}  // namespace
