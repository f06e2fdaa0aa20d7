#pragma once
// A second home for the batches the collector stores (ClickHouse, ClickHouseTable.h):
// a batch is handed to it before the store commits it and before the collector
// answers, so that an acknowledged batch is in both, and a batch the sink refused is
// neither acknowledged nor known to the store: the sender's retry brings it again.
#include <chrono>
#include <string>
#include <vector>

#include "app/analytics/EventFormat.h"

namespace ledgerdash::analytics {

class BatchSink {
 public:
  virtual ~BatchSink() = default;
  // True once the batches are kept; false with `error` set. Thread-safe.
  virtual bool Write(const std::vector<const Batch*>& batches, std::chrono::system_clock::time_point received,
                     std::string& error) = 0;
};

}  // namespace ledgerdash::analytics
