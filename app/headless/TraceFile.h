#pragma once
// Where `sim --trace` writes: a file (created or emptied) or standard output ("-"),
// as JSON lines. Every failed or short write is remembered, so that a trace that did
// not reach its file is reported instead of passing for a finished one.
#include <string>

#include "engine/base/Trace.h"

namespace ledgerdash {

class TraceFile {
 public:
  TraceFile() = default;
  ~TraceFile();
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  // Opens `path` ("-": standard output); false with `error` when it cannot be opened.
  bool Open(const std::string& path, std::string& error);
  [[nodiscard]] bool toStandardOutput() const { return fd_ == 1; }
  // A sink that writes each record as one line.
  engine::Trace::Sink Sink();
  // Writes what is buffered and closes; false with `error` naming the file and the
  // cause of the first write that failed.
  bool Finish(std::string& error);

 private:
  void Write(const engine::Json& record);
  void Flush();

  int fd_ = -1;
  std::string name_;
  std::string buffer_;
  std::string error_;
};

}  // namespace ledgerdash
