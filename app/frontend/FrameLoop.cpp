/*
 * Turns the front-end's clock readings into whole session steps and feeds queued pointer reports
 * to the first step that comes due. A frame too short to owe a step keeps its reports for a later
 * one. Size, steps, sound and drawing follow in that order, so a step already sees the new screen
 * size.
 */
#include "app/frontend/FrameLoop.h"

#include <algorithm>

#include "app/frontend/GameSession.h"
#include "engine/audio/Audio.h"

namespace ledgerdash {

FrameLoop::FrameLoop(GameSession& session, Surface& surface, double speed)
    : session_(session), surface_(surface), pacer_(session.step(), speed) {}

void FrameLoop::FitScreen() {
  const engine::Screen size = surface_.Fit();
  session_.engine().screen() = {std::max(1, size.width), std::max(1, size.height)};
}

void FrameLoop::Start(double now) { pacer_.Restart(now); }

void FrameLoop::Report(const engine::PointerEvent& event) { reports_.push_back(event); }

void FrameLoop::Frame(double now) {
  if (paused_) return;
  engine::Engine& engine = session_.engine();
  const engine::Screen size = surface_.Fit();
  const bool drawable = size.width > 0 && size.height > 0;
  // With a side of 0 the screen keeps its last size; steps and sound go on, and only the drawing
  // is skipped.
  if (drawable) engine.screen() = size;

  pacer_.Tick(now);
  while (pacer_.TakeStep()) {
    for (const engine::PointerEvent& event : reports_) {
      if (onReport) onReport(event);
      Feed(event, engine.input());
    }
    // Cleared inside the loop, so a frame that owes three steps feeds the reports once, not three
    // times.
    reports_.clear();
    if (beforeStep) beforeStep();
    session_.Step();
  }
  engine::audio::Pump();
  if (drawable) surface_.Draw(engine.world(), size);
}

void FrameLoop::Pause() {
  if (paused_) return;
  paused_ = true;
  engine::audio::Device().SetSuspended(true);
}

void FrameLoop::Resume(double now) {
  // Without this check, resuming a running loop would restart the pacer.
  if (!paused_) return;
  paused_ = false;
  pacer_.Restart(now);
  engine::audio::Device().SetSuspended(false);
}

void Feed(const engine::PointerEvent& event, engine::PointerInput& input) {
  switch (event.phase) {
    case engine::PointerPhase::Down: input.Press(event.id, event.position); break;
    case engine::PointerPhase::Move: input.MoveTo(event.id, event.position); break;
    case engine::PointerPhase::Up: input.Release(event.id, event.position); break;
  }
}

}  // namespace ledgerdash
