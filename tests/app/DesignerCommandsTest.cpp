// The commands a level designer runs: what sim and balance say when something is wrong,
// and one level at a time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands/Commands.h"
#include "tests/support/EngineFixture.h"

namespace {

// LEDGER_SOURCE_DIR comes from the build, so the tests find the shipped content from any working
// folder. The tests only copy from it.
const std::filesystem::path kShipped = std::filesystem::path(LEDGER_SOURCE_DIR) / "content";

// What one command left behind: its exit code and everything it wrote to each of the two streams.
struct Ran {
  int exitCode = 0;
  std::string out;
  std::string err;
};

// Runs a command in this process and collects its output. The words are the options alone, with no
// program name in front.
Ran RunCommand(int (*command)(std::span<const char* const>), const std::vector<std::string>& words) {
  std::vector<const char*> args;
  // The pointers refer to the strings in `words`, which must stay alive and unchanged until the
  // command has returned.
  for (const std::string& word : words) args.push_back(word.c_str());
  // GoogleTest allows one capture of a stream at a time, so each capture is ended below before the
  // next command can run.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Ran ran;
  ran.exitCode = command(args);
  ran.out = testing::internal::GetCapturedStdout();
  ran.err = testing::internal::GetCapturedStderr();
  return ran;
}

// A newline at the very end adds no empty line: "a\nb\n" gives two entries. An empty line in the
// middle does count, which matters to the tests that check the number of lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A copy of the shipped content with a scene of its own.
class DesignerCommandsTest : public testing::Test {
 protected:
  // The copy lets a test break or remove files without touching the source tree. The member
  // folder_ is already built when this body runs, and the copy creates the content folder inside
  // it.
  DesignerCommandsTest() { std::filesystem::copy(kShipped, content(), std::filesystem::copy_options::recursive); }
  [[nodiscard]] std::filesystem::path content() const { return folder_.path() / "content"; }
  // Only a path: nothing is created here, so a test that puts a save there must create the folder
  // first.
  [[nodiscard]] std::string data() const { return (folder_.path() / "data").string(); }
  void WriteScene(const std::string& name, const std::string& text) const {
    std::ofstream(content() / "Scenes" / (name + ".json")) << text;
  }
  // Adds the test's own content and data folders behind the given words. A test that needs another
  // data folder, or none, calls RunCommand itself.
  Ran Sim(std::vector<std::string> words) const {
    words.insert(words.end(), {"--content", content().string(), "--data", data()});
    return RunCommand(&ledgerdash::RunSim, words);
  }

 private:
  testing_support::TempFolder folder_;
};

TEST_F(DesignerCommandsTest, AMistakeOnTheCommandLineIsOneLineAndAPointerToHelp) {
  // In order: a count that is no number, an autopilot that does not exist, two options that
  // exclude each other, and an unknown option.
  const std::vector<std::string> cases[] = {
      {"--levels", "x"}, {"--steer", "nowhere"}, {"--level", "2", "--scene", "Scenes/Level1"}, {"--bogus"}};
  for (const auto& words : cases) {
    const Ran ran = Sim(words);
    EXPECT_EQ(ran.exitCode, ledgerdash::kExitUsage) << words[0];
    const std::vector<std::string> lines = Lines(ran.err);
    ASSERT_EQ(lines.size(), 2u) << ran.err;
    EXPECT_TRUE(lines[0].starts_with("ledgerdash sim: ")) << lines[0];
    EXPECT_EQ(lines[1], "see 'ledgerdash sim --help'");
    EXPECT_EQ(ran.out, "");
  }
}

TEST_F(DesignerCommandsTest, HelpDescribesEveryAutopilot) {
  const Ran ran = RunCommand(&ledgerdash::RunSim, {"--help"});
  EXPECT_EQ(ran.exitCode, ledgerdash::kExitOk);
  for (const char* pilot : {"stay", "left", "right", "seek-money", "seek-debt"}) {
    // The search includes the line start, the two spaces before the name and the space after it,
    // so a word such as "left" inside a sentence does not pass for an entry of the list.
    EXPECT_NE(ran.out.find("\n  " + std::string(pilot) + " "), std::string::npos) << pilot;
  }
}

TEST_F(DesignerCommandsTest, ARecordingThatCannotBeWrittenFailsBeforeTheLevelIsPlayed) {
  // The parent folder of the file does not exist, so the recording cannot be opened. Empty output
  // shows that the run ended before it printed the line of any level.
  const Ran ran = Sim({"--record", (content() / "no such folder" / "run.txt").string()});
  EXPECT_EQ(ran.exitCode, ledgerdash::kExitUsage);
  EXPECT_TRUE(ran.err.starts_with("ledgerdash sim: cannot write the recording ")) << ran.err;
  EXPECT_EQ(ran.out, "") << "nothing was played";
}

// A level with a bad value, or without a reference the end screen's money needs.
TEST_F(DesignerCommandsTest, ASceneThatFailsToLoadIsReportedWithFileObjectAndProblem) {
  struct Case {
    const char* overrides;
    const char* error;
  };
  // An override addresses an object as "runner" or "hud/controller", while the message gives its
  // path by name, "Stage/Runner" or "Stage/Canvas/EndScreen". The second case also tells that the
  // object came through Templates/Hud.json, nested in the placed template.
  const Case cases[] = {
      {R"({"object": "runner", "component": "Player", "fields": {"moveSpeed": "fast"}})",
       R"(object "Stage/Runner" (placement 1 of Templates/Stage.json, line 2): component "Player": field "moveSpeed": expected a number, got the string "fast")"},
      {R"({"object": "hud/controller", "component": "EndScreenController", "fields": {"moneyIcon": null}})",
       R"(object "Stage/Canvas/EndScreen" (from Templates/Hud.json; placement 1 of Templates/Stage.json, line 2): component "EndScreenController": field "moneyIcon" is required)"},
  };
  for (const Case& c : cases) {
    WriteScene("Broken", std::string(R"({"kind": "scene", "objects": [
      {"template": "Templates/Stage", "id": "stage", "overrides": [)") +
                             c.overrides + "]}]}");
    const Ran ran = Sim({"--scene", "Scenes/Broken"});
    EXPECT_EQ(ran.exitCode, ledgerdash::kExitFault);
    EXPECT_EQ(ran.err, "ledgerdash sim: Scenes/Broken.json: " + std::string(c.error) + "\n");
  }
}

// --level N is the number the HUD shows; the run goes on from there as a player's
// would, into the loop after the last level. --scene plays its one file every time.
TEST_F(DesignerCommandsTest, ARunStartsAtTheLevelNumberTheHudShows) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> lines;  // how each printed line starts
  };
  // The tutorials take numbers 1 and 2, so Level1 is level 3 and Level8 is level 10. Generated
  // scenes carry the level number itself, from Level11 to Level50, and level 51 goes back to
  // Level1, not to a tutorial. The space after each scene name keeps "Scenes/Level1" from matching
  // "Scenes/Level11".
  const Case cases[] = {
      {{"--level", "2"}, {"level 2  scene Scenes/Tutorial2 ", "level 3  scene Scenes/Level1 "}},
      {{"--level", "10"}, {"level 10  scene Scenes/Level8 ", "level 11  scene Scenes/Generated/Level11 "}},
      {{"--level", "50"}, {"level 50  scene Scenes/Generated/Level50 ", "level 51  scene Scenes/Level1 "}},
      {{"--scene", "Scenes/Level4"}, {"level 1  scene Scenes/Level4 ", "level 2  scene Scenes/Level4 "}},
  };
  int run = 0;
  for (const Case& c : cases) {
    std::vector<std::string> words = c.words;
    // Each case gets a data folder of its own (data1, data2 and so on), since the save carries the
    // level number from run to run. The --scene case expects level 1 and so needs a fresh save.
    const std::string folder = data() + std::to_string(++run);
    words.insert(words.end(),
                 {"--steer", "seek-money", "--levels", "2", "--content", content().string(), "--data", folder});
    const Ran ran = RunCommand(&ledgerdash::RunSim, words);
    EXPECT_EQ(ran.exitCode, ledgerdash::kExitOk) << ran.err;
    const std::vector<std::string> lines = Lines(ran.out);
    // Must stop the test on a mismatch, because the loop below indexes c.lines by the number of
    // printed lines.
    ASSERT_EQ(lines.size(), c.lines.size()) << ran.out;
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(lines[i].starts_with(c.lines[i])) << lines[i];
  }
}

// A save past the tutorials: the loader counts its won tutorials off the level number,
// which once pointed beyond the one scene of --scene.
TEST_F(DesignerCommandsTest, OneSceneFilePlaysOnASavePastTheTutorials) {
  // The fixture only names this folder, and a file stream would not create it.
  std::filesystem::create_directories(data());
  // The level less the two played tutorials is 10, while --scene offers a single scene to choose
  // from. The output must keep the saved number, 12, and still play Scenes/Level4.
  std::ofstream(std::filesystem::path(data()) / "Player.json") << R"({"gameData": {"level": 12,
    "reviewPromptRequested": false, "playedTutorialScenes": [{"runtimeKey": "Scenes/Tutorial1", "sceneType": 1},
    {"runtimeKey": "Scenes/Tutorial2", "sceneType": 1}]}})";
  const Ran ran = Sim({"--scene", "Scenes/Level4", "--steer", "seek-money"});
  EXPECT_EQ(ran.exitCode, ledgerdash::kExitOk) << ran.err;
  EXPECT_TRUE(ran.out.starts_with("level 12  scene Scenes/Level4 ")) << ran.out;
}

// Starting at a level moves the save there, so without --data the run keeps a data
// folder of its own: the player's save is not touched.
TEST_F(DesignerCommandsTest, StartingAtALevelLeavesThePlayersSaveAlone) {
  const std::filesystem::path player = std::filesystem::path(data()) / "player";
  std::filesystem::create_directories(player);
  const std::string save = R"({"gameData": {"level": 7, "reviewPromptRequested": false, "playedTutorialScenes": []}})";
  std::ofstream(player / "Player.json") << save;
  ::setenv("LEDGER_DASH_DATA_DIR", player.c_str(), 1);
  // Called without Sim, which would add --data. The environment variable set above is then what
  // points to the player's folder, and its save says level 7 while the run starts at 3. The
  // variable is removed right after the call so that later tests do not inherit it.
  const Ran ran =
      RunCommand(&ledgerdash::RunSim, {"--content", content().string(), "--level", "3", "--steer", "seek-money"});
  ::unsetenv("LEDGER_DASH_DATA_DIR");
  EXPECT_EQ(ran.exitCode, ledgerdash::kExitOk) << ran.err;
  EXPECT_TRUE(ran.out.starts_with("level 3  scene Scenes/Level1 ")) << ran.out;
  std::ifstream in(player / "Player.json");
  // Compared as text, so even a save rewritten with the same values in another layout would fail.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), save);
}

TEST_F(DesignerCommandsTest, BalanceOfOneLevel) {
  const Ran ran = RunCommand(&ledgerdash::RunBalance, {"--content", content().string(), "--level", "2"});
  EXPECT_EQ(ran.exitCode, ledgerdash::kExitOk) << ran.out << ran.err;
  const std::vector<std::string> lines = Lines(ran.out);
  ASSERT_EQ(lines.size(), 8u) << ran.out;  // the heading, five autopilots, the verdict, the margin
  EXPECT_EQ(lines[6], "level 2 (Scenes/Tutorial2): all four endings reached");
  // The pattern has to match the whole line. The best balance, its autopilot and the margin may
  // vary, while the scene and the threshold of 0 are fixed.
  EXPECT_THAT(lines[7], testing::MatchesRegex(R"(level 2 \(Scenes/Tutorial2\): best balance [0-9]+ \([a-z-]+\), )"
                                              R"(margin [0-9]+ over the success threshold 0)"));
}

// Balance says why a level could not be played: the first scene's cause on each
// autopilot's line, and a content file that failed during play once, with exit 2.
TEST_F(DesignerCommandsTest, BalanceNamesTheContentThatFailed) {
  const std::string splash = (content() / "Scenes" / "Splash.json").string();
  std::ifstream in(splash);
  std::string text(std::istreambuf_iterator<char>(in), {});
  in.close();
  // 600 nested arrays go past the reader's limit of 512 while the text stays well-formed, so the
  // depth is the only thing wrong with its syntax.
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  // Inserts a new member in front of "kind" in a copy; `text` itself stays whole, because it is
  // written back further down. If "kind" were not in the file, replace would throw.
  std::ofstream(splash, std::ios::trunc) << std::string(text).replace(text.find("\"kind\""), 0,
                                                                      "\"x\": " + deep + ", ");
  Ran ran = RunCommand(&ledgerdash::RunBalance, {"--content", content().string(), "--level", "1"});
  EXPECT_EQ(ran.exitCode, ledgerdash::kExitFault);
  std::vector<std::string> lines = Lines(ran.out);
  // One line fewer than for a level that could be played, which prints eight.
  ASSERT_EQ(lines.size(), 7u) << ran.out;
  EXPECT_NE(lines[1].find("failed: the first scene of the build could not be loaded: Cannot load scene "
                          "\"Scenes/Splash\": Scenes/Splash.json: not valid JSON: arrays and objects nest more than "
                          "512 levels deep"),
            std::string::npos)
      << lines[1];

  // Splash has to be restored first, or the run would fail there again and never reach the missing
  // picture.
  std::ofstream(splash, std::ios::trunc) << text;
  std::filesystem::remove(content() / "Pictures" / "Endings" / "Success.png");
  ran = RunCommand(&ledgerdash::RunBalance, {"--content", content().string(), "--level", "1"});
  EXPECT_EQ(ran.exitCode, ledgerdash::kExitUsage);
  // The whole error output is compared, so the cause must appear exactly once although several
  // autopilots play the level.
  EXPECT_EQ(ran.err,
            "ledgerdash balance: content failed to load during play: Assets/PossibleEnding.json: field "
            "\"minMaxWithIcons\": element 0: Pictures/Endings/Success.png: cannot be read\n");
}

}  // namespace
