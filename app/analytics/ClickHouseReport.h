#pragma once
// The level report computed by ClickHouse: the funnel query (docs/analytics.md gives it
// as written here) over the events table, read back into the report's own rows, so
// that `ledgerdash report --clickhouse` writes the same CSV and HTML as over a store.
#include <optional>
#include <string>

#include "app/analytics/ClickHouseTable.h"
#include "app/analytics/LevelReport.h"

namespace ledgerdash::analytics {

// The funnel query over `table` (the Distributed table on a cluster), one row per level
// in the report's order and columns; NaN where the report has no value.
std::string ClickHouseFunnelSql(const std::string& table);

// Runs the funnel and the totals; `droppedOnDevices` gets the events that full queues
// on the devices dropped (their "Events_dropped" counts, each event once). Empty, with
// `error` set, when ClickHouse refused or answered what the report does not read.
std::optional<Report> ReadClickHouseReport(ClickHouseTable& table, std::uint64_t& droppedOnDevices, std::string& error);

}  // namespace ledgerdash::analytics
