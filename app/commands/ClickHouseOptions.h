#pragma once
// The options that name a ClickHouse table: collect writes to it, report reads it and
// load fills it from a store.
#include "app/analytics/ClickHouseTable.h"
#include "app/cli/Options.h"

namespace ledgerdash {

inline constexpr OptionInfo kClickHouseOption{"clickhouse", "URL", "ClickHouse's HTTP address (http://HOST:8123)"};
inline constexpr OptionInfo kTableOption{"table", "NAME", "the ClickHouse table (default events)"};
inline constexpr OptionInfo kClusterOption{
    "clickhouse-cluster", "NAME",
    "a cluster of the servers' own config: a replacing table on each shard, a Distributed table over them"};

inline analytics::ClickHouseTarget ClickHouseTargetOf(const Options& options) {
  analytics::ClickHouseTarget target;
  target.url = options.Value("clickhouse").value_or("");
  target.table = options.Value("table").value_or("events");
  target.cluster = options.Value("clickhouse-cluster").value_or("");
  return target;
}

}  // namespace ledgerdash
