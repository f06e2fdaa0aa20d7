// The ClickHouse tests share one cluster, started before the first test and stopped
// after the last. Without clickhouse-server (or ZooKeeper) the tests that need it are
// skipped, with the reason printed once here and again by each.
#include <gtest/gtest.h>

#include <iostream>

#include "tests/clickhouse/ClickHouseCluster.h"

namespace {

class ClusterEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    const auto start = std::chrono::steady_clock::now();
    std::string reason;
    if (cluster_.Start(reason)) {
      clickhouse_test::ClickHouseCluster::shared = &cluster_;
      const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      std::cout << "ClickHouse cluster up in " << took.count() << " ms: " << cluster_.url(0) << ", " << cluster_.url(1)
                << '\n';
    } else {
      clickhouse_test::ClickHouseCluster::skipReason = reason;
      std::cout << "ClickHouse tests skipped: " << reason << '\n';
      cluster_.Stop();
    }
  }
  void TearDown() override { cluster_.Stop(); }

 private:
  clickhouse_test::ClickHouseCluster cluster_;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // A listing of the tests starts nothing.
  if (!testing::GTEST_FLAG(list_tests)) testing::AddGlobalTestEnvironment(new ClusterEnvironment);
  return RUN_ALL_TESTS();
}
