#pragma once
// The level design rules (docs/content.md, "Level design rules") checked on a level
// as the game builds it: where its track heads and ends, where its stairs, debt
// objects, pickups and finish stand, and whether the runner can reach the end. Each
// finding names the file, the object, the rule, the measured value and its limit.
//
// The checks read the built scene and the track's geometry; nothing is played, so a
// generator can check many candidate levels. A scene without a runner (`Player`) is
// no level and has no findings.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class ContentSource;
class Scene;
}  // namespace engine

namespace ledgerdash {

enum class RuleSeverity {
  Warning,  // a rule only a designer can waive: printed, the level still plays
  Error,    // the level does not play as the game expects
};

struct LevelFinding {
  RuleSeverity severity = RuleSeverity::Error;
  std::string file;     // "Scenes/Level3.json"
  std::string object;   // the object's path of names ("Stairs/Walk Trigger"); empty for the whole level
  std::string rule;     // "stairs-on-straight", ... (docs/content.md lists them)
  double measured = 0;  // in the rule's unit: world units or degrees
  double limit = 0;
  std::string message;  // one line, without the file: names the object, the value and the limit
};

// The limits that a level's own content sets (its camera rig, chair, walk trigger,
// track look), worked out from its built scene.
struct LevelLimits {
  float cameraHeading = 0;    // degrees away from world +z the game camera keeps the runner in frame
  float chairHeading = 0;     // degrees away from world +z at the finish the runner still reaches the chair
  float trackHalfWidth = 0;   // world units from the track's middle to its edge
  float finishFront = 0;      // world units before the track's end: the finish volume's front edge (0: no finish)
  float finishZone = 0;       // world units before the track's end where nothing that sinks belongs
  float groundTolerance = 0;  // how far from world height 0 the track may end
};

// The rules of a level scene built but never opened (as `SceneBuild` leaves it). Its
// objects are placed on their track as they would be when the scene opens.
std::vector<LevelFinding> CheckLevelRules(engine::Scene& scene, const std::string& fileName);

// Builds the scene `sceneKey` from `source` in the current engine's world (never
// opened, dropped again) and checks it. A scene that cannot be built throws the
// build's ContentError. Pictures its components name are read from the streaming
// layer's content folder (engine::AssetStreaming::SetContentFolder).
std::vector<LevelFinding> CheckLevelRules(engine::ContentSource& source, std::string_view sceneKey);

// The same for a scene file of a content folder, pictures included.
std::vector<LevelFinding> CheckLevelRules(const std::filesystem::path& contentFolder, std::string_view sceneKey);

// The limits of a level scene (built, not opened); false when the scene is no level.
bool LevelLimitsOf(engine::Scene& scene, LevelLimits& limits);

// The message with the rule's name: "object ...: ... (rule camera-follow)".
std::string DescribeFinding(const LevelFinding& finding);
// "Scenes/Level3.json: object ...: ... (rule ...)" as `validate` prints it; warnings say so.
std::string FormatFinding(const LevelFinding& finding);

}  // namespace ledgerdash
