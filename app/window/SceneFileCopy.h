#pragma once
// A level's scene file from anywhere (one `generate` just wrote), played as the only
// level: a scratch copy of the content folder holds it under a key of its own, so
// that its templates and assets load as a shipped level's do. The copy goes when
// this object does.
#include <filesystem>
#include <string>

#include "app/commands/ScratchFolder.h"

namespace ledgerdash {

class SceneFileCopy {
 public:
  static constexpr const char* kKey = "Scenes/ShotScene";

  // Copies `content` and the scene file into the scratch folder; false with `error`
  // when the file cannot be read or the copy cannot be made.
  bool Make(const std::filesystem::path& content, const std::filesystem::path& sceneFile, std::string& error);
  // The copied content folder, which holds the scene as kKey.
  [[nodiscard]] const std::filesystem::path& content() const { return content_; }

 private:
  ScratchFolder scratch_{"ledgerdash-shot-scene"};
  std::filesystem::path content_;
};

}  // namespace ledgerdash
