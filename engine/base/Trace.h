#pragma once
// One stream of everything a player or a test could notice, as JSON records:
// {"frame": N, "t": game seconds, "kind": "...", ...fields}. The headless runner prints
// it as JSON lines; tests read it through a sink.
#include <functional>
#include <iosfwd>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/FrameClock.h"
#include "engine/base/internal/SinkList.h"

namespace engine {

using Json = nlohmann::ordered_json;

class Trace {
 public:
  using Sink = std::function<void(const Json&)>;

  explicit Trace(const FrameClock& clock) : clock_(clock) {}

  // Adds frame, time and kind before the given fields. Cheap when nobody listens.
  void Emit(std::string_view kind, const Json& fields = Json::object());
  [[nodiscard]] bool HasSinks() const { return !sinks_.Empty(); }

  int AddSink(Sink sink) { return sinks_.Add(std::move(sink)); }
  void RemoveSink(int id) { sinks_.Remove(id); }

 private:
  const FrameClock& clock_;
  SinkList<Json> sinks_;
};

// Writes each record as one line of JSON.
Trace::Sink JsonLinesSink(std::ostream& out);

// The current engine's trace.
Trace& CurrentTrace();

}  // namespace engine
