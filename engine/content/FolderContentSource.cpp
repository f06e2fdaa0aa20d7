/*
 * Caches parsed files by key; a read or parse that throws caches nothing, so a later call retries.
 */
#include "engine/content/FolderContentSource.h"

namespace engine {

ContentFilePtr FolderContentSource::Get(std::string_view key) {
  if (const auto it = files_.find(key); it != files_.end()) return it->second;
  ContentFilePtr file = ParseContentFile(key, folder_.Read(key));
  files_.emplace(std::string(key), file);
  return file;
}

}  // namespace engine
