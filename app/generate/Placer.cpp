#include "app/generate/Placer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace ledgerdash {

namespace {

constexpr const char* kMoney = "Templates/Money";
constexpr const char* kMoneyRow = "Templates/MoneyRow";
constexpr const char* kDebt = "Templates/Debt";
constexpr const char* kDebtContinuous = "Templates/DebtContinuous";
constexpr const char* kDebtCollectable = "Templates/DebtCollectable";
constexpr const char* kBonus = "Templates/Bonus";
constexpr const char* kBonusGate = "Templates/BonusGate";
constexpr const char* kStairs = "Templates/Stairs";

constexpr float kNoteSpacing = 2.5f;  // as the money row's
constexpr float kRunnerRadius = 0.5f;
constexpr float kSidePilot = 2.2f;  // where the left and right pilots hold the runner
constexpr int kVariants = 6;
// How long the runner climbs one flight of stairs, in seconds.
constexpr double kClimbSeconds = 2.1;
// How far past a bill the money line goes on before it may turn.
constexpr float kHoldPast = 4.0f;

float LaneOffset(int lane) { return kLaneOffsets[lane]; }

Placement At(const char* key, float distance, float offset, std::optional<std::int32_t> amount = std::nullopt) {
  Placement p;
  p.templateKey = key;
  p.distance = std::round(distance * 10.0f) / 10.0f;
  p.offset = offset;
  p.moneyCount = amount;
  return p;
}

std::int32_t Amount(GeneratorRandom& random, std::int32_t typical) {
  const double a = typical * random.Range(0.6, 1.4);
  return static_cast<std::int32_t>(std::lround(a / 500.0) * 500);
}

struct Variant {
  std::vector<Placement> placements;
};

void AddNotes(Variant& v, bool straight, float from, int count, float offsetFrom, float offsetTo) {
  if (straight && count == 5 && offsetFrom == offsetTo) {
    v.placements.push_back(At(kMoneyRow, from, offsetFrom));
    return;
  }
  for (int i = 0; i < count; ++i) {
    const float t = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
    v.placements.push_back(At(kMoney, from + kNoteSpacing * static_cast<float>(i),
                              std::round((offsetFrom + (offsetTo - offsetFrom) * t) * 10.0f) / 10.0f));
  }
}

void AddDebt(Variant& v, const char* key, float distance, int lane, std::int32_t amount) {
  v.placements.push_back(At(key, distance, LaneOffset(lane), amount));
}

// Two lanes other than `lane`, in order.
std::array<int, 2> OtherLanes(int lane) {
  if (lane == 0) return {1, 2};
  if (lane == 1) return {0, 2};
  return {0, 1};
}

struct Stretch {
  float from;
  float to;
  bool straight;
};

Variant MoneyStreak(const DifficultySettings& s, GeneratorRandom& random, const Stretch& at) {
  Variant v;
  const int count = std::clamp(static_cast<int>((at.to - at.from) / kNoteSpacing) + 1, 5, 9);
  const int pattern = random.Between(0, 2);
  const int a = random.Between(0, 2);
  int b = random.Between(0, 2);
  if (pattern == 0) {
    // Diagonal from one lane to another.
    if (b == a) b = 2 - a == a ? 0 : 2 - a;
    AddNotes(v, at.straight, at.from, count, LaneOffset(a), LaneOffset(b));
  } else if (pattern == 1) {
    // A weave across the track.
    const float phase = random.Chance(0.5) ? 0.0f : 3.14159265f;
    for (int i = 0; i < count; ++i) {
      const float offset = 1.6f * std::sin(phase + 3.14159265f * static_cast<float>(i) / 3.0f);
      v.placements.push_back(
          At(kMoney, at.from + kNoteSpacing * static_cast<float>(i), std::round(offset * 10.0f) / 10.0f));
    }
  } else {
    // One lane, then a step to another.
    if (b == a) b = (a + 1) % 3;
    const int first = count / 2;
    AddNotes(v, false, at.from, first, LaneOffset(a), LaneOffset(a));
    AddNotes(v, false, at.from + kNoteSpacing * static_cast<float>(first + 1), count - first - 1, LaneOffset(b),
             LaneOffset(b));
  }
  // Harder levels leave a floating bill where the line is not.
  if (random.Chance(0.2 + 0.5 * s.twoLaneDebtShare)) {
    const int lane = random.Between(0, 2);
    const float d = at.from + kNoteSpacing * static_cast<float>(count / 2);
    bool clear = true;
    for (const Placement& p : v.placements) {
      if (std::abs(p.distance - d) < 6 && std::abs(p.offset - LaneOffset(lane)) < 2.0f) clear = false;
    }
    if (clear) AddDebt(v, kDebtCollectable, d, lane, -Amount(random, s.debtAmount));
  }
  return v;
}

Variant DebtZone(const DifficultySettings& s, GeneratorRandom& random, const Stretch& at, bool continuous) {
  Variant v;
  const int safe = random.Between(0, 2);
  const auto others = OtherLanes(safe);
  const bool twoLanes = random.Chance(s.twoLaneDebtShare);
  const int single = others[static_cast<std::size_t>(random.Between(0, 1))];
  const float firstRow = at.from + 9;
  const int rows = at.to - firstRow > 3 + s.gap + 4 ? 2 : 1;
  float last = firstRow;
  for (int r = 0; r < rows; ++r) {
    const float d = firstRow + static_cast<float>(r) * (s.gap + (continuous ? 2.0f : 0.0f));
    last = d;
    for (const int lane : others) {
      if (!twoLanes && lane != single) continue;
      const std::int32_t amount = -Amount(random, continuous ? s.debtAmount * 3 / 2 : s.debtAmount);
      AddDebt(v, continuous ? kDebtContinuous : kDebt, d, lane, amount);
    }
  }
  // The safe line is drawn in money from before the first bills to past the last, so
  // that a runner following it is clear of them before it turns to what comes next.
  const float clear = last + (continuous ? 1.5f : 0.5f) + kHoldPast;
  const int count = std::max(3, static_cast<int>(std::ceil((clear - at.from) / kNoteSpacing)) + 1);
  AddNotes(v, at.straight, at.from, count, LaneOffset(safe), LaneOffset(safe));
  return v;
}

Variant ChoiceGate(const DifficultySettings& s, GeneratorRandom& random, const Stretch& at) {
  Variant v;
  const int bonusLane = random.Between(0, 2);
  const auto others = OtherLanes(bonusLane);
  const int debtLane = others[static_cast<std::size_t>(random.Between(0, 1))];
  const float d = at.from + 8;
  const bool gate = random.Chance(0.4);
  v.placements.push_back(At(gate ? kBonusGate : kBonus, d, LaneOffset(bonusLane), Amount(random, s.bonusAmount)));
  const bool longBill = random.Chance(0.35);
  AddDebt(v, longBill ? kDebtContinuous : kDebt, d, debtLane, -Amount(random, s.debtAmount * (longBill ? 3 : 2) / 2));
  // Notes past the bonus hold its line until the bill beside it is behind.
  AddNotes(v, false, d + (longBill || gate ? 1.5f : 0.5f) + kHoldPast - kNoteSpacing, 2, LaneOffset(bonusLane),
           LaneOffset(bonusLane));
  // The third lane: a floating bill on harder levels, else a few notes that lead nowhere.
  const int third = others[0] == debtLane ? others[1] : others[0];
  if (random.Chance(0.3 + 0.6 * s.twoLaneDebtShare))
    AddDebt(v, kDebtCollectable, d, third, -Amount(random, s.debtAmount));
  return v;
}

Variant CollectableDebts(const DifficultySettings& s, GeneratorRandom& random, const Stretch& at) {
  Variant v;
  const int moneyLane = random.Chance(0.5) ? 0 : 2;
  AddNotes(v, at.straight, at.from, 5, LaneOffset(moneyLane), LaneOffset(moneyLane));
  AddDebt(v, kDebtCollectable, at.from + 1, 1, -Amount(random, s.debtAmount));
  const float second = at.from + 1 + s.gap;
  if (second + 2 < at.to) {
    // Never in the money's lane: a runner that has taken the notes holds that lane.
    const int lane = random.Chance(0.5) ? 1 : 2 - moneyLane;
    AddDebt(v, kDebtCollectable, second, lane, -Amount(random, s.debtAmount * 3 / 2));
  }
  return v;
}

// What each autopilot takes of a variant, by the model: a lane pilot takes what its
// lane holds; seek-money every note and bonus and no bill; seek-debt the worst bill
// of each row.
PilotBalances Takes(const Variant& v, std::int32_t note) {
  PilotBalances t{};
  const float lanes[3] = {0.0f, -kSidePilot, kSidePilot};
  std::vector<std::pair<float, double>> bills;
  for (const Placement& p : v.placements) {
    const bool row = p.templateKey == kMoneyRow;
    const int notes = row ? 5 : (p.templateKey == kMoney ? 1 : 0);
    const double amount = notes > 0 ? static_cast<double>(notes) * note : static_cast<double>(p.moneyCount.value_or(0));
    const float halfWidth = notes > 0 ? 0.4f : 0.5f;
    for (int i = 0; i < 3; ++i) {
      if (std::abs(lanes[i] - p.offset) < halfWidth + kRunnerRadius) t[static_cast<std::size_t>(i)] += amount;
    }
    if (amount > 0) t[static_cast<std::size_t>(Pilot::SeekMoney)] += amount;
    if (amount < 0) bills.emplace_back(p.distance, amount);
  }
  std::sort(bills.begin(), bills.end());
  for (std::size_t i = 0; i < bills.size();) {
    double worst = bills[i].second;
    std::size_t j = i + 1;
    while (j < bills.size() && bills[j].first - bills[i].first < 2) worst = std::min(worst, bills[j++].second);
    t[static_cast<std::size_t>(Pilot::SeekDebt)] += worst;
    i = j;
  }
  return t;
}

}  // namespace

PilotBalances PlaceChallenges(const DifficultySettings& s, GeneratorRandom& random, LevelPlan& plan) {
  plan.placements.clear();
  plan.runner.moveSpeed = s.moveSpeed;
  plan.runner.moneyMoney = s.moneyMoney;
  plan.runner.climbMoneyLossPerSecond = s.climbLossPerSecond;

  // Which lane pilot should end in a fight and which in jail; the third only loses.
  std::array<int, 3> roles{0, 1, 2};
  for (std::size_t i = 2; i > 0; --i)
    std::swap(roles[i], roles[static_cast<std::size_t>(random.Between(0, static_cast<int>(i)))]);
  const double m = s.targetMargin;
  PilotBalances target{};
  target[static_cast<std::size_t>(roles[0])] = -(m + 10000);
  target[static_cast<std::size_t>(roles[1])] = -(m + 35000);
  target[static_cast<std::size_t>(roles[2])] = -(m + 30000);
  target[static_cast<std::size_t>(Pilot::SeekDebt)] = -(m + 80000);

  int challenges = 0;
  for (const Section& section : plan.sections) {
    if (section.challenge != Challenge::None && section.challenge != Challenge::Stairs) ++challenges;
  }
  PilotBalances model{};
  int done = 0;
  for (const Section& section : plan.sections) {
    if (section.challenge == Challenge::None) continue;
    if (section.challenge == Challenge::Stairs) {
      plan.placements.push_back(At(kStairs, std::round(section.flatStart + 3), 0));
      plan.placements.back().comment = "Stairs on the straight.";
      continue;
    }
    ++done;
    const double progress = static_cast<double>(done) / challenges;
    const Stretch at{std::round(section.startDistance + 3), std::floor(section.endDistance - 3),
                     section.shape == TrackShape::Straight};
    Variant best;
    PilotBalances bestTakes{};
    double bestCost = std::numeric_limits<double>::infinity();
    for (int k = 0; k < kVariants; ++k) {
      Variant v;
      switch (section.challenge) {
        case Challenge::MoneyStreak: v = MoneyStreak(s, random, at); break;
        case Challenge::DebtZone: v = DebtZone(s, random, at, false); break;
        case Challenge::ContinuousDebts: v = DebtZone(s, random, at, true); break;
        case Challenge::ChoiceGate: v = ChoiceGate(s, random, at); break;
        case Challenge::CollectableDebts: v = CollectableDebts(s, random, at); break;
        default: break;
      }
      const PilotBalances takes = Takes(v, s.moneyMoney);
      const double money = model[3] + takes[3];
      double cost = 0;
      for (std::size_t p = 0; p < 3; ++p) cost += std::abs(model[p] + takes[p] - money - progress * target[p]);
      cost += std::max(0.0, model[4] + takes[4] - money - progress * target[4]);
      if (cost < bestCost) {
        bestCost = cost;
        best = std::move(v);
        bestTakes = takes;
      }
    }
    for (std::size_t p = 0; p < model.size(); ++p) model[p] += bestTakes[p];
    std::string comment;
    comment += NameOf(section.challenge);
    comment += section.shape == TrackShape::SBend ? " on an " : " on a ";
    comment += NameOf(section.shape);
    comment += ".";
    comment[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(comment[0])));
    std::stable_sort(best.placements.begin(), best.placements.end(),
                     [](const Placement& a, const Placement& b) { return a.distance < b.distance; });
    if (!best.placements.empty()) best.placements.front().comment = comment;
    for (Placement& p : best.placements) plan.placements.push_back(std::move(p));
  }
  // Each lane pilot's bills are scaled so that the model puts it at its target.
  const float lanes[3] = {0.0f, -kSidePilot, kSidePilot};
  for (std::size_t p = 0; p < 3; ++p) {
    double bills = 0;
    for (const Placement& placement : plan.placements) {
      if (placement.moneyCount && *placement.moneyCount < 0 && std::abs(lanes[p] - placement.offset) < 1.0f) {
        bills += *placement.moneyCount;
      }
    }
    if (bills >= 0) continue;
    const double paid = model[p] - bills;  // what the lane takes apart from its bills
    const double scale = std::clamp((target[p] + model[3] - paid) / bills, 0.4, 2.5);
    for (Placement& placement : plan.placements) {
      if (placement.moneyCount && *placement.moneyCount < 0 && std::abs(lanes[p] - placement.offset) < 1.0f) {
        const double scaled = std::lround(*placement.moneyCount * scale / 500.0) * 500.0;
        placement.moneyCount = static_cast<std::int32_t>(std::min(-500.0, scaled));
      }
    }
  }
  Variant all{plan.placements};
  model = Takes(all, s.moneyMoney);
  // Start where the model puts the winning line at its margin.
  // Every line climbs every flight alike.
  int flights = 0;
  for (const Section& section : plan.sections) flights += section.challenge == Challenge::Stairs ? 1 : 0;
  const double climbing = flights * kClimbSeconds * s.climbLossPerSecond;
  plan.runner.startMoney = static_cast<std::int32_t>(std::lround((m - model[3] + climbing) / 100.0) * 100);
  for (std::size_t p = 0; p < model.size(); ++p) plan.expected[p] = model[p] + plan.runner.startMoney - climbing;
  return model;
}

}  // namespace ledgerdash
