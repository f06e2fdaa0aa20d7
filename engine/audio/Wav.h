#pragma once
// WAV files: 16-bit mono PCM, for designers listening to a rendered sound.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine::audio {

// The bytes of a WAV file holding `samples` at `sampleRate`.
std::string EncodeWav(const std::vector<std::int16_t>& samples, int sampleRate);
// Writes the file; false when it cannot be written.
bool WriteWav(const std::filesystem::path& path, const std::vector<std::int16_t>& samples, int sampleRate);

}  // namespace engine::audio
