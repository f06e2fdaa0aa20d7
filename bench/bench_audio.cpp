// The mixer's cost: 32 voices mixed into one 10 ms block (441 samples at 44.1 kHz),
// with the heap allocations made while mixing counted (there should be none). The
// budget for sound is 2 % of one core: 200 us of work per 10 ms block.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/CountingAllocator.h"
#include "engine/audio/internal/Mixer.h"
#include "engine/audio/Synth.h"

namespace {

constexpr int kBlock = engine::audio::kSampleRate / 100;

void BM_Mix32Voices(benchmark::State& state) {
  engine::audio::SynthParams params;
  params.sustain = 2.0f;
  params.decay = 1.0f;
  const engine::audio::SoundBuffer sound{"long", engine::audio::Render(params)};
  engine::audio::MusicParams musicParams;
  musicParams.tracks.push_back({{}, 1.0f, {60, 64, 67, 72}});
  const engine::audio::SoundBuffer music{"loop", engine::audio::Render(musicParams)};
  engine::audio::Mixer mixer;
  std::vector<float> out(kBlock);
  const auto voices = static_cast<int>(state.range(0));
  const auto restart = [&] {
    mixer.StopAll();
    for (int i = 0; i < voices; ++i) mixer.Play(sound, 0.5f, 0.5f + 0.05f * static_cast<float>(i));
    mixer.PlayMusic(music, 0.5f, 0.5f);
  };
  restart();
  std::size_t allocations = 0;
  std::int64_t blocks = 0;
  for (auto _ : state) {
    if (mixer.ActiveVoices() < voices) {
      state.PauseTiming();
      restart();
      state.ResumeTiming();
    }
    const std::size_t before = Allocations();
    mixer.Mix(out.data(), kBlock);
    allocations += Allocations() - before;
    benchmark::DoNotOptimize(out.data());
    ++blocks;
  }
  state.counters["allocs/block"] = blocks ? static_cast<double>(allocations) / static_cast<double>(blocks) : 0.0;
  state.counters["voices"] = voices;
  // Share of one core: the time per block over the block's 10 ms.
  state.counters["core_share_%"] = benchmark::Counter(static_cast<double>(blocks) / 10000.0,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Mix32Voices)->Arg(32)->Arg(48);

void BM_RenderContentSound(benchmark::State& state) {
  engine::audio::SynthParams params;  // a typical effect: 0.3 s with a filter and vibrato
  params.sustain = 0.1f;
  params.decay = 0.2f;
  params.lowPass = 3000;
  params.vibratoDepth = 0.5f;
  params.vibratoRate = 8;
  for (auto _ : state) benchmark::DoNotOptimize(engine::audio::Render(params));
}
BENCHMARK(BM_RenderContentSound)->Unit(benchmark::kMillisecond);

}  // namespace
