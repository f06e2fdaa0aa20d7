#include "engine/content/SceneFile.h"

#include <algorithm>
#include <deque>
#include <initializer_list>
#include <map>
#include <optional>

#include "engine/content/ContentFolder.h"
#include "engine/content/PlainJson.h"
#include "engine/content/internal/JsonText.h"

namespace engine {

namespace {

using content_detail::DescribeJson;

// Objects that a file (or one placed template) names by id, and its placed
// templates by their placement id, for paths such as "coin/glow".
struct Scope {
  const std::string* fileName = nullptr;  // the file's own, which the plan holds
  const ContentFile* file = nullptr;
  std::map<std::string, int, std::less<>> ids;
  std::map<std::string, const Scope*, std::less<>> placements;
};

struct PlannedComponent {
  const TypeDescriptor* type = nullptr;
  std::optional<bool> enabled;
};

struct PlannedObject {
  std::string name = "Object";
  std::string tag = "Untagged";
  bool active = true;
  Vec3 position{0.0f};
  Quat rotation = kIdentityRotation;
  Vec3 scale{1.0f};
  int parent = -1;
  std::vector<PlannedComponent> components;
  // A placement's root: the entry that placed the template, in the placing file.
  const Json* placedBy = nullptr;
  const ContentFile* placedIn = nullptr;
};

// The scenes that hold the template trees of one build; owned by the template
// handles in the built scene.
struct TemplateSet {
  std::vector<std::unique_ptr<Scene>> scenes;
};

struct BindJob {
  int object;
  int component;
  const FieldDescriptor* field;
  const Json* value;
  const Scope* scope;           // where the value's references are looked up
  const std::string* fileName;  // the file's own, which the plan holds
  const ContentFile* file;      // the file that holds the value
};

// One scene, or one template that an ObjectTemplate field names, as planned.
struct Unit {
  std::string key;
  bool isTemplate = false;
  std::vector<PlannedObject> objects;
  std::vector<BindJob> jobs;
  std::deque<Scope> scopes;  // stable addresses
  int root = -1;             // templates: the root object
  // Where each object's components start in a build's one list of them, and the
  // list's length last; set once planning is over.
  std::vector<std::size_t> firstComponent;
};

// What one build makes of a unit.
struct UnitBuild {
  std::unique_ptr<Scene> scene;  // the scene unit's
  Scene* holder = nullptr;       // a template unit's, owned by the build's TemplateSet
  std::vector<Object*> created;
  std::vector<Component*> components;  // every object's, from unit.firstComponent
  ObjectTemplate handle;
};

using TemplateUnits = std::map<std::string, int, std::less<>>;  // template key -> unit index

// One object on the way from a unit's root to an object, with its name then.
struct PathLink {
  int object;
  std::string name;
};

// A placed template as planning made it, every index relative to its root object
// and its first scope: a later placement of the same template copies it instead of
// planning the same JSON again.
struct PlacedTemplate {
  struct KeptScope {
    const std::string* fileName;
    const ContentFile* file;
    std::map<std::string, int, std::less<>> ids;
    std::vector<std::pair<std::string, std::size_t>> placements;
  };
  struct KeptJob {
    BindJob job;        // `scope` unused
    std::size_t scope;  // in `scopes`
  };
  // An ObjectTemplate field's key, with the objects from the root to the field's.
  struct KeptQueue {
    std::string key;
    const std::string* fileName;
    std::vector<PathLink> chain;
  };
  std::vector<std::pair<std::string, ContentFilePtr>> files;  // read planning it, in order, once each
  std::vector<PlannedObject> objects;                         // the root's parent is -1
  std::vector<KeptScope> scopes;
  std::vector<KeptJob> jobs;
  std::vector<KeptQueue> queued;
  std::vector<std::string> placed;  // the template keys placed inside it, at any depth
  int depth = 0;                    // its deepest object, in levels below the root
  std::size_t placing = 0;          // its deepest placement, in placements below it
};

}  // namespace

struct TemplatePlans {
  std::map<std::string, PlacedTemplate, std::less<>> byKey;
};

std::shared_ptr<TemplatePlans> NewTemplatePlans() { return std::make_shared<TemplatePlans>(); }

namespace {

// The objects from the unit's root down to `index`, with their names now.
std::vector<PathLink> ChainOf(const Unit& unit, int index) {
  std::vector<PathLink> chain;
  for (int i = index; i >= 0; i = unit.objects[static_cast<std::size_t>(i)].parent) {
    chain.push_back({i, unit.objects[static_cast<std::size_t>(i)].name});
  }
  std::reverse(chain.begin(), chain.end());
  return chain;
}

// The path of names of a chain, "Root/Track/Coin".
std::string PathOf(const std::vector<PathLink>& chain) {
  std::string path;
  for (const PathLink& link : chain) {
    if (!path.empty()) path += '/';
    path += link.name;
  }
  return path;
}

// The object's path of names. Messages are the only users, so it is built when a
// message needs it, in time linear in the depth.
std::string PathOf(const Unit& unit, int index) { return PathOf(ChainOf(unit, index)); }

// The path of an entry that is being planned under `parent`: the parent's path and
// the entry's own name, when it has one.
std::string EntryPath(const Unit& unit, int parent, const Json& entry) {
  std::string path = parent >= 0 ? PathOf(unit, parent) : std::string();
  if (!entry.is_object()) return path;
  if (auto name = entry.find("name"); name != entry.end() && name->is_string()) {
    path += (path.empty() ? "" : "/") + name->get<std::string>();
  }
  return path;
}

std::string NoObject() { return {}; }

// The tokens of a JSON pointer, first first.
std::vector<std::string> TokensOf(Json::json_pointer path) {
  std::vector<std::string> tokens;
  for (; !path.empty(); path.pop_back()) tokens.push_back(path.back());
  std::reverse(tokens.begin(), tokens.end());
  return tokens;
}

// The innermost object entry on a value's path in its file: a scene's "objects", a
// template's "root" and their "children"; none when the value is in no entry.
std::optional<Json::json_pointer> EntryHolding(const Json::json_pointer& valuePath) {
  const std::vector<std::string> tokens = TokensOf(valuePath);
  Json::json_pointer entry;
  std::size_t next = 0;
  if (!tokens.empty() && tokens[0] == "root") {
    entry /= "root";
    next = 1;
  } else if (tokens.size() >= 2 && tokens[0] == "objects") {
    entry = entry / "objects" / tokens[1];
    next = 2;
  } else {
    return std::nullopt;
  }
  for (; next + 1 < tokens.size() && tokens[next] == "children"; next += 2)
    entry = entry / "children" / tokens[next + 1];
  return entry;
}

// Which placement of the template `key` in its file `entry` is, counting from 1 in
// the file's order.
std::size_t PlacementNumber(const Json& document, const Json& entry, std::string_view key) {
  std::vector<const Json*> pending;
  const auto push = [&pending](const Json& holder, std::string_view member) {
    const auto list = holder.find(member);
    if (list == holder.end() || !list->is_array()) return;
    for (std::size_t i = list->size(); i-- > 0;) pending.push_back(&(*list)[i]);
  };
  if (const auto root = document.find("root"); root != document.end()) pending.push_back(&*root);
  push(document, "objects");
  std::size_t count = 0;
  while (!pending.empty()) {
    const Json* at = pending.back();
    pending.pop_back();
    if (!at->is_object()) continue;
    if (const auto placed = at->find("template"); placed != at->end() && placed->is_string() && *placed == key) ++count;
    if (at == &entry) return count;
    push(*at, "children");
  }
  return count;
}

// "placement 7 of Templates/Debt.json, line 31" for an entry of `file` that places a
// template (the line of `at`, a value in it, or of the entry); empty for any other.
std::string PlacementText(const ContentFile& file, const Json& entry, const Json* at) {
  const auto placed = entry.find("template");
  if (placed == entry.end() || !placed->is_string()) return {};
  const std::string& key = placed->get_ref<const std::string&>();
  if (key == file.key) return {};  // a file that stands for the template itself
  std::string text =
      "placement " + std::to_string(PlacementNumber(file.json, entry, key)) + " of " + ContentFolder::FileNameOf(key);
  const auto path = content_text::PathOf(file.json, at ? at : &entry);
  if (const auto offset = path ? content_text::OffsetOf(file.text, *path) : std::nullopt) {
    text += ", line " + std::to_string(content_text::PlaceAt(file.text, *offset).line);
  }
  return text;
}

// For a value of `file` that stands in a placement's entry (an override, a component
// added to the placed root): " (placement 7 of Templates/Debt.json, line 31)".
std::string PlacementNote(const ContentFile* file, const Json* value) {
  if (!file || !value) return {};
  const auto path = content_text::PathOf(file->json, value);
  const auto entry = path ? EntryHolding(*path) : std::nullopt;
  if (!entry || !file->json.contains(*entry)) return {};
  const std::string text = PlacementText(*file, file->json.at(*entry), value);
  return text.empty() ? text : " (" + text + ")";
}

// "<file>: object "<path>"<note>: <problem>"; without a path, "<file>: <note's text>:
// <problem>" (an unnamed placement at the top of its file).
ContentError ObjectError(std::string_view fileName, std::string_view path, std::string_view note,
                         std::string_view problem) {
  std::string text(fileName);
  if (!path.empty()) {
    text += ": object \"" + std::string(path) + "\"" + std::string(note);
  } else if (note.size() > 3) {
    text += ": " + std::string(note.substr(2, note.size() - 3));
  }
  return ContentError(text + ": " + std::string(problem));
}

// `where` gives the object's path for the message; it runs only on a fault.
// `file`, when given, holds the entry: a placement's entry, or one inside it, is named
// with the placement.
template <class Where>
void CheckKeys(const Json& entry, std::initializer_list<std::string_view> allowed, std::string_view fileName,
               const Where& where, std::string_view what, const ContentFile* file = nullptr) {
  for (const auto& [key, value] : entry.items()) {
    if (std::find(allowed.begin(), allowed.end(), key) != allowed.end()) continue;
    std::string list;
    for (std::string_view a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
    throw ObjectError(fileName, where(), PlacementNote(file, &value),
                      "unknown key \"" + key + "\" in " + std::string(what) + " (allowed: " + list + ")");
  }
}

// The text of a string member, or empty when it is missing or not a string.
std::string StringMember(const Json& object, std::string_view key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void CheckKind(const ContentFile& file, std::string_view kind) {
  const std::string actual = StringMember(file.json, "kind");
  if (actual != kind) {
    throw ContentError(file.fileName, "",
                       "is a " + (actual.empty() ? std::string("file without a kind") : actual + " file") + ", not a " +
                           std::string(kind) + " file");
  }
}

// The deepest nesting of arrays and objects in a JSON text with comments, in one
// pass over the bytes (a parser callback would cost more than the parse). Exact for
// valid text; for other text the parser reports the fault.
int NestingDepth(std::string_view text) {
  int depth = 0;
  int deepest = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      i = std::min(text.find('\n', i), text.size());
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const std::size_t end = text.find("*/", i + 2);
      i = end == std::string_view::npos ? text.size() : end + 1;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

const Scope* FindScope(const Scope& from, std::string_view path, std::string_view& last) {
  const Scope* scope = &from;
  std::size_t start = 0;
  for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', start)) {
    const std::string_view placement = path.substr(start, slash - start);
    auto it = scope->placements.find(placement);
    if (it == scope->placements.end()) return nullptr;
    scope = it->second;
    start = slash + 1;
  }
  last = path.substr(start);
  return scope;
}

std::optional<int> Resolve(const Scope& from, std::string_view path) {
  std::string_view id;
  const Scope* scope = FindScope(from, path, id);
  if (!scope) return std::nullopt;
  auto it = scope->ids.find(id);
  if (it == scope->ids.end()) return std::nullopt;
  return it->second;
}

class Planner {
 public:
  // `kept`: placed templates' plans kept from earlier plannings, and kept for later ones.
  Planner(ContentSource& source, TemplatePlans* kept) : source_(source), plans_(kept ? kept : &local_) {}

  std::vector<std::unique_ptr<Unit>> units;
  TemplateUnits templates;

  void PlanScene(std::string_view key) {
    const ContentFilePtr file = source_.Get(key);
    CheckKind(*file, "scene");
    CheckKeys(file->json, {"kind", "objects"}, file->fileName, NoObject, "a scene file");
    Unit& unit = NewUnit(key, false);
    Scope& scope = NewScope(unit, file);
    if (const Json* objects = Member(file->json, "objects")) {
      if (!objects->is_array()) throw ContentError(file->fileName, "", "\"objects\" must be an array");
      std::vector<std::string> placing{std::string(key)};
      for (const Json& entry : *objects) PlanObject(unit, scope, entry, -1, placing, *file, 1);
    }
    // Templates named by ObjectTemplate fields, one after the other rather than
    // inside each other, so that a long chain of them cannot deepen the stack.
    while (!pendingTemplates_.empty()) {
      const PendingTemplate next = std::move(pendingTemplates_.front());
      pendingTemplates_.pop_front();
      PlanTemplateUnit(next);
    }
  }

 private:
  struct PendingTemplate {
    std::string key;
    std::string fileName;    // the file that names it
    std::string objectPath;  // the object whose field names it
  };

  static const Json* Member(const Json& object, std::string_view key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
  }

  Unit& NewUnit(std::string_view key, bool isTemplate) {
    units.push_back(std::make_unique<Unit>());
    Unit& unit = *units.back();
    unit.key = std::string(key);
    unit.isTemplate = isTemplate;
    return unit;
  }

  // The plan holds every file whose JSON and name its jobs and scopes point into.
  Scope& NewScope(Unit& unit, const ContentFilePtr& file) {
    files.push_back(file);
    unit.scopes.emplace_back();
    unit.scopes.back().fileName = &file->fileName;
    unit.scopes.back().file = file.get();
    return unit.scopes.back();
  }

  template <class Where>
  ContentFilePtr TemplateFile(std::string_view key, std::string_view fileName, const Where& where) {
    if (auto problem = CheckContentKey(key)) {
      throw ContentError(fileName, where(), "template key \"" + std::string(key) + "\" is not allowed: " + *problem);
    }
    ContentFilePtr file = source_.Get(key);
    NoteFile(key, file);
    CheckKind(*file, "template");
    CheckKeys(file->json, {"kind", "root"}, file->fileName, NoObject, "a template file");
    const Json* root = Member(file->json, "root");
    if (!root || !root->is_object()) throw ContentError(file->fileName, "", "a template needs a \"root\" object");
    return file;
  }

  // A template named by an ObjectTemplate field: planned once per key, as a unit
  // of its own, after the unit that names it. A template may name itself; it is
  // then the same unit.
  void QueueTemplateUnit(std::string_view key, const std::string& fileName, const Unit& unit, int object) {
    if (recording_.empty() && templates.count(key)) return;
    QueueTemplateUnit(key, fileName, ChainOf(unit, object));
  }
  void QueueTemplateUnit(std::string_view key, const std::string& fileName, std::vector<PathLink> chain) {
    for (Recording& r : recording_) r.plan.queued.push_back({std::string(key), &fileName, chain});
    if (templates.count(key)) return;
    templates.emplace(std::string(key), -1);
    pendingTemplates_.push_back({std::string(key), fileName, PathOf(chain)});
  }

  // A placement being planned afresh, kept as a PlacedTemplate once it is planned.
  struct Recording {
    std::size_t firstObject;
    std::size_t firstScope;
    std::size_t firstJob;
    int rootDepth;
    std::size_t placingAtStart;  // placements around it
    PlacedTemplate plan;         // files, queued keys, placed keys and limits, as planning goes
  };

  void NoteFile(std::string_view key, const ContentFilePtr& file) {
    for (Recording& r : recording_) {
      auto& files = r.plan.files;
      if (std::none_of(files.begin(), files.end(), [&](const auto& f) { return f.second == file; })) {
        files.emplace_back(std::string(key), file);
      }
    }
  }
  void NoteDepth(int depth) {
    for (Recording& r : recording_) r.plan.depth = std::max(r.plan.depth, depth - r.rootDepth);
  }
  // A placement of `key` with `placing` placements around it.
  void NotePlacement(std::string_view key, std::size_t placing) {
    NotePlacingDepth(placing);
    NotePlaced(key);
  }
  void NotePlacingDepth(std::size_t placing) {
    for (Recording& r : recording_) r.plan.placing = std::max(r.plan.placing, placing - r.placingAtStart);
  }
  void NotePlaced(std::string_view key) {
    for (Recording& r : recording_) {
      auto& placed = r.plan.placed;
      if (std::find(placed.begin(), placed.end(), key) == placed.end()) placed.emplace_back(key);
    }
  }

  // Places the template `key` under `parent`: a copy of its kept plan when that plan
  // stands here (its files are the ones read now, and the limits and the chain of
  // placements around this placement let it through as they did), else planned
  // afresh and kept. Returns the root object; `inner` is the template's scope.
  template <class Where>
  int PlaceTemplate(Unit& unit, std::string_view key, const ContentFile& file, const Where& where, int parent,
                    std::vector<std::string>& placing, int depth, const Scope*& inner) {
    if (auto kept = plans_->byKey.find(key); kept != plans_->byKey.end() && Stands(kept->second, placing, depth)) {
      return CopyTemplate(unit, kept->second, parent, placing.size(), depth, inner);
    }
    recording_.push_back({unit.objects.size(), unit.scopes.size(), unit.jobs.size(), depth, placing.size(), {}});
    const ContentFilePtr templateFile = TemplateFile(key, file.fileName, where);
    Scope& templateScope = NewScope(unit, templateFile);
    placing.emplace_back(key);
    const int index =
        PlanObject(unit, templateScope, templateFile->json.at("root"), parent, placing, *templateFile, depth);
    placing.pop_back();
    inner = &templateScope;
    Recording done = std::move(recording_.back());
    recording_.pop_back();
    Keep(unit, done);
    plans_->byKey.insert_or_assign(std::string(key), std::move(done.plan));
    return index;
  }

  bool Stands(const PlacedTemplate& kept, const std::vector<std::string>& placing, int depth) {
    if (depth + kept.depth > kMaxObjectDepth) return false;
    if (kept.placing > 0 && placing.size() + kept.placing > kMaxPlacementDepth) return false;
    for (const std::string& key : kept.placed) {
      if (std::find(placing.begin(), placing.end(), key) != placing.end()) return false;
    }
    for (const auto& [key, file] : kept.files) {
      if (source_.Get(key) != file) return false;
    }
    return true;
  }

  // Makes a recording's placement relative to its root and first scope.
  static void Keep(const Unit& unit, Recording& r) {
    PlacedTemplate& plan = r.plan;
    const int firstObject = static_cast<int>(r.firstObject);
    plan.objects.assign(unit.objects.begin() + static_cast<std::ptrdiff_t>(r.firstObject), unit.objects.end());
    for (PlannedObject& object : plan.objects)
      object.parent = object.parent < firstObject ? -1 : object.parent - firstObject;
    const auto scopeIndex = [&](const Scope* scope) {
      std::size_t i = r.firstScope;
      while (&unit.scopes[i] != scope) ++i;
      return i - r.firstScope;
    };
    for (std::size_t i = r.firstScope; i < unit.scopes.size(); ++i) {
      const Scope& scope = unit.scopes[i];
      PlacedTemplate::KeptScope& keptScope = plan.scopes.emplace_back();
      keptScope.fileName = scope.fileName;
      keptScope.file = scope.file;
      for (const auto& [id, object] : scope.ids)
        keptScope.ids.emplace_hint(keptScope.ids.end(), id, object - firstObject);
      for (const auto& [id, placed] : scope.placements) keptScope.placements.emplace_back(id, scopeIndex(placed));
    }
    for (std::size_t i = r.firstJob; i < unit.jobs.size(); ++i) {
      BindJob job = unit.jobs[i];
      job.object -= firstObject;
      plan.jobs.push_back({job, scopeIndex(job.scope)});
    }
    for (PlacedTemplate::KeptQueue& queued : plan.queued) {
      auto root = std::find_if(queued.chain.begin(), queued.chain.end(),
                               [&](const PathLink& link) { return link.object == firstObject; });
      queued.chain.erase(queued.chain.begin(), root);
      for (PathLink& link : queued.chain) link.object -= firstObject;
    }
  }

  int CopyTemplate(Unit& unit, const PlacedTemplate& kept, int parent, std::size_t placing, int depth,
                   const Scope*& inner) {
    const int firstObject = static_cast<int>(unit.objects.size());
    const std::size_t firstScope = unit.scopes.size();
    for (const auto& [key, file] : kept.files) {
      files.push_back(file);
      NoteFile(key, file);
    }
    for (const PlannedObject& object : kept.objects) {
      unit.objects.push_back(object);
      unit.objects.back().parent = object.parent < 0 ? parent : object.parent + firstObject;
    }
    for (const PlacedTemplate::KeptScope& keptScope : kept.scopes) {
      Scope& scope = unit.scopes.emplace_back();
      scope.fileName = keptScope.fileName;
      scope.file = keptScope.file;
      for (const auto& [id, object] : keptScope.ids) scope.ids.emplace_hint(scope.ids.end(), id, object + firstObject);
    }
    for (std::size_t i = 0; i < kept.scopes.size(); ++i) {
      for (const auto& [id, placed] : kept.scopes[i].placements) {
        unit.scopes[firstScope + i].placements.emplace(id, &unit.scopes[firstScope + placed]);
      }
    }
    for (const PlacedTemplate::KeptJob& keptJob : kept.jobs) {
      BindJob& job = unit.jobs.emplace_back(keptJob.job);
      job.object += firstObject;
      job.scope = &unit.scopes[firstScope + keptJob.scope];
    }
    if (!kept.queued.empty()) {
      const std::vector<PathLink> outer = ChainOf(unit, parent);
      for (const PlacedTemplate::KeptQueue& queued : kept.queued) {
        std::vector<PathLink> chain = outer;
        for (const PathLink& link : queued.chain) chain.push_back({link.object + firstObject, link.name});
        QueueTemplateUnit(queued.key, *queued.fileName, std::move(chain));
      }
    }
    NoteDepth(depth + kept.depth);
    if (kept.placing > 0) NotePlacingDepth(placing + kept.placing);
    for (const std::string& key : kept.placed) NotePlaced(key);
    inner = &unit.scopes[firstScope];
    return firstObject;
  }

  void PlanTemplateUnit(const PendingTemplate& pending) {
    const ContentFilePtr file = TemplateFile(pending.key, pending.fileName, [&] { return pending.objectPath; });
    Unit& unit = NewUnit(pending.key, true);
    templates[pending.key] = static_cast<int>(units.size()) - 1;
    Scope& scope = NewScope(unit, file);
    std::vector<std::string> placing{pending.key};
    unit.root = PlanObject(unit, scope, file->json.at("root"), -1, placing, *file, 1);
  }

  static void ReadPlacement(Unit& unit, int index, const Json& entry, const ContentFile& file) {
    PlannedObject& object = unit.objects[static_cast<std::size_t>(index)];
    // Messages name the object by the name this entry gives it.
    auto fail = [&](std::string_view key, const FieldError& e) {
      std::string path = object.parent >= 0 ? PathOf(unit, object.parent) + "/" : std::string();
      const auto name = entry.find("name");
      path += name != entry.end() && name->is_string() ? name->get<std::string>() : object.name;
      throw ObjectError(file.fileName, path, PlacementNote(&file, &entry[key]),
                        "\"" + std::string(key) + "\": " + e.what());
    };
    for (const auto& [key, value] : entry.items()) {
      try {
        if (key == "name") {
          if (!value.is_string()) content_detail::Mismatch("a string", value);
          object.name = value.get_ref<const std::string&>();
        } else if (key == "tag") {
          if (!value.is_string()) content_detail::Mismatch("a string", value);
          object.tag = value.get_ref<const std::string&>();
        } else if (key == "active") {
          if (!value.is_boolean()) content_detail::Mismatch("true or false", value);
          object.active = value.get<bool>();
        } else if (key == "position" || key == "scale") {
          float v[3] = {};
          content_detail::ReadNumbers(value, v, 3, "[x, y, z]");
          (key == "position" ? object.position : object.scale) = Vec3(v[0], v[1], v[2]);
        } else if (key == "rotation") {
          float v[3] = {};
          content_detail::ReadNumbers(value, v, 3, "[x, y, z] in degrees");
          object.rotation = QuatFromEuler(Vec3(v[0], v[1], v[2]));
        }
      } catch (const FieldError& e) {
        fail(key, e);
      }
    }
  }

  // `depth` is the object's level in the tree (1 for a root); `placing` the chain of
  // templates being placed, innermost last.
  int PlanObject(Unit& unit, Scope& scope, const Json& entry, int parent, std::vector<std::string>& placing,
                 const ContentFile& file, int depth) {
    const auto entryPath = [&] { return EntryPath(unit, parent, entry); };
    if (!entry.is_object()) {
      throw ContentError(file.fileName, entryPath(),
                         "an object entry must be a JSON object, got " + DescribeJson(entry));
    }
    if (depth > kMaxObjectDepth) {
      throw ContentError(file.fileName, entryPath(),
                         "objects nest more than " + std::to_string(kMaxObjectDepth) + " levels deep");
    }
    NoteDepth(depth);
    const Json* templateKey = Member(entry, "template");
    if (templateKey) {
      CheckKeys(entry,
                {"name", "id", "tag", "active", "position", "rotation", "scale", "components", "children", "template",
                 "overrides"},
                file.fileName, entryPath, "an object entry", &file);
    } else {
      CheckKeys(entry, {"name", "id", "tag", "active", "position", "rotation", "scale", "components", "children"},
                file.fileName, entryPath, "an object entry (\"overrides\" needs \"template\")");
    }

    int index = -1;
    const Scope* inner = nullptr;
    if (templateKey) {
      if (!templateKey->is_string()) {
        throw ContentError(file.fileName, entryPath(),
                           "\"template\" must be a template key, got " + DescribeJson(*templateKey));
      }
      const std::string& key = templateKey->get_ref<const std::string&>();
      if (std::find(placing.begin(), placing.end(), key) != placing.end()) {
        throw ContentError(file.fileName, entryPath(), "template \"" + key + "\" places itself");
      }
      if (placing.size() > kMaxPlacementDepth) {
        throw ContentError(
            file.fileName, entryPath(),
            "templates are placed inside each other more than " + std::to_string(kMaxPlacementDepth) + " levels deep");
      }
      NotePlacement(key, placing.size());
      index = PlaceTemplate(unit, key, file, entryPath, parent, placing, depth, inner);
      unit.objects[static_cast<std::size_t>(index)].placedBy = &entry;
      unit.objects[static_cast<std::size_t>(index)].placedIn = &file;
    } else {
      unit.objects.emplace_back();
      index = static_cast<int>(unit.objects.size()) - 1;
      unit.objects.back().parent = parent;
    }
    ReadPlacement(unit, index, entry, file);
    const auto path = [&] { return PathOf(unit, index); };

    if (const Json* id = Member(entry, "id")) {
      if (!id->is_string() || id->get_ref<const std::string&>().empty() ||
          id->get_ref<const std::string&>().find('/') != std::string::npos) {
        throw ContentError(file.fileName, path(), "\"id\" must be a non-empty string without '/'");
      }
      const std::string& name = id->get_ref<const std::string&>();
      if (!scope.ids.emplace(name, index).second) {
        throw ContentError(file.fileName, path(), "the id \"" + name + "\" is used twice in this file");
      }
      if (inner) scope.placements.emplace(name, inner);
    }

    if (const Json* components = Member(entry, "components")) {
      if (!components->is_array()) throw ContentError(file.fileName, path(), "\"components\" must be an array");
      for (const Json& component : *components) PlanComponent(unit, scope, index, component, file);
    }
    if (const Json* overrides = Member(entry, "overrides")) {
      if (!overrides->is_array()) throw ContentError(file.fileName, path(), "\"overrides\" must be an array");
      for (const Json& change : *overrides) PlanOverride(unit, scope, *inner, index, change, file);
    }
    if (const Json* children = Member(entry, "children")) {
      if (!children->is_array()) throw ContentError(file.fileName, path(), "\"children\" must be an array");
      for (const Json& child : *children) PlanObject(unit, scope, child, index, placing, file, depth + 1);
    }
    return index;
  }

  void PlanComponent(Unit& unit, const Scope& scope, int object, const Json& entry, const ContentFile& file) {
    const auto path = [&] { return PathOf(unit, object); };
    if (!entry.is_object()) throw ContentError(file.fileName, path(), "a component entry must be a JSON object");
    CheckKeys(entry, {"type", "enabled", "fields"}, file.fileName, path, "a component entry", &file);
    const Json* typeName = Member(entry, "type");
    if (!typeName || !typeName->is_string())
      throw ContentError(file.fileName, path(), "a component needs a \"type\" name");
    const std::string& name = typeName->get_ref<const std::string&>();
    const TypeDescriptor* type = TypeRegistry::Instance().Find(name);
    if (!type)
      throw ObjectError(file.fileName, path(), PlacementNote(&file, &entry), "unknown component type \"" + name + "\"");
    if (type->kind != TypeKind::Component) {
      throw ContentError(file.fileName, path(), "\"" + name + "\" is a data asset type, not a component");
    }
    auto& components = unit.objects[static_cast<std::size_t>(object)].components;
    components.push_back({type, std::nullopt});
    const int index = static_cast<int>(components.size()) - 1;
    ApplyComponentEntry(unit, scope, object, index, entry, file);
  }

  // "enabled" and "fields" of a component entry or of an override.
  void ApplyComponentEntry(Unit& unit, const Scope& scope, int object, int component, const Json& entry,
                           const ContentFile& file) {
    const auto path = [&] { return PathOf(unit, object); };
    PlannedComponent& planned =
        unit.objects[static_cast<std::size_t>(object)].components[static_cast<std::size_t>(component)];
    const TypeDescriptor& type = *planned.type;
    const auto label = [&] { return "component \"" + type.name + "\""; };
    if (const Json* enabled = Member(entry, "enabled")) {
      if (!type.isBehaviour) throw ContentError(file.fileName, path(), label() + ": only behaviours take \"enabled\"");
      if (!enabled->is_boolean())
        throw ContentError(file.fileName, path(), label() + ": \"enabled\" must be true or false");
      planned.enabled = enabled->get<bool>();
    }
    const Json* fields = Member(entry, "fields");
    if (!fields) return;
    if (!fields->is_object()) throw ContentError(file.fileName, path(), label() + ": \"fields\" must be an object");
    for (const auto& [fieldName, value] : fields->items()) {
      const FieldDescriptor* field = type.FindField(fieldName);
      if (!field) {
        throw ObjectError(file.fileName, path(), PlacementNote(&file, &value),
                          label() + ": unknown field \"" + fieldName + "\" (fields: " + type.FieldNames() + ")");
      }
      unit.jobs.push_back({object, component, field, &value, &scope, &file.fileName, &file});
      if (field->templateKeys) {
        std::vector<std::string> keys;
        field->templateKeys(value, keys);
        for (const std::string& key : keys) QueueTemplateUnit(key, file.fileName, unit, object);
      }
    }
  }

  // Changes a placing file makes to an object of the template it placed. Targets
  // are looked up in the template; values are bound in the placing file.
  void PlanOverride(Unit& unit, const Scope& scope, const Scope& placed, int placement, const Json& change,
                    const ContentFile& file) {
    // Messages name the placement by its path, its number and the override's line.
    const auto placementPath = [&] { return PathOf(unit, placement); };
    const auto fail = [&](const std::string& problem) {
      throw ObjectError(file.fileName, PathOf(unit, placement), PlacementNote(&file, &change), problem);
    };
    if (!change.is_object()) fail("an override must be a JSON object");
    CheckKeys(
        change,
        {"object", "name", "tag", "active", "position", "rotation", "scale", "component", "index", "enabled", "fields"},
        file.fileName, placementPath, "an override", &file);
    int target = placement;
    if (const Json* object = Member(change, "object")) {
      const auto found = object->is_string() ? Resolve(placed, object->get_ref<const std::string&>()) : std::nullopt;
      if (!found) {
        fail("override: no object with id " + (object->is_string() ? object->dump() : DescribeJson(*object)) + " in " +
             *placed.fileName);
      }
      target = *found;
    }
    ReadPlacement(unit, target, change, file);
    const Json* componentName = Member(change, "component");
    if (!componentName) {
      if (Member(change, "fields") || Member(change, "enabled") || Member(change, "index")) {
        fail("override: \"fields\", \"enabled\" and \"index\" need \"component\"");
      }
      return;
    }
    if (!componentName->is_string()) fail("override: \"component\" must be a type name");
    std::size_t wanted = 0;
    if (const Json* index = Member(change, "index")) {
      if (!index->is_number_unsigned()) fail("override: \"index\" must be 0 or more");
      wanted = index->get<std::size_t>();
    }
    const std::string& name = componentName->get_ref<const std::string&>();
    const auto& components = unit.objects[static_cast<std::size_t>(target)].components;
    std::size_t seen = 0;
    for (std::size_t i = 0; i < components.size(); ++i) {
      if (components[i].type->name != name || seen++ != wanted) continue;
      ApplyComponentEntry(unit, scope, target, static_cast<int>(i), change, file);
      return;
    }
    throw ObjectError(file.fileName, PathOf(unit, target), PlacementNote(&file, &change),
                      "override: no component \"" + name + "\" with index " + std::to_string(wanted));
  }

  ContentSource& source_;
  TemplatePlans local_;  // when no kept plans are given: this planning's own
  TemplatePlans* plans_;
  std::vector<Recording> recording_;  // placements being planned afresh, innermost last
  std::deque<PendingTemplate> pendingTemplates_;

 public:
  std::vector<ContentFilePtr> files;  // the JSON that jobs point into
};

// Resolves the references of one bind job.
class UnitContext final : public BindContext {
 public:
  UnitContext(const Unit& unit, const UnitBuild& made, const Scope& scope, const TemplateUnits& templates,
              const std::vector<UnitBuild>& builds)
      : unit_(unit), made_(made), scope_(scope), templates_(templates), builds_(builds) {}

  Object& ResolveObject(std::string_view reference) override {
    const auto index = Resolve(scope_, reference);
    if (!index) throw FieldError("no object with id \"" + std::string(reference) + "\" in " + *scope_.fileName);
    return *made_.created[static_cast<std::size_t>(*index)];
  }
  ObjectTemplate ResolveTemplate(std::string_view key) override {
    auto it = templates_.find(key);
    const ObjectTemplate* handle =
        it == templates_.end() || it->second < 0 ? nullptr : &builds_[static_cast<std::size_t>(it->second)].handle;
    if (!handle || !*handle) throw FieldError("template \"" + std::string(key) + "\" was not built");
    // Inside a template tree the handle must not own the trees: that would be a cycle.
    return unit_.isTemplate ? handle->Weak() : *handle;
  }

 private:
  const Unit& unit_;
  const UnitBuild& made_;
  const Scope& scope_;
  const TemplateUnits& templates_;
  const std::vector<UnitBuild>& builds_;
};

class AssetContext final : public BindContext {
 public:
  Object& ResolveObject(std::string_view) override { throw FieldError("data assets cannot refer to objects"); }
  ObjectTemplate ResolveTemplate(std::string_view) override {
    throw FieldError("data assets cannot hold object templates");
  }
};

void CreateStep(const Unit& unit, UnitBuild& made, std::size_t index, const std::shared_ptr<TemplateSet>& templates) {
  const PlannedObject& planned = unit.objects[index];
  Scene& scene = unit.isTemplate ? *made.holder : *made.scene;
  Transform* parent =
      planned.parent >= 0 ? &made.created[static_cast<std::size_t>(planned.parent)]->transform() : nullptr;
  Object& object = scene.CreateObject(planned.name, parent);
  object.SetTag(planned.tag);
  object.transform().SetLocalPosition(planned.position);
  object.transform().SetLocalRotation(planned.rotation);
  object.transform().SetLocalScale(planned.scale);
  object.SetActive(planned.active);
  Component** slots = made.components.data() + unit.firstComponent[index];
  for (const PlannedComponent& component : planned.components) {
    Component& added = component.type->addTo(object);
    if (component.enabled) {
      if (auto* behaviour = dynamic_cast<Behaviour*>(&added)) behaviour->SetEnabled(*component.enabled);
    }
    *slots++ = &added;
  }
  made.created[index] = &object;
  if (static_cast<int>(index) == unit.root) made.handle = ObjectTemplate(unit.key, templates, &object);
}

void BindStep(const Unit& unit, const UnitBuild& made, const BindJob& job, const TemplateUnits& templates,
              const std::vector<UnitBuild>& builds) {
  const auto object = static_cast<std::size_t>(job.object);
  const auto slot = static_cast<std::size_t>(job.component);
  const PlannedComponent& planned = unit.objects[object].components[slot];
  Component& component = *made.components[unit.firstComponent[object] + slot];
  UnitContext context(unit, made, *job.scope, templates, builds);
  const auto fail = [&](const char* problem) {
    throw ObjectError(*job.fileName, PathOf(unit, job.object), PlacementNote(job.file, job.value),
                      "component \"" + planned.type->name + "\": field \"" + job.field->name + "\": " + problem);
  };
  try {
    job.field->bind(planned.type->instanceOf(component), *job.value, context);
  } catch (const FieldError& e) {
    fail(e.what());
  } catch (const nlohmann::json::exception& e) {
    fail(e.what());  // a reader of the wrong JSON type, deep in a type's own from_json
  }
}

// For an object inside placed templates, " (from Templates/Finish.json; placement 1 of
// Templates/Stage.json, line 5)": the template it comes from and the placement that
// the unit's own file makes around it.
std::string ObjectNote(const Unit& unit, int index) {
  const ContentFile* file = unit.scopes.empty() ? nullptr : unit.scopes.front().file;
  std::string from;
  const PlannedObject* outer = nullptr;
  for (int i = index; i >= 0; i = unit.objects[static_cast<std::size_t>(i)].parent) {
    const PlannedObject& object = unit.objects[static_cast<std::size_t>(i)];
    if (!object.placedBy) continue;
    if (from.empty()) from = StringMember(*object.placedBy, "template");
    if (object.placedIn == file) outer = &object;  // the outermost of them
  }
  std::string placement = outer ? PlacementText(*file, *outer->placedBy, nullptr) : std::string();
  if (outer && StringMember(*outer->placedBy, "template") == from) from.clear();
  std::string note = from.empty() ? std::string() : "from " + ContentFolder::FileNameOf(from);
  if (!placement.empty()) note += (note.empty() ? "" : "; ") + placement;
  return note.empty() ? note : " (" + note + ")";
}

// Once the fields are bound, every required field of every component made by the
// build must be set and every load check must pass; the first that fails fails the build.
void CheckRequiredFields(const Unit& unit, const UnitBuild& made, std::vector<std::string>* problems) {
  const auto fail = [problems](const ContentError& error) {
    if (!problems) throw error;
    problems->push_back(error.what());
  };
  // The unit's own file (for the validator's stand-in for a template: the template's).
  const std::string fileName =
      unit.scopes.empty() ? ContentFolder::FileNameOf(unit.key) : *unit.scopes.front().fileName;
  for (std::size_t object = 0; object < unit.objects.size(); ++object) {
    const auto& planned = unit.objects[object].components;
    for (std::size_t slot = 0; slot < planned.size(); ++slot) {
      const TypeDescriptor& type = *planned[slot].type;
      const void* instance = type.instanceOf(*made.components[unit.firstComponent[object] + slot]);
      for (const FieldDescriptor& field : type.fields) {
        if (field.isMissing && field.isMissing(instance)) {
          fail(ObjectError(fileName, PathOf(unit, static_cast<int>(object)), ObjectNote(unit, static_cast<int>(object)),
                           "component \"" + type.name + "\": field \"" + field.name + "\" is required"));
        }
      }
      if (!type.check) continue;
      const LoadProblem problem = type.check(instance, *made.created[object]);
      if (problem.text.empty()) continue;
      // The problem may be about another object of the file: name that one.
      int at = static_cast<int>(object);
      for (std::size_t i = 0; i < made.created.size(); ++i) {
        if (problem.object && made.created[i] == problem.object) at = static_cast<int>(i);
      }
      fail(ObjectError(fileName, PathOf(unit, at), ObjectNote(unit, at),
                       "component \"" + type.name + "\": " + problem.text));
    }
  }
}

// Where a parser fault stands: "line 36" (with ", column 12" when asked).
std::string LineText(std::string_view text, std::size_t offset, bool withColumn) {
  const content_text::TextPlace place = content_text::PlaceAt(text, offset);
  std::string where = "line " + std::to_string(place.line);
  if (withColumn) where += ", column " + std::to_string(place.column);
  return where;
}

// The object entry that holds the value starting at `offset`, named for a message:
// `object "Coin": `, `placement 1 of Templates/Stairs.json: `; empty when there is none.
// `readable` is the text with that value made readable.
std::string EntryOfValue(std::string_view text, std::size_t offset, const std::string& readable) {
  const auto path = content_text::PathStartingAt(text, offset);
  const auto entryPath = path ? EntryHolding(*path) : std::nullopt;
  if (!entryPath) return {};
  const Json document = Json::parse(readable, nullptr, false, /*ignore_comments=*/true);
  if (document.is_discarded() || !document.contains(*entryPath)) return {};
  const Json& entry = document.at(*entryPath);
  const std::string name = StringMember(entry, "name");
  const std::string placed = StringMember(entry, "template");
  std::string where = name.empty() ? std::string() : "object \"" + name + "\"";
  if (!placed.empty()) {
    const std::string placement = "placement " + std::to_string(PlacementNumber(document, entry, placed)) + " of " +
                                  ContentFolder::FileNameOf(placed);
    where += where.empty() ? placement : " (" + placement + ")";
  }
  return (where.empty() ? "object \"Object\"" : where) + ": ";
}

// "number overflow parsing '1e400'": the error with the number's line and the object
// entry that holds it.
ContentError NumberTooLarge(std::string_view fileName, std::string_view text, std::string_view parserMessage) {
  const std::size_t open = parserMessage.find('\'');
  const std::size_t close = open == std::string_view::npos ? open : parserMessage.find('\'', open + 1);
  if (close == std::string_view::npos)
    return ContentError(fileName, "", "not valid JSON: " + std::string(parserMessage));
  const std::string_view number = parserMessage.substr(open + 1, close - open - 1);
  // The first place where the number stands as a value of its own.
  std::size_t at = 0;
  std::optional<Json::json_pointer> path;
  for (at = text.find(number); at != std::string_view::npos; at = text.find(number, at + 1)) {
    const bool startsToken =
        at == 0 || std::string_view("0123456789.eE+-").find(text[at - 1]) == std::string_view::npos;
    if (startsToken && (path = content_text::PathStartingAt(text, at))) break;
  }
  if (at == std::string_view::npos) return ContentError(fileName, "", "not valid JSON: " + std::string(parserMessage));
  std::string readable(text);
  readable.replace(at, number.size(), "0");
  return ContentError(std::string(fileName) + ": " + EntryOfValue(text, at, readable) + "not valid JSON: " +
                      LineText(text, at, false) + ": the number " + std::string(number) + " is too large for a double");
}

// A syntax fault, in one sentence after its line and column: "a comma before '}': the
// last member takes none", or the parser's own words without its prefix.
ContentError SyntaxError(std::string_view fileName, std::string_view text, const Json::parse_error& e) {
  const std::size_t offset = e.byte > 0 ? std::min<std::size_t>(e.byte - 1, text.size()) : 0;
  std::string sentence = e.what();
  if (const std::size_t column = sentence.find(", column "); column != std::string::npos) {
    sentence.erase(0, sentence.find(": ", column) + 2);
  } else if (const std::size_t prefix = sentence.find("] "); prefix != std::string::npos) {
    sentence.erase(0, prefix + 2);
  }
  if (const std::size_t dash = sentence.find(" - ");
      sentence.starts_with("syntax error") && dash != std::string::npos) {
    sentence.erase(0, dash + 3);
  }
  const char at = offset < text.size() ? text[offset] : '\0';
  if ((at == '}' || at == ']') && content_text::LastSignificantBefore(text, offset) == ',') {
    sentence =
        std::string("a comma before '") + at + "': the last " + (at == '}' ? "member" : "element") + " takes none";
  } else if (offset >= text.size()) {
    sentence = "the text ends before the JSON does";
  }
  return ContentError(fileName, "", "not valid JSON: " + LineText(text, offset, true) + ": " + sentence);
}

}  // namespace

ContentFilePtr ParseContentFile(std::string_view key, std::string_view text) {
  auto file = std::make_shared<ContentFile>();
  file->key = std::string(key);
  file->fileName = ContentFolder::FileNameOf(key);
  if (NestingDepth(text) > kMaxJsonDepth) {
    throw ContentError(
        file->fileName, "",
        "not valid JSON: arrays and objects nest more than " + std::to_string(kMaxJsonDepth) + " levels deep");
  }
  try {
    // The quick reader takes what content files hold; nlohmann the rest, and names faults.
    if (!ReadPlainJson(text, file->json)) file->json = Json::parse(text, nullptr, true, /*ignore_comments=*/true);
  } catch (const Json::out_of_range& e) {
    // A number beyond a double's range ("1e400"): the parser names only the number.
    throw NumberTooLarge(file->fileName, text, e.what());
  } catch (const Json::parse_error& e) {
    throw SyntaxError(file->fileName, text, e);
  } catch (const Json::exception& e) {
    throw ContentError(file->fileName, "", std::string("not valid JSON: ") + e.what());
  }
  file->text = std::string(text);
  if (!file->json.is_object()) throw ContentError(file->fileName, "", "the top level must be a JSON object");
  const auto kind = file->json.find("kind");
  if (kind == file->json.end() || !kind->is_string()) {
    throw ContentError(file->fileName, "", "needs a \"kind\": scene, template, asset or build");
  }
  return file;
}

struct ScenePlan {
  std::vector<std::unique_ptr<Unit>> units;
  TemplateUnits templates;
  std::vector<ContentFilePtr> files;  // the JSON that jobs point into
  int total = 0;
};

ScenePlanPtr PlanScene(std::string_view sceneKey, ContentSource& source, TemplatePlans* kept) {
  Planner planner(source, kept);
  planner.PlanScene(sceneKey);
  auto plan = std::make_shared<ScenePlan>();
  plan->units = std::move(planner.units);
  plan->templates = std::move(planner.templates);
  plan->files = std::move(planner.files);
  for (const auto& unit : plan->units) {
    plan->total += static_cast<int>(unit->objects.size() + unit->jobs.size());
    unit->firstComponent.reserve(unit->objects.size() + 1);
    std::size_t first = 0;
    for (const PlannedObject& object : unit->objects) {
      unit->firstComponent.push_back(first);
      first += object.components.size();
    }
    unit->firstComponent.push_back(first);
  }
  return plan;
}

struct SceneBuild::State {
  World* world = nullptr;
  ScenePlanPtr plan;
  std::vector<UnitBuild> units;  // one per planned unit
  std::shared_ptr<TemplateSet> templateSet = std::make_shared<TemplateSet>();
  int done = 0;
  std::size_t unit = 0;                          // the unit being worked on
  std::size_t next = 0;                          // its next object or job
  bool binding = false;                          // all objects made, now the fields
  bool checked = false;                          // required fields checked once binding is done
  std::vector<std::string>* problems = nullptr;  // collected instead of thrown
};

SceneBuild::SceneBuild(World& world, std::string_view sceneKey, ContentSource& source)
    : SceneBuild(world, PlanScene(sceneKey, source)) {}

SceneBuild::SceneBuild(World& world, ScenePlanPtr plan) : state_(std::make_unique<State>()) {
  state_->world = &world;
  state_->units.resize(plan->units.size());
  state_->plan = std::move(plan);
}

SceneBuild::~SceneBuild() = default;

int SceneBuild::totalSteps() const { return state_->plan->total; }
int SceneBuild::doneSteps() const { return state_->done; }

bool SceneBuild::Run(int budget) {
  State& s = *state_;
  const ScenePlan& plan = *s.plan;
  while (s.unit < plan.units.size()) {
    const Unit& unit = *plan.units[s.unit];
    UnitBuild& made = s.units[s.unit];
    if (!s.binding && !made.scene && !made.holder) {
      if (unit.isTemplate) {
        s.templateSet->scenes.push_back(s.world->NewScene("template " + unit.key));
        made.holder = s.templateSet->scenes.back().get();
      } else {
        made.scene = s.world->NewScene(unit.key);
      }
      made.created.assign(unit.objects.size(), nullptr);
      made.components.assign(unit.firstComponent.back(), nullptr);
    }
    const std::size_t count = s.binding ? unit.jobs.size() : unit.objects.size();
    if (s.next >= count) {
      // This unit's pass is over: the next unit, or the binding pass from the start.
      s.next = 0;
      if (++s.unit == plan.units.size() && !s.binding) {
        s.binding = true;
        s.unit = 0;
      }
      continue;
    }
    if (budget <= 0) break;
    if (s.binding) {
      try {
        BindStep(unit, made, unit.jobs[s.next], plan.templates, s.units);
      } catch (const ContentError& e) {
        if (!s.problems) throw;
        s.problems->push_back(e.what());
      }
    } else {
      CreateStep(unit, made, s.next, s.templateSet);
    }
    ++s.next;
    ++s.done;
    --budget;
  }
  const bool finished = s.unit >= plan.units.size();
  if (finished && !s.checked) {
    for (std::size_t i = 0; i < plan.units.size(); ++i) CheckRequiredFields(*plan.units[i], s.units[i], s.problems);
    s.checked = true;
  }
  return finished;
}

void SceneBuild::CollectProblems(std::vector<std::string>* problems) { state_->problems = problems; }

std::unique_ptr<Scene> SceneBuild::TakeScene() {
  if (state_->units.empty() || state_->unit < state_->units.size()) return nullptr;
  return std::move(state_->units.front().scene);
}

std::shared_ptr<void> BuildAsset(const ContentFile& file, const TypeDescriptor& type) {
  CheckKind(file, "asset");
  CheckKeys(file.json, {"kind", "type", "fields"}, file.fileName, NoObject, "an asset file");
  const auto typeMember = file.json.find("type");
  if (typeMember == file.json.end() || !typeMember->is_string()) {
    throw ContentError(file.fileName, "",
                       "needs a \"type\" name, got " +
                           (typeMember == file.json.end() ? std::string("none") : DescribeJson(*typeMember)));
  }
  const std::string typeName = typeMember->get<std::string>();
  if (typeName != type.name) {
    throw ContentError(file.fileName, "", "holds a \"" + typeName + "\", not a \"" + type.name + "\"");
  }
  std::shared_ptr<void> instance = type.create();
  const auto fields = file.json.find("fields");
  if (fields == file.json.end()) return instance;
  if (!fields->is_object()) throw ContentError(file.fileName, "", "\"fields\" must be an object");
  AssetContext context;
  for (const auto& [fieldName, value] : fields->items()) {
    const FieldDescriptor* field = type.FindField(fieldName);
    if (!field) {
      throw ContentError(file.fileName, "", "unknown field \"" + fieldName + "\" (fields: " + type.FieldNames() + ")");
    }
    try {
      field->bind(instance.get(), value, context);
    } catch (const FieldError& e) {
      throw ContentError(file.fileName, "", "field \"" + fieldName + "\": " + e.what());
    } catch (const nlohmann::json::exception& e) {
      throw ContentError(file.fileName, "", "field \"" + fieldName + "\": " + e.what());
    }
  }
  return instance;
}

std::vector<std::string> ReadBuildList(const ContentFile& file) {
  CheckKind(file, "build");
  CheckKeys(file.json, {"kind", "scenes"}, file.fileName, NoObject, "a build file");
  const auto scenes = file.json.find("scenes");
  if (scenes == file.json.end() || !scenes->is_array())
    throw ContentError(file.fileName, "", "needs a \"scenes\" array");
  std::vector<std::string> keys;
  for (const Json& key : *scenes) {
    if (!key.is_string())
      throw ContentError(file.fileName, "", "\"scenes\" must hold scene keys, got " + DescribeJson(key));
    if (auto problem = CheckContentKey(key.get<std::string>())) {
      throw ContentError(file.fileName, "", "scene key " + key.dump() + " is not allowed: " + *problem);
    }
    keys.push_back(key.get<std::string>());
  }
  return keys;
}

}  // namespace engine
