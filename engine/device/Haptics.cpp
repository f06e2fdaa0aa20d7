/*
 * Holds the current engine's haptics device in a run-state slot and supplies the default one.
 * Callers reach the device through Haptics(); the default's methods all pass through Emit, which
 * writes one trace record per request.
 */
#include "engine/device/Haptics.h"

#include "engine/run/RunState.h"
#include "engine/base/Trace.h"

namespace engine {

namespace {

struct HapticsState {
  std::unique_ptr<HapticsDevice> device = std::make_unique<TraceHapticsDevice>();
};
const RunStateSlot<HapticsState> kHaptics;

void Emit(std::string_view op, const Json& extra = Json::object()) {
  Trace& trace = CurrentContext().trace();
  // Spares building the record when nothing listens to the trace.
  if (!trace.HasSinks()) return;
  Json fields = {{"op", op}};
  for (const auto& [key, value] : extra.items()) fields[key] = value;
  trace.Emit("haptic", fields);
}

}  // namespace

void TraceHapticsDevice::Init() { Emit("init"); }

void TraceHapticsDevice::Play(int kind, std::string_view name) { Emit("play", {{"haptic", name}, {"value", kind}}); }

void TraceHapticsDevice::PlayContinuous(int kind, std::string_view name, float intensity, float sharpness,
                                        float seconds) {
  Emit("playContinuous",
       {{"haptic", name}, {"value", kind}, {"intensity", intensity}, {"sharpness", sharpness}, {"seconds", seconds}});
}

void TraceHapticsDevice::Stop() { Emit("stop"); }

HapticsDevice& Haptics() { return *kHaptics.Get().device; }

void SetHapticsDevice(std::unique_ptr<HapticsDevice> device) {
  // The previous device is destroyed here, so a reference obtained earlier from Haptics() must not
  // be used afterwards.
  kHaptics.Get().device = device ? std::move(device) : std::make_unique<TraceHapticsDevice>();
}

}  // namespace engine
