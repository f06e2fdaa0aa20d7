#pragma once
// Listeners of a stream (log lines, trace records), removable by the id they got.
#include <algorithm>
#include <functional>
#include <vector>

namespace engine {

template <class Record>
class SinkList {
 public:
  using Sink = std::function<void(const Record&)>;

  int Add(Sink sink) {
    sinks_.push_back({nextId_, std::move(sink)});
    return nextId_++;
  }
  void Remove(int id) {
    std::erase_if(sinks_, [id](const Entry& e) { return e.id == id; });
  }
  [[nodiscard]] bool Empty() const { return sinks_.empty(); }
  // A sink may add or remove sinks; this call still reaches the ones it started with.
  void Send(const Record& record) const {
    const auto sinks = sinks_;
    for (const auto& e : sinks) e.sink(record);
  }

 private:
  struct Entry {
    int id;
    Sink sink;
  };
  std::vector<Entry> sinks_;
  int nextId_ = 1;
};

}  // namespace engine
