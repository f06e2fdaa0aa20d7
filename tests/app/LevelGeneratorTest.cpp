// The level generator: the same seed gives the same file, every kept level is proven
// by the autopilots, a level that cannot reach the four endings is refused with the
// reason, the layout keeps the level rules, and the shipped generated levels get
// harder with their number.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/generate/Difficulty.h"
#include "app/generate/LayoutGrammar.h"
#include "app/generate/LevelGenerator.h"
#include "app/generate/LevelProver.h"
#include "app/generate/SceneWriter.h"

namespace {

using ledgerdash::LevelGenerator;
using ledgerdash::LevelPlan;
using ledgerdash::LevelProver;
using ledgerdash::PilotResult;

const std::filesystem::path kShipped = std::filesystem::path(LEDGER_SOURCE_DIR) / "content";

std::string Drawn(std::uint64_t seed, double difficulty) {
  return ledgerdash::WriteScene(LevelGenerator::Draw(seed, 0, difficulty));
}

TEST(LevelGeneratorTest, TheSameSeedGivesTheSameBytesAndAnotherSeedAnotherFile) {
  EXPECT_EQ(Drawn(7, 0.5), Drawn(7, 0.5));
  EXPECT_NE(Drawn(7, 0.5), Drawn(8, 0.5));
  EXPECT_NE(Drawn(7, 0.5), Drawn(7, 0.6));
  EXPECT_NE(ledgerdash::WriteScene(LevelGenerator::Draw(7, 0, 0.5)),
            ledgerdash::WriteScene(LevelGenerator::Draw(7, 1, 0.5)));
}

TEST(LevelGeneratorTest, ConsecutiveSeedsDifferInTheirSequenceOfSections) {
  std::set<std::vector<ledgerdash::Challenge>> sequences;
  for (std::uint64_t seed = 1; seed <= 10; ++seed) {
    std::vector<ledgerdash::Challenge> sequence;
    for (const auto& s : LevelGenerator::Draw(seed, 0, 0.5).sections) sequence.push_back(s.challenge);
    sequences.insert(sequence);
  }
  EXPECT_GE(sequences.size(), 9u);
}

// The difficulty makes a level faster, denser and dearer, and narrows the winning margin.
TEST(LevelGeneratorTest, DifficultyRaisesSpeedBillsAndChoicesAndLowersTheMargin) {
  const auto gentle = ledgerdash::SettingsFor(0);
  const auto middle = ledgerdash::SettingsFor(0.5);
  const auto hard = ledgerdash::SettingsFor(1);
  EXPECT_LT(gentle.moveSpeed, middle.moveSpeed);
  EXPECT_LT(middle.moveSpeed, hard.moveSpeed);
  EXPECT_LT(gentle.debtAmount, hard.debtAmount);
  EXPECT_LT(gentle.sections, hard.sections);
  EXPECT_LT(gentle.choices, hard.choices);
  EXPECT_LT(gentle.flights, hard.flights);
  EXPECT_LT(gentle.twoLaneDebtShare, hard.twoLaneDebtShare);
  EXPECT_GT(gentle.gap, hard.gap);
  EXPECT_GT(gentle.targetMargin, middle.targetMargin);
  EXPECT_GT(middle.targetMargin, hard.targetMargin);
  EXPECT_GT(hard.targetMargin, 0);
  // Outside [0, 1] the ends apply.
  EXPECT_EQ(ledgerdash::SettingsFor(-3).targetMargin, gentle.targetMargin);
  EXPECT_EQ(ledgerdash::SettingsFor(7).targetMargin, hard.targetMargin);
}

// The layout of many seeds: turns within the slope limit, stairs on their exactly
// straight stretch, nothing on the finish straight, everything on the track's width,
// and the track ending on a straight run along +z at height 0.
TEST(LayoutGrammarTest, EveryDrawKeepsTheLayoutLimits) {
  using Limits = ledgerdash::GrammarLimits;
  for (const double difficulty : {0.0, 0.5, 1.0}) {
    for (std::uint64_t seed = 1; seed <= 25; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", difficulty " + std::to_string(difficulty));
      const LevelPlan plan = LevelGenerator::Draw(seed, 0, difficulty);
      ASSERT_GE(plan.points.size(), 4u);
      for (std::size_t i = 1; i < plan.points.size(); ++i) {
        const auto& a = plan.points[i - 1];
        const auto& b = plan.points[i];
        ASSERT_GT(b.z, a.z);
        EXPECT_LE(std::abs(b.x - a.x) / (b.z - a.z), Limits::kMaxSlope + 1e-4f) << "points " << i - 1 << ", " << i;
        EXPECT_LE(std::abs(b.x), Limits::kMaxSideways);
        EXPECT_EQ(b.y, 0);
      }
      const auto& last = plan.points.back();
      const auto& before = plan.points[plan.points.size() - 2];
      const auto& third = plan.points[plan.points.size() - 3];
      EXPECT_EQ(last.x, before.x);
      EXPECT_EQ(before.x, third.x);
      EXPECT_GE(last.z - third.z, Limits::kFinishLength);

      int stairs = 0;
      for (const auto& p : plan.placements) {
        EXPECT_LE(std::abs(p.offset), 1.6f + 1e-4f) << p.templateKey << " at " << p.distance;
        EXPECT_LE(p.distance, plan.trackLength - Limits::kFinishLength) << p.templateKey;
        if (p.templateKey != "Templates/Stairs") continue;
        ++stairs;
        const bool onFlat = std::any_of(plan.sections.begin(), plan.sections.end(), [&](const auto& s) {
          // The flight and its landing (13 units) stand on the exactly straight part.
          return s.shape == ledgerdash::TrackShape::StairsStraight && p.distance >= s.flatStart &&
                 p.distance + 13 <= s.flatEnd;
        });
        EXPECT_TRUE(onFlat) << "stairs at " << p.distance;
      }
      EXPECT_EQ(stairs, ledgerdash::SettingsFor(difficulty).flights);
    }
  }
}

// The same draws through `validate`'s own level rules: no finding, not even a warning.
TEST(LayoutGrammarTest, EveryDrawPassesTheLevelRules) {
  LevelProver prover(kShipped);
  ASSERT_TRUE(prover.ready()) << prover.error();
  for (const double difficulty : {0.0, 0.5, 1.0}) {
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
      EXPECT_EQ(prover.CheckRules(Drawn(seed, difficulty)), std::vector<std::string>{})
          << "seed " << seed << ", difficulty " << difficulty;
    }
  }
}

// Stairs moved onto the finish straight break a rule: the proof refuses the level with
// the rule's finding before anything is played.
TEST(LevelProofTest, ALevelThatBreaksARuleIsRefusedWithTheFinding) {
  LevelPlan plan = LevelGenerator::Draw(4, 0, 0.5);
  const auto stairs = std::find_if(plan.placements.begin(), plan.placements.end(),
                                   [](const auto& p) { return p.templateKey == "Templates/Stairs"; });
  ASSERT_NE(stairs, plan.placements.end());
  stairs->distance = plan.trackLength - 20;
  LevelProver prover(kShipped);
  ASSERT_TRUE(prover.ready()) << prover.error();
  const ledgerdash::Proof proof = prover.Prove(ledgerdash::WriteScene(plan));
  EXPECT_FALSE(proof.kept());
  EXPECT_TRUE(proof.results.empty());
  ASSERT_FALSE(proof.reasons.empty());
  for (const std::string& reason : proof.reasons) {
    EXPECT_THAT(reason, testing::StartsWith("validate: Scenes/GeneratorCandidate.json: ")) << reason;
  }
}

std::vector<PilotResult> Results(std::initializer_list<std::tuple<const char*, const char*, float, double>> rows) {
  std::vector<PilotResult> results;
  for (const auto& [pilot, ending, balance, time] : rows) {
    PilotResult r;
    r.pilot = pilot;
    if (std::string(ending) == "error") {
      r.error = "the level was not loaded from the splash";
    } else {
      r.outcome = ledgerdash::LevelOutcome{};
      r.outcome->ending = ending;
      r.outcome->balance = balance;
      r.outcome->playTime = time;
    }
    results.push_back(std::move(r));
  }
  return results;
}

TEST(LevelProofTest, TheVerdictNamesEveryFault) {
  struct Case {
    const char* name;
    std::vector<PilotResult> results;
    std::vector<std::string> reasons;
  };
  const std::vector<Case> cases{
      {"all four endings, seek-money wins, stay loses",
       Results({{"stay", "jail", -30000, 30},
                {"left", "fight", -9000, 30},
                {"right", "jail", -35000, 30},
                {"seek-money", "success", 9000, 31},
                {"seek-debt", "hang", -70000, 30}}),
       {}},
      {"no hang",
       Results({{"stay", "jail", -30000, 30},
                {"left", "fight", -9000, 30},
                {"right", "jail", -35000, 30},
                {"seek-money", "success", 9000, 31},
                {"seek-debt", "jail", -45000, 30}}),
       {"no autopilot reached hang"}},
      {"seek-money loses, stay wins",
       Results({{"stay", "success", 100, 30},
                {"left", "fight", -9000, 30},
                {"right", "jail", -35000, 30},
                {"seek-money", "fight", -10, 31},
                {"seek-debt", "hang", -70000, 30}}),
       {"stay won (success, 100)", "seek-money did not win (fight, -10)"}},
      {"too long and one that could not play",
       Results({{"stay", "jail", -30000, 30},
                {"left", "fight", -9000, 61},
                {"right", "error", 0, 0},
                {"seek-money", "success", 9000, 31},
                {"seek-debt", "hang", -70000, 30}}),
       {"left did not end within 60 s", "right could not play it: the level was not loaded from the splash"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LevelProver::Judge(c.results), c.reasons) << c.name;
  }
}

// A level without a single bill: nobody can lose by much, so it is refused.
TEST(LevelProofTest, ALevelWithoutDebtIsRefusedWithTheReason) {
  LevelPlan plan = LevelGenerator::Draw(3, 0, 0.5);
  std::erase_if(plan.placements, [](const auto& p) { return p.moneyCount && *p.moneyCount < 0; });
  plan.runner.startMoney = 0;
  LevelProver prover(kShipped);
  ASSERT_TRUE(prover.ready()) << prover.error();
  const ledgerdash::Proof proof = prover.Prove(ledgerdash::WriteScene(plan));
  EXPECT_FALSE(proof.kept());
  EXPECT_NE(std::find(proof.reasons.begin(), proof.reasons.end(), "no autopilot reached hang"), proof.reasons.end())
      << testing::PrintToString(proof.reasons);
  EXPECT_NE(std::find(proof.reasons.begin(), proof.reasons.end(), "no autopilot reached jail"), proof.reasons.end());
  ASSERT_EQ(proof.results.size(), 5u);
  for (const PilotResult& r : proof.results) EXPECT_TRUE(r.outcome) << r.pilot << ": " << r.error;
}

class ProvenLevelTest : public testing::TestWithParam<double> {};

// Every kept level, played again from its file, reaches the four endings with
// seek-money winning and stay losing; generating it again gives the same bytes.
TEST_P(ProvenLevelTest, KeptLevelsReachEveryEndingWhenPlayedAgain) {
  const double difficulty = GetParam();
  LevelProver prover(kShipped);
  ASSERT_TRUE(prover.ready()) << prover.error();
  LevelGenerator generator(prover);
  for (const std::uint64_t seed : {11u, 12u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::string error;
    const auto level = generator.Generate(seed, difficulty, error);
    ASSERT_TRUE(level) << error;
    const ledgerdash::Proof again = prover.Prove(level->text);
    EXPECT_TRUE(again.kept()) << testing::PrintToString(again.reasons);
    std::set<std::string> endings;
    for (const PilotResult& r : again.results) {
      ASSERT_TRUE(r.outcome) << r.pilot << ": " << r.error;
      endings.insert(r.outcome->ending);
      if (r.pilot == "seek-money") {
        EXPECT_EQ(r.outcome->ending, "success");
      }
      if (r.pilot == "stay") {
        EXPECT_NE(r.outcome->ending, "success");
      }
      EXPECT_LE(r.outcome->playTime, LevelProver::kMaxPlayTime);
    }
    EXPECT_EQ(endings, (std::set<std::string>{"success", "fight", "jail", "hang"}));
    // The margin lands near the one the difficulty asks for.
    const auto best = again.Best();
    ASSERT_TRUE(best);
    EXPECT_NEAR(best->first, ledgerdash::SettingsFor(difficulty).targetMargin, 3000);
    if (seed == 11) {
      const auto twice = generator.Generate(seed, difficulty, error);
      ASSERT_TRUE(twice) << error;
      EXPECT_EQ(twice->text, level->text);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Difficulties, ProvenLevelTest, testing::Values(0.0, 0.5, 1.0),
                         [](const testing::TestParamInfo<double>& info) {
                           return "D" + std::to_string(static_cast<int>(info.param * 100));
                         });

}  // namespace

namespace {

// The margin a shipped generated level notes in its header (what its proof found;
// CI makes the files again and compares, and `balance` plays them).
std::optional<double> NotedMargin(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string comments;
  for (std::string line; std::getline(in, line);) {
    const std::size_t at = line.find("//");
    if (at != std::string::npos) comments += line.substr(at + 2) + " ";
  }
  std::smatch match;
  if (!std::regex_search(comments, match, std::regex(R"(best margin\s+(-?\d+))"))) return std::nullopt;
  return std::stod(match[1]);
}

TEST(ShippedGeneratedLevelsTest, TheBestMarginFallsAsTheLevelNumberRises) {
  std::vector<double> margins;
  for (int number = 11; number <= 50; ++number) {
    const auto file = kShipped / "Scenes" / "Generated" / ("Level" + std::to_string(number) + ".json");
    const auto margin = NotedMargin(file);
    ASSERT_TRUE(margin) << file << " notes no margin";
    EXPECT_GT(*margin, 0) << file;
    margins.push_back(*margin);
  }
  for (std::size_t i = 1; i < margins.size(); ++i) {
    // Small steps back are allowed; over five levels it always falls.
    EXPECT_LE(margins[i], margins[i - 1] + 1500) << "level " << i + 11;
    if (i >= 5) {
      EXPECT_LT(margins[i], margins[i - 5]) << "level " << i + 11;
    }
  }
  EXPECT_GT(margins.front(), margins.back() + 15000);
}

// The catalogue plays the ten hand-made levels first, then the forty generated ones in
// their order.
TEST(ShippedGeneratedLevelsTest, TheCatalogueListsThemAfterTheHandMadeLevels) {
  std::ifstream in(kShipped / "SceneData.json");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> keys;
  const std::regex key(R"re("runtimeKey":\s*"([^"]+)")re");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), key); it != std::sregex_iterator(); ++it) {
    keys.push_back((*it)[1]);
  }
  ASSERT_EQ(keys.size(), 50u);
  EXPECT_EQ(keys[0], "Scenes/Tutorial1");
  EXPECT_EQ(keys[9], "Scenes/Level8");
  for (int number = 11; number <= 50; ++number) {
    EXPECT_EQ(keys[static_cast<std::size_t>(number - 1)], "Scenes/Generated/Level" + std::to_string(number));
  }
}

}  // namespace
