#pragma once
// Lasting storage for the data folder. On desktop a file is lasting once written. In
// the browser the data folder is an in-memory copy of the page's IndexedDB store, and
// every write must be copied back: the front-end installs a hook, and the storage
// layer hands it each file right after writing it (the save, the settings store, the
// analytics file). The hook reports its own failures in the log.
#include <filesystem>
#include <functional>

namespace engine {

using PersistHook = std::function<void(const std::filesystem::path& written)>;

// Installs the hook for the whole process (there is one platform); null removes it.
void SetPersistHook(PersistHook hook);
// Hands a file just written to the hook; nothing without one.
void PersistWrittenFile(const std::filesystem::path& written);

}  // namespace engine
