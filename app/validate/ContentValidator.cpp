/*
 * Builds every content file found under a folder and gathers the problems into one list. Check
 * sorts the files by kind: scenes and templates go through a SceneBuild, assets through
 * BuildAsset, and a build list only gives the scene keys it names. What one file says about
 * another is kept in maps and checked at the end of Run, when all files have been read. Scenes are
 * built in the current engine's world, so an Engine must exist before ValidateContent is called.
 */
#include "app/validate/ContentValidator.h"

#include <algorithm>
#include <array>
#include <climits>
#include <map>
#include <set>
#include <system_error>

#include "app/validate/LevelRules.h"
#include "core/WardrobeCatalogue.h"
#include "engine/Engine.h"
#include "engine/audio/SoundBank.h"
#include "engine/content/AssetStreaming.h"
#include "engine/content/FolderContentSource.h"
#include "engine/reflect/ContentError.h"
#include "engine/content/ContentFolder.h"
#include "engine/content/SceneFile.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/scene/World.h"
#include "scenes/SceneDataContainer.h"
#include "listeners/SoundCues.h"

namespace ledgerdash {

namespace {

// Get answers this key with a scene made up in memory instead of a file of the folder.
constexpr std::string_view kTemplateProbeKey = "__validate_template__";

// Files of the folder by key, read once; a template can be built alone through a
// small scene that places it.
class FolderSource : public engine::FolderContentSource {
 public:
  using FolderContentSource::FolderContentSource;

  // Must be called before each build of the probe key, since the made-up scene places whichever
  // template was named last.
  void ProbeTemplate(std::string templateKey) { probed_ = std::move(templateKey); }

  engine::ContentFilePtr Get(std::string_view key) override {
    if (key == kTemplateProbeKey) {
      // Dumping the key as JSON quotes and escapes it. The text is parsed anew at each call,
      // because the probed template changes, and under the template's key rather than the probe's.
      const std::string text = R"({"kind": "scene", "objects": [{"template": )" + engine::Json(probed_).dump() + "}]}";
      return engine::ParseContentFile(probed_, text);
    }
    return FolderContentSource::Get(key);
  }

 private:
  std::string probed_;
};

// Gives the content keys under the root: paths relative to it, with forward slashes and no
// extension, such as "Templates/Runner". Errors go to `ec` instead of being thrown, so a folder
// that cannot be opened gives an empty list.
std::vector<std::string> KeysIn(const std::filesystem::path& root) {
  std::vector<std::string> keys;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec); !ec && it != std::filesystem::end(it);
       it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->path().extension() != engine::ContentFolder::kExtension) continue;
    std::string key = std::filesystem::relative(it->path(), root, ec).replace_extension().generic_string();
    if (!ec) keys.push_back(std::move(key));
  }
  // The order of a directory walk is unspecified; sorting makes the problems come out in the same
  // order each time.
  std::sort(keys.begin(), keys.end());
  return keys;
}

class Validator {
 public:
  explicit Validator(const std::filesystem::path& root) : folder_(root), source_(folder_) {}

  // Cross-references wait until every file has been through Check, because a file may name a scene
  // or bank whose key sorts after its own. The list is moved out at the end, so a Validator serves
  // for one run.
  std::vector<ContentProblem> Run() {
    for (const std::string& key : KeysIn(folder_.root())) Check(key);
    for (const auto& [file, keys] : sceneReferences_) {
      for (const std::string& key : keys) {
        // A file that could not be read is reported once, as itself.
        if (scenes_.contains(key) || unreadable_.contains(key)) continue;
        Report(file, "names the scene \"" + key + "\", which is not a scene file of the folder");
      }
    }
    for (const auto& [file, cues] : cueTables_) CheckCues(file, *cues);
    for (const auto& [file, catalogue] : wardrobes_) CheckWardrobe(file, *catalogue);
    return std::move(problems_);
  }

 private:
  void Report(std::string file, std::string message) {
    // Content errors already start with their file's name.
    if (message.starts_with(file + ": ")) message.erase(0, file.size() + 2);
    // A template's fault shows in every scene that places it: it is told once.
    if (!reported_.emplace(file, message).second) return;
    problems_.push_back({std::move(file), std::move(message)});
  }

  // The file a build's message is about: the template it names first, when the fault is
  // in a template's own text, or the file being built.
  static std::string FileOfMessage(const std::string& message, const std::string& built) {
    const std::size_t end = message.find(": ");
    if (end == std::string::npos) return built;
    const std::string named = message.substr(0, end);
    // CheckContentKey returns a reason when it refuses a key, so an empty result means a proper
    // one. Text before the first ": " that is not a file name, as in "bad value: 3", leaves the
    // fault with the file being built.
    return named.ends_with(engine::ContentFolder::kExtension) &&
                   !engine::CheckContentKey(named.substr(0, named.size() - 5))
               ? named
               : built;
  }

  // Reading and building have separate handlers: a file that fails to read is put in unreadable_,
  // which keeps Run from also reporting the references to it, while one that fails to build is
  // only reported.
  void Check(const std::string& key) {
    const std::string fileName = engine::ContentFolder::FileNameOf(key);
    if (const auto refused = engine::CheckContentKey(key)) {
      Report(fileName, "the file's name is not a content key: " + *refused);
      return;
    }
    engine::ContentFilePtr file;
    try {
      file = source_.Get(key);
    } catch (const engine::ContentError& e) {
      unreadable_.insert(key);
      Report(fileName, e.what());
      return;
    } catch (const std::exception& e) {
      unreadable_.insert(key);
      Report(fileName, std::string("cannot be read: ") + e.what());
      return;
    }
    try {
      const std::string kind = file->json.value("kind", "");
      if (kind == "scene") {
        // Noted before the build, so a scene with faults of its own still counts as present for
        // the files that name it.
        scenes_.insert(key);
        BuildScene(key, fileName, true);
      } else if (kind == "template") {
        // A template is no scene by itself, so it is built inside the made-up one; the false
        // leaves out the level rules, which are for real scenes.
        source_.ProbeTemplate(key);
        BuildScene(std::string(kTemplateProbeKey), fileName, false);
      } else if (kind == "asset") {
        CheckAsset(*file);
      } else if (kind == "build") {
        sceneReferences_[fileName] = engine::ReadBuildList(*file);
      } else {
        Report(fileName, "unknown kind \"" + kind + "\"");
      }
    } catch (const engine::ContentError& e) {
      Report(FileOfMessage(e.what(), fileName), e.what());
    } catch (const std::exception& e) {
      Report(fileName, std::string("cannot be read: ") + e.what());
    }
  }

  void BuildScene(const std::string& key, const std::string& fileName, bool isScene) {
    engine::SceneBuild build(engine::Engine::Current().world(), key, source_);
    // Every bad value of the file, not only the first.
    std::vector<std::string> problems;
    build.CollectProblems(&problems);
    // The largest limit there is, so that this one call does the whole build before the scene is
    // taken.
    build.Run(INT_MAX);
    const std::unique_ptr<engine::Scene> scene = build.TakeScene();  // never opened: its behaviours never run
    for (std::string& problem : problems) {
      // The file must be worked out first, because the next line moves the message away.
      std::string file = FileOfMessage(problem, fileName);
      Report(std::move(file), std::move(problem));
    }
    // A level's rules, once it builds as the game would build it.
    if (!isScene || !problems.empty()) return;
    for (const LevelFinding& finding : CheckLevelRules(*scene, fileName)) {
      // Findings go straight into the list, past Report and its filter for repeats, because they
      // carry a warning flag that Report does not take.
      problems_.push_back({fileName, DescribeFinding(finding), finding.severity == RuleSeverity::Warning});
    }
  }

  void CheckAsset(const engine::ContentFile& file) {
    const std::string typeName = file.json.value("type", "");
    const engine::TypeDescriptor* type = engine::TypeRegistry::Instance().Find(typeName);
    if (!type || type->kind != engine::TypeKind::Asset) {
      Report(file.fileName, "unknown asset type \"" + typeName + "\"");
      return;
    }
    // An exception from here ends in Check's handlers, so an asset that does not build never
    // reaches the maps below.
    const std::shared_ptr<void> asset = engine::BuildAsset(file, *type);
    // The casts from a void pointer rely on the type compared just before each. Banks are stored
    // by content key, since cues name them so; cue tables and wardrobes by file name, which is
    // what their problems are reported under.
    if (type->type == typeid(DefaultNamespace::SoundCues)) {
      cueTables_[file.fileName] = std::static_pointer_cast<const DefaultNamespace::SoundCues>(asset);
    } else if (type->type == typeid(engine::audio::SoundBank)) {
      soundBanks_[file.key] = std::static_pointer_cast<const engine::audio::SoundBank>(asset);
    } else if (type->type == typeid(Larkspan::WardrobeCatalogue)) {
      wardrobes_[file.fileName] = std::static_pointer_cast<const Larkspan::WardrobeCatalogue>(asset);
    }
    if (type->type == typeid(Larkspan::SceneDataContainer)) {
      const auto& catalogue = *std::static_pointer_cast<Larkspan::SceneDataContainer>(asset);
      // These keys are checked in Run together with those of the build list. An empty loading
      // screen is allowed and adds none.
      std::vector<std::string>& keys = sceneReferences_[file.fileName];
      if (!catalogue.loadingScreen.empty()) keys.push_back(catalogue.loadingScreen);
      for (const Larkspan::SceneDataPtr& data : catalogue.sceneData) {
        if (!data || !data->runtimeKey) {
          Report(file.fileName, "a catalogue entry has no scene key");
          continue;
        }
        keys.push_back(*data->runtimeKey);
      }
    }
  }

  // A cue names a sound (and the table its loop) of the bank it names; the game would
  // play silence for a name the bank does not have.
  void CheckCues(const std::string& file, const DefaultNamespace::SoundCues& cues) {
    // Without the bank there are no sounds to look the cues up in, so the missing bank is the one
    // problem told for this table.
    const auto bank = soundBanks_.find(cues.bank);
    if (bank == soundBanks_.end()) {
      Report(file, "names the sound bank \"" + cues.bank + "\", which is not a SoundBank asset of the folder");
      return;
    }
    const engine::audio::SoundBank& sounds = *bank->second;
    for (const DefaultNamespace::SoundCue& cue : cues.cues) {
      if (!sounds.FindParams(cue.sound)) {
        Report(file, "the cue of " + std::string(ToString(cue.moment)) + " names the sound \"" + cue.sound +
                         "\", which " + cues.bank + " does not have");
      }
    }
    if (!cues.music.empty() && !sounds.FindMusicParams(cues.music)) {
      Report(file, "names the music \"" + cues.music + "\", which " + cues.bank + " does not have");
    }
  }

  // The wardrobe's items show elements of the runner's clothing: each names one its
  // slot has, and every slot has a free one.
  void CheckWardrobe(const std::string& file, const Larkspan::WardrobeCatalogue& catalogue) {
    // Elements per slot of the runner's clothing. All start at 0, and a slot whose list is absent
    // or not an array stays there.
    std::array<std::size_t, engine::CharacterCustomization::kSlotCount> counts{};
    try {
      const engine::ContentFilePtr runner = source_.Get(kRunnerTemplate);
      // The counts come from the template's JSON as written, with no runner built. A missing
      // "root" throws, and the handler below reports that the items could not be checked.
      for (const engine::Json& component : runner->json.at("root").value("components", engine::Json::array())) {
        if (component.value("type", "") != "CharacterCustomization") continue;
        const engine::Json fields = component.value("fields", engine::Json::object());
        // Indexed by slot number, so the order must follow the slots' and there must be at least
        // kSlotCount names. Three hats and no "shoes" list give counts[0] = 3 and counts[3] = 0.
        const char* lists[] = {"hats", "shirts", "pants", "shoes", "accessories"};
        for (std::size_t slot = 0; slot < counts.size(); ++slot) {
          if (fields.contains(lists[slot]) && fields[lists[slot]].is_array()) counts[slot] = fields[lists[slot]].size();
        }
      }
    } catch (const std::exception& e) {
      Report(file, std::string("cannot check the items against ") + std::string(kRunnerTemplate) + ": " + e.what());
      return;
    }
    for (std::string& problem : Larkspan::CheckCatalogue(catalogue, counts)) Report(file, std::move(problem));
  }

  static constexpr std::string_view kRunnerTemplate = "Templates/Runner";

  // Must stay declared before source_, which is constructed from it.
  engine::ContentFolder folder_;
  FolderSource source_;
  std::map<std::string, std::shared_ptr<const Larkspan::WardrobeCatalogue>> wardrobes_;
  std::map<std::string, std::shared_ptr<const DefaultNamespace::SoundCues>> cueTables_;
  std::map<std::string, std::shared_ptr<const engine::audio::SoundBank>, std::less<>> soundBanks_;
  std::vector<ContentProblem> problems_;
  std::set<std::string, std::less<>> scenes_;
  std::set<std::string, std::less<>> unreadable_;  // files that are no JSON content file
  std::set<std::pair<std::string, std::string>> reported_;
  // File name to the scene keys that file names, from build lists and scene catalogues.
  std::map<std::string, std::vector<std::string>> sceneReferences_;
};

}  // namespace

std::vector<ContentProblem> ValidateContent(const std::filesystem::path& folder) {
  // Pictures and other files that components load themselves come from the same folder.
  engine::AssetStreaming& streaming = engine::AssetStreaming::Current();
  const std::filesystem::path before = streaming.folder().root();
  streaming.SetContentFolder(folder);
  // The Validator lives only for this statement, so its whole run falls between setting the folder
  // and putting the earlier one back.
  std::vector<ContentProblem> problems = Validator(folder).Run();
  streaming.SetContentFolder(before);
  return problems;
}

}  // namespace ledgerdash
