#pragma once
// The files of a content folder by key, each read and parsed once and then kept: a
// source for planning scenes outside the streaming layer (the validator, the level
// rules, the generator's proof). A subclass may answer some keys itself and hand the
// rest to Get.
#include <map>
#include <string>
#include <string_view>

#include "engine/content/ContentFolder.h"
#include "engine/content/SceneFile.h"

namespace engine {

class FolderContentSource : public ContentSource {
 public:
  explicit FolderContentSource(ContentFolder folder) : folder_(std::move(folder)) {}

  // Throws ContentError for a key the folder refuses or a file that does not read.
  ContentFilePtr Get(std::string_view key) override;

  [[nodiscard]] const ContentFolder& folder() const { return folder_; }

 private:
  ContentFolder folder_;
  std::map<std::string, ContentFilePtr, std::less<>> files_;
};

}  // namespace engine
