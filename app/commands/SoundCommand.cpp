// ledgerdash sound: renders one sound or music loop of the content's sound bank to a
// WAV file, for designers to listen to while they tune its numbers.
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands/Commands.h"
#include "app/commands/CommonOptions.h"
#include "engine/Engine.h"
#include "engine/audio/SoundBank.h"
#include "engine/audio/Synth.h"
#include "engine/audio/Wav.h"
#include "engine/content/AssetStreaming.h"

namespace ledgerdash {

namespace {

constexpr OptionInfo kOutOption{"out", "FILE", "the WAV file to write (16-bit mono, 44100 Hz)"};
constexpr OptionInfo kListOption{"list", "", "list the bank's sounds and music loops instead"};
constexpr OptionInfo kOptions[] = {kOutOption, kListOption, kContentOption, kHelpOption};

constexpr std::string_view kUsage =
    "usage: ledgerdash sound NAME --out FILE.wav [--content DIR]\n"
    "       ledgerdash sound --list [--content DIR]\n";

}  // namespace

// The sound name is a bare first word, taken off before the options are parsed, so it has to come
// ahead of them: in "--out a.wav NAME" the first word starts with "--" and name stays empty.
int RunSound(std::span<const char* const> args) {
  std::string name;
  if (!args.empty() && !std::string_view(args[0]).starts_with("--")) {
    name = args[0];
    args = args.subspan(1);
  }
  const Options options = Options::Parse(args, kOptions);
  const bool wantsList = options.Has("list");
  std::string error = options.error();
  // A parse error is kept over these checks. --help and --list need neither a name nor --out;
  // otherwise a missing name is reported before a missing file.
  if (error.empty() && !options.Has("help") && !wantsList && (name.empty() || !options.Has("out"))) {
    error = name.empty() ? "name a sound (ledgerdash sound --list shows them)" : "--out FILE is needed";
  }
  if (!error.empty() || options.Has("help")) {
    if (!error.empty()) PrintError("sound", error);
    (options.Has("help") ? std::cout : std::cerr) << kUsage << DescribeOptions(kOptions);
    return options.Has("help") ? kExitOk : kExitUsage;
  }

  // Declared ahead of the handle and the bank, so both are released before the engine is
  // destroyed.
  engine::Engine engine({.dataFolder = {}, .seed = 1, .logToStderr = false});
  engine::AssetStreaming& streaming = engine::AssetStreaming::Current();
  streaming.SetContentFolder(ContentFolderOf(options));
  auto handle = streaming.LoadAsset<engine::audio::SoundBank>(engine::audio::SoundBank::AssetKey);
  // The load is waited for by running the engine. RunUntil may come back with it still pending, so
  // the check below tests isDone() before it reads the handle's error or result.
  engine.RunUntil([&] { return handle.isDone(); }, 600, 1.0f / 60.0f);
  if (!handle.isDone() || handle.failed()) {
    PrintError("sound", handle.isDone() ? handle.error() : "the sound bank did not load");
    return kExitFault;
  }
  const std::shared_ptr<engine::audio::SoundBank> bank = handle.Result();

  // The list wins when a name was given too: the name is ignored and no file is written.
  if (wantsList) {
    // The length is turned from samples into milliseconds: 22050 samples at 44100 per second are
    // 22050 * 1000 / 44100 = 500 ms.
    for (const auto& s : bank->sounds) {
      std::cout << "sound  " << s.name << "  "
                << engine::audio::RenderLength(s.params) * 1000 / engine::audio::kSampleRate << " ms\n";
    }
    for (const auto& m : bank->music)
      std::cout << "music  " << m.name << "  " << engine::audio::LoopSeconds(m.params) << " s loop\n";
    return kExitOk;
  }

  std::vector<std::int16_t> samples;
  // Sounds are searched first, so a sound hides a music loop of the same name.
  if (const auto* params = bank->FindParams(name)) {
    samples = engine::audio::Render(*params);
  } else if (const auto* music = bank->FindMusicParams(name)) {
    samples = engine::audio::Render(*music);
  } else {
    PrintError("sound", "no sound or music named \"" + name + "\" in " +
                            std::string(engine::audio::SoundBank::AssetKey) + " (ledgerdash sound --list shows them)");
    return kExitFault;
  }
  // The option is present here: without --out the argument check above has already returned.
  const std::string out = *options.Value("out");
  if (!engine::audio::WriteWav(out, samples, engine::audio::kSampleRate)) {
    PrintError("sound", "cannot write " + out);
    return kExitUsage;
  }
  std::cout << "wrote " << out << ": " << samples.size() << " samples, "
            << static_cast<double>(samples.size()) / engine::audio::kSampleRate << " s, checksum "
            << engine::audio::Checksum(samples) << '\n';
  return kExitOk;
}

}  // namespace ledgerdash
