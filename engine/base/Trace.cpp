#include "engine/base/Trace.h"

#include <algorithm>
#include <ostream>

#include "engine/time/Time.h"

namespace engine {

void Trace::Emit(std::string_view kind, const Json& fields) {
  if (sinks_.Empty()) return;
  Json record = Json::object();
  record["frame"] = time_.frameCount();
  record["t"] = time_.time();
  record["kind"] = kind;
  for (const auto& [key, value] : fields.items()) record[key] = value;
  sinks_.Send(record);
}

Trace::Sink JsonLinesSink(std::ostream& out) {
  return [&out](const Json& record) { out << record.dump() << '\n'; };
}

}  // namespace engine
