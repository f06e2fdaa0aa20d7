#pragma once
// Faults that hit a data folder while a game runs, for tables of cases: the data
// folder is "<parent>/data", and the parent belongs to the test.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>

#include "tests/engine/FullStorage.h"

namespace testing_support {

struct DataFolderFault {
  const char* name;
  const char* cause;      // a part of the reason the error gives
  bool needsPermissions;  // permissions stop nothing as root
  // Makes the fault on `folder`; it lasts while the result lives.
  std::shared_ptr<void> (*make)(const std::filesystem::path& folder);
};
inline void PrintTo(const DataFolderFault& fault, std::ostream* out) { *out << fault.name; }

inline const DataFolderFault kDataFolderFaults[] = {
    {"ParentMadeUnreadable", "Permission denied", true,
     [](const std::filesystem::path& folder) -> std::shared_ptr<void> {
       const std::filesystem::path parent = folder.parent_path();
       ::chmod(parent.c_str(), 0);
       return {nullptr, [parent](void*) { ::chmod(parent.c_str(), 0755); }};
     }},
    {"FolderRemoved", "no folder", false,
     [](const std::filesystem::path& folder) -> std::shared_ptr<void> {
       std::filesystem::remove_all(folder);
       return nullptr;
     }},
    {"FolderReplacedByAFile", "is not a folder", false,
     [](const std::filesystem::path& folder) -> std::shared_ptr<void> {
       std::filesystem::remove_all(folder);
       std::ofstream(folder) << "not a folder";
       return nullptr;
     }},
    {"FullDisk", "File too large", false,
     [](const std::filesystem::path&) -> std::shared_ptr<void> { return std::make_shared<FullStorage>(); }},
};

}  // namespace testing_support
