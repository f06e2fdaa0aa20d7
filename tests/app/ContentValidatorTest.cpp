/*
 * Checks that validating a content folder finds each planted fault, names the right file and says
 * where in it the fault stands, and that a good folder yields nothing. The tests start from a
 * small valid folder, write faulty files over or beside it where a fault is wanted, and look at
 * the list of problems that ValidateContent returns. Because the starting folder has no problems
 * of its own, a test can demand an exact count, so a needless follow-up message fails it just as a
 * missing one does. The parameterised suite at the end reuses the same fixture and compares files,
 * messages and their order in full.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/validate/ContentValidator.h"
#include "engine/content/AssetStreaming.h"
#include "tests/support/ContentSupport.h"
#include "tests/support/TestPictures.h"

namespace {

using ledgerdash::ContentProblem;

// Each test gets a temporary content folder of its own. Within one test the folder keeps what was
// written: a second Write to the same key replaces the earlier text, and the other files stay.
class ContentValidatorTest : public testing_support::EngineFixture {
 protected:
  // The files refer to one another: Build and SceneData both name Scenes/Level1, and SceneData
  // also names Scenes/Loading. A test that replaces one of them must keep these references whole
  // or expect a problem for the broken one. Keys are written without an extension, while problems
  // name the file, so the key Build is reported as Build.json.
  void WriteGoodFolder() {
    content.WriteScene("Scenes/Level1");
    content.WriteScene("Scenes/Loading");
    content.Write("Build", R"({"kind": "build", "scenes": ["Scenes/Level1"]})");
    content.Write("SceneData", R"({"kind": "asset", "type": "SceneDataContainer", "fields": {
        "loadingScreen": "Scenes/Loading", "sceneData": [{"runtimeKey": "Scenes/Level1", "sceneType": 0}]}})");
    content.Write("Templates/Coin", R"({"kind": "template", "root": {"name": "Coin"}})");
  }
  [[nodiscard]] std::vector<ContentProblem> Validate() const { return ledgerdash::ValidateContent(content.root()); }
  // True when a single problem has exactly this file and holds this text somewhere in its message.
  // Two calls can be satisfied by the same problem, and extra problems go unnoticed here, so the
  // tests also check the number of problems.
  [[nodiscard]] static bool Mentions(const std::vector<ContentProblem>& problems, std::string_view file,
                                     std::string_view text) {
    return std::any_of(problems.begin(), problems.end(), [&](const ContentProblem& p) {
      return p.file == file && p.message.find(text) != std::string::npos;
    });
  }

  testing_support::TempContent content;
};

TEST_F(ContentValidatorTest, AGoodFolderHasNoProblems) {
  WriteGoodFolder();
  EXPECT_TRUE(Validate().empty());
}

TEST_F(ContentValidatorTest, ReportsEachFaultWithItsFile) {
  WriteGoodFolder();
  content.Write("Build", R"({"kind": "build", "scenes": ["Scenes/Level1", "Scenes/Gone"]})");
  content.Write("SceneData", R"({"kind": "asset", "type": "SceneDataContainer", "fields": {
      "loadingScreen": "Scenes/Loading", "sceneData": [{"runtimeKey": "Scenes/Missing", "sceneType": 1}]}})");
  content.Write("Scenes/Broken",
                R"({"kind": "scene", "objects": [{"name": "Runner", "components": [{"type": "Nope"}]}]})");
  content.Write("Templates/Bad", R"({"kind": "template", "root": {"name": "Bad", "colour": 1}})");
  content.Write("Scenes/Junk", "{ not json");
  content.Write("Strange", R"({"kind": "poem"})");

  const auto problems = Validate();
  EXPECT_TRUE(Mentions(problems, "Build.json", "\"Scenes/Gone\""));
  EXPECT_TRUE(Mentions(problems, "SceneData.json", "\"Scenes/Missing\""));
  EXPECT_TRUE(Mentions(problems, "Scenes/Broken.json", "\"Runner\""));
  EXPECT_TRUE(Mentions(problems, "Scenes/Broken.json", "\"Nope\""));
  EXPECT_TRUE(Mentions(problems, "Templates/Bad.json", "colour"));
  EXPECT_TRUE(Mentions(problems, "Scenes/Junk.json", ""));
  EXPECT_TRUE(Mentions(problems, "Strange.json", "unknown kind \"poem\""));
  // The six files are Build, SceneData, Scenes/Broken, Templates/Bad, Scenes/Junk and Strange.
  // Scenes/Broken is asked about twice above, so with this count its one message must hold both
  // the object's name and the component type.
  EXPECT_EQ(problems.size(), 6u) << "one problem per faulty file";
  // The file travels in a field of its own, so a message that began with it as well would show it
  // twice once the two are printed together.
  for (const ContentProblem& p : problems) {
    EXPECT_FALSE(p.message.starts_with(p.file)) << "the file is named once: " << p.message;
  }
}

// Whatever folder the engine was reading before (the working folder's), pictures come
// from the folder being checked: a good one passes, a broken one is reported.
TEST_F(ContentValidatorTest, PicturesAreReadFromTheFolderBeingChecked) {
  WriteGoodFolder();
  testing_support::WriteTestPicture(content.root(), "Pictures/Good", 4, 4);
  // A file stream creates no directories, so the Pictures folder must exist by the time this runs.
  // The name ends in .png but the bytes are plain text, so the file is found and then fails to
  // decode.
  std::ofstream(content.root() / "Pictures" / "Broken.png") << "not a picture";
  content.Write("Scenes/Level1", R"({"kind": "scene", "objects": [
    {"name": "Good", "components": [{"type": "Image", "fields": {"sprite": "Pictures/Good"}}]},
    {"name": "Broken", "components": [{"type": "Image", "fields": {"sprite": "Pictures/Broken"}}]}]})");
  // This folder holds neither picture. If validation looked up pictures through the engine's
  // current folder, the object "Good" would be reported too and the count below would not be 1.
  const testing_support::TempFolder elsewhere;
  engine::AssetStreaming::Current().SetContentFolder(elsewhere.path());
  const auto problems = Validate();
  ASSERT_EQ(problems.size(), 1u) << problems.front().message;
  EXPECT_TRUE(Mentions(problems, "Scenes/Level1.json", "\"Broken\""));
  // The engine's own content folder must be the same after validation as before it, or a check of
  // one folder would redirect whatever is loaded next.
  EXPECT_EQ(engine::AssetStreaming::Current().folder().root(), elsewhere.path());
}

// One bad value does not hide the others of its file.
TEST_F(ContentValidatorTest, EveryBadValueOfAFileIsReported) {
  WriteGoodFolder();
  content.Write("Scenes/Level1", R"({"kind": "scene", "objects": [
    {"name": "A", "components": [{"type": "Image", "fields": {"fillAmount": "full"}}]},
    {"name": "B", "components": [{"type": "Image", "fields": {"sprite": 3}}]},
    {"name": "C", "components": [{"type": "Button", "fields": {"target": "nobody"}}]}]})");
  const auto problems = Validate();
  // Each object holds one value of the wrong sort: a text for a number, a number for a picture
  // key, and a target that names no object. Three problems for one file show that reading goes on
  // after a bad value.
  EXPECT_EQ(problems.size(), 3u);
  EXPECT_TRUE(Mentions(problems, "Scenes/Level1.json", "object \"A\""));
  EXPECT_TRUE(Mentions(problems, "Scenes/Level1.json", "object \"B\""));
  EXPECT_TRUE(Mentions(problems, "Scenes/Level1.json", "object \"C\""));
}

// A cue table's names must be sounds and music of the bank it names: a typo would
// play silence in the game, so it is a content error.
TEST_F(ContentValidatorTest, CueNamesAreCheckedAgainstTheSoundBank) {
  struct Case {
    const char* name;
    // Only the inside of "fields" is given, without its braces; the loop adds the file's start and
    // the closing braces around it.
    const char* cues;      // the cue table's fields
    const char* reported;  // "" when the table is right
  };
  // The bank written in the loop has one sound, Click, and one piece of music, Theme. The two
  // lists are separate: Theme is right as "music" but wrong as the "sound" of a cue, and leaving
  // "music" out is allowed, while naming one that is not in the bank is not.
  const Case cases[] = {
      {"every name known",
       R"("bank": "Audio/Sounds", "music": "Theme", "cues": [{"moment": "Button", "sound": "Click"}])", ""},
      {"no music is fine", R"("bank": "Audio/Sounds", "cues": [{"moment": "Button", "sound": "Click"}])", ""},
      {"unknown sound", R"("bank": "Audio/Sounds", "cues": [{"moment": "Button", "sound": "Clack"}])",
       "Button names the sound \"Clack\""},
      {"a loop is no sound", R"("bank": "Audio/Sounds", "cues": [{"moment": "CountUp", "sound": "Theme"}])",
       "\"Theme\""},
      {"unknown music", R"("bank": "Audio/Sounds", "music": "Thyme", "cues": [])", "music \"Thyme\""},
      {"unknown bank", R"("bank": "Audio/Noises", "cues": [])", "sound bank \"Audio/Noises\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one folder, so the good files, the bank and the cue table are written anew
    // on each pass and nothing of the previous case is left to be counted.
    WriteGoodFolder();
    content.Write("Audio/Sounds", R"({"kind": "asset", "type": "SoundBank", "fields": {
        "sounds": [{"name": "Click", "sustain": 0.01, "decay": 0.01}],
        "music": [{"name": "Theme", "tracks": [{"notes": "C4"}]}]}})");
    // The two closing braces end "fields" and the file itself.
    content.Write("Audio/Cues", std::string(R"({"kind": "asset", "type": "SoundCues", "fields": {)") + c.cues + "}}");
    const auto problems = Validate();
    if (std::string_view(c.reported).empty()) {
      EXPECT_TRUE(problems.empty()) << problems.front().message;
    } else {
      // With exactly one problem, the bank and the good files are known to have raised none. A
      // failed ASSERT leaves the whole test, so the cases after it do not run.
      ASSERT_EQ(problems.size(), 1u);
      EXPECT_TRUE(Mentions(problems, "Audio/Cues.json", c.reported)) << problems.front().message;
    }
  }
}

TEST_F(ContentValidatorTest, AFileWhoseNameIsNoKeyIsReportedAndNotRead) {
  WriteGoodFolder();
  // The kind "poem" would earn an "unknown kind" problem if the file were read, as Strange.json
  // does above. A single problem, about the key, shows that the content was left alone.
  content.Write(".hidden", R"({"kind": "poem"})");
  const auto problems = Validate();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].file, ".hidden.json");
  EXPECT_NE(problems[0].message.find("not a content key"), std::string::npos);
}

// Each message points at the right thing: which placement of a template, on which line;
// where a syntax fault stands; and nothing follows from a file that does not read.
struct MessageCase {
  const char* name;
  // Written in this order after the good folder and Templates/Gem, so an entry with the same key
  // replaces that file for this case.
  std::vector<std::pair<std::string, std::string>> files;     // written over the good folder
  // Compared as a whole and in order, so a case also fails on an additional problem or on two that
  // come in another order.
  std::vector<std::pair<std::string, std::string>> problems;  // file, message: all of them
};
// GoogleTest finds this by its name and argument types when it prints a parameter; without it, a
// struct it cannot print is shown as raw bytes.
void PrintTo(const MessageCase& c, std::ostream* out) { *out << c.name; }

class ContentValidatorMessageTest : public ContentValidatorTest, public testing::WithParamInterface<MessageCase> {};

TEST_P(ContentValidatorMessageTest, NamesTheFaultyThingExactly) {
  WriteGoodFolder();
  // A sound template that the placements in kTwoGems refer to. It must be written before the
  // case's own files, because one case replaces it with a faulty version.
  content.Write("Templates/Gem",
                R"({"kind": "template", "root": {"name": "Gem", "components": [{"type": "BoxCollider"}]}})");
  for (const auto& [key, text] : GetParam().files) content.Write(key, text);
  // Turned into pairs of strings, which GoogleTest can compare and print, so a failure shows the
  // expected and the actual texts side by side.
  std::vector<std::pair<std::string, std::string>> problems;
  for (const ContentProblem& p : Validate()) problems.emplace_back(p.file, p.message);
  EXPECT_EQ(problems, GetParam().problems);
}

constexpr const char* kTwoGems = R"({"kind": "scene", "objects": [
  {"template": "Templates/Gem"},
  {"name": "Marker"},
  {"template": "Templates/Gem", "overrides": [
    {"component": "BoxCollider", "fields": {"center": [0, 1, 0], "size": [1, 0, 1]}}]}]})";

// Replaces only the first occurrence. If `from` does not occur, find gives npos and replace throws
// std::out_of_range, so a case cannot quietly run on unchanged text after kTwoGems is edited.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}
// The first "[0, 1, 0]" is the centre of the second placement. A double ends near 1.8e308, so
// 1e400 is well-formed JSON that has no finite value. The bad size is still in the text, yet only
// the number is reported, as the file does not read.
const std::string kTwoGemsTooFar = Replaced(kTwoGems, "[0, 1, 0]", "[0, 1e400, 0]");

INSTANTIATE_TEST_SUITE_P(
    Cases, ContentValidatorMessageTest,
    testing::Values(
        MessageCase{
            "APlacementFaultNamesThePlacementAndItsLine",
            {{"Scenes/Level1", kTwoGems}},
            {{"Scenes/Level1.json",
              R"(object "Gem" (placement 2 of Templates/Gem.json, line 5): component "BoxCollider": field "size": every coordinate must be above 0, not [1,0,1])"}}},
        MessageCase{"ANumberTooLargeNamesTheEntryThatHoldsIt",
                    {{"Scenes/Level1", kTwoGemsTooFar}},
                    {{"Scenes/Level1.json",
                      "placement 2 of Templates/Gem.json: not valid JSON: line 5: the number 1e400 is too large for a "
                      "double"}}},
        MessageCase{
            "AMisspeltKeyInAnOverride",
            {{"Scenes/Level1", Replaced(kTwoGems, "\"fields\"", "\"feilds\"")}},
            {{"Scenes/Level1.json",
              R"(object "Gem" (placement 2 of Templates/Gem.json, line 5): unknown key "feilds" in an override (allowed: object, name, tag, active, position, rotation, scale, component, index, enabled, fields))"}}},
        MessageCase{
            "AMisspeltKeyInAnUnnamedPlacement",
            {{"Scenes/Level1", Replaced(kTwoGems, "\"overrides\"", "\"overides\"")}},
            {{"Scenes/Level1.json",
              R"(placement 2 of Templates/Gem.json, line 4: unknown key "overides" in an object entry (allowed: name, id, tag, active, position, rotation, scale, components, children, template, overrides))"}}},
        MessageCase{
            "ATrailingCommaInAnObject",
            {{"Scenes/Level1", "{\"kind\": \"scene\", \"objects\": [\n  {\"name\": \"A\", \"tag\": \"B\",}\n]}"}},
            {{"Scenes/Level1.json",
              "not valid JSON: line 2, column 28: a comma before '}': the last member takes none"}}},
        MessageCase{"ATrailingCommaInAnArray",
                    {{"Scenes/Level1", "{\"kind\": \"scene\", \"objects\": [\n  {\"name\": \"A\"}, // the last\n]}"}},
                    {{"Scenes/Level1.json",
                      "not valid JSON: line 3, column 1: a comma before ']': the last element takes none"}}},
        MessageCase{"AMissingColon",
                    {{"Scenes/Level1", "{\"kind\": \"scene\",\n \"objects\" []}"}},
                    {{"Scenes/Level1.json", "not valid JSON: line 2, column 12: unexpected '['; expected ':'"}}},
        MessageCase{"ATextThatStopsEarly",
                    {{"Scenes/Level1", "{\"kind\": \"scene\", \"objects\": ["}},
                    {{"Scenes/Level1.json", "not valid JSON: line 1, column 31: the text ends before the JSON does"}}},
        MessageCase{"ACatalogueSceneTypeThatNamesNothing",
                    {{"SceneData", R"({"kind": "asset", "type": "SceneDataContainer", "fields": {
        "loadingScreen": "Scenes/Loading", "sceneData": [{"runtimeKey": "Scenes/Level1", "sceneType": 7}]}})"}},
                    {{"SceneData.json",
                      R"(field "sceneData": element 0: sceneType 7 names no scene type (0 Default, 1 Tutorial))"}}},
        MessageCase{
            "ATemplatesOwnFaultIsToldOnceUnderTheTemplate",
            {{"Templates/Gem", R"({"kind": "template", "root": {"name": "Gem", "components": [
                       {"type": "BoxCollider", "fields": {"size": [0, 1, 1]}}]}})"},
             {"Scenes/Level1", kTwoGems}},
            {{"Templates/Gem.json",
              R"(object "Gem": component "BoxCollider": field "size": every coordinate must be above 0, not [0,1,1])"},
             {"Scenes/Level1.json",
              R"(object "Gem" (placement 2 of Templates/Gem.json, line 5): component "BoxCollider": field "size": every coordinate must be above 0, not [1,0,1])"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
