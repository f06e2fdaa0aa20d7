#pragma once
// The web page's options: its URL parameters, handed to the game as "--name value"
// words (?autopilot=seek-money&speed=3&trace=all&seed=2).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ledgerdash {

struct PageOptions {
  std::string autopilot;       // a `sim` autopilot's name; empty: the player steers
  double speed = 1;            // game seconds per real second, 1 to 16
  std::string trace = "main";  // which trace records go to the console: none, main, all
  std::uint64_t seed = 1;
  // The most pixels the 3D scene is drawn at; a larger canvas draws the scene smaller
  // and stretches it, the interface stays sharp at the canvas's own pixels. 0: no cap.
  std::int64_t scenePixels = 1'100'000;
  // An analytics collector on this machine ("http://127.0.0.1:PORT", for tests);
  // empty: the content's address.
  std::string collector;
};

// Reads the words into `out`. A value that is wrong is left at its default and named
// in `error` (the last one, when several are); the others still apply.
bool ParsePageOptions(std::span<const char* const> args, PageOptions& out, std::string& error);

// Whether a trace record of `kind` goes to the console under `trace` ("main": the
// kinds of docs/trace.md that scripts rely on).
bool ShowsTraceKind(std::string_view trace, std::string_view kind);

}  // namespace ledgerdash
