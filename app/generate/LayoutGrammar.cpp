/*
 * Draws a level's sections and control points, then measures them along the finished curve.
 * LayOutSections moves a cursor (x, z) from section to section and adds points as it goes;
 * MeasureSections builds a temporary track through those points and repeats the same walk, so it
 * must run second. A change to how a shape moves the cursor has to be made in both. The order of
 * the random draws is part of the result: one draw more or less changes what a seed gives from
 * there on.
 */
#include "app/generate/LayoutGrammar.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/scene/World.h"
#include "engine/track/Track.h"

namespace ledgerdash {

namespace {

using L = GrammarLimits;

// The challenges of a level in play order: the choice gates the difficulty asks for,
// the rest drawn, then shuffled; the flights of stairs go between them.
std::vector<Challenge> PickChallenges(const DifficultySettings& settings, GeneratorRandom& random) {
  std::vector<Challenge> picked;
  const int choices = std::min(settings.choices, settings.sections);
  for (int i = 0; i < choices; ++i) picked.push_back(Challenge::ChoiceGate);
  // Debt zones are listed twice, so they come up in two of five draws.
  constexpr Challenge kOthers[] = {Challenge::MoneyStreak, Challenge::DebtZone, Challenge::DebtZone,
                                   Challenge::ContinuousDebts, Challenge::CollectableDebts};
  while (static_cast<int>(picked.size()) < settings.sections) {
    picked.push_back(kOthers[random.Between(0, static_cast<int>(std::size(kOthers)) - 1)]);
  }
  // Shuffles from the back: each place swaps with itself or an earlier one.
  for (std::size_t i = picked.size(); i > 1; --i) {
    std::swap(picked[i - 1], picked[static_cast<std::size_t>(random.Between(0, static_cast<int>(i) - 1))]);
  }
  // A streak of money opens every level: the first thing a player meets pays.
  if (picked.front() != Challenge::MoneyStreak && random.Chance(0.5))
    picked.insert(picked.begin(), Challenge::MoneyStreak);
  // Stairs never first or last, never two in a row.
  for (int f = 0; f < settings.flights; ++f) {
    // Inserting at 1 to size - 1 leaves a challenge on both sides: five challenges give places 1
    // to 4. This needs at least two challenges, and SettingsFor asks for four or more.
    const int slots = static_cast<int>(picked.size()) - 1;
    // If all eight draws land next to stairs already placed, the flight is left out, so a level
    // can have fewer flights than the settings ask for.
    for (int tries = 0; tries < 8; ++tries) {
      const auto at = static_cast<std::size_t>(random.Between(1, slots));
      if (picked[at - 1] == Challenge::Stairs || picked[at] == Challenge::Stairs) continue;
      picked.insert(picked.begin() + static_cast<std::ptrdiff_t>(at), Challenge::Stairs);
      break;
    }
  }
  return picked;
}

TrackShape PickShape(GeneratorRandom& random) {
  // One draw against running totals: 30% straight, 20% left, 20% right and 30% S-bend.
  const double r = random.Uniform();
  if (r < 0.3) return TrackShape::Straight;
  if (r < 0.5) return TrackShape::CurveLeft;
  if (r < 0.7) return TrackShape::CurveRight;
  return TrackShape::SBend;
}

}  // namespace

void LayOutSections(const DifficultySettings& settings, GeneratorRandom& random, LevelPlan& plan) {
  plan.sections.clear();
  plan.points.clear();
  float x = 0;
  float z = 0;
  plan.points.push_back({0, 0, 0});
  const auto addPoint = [&](float px, float pz) { plan.points.push_back({px, 0, pz}); };

  plan.sections.push_back({.shape = TrackShape::Straight, .challenge = Challenge::None, .length = L::kStartLength});
  z += L::kStartLength;
  addPoint(x, z);

  for (const Challenge challenge : PickChallenges(settings, random)) {
    Section section{.challenge = challenge};
    if (challenge == Challenge::Stairs) {
      section.shape = TrackShape::StairsStraight;
      // 8 of run-up, 28 flat and 8 after make 44 units. The points share one x, and
      // MeasureSections looks up the two ends of the flat at these same z values.
      section.length = L::kStairsRunUp + L::kStairsFlat + 8;
      addPoint(x, z + L::kStairsRunUp);
      addPoint(x, z + L::kStairsRunUp + L::kStairsFlat);
      addPoint(x, z + section.length);
    } else {
      section.shape = PickShape(random);
      section.length = static_cast<float>(random.Between(24, 32));
      if (challenge == Challenge::ChoiceGate || challenge == Challenge::MoneyStreak) section.length -= 4;
      // A turn's sideways change, kept within the slope limit and the sideways bound.
      const float run = section.shape == TrackShape::SBend ? section.length / 2 : section.length;
      const int most = static_cast<int>(std::floor(std::min(9.0f, L::kMaxSlope * run)));
      // A curve 24 long allows 0.28 * 24 = 6.72, so it shifts by 3 to 6. An S-bend 20 long allows
      // only 2.8, so most is 2; the min then lowers the bottom of the range to 2 and keeps it from
      // passing the top.
      float shift = static_cast<float>(random.Between(std::min(3, most), most));
      if (section.shape == TrackShape::CurveLeft) shift = -shift;
      if (section.shape == TrackShape::SBend && random.Chance(0.5)) shift = -shift;
      if (std::abs(x + shift) > L::kMaxSideways && section.shape != TrackShape::SBend) {
        // A curve that would leave the bound bends the other way, and its shape changes with the
        // sign: at x = 7 a right curve of 5 would reach 12, so it becomes a left curve to 2.
        shift = -shift;
        section.shape = section.shape == TrackShape::CurveLeft ? TrackShape::CurveRight : TrackShape::CurveLeft;
      }
      // An S-bend ends at the x it started from, so only its middle can cross the bound, and it
      // stays an S-bend whichever side it takes first.
      if (section.shape == TrackShape::SBend && std::abs(x + shift) > L::kMaxSideways) shift = -shift;
      if (section.shape == TrackShape::Straight) shift = 0;
      section.shift = shift;
      if (section.shape == TrackShape::SBend) {
        addPoint(x + shift, z + section.length / 2);
        addPoint(x, z + section.length);
      } else {
        x += shift;
        addPoint(x, z + section.length);
      }
    }
    z += section.length;
    plan.sections.push_back(section);
  }
  // The finish straight along +z: its last stretch holds nothing.
  plan.sections.push_back(
      {.shape = TrackShape::FinishStraight, .challenge = Challenge::None, .length = L::kFinishLength});
  addPoint(x, z + 20);
  addPoint(x, z + L::kFinishLength);
}

void MeasureSections(LevelPlan& plan) {
  engine::Scene& scene = engine::Engine::Current().world().CreateScene("Generator Track");
  auto& track = scene.CreateObject("Track").AddComponent<engine::Track>();
  track.sampleSpacing = 0.25f;  // as the stage's track
  std::vector<engine::TrackPoint> points;
  for (const Vec3Plan& p : plan.points) points.push_back({engine::Vec3(p.x, p.y, p.z)});
  track.SetPoints(points);
  // Gives the length along the curve up to the track's nearest point. In a turn this exceeds the
  // change in z: 24 forward with 6 sideways is at least 24.7.
  const auto distanceAt = [&](float x, float z) {
    return track.CalculateLength(track.Project(engine::Vec3(x, 0, z)).percent);
  };
  float x = 0;
  float z = 0;
  for (Section& section : plan.sections) {
    section.startDistance = distanceAt(x, z);
    // An S-bend's shift is only its middle's offset; adding it here would put all later sections
    // off the track.
    if (section.shape != TrackShape::SBend) x += section.shift;
    if (section.shape == TrackShape::StairsStraight) {
      section.flatStart = distanceAt(x, z + GrammarLimits::kStairsRunUp);
      section.flatEnd = distanceAt(x, z + GrammarLimits::kStairsRunUp + GrammarLimits::kStairsFlat);
    }
    z += section.length;
    section.endDistance = distanceAt(x, z);
  }
  plan.trackLength = track.length();
  // The track belongs to this scene, so its length is read before closing.
  engine::Engine::Current().world().CloseScene(scene);
}

std::string_view NameOf(TrackShape shape) {
  switch (shape) {
    case TrackShape::Straight: return "straight";
    case TrackShape::CurveLeft: return "left curve";
    case TrackShape::CurveRight: return "right curve";
    case TrackShape::SBend: return "S-bend";
    // Reads the same as a plain straight; the stairs are named by the challenge.
    case TrackShape::StairsStraight: return "straight";
    case TrackShape::FinishStraight: return "finish straight";
  }
  return "?";
}

std::string_view NameOf(Challenge challenge) {
  switch (challenge) {
    case Challenge::None: return "";
    case Challenge::MoneyStreak: return "money streak";
    case Challenge::DebtZone: return "debt zone";
    case Challenge::ChoiceGate: return "choice gate";
    case Challenge::ContinuousDebts: return "continuous debts";
    case Challenge::CollectableDebts: return "floating debts";
    case Challenge::Stairs: return "stairs";
  }
  // Reached only by a value the switch does not list.
  return "?";
}

}  // namespace ledgerdash
