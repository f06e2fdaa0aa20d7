// Content files: any bytes are parsed and, by their kind, built as a scene (with
// its templates), an asset or a build list, without a crash; every fault is a
// ContentError.
//
// One input holds several files, separated by a line "%%": the first is "Scene",
// the n-th after it "T<n>", so that scenes can place templates ("template": "T1")
// and name them in ObjectTemplate fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Engine.h"
#include "engine/reflect/ContentError.h"
#include "engine/reflect/ObjectTemplate.h"
#include "engine/content/PlainJson.h"
#include "engine/content/SceneFile.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/physics/Physics.h"
#include "engine/scene/World.h"

namespace {

enum class Mode : std::int32_t { Off = 0, On = 1 };

// A component with fields of many kinds (numbers of several widths, vectors, references,
// templates, nested lists), so that a scene's JSON can reach the readers for them.
class FuzzProbe : public engine::Behaviour {
 public:
  bool flag = false;
  std::int32_t count = 0;
  std::uint8_t small = 0;
  float speed = 0;
  double exact = 0;
  std::string label;
  engine::Vec2 size{0.0f};
  engine::Vec3 offset{0.0f};
  engine::Quat turn = engine::kIdentityRotation;
  engine::Color tint;
  Mode mode = Mode::Off;
  engine::Ref<engine::Object> target;
  engine::Transform* anchor = nullptr;
  engine::Ref<FuzzProbe> partner;
  engine::BoxCollider* box = nullptr;
  std::vector<engine::Ref<engine::Object>> waypoints;
  engine::ObjectTemplate spawn;
  std::vector<engine::ObjectTemplate> spawns;
  std::vector<std::vector<std::int32_t>> grid;
  std::string_view TypeName() const override { return "FuzzProbe"; }
};

// Registered during static initialisation, before the first input runs, so scenes can name
// "FuzzProbe" from the start.
const bool kProbe = engine::RegisterComponent<FuzzProbe>(
    "FuzzProbe", engine::Field("flag", &FuzzProbe::flag), engine::Field("count", &FuzzProbe::count),
    engine::Field("small", &FuzzProbe::small), engine::Field("speed", &FuzzProbe::speed),
    engine::Field("exact", &FuzzProbe::exact), engine::Field("label", &FuzzProbe::label),
    engine::Field("size", &FuzzProbe::size), engine::Field("offset", &FuzzProbe::offset),
    engine::Field("turn", &FuzzProbe::turn), engine::Field("tint", &FuzzProbe::tint),
    engine::Field("mode", &FuzzProbe::mode), engine::Field("target", &FuzzProbe::target),
    engine::Field("anchor", &FuzzProbe::anchor), engine::Field("partner", &FuzzProbe::partner),
    engine::Field("box", &FuzzProbe::box), engine::Field("waypoints", &FuzzProbe::waypoints),
    engine::Field("spawn", &FuzzProbe::spawn), engine::Field("spawns", &FuzzProbe::spawns),
    engine::Field("grid", &FuzzProbe::grid));

struct FuzzAsset {
  std::string title;
  std::int32_t lives = 0;
  std::vector<float> weights;
};
// BuildByKind looks this name up and uses the result without a null check, so the two spellings
// must stay the same.
const bool kAsset = engine::RegisterAsset<FuzzAsset>("FuzzAsset", engine::Field("title", &FuzzAsset::title),
                                                     engine::Field("lives", &FuzzAsset::lives),
                                                     engine::Field("weights", &FuzzAsset::weights));

// Every text the quick reader takes, nlohmann reads to the same document.
void CheckQuickReader(std::string_view text) {
  engine::Json quick;
  // A text the quick reader declines proves nothing, so only accepted texts are compared.
  if (!engine::ReadPlainJson(text, quick)) return;
  engine::Json full;
  try {
    // Exceptions are on: a throw here means the quick reader took a text the full parser rejects,
    // which counts as a crash.
    full = engine::Json::parse(text, nullptr, true, /*ignore_comments=*/true);
  } catch (const engine::Json::exception&) {
    std::abort();
  }
  if (!engine::SameJson(quick, full)) std::abort();
}

// Serves the pieces of one input as content files, parsed on first request.
class Parts final : public engine::ContentSource {
 public:
  explicit Parts(std::string_view input) {
    constexpr std::string_view kSeparator = "\n%%\n";
    std::size_t start = 0;
    for (int n = 0;; ++n) {
      // "A\n%%\nB" gives Scene = "A" and T1 = "B". Without a separator the whole input is the
      // scene, so "Scene" exists even for empty input.
      const std::size_t end = input.find(kSeparator, start);
      texts_[n == 0 ? std::string("Scene") : "T" + std::to_string(n)] =
          std::string(input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
      if (end == std::string_view::npos) break;
      start = end + kSeparator.size();
    }
  }
  engine::ContentFilePtr Get(std::string_view key) override {
    // Only a successful parse is kept: a template placed twice is parsed once, while a faulty one
    // throws again on each request.
    if (auto it = parsed_.find(key); it != parsed_.end()) return it->second;
    auto text = texts_.find(key);
    // An input of two files that asks for "T5" ends here, as an ordinary content fault.
    if (text == texts_.end()) throw engine::ContentError(std::string(key) + ".json: no such file");
    CheckQuickReader(text->second);
    auto file = engine::ParseContentFile(key, text->second);
    parsed_.emplace(std::string(key), file);
    return file;
  }

 private:
  std::map<std::string, std::string, std::less<>> texts_;
  std::map<std::string, engine::ContentFilePtr, std::less<>> parsed_;
};

void BuildByKind(Parts& parts, engine::World& world) {
  const engine::ContentFilePtr file = parts.Get("Scene");
  // A kind that isn't a string would throw nlohmann's exception, which the entry's catch doesn't
  // take; this relies on ParseContentFile having checked it.
  const std::string kind = file->json["kind"].get<std::string>();
  if (kind == "asset") {
    const auto type = file->json.find("type");
    // A missing, non-text or unknown type leaves this null, and FuzzAsset is built instead.
    const engine::TypeDescriptor* descriptor = type != file->json.end() && type->is_string()
                                                   ? engine::TypeRegistry::Instance().Find(type->get<std::string>())
                                                   : nullptr;
    // The name may belong to something other than an asset, such as "FuzzProbe"; that falls back
    // to FuzzAsset too.
    if (descriptor && descriptor->kind == engine::TypeKind::Asset) {
      (void)engine::BuildAsset(*file, *descriptor);
    } else {
      (void)engine::BuildAsset(*file, *engine::TypeRegistry::Instance().Find("FuzzAsset"));
    }
  } else if (kind == "build") {
    (void)engine::ReadBuildList(*file);
  } else {
    // Every kind other than "asset" and "build" is built as a scene, with templates fetched
    // through parts.
    engine::SceneBuild build(world, "Scene", parts);
    // Small steps, as streaming takes them.
    while (!build.Run(7)) {
    }
    // Once Run reports the end there must be a scene, since a fault should have thrown. The scene
    // is owned here and destroyed with this block, before the next input uses the same world.
    std::unique_ptr<engine::Scene> scene = build.TakeScene();
    if (!scene) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One engine serves all inputs, so its world carries over from one to the next; the fixed seed
  // starts each process with the same random sequence.
  static engine::Engine engine({.dataFolder = std::filesystem::temp_directory_path(), .seed = 1, .logToStderr = false});
  Parts parts(std::string_view(reinterpret_cast<const char*>(data), size));
  // Only ContentError is an accepted outcome. Any other exception leaves the function and ends the
  // run as a crash.
  try {
    BuildByKind(parts, engine.world());
  } catch (const engine::ContentError&) {
  }
  return 0;
}
