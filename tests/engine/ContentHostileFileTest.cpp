// Content files written to break the reader: numbers beyond a double, values of
// the wrong JSON type, nesting deep enough to exhaust the stack. Each is a content
// error that names the file (and the object where there is one), never a crash,
// whether the file is built at once, streamed, or read as the build list.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "engine/base/Log.h"
#include "engine/content/AssetStreaming.h"
#include "engine/reflect/ContentError.h"
#include "engine/content/ContentFolder.h"
#include "engine/reflect/ObjectTemplate.h"
#include "engine/content/SceneFile.h"
#include "engine/content/SceneManager.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/scene/World.h"
#include "tests/support/ContentSupport.h"

namespace {

namespace fs = std::filesystem;
using testing_support::EngineFixture;
using testing_support::TempContent;

// Feeds the content reader broken JSON from a temporary folder and checks the exact ContentError
// text, or its start, that comes back. Scene cases take two routes, an immediate BuildSceneNow and
// then a streamed LoadScene driven by frames, while asset cases are only streamed. Helper
// functions generate deep files from the engine's own limits, so some tests go one past a limit
// and another stops right on it. A bad build list is expected in the log instead of as an
// exception. The last tests put links and a pipe where files belong and read through ContentFolder
// directly.
class HostileProbe : public engine::Behaviour {
 public:
  // Narrower than the JSON number it is read from: 1e39 fits a double but not a float, whose
  // largest value is about 3.4e38, so the error comes from this field and not from the parser.
  float speed = 0;
  double exact = 0;
  // Written in JSON as a template key or null, which lets one template name the next without
  // placing it.
  engine::ObjectTemplate next;
  std::string_view TypeName() const override { return "HostileProbe"; }
};
// The initializer runs during static initialization, so the type is known before a test builds a
// scene. The field strings are the names the JSON cases use and must match them.
const bool kProbeRegistered = engine::RegisterComponent<HostileProbe>(
    "HostileProbe", engine::Field("speed", &HostileProbe::speed), engine::Field("exact", &HostileProbe::exact),
    engine::Field("next", &HostileProbe::next));

struct HostileSettings {
  std::string title;
};
const bool kSettingsRegistered =
    engine::RegisterAsset<HostileSettings>("HostileSettings", engine::Field("title", &HostileSettings::title));

// `depth` objects, each the only child of the one before: "N1/N2/.../N<depth>".
std::string NestedObjects(int depth) {
  // Builds the text with loops, not recursion, so 5000 levels cost no stack here. Depth 2 gives
  // {"name": "N1", "children": [{"name": "N2"}]}.
  std::string json;
  for (int i = 1; i <= depth; ++i) {
    json += R"({"name": "N)" + std::to_string(i) + "\"";
    if (i < depth) json += R"(, "children": [)";
  }
  // Closes from the inside out: each "}]" ends an object and the children array around it, and the
  // final "}" ends N1, which sits in no array made here.
  for (int i = 1; i <= depth; ++i) json += i < depth ? "}]" : "}";
  return json;
}

// Spells the path as error messages do, N1/N2/N3 for depth 3, so it has to keep the same names as
// NestedObjects.
std::string NestedPath(int depth) {
  std::string path;
  for (int i = 1; i <= depth; ++i) path += (i > 1 ? "/N" : "N") + std::to_string(i);
  return path;
}

// A file beside the content folder, where no key may reach.
void WriteOutside(const TempContent& content, const std::string& relative, const std::string& text) {
  const fs::path file = content.outside() / relative;
  // An ofstream does not create missing folders. The temporary stream below closes at the end of
  // its statement, so the text is on disk when this returns.
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// Takes the inside of the array: an empty string gives a scene with no objects, and several
// objects need their own commas.
std::string SceneOf(const std::string& objects) { return R"({"kind": "scene", "objects": [)" + objects + "]}"; }

// Templates T1..T<count>, each placing the next inside its root.
std::vector<std::pair<std::string, std::string>> PlacementChain(int count) {
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 1; i <= count; ++i) {
    std::string root = R"({"name": "P)" + std::to_string(i) + "\"";
    // The last template gets no children, which ends the chain. With count 2, T1 has root P1 that
    // places T2, and T2 is only P2.
    if (i < count) root += R"(, "children": [{"template": "Templates/T)" + std::to_string(i + 1) + "\"}]";
    root += "}";
    files.emplace_back("Templates/T" + std::to_string(i), R"({"kind": "template", "root": )" + root + "}");
  }
  return files;
}

struct HostileCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // besides Scenes/Bad
  std::string scene;                                       // Scenes/Bad
  std::string expected;                                    // the whole message, or its start when it ends in "..."
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

std::vector<HostileCase> HostileCases() {
  // The messages show which stage refuses a value. 1e400 fails in the JSON parser and carries a
  // line number, while 1e39 parses and fails at its float field. Each nested object costs two JSON
  // levels, its braces and its array, so 5000 objects inside a scene make 10001 levels and hit the
  // JSON limit before the object limit. ObjectsTooDeep relies on the JSON limit being roomy enough
  // for the object limit to be reached first.
  std::vector<HostileCase> cases = {
      {"NumberBeyondADouble",
       {},
       SceneOf(R"({"name": "Root", "position": [1e400, 0, 0]})"),
       R"(Scenes/Bad.json: object "Root": not valid JSON: line 1: the number 1e400 is too large for a double)"},
      {"NegativeNumberBeyondADouble",
       {},
       SceneOf(R"({"name": "Root", "scale": [1, -1e400, 1]})"),
       R"(Scenes/Bad.json: object "Root": not valid JSON: line 1: the number -1e400 is too large for a double)"},
      {"NumberBeyondAFloat",
       {},
       SceneOf(R"({"name": "Root", "components": [{"type": "HostileProbe", "fields": {"speed": 1e39}}]})"),
       R"(Scenes/Bad.json: object "Root": component "HostileProbe": field "speed": 1e+39 is out of range)"},
      {"PositionBeyondAFloat",
       {},
       SceneOf(R"({"name": "Root", "position": [0, 0, -1e300]})"),
       R"(Scenes/Bad.json: object "Root": "position": -1e+300 is out of range)"},
      {"ObjectWhereATypeNameGoes",
       {},
       SceneOf(R"({"name": "Root", "components": [{"type": {"name": "HostileProbe"}}]})"),
       R"(Scenes/Bad.json: object "Root": a component needs a "type" name)"},
      {"ObjectWhereATemplateKeyGoes",
       {},
       SceneOf(R"({"name": "Root", "template": {"key": "T"}})"),
       R"(Scenes/Bad.json: object "Root": "template" must be a template key, got an object)"},
      {"ArrayWhereAnOverrideTargetGoes",
       {{"Templates/Part", R"({"kind": "template", "root": {"name": "Part"}})"}},
       SceneOf(R"({"template": "Templates/Part", "overrides": [{"object": [1, 2]}]})"),
       R"(Scenes/Bad.json: object "Part" (placement 1 of Templates/Part.json, line 1): override: no object with id an array of 2 in Templates/Part.json)"},
      {"ObjectsTooDeep",
       {},
       SceneOf(NestedObjects(engine::kMaxObjectDepth + 1)),
       "Scenes/Bad.json: object \"" + NestedPath(engine::kMaxObjectDepth + 1) + "\": objects nest more than " +
           std::to_string(engine::kMaxObjectDepth) + " levels deep"},
      {"JsonTooDeep",
       {},
       SceneOf(R"({"name": "Root", "components": [{"type": "HostileProbe", "fields": {"speed": )" +
               std::string(5000, '[') + std::string(5000, ']') + "}}]}"),
       "Scenes/Bad.json: not valid JSON: arrays and objects nest more than " + std::to_string(engine::kMaxJsonDepth) +
           " levels deep"},
      {"ThousandsOfLevels", {}, SceneOf(NestedObjects(5000)), "Scenes/Bad.json: not valid JSON: ..."},
  };
  const int placements = static_cast<int>(engine::kMaxPlacementDepth);
  std::string placedPath;
  for (int i = 1; i <= placements; ++i) placedPath += (i > 1 ? "/P" : "P") + std::to_string(i);
  // One template more than the limit. If the limit were 3, T3 would hold the placement of T4 that
  // goes too far, so the error names Templates/T3.json and the object P1/P2/P3 under which T4
  // would go.
  HostileCase chain{
      "TemplatesPlacedTooDeep", PlacementChain(placements + 1), SceneOf(R"({"template": "Templates/T1"})"),
      "Templates/T" + std::to_string(placements) + ".json: object \"" + placedPath +
          "\": templates are placed inside each other more than " + std::to_string(placements) + " levels deep"};
  cases.push_back(std::move(chain));
  return cases;
}

bool Matches(const std::string& message, const std::string& expected) {
  // The size test keeps a bare "..." from matching every message; it is compared literally
  // instead.
  if (expected.size() > 3 && expected.ends_with("..."))
    return message.starts_with(expected.substr(0, expected.size() - 3));
  return message == expected;
}

class ContentHostileFileTest : public EngineFixture {
 protected:
  // A new fixture object is made for each test, so files written by one case are not seen by the
  // next.
  TempContent content;
};

// Mixes in only WithParamInterface, because TestWithParam would bring a second testing::Test base
// beside the fixture's.
class HostileSceneFile : public ContentHostileFileTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileSceneFile, IsAContentErrorNamingTheFile) {
  const HostileCase& c = GetParam();
  for (const auto& [key, text] : c.files) content.Write(key, text);
  content.Write("Scenes/Bad", c.scene);

  try {
    (void)engine::AssetStreaming::Current().BuildSceneNow("Scenes/Bad");
    // FAIL returns from the test, so the streamed half is not tried on a file that was already
    // accepted.
    FAIL() << "the file was accepted";
  } catch (const engine::ContentError& e) {
    EXPECT_TRUE(Matches(e.what(), c.expected)) << e.what();
  }
  // The streamed load reports through its handle, not by throwing, and must give the same message
  // as the immediate build.
  auto handle = engine::AssetStreaming::Current().LoadScene("Scenes/Bad");
  // The frame count grows with the supporting files, so the long template chain gets more frames
  // to fail in than a lone scene.
  Frames(static_cast<int>(c.files.size()) + 5);
  ASSERT_TRUE(handle.failed());
  EXPECT_TRUE(Matches(handle.error(), c.expected)) << handle.error();
  // A failed load must not leave a half-built scene active.
  EXPECT_EQ(engine.world().activeScene(), nullptr);
}

// GoogleTest needs unique case names made of letters, digits and underscores, since they become
// part of the test name.
INSTANTIATE_TEST_SUITE_P(Files, HostileSceneFile, ::testing::ValuesIn(HostileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The counterpart of the too-deep cases: object nesting and template placement both stand exactly
// at their limits in one scene, which catches a check that is off by one.
TEST_F(ContentHostileFileTest, NestingUpToTheLimitsBuilds) {
  const auto chain = PlacementChain(static_cast<int>(engine::kMaxPlacementDepth));
  for (const auto& [key, text] : chain) content.Write(key, text);
  content.Write("Scenes/Deep", SceneOf(NestedObjects(engine::kMaxObjectDepth) + R"(, {"template": "Templates/T1"})"));

  auto scene = engine::AssetStreaming::Current().BuildSceneNow("Scenes/Deep");

  ASSERT_NE(scene, nullptr);
  EXPECT_NE(scene->Find("N" + std::to_string(engine::kMaxObjectDepth)), nullptr);
  EXPECT_NE(scene->Find("P" + std::to_string(chain.size())), nullptr);
}

TEST_F(ContentHostileFileTest, BracketsInTextsAndCommentsAreNoNesting) {
  // Twice the JSON limit, so counting these brackets as nesting in any one of the three spots
  // would refuse the file.
  const std::string many(2 * engine::kMaxJsonDepth, '[');
  // The name starts with an escaped quote. A depth scan that took it for the end of the string
  // would count the brackets after it.
  content.Write("Scenes/Text", "// " + many + "\n/* " + many + " */\n" + SceneOf(R"({"name": "\"[)" + many + R"("})"));

  auto scene = engine::AssetStreaming::Current().BuildSceneNow("Scenes/Text");

  EXPECT_NE(scene->Find("\"[" + many), nullptr);
}

// Templates that name the next one in an ObjectTemplate field are planned one
// after the other, so a long chain of them is no deeper on the stack than one.
TEST_F(ContentHostileFileTest, ALongChainOfTemplateFieldsBuilds) {
  constexpr int kChain = 2000;
  for (int i = 0; i < kChain; ++i) {
    // The last template writes null, so no key points at a file that does not exist. With three
    // templates, F0 names F1, F1 names F2, and F2 names nothing.
    const std::string next = i + 1 < kChain ? "\"Templates/F" + std::to_string(i + 1) + "\"" : "null";
    content.Write(
        "Templates/F" + std::to_string(i),
        R"({"kind": "template", "root": {"name": "F", "components": [{"type": "HostileProbe", "fields": {"next": )" +
            next + "}}]}}");
  }
  content.Write(
      "Scenes/Chain",
      SceneOf(R"({"name": "Root", "components": [{"type": "HostileProbe", "fields": {"next": "Templates/F0"}}]})"));

  auto scene = engine::AssetStreaming::Current().BuildSceneNow("Scenes/Chain");

  const HostileProbe* probe = scene->Find("Root")->GetComponent<HostileProbe>();
  ASSERT_TRUE(probe->next);
  EXPECT_EQ(probe->next.key(), "Templates/F0");
}

TEST_F(ContentHostileFileTest, ADoubleFieldTakesTheWholeRangeOfADouble) {
  content.Write("Scenes/Wide",
                SceneOf(R"({"name": "Root", "components": [{"type": "HostileProbe", "fields": {"exact": 1e300}}]})"));

  auto scene = engine::AssetStreaming::Current().BuildSceneNow("Scenes/Wide");

  // 1e300 is far beyond a float, so exact equality shows that the value did not pass through one
  // on the way.
  EXPECT_EQ(scene->Find("Root")->GetComponent<HostileProbe>()->exact, 1e300);
}

TEST_F(ContentHostileFileTest, ABuildListWithANumberBeyondADoubleIsLoggedNotFatal) {
  // The first scene entry is valid, but the bad number spoils the whole file, so the count is 0
  // and Scenes/A has no index.
  content.Write("Build", R"({"kind": "build", "scenes": ["Scenes/A", 1e400]})");
  engine::LogCapture log;

  EXPECT_EQ(engine::SceneManager::sceneCountInBuildSettings(), 0);
  EXPECT_EQ(engine::AssetStreaming::Current().BuildIndexOf("Scenes/A"), -1);

  // Two queries were made above, yet exactly one error is expected. The assertion also guards the
  // Entries()[0] access below.
  ASSERT_EQ(log.Count(engine::LogLevel::Error), 1);
  EXPECT_NE(log.Entries()[0].text.find("Build.json: not valid JSON"), std::string::npos) << log.Entries()[0].text;
}

struct AssetCase {
  const char* name;
  const char* text;
  const char* expected;
};
void PrintTo(const AssetCase& c, std::ostream* out) { *out << c.name; }

// The title field holds text, yet 1e999 is reported as invalid JSON: the number fails in parsing,
// before its type is compared with the field's. A missing type and one of the wrong kind get
// different endings, "got none" and "got an object".
const AssetCase kAssetCases[] = {
    {"TypeNameIsAnObject", R"({"kind": "asset", "type": {"name": "HostileSettings"}})",
     R"(Settings.json: needs a "type" name, got an object)"},
    {"TypeNameMissing", R"({"kind": "asset", "fields": {}})", R"(Settings.json: needs a "type" name, got none)"},
    {"NumberBeyondADouble", R"({"kind": "asset", "type": "HostileSettings", "fields": {"title": 1e999}})",
     "Settings.json: not valid JSON: ..."},
    {"KindIsANumber", R"({"kind": 3, "type": "HostileSettings"})",
     R"(Settings.json: needs a "kind": scene, template, asset or build)"},
};

class HostileAssetFile : public ContentHostileFileTest, public ::testing::WithParamInterface<AssetCase> {};

TEST_P(HostileAssetFile, FailsTheLoadWithAContentError) {
  content.Write("Settings", GetParam().text);

  auto handle = engine::AssetStreaming::Current().LoadAsset<HostileSettings>("Settings");
  Frames(3);

  ASSERT_TRUE(handle.failed());
  EXPECT_TRUE(Matches(handle.error(), GetParam().expected)) << handle.error();
}

INSTANTIATE_TEST_SUITE_P(Files, HostileAssetFile, ::testing::ValuesIn(kAssetCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Opening the file that was checked ----------------------------------------

TEST_F(ContentHostileFileTest, AFolderSwappedForALinkAfterTheCheckIsNotFollowed) {
  content.Write("Scenes/Level1", SceneOf(""));
  WriteOutside(content, "Scenes/Level1.json", "secret");
  const engine::ContentFolder folder(content.root());
  // Resolved while Scenes is still a real folder; the swap has to come after this line for the
  // test to mean anything.
  const fs::path checked = folder.PathOf("Scenes/Level1");

  // Between the check and the open, the folder becomes a link out of the content.
  fs::rename(content.root() / "Scenes", content.root() / "Moved");
  // The rename freed the name for this link. The checked path reads the same as before but now
  // leads to the outside file, whose text would be returned if the link were followed.
  fs::create_directory_symlink(content.outside() / "Scenes", content.root() / "Scenes");

  try {
    (void)folder.ReadResolved("Scenes/Level1", checked);
    FAIL() << "read through the link";
  } catch (const engine::ContentError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Scenes/Level1.json: the file cannot be read: a link appeared in its path after the key was checked");
  }
}

TEST_F(ContentHostileFileTest, AFileSwappedForALinkAfterTheCheckIsNotFollowed) {
  content.Write("Level1", SceneOf(""));
  WriteOutside(content, "Level1.json", "secret");
  const engine::ContentFolder folder(content.root());
  const fs::path checked = folder.PathOf("Level1");

  // The name must be free before the link can be made. Here the last part of the path is swapped,
  // not a folder above it.
  fs::remove(content.root() / "Level1.json");
  fs::create_symlink(content.outside() / "Level1.json", content.root() / "Level1.json");

  EXPECT_THROW((void)folder.ReadResolved("Level1", checked), engine::ContentError);
}

TEST_F(ContentHostileFileTest, LinksThatStayInsideTheFolderStillWork) {
  content.Write("Real/Level1", SceneOf(""));
  // The link exists before the key is checked and its target lies under the root, so Read must
  // accept it.
  fs::create_directory_symlink(content.root() / "Real", content.root() / "Scenes");

  EXPECT_EQ(engine::ContentFolder(content.root()).Read("Scenes/Level1"), SceneOf(""));
}

TEST_F(ContentHostileFileTest, APipeInPlaceOfAFileIsNoFileAndDoesNotBlock) {
  // This test writes no content file first, and mkfifo does not create missing parent folders.
  fs::create_directories(content.root());
  ASSERT_EQ(::mkfifo((content.root() / "Pipe.json").c_str(), 0644), 0);

  // Opening a pipe for reading normally waits for a writer, and there is none here, so a plain
  // open would hang the test instead of failing it.
  try {
    (void)engine::ContentFolder(content.root()).Read("Pipe");
    FAIL();
  } catch (const engine::ContentError& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("Pipe.json: no such file in the content folder")) << e.what();
  }
}

}  // namespace
