/*
 * Starts the social and analytics services on the first frame and turns level state changes into
 * analytics events. The subscription to the level data lasts while the component is enabled, and
 * all reports leave through OnStateChanged.
 */
#include "listeners/SDKHandler.h"

#include "core/Game.h"
#include "engine/base/Log.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/device/Analytics.h"
#include "engine/device/AnalyticsFormat.h"
#include "engine/device/SocialSdk.h"
#include "engine/scene/World.h"
#include "engine/ui/TextFormat.h"

namespace {
const bool kRegistered = engine::RegisterComponent<SDKHandler>(
    "SDKHandler", engine::Field("ANALYTICS_API_KEY", &SDKHandler::ANALYTICS_API_KEY),
    engine::Field("ANALYTICS_COLLECTOR", &SDKHandler::ANALYTICS_COLLECTOR));
}  // namespace

void SDKHandler::OnCreated() { object().world().KeepAcrossLoads(object()); }

void SDKHandler::OnEnabled() { Larkspan::Game::LevelData().StateChanged.Subscribe(this, &SDKHandler::OnStateChanged); }

void SDKHandler::OnDisabled() {
  Larkspan::Game::LevelData().StateChanged.Unsubscribe(this, &SDKHandler::OnStateChanged);
}

void SDKHandler::OnFirstFrame() {
  if (!engine::SocialSdk::IsInitialized()) engine::SocialSdk::Init();
  // A missing key is only logged; analytics is started all the same.
  if (ANALYTICS_API_KEY.empty()) engine::LogWarning("SDKHandler: the analytics API key is not set");
  engine::AnalyticsOptions options;
  options.SetCrashReporting(true).SetLogging(true).SetLogLevel(engine::AnalyticsLogLevel::Verbose).SetMessaging(true);
  engine::Analytics::Start(options, ANALYTICS_API_KEY, ANALYTICS_COLLECTOR);
}

// States other than Started and Ended are ignored. A start sends one event; an end sends two, the
// result and then the length.
void SDKHandler::OnStateChanged(Larkspan::LevelState state, Larkspan::LevelData& data) {
  if (state != Larkspan::LevelState::Started && state != Larkspan::LevelState::Ended) return;
  namespace analytics = engine::analytics;
  engine::AnalyticsParameters parameters;
  parameters.Set(analytics::kLevelParam, std::to_string(data.LevelNo()));
  if (state == Larkspan::LevelState::Started) {
    engine::Analytics::LogEvent(analytics::kLevelStartEvent, parameters);
    return;
  }
  // Any result other than Win is reported as a fail.
  const bool won = data.Result() == Larkspan::GameResult::Win;
  engine::Analytics::LogEvent(won ? analytics::kLevelFinishedEvent : analytics::kLevelFailEvent, parameters);
  // Added after the result event has gone out, so only the length event carries the playtime,
  // together with the level number set above.
  parameters.Set(analytics::kLengthParam, engine::ui::FormatShortest(data.Playtime()));
  engine::Analytics::LogEvent(analytics::kLevelLengthEvent, parameters);
}
