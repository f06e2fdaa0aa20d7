#pragma once
// Analytics reporting: start the service once with options and a key, then log
// named events with text parameters. Game code talks to the facade `Analytics`; the
// facade writes every start and event to the trace ("analyticsStarted",
// "analytics") and hands it to the current client.
//
// The embedded default client appends every event as one JSON line
//   {"time": <game seconds>, "event": "<name>", "params": {"<name>": "<text>", ...},
//    "player", "session", "version", "platform", "seq"}
// to "analytics.jsonl" in the data folder (the identity fields once the service has
// started; "seq" numbers the line). With a collector address the file is a queue:
// its lines are sent in batches and removed once acknowledged (AnalyticsQueue,
// AnalyticsSender). Without one nothing leaves the machine. The API key is handed to
// the client and nowhere else: neither the trace, the log nor the file ever holds it.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/Trace.h"

namespace engine {

// Event parameters: names with text values, kept in the order first set.
class AnalyticsParameters {
 public:
  using Entry = std::pair<std::string, std::string>;

  // Sets a parameter; a name set again keeps its place and takes the new text.
  void Set(std::string_view name, std::string value);
  [[nodiscard]] const std::string* Find(std::string_view name) const;
  [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }
  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  [[nodiscard]] Json ToJson() const;
  bool operator==(const AnalyticsParameters&) const = default;

 private:
  std::vector<Entry> entries_;
};

enum class AnalyticsLogLevel { Error, Warning, Info, Verbose };

// Start-up options, recorded in the order they are set.
class AnalyticsOptions {
 public:
  using Entry = std::pair<std::string, Json>;

  AnalyticsOptions& SetCrashReporting(bool on) { return Add("crashReporting", on); }
  AnalyticsOptions& SetLogging(bool on) { return Add("logging", on); }
  AnalyticsOptions& SetLogLevel(AnalyticsLogLevel level);
  AnalyticsOptions& SetMessaging(bool on) { return Add("messaging", on); }

  [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }
  // [{"crashReporting": true}, {"logging": true}, ...] in the order set.
  [[nodiscard]] Json ToJson() const;

 private:
  AnalyticsOptions& Add(std::string name, Json value);
  std::vector<Entry> entries_;
};

// What sends the events somewhere.
class AnalyticsClient {
 public:
  virtual ~AnalyticsClient() = default;
  virtual void Start(const AnalyticsOptions& options, std::string_view apiKey) = 0;
  // Returns at once; sending is the client's business.
  virtual void LogEvent(std::string_view name, const AnalyticsParameters& parameters) = 0;
  // After Start: the collector to send the events to (never empty).
  virtual void SendTo(std::string_view /*collector*/) {}
  // Waits at most `timeout` for the events to be sent; true when none waits (or
  // there is nowhere to send them).
  virtual bool Flush(std::chrono::milliseconds /*timeout*/) { return true; }
};

class AnalyticsQueue;
class AnalyticsSender;
struct AnalyticsIdentity;

// The embedded default: JSON lines in a file.
class JsonLinesAnalytics : public AnalyticsClient {
 public:
  static constexpr std::string_view kFileName = "analytics.jsonl";

  // `maxBytes` caps the file (0: AnalyticsQueue::kDefaultMaxBytes): once it grows past
  // that, the oldest events are dropped so that the newest half remains, and one
  // "Events_dropped" event counts them (the web build caps the file lower: it shares
  // the browser's small storage quota).
  explicit JsonLinesAnalytics(std::filesystem::path folder, std::size_t maxBytes = 0);
  ~JsonLinesAnalytics() override;

  // Makes the identity: the player id from the settings store ("AnalyticsPlayerId",
  // made once), a new session id, the build's version and the platform.
  void Start(const AnalyticsOptions& options, std::string_view apiKey) override;
  void LogEvent(std::string_view name, const AnalyticsParameters& parameters) override;
  void SendTo(std::string_view collector) override;
  bool Flush(std::chrono::milliseconds timeout) override;
  [[nodiscard]] const std::filesystem::path& file() const { return file_; }

 private:
  void LogWarnings();

  std::filesystem::path file_;
  std::shared_ptr<AnalyticsQueue> queue_;
  std::unique_ptr<AnalyticsIdentity> identity_;
  std::string apiKey_;
  std::unique_ptr<AnalyticsSender> sender_;
  bool warned_ = false;
};

// The current engine context's analytics.
class Analytics {
 public:
  static constexpr std::string_view kPlayerIdKey = "AnalyticsPlayerId";

  // `collector` empty: nothing is sent. A collector set with SetCollector wins.
  static void Start(const AnalyticsOptions& options, std::string_view apiKey, std::string_view collector = {});
  static void LogEvent(std::string_view name, const AnalyticsParameters& parameters);
  [[nodiscard]] static bool started();
  // Overrides the content's collector address (a headless run pointed at a test
  // collector); call before Start.
  static void SetCollector(std::string collector);
  // Waits at most `timeout` for the queue to be sent; true when nothing waits.
  static bool Flush(std::chrono::milliseconds timeout);
  // Replaces the client (tests, platforms with a real service).
  static void SetClient(std::unique_ptr<AnalyticsClient> client);
  // The client in use; the embedded default until one is set.
  static AnalyticsClient& Client();
};

}  // namespace engine
