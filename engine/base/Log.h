#pragma once
// The engine's log: info, warning and error lines. Lines go to every sink (stderr by
// default) and to the trace. Tests attach a LogCapture to read what was written.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/internal/SinkList.h"

namespace engine {

enum class LogLevel { Info, Warning, Error };

std::string_view ToString(LogLevel level);

struct LogEntry {
  LogLevel level;
  std::string text;
  bool operator==(const LogEntry&) const = default;
};

class Log {
 public:
  using Sink = std::function<void(const LogEntry&)>;

  void Write(LogLevel level, std::string_view text);
  void Info(std::string_view text) { Write(LogLevel::Info, text); }
  void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  void Error(std::string_view text) { Write(LogLevel::Error, text); }

  int AddSink(Sink sink) { return sinks_.Add(std::move(sink)); }
  void RemoveSink(int id) { sinks_.Remove(id); }
  void SetEchoToStderr(bool echo) { echoToStderr_ = echo; }
  // Called for every line before the sinks; the engine uses it to feed the trace.
  void SetTraceHook(Sink hook) { traceHook_ = std::move(hook); }

 private:
  SinkList<LogEntry> sinks_;
  Sink traceHook_;
  bool echoToStderr_ = true;
};

// The current engine's log.
Log& CurrentLog();
inline void LogInfo(std::string_view text) { CurrentLog().Info(text); }
inline void LogWarning(std::string_view text) { CurrentLog().Warning(text); }
inline void LogError(std::string_view text) { CurrentLog().Error(text); }

// Records every line written to the current engine's log while it lives.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  [[nodiscard]] const std::vector<LogEntry>& Entries() const { return entries_; }
  [[nodiscard]] bool Contains(LogLevel level, std::string_view text) const;
  [[nodiscard]] int Count(LogLevel level) const;
  void Clear() { entries_.clear(); }

 private:
  Log& log_;
  int sinkId_;
  std::vector<LogEntry> entries_;
};

}  // namespace engine
