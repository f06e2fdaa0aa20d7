#pragma once
// The asset streaming layer: content files loaded by key from the content folder.
//
//   Initialize()            checks the content folder; completes on a later frame
//   LoadAsset<T>(key)       a data asset of a registered type
//   Release(handle)         lets go of a loaded asset
//   LoadScene(key, ...)     streams a scene in over frames; with activation held it
//                           reports 0.9 once ready and waits; activate it with
//                           Result().ActivateAsync()
//
// Reading, parsing and building run on the main thread in small steps, one file or
// up to kStepsPerFrame objects and fields per frame and stream, so that a headless
// run with a fixed time step gives the same frames every time. Activation happens in
// the main thread's queue of posted work (next frame), outside any behaviour's
// update, so a behaviour may ask for it and then be closed with its scene.
//
// Single mode: activation closes every open scene except the one that holds the
// objects kept across loads (their behaviours are disabled, then destroyed).
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/scene/World.h"
#include "engine/content/AsyncOperation.h"
#include "engine/content/ContentFolder.h"

namespace engine {

namespace detail {

struct SceneStream;
struct KeptContent;

struct AssetState {
  std::string key;
  bool done = false;
  bool failed = false;
  bool released = false;
  std::string error;
  std::shared_ptr<void> result;
};

}  // namespace detail

// A streamed scene that is ready: activate it.
class SceneInstance {
 public:
  SceneInstance() = default;
  explicit SceneInstance(std::shared_ptr<detail::SceneStream> stream) : stream_(std::move(stream)) {}

  // The scene: not open yet until activated, then the open scene; null once closed.
  [[nodiscard]] Scene* scene() const;
  [[nodiscard]] bool isActive() const;
  // Opens the scene in the stream's mode at the next frame; the operation completes
  // once it is open. Asking again gives an operation that completes with the first.
  AsyncOperation ActivateAsync() const;

 private:
  std::shared_ptr<detail::SceneStream> stream_;
};

class SceneLoadHandle {
 public:
  SceneLoadHandle() = default;
  explicit SceneLoadHandle(std::shared_ptr<detail::SceneStream> stream) : stream_(std::move(stream)) {}

  [[nodiscard]] bool valid() const { return stream_ != nullptr; }
  [[nodiscard]] const std::string& key() const;
  // The fraction of the work known so far that is done, 0 to 0.9 while loading;
  // exactly 0.9 while ready with activation held; 1 once active. Never falls.
  [[nodiscard]] float percentComplete() const;
  // With activation held: done once ready (or failed). Otherwise: once active.
  [[nodiscard]] bool isDone() const;
  [[nodiscard]] bool failed() const;
  [[nodiscard]] const std::string& error() const;
  // The loaded scene; throws std::runtime_error with the error when the load
  // failed, std::logic_error when it is not done yet.
  [[nodiscard]] SceneInstance ResultOrThrow() const;
  detail::HandleAwaiter<SceneLoadHandle> operator co_await() const { return {*this}; }

 private:
  std::shared_ptr<detail::SceneStream> stream_;
};

template <class T>
class AssetHandle {
 public:
  AssetHandle() = default;
  explicit AssetHandle(std::shared_ptr<detail::AssetState> state) : state_(std::move(state)) {}

  [[nodiscard]] bool valid() const { return state_ && !state_->released; }
  [[nodiscard]] bool isDone() const { return !state_ || state_->done; }
  [[nodiscard]] bool failed() const { return state_ && state_->failed; }
  [[nodiscard]] const std::string& error() const {
    static const std::string none;
    return state_ ? state_->error : none;
  }
  // The asset once loaded; null before, after a failure and after Release.
  [[nodiscard]] std::shared_ptr<T> Result() const {
    return state_ && state_->done && !state_->failed ? std::static_pointer_cast<T>(state_->result) : nullptr;
  }
  [[nodiscard]] std::shared_ptr<T> ResultOrThrow() const {
    if (!state_ || state_->released) throw std::logic_error("awaiting an asset handle that is not valid");
    if (!state_->done) throw std::logic_error("asset \"" + state_->key + "\" is not loaded yet");
    if (state_->failed) throw std::runtime_error(state_->error);
    return Result();
  }
  detail::HandleAwaiter<AssetHandle> operator co_await() const { return {*this}; }

 private:
  friend class AssetStreaming;
  std::shared_ptr<detail::AssetState> state_;
};

class AssetStreaming {
 public:
  static constexpr int kStepsPerFrame = 512;
  static constexpr std::string_view kBuildListKey = "Build";

  // The streaming layer of the current engine context.
  static AssetStreaming& Current();

  AssetStreaming();

  // Where keys are looked up; "content" in the working folder until set.
  void SetContentFolder(std::filesystem::path folder);
  [[nodiscard]] const ContentFolder& folder() const { return folder_; }

  // A front-end whose content folder does not change while it runs keeps every file
  // it has parsed and every scene plan made from them, so that the next load of a
  // scene neither reads nor plans again. Off unless asked for: tests rewrite files
  // between loads.
  void KeepParsedFiles(bool keep);

  // Completes on a later frame once the content folder is found; fails when it is not.
  AsyncOperation Initialize();
  [[nodiscard]] bool initialized() const { return initialized_; }

  // Loads the asset file of `key` as a T (registered with RegisterAsset). Completes
  // on a later frame; fails for a refused key, a missing or bad file, or a file
  // that holds another type.
  template <class T>
  AssetHandle<T> LoadAsset(std::string_view key) {
    return AssetHandle<T>(StartAssetLoad(key, typeid(T)));
  }
  // Lets go of the handle's asset; the asset lives on while others hold it.
  template <class T>
  void Release(AssetHandle<T>& handle) {
    ReleaseState(handle.state_);
    handle = AssetHandle<T>();
  }

  // Starts streaming the scene file of `key`. With activateOnLoad false the scene
  // waits, ready, until activated. `priority` is recorded in the trace; streams
  // advance side by side.
  SceneLoadHandle LoadScene(std::string_view key, SceneMode mode = SceneMode::Single, bool activateOnLoad = true,
                            int priority = 100);
  // Reads and builds a scene at once, not opened (the platform's first scene,
  // tools). Throws ContentError.
  std::unique_ptr<Scene> BuildSceneNow(std::string_view key);

  // The build's scene list (content key "Build"), read once. Throws ContentError.
  const std::vector<std::string>& BuildList();
  // The build index of a scene key, -1 when the build does not list it or has no list.
  int BuildIndexOf(std::string_view key);

  // A scene load as one engine operation (the build-index scene manager): its
  // progress is the stream's, allowSceneActivation holds or releases activation,
  // and it completes once the scene is active.
  AsyncOperation LoadSceneAsOperation(std::string_view key, SceneMode mode);

 private:
  std::shared_ptr<detail::AssetState> StartAssetLoad(std::string_view key, std::type_index type);
  void ReleaseState(const std::shared_ptr<detail::AssetState>& state);
  std::shared_ptr<detail::SceneStream> StartStream(std::string_view key, SceneMode mode, bool activateOnLoad,
                                                   int priority);

  ContentFolder folder_;
  // Parsed files and scene plans kept for the run when the content cannot change under it.
  std::shared_ptr<detail::KeptContent> kept_;
  bool initialized_ = false;
  bool buildListRead_ = false;
  std::vector<std::string> buildList_;
  std::string buildListError_;
};

}  // namespace engine
