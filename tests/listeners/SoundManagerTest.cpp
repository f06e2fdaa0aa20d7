// The game's sounds: each moment of a level (built in code, played with steering)
// reaches the trace as its cue's sound; the settings silence sounds, music and
// haptics and outlast a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/content/AssetStreaming.h"
#include "engine/device/KeyValueStore.h"
#include "engine/ui/Button.h"
#include "feedback/FeedbackSettings.h"
#include "feedback/GameMoments.h"
#include "feedback/HapticManager.h"
#include "listeners/SoundManager.h"
#include "tests/runner/RunnerFixture.h"

namespace DefaultNamespace {
// Checks how moments of the game become sounds, music and haptics, by raising them or playing a
// level and reading the trace. A moment is looked up in the cue table, its cue names a sound of
// the bank, and the sound played appears as a "sound" record. SoundManagerTest hands in a made-up
// table whose sounds bear the moments' names, so a record tells which moment was heard; Init has
// to run before Use. ShippedSoundsTest loads the real table and bank instead and checks the
// samples and the links between them. The settings test opens two engines in turn on one folder.
struct SoundManagerTestAccess {
  static void Init() { SoundManager::Init(); }
};
}  // namespace DefaultNamespace

namespace {

using DefaultNamespace::FeedbackSetting;
using DefaultNamespace::FeedbackSettings;
using DefaultNamespace::GameMoment;
using DefaultNamespace::GameMoments;
using DefaultNamespace::SoundManager;
using runner_testing::RunnerLevel;

// Cues that play, for every moment, a sound named after it.
std::shared_ptr<DefaultNamespace::SoundCues> CuesNamedAfterMoments() {
  auto cues = std::make_shared<DefaultNamespace::SoundCues>();
  cues->music = "Loop";
  // Cues are pushed in the order of the enum's values, so a moment's value is also its index in
  // the table; the streak test relies on this to find the cues it changes.
  for (int i = 0; i < DefaultNamespace::kGameMomentCount; ++i) {
    DefaultNamespace::SoundCue cue;
    cue.moment = static_cast<GameMoment>(i);
    cue.sound = std::string(ToString(cue.moment));
    cues->cues.push_back(cue);
  }
  return cues;
}

// Makes one very short sound for each cue, under the name the cue asks for, so each lookup from
// the table finds its sound.
std::shared_ptr<engine::audio::SoundBank> BankFor(const DefaultNamespace::SoundCues& cues) {
  auto bank = std::make_shared<engine::audio::SoundBank>();
  for (const auto& cue : cues.cues) {
    engine::audio::SynthParams blip;
    blip.sustain = 0.005f;
    blip.decay = 0.005f;
    bank->sounds.push_back({cue.sound, blip});
  }
  // The name has to match the `music` that CuesNamedAfterMoments sets, or the loop would not be
  // found.
  bank->music.push_back({"Loop", {}});
  bank->music.back().params.tracks.push_back({{}, 1.0f, {60}});
  return bank;
}

class SoundManagerTest : public runner_testing::RunnerFixture {
 protected:
  // The base has to set up the engine first. Use comes after Init, so the made-up table and bank
  // are the ones in force when the test begins.
  void SetUp() override {
    RunnerFixture::SetUp();
    DefaultNamespace::SoundManagerTestAccess::Init();
    cues = CuesNamedAfterMoments();
    SoundManager::Use(cues, BankFor(*cues));
  }

  // Builds the level and lets the game hear that it is active.
  void BuildAndActivate() {
    Build();
    LoadLevel("Level1");
  }
  // Each leg steers towards x until the runner has come as far as z. The finger is then released,
  // the run goes on until there is a result, and four more seconds of frames catch the sounds of
  // the ending. A failed assertion here leaves only this helper; the calling test goes on with its
  // checks.
  void Play(const std::vector<std::pair<float, float>>& legs) {
    BuildAndActivate();
    Start();
    for (const auto& [x, z] : legs) SteerUntil(x, z);
    ReleaseFinger();
    ASSERT_TRUE(engine.RunUntil([&] { return !Results().empty(); }, 60 * 30, kStep));
    Frames(60 * 4);
  }
  // Names come in the order they were played. Clearing `records` beforehand limits this, and Count
  // with it, to what follows.
  [[nodiscard]] std::vector<std::string> Sounds() const {
    std::vector<std::string> names;
    for (const auto& r : Records("sound")) names.push_back(r["name"].get<std::string>());
    return names;
  }
  [[nodiscard]] int Count(const std::string& name) const {
    const auto names = Sounds();
    return static_cast<int>(std::count(names.begin(), names.end(), name));
  }

  // Kept so that a test can change single cues and hand the table to Use again.
  std::shared_ptr<DefaultNamespace::SoundCues> cues;
};

struct RouteSounds {
  const char* name;
  std::vector<std::pair<float, float>> legs;
  // Moments heard, in this order (others may come between them).
  std::vector<std::string> inOrder;
  // Moments never heard on this route.
  std::vector<std::string> never;
};

class SoundRouteTest : public SoundManagerTest, public ::testing::WithParamInterface<RouteSounds> {};

TEST_P(SoundRouteTest, EachMomentOfTheRoutePlaysItsCue) {
  const RouteSounds& route = GetParam();
  Play(route.legs);
  const auto heard = Sounds();
  // Looks for `inOrder` as a subsequence: each search starts just behind the last match, so other
  // sounds may lie between. The step past the match makes three "MoneyPickup" entries need three
  // separate sounds.
  auto at = heard.begin();
  for (const std::string& moment : route.inOrder) {
    at = std::find(at, heard.end(), moment);
    ASSERT_NE(at, heard.end()) << moment << " missing or out of order; heard: " << testing::PrintToString(heard);
    ++at;
  }
  for (const std::string& moment : route.never) EXPECT_EQ(Count(moment), 0) << moment;
  // One of each that happens once a level.
  for (const char* once : {"TapToStart", "LevelStart", "FinishLine", "StairsLanding"})
    EXPECT_EQ(Count(once), 1) << once;
}

// The mixed routes follow from where they turn. Turning right at 47 comes just after the confining
// debt at 45, so the pickups at 60 and the bonus at 75 are still met. Turning left at 68 comes
// after the right side's bonus and pickups, and leaves the collectable debt at 75.
INSTANTIATE_TEST_SUITE_P(Routes, SoundRouteTest,
                         ::testing::Values(
                             // Right: the collectable bonus at 45, three pickups at 60, the continuous bonus at 75.
                             RouteSounds{
                                 "RightAllTheWay",
                                 {{RunnerLevel::kRight, 119}},
                                 {"TapToStart", "LevelStart", "StairsStep", "StairsLanding", "Bonus", "MoneyPickup",
                                  "MoneyPickup", "MoneyPickup", "Bonus", "FinishLine", "EndingSuccess", "CountUp"},
                                 {"DebtHit", "DebtCollectable", "EndingFight", "EndingJail", "EndingHang"}},
                             // Left: the confining debt at 45, the continuous debt at 60, the collectable debt at 75.
                             RouteSounds{"LeftAllTheWay",
                                         {{RunnerLevel::kLeft, 119}},
                                         {"TapToStart", "LevelStart", "StairsLanding", "DebtHit", "DebtHit",
                                          "DebtCollectable", "FinishLine", "EndingHang"},
                                         {"Bonus", "MoneyPickup", "EndingSuccess"}},
                             RouteSounds{"LeftThenRightIsJailed",
                                         {{RunnerLevel::kLeft, 47}, {RunnerLevel::kRight, 119}},
                                         {"DebtHit", "FinishLine", "EndingJail"},
                                         {"EndingHang", "EndingSuccess", "EndingFight"}},
                             RouteSounds{"RightThenLeftFights",
                                         {{RunnerLevel::kRight, 68}, {RunnerLevel::kLeft, 119}},
                                         {"MoneyPickup", "FinishLine", "EndingFight"},
                                         {"EndingHang", "EndingSuccess", "EndingJail"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundManagerTest, APickupStreakClimbsInPitchAndATickRateHoldsBackEveryFrameMoments) {
  DefaultNamespace::SoundCue& coin = cues->cues[static_cast<std::size_t>(GameMoment::MoneyPickup)];
  // The step is in octaves, here one semitone: the pitch is 2^(n/12) for the n-th repeat, with n
  // held at 2. That gives 1, 1.059463, 1.122462 and 1.122462 again.
  coin.pitchStep = 1.0f / 12.0f;
  coin.streakWindow = 0.5f;
  coin.streakMax = 2;
  cues->cues[static_cast<std::size_t>(GameMoment::CountUp)].minInterval = 0.1f;
  // The table is handed over again after the changes, with a bank made to match.
  SoundManager::Use(cues, BankFor(*cues));

  // Raises are 0.1 s apart, well inside the window of 0.5 s. After the last of them 6 + 60 frames
  // pass, or 1.1 s, so the fifth pickup starts again at pitch 1.
  for (int i = 0; i < 4; ++i) {
    GameMoments::Raise(GameMoment::MoneyPickup);
    Frames(6);  // 0.1 s
  }
  Frames(60);  // the streak is over
  GameMoments::Raise(GameMoment::MoneyPickup);
  std::vector<float> pitches;
  for (const auto& r : Records("sound")) pitches.push_back(r["pitch"].get<float>());
  ASSERT_EQ(pitches.size(), 5u);
  EXPECT_FLOAT_EQ(pitches[0], 1.0f);
  EXPECT_NEAR(pitches[1], 1.059463f, 1e-5);
  EXPECT_NEAR(pitches[2], 1.122462f, 1e-5);
  EXPECT_NEAR(pitches[3], 1.122462f, 1e-5);  // at most two steps
  EXPECT_FLOAT_EQ(pitches[4], 1.0f);

  records.clear();
  for (int i = 0; i < 30; ++i) {  // every frame for half a second
    GameMoments::Raise(GameMoment::CountUp);
    Frames(1);
  }
  // With 0.1 s between sounds, one raise in six gets through: those of frames 0, 6, 12, 18 and 24
  // out of the 30.
  EXPECT_EQ(Count("CountUp"), 5);
}

TEST_F(SoundManagerTest, AButtonIsHeardAsItsClickCue) {
  struct Case {
    const char* name;
    const char* clickCue;  // nullptr: the default
    std::vector<std::string> heard;
    bool warns;
  };
  const Case cases[] = {
      {"the default clicks", nullptr, {"Button"}, false},
      {"another moment", "StarPop", {"StarPop"}, false},
      {"empty is silent", "", {}, false},
      {"an unknown name is silent and warned of", "Clack", {}, true},
  };
  BuildAndActivate();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& button = level.controller->object().AddComponent<engine::ui::Button>();
    // nullptr leaves the button's own default in place, while an empty string is assigned and
    // means silence.
    if (c.clickCue) button.clickCue = c.clickCue;
    records.clear();
    // A new capture for each case, so the count of warnings below covers this click alone.
    const engine::LogCapture log;
    button.Click();
    EXPECT_EQ(Sounds(), c.heard);
    // The message with "Clack" is looked for in each case and expected only in the last; the count
    // then rules out warnings with another text.
    EXPECT_EQ(log.Contains(engine::LogLevel::Warning,
                           "Button on \"" + button.object().name() + "\" has an unknown clickCue \"Clack\""),
              c.warns);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), c.warns ? 1 : 0);
  }
}

TEST_F(SoundManagerTest, ATapToStartWithoutAClickCueIsHeardOnceAsTheStart) {
  BuildAndActivate();
  auto& startButton = level.tapToStart->AddComponent<engine::ui::Button>();
  startButton.target = level.controller;
  startButton.method = "TappedToStart";
  // With the default cue the click would add a "Button" sound of its own. Left empty, what is
  // heard comes from TappedToStart, which the button calls by name on its target.
  startButton.clickCue = "";
  records.clear();
  startButton.Click();
  Frames(1);
  EXPECT_EQ(Sounds(), std::vector<std::string>({"TapToStart", "LevelStart"}));
}

TEST_F(SoundManagerTest, SettingsOffSilenceSoundsMusicAndHaptics) {
  struct Case {
    FeedbackSetting off;
    const char* kind;  // the records that stop
  };
  for (const Case& c : {Case{FeedbackSetting::Sound, "sound"}, Case{FeedbackSetting::Music, "music"},
                        Case{FeedbackSetting::Haptics, "haptic"}}) {
    SCOPED_TRACE(c.kind);
    // The case before left one setting off, so all three are switched on again first.
    FeedbackSettings::Set(FeedbackSetting::Sound, true);
    FeedbackSettings::Set(FeedbackSetting::Music, true);
    FeedbackSettings::Set(FeedbackSetting::Haptics, true);
    // Switching music on starts the loop by itself, as the end of this test shows. It is stopped
    // here and the records cleared below, so a "music" record has to come from StartMusic.
    engine::audio::StopMusic(0);
    FeedbackSettings::Set(c.off, false);
    records.clear();
    SoundManager::StartMusic();
    GameMoments::Raise(GameMoment::MoneyPickup);
    DefaultNamespace::HapticManager::Play(DefaultNamespace::HapticKind::MediumImpact);
    for (const char* kind : {"sound", "music", "haptic"}) {
      // Works both ways: the kind switched off must have no records and the other two must have
      // some. The conversion to std::string makes this compare the text and not the pointers.
      EXPECT_EQ(Records(kind).empty(), std::string(kind) == c.kind) << kind;
    }
  }
  // Music switched back on starts the loop again; switched off it stops.
  FeedbackSettings::Set(FeedbackSetting::Music, false);
  // Drops what switching off may have recorded, leaving just the play and the stop that follow.
  records.clear();
  FeedbackSettings::Set(FeedbackSetting::Music, true);
  FeedbackSettings::Set(FeedbackSetting::Music, false);
  const auto music = Records("music");
  ASSERT_EQ(music.size(), 2u);
  EXPECT_EQ(music[0]["op"], "play");
  EXPECT_EQ(music[1]["op"], "stop");
}

TEST_F(SoundManagerTest, TheWholeLevelIsSilentWithSoundOff) {
  // Switched off before the level is built, so the start is covered too. The haptic records show
  // that the moments still happened.
  FeedbackSettings::Set(FeedbackSetting::Sound, false);
  Play({{RunnerLevel::kRight, 119}});
  EXPECT_TRUE(Records("sound").empty());
  EXPECT_FALSE(Records("haptic").empty());
}

TEST(FeedbackSettingsTest, SettingsOutlastARestartAndDefaultToOn) {
  // Declared ahead of both engines, so the folder is still there when the second one closes.
  testing_support::TempFolder folder;
  {
    // The inner block destroys this engine before the second opens the same folder, so the values
    // must come from what was stored. Music is never set, which shows that its default holds after
    // a restart.
    engine::Engine first({.dataFolder = folder.path(), .logToStderr = false});
    EXPECT_TRUE(FeedbackSettings::IsOn(FeedbackSetting::Sound));
    EXPECT_TRUE(FeedbackSettings::IsOn(FeedbackSetting::Music));
    EXPECT_TRUE(FeedbackSettings::IsOn(FeedbackSetting::Haptics));
    FeedbackSettings::Set(FeedbackSetting::Sound, false);
    FeedbackSettings::Toggle(FeedbackSetting::Haptics);
  }
  engine::Engine second({.dataFolder = folder.path(), .logToStderr = false});
  EXPECT_FALSE(FeedbackSettings::IsOn(FeedbackSetting::Sound));
  EXPECT_TRUE(FeedbackSettings::IsOn(FeedbackSetting::Music));
  EXPECT_FALSE(FeedbackSettings::IsOn(FeedbackSetting::Haptics));
  // The fallback is 1, so a result of 0 can only be a stored value.
  EXPECT_EQ(second.keyValueStore().GetInt("Sound", 1), 0);
  EXPECT_EQ(second.keyValueStore().GetInt("Haptics", 1), 0);
}

}  // namespace

namespace {

// The shipped cue table and sound bank, loaded as the game loads them.
class ShippedSoundsTest : public testing_support::EngineFixture {
 protected:
  // Loads in two steps, because the key of the bank is a field of the cue table. Each load needs
  // the engine to run until its handle is done. A fatal failure in SetUp keeps the test body from
  // running.
  void SetUp() override {
    EngineFixture::SetUp();
    engine::AssetStreaming& streaming = engine::AssetStreaming::Current();
    streaming.SetContentFolder(std::filesystem::path(LEDGER_SOURCE_DIR) / "content");
    auto cuesHandle = streaming.LoadAsset<DefaultNamespace::SoundCues>(DefaultNamespace::SoundCues::AssetKey);
    ASSERT_TRUE(engine.RunUntil([&] { return cuesHandle.isDone(); }, 60, kStep));
    ASSERT_FALSE(cuesHandle.failed()) << cuesHandle.error();
    cues = cuesHandle.Result();
    auto bankHandle = streaming.LoadAsset<engine::audio::SoundBank>(cues->bank);
    ASSERT_TRUE(engine.RunUntil([&] { return bankHandle.isDone(); }, 60, kStep));
    ASSERT_FALSE(bankHandle.failed()) << bankHandle.error();
    bank = bankHandle.Result();
    // The sounds have to be built before the tests can look at their samples.
    bank->Build();
  }

  std::shared_ptr<const DefaultNamespace::SoundCues> cues;
  std::shared_ptr<engine::audio::SoundBank> bank;
};

// Level in dBFS of the loudest sample between two sample indices.
double PeakDb(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
  int peak = 0;
  // The range leaves out `to` and is cut off at the end of the samples. Widening to int before abs
  // matters for -32768, whose magnitude does not fit in 16 bits.
  for (std::size_t i = from; i < std::min(to, samples.size()); ++i) peak = std::max(peak, std::abs(int{samples[i]}));
  // Full scale is 0 dB and half of it, 16384, about -6 dB. Silence gets -120, since the logarithm
  // of zero would be minus infinity.
  return peak == 0 ? -120.0 : 20.0 * std::log10(peak / 32768.0);
}

// The average as a share of full scale, 0 for no samples. The limit of 0.005 used below is about
// 164 steps of the 16-bit range.
double Mean(const std::vector<std::int16_t>& samples) {
  double sum = 0;
  for (const std::int16_t v : samples) sum += v;
  return samples.empty() ? 0.0 : sum / static_cast<double>(samples.size()) / 32768.0;
}

TEST_F(ShippedSoundsTest, NoSoundClipsLeansOffCentreOrClicksAtItsEnds) {
  ASSERT_TRUE(bank);
  const std::size_t ms = engine::audio::kSampleRate / 1000;
  for (const auto& desc : bank->sounds) {
    const auto* sound = bank->FindSound(desc.name);
    ASSERT_NE(sound, nullptr) << desc.name;
    const auto& s = sound->samples;
    // Longer than two milliseconds, so the first and last windows do not overlap and `s.size() -
    // ms` cannot wrap below zero.
    ASSERT_GT(s.size(), 2 * ms) << desc.name;
    // A peak of -1 dB is a sample of about 29204; the limit of -40 dB at the ends is about 327.
    EXPECT_LE(PeakDb(s, 0, s.size()), -1.0) << desc.name;
    EXPECT_LE(std::abs(Mean(s)), 0.005) << desc.name;
    EXPECT_LT(PeakDb(s, 0, ms), -40.0) << desc.name << ": the first millisecond";
    EXPECT_LT(PeakDb(s, s.size() - ms, s.size()), -40.0) << desc.name << ": the last millisecond";
  }
  // Loops are held to the peak and the mean only, not to quiet ends.
  for (const auto& desc : bank->music) {
    const auto* loop = bank->FindMusic(desc.name);
    ASSERT_NE(loop, nullptr) << desc.name;
    EXPECT_LE(PeakDb(loop->samples, 0, loop->samples.size()), -1.0) << desc.name;
    EXPECT_LE(std::abs(Mean(loop->samples)), 0.005) << desc.name;
  }
}

TEST_F(ShippedSoundsTest, EveryMomentHasACueAndEveryCueASoundOfTheBank) {
  ASSERT_TRUE(cues && bank);

  // Starts from the moments, as a moment without a cue would go unnoticed in the loop over the
  // cues below.
  for (int i = 0; i < DefaultNamespace::kGameMomentCount; ++i) {
    const auto moment = static_cast<GameMoment>(i);
    const bool cued =
        std::any_of(cues->cues.begin(), cues->cues.end(), [&](const auto& c) { return c.moment == moment; });
    EXPECT_TRUE(cued) << ToString(moment) << " has no cue";
  }
  for (const auto& cue : cues->cues) {
    const auto* sound = bank->FindSound(cue.sound);
    // Fatal, because the next check reads through the pointer.
    ASSERT_NE(sound, nullptr) << ToString(cue.moment) << ": no sound \"" << cue.sound << "\"";
    // Short enough for a moment: no effect rings for longer than two seconds.
    EXPECT_LE(sound->samples.size(), 2u * engine::audio::kSampleRate) << cue.sound;
  }
  ASSERT_NE(bank->FindMusic(cues->music), nullptr) << cues->music;
  // The loop has to be longer than four seconds, counted in samples as for the effects above.
  EXPECT_GT(bank->FindMusic(cues->music)->samples.size(), 4u * engine::audio::kSampleRate);
}

}  // namespace
