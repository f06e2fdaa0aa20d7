/*
 * Turns the page's option words into checked settings and decides which trace records reach the
 * console. Parsing goes option by option: a good value is stored, while a bad one leaves its field
 * alone and puts a message in the shared error string, where a later fault replaces an earlier
 * one.
 */
#include "app/web/PageOptions.h"

#include <array>
#include <charconv>
#include <limits>

#include "app/cli/Options.h"
#include "app/headless/Autopilot.h"

namespace ledgerdash {

namespace {

constexpr OptionInfo kOptions[] = {
    {"autopilot", "NAME", "steer every level with a sim autopilot (stay, left, right, seek-money, seek-debt)"},
    {"speed", "N", "game seconds per real second, 1 to 16 (default 1), for tests"},
    {"trace", "WHAT", "trace records on the console: none, main (default) or all"},
    {"seed", "N", "the random seed (default 1)"},
    {"scene-pixels", "N", "the most pixels the 3D scene is drawn at (default 1100000; 0: the canvas's own)"},
    {"collector", "URL", "send analytics to a collector on this machine (http://127.0.0.1:PORT), for tests"},
};

// Only the loopback address: a link must not send a player's events elsewhere.
bool IsLoopbackCollector(std::string_view url) {
  for (const std::string_view host : {"http://127.0.0.1", "http://localhost"}) {
    if (url.starts_with(host)) {
      const std::string_view rest = url.substr(host.size());
      if (rest.empty() || rest[0] == ':' || rest[0] == '/') return true;
    }
  }
  return false;
}

// The size must match the list: a larger one would leave empty names at the end, and those would
// match a record whose kind is empty.
constexpr std::array<std::string_view, 10> kMainTraceKinds = {
    "log", "state", "save", "scene", "analytics", "haptic", "settings", "ending", "endscreen", "gold",
};

}  // namespace

bool ParsePageOptions(std::span<const char* const> args, PageOptions& out, std::string& error) {
  const Options options = Options::Parse(args, kOptions);
  error = options.error();
  if (const auto name = options.Value("autopilot")) {
    // The autopilot is built only to learn whether the name exists, and is dropped at once.
    if (MakeAutopilot(*name)) out.autopilot = *name;
    else error = "no autopilot is called \"" + *name + "\"";
  }
  if (const auto text = options.Value("speed")) {
    double speed = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), speed);
    // The end check refuses trailing text such as "3x". The range test is negated so that NaN,
    // which fails both comparisons, is refused too.
    if (ec != std::errc() || end != text->data() + text->size() || !(speed >= 1 && speed <= 16)) {
      error = "speed must be a number from 1 to 16, not \"" + *text + "\"";
    } else {
      out.speed = speed;
    }
  }
  if (const auto trace = options.Value("trace")) {
    if (*trace == "none" || *trace == "main" || *trace == "all") out.trace = *trace;
    else error = "trace must be none, main or all, not \"" + *trace + "\"";
  }
  if (const auto collector = options.Value("collector")) {
    if (IsLoopbackCollector(*collector)) out.collector = *collector;
    else error = "collector must be on this machine (http://127.0.0.1:PORT), not \"" + *collector + "\"";
  }
  // Integer options report into strings of their own, so a good seed does not wipe out a fault
  // found earlier.
  std::string seedError;
  if (const auto seed = options.Integer("seed", 0, std::numeric_limits<long long>::max(), seedError)) {
    out.seed = static_cast<std::uint64_t>(*seed);
  }
  if (!seedError.empty()) error = seedError;
  std::string pixelsError;
  if (const auto pixels = options.Integer("scene-pixels", 0, 100'000'000, pixelsError)) out.scenePixels = *pixels;
  if (!pixelsError.empty()) error = pixelsError;
  // False means at least one fault, not that nothing was applied: the good values are already in
  // out.
  return error.empty();
}

// "all" passes even kinds missing from the list; "none" and unknown words show nothing.
bool ShowsTraceKind(std::string_view trace, std::string_view kind) {
  if (trace == "all") return true;
  if (trace != "main") return false;
  for (const std::string_view k : kMainTraceKinds) {
    if (k == kind) return true;
  }
  return false;
}

}  // namespace ledgerdash
