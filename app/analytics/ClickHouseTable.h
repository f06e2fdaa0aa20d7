#pragma once
// The events table in ClickHouse: made when missing, filled with JSONEachRow inserts.
//
// One server holds one table, a ReplacingMergeTree ordered by (player, seq), so that a
// batch stored twice (a retry after a lost answer, a store loaded twice) keeps one row
// per event once parts merge; readers drop repeated (player, seq) pairs until then.
// On a cluster (a name in the servers' own <remote_servers>), every shard holds the
// replacing table "<table>_local" and every server a Distributed table "<table>" over
// them, sharded by player: all of a player's events, and every copy of one, go to one
// shard. Both are made with ON CLUSTER, which needs the servers' coordination service.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "app/analytics/BatchStore.h"
#include "app/analytics/ClickHouseClient.h"
#include "app/analytics/EventFormat.h"

namespace ledgerdash::analytics {

struct ClickHouseTarget {
  std::string url;
  std::string table = "events";
  std::string cluster;  // empty: one server
};

// Empty when the table and cluster names can be used, else why not.
std::string CheckClickHouseTarget(const ClickHouseTarget& target);

// Appends one event's row (a JSON line) to `rows`. False, appending nothing, for a line
// the level report would skip (not an event of the format, a "Length" that is not a
// number of seconds, no player or seq) and for the wardrobe's events, which the funnel does
// not read. "Events_dropped" is a row with its "Count".
bool AppendEventRow(std::string& rows, const Json& event, std::string_view batch, std::string_view received,
                    std::string_view date);

class ClickHouseTable : public GroupSink {
 public:
  explicit ClickHouseTable(ClickHouseTarget target);

  [[nodiscard]] const ClickHouseTarget& target() const { return target_; }
  // The table that inserts and queries name: the Distributed table on a cluster.
  [[nodiscard]] const std::string& table() const { return target_.table; }
  [[nodiscard]] ClickHouseClient& client() { return client_; }

  // Makes the table (on a cluster: the local tables and the Distributed table) unless
  // it is there. False with `error` set when ClickHouse refused or could not be reached.
  bool Prepare(std::string& error);
  // One INSERT of JSON lines made by AppendEventRow; true once ClickHouse has them (on
  // a cluster, once every shard has its part). Thread-safe.
  bool Insert(std::string_view rows, std::string& error);
  // Every group the file store commits, in one insert: its events as the store wrote
  // them, with their batch ids and receipt times.
  std::string Take(std::span<const GroupSink::Entry> group) override;

 private:
  ClickHouseTarget target_;
  ClickHouseClient client_;
};

}  // namespace ledgerdash::analytics
