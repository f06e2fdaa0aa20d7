/*
 * Turns a level plan into the text of a scene file, JSON with // comment lines between its
 * entries. WriteScene appends to one string from front to back: the header comment, the stage with
 * its track points and runner numbers, then one entry per placement in the plan's order.
 * Distances, offsets and coordinates go through FormatNumber, which keeps one decimal at most.
 */
#include "app/generate/SceneWriter.h"

#include <cmath>
#include <cstdio>

namespace ledgerdash {

namespace {

std::string SectionList(const LevelPlan& plan) {
  std::string text;
  for (const Section& s : plan.sections) {
    // Sections without a challenge are left out, and the separator depends on the text so far, so
    // a skipped first section leaves no leading comma.
    if (s.challenge == Challenge::None) continue;
    if (!text.empty()) text += ", ";
    text += NameOf(s.challenge);
  }
  return text;
}

// Comment lines of at most about 88 characters.
void WrapComment(std::string& out, const std::string& text, const char* indent) {
  std::string line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    // The limit counts neither the indent nor the comment sign. A line of 80 characters still
    // takes a word of 5 (80 + 1 + 5 = 86), but not one of 6. A word longer than the limit gets a
    // line of its own, uncut.
    if (!line.empty() && line.size() + 1 + word.size() > 86) {
      out += indent + std::string("// ") + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  if (!line.empty()) out += indent + std::string("// ") + line + "\n";
}

}  // namespace

std::string FormatNumber(double value) {
  // Rounding comes before the whole-number test, so 2.04 gives "2", 9.96 gives "10" and 2.46 gives
  // "2.5".
  double rounded = std::round(value * 10.0) / 10.0;
  if (rounded == 0) rounded = 0;  // no "-0"
  char buffer[32];
  if (rounded == std::round(rounded)) {
    std::snprintf(buffer, sizeof buffer, "%.0f", rounded);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.1f", rounded);
  }
  return buffer;
}

std::string WriteScene(const LevelPlan& plan, const std::string& proven) {
  std::string out = "{\n";
  char difficulty[16];
  std::snprintf(difficulty, sizeof difficulty, "%.2f", plan.difficulty);
  WrapComment(out,
              "A generated level: ledgerdash generate --seed " + std::to_string(plan.seed) + " --difficulty " +
                  difficulty + " (candidate " + std::to_string(plan.attempt) + "). Sections: " + SectionList(plan) +
                  ", then the finish straight.",
              "  ");
  // An empty `proven` writes no line, so a scene can also be written without a proof.
  if (!proven.empty()) WrapComment(out, proven, "  ");
  out += "  \"kind\": \"scene\",\n  \"objects\": [\n";
  out += "    {\n      \"template\": \"Templates/Stage\",\n      \"id\": \"stage\",\n      \"overrides\": [\n";
  out += "        {\"object\": \"track\", \"component\": \"Track\", \"fields\": {\"points\": [\n          ";
  std::string line;
  for (std::size_t i = 0; i < plan.points.size(); ++i) {
    const Vec3Plan& p = plan.points[i];
    // Built left to right: GCC 12 at -O3 takes a literal put before a temporary for an overflow.
    std::string point = "[";
    point += FormatNumber(p.x) + ", " + FormatNumber(p.y) + ", " + FormatNumber(p.z) + "]";
    // The comma joins the point before the width test, so it counts towards the limit; the last
    // point gets none, since JSON allows no trailing comma.
    if (i + 1 < plan.points.size()) point += ",";
    if (!line.empty() && line.size() + point.size() > 100) {
      out += line + "\n          ";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + point;
  }
  // Writes out the line still being filled, then closes the points, the fields and the track's
  // override.
  out += line + "]}},\n";
  const RunnerNumbers& r = plan.runner;
  out += "        {\"object\": \"runner\", \"component\": \"Player\", \"fields\": {\"startMoney\": " +
         std::to_string(r.startMoney) + ", \"moveSpeed\": " + FormatNumber(r.moveSpeed) +
         ", \"moneyMoney\": " + std::to_string(r.moneyMoney) +
         ", \"climbMoneyLossPerSecond\": " + std::to_string(r.climbMoneyLossPerSecond) + "}}\n";
  // No comma follows the stage: each placement puts one before itself, so the list stays valid
  // with no placements at all.
  out += "      ]\n    }";
  for (const Placement& p : plan.placements) {
    out += ",\n";
    // The wrapped comment ends with a line break, so the entry after it is not swallowed by the
    // comment.
    if (!p.comment.empty()) WrapComment(out, p.comment, "    ");
    std::string anchor = "{\"component\": \"TrackAnchor\", \"fields\": {\"distance\": " + FormatNumber(p.distance);
    // An object in the middle of the track gets only its distance.
    if (p.offset != 0) anchor += ", \"offset\": " + FormatNumber(p.offset);
    anchor += "}}";
    out += "    {\"template\": \"" + p.templateKey + "\", \"overrides\": [";
    // Tests whether an amount is set, not its value: a set amount of 0 is still written.
    if (p.moneyCount) {
      out += "\n      " + anchor +
             ", {\"component\": \"DebtObject\", \"fields\": {\"moneyCount\": " + std::to_string(*p.moneyCount) + "}}]}";
    } else {
      out += anchor + "]}";
    }
  }
  out += "\n  ]\n}\n";
  return out;
}

}  // namespace ledgerdash
