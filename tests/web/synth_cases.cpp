// Every sound and music loop of the shipped sound bank, rendered, one line each:
// name, samples, checksum. Built for the desktop and for the web; scripts/web-test.sh
// compares the two outputs, so both builds play the same samples.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/audio/SoundBank.h"
#include "engine/audio/Synth.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: synth_cases content/Audio/Sounds.json\n");
    return 2;
  }
  std::ifstream file(argv[1]);
  std::stringstream text;
  text << file.rdbuf();
  const auto bank = engine::Json::parse(text.str(), nullptr, true, true);
  for (const auto& entry : bank.at("fields").at("sounds")) {
    const auto sound = entry.get<engine::audio::SoundDesc>();
    const auto samples = engine::audio::Render(sound.params);
    std::printf("sound %s %zu %u\n", sound.name.c_str(), samples.size(), engine::audio::Checksum(samples));
  }
  for (const auto& entry : bank.at("fields").at("music")) {
    const auto music = entry.get<engine::audio::MusicDesc>();
    const auto samples = engine::audio::Render(music.params);
    std::printf("music %s %zu %u\n", music.name.c_str(), samples.size(), engine::audio::Checksum(samples));
  }
  return 0;
}
