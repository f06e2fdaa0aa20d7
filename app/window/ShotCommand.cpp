// ledgerdash shot, the picture's front-end: plays headless to a moment of a level and
// writes that frame as PNG. Its own are its clock (game time, stepped to the moment),
// its input (an autopilot or a file of drags), its surface (an offscreen target in a
// hidden window's context) and its storage (a fresh data folder unless one is given).
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "app/cli/FolderChecks.h"
#include "app/cli/ScreenSize.h"
#include "app/commands/Commands.h"
#include "app/commands/AutopilotTrial.h"
#include "app/commands/CommonOptions.h"
#include "app/demo/DemoScene.h"
#include "app/frontend/GameSession.h"
#include "app/headless/Autopilot.h"
#include "app/headless/LevelRunner.h"
#include "app/headless/SteeringChoice.h"
#include "app/headless/UiReport.h"
#include "app/headless/WardrobeSteps.h"
#include "app/window/GlWindow.h"
#include "app/window/LevelMap.h"
#include "app/window/SceneFileCopy.h"
#include "core/Game.h"
#include "hud/EndScreenController.h"
#include "render/Font.h"
#include "render/PngFile.h"
#include "render/Renderer.h"

namespace ledgerdash {

namespace {

// This table feeds both the parser and the help text. The defaults it names are only words: the
// values in force (2 for --at, 0.4 for --then, -45000 for --demo-balance) stand in RunShot, so the
// two have to be changed together.
constexpr OptionInfo kOptions[] = {
    kContentOption,
    {"data", "DIR", "the data folder for the save and settings (default: a fresh temporary one, removed afterwards)"},
    {"level", "N", "play level N, the number the HUD shows (1 is the first tutorial; default: the save's)"},
    {"scene", "FILE.json",
     "instead: play this level's scene file, from anywhere (one generate wrote), as the only level"},
    {"at", "SECONDS",
     "game time after the tap to start (default 2); negative: that long after the level loaded, untapped"},
    {"boot", "SECONDS", "instead: the frame this long after start-up (the splash and the loading screen)"},
    {"steer", "NAME|FILE",
     "an autopilot (stay, left, right, seek-money, seek-debt) or a file of timed drags (default stay)"},
    {"size", "WxH", "the picture's size in pixels (default 720x1280)"},
    {"safe-area", "L,T,R,B",
     "pixels at the left, top, right and bottom edges the interface keeps clear (default none)"},
    {"collect", "plain|double",
     "on the end screen at --at: tap collect (or collect x2), then go on for --then seconds"},
    {"then", "SECONDS", "game time after the collect tap (default 0.4)"},
    {"wardrobe", "[STEPS]",
     "open the wardrobe (from the start screen, or with --collect from the end screen), take these buy:ID, wear:ID "
     "and preview:ID steps and leave it open --at seconds (without --collect) for the picture"},
    {"ui", "FILE.json",
     "also write the shown interface's rectangles (screen pixels, origin bottom left); with --map: where the objects, "
     "paths and legend swatches are"},
    kSeedOption,
    {"demo", "", "the demo scene built in code instead of the content's levels"},
    {"demo-balance", "N", "the demo runner's balance (default -45000)"},
    {"map", "",
     "instead: the level from straight above, untapped, with every autopilot's path and a legend (default: strips "
     "1024 pixels high, the legend below them)"},
    {"out", "FILE.png", "where to write the picture"},
    kHelpOption,
};

// Caps the wait for a level after the splash: times 60 it gives RunUntilLevelLoaded a limit of
// 3600. It does not limit the --boot option.
constexpr int kMaxBootSeconds = 60;
// Set in the environment of the run under the virtual display, so it never loops.
constexpr const char* kUnderXvfb = "LEDGER_DASH_UNDER_XVFB";

// "L,T,R,B": four pixel counts from 0.
std::optional<engine::ScreenInsets> ParseInsets(const std::string& text) {
  float values[4] = {};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 4; ++i) {
    const auto [next, ec] = std::from_chars(p, end, values[i]);
    // The range test is negated so that "nan", which from_chars accepts, is refused too: each
    // comparison with it is false.
    if (ec != std::errc() || !(values[i] >= 0 && values[i] <= kMaxScreenSide)) return std::nullopt;
    p = next;
    if (i < 3) {
      if (p == end || *p != ',') return std::nullopt;
      ++p;
    }
  }
  // Text left after the fourth number spoils the whole value, so "0,80,0,40px" and "0,80,0,40,"
  // are both refused.
  if (p != end) return std::nullopt;
  // The text goes round as left, top, right, bottom, while the struct lists left, right, top,
  // bottom; hence the crossed indices. "0,80,0,40" gives top 80 and bottom 40.
  return engine::ScreenInsets{.left = values[0], .right = values[2], .top = values[1], .bottom = values[3]};
}

// The whole text must be one number strictly between -3600 and 3600: "2.5" passes, while "2s",
// "nan" and the empty text give nullopt. Negative values pass, since --at has a meaning for them;
// --boot and --then refuse them at the call.
std::optional<double> ParseSeconds(const std::string& text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !(value > -3600 && value < 3600)) return std::nullopt;
  return value;
}

// Without a display, runs the same command again under a virtual one when xvfb-run is
// there; returns only when it is not.
void ReexecUnderVirtualDisplay(std::span<const char* const> args) {
  if (std::getenv(kUnderXvfb)) return;
  std::error_code ec;
  // The link gives the running program's own path, so the second run starts the same binary
  // however this one was called.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return;
  // "-a" lets xvfb-run pick a free display number. The screen setting after "-s" must stay one
  // word, because xvfb-run hands it on to the server as a unit. "shot" is added here since args
  // holds only what follows it.
  std::vector<std::string> words = {"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", self.string(), "shot"};
  for (const char* a : args) words.emplace_back(a);
  // These pointers lead into the strings of words, so words must not change from here until
  // execvp. The null pointer at the end is what tells execvp where the list stops.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  ::setenv(kUnderXvfb, "1", 1);
  ::execvp("xvfb-run", argv.data());
  ::unsetenv(kUnderXvfb);  // no xvfb-run: go on and report the missing display
}

// A fresh data folder for a shot, so that no player's save is touched.
std::filesystem::path TemporaryDataFolder() {
  // mkdtemp writes the chosen name over the six X's in place, so it needs this string's own
  // buffer. A failure comes back as an empty path, which RunShot tests for.
  std::string pattern = (std::filesystem::temp_directory_path() / "ledgerdash-shot-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return {};
  return pattern;
}

}  // namespace

// Goes from options to display, folders, play, drawing and files, in that order. The game is
// stepped to the wanted moment before any OpenGL context is opened, and no step runs after that,
// so the picture and the --ui report describe the same state of the world.
int RunShot(std::span<const char* const> args) {
  const Options options = Options::Parse(args, kOptions);
  if (options.Has("help")) {
    std::cout << "usage: ledgerdash shot --out FILE.png [options]\n" << DescribeOptions(kOptions);
    return kExitOk;
  }
  // The value checks below share this string and some overwrite it: with both --at and --size
  // malformed, the message about the size is the one printed. The steps and --out are checked only
  // while it is still empty.
  std::string error = options.error();
  const auto level = options.Integer("level", 1, 1000000, error);
  const auto demoBalance = options.Integer("demo-balance", -1000000, 1000000, error);
  const auto seed = options.Integer("seed", 0, std::numeric_limits<long long>::max(), error);
  double at = 2;
  std::optional<double> boot;
  if (const auto text = options.Value("at")) {
    if (const auto value = ParseSeconds(*text)) at = *value;
    else error = "--at must be a number of seconds, not \"" + *text + "\"";
  }
  if (const auto text = options.Value("boot")) {
    boot = ParseSeconds(*text);
    if (!boot || *boot < 0) error = "--boot must be a number of seconds from 0, not \"" + *text + "\"";
  }
  engine::Screen size{720, 1280};
  // Stays empty without --size, so that the map can tell a size that was asked for from the
  // default 720x1280 and choose its own.
  std::optional<engine::Screen> givenSize;
  if (const auto text = options.Value("size")) {
    if (const auto parsed = ParseScreenSize(*text)) size = *(givenSize = parsed);
    else
      error = "--size must be WxH with sides from 16 to " + std::to_string(kMaxScreenSide) + ", not \"" + *text + "\"";
  }
  engine::ScreenInsets insets;
  if (const auto text = options.Value("safe-area")) {
    if (const auto parsed = ParseInsets(*text)) insets = *parsed;
    else error = "--safe-area must be four pixel counts L,T,R,B, not \"" + *text + "\"";
  }
  // Holds the name of the method the runner taps on the end screen; empty means that no collect
  // was asked for, and the branches below test for that.
  std::string collectMethod;
  if (const auto text = options.Value("collect")) {
    if (*text == "plain") collectMethod = "CollectButtonTapped";
    else if (*text == "double") collectMethod = "DoubleCollectButtonTapped";
    else error = "--collect must be plain or double, not \"" + *text + "\"";
  }
  double then = 0.4;
  if (const auto text = options.Value("then")) {
    if (const auto value = ParseSeconds(*text); value && *value >= 0) then = *value;
    else error = "--then must be a number of seconds from 0, not \"" + *text + "\"";
  }
  std::vector<WardrobeStep> wardrobeSteps;
  const std::optional<std::string> wardrobe = options.Value("wardrobe");
  // A bare --wardrobe has an empty value: it opens the wardrobe and leaves the list of steps
  // empty.
  if (wardrobe && !wardrobe->empty() && error.empty()) wardrobeSteps = ParseWardrobeSteps(*wardrobe, error);
  const auto out = options.Value("out");
  if (error.empty() && !out) error = "--out FILE.png is required";
  if (!error.empty()) {
    PrintUsageError("shot", error);
    return kExitUsage;
  }
  const bool map = options.Has("map");
  if (map && (options.Has("demo") || boot)) {
    PrintUsageError("shot", "--map draws a level: not with --demo or --boot");
    return kExitUsage;
  }
  if (wardrobe && (map || options.Has("demo") || boot)) {
    PrintUsageError("shot", "--wardrobe opens a level's wardrobe: not with --map, --demo or --boot");
    return kExitUsage;
  }
  const std::optional<std::string> sceneFile = options.Value("scene");
  if (sceneFile && (options.Has("level") || options.Has("demo"))) {
    PrintUsageError("shot", "--scene is the level to play: not with --level or --demo");
    return kExitUsage;
  }
  std::unique_ptr<Steering> steering = ChooseSteering(options.Value("steer").value_or("stay"), error);
  if (!steering) {
    PrintError("shot", error);
    return kExitUsage;
  }

  // This has to come before any scratch folder is made: a successful exec replaces the process
  // without running destructors, so folders made earlier would stay behind. The second run parses
  // and checks the options afresh.
  if (!DisplayAvailable()) ReexecUnderVirtualDisplay(args);
  if (!DisplayAvailable()) {
    PrintError("shot", "no display for an OpenGL context, and no xvfb-run to make one (scripts/setup.sh installs it)");
    return kExitUsage;
  }

  const auto content = ContentFolderOf(options);
  // Decides both where the data lives and whether it is deleted: a folder named with --data is
  // kept.
  const bool ownData = !options.Has("data");
  const std::filesystem::path data = ownData ? TemporaryDataFolder() : DataFolderOf(options);
  // The empty path is tested first, and it is the one failure that leaves error empty, hence the
  // fallback message. The demo is built in code, so its content folder is not checked.
  if (data.empty() || !CheckWritableFolder(data, error) ||
      (!options.Has("demo") && !CheckContentFolder(content, error))) {
    PrintError("shot", error.empty() ? "cannot make a data folder" : error);
    return kExitUsage;
  }
  // Removes the folder on each return from here on. It is declared before the session, so it is
  // destroyed after it, when the session no longer uses the folder. The error code keeps a failed
  // removal from throwing out of the destructor.
  struct RemoveAfter {
    std::filesystem::path folder;
    ~RemoveAfter() {
      std::error_code ec;
      if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
  } cleanup{ownData ? data : std::filesystem::path()};
  // A scene file from outside the catalogue is played from a copy of the content folder.
  std::optional<SceneFileCopy> sceneCopy;
  // Built in place in an optional outside the condition, so the copy outlives the session that
  // reads it. Without --scene the optional stays empty and nothing is copied.
  if (sceneFile && !sceneCopy.emplace().Make(content, *sceneFile, error)) {
    PrintError("shot", error);
    return kExitUsage;
  }
  const std::filesystem::path played = sceneCopy ? sceneCopy->content() : content;
  const std::string sceneKey = sceneFile ? SceneFileCopy::kKey : "";
  const auto levelNo = static_cast<std::int32_t>(level.value_or(sceneFile ? 0 : 1));
  // A fault of the copied scene is told by the name of the file given.
  const auto named = [&](std::string text) {
    const std::string copied = std::string(SceneFileCopy::kKey) + ".json";
    // The search goes on behind the inserted name. A given file such as
    // "/tmp/Scenes/ShotScene.json" contains the searched text itself, and starting again at the
    // same place would find it for ever.
    for (std::size_t at = 0; sceneFile && (at = text.find(copied, at)) != std::string::npos; at += sceneFile->size()) {
      text.replace(at, copied.size(), *sceneFile);
    }
    return text;
  };

  // Each autopilot's run, played before the map's own session opens.
  std::vector<MapPath> paths;
  std::optional<MapLayout> layout;
  if (map) {
    for (const std::string_view pilot : AutopilotNames()) {
      // The reference holds only for this pass: the next emplace_back may move the vector's
      // elements. The run fills the points through the pointer it is given.
      MapPath& path = paths.emplace_back(MapPath{std::string(pilot), {}});
      std::string failedSave, failedContent;
      if (!PlayWithAutopilot({.content = played, .level = levelNo, .scene = sceneKey}, pilot, error, failedSave,
                             failedContent, &path.points)) {
        PrintError("shot", std::string(pilot) + ": " + named(error));
        return kExitFault;
      }
    }
  }

  GameSession session({.contentFolder = played,
                       .dataFolder = data,
                       .seed = static_cast<std::uint64_t>(seed.value_or(1)),
                       .scene = sceneKey,
                       .levelNo = options.Has("demo") || sceneFile ? 0 : static_cast<std::int32_t>(level.value_or(0)),
                       .drawn = true});
  engine::Engine& engine = session.engine();
  engine.screen() = size;
  engine.safeArea() = insets;
  if (options.Has("demo")) {
    OpenDemoScene(engine.world(), static_cast<float>(demoBalance.value_or(-45000)));
    // The condition is never true, so the run uses up its whole step count. The cast drops a
    // partial step: with steps of a sixtieth of a second, 0.04 s is 2.4 and runs 2. A negative
    // --at counts as zero here, as the demo has no tap to start.
    session.RunUntil([] { return false; }, static_cast<int>(std::max(0.0, at) / session.step()));
  } else {
    if (!session.Boot(error)) {
      PrintError("shot", named(error));
      return kExitFault;
    }
    if (boot) {
      // Does not wait for a level, so the frame may still be the splash or the loading screen.
      session.RunUntil([] { return false; }, static_cast<int>(*boot / session.step()));
    } else {
      if (!session.RunUntilLevelLoaded(kMaxBootSeconds * 60)) {
        PrintError("shot", "no level was loaded from the splash");
        return kExitFault;
      }
      if (map) {
        // The legend's labels are measured with the font the renderer draws them in.
        std::string fontError;
        const std::unique_ptr<render::Font> font =
            render::Font::Load(content / "fonts" / "DejaVuSans-Bold.ttf", fontError);
        layout = LayOutMap(engine.world(), givenSize, font.get());
        if (!layout) {
          PrintError("shot", "the level has no track to map");
          return kExitFault;
        }
        // From here size is the whole picture, legend included, while the engine's screen is a
        // single strip, because each strip is drawn as a view of its own.
        size = layout->size;
        engine.screen() = layout->strip;
        MarkObjects(engine.world(), *layout);
        AddPaths(engine.world(), *layout, paths);
      } else if (wardrobe && collectMethod.empty()) {
        // Before the tap to start, the wardrobe's button is on the start screen.
        if (!RunWardrobeSteps(session, wardrobeSteps, error, true)) {
          PrintError("shot", error);
          return kExitFault;
        }
        // Nothing was tapped to start, so the sign of --at makes no difference: -2 and 2 both
        // leave the wardrobe open for two seconds.
        session.RunUntil([] { return false; }, static_cast<int>(std::abs(at) / session.step()));
      } else if (EndScreenController::Instance()) {
        LevelRunner runner(session);
        // The collect button is tapped only once play has reached --at, so that moment must be
        // late enough for the end screen to be up.
        if (!runner.PlayUntil(1, *steering, at, error) ||
            (!collectMethod.empty() && !runner.Tap(collectMethod, error))) {
          PrintError("shot", error);
          return kExitFault;
        }
        // These seconds pass between the collect tap and the opening of the wardrobe; without
        // --wardrobe they lead straight to the picture.
        if (!collectMethod.empty()) session.RunUntil([] { return false; }, static_cast<int>(then / session.step()));
        if (wardrobe && !RunWardrobeSteps(session, wardrobeSteps, error, true)) {
          PrintError("shot", error);
          return kExitFault;
        }
      } else {
        // A scene without the HUD's controller cannot be tapped: it runs on untapped.
        PrintError("shot", "the level has no end screen controller; showing it untapped");
        session.RunUntil([] { return false; }, static_cast<int>(std::abs(at) / session.step()));
      }
    }
  }

  // The hidden window only lends its context; the picture's size comes from the offscreen targets.
  // The renderer and the targets are declared after it, so they are destroyed while the context
  // still exists.
  auto window = GlWindow::Open({.width = 64, .height = 64, .visible = false, .samples = 0}, error);
  if (!window) {
    PrintError("shot", error);
    return kExitUsage;
  }
  auto renderer = render::Renderer::Create(content, error);
  if (!renderer) {
    PrintError("shot", error);
    return kExitFault;
  }
  if (!error.empty()) PrintError("shot", error);  // drawn all the same, without texts
  std::vector<std::uint8_t> pixels;
  if (layout) {
    // Each strip on its own, then side by side; no HUD.
    auto target = render::OffscreenTarget::Create(layout->strip.width, layout->strip.height, 4, error);
    if (!target) {
      PrintError("shot", error);
      return kExitFault;
    }
    // Four bytes a pixel, all 255, so what no strip covers stays opaque white. The sides are
    // widened before they are multiplied, to keep the product out of int.
    pixels.assign(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4, 255);
    const int columns = layout->strip.width;
    for (const MapStrip& strip : layout->strips) {
      // One target serves all strips, so each is aimed, drawn and read back before the next one
      // overwrites it.
      AimAtStrip(engine.world(), *layout, strip);
      target->Bind();
      renderer->DrawScene(engine.world(), columns, layout->strip.height);
      const std::vector<std::uint8_t> part = target->Read();
      // Clips a strip that reaches past the right edge: 256 columns from pixel 900 of a picture
      // 1000 wide leave 100 to copy. At zero or less the loop copies nothing.
      const int copied = std::min(columns, size.width - strip.pixelLeft);
      for (int y = 0; y < layout->strip.height && copied > 0; ++y) {
        // The source rows are one strip wide, the picture's rows size.width. For row 2 of a strip
        // 256 wide at pixel 300 of a picture 1000 wide, the bytes go from 2048 to (2000 + 300) * 4
        // = 9200.
        std::copy_n(part.begin() + static_cast<std::ptrdiff_t>(y) * columns * 4, copied * 4,
                    pixels.begin() + (static_cast<std::ptrdiff_t>(y) * size.width + strip.pixelLeft) * 4);
      }
    }
    // The legend in its band under the strips, as an interface of that size.
    if (const int band = layout->legend.height; band > 0) {
      // Only after the last strip is drawn, since this replaces the strip's screen with the
      // band's.
      engine.screen() = {size.width, band};
      AddLegend(engine.world(), layout->legend, size.width);
      auto legendTarget = render::OffscreenTarget::Create(size.width, band, 4, error);
      if (!legendTarget) {
        PrintError("shot", error);
        return kExitFault;
      }
      legendTarget->Bind();
      render::FrameStats stats;
      renderer->DrawInterface(engine.world(), size.width, band, stats);
      const std::vector<std::uint8_t> part = legendTarget->Read();
      // The band is as wide as the picture, so its rows follow each other without gaps and one
      // copy is enough. It starts after strip.height full rows, which puts it below the strips, as
      // rows run from the top.
      std::copy(part.begin(), part.end(),
                pixels.begin() + static_cast<std::ptrdiff_t>(layout->strip.height) * size.width * 4);
    }
  } else {
    auto target = render::OffscreenTarget::Create(size.width, size.height, 4, error);
    if (!target) {
      PrintError("shot", error);
      return kExitFault;
    }
    target->Bind();
    renderer->Draw(engine.world(), size.width, size.height);
    pixels = target->Read();
  }
  // Written before the picture, so when the report fails no PNG is written either.
  if (const auto ui = options.Value("ui")) {
    std::ofstream file(*ui);
    file << (layout ? MapReportJson(engine.world(), *layout, paths)
                    : UiReportJson(engine.world(), size.width, size.height))
                .dump(1)
         << "\n";
    if (!file) {
      PrintError("shot", "cannot write " + *ui);
      return kExitFault;
    }
  }
  if (!render::WritePng(*out, size.width, size.height, pixels, error)) {
    PrintError("shot", error);
    return kExitFault;
  }
  // Which level the picture shows, by the number on its HUD and its scene file.
  if (!options.Has("demo") && !boot) {
    // Left out after --boot, which may stop before a level has loaded.
    const Larkspan::LevelData& shown = Larkspan::Game::LevelData();
    // The scene and its key may each be absent, and then "-" is printed. With --scene the given
    // path stands in for the key of the scratch copy.
    const auto& scene = shown.SceneData();
    std::cout << "level " << shown.LevelNo() << "  scene "
              << (sceneFile                    ? *sceneFile
                  : scene && scene->runtimeKey ? *scene->runtimeKey
                                               : "-");
    if (map) {
      std::cout << "  map";
      for (const MapPath& path : paths) std::cout << "  " << path.autopilot << " " << path.points.size() << " frames";
    } else {
      std::cout << "  at " << at << "s";
    }
    std::cout << "  wrote " << *out << std::endl;
  }
  return kExitOk;
}

}  // namespace ledgerdash
