/*
 * Builds one record per event and sends it to the sinks, doing no work without any.
 */
#include "engine/base/Trace.h"

#include <algorithm>
#include <ostream>

namespace engine {

void Trace::Emit(std::string_view kind, const Json& fields) {
  if (sinks_.Empty()) return;
  Json record = Json::object();
  record["frame"] = clock_.frameCount();
  record["t"] = clock_.time();
  record["kind"] = kind;
  // A field named like one of the three above replaces its value.
  for (const auto& [key, value] : fields.items()) record[key] = value;
  sinks_.Send(record);
}

Trace::Sink JsonLinesSink(std::ostream& out) {
  return [&out](const Json& record) { out << record.dump() << '\n'; };
}

}  // namespace engine
