// The collector's batch reader: any bytes are read without a crash; a batch it takes
// has only events of the format, and taken again as written it reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/analytics/EventFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledgerdash::analytics;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const BatchRead read = ReadBatch(body);
  if (read.status != BatchRead::Status::Ok) {
    if (read.error.empty() || read.error.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  if (!IsHexId(read.batch.id) || read.batch.events.size() > kMaxBatchEvents) std::abort();
  for (const Json& event : read.batch.events) {
    if (!CheckSentEvent(event).empty()) std::abort();
  }
  const std::string again = Json{{"batch", read.batch.id}, {"events", read.batch.events}}.dump();
  const BatchRead reread = ReadBatch(again, again.size());
  if (reread.status != BatchRead::Status::Ok || reread.batch.events != read.batch.events) std::abort();
  return 0;
}
