/*
 * Ties the static facade to a client kept per engine context, and implements the default client
 * that writes events to a queue file. A facade call fetches the context's state, traces a start or
 * an event, then forwards to the client. In the default client, Start builds the identity that
 * SendTo needs for its sender, and LogEvent appends to the queue before waking that sender.
 * Warnings gathered in the queue wait there until LogEvent or Flush logs them.
 */
#include "engine/device/Analytics.h"

#include "engine/run/RunState.h"
#include "engine/time/Time.h"
#include "engine/base/Log.h"
#include "engine/device/AnalyticsFormat.h"
#include "engine/device/AnalyticsQueue.h"
#include "engine/device/AnalyticsSender.h"
#include "engine/device/KeyValueStore.h"
#include "engine/device/Persistence.h"
#include "engine/device/Storage.h"

#ifndef LEDGER_VERSION
#define LEDGER_VERSION "dev"
#endif

namespace engine {

namespace {

struct AnalyticsState {
  std::unique_ptr<AnalyticsClient> client;
  bool started = false;
  std::string collector;  // overrides the content's
};
const RunStateSlot<AnalyticsState> kAnalyticsState;

// Makes the default client on first use, so one set earlier through SetClient is kept.
AnalyticsState& State() {
  AnalyticsState& state = kAnalyticsState.Get();
  if (!state.client) state.client = std::make_unique<JsonLinesAnalytics>(CurrentContext().dataFolder());
  return state;
}

std::string_view NameOf(AnalyticsLogLevel level) {
  switch (level) {
    case AnalyticsLogLevel::Error: return "error";
    case AnalyticsLogLevel::Warning: return "warning";
    case AnalyticsLogLevel::Info: return "info";
    case AnalyticsLogLevel::Verbose: return "verbose";
  }
  // Only a value outside the four enumerators gets here.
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

// The pointer goes into entries_, so a later Set that adds a name can leave it dangling.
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

AnalyticsOptions& AnalyticsOptions::SetLogLevel(AnalyticsLogLevel level) {
  return Add("logLevel", std::string(NameOf(level)));
}

AnalyticsOptions& AnalyticsOptions::Add(std::string name, Json value) {
  entries_.emplace_back(std::move(name), std::move(value));
  return *this;
}

Json AnalyticsOptions::ToJson() const {
  Json list = Json::array();
  // One single-member object per option: logging set to true, then false, gives two entries, not
  // one overwritten.
  for (const auto& [name, value] : entries_) list.push_back(Json{{name, value}});
  return list;
}

// file_ is declared before queue_, so it is built from `folder` before the move.
JsonLinesAnalytics::JsonLinesAnalytics(std::filesystem::path folder, std::size_t maxBytes)
    : file_(folder / kFileName), queue_(std::make_shared<AnalyticsQueue>(std::move(folder), maxBytes)) {}

// Defined here because the queue, sender and identity types are only forward-declared in the
// header, and unique_ptr needs them complete to delete them.
JsonLinesAnalytics::~JsonLinesAnalytics() = default;

void JsonLinesAnalytics::Start(const AnalyticsOptions& /*options*/, std::string_view apiKey) {
  apiKey_ = apiKey;
  KeyValueStore& store = CurrentContext().keyValueStore();
  std::string player = store.GetText(Analytics::kPlayerIdKey);
  // Anything but 32 lowercase hex digits is replaced and stored, so the next Start finds the same
  // player.
  if (!analytics::IsHexId(player)) {
    player = RandomHexId();
    store.SetText(Analytics::kPlayerIdKey, player);
  }
#ifdef __EMSCRIPTEN__
  constexpr std::string_view kPlatform = analytics::kWebPlatform;
#else
  constexpr std::string_view kPlatform = analytics::kDesktopPlatform;
#endif
  identity_ = std::make_unique<AnalyticsIdentity>(
      AnalyticsIdentity{std::move(player), RandomHexId(), LEDGER_VERSION, std::string(kPlatform)});
}

void JsonLinesAnalytics::SendTo(std::string_view collector) {
  if (!identity_ || collector.empty()) return;
  sender_ = std::make_unique<AnalyticsSender>(queue_, *identity_, std::string(collector), apiKey_, MakeHttpPoster());
}

void JsonLinesAnalytics::LogEvent(std::string_view name, const AnalyticsParameters& parameters) {
  Json line = {{analytics::kTimeField, CurrentContext().time().time()},
               {analytics::kEventField, name},
               {analytics::kParamsField, parameters.ToJson()}};
  // An event logged before Start is queued without identity fields; the queue's NextBatch adds
  // them when it builds a batch.
  if (identity_) identity_->AddTo(line);
  // Each event is one whole line, or nothing: a cut-off last line is left apart and
  // a failed or short write is undone.
  const WriteResult written = queue_->Append(std::move(line));
  if (written.ok) {
    warned_ = false;
    if (sender_) sender_->Wake();
  } else if (!warned_) {
    warned_ = true;  // once until a write succeeds: a missing folder would otherwise fill the log
    LogWarning("Analytics event \"" + std::string(name) + "\" lost: " + written.error);
  }
  // Runs after a successful append too, since loading or trimming the queue can warn without
  // failing the write.
  LogWarnings();
}

bool JsonLinesAnalytics::Flush(std::chrono::milliseconds timeout) {
  // Without a sender this is true at once, even with events in the file.
  const bool sent = !sender_ || sender_->Flush(timeout);
  LogWarnings();
  return sent;
}

void JsonLinesAnalytics::LogWarnings() {
  for (const std::string& warning : queue_->TakeWarnings()) LogWarning(warning);
}

void Analytics::Start(const AnalyticsOptions& options, std::string_view apiKey, std::string_view collector) {
  AnalyticsState& state = State();
  CurrentTrace().Emit("analyticsStarted", {{"options", options.ToJson()}, {"hasApiKey", !apiKey.empty()}});
  state.client->Start(options, apiKey);
  if (!state.collector.empty()) collector = state.collector;
  // Must follow the client's Start: the default client ignores a collector while it has no
  // identity.
  if (!collector.empty()) state.client->SendTo(collector);
  state.started = true;
}

// Goes to the slot directly, not through State(), so setting the address does not create a client.
void Analytics::SetCollector(std::string collector) { kAnalyticsState.Get().collector = std::move(collector); }

bool Analytics::Flush(std::chrono::milliseconds timeout) { return State().client->Flush(timeout); }

void Analytics::LogEvent(std::string_view name, const AnalyticsParameters& parameters) {
  AnalyticsState& state = State();
  CurrentTrace().Emit("analytics", {{"event", name}, {"params", parameters.ToJson()}});
  state.client->LogEvent(name, parameters);
}

bool Analytics::started() { return State().started; }

void Analytics::SetClient(std::unique_ptr<AnalyticsClient> client) {
  // Null is ignored, which leaves the current client in place.
  if (client) kAnalyticsState.Get().client = std::move(client);
}

AnalyticsClient& Analytics::Client() { return *State().client; }

}  // namespace engine
