#pragma once
// Content files and what they become: a scene file becomes an inert scene full of
// objects (opened later by the streaming layer), a template file becomes the tree
// that a placement or an ObjectTemplate field copies, an asset file becomes a data
// object of a registered type. The format is described in docs/content.md.
//
// A build runs in two passes: it plans first (reads every file it needs, checks
// every type and field name, creates nothing), then makes the objects and binds the
// fields in small steps. Any fault throws ContentError naming the file and object.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Trace.h"
#include "engine/scene/World.h"
#include "engine/reflect/TypeRegistry.h"

namespace engine {

// Limits that keep a hostile file from exhausting the stack; a file beyond one is
// a ContentError.
inline constexpr int kMaxJsonDepth = 512;              // nested arrays and objects in a file
inline constexpr int kMaxObjectDepth = 128;            // levels of objects in one tree
inline constexpr std::size_t kMaxPlacementDepth = 32;  // templates placed inside each other

struct ContentFile {
  std::string key;
  std::string fileName;  // "<key>.json", as messages show it
  Json json;
  std::string text;  // as read: messages give the lines of values at fault
};
using ContentFilePtr = std::shared_ptr<const ContentFile>;

// Parses a file's text (comments allowed); the top level must be an object with a
// "kind". Throws ContentError naming the file for any fault: bad syntax, a number
// beyond a double's range, nesting deeper than kMaxJsonDepth.
ContentFilePtr ParseContentFile(std::string_view key, std::string_view text);

// Thrown by a ContentSource for a file that has not been read yet: a streamed build
// reads it on a later frame and plans again.
struct MissingContent {
  std::string key;
};

class ContentSource {
 public:
  virtual ~ContentSource() = default;
  // Throws MissingContent or ContentError.
  virtual ContentFilePtr Get(std::string_view key) = 0;
};

// What a scene file and the templates it names become, checked and ready to build
// (the first pass of a build). It holds the files it read and does not change, so
// one plan serves every build of the scene while its files stay as they are.
struct ScenePlan;
using ScenePlanPtr = std::shared_ptr<const ScenePlan>;

// The plans of placed templates, kept between plannings by an owner whose files do
// not change (a template placed again copies its plan instead of planning it again;
// a plan stands only while the source gives the very files it was made from).
struct TemplatePlans;
std::shared_ptr<TemplatePlans> NewTemplatePlans();

// Plans the scene file `sceneKey`; throws MissingContent or ContentError. Without
// `kept`, a template placed again within this scene reuses its plan.
ScenePlanPtr PlanScene(std::string_view sceneKey, ContentSource& source, TemplatePlans* kept = nullptr);

class SceneBuild {
 public:
  // Plans the build of the scene file `sceneKey`; throws MissingContent or ContentError.
  SceneBuild(World& world, std::string_view sceneKey, ContentSource& source);
  // Builds from a plan made earlier.
  SceneBuild(World& world, ScenePlanPtr plan);
  ~SceneBuild();
  SceneBuild(const SceneBuild&) = delete;
  SceneBuild& operator=(const SceneBuild&) = delete;

  // One step makes one object with its components, or binds one field value.
  [[nodiscard]] int totalSteps() const;
  [[nodiscard]] int doneSteps() const;
  // Runs up to `budget` steps; true once every step is done. Throws ContentError.
  bool Run(int budget);
  // Instead of throwing at the first bad field value, missing required field or failed
  // load check, writes each message into `problems` and goes on (a checker that lists
  // every problem of a file). Faults of a file's shape still throw.
  void CollectProblems(std::vector<std::string>* problems);
  // The finished scene, not opened; named by its key.
  std::unique_ptr<Scene> TakeScene();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A new instance of the asset type `type` with the fields of an asset file.
std::shared_ptr<void> BuildAsset(const ContentFile& file, const TypeDescriptor& type);

// The keys of a build list file ({"kind": "build", "scenes": [...]}), in order.
std::vector<std::string> ReadBuildList(const ContentFile& file);

}  // namespace engine
