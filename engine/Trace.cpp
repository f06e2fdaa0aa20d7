/*
 * Stamps an event with the engine's frame and time, merges in the caller's fields and hands the
 * finished record to the registered sinks.
 */
#include "engine/Trace.h"

#include <algorithm>
#include <ostream>

#include "engine/Engine.h"
#include "engine/Time.h"

namespace engine {

void Trace::Emit(std::string_view kind, const Json& fields) {
  if (sinks_.empty()) return;
  Json record = Json::object();
  record["frame"] = time_.frameCount();
  record["time"] = time_.time();
  record["kind"] = kind;
  for (const auto& [key, value] : fields.items()) record[key] = value;
  // Loops over a copy, so a sink may add or remove sinks while it runs without upsetting this
  // loop.
  const auto sinks = sinks_;
  for (const auto& s : sinks) s.sink(record);
}

int Trace::AddSink(Sink sink) {
  sinks_.push_back({nextId_, std::move(sink)});
  return nextId_++;
}

void Trace::RemoveSink(int id) {
  std::erase_if(sinks_, [id](const SinkEntry& s) { return s.id == id; });
}

Trace::Sink JsonLinesSink(std::ostream& out) {
  // Holds the stream by reference: it must outlive the sink.
  return [&out](const Json& record) { out << record.dump() << '\n'; };
}

Trace& CurrentTrace() { return Engine::Current().trace(); }

}  // namespace engine
