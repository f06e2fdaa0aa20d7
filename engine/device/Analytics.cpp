#include "engine/device/Analytics.h"

#include "engine/Engine.h"
#include "engine/base/Log.h"
#include "engine/device/Persistence.h"
#include "engine/device/Storage.h"

namespace engine {

namespace {

struct AnalyticsState {
  std::unique_ptr<AnalyticsClient> client;
  bool started = false;
};

AnalyticsState& State() {
  AnalyticsState& state = RunState<AnalyticsState>();
  if (!state.client) state.client = std::make_unique<JsonLinesAnalytics>(Engine::Current().dataFolder());
  return state;
}

std::string_view NameOf(AnalyticsLogLevel level) {
  switch (level) {
    case AnalyticsLogLevel::Error: return "error";
    case AnalyticsLogLevel::Warning: return "warning";
    case AnalyticsLogLevel::Info: return "info";
    case AnalyticsLogLevel::Verbose: return "verbose";
  }
  return "verbose";
}

}  // namespace

void AnalyticsParameters::Set(std::string_view name, std::string value) {
  for (Entry& entry : entries_) {
    if (entry.first == name) {
      entry.second = std::move(value);
      return;
    }
  }
  entries_.emplace_back(std::string(name), std::move(value));
}

const std::string* AnalyticsParameters::Find(std::string_view name) const {
  for (const Entry& entry : entries_) {
    if (entry.first == name) return &entry.second;
  }
  return nullptr;
}

Json AnalyticsParameters::ToJson() const {
  Json json = Json::object();
  for (const auto& [name, value] : entries_) json[name] = value;
  return json;
}

AnalyticsOptions& AnalyticsOptions::SetLogLevel(AnalyticsLogLevel level) { return Add("logLevel", std::string(NameOf(level))); }

AnalyticsOptions& AnalyticsOptions::Add(std::string name, Json value) {
  entries_.emplace_back(std::move(name), std::move(value));
  return *this;
}

Json AnalyticsOptions::ToJson() const {
  Json list = Json::array();
  for (const auto& [name, value] : entries_) list.push_back(Json{{name, value}});
  return list;
}

void JsonLinesAnalytics::Start(const AnalyticsOptions& /*options*/, std::string_view /*apiKey*/) {
  // A file needs no connection; the key would only identify the app to a service.
}

void JsonLinesAnalytics::LogEvent(std::string_view name, const AnalyticsParameters& parameters) {
  const Json line = {{"time", Engine::Current().time().time()}, {"event", name}, {"params", parameters.ToJson()}};
  // Each event is one whole line, or nothing: a cut-off last line is left apart and
  // a failed or short write is undone.
  const WriteResult written = AppendLine(file_, line.dump(-1, ' ', false, Json::error_handler_t::replace));
  if (written.ok) {
    std::error_code ec;
    if (maxBytes_ > 0 && std::filesystem::file_size(file_, ec) > maxBytes_ && !ec) DropOldest();
    else PersistWrittenFile(file_);
    warned_ = false;
  } else if (!warned_) {
    warned_ = true;  // once until a write succeeds: a missing folder would otherwise fill the log
    LogWarning("Analytics event \"" + std::string(name) + "\" lost: " + written.error);
  }
}

void JsonLinesAnalytics::DropOldest() {
  const FileRead read = ReadExistingFile(file_);
  if (read.status != FileRead::Status::Text) return;
  // The newest whole lines that fit in half the cap.
  std::size_t from = read.text.size() > maxBytes_ / 2 ? read.text.size() - maxBytes_ / 2 : 0;
  if (from > 0) {
    const std::size_t lineStart = read.text.find('\n', from - 1);
    from = lineStart == std::string::npos ? read.text.size() : lineStart + 1;
  }
  if (const WriteResult kept = WriteFileAtomically(file_, std::string_view(read.text).substr(from)); !kept.ok) {
    LogWarning("Analytics file " + file_.string() + ": the oldest events could not be dropped: " + kept.error);
    PersistWrittenFile(file_);
  }
}

void Analytics::Start(const AnalyticsOptions& options, std::string_view apiKey) {
  AnalyticsState& state = State();
  CurrentTrace().Emit("analyticsStarted", {{"options", options.ToJson()}, {"hasApiKey", !apiKey.empty()}});
  state.client->Start(options, apiKey);
  state.started = true;
}

void Analytics::LogEvent(std::string_view name, const AnalyticsParameters& parameters) {
  AnalyticsState& state = State();
  CurrentTrace().Emit("analytics", {{"event", name}, {"params", parameters.ToJson()}});
  state.client->LogEvent(name, parameters);
}

bool Analytics::started() { return State().started; }

void Analytics::SetClient(std::unique_ptr<AnalyticsClient> client) {
  if (client) RunState<AnalyticsState>().client = std::move(client);
}

AnalyticsClient& Analytics::Client() { return *State().client; }

}  // namespace engine
