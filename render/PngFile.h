#pragma once
// Writing frames as PNG files.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace render {

// RGBA pixels, top row first. False with `error` when the file cannot be written.
bool WritePng(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string& error);

}  // namespace render
