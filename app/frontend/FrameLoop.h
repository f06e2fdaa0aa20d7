#pragma once
// The frames of a front-end with a real clock (the window, the web page). Each frame
// the screen takes the surface's size, the time passed on the front-end's clock is
// paid in the session's fixed steps (engine/time/FramePacer.h), the pointer reports
// gathered since the last step go to the next one, sound is pumped, and the surface
// draws the world. What differs between front-ends (the clock, where the reports come
// from, what is drawn on) is the front-end's own.
//
//   FrameLoop loop(session, surface);
//   loop.FitScreen();
//   session.Boot(error);
//   loop.Start(clock.now());
//   ...input callbacks: loop.Report(event);
//   ...every frame: loop.Frame(clock.now());
#include <functional>
#include <vector>

#include "engine/Engine.h"
#include "engine/time/FramePacer.h"

namespace ledgerdash {

class GameSession;

// What a front-end draws on: a window's framebuffer, a page's canvas.
class Surface {
 public:
  virtual ~Surface() = default;
  // Its size in pixels now (a resized window, a turned phone); a side of 0 while there
  // is nothing to draw on (a minimised window).
  virtual engine::Screen Fit() = 0;
  // Draws the world after the frame's steps, at the size Fit gave.
  virtual void Draw(const engine::World& world, engine::Screen size) = 0;
};

class FrameLoop {
 public:
  FrameLoop(GameSession& session, Surface& surface, double speed = 1);

  // The screen takes the surface's size, one pixel on a side at least: before booting,
  // so that the first scene lays itself out for it.
  void FitScreen();
  // Time counts from `now` and nothing is owed: before the first frame.
  void Start(double now);
  // A pointer report from the front-end's input (pixels of the surface, origin at the
  // bottom left); it reaches the world just before the next step.
  void Report(const engine::PointerEvent& event);
  // One frame at the clock's reading `now`; nothing while paused.
  void Frame(double now);
  // A paused game takes no steps, draws nothing and its sound is still. Going on owes
  // nothing for the time away; reports gathered meanwhile go to the next step.
  void Pause();
  void Resume(double now);
  [[nodiscard]] bool paused() const { return paused_; }

  // Called before each step, after the reports (the page's autopilot).
  std::function<void()> beforeStep;
  // Called with each report as it is fed, the world's time still that of the step
  // before (a recording of the run).
  std::function<void(const engine::PointerEvent&)> onReport;

 private:
  GameSession& session_;
  Surface& surface_;
  engine::FramePacer pacer_;
  std::vector<engine::PointerEvent> reports_;
  bool paused_ = false;
};

// Feeds one report to pointer input.
void Feed(const engine::PointerEvent& event, engine::PointerInput& input);

}  // namespace ledgerdash
