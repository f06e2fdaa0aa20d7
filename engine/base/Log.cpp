/*
 * Passes each log line on at once, in a fixed order: stderr for warnings and errors, then the
 * trace hook, then the sinks, of which LogCapture is one.
 */
#include "engine/base/Log.h"

#include <algorithm>
#include <iostream>

namespace engine {

std::string_view ToString(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

void Log::Write(LogLevel level, std::string_view text) {
  const LogEntry entry{level, std::string(text)};
  if (echoToStderr_ && level != LogLevel::Info) std::cerr << '[' << ToString(level) << "] " << text << '\n';
  if (traceHook_) traceHook_(entry);
  sinks_.Send(entry);
}

// The sink holds `this`, so the destructor must remove it from the same log, kept in `log_`.
LogCapture::LogCapture() : log_(CurrentLog()) {
  sinkId_ = log_.AddSink([this](const LogEntry& e) { entries_.push_back(e); });
}

LogCapture::~LogCapture() { log_.RemoveSink(sinkId_); }

// Matches the whole text, not a part of it.
bool LogCapture::Contains(LogLevel level, std::string_view text) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const LogEntry& e) { return e.level == level && e.text == text; });
}

int LogCapture::Count(LogLevel level) const {
  return static_cast<int>(
      std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) { return e.level == level; }));
}

}  // namespace engine
