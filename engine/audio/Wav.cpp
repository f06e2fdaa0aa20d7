/*
 * Builds a whole WAV file in memory, a 44-byte header and then the samples, and writes it to disk
 * in one call.
 */
#include "engine/audio/Wav.h"

#include <fstream>

namespace engine::audio {

namespace {
// Appends the low `bytes` bytes of `value`, lowest first whatever the host's byte order: 0x1234 in
// two bytes becomes 0x34, 0x12.
void Put(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
}  // namespace

std::string EncodeWav(const std::vector<std::int16_t>& samples, int sampleRate) {
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::string out;
  out.reserve(44 + dataBytes);
  out += "RIFF";
  // This size leaves out the tag and the field itself, 8 bytes: two samples give 40 in a 48-byte
  // file.
  Put(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  Put(out, 16, 4);  // format chunk size
  Put(out, 1, 2);   // PCM
  Put(out, 1, 2);   // mono
  Put(out, static_cast<std::uint32_t>(sampleRate), 4);
  Put(out, static_cast<std::uint32_t>(sampleRate) * 2, 4);  // bytes per second
  Put(out, 2, 2);                                           // bytes per frame
  Put(out, 16, 2);                                          // bits per sample
  out += "data";
  Put(out, dataBytes, 4);
  for (const std::int16_t s : samples) Put(out, static_cast<std::uint16_t>(s), 2);
  return out;
}

bool WriteWav(const std::filesystem::path& path, const std::vector<std::int16_t>& samples, int sampleRate) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  const std::string bytes = EncodeWav(samples, sampleRate);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing here lets a late write failure reach the result.
  return static_cast<bool>(file.flush());
}

}  // namespace engine::audio
