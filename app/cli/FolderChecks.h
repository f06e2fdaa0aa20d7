#pragma once
// The checks of the folders and files a command is given, before it starts.
#include <filesystem>
#include <string>

namespace ledgerdash {

// Checks that a folder exists (creating it when missing) and that files can be
// written in it; false with `error` naming the folder otherwise.
bool CheckWritableFolder(const std::filesystem::path& folder, std::string& error);
// Checks, without writing anything, that a file can be written at `path`: an existing
// file (or device) that may be written, or a new name in a folder that may be written;
// false with `error` saying why not.
bool CheckWritableFile(const std::filesystem::path& path, std::string& error);
// Checks that a content folder holds a build list; false with `error` otherwise.
bool CheckContentFolder(const std::filesystem::path& folder, std::string& error);

}  // namespace ledgerdash
