/*
 * Streams scenes and data assets from the content folder in tasks that spread over frames. A scene
 * load plans from its files, builds in bounded steps, waits at Ready until activation is allowed,
 * and is then opened in the world by a posted call. The task, the handles and the operations all
 * share one SceneStream, whose phase decides what each may do. Asset loads are simpler: one file,
 * read and built in a single later frame. Parsed files and plans can be kept for later scene
 * loads.
 */
#include "engine/content/AssetStreaming.h"

#include <climits>
#include <cmath>
#include <map>
#include <system_error>

#include "engine/run/RunState.h"
#include "engine/base/Log.h"
#include "engine/reflect/ContentError.h"
#include "engine/content/SceneFile.h"
#include "engine/reflect/TypeRegistry.h"

namespace engine {

namespace detail {

struct SceneStream {
  // A stream moves through these in order and never goes back. Failed is reached from Loading or
  // from Activating.
  enum class Phase { Loading, Ready, Activating, Active, Failed };

  std::string key;
  SceneMode mode = SceneMode::Single;
  bool doneWhenReady = false;  // the handle completes at Ready (activation was held)
  bool allowActivation = true;
  Phase phase = Phase::Loading;
  float progress = 0;
  std::unique_ptr<Scene> scene;  // built, not yet open
  Ref<Scene> active;             // once open
  std::string error;
  // Operations that finish once the scene is active or the load failed. Weak, so
  // that an operation holding its stream makes no cycle.
  std::vector<std::weak_ptr<OperationState>> waiting;
};

// A scene's plan and how many files planning it read.
struct PlannedScene {
  ScenePlanPtr plan;
  int filesRead = 0;
};

// The three belong together: plans and templates are derived from the files, so they must be
// emptied together. A running load shares ownership and can finish with its copy of the pointer
// after keeping is switched off.
struct KeptContent {
  std::map<std::string, ContentFilePtr, std::less<>> files;
  std::map<std::string, PlannedScene, std::less<>> plans;         // made from those files
  std::shared_ptr<TemplatePlans> templates = NewTemplatePlans();  // likewise
};

}  // namespace detail

namespace {

using detail::SceneStream;
using Phase = SceneStream::Phase;

// The largest value below 0.9: a stream reports 0.9 only once it is ready.
const float kBelowReady = std::nextafter(0.9f, 0.0f);

using detail::KeptContent;
using detail::PlannedScene;

// Serves parsed files to the scene planner and counts the distinct ones used. With readOnDemand it
// reads whatever is asked for; without it, an unread file raises MissingContent, from which
// PlanStream learns what to read next.
class FileCache final : public ContentSource {
 public:
  FileCache(ContentFolder folder, bool readOnDemand, std::shared_ptr<KeptContent> kept = nullptr)
      : folder_(std::move(folder)), readOnDemand_(readOnDemand), kept_(std::move(kept)) {}

  ContentFilePtr Get(std::string_view key) override {
    if (auto it = files_.find(key); it != files_.end()) return it->second;
    if (!readOnDemand_) throw MissingContent{std::string(key)};
    return Read(key);
  }
  ContentFilePtr Read(std::string_view key) {
    ContentFilePtr file;
    if (kept_) {
      if (auto it = kept_->files.find(key); it != kept_->files.end()) file = it->second;
    }
    if (!file) {
      // A read or parse error leaves by exception before either map is touched, so a bad file is
      // never remembered.
      file = ParseContentFile(key, folder_.Read(key));
      if (kept_) kept_->files.emplace(std::string(key), file);
    }
    // Files taken from the kept content are entered too, so count() and the progress made from it
    // are the same with or without keeping.
    files_.emplace(std::string(key), file);
    return file;
  }
  [[nodiscard]] int count() const { return static_cast<int>(files_.size()); }

 private:
  ContentFolder folder_;
  bool readOnDemand_;
  std::shared_ptr<KeptContent> kept_;
  std::map<std::string, ContentFilePtr, std::less<>> files_;
};

std::string_view ModeName(SceneMode mode) { return mode == SceneMode::Single ? "single" : "additive"; }

void SetProgress(SceneStream& stream, float value) {
  // Progress never falls, even when the estimate does. After 3 files it stands at 0.675; building
  // 9 steps then starts at 0.9 * 3 / 12 = 0.225, and the shown value holds until 6 steps are done.
  stream.progress = std::max(stream.progress, std::min(value, kBelowReady));
}

void Fail(const std::shared_ptr<SceneStream>& stream, const std::string& error) {
  stream->phase = Phase::Failed;
  stream->error = error;
  stream->scene.reset();
  CurrentTrace().Emit("sceneLoadFailed", {{"key", stream->key}, {"error", error}});
  // Phase and error are already set, so whoever is told sees the final state. The list is moved
  // out first, so that finishing an operation cannot disturb the loop.
  auto waiting = std::move(stream->waiting);
  for (auto& op : waiting) detail::FinishOperation(op.lock(), error);
}

void Activate(const std::shared_ptr<SceneStream>& stream) {
  // Only a stream that BeginActivation has claimed may be opened.
  if (stream->phase != Phase::Activating) return;
  try {
    Scene& opened = CurrentContext().world().OpenScene(std::move(stream->scene), stream->mode);
    stream->active = Ref<Scene>(opened);
  } catch (const std::exception& e) {
    Fail(stream, "activating scene \"" + stream->key + "\" failed: " + e.what());
    return;
  }
  // Set only after OpenScene has returned, so during the opening itself the stream still counts as
  // Activating.
  stream->phase = Phase::Active;
  stream->progress = 1.0f;
  auto waiting = std::move(stream->waiting);
  for (auto& op : waiting) detail::FinishOperation(op.lock());
}

void BeginActivation(const std::shared_ptr<SceneStream>& stream) {
  if (stream->phase != Phase::Ready) return;
  // The phase changes before the call is posted, so a second request finds the stream no longer
  // Ready and cannot open the scene twice.
  stream->phase = Phase::Activating;
  CurrentContext().Post([stream] { Activate(stream); });
}

void RequestActivation(const std::shared_ptr<SceneStream>& stream) {
  // While the scene is still loading this only leaves the wish behind; StreamScene looks at it on
  // reaching Ready.
  stream->allowActivation = true;
  BeginActivation(stream);
}

// A scene load seen as one engine operation.
struct StreamOperation final : detail::OperationState {
  explicit StreamOperation(std::shared_ptr<SceneStream> s) : stream(std::move(s)) {}
  [[nodiscard]] float Progress() const override { return stream->progress; }
  void OnAllowActivationChanged() override {
    if (allowActivation) {
      // Allowing activation on a stream that is already Ready starts it right away. Disallowing
      // works only until activation has begun.
      RequestActivation(stream);
    } else if (stream->phase == Phase::Loading || stream->phase == Phase::Ready) {
      stream->allowActivation = false;
    }
  }
  std::shared_ptr<SceneStream> stream;
};

void ShowReadProgress(SceneStream& stream, int filesRead) {
  // The number of files still to come is unknown, so the share creeps towards 0.9 without reaching
  // it: 0.45 after one file, 0.6 after two, 0.675 after three.
  SetProgress(stream, 0.9f * static_cast<float>(filesRead) / static_cast<float>(filesRead + 1));
}

// The plan of a stream's scene, made as a load over several frames makes it: one
// file read per frame, the scene's own first, then each file the plan asks for.
// The plan is made at once (or taken from the kept ones) and its reads are shown one
// per frame; a scene that fails is planned again file by file, so that its fault
// shows on the frame it shows on when read that way. No plan once the stream failed.
Task<PlannedScene> PlanStream(std::shared_ptr<SceneStream> stream, ContentFolder folder,
                              std::shared_ptr<KeptContent> kept) {
  PlannedScene planned;
  if (kept) {
    if (auto it = kept->plans.find(stream->key); it != kept->plans.end()) planned = it->second;
  }
  if (!planned.plan) {
    try {
      FileCache files(folder, true, kept);
      planned.plan = PlanScene(stream->key, files, kept ? kept->templates.get() : nullptr);
      planned.filesRead = files.count();
      if (kept) kept->plans.emplace(stream->key, planned);
    } catch (const std::exception&) {
      // The error is dropped here on purpose: the file-by-file pass below meets it again and
      // reports it.
      planned = {};
    }
  }
  if (planned.plan) {
    // The last file needs no wait of its own: three files take two waits, just as in the loop
    // below.
    for (int read = 1; read < planned.filesRead; ++read) {
      ShowReadProgress(*stream, read);
      co_await NextFrame{};
    }
    co_return planned;
  }
  // This cache does not read on demand, so each planning attempt stops at the first file not read
  // yet.
  FileCache files(folder, false, kept);
  ScenePlanPtr plan;
  std::string next = stream->key;
  for (;;) {
    // Both strings carry the outcome out of the handlers, because a coroutine may not co_await
    // inside a catch block.
    std::string error;
    std::string missing;
    try {
      files.Read(next);
      // Planning starts over each round with one more file available, until nothing is missing.
      plan = PlanScene(stream->key, files);
    } catch (const MissingContent& m) {
      missing = m.key;
    } catch (const std::exception& e) {
      error = e.what();
    }
    if (!error.empty()) {
      Fail(stream, error);
      co_return PlannedScene{};
    }
    if (plan) co_return PlannedScene{plan, files.count()};
    next = missing;
    ShowReadProgress(*stream, files.count());
    co_await NextFrame{};
  }
}

Task<> StreamScene(std::shared_ptr<SceneStream> stream, ContentFolder folder, std::shared_ptr<KeptContent> kept) {
  // Nothing is read in the frame of the request, so the caller has its handle before the load can
  // succeed or fail.
  co_await NextFrame{};
  const PlannedScene planned = co_await PlanStream(stream, std::move(folder), std::move(kept));
  // PlanStream has already marked the stream as failed and told those waiting.
  if (!planned.plan) co_return;
  const int filesRead = planned.filesRead;
  auto build = std::make_unique<SceneBuild>(CurrentContext().world(), planned.plan);
  // Build in steps.
  for (;;) {
    // Each file read counts as one unit of work beside the build steps. The total is asked for
    // again every round rather than remembered.
    const int work = filesRead + build->totalSteps();
    SetProgress(*stream, 0.9f * static_cast<float>(filesRead + build->doneSteps()) / static_cast<float>(work));
    co_await NextFrame{};
    std::string error;
    bool finished = false;
    try {
      // At most kStepsPerFrame steps run before the next wait, which bounds the work one frame
      // takes on.
      finished = build->Run(AssetStreaming::kStepsPerFrame);
    } catch (const std::exception& e) {
      error = e.what();
    }
    if (!error.empty()) {
      Fail(stream, error);
      co_return;
    }
    if (finished) break;
  }
  stream->scene = build->TakeScene();
  stream->scene->SetBuildIndex(AssetStreaming::Current().BuildIndexOf(stream->key));
  // The scene and its build index are in place before the phase says Ready, since from then on it
  // may be activated.
  stream->phase = Phase::Ready;
  // Written directly, because SetProgress would hold it just below 0.9.
  stream->progress = 0.9f;
  CurrentTrace().Emit("scene", {{"key", stream->key}, {"phase", "loaded"}});
  if (stream->allowActivation) BeginActivation(stream);
}

// The parameters are taken by value because the coroutine outlives the call that starts it. The
// copied folder also means that a later SetContentFolder does not redirect this load.
Task<> LoadAssetFile(std::shared_ptr<detail::AssetState> state, ContentFolder folder, std::type_index type) {
  co_await NextFrame{};
  try {
    const TypeDescriptor* descriptor = TypeRegistry::Instance().Find(type);
    // Checked before the file is read, so an unregistered type is reported even when the file is
    // missing too.
    if (!descriptor || descriptor->kind != TypeKind::Asset) {
      throw ContentError(ContentFolder::FileNameOf(state->key) + ": the type " + content_detail::LabelOf(type) +
                         " is not registered as a data asset");
    }
    const ContentFilePtr file = ParseContentFile(state->key, folder.Read(state->key));
    state->result = BuildAsset(*file, *descriptor);
    CurrentTrace().Emit("assetLoaded", {{"key", state->key}, {"type", descriptor->name}});
  } catch (const std::exception& e) {
    state->failed = true;
    state->error = e.what();
    CurrentTrace().Emit("assetLoadFailed", {{"key", state->key}, {"error", state->error}});
  }
  // A release that came before the result existed had nothing to drop, so the result is dropped
  // here.
  if (state->released) state->result.reset();
  // Set last, after success and failure alike, when result and error are final.
  state->done = true;
}

}  // namespace

// SceneInstance, SceneLoadHandle ----------------------------------------------------

Scene* SceneInstance::scene() const {
  if (!stream_) return nullptr;
  // Before activation this is the built but unopened scene. It is null while loading and after a
  // failure.
  return stream_->phase == Phase::Active ? stream_->active.get() : stream_->scene.get();
}

bool SceneInstance::isActive() const { return stream_ && stream_->phase == Phase::Active; }

AsyncOperation SceneInstance::ActivateAsync() const {
  auto op = std::make_shared<detail::OperationState>();
  if (!stream_) {
    detail::FinishOperationLater(op, "there is no scene to activate");
  } else if (stream_->phase == Phase::Failed) {
    detail::FinishOperationLater(op, stream_->error);
  } else if (stream_->phase == Phase::Active) {
    detail::FinishOperationLater(op);
  } else {
    // Joined to the list before activation is requested, so the operation is there when the stream
    // finishes. The list holds it weakly; the returned AsyncOperation is given the owning pointer.
    stream_->waiting.push_back(op);
    RequestActivation(stream_);
  }
  return AsyncOperation(op);
}

const std::string& SceneLoadHandle::key() const {
  // The functions return references, so an empty handle needs a string that outlives the call.
  static const std::string none;
  return stream_ ? stream_->key : none;
}

float SceneLoadHandle::percentComplete() const { return stream_ ? stream_->progress : 0.0f; }

bool SceneLoadHandle::isDone() const {
  // An empty handle counts as done, so polling it ends; ResultOrThrow still refuses it.
  if (!stream_) return true;
  switch (stream_->phase) {
    case Phase::Loading: return false;
    case Phase::Ready:
    // A load with held activation is done once built, since it would otherwise wait for an
    // activation that its owner has yet to request.
    case Phase::Activating: return stream_->doneWhenReady;
    case Phase::Active:
    case Phase::Failed: return true;
  }
  return true;
}

bool SceneLoadHandle::failed() const { return stream_ && stream_->phase == Phase::Failed; }

const std::string& SceneLoadHandle::error() const {
  static const std::string none;
  return stream_ ? stream_->error : none;
}

SceneInstance SceneLoadHandle::ResultOrThrow() const {
  if (!stream_) throw std::logic_error("awaiting a scene load that was never started");
  // Tested before isDone(), which is true for a failed load as well.
  if (failed()) throw std::runtime_error(stream_->error);
  if (!isDone()) throw std::logic_error("scene \"" + stream_->key + "\" is not loaded yet");
  return SceneInstance(stream_);
}

// AssetStreaming -------------------------------------------------------------------

namespace {
const RunStateSlot<AssetStreaming> kStreaming;
}  // namespace

AssetStreaming& AssetStreaming::Current() { return kStreaming.Get(); }

AssetStreaming::AssetStreaming() : folder_("content") {}

void AssetStreaming::KeepParsedFiles(bool keep) {
  if (!keep) {
    kept_.reset();
  } else if (!kept_) {
    // Switching on again while already on keeps what has been collected.
    kept_ = std::make_shared<KeptContent>();
  }
}

void AssetStreaming::SetContentFolder(std::filesystem::path folder) {
  folder_ = ContentFolder(std::move(folder));
  // The same keys may name other files in the new folder, so everything derived from the old one
  // is forgotten, including the build list and its error.
  if (kept_) *kept_ = KeptContent();
  buildListRead_ = false;
  buildList_.clear();
  buildListError_.clear();
}

AsyncOperation AssetStreaming::Initialize() {
  auto state = std::make_shared<detail::OperationState>();
  CurrentContext().Post([this, state] {
    std::error_code ec;
    // With the error code argument a file system error gives false instead of an exception, and so
    // ends as a failed operation.
    if (!std::filesystem::is_directory(folder_.root(), ec)) {
      detail::FinishOperation(state, "Content folder \"" + folder_.root().string() + "\" does not exist");
      return;
    }
    initialized_ = true;
    CurrentTrace().Emit("contentInitialized", {{"folder", folder_.root().string()}});
    detail::FinishOperation(state);
  });
  return AsyncOperation(state);
}

// Every call starts its own load with its own state, even for a key that is already loading.
std::shared_ptr<detail::AssetState> AssetStreaming::StartAssetLoad(std::string_view key, std::type_index type) {
  auto state = std::make_shared<detail::AssetState>();
  state->key = std::string(key);
  CurrentContext().tasks().Start(LoadAssetFile(state, folder_, type));
  return state;
}

void AssetStreaming::ReleaseState(const std::shared_ptr<detail::AssetState>& state) {
  if (!state || state->released) {
    LogWarning("Releasing an asset handle that is not valid");
    return;
  }
  // The flag reaches a load still under way, which then discards its result. It also makes a
  // second release a mere warning.
  state->released = true;
  state->result.reset();
}

std::shared_ptr<SceneStream> AssetStreaming::StartStream(std::string_view key, SceneMode mode, bool activateOnLoad,
                                                         int priority) {
  auto stream = std::make_shared<SceneStream>();
  stream->key = std::string(key);
  stream->mode = mode;
  // Fixed for the whole load, whereas allowActivation may change later. This way the handle's idea
  // of done does not shift once activation is requested.
  stream->doneWhenReady = !activateOnLoad;
  stream->allowActivation = activateOnLoad;
  CurrentTrace().Emit(
      "sceneLoadStarted",
      {{"key", stream->key}, {"mode", ModeName(mode)}, {"activateOnLoad", activateOnLoad}, {"priority", priority}});
  CurrentContext().tasks().Start(StreamScene(stream, folder_, kept_));
  return stream;
}

SceneLoadHandle AssetStreaming::LoadScene(std::string_view key, SceneMode mode, bool activateOnLoad, int priority) {
  return SceneLoadHandle(StartStream(key, mode, activateOnLoad, priority));
}

AsyncOperation AssetStreaming::LoadSceneAsOperation(std::string_view key, SceneMode mode) {
  auto stream = StartStream(key, mode, true, 100);
  auto op = std::make_shared<StreamOperation>(stream);
  // The operation owns the stream while the stream refers back weakly, so neither keeps the other
  // alive for good.
  stream->waiting.push_back(op);
  return AsyncOperation(op);
}

std::unique_ptr<Scene> AssetStreaming::BuildSceneNow(std::string_view key) {
  // Reads, builds and returns within this one call, without the kept content. The scene is not
  // opened, and errors reach the caller as exceptions.
  FileCache files(folder_, true);
  SceneBuild build(CurrentContext().world(), key, files);
  build.Run(INT_MAX);
  std::unique_ptr<Scene> scene = build.TakeScene();
  scene->SetBuildIndex(BuildIndexOf(key));
  return scene;
}

const std::vector<std::string>& AssetStreaming::BuildList() {
  if (!buildListRead_) {
    // Set before reading, so a faulty list is not read again; its remembered error is thrown on
    // every call until the content folder changes.
    buildListRead_ = true;
    try {
      FileCache files(folder_, true);
      buildList_ = ReadBuildList(*files.Get(kBuildListKey));
    } catch (const ContentError& e) {
      buildListError_ = e.what();
    }
  }
  if (!buildListError_.empty()) throw ContentError(buildListError_);
  return buildList_;
}

int AssetStreaming::BuildIndexOf(std::string_view key) {
  try {
    const auto& list = BuildList();
    for (std::size_t i = 0; i < list.size(); ++i) {
      // A key listed twice gets its first position.
      if (list[i] == key) return static_cast<int>(i);
    }
  } catch (const ContentError&) {
  }
  return -1;
}

}  // namespace engine
