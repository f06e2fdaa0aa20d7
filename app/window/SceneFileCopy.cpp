/*
 * Reads the scene's text first, then copies the content folder and writes the text into the copy,
 * so an unreadable scene file costs no copying.
 */
#include "app/window/SceneFileCopy.h"

#include <system_error>

#include "engine/device/Storage.h"

namespace ledgerdash {

bool SceneFileCopy::Make(const std::filesystem::path& content, const std::filesystem::path& sceneFile,
                         std::string& error) {
  std::error_code ec;
  // With an error code, a missing path or a folder answers false instead of throwing.
  const std::optional<std::string> text =
      std::filesystem::is_regular_file(sceneFile, ec) ? engine::ReadTextFile(sceneFile) : std::nullopt;
  if (!text) {
    error = "--scene " + sceneFile.string() + ": no scene file there that can be read";
    return false;
  }
  if (scratch_.path().empty()) {
    error = "cannot make a scratch folder for the scene";
    return false;
  }
  content_ = scratch_.CopyContent(content, error);
  if (content_.empty()) return false;
  // content_ is set before this write, so only the return value tells success.
  const engine::WriteResult written = engine::WriteFileAtomically(content_ / (std::string(kKey) + ".json"), *text);
  if (!written.ok) error = "cannot copy the scene file into the scratch folder: " + written.error;
  return written.ok;
}

}  // namespace ledgerdash
