#pragma once
// A real two-shard ClickHouse cluster for the tests, on loopback ports: Debian's
// clickhouse-server twice (cluster "ledger", tests/clickhouse/cluster.xml), each with
// its own folder under one temporary folder, and the ZooKeeper that ON CLUSTER
// statements go through. Started once for the whole program; every wait is bounded.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace clickhouse_test {

class ClickHouseCluster {
 public:
  ClickHouseCluster() = default;
  ~ClickHouseCluster() { Stop(); }
  ClickHouseCluster(const ClickHouseCluster&) = delete;
  ClickHouseCluster& operator=(const ClickHouseCluster&) = delete;

  // False, with `reason` saying why, when a program is missing or a server did not come up.
  bool Start(std::string& reason);
  void Stop();

  [[nodiscard]] bool running() const { return !servers_.empty(); }
  // The HTTP address of shard 0 or 1.
  [[nodiscard]] std::string url(int shard) const { return "http://127.0.0.1:" + std::to_string(httpPorts_[shard]); }
  [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }

  // The one cluster of the program (set by its main), or null.
  static ClickHouseCluster* shared;
  static std::string skipReason;

 private:
  std::filesystem::path folder_;
  pid_t keeper_ = -1;
  std::vector<pid_t> servers_;
  int httpPorts_[2] = {0, 0};
};

}  // namespace clickhouse_test
