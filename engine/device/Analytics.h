#pragma once
// Analytics reporting: start the service once with options and a key, then log
// named events with text parameters. Game code talks to the facade `Analytics`; the
// facade writes every start and event to the trace ("analyticsStarted",
// "analytics") and hands it to the current client.
//
// The embedded default client appends every event as one JSON line
//   {"time": <game seconds>, "event": "<name>", "params": {"<name>": "<text>", ...}}
// to "analytics.jsonl" in the data folder. The API key is handed to the client and
// nowhere else: neither the trace, the log nor the file ever holds it.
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
};

// The embedded default: JSON lines in a file.
class JsonLinesAnalytics : public AnalyticsClient {
 public:
  static constexpr std::string_view kFileName = "analytics.jsonl";

  // `maxBytes` above zero caps the file: once it grows past that, the oldest events
  // are dropped so that the newest half remains (the web build, where the file shares
  // the browser's small storage quota with nothing else it could crowd out).
  explicit JsonLinesAnalytics(std::filesystem::path folder, std::size_t maxBytes = 0)
      : file_(std::move(folder) / kFileName), maxBytes_(maxBytes) {}

  void Start(const AnalyticsOptions& options, std::string_view apiKey) override;
  void LogEvent(std::string_view name, const AnalyticsParameters& parameters) override;
  [[nodiscard]] const std::filesystem::path& file() const { return file_; }

 private:
  void DropOldest();

  std::filesystem::path file_;
  std::size_t maxBytes_ = 0;
  bool warned_ = false;
};

// The current engine context's analytics.
class Analytics {
 public:
  static void Start(const AnalyticsOptions& options, std::string_view apiKey);
  static void LogEvent(std::string_view name, const AnalyticsParameters& parameters);
  [[nodiscard]] static bool started();
  // Replaces the client (tests, platforms with a real service).
  static void SetClient(std::unique_ptr<AnalyticsClient> client);
  // The client in use; the embedded default until one is set.
  static AnalyticsClient& Client();
};

}  // namespace engine
