/*
 * Turns the text of an input script into sections of timed pointer reports and back. The parser
 * takes one line at a time, cuts it into words that are views into the caller's text, and adds
 * each report to the section opened last. The first bad line ends it with an error that names the
 * line, and no script is returned. Level 0 marks the section shared by levels without their own, a
 * rule that the parser, the lookup and the formatter all rely on.
 */
#include "app/headless/InputScript.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace ledgerdash {

using engine::PointerPhase;
using engine::Vec2;

namespace {

// Measured on the raw line, so comments and surrounding blanks count too.
constexpr std::size_t kMaxLineLength = 4096;

// Dropping '\r' lets files with Windows line ends parse like others.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Splits on spaces and tabs; at most `max` words, false when there are more.
bool SplitWords(std::string_view line, std::vector<std::string_view>& words, std::size_t max) {
  // Cleared here so that the caller can use one vector for all lines.
  words.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::size_t end = i;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    // Reached only when a further word exists: with a limit of 4, "1 up 0 0 x" fails at "x", while
    // trailing blanks do no harm.
    if (words.size() == max) return false;
    words.push_back(line.substr(i, end - i));
    i = end;
  }
  return true;
}

// The whole word has to be a number: "1.5x" stops at the x and is refused. std::from_chars ignores
// the locale and takes no leading plus; "inf" and "nan" do parse, so the finite check turns them
// away.
std::optional<double> ParseNumber(std::string_view word) {
  double value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<PointerPhase> ParsePhase(std::string_view word) {
  if (word == "down") return PointerPhase::Down;
  if (word == "move") return PointerPhase::Move;
  if (word == "up") return PointerPhase::Up;
  return std::nullopt;
}

const char* PhaseWord(PointerPhase phase) {
  switch (phase) {
    case PointerPhase::Down: return "down";
    case PointerPhase::Move: return "move";
    // Leaves the switch so that the function returns a word on every path, without a default that
    // would hide a phase added later from compiler warnings.
    case PointerPhase::Up: break;
  }
  return "up";
}

// Without a precision, std::to_chars writes the shortest text that reads back as the same value of
// type T. Keeping positions as float therefore gives "0.1" and not the long digits of its double.
// The longest such text is far below 64 characters.
template <class T>
void AppendShortest(std::string& out, T value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

}  // namespace

// A level's own section wins even when it is empty, so a bare "level 2" line keeps the shared
// reports out of level 2. The result refers into the script and lasts only while its sections stay
// unchanged.
const std::vector<TimedPointerReport>& InputScript::ForLevel(std::int32_t level) const {
  // Static, because the returned reference has to outlive the call.
  static const std::vector<TimedPointerReport> kNone;
  const InputScriptSection* shared = nullptr;
  for (const InputScriptSection& section : sections) {
    if (section.level == level) return section.reports;
    if (section.level == 0) shared = &section;
  }
  return shared ? shared->reports : kNone;
}

InputScriptResult ParseInputScript(std::string_view text) {
  InputScriptResult result;
  if (text.size() > InputScript::kMaxBytes) {
    static_assert(InputScript::kMaxBytes == 16u << 20, "the message names the limit");
    result.error = "the script is larger than 16 MiB";
    return result;
  }
  InputScript script;
  // Points into the vector, which may move its elements when it grows. It stays valid because
  // every emplace_back below sets it anew.
  InputScriptSection* section = nullptr;
  std::vector<std::string_view> words;
  std::size_t lineNo = 0;
  auto fail = [&](const std::string& message) {
    result.error = "line " + std::to_string(lineNo) + ": " + message;
    return result;
  };
  while (!text.empty()) {
    // Counted before blank and comment lines are skipped, so that the number in an error matches a
    // text editor's.
    ++lineNo;
    const std::size_t eol = text.find('\n');
    std::string_view raw = text.substr(0, eol);
    // The last line may lack its newline: substr then took the rest, and the whole remainder is
    // removed, which ends the loop.
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    if (raw.size() > kMaxLineLength) return fail("longer than " + std::to_string(kMaxLineLength) + " characters");
    if (raw.find('\0') != std::string_view::npos) return fail("holds a NUL character");
    const std::string_view line = Trim(raw);
    if (line.empty() || line.front() == '#') continue;
    // The trimmed line is not empty, so there is at least one word and words[0] exists.
    if (!SplitWords(line, words, 4)) return fail("too many words");

    if (words[0] == "level") {
      std::int32_t level = 0;
      // With a wrong word count the view is empty, which keeps words[1] from being read out of
      // range.
      const std::string_view w = words.size() == 2 ? words[1] : std::string_view();
      const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), level);
      // "2x" fails because the number ends before the word does. 0 is refused because it marks the
      // shared section.
      if (words.size() != 2 || ec != std::errc() || end != w.data() + w.size() || level < 1) {
        return fail("expected \"level <n>\" with n of 1 or more");
      }
      for (const InputScriptSection& s : script.sections) {
        // ForLevel returns the first match, so the reports of a second section would never play.
        if (s.level == level) return fail("level " + std::to_string(level) + " has a section already");
      }
      section = &script.sections.emplace_back(InputScriptSection{level, {}});
      continue;
    }
    if (words.size() != 4) return fail("expected \"<seconds> down|move|up <x> <y>\"");
    const auto time = ParseNumber(words[0]);
    const auto phase = ParsePhase(words[1]);
    const auto x = ParseNumber(words[2]);
    const auto y = ParseNumber(words[3]);
    if (!time || *time < 0) return fail("the time must be a number of seconds, 0 or more");
    if (!phase) return fail("the report must be down, move or up");
    // Fractions of the screen; a mouse dragged off the window gives a little more.
    constexpr double kFarOff = 1000;
    if (!x || !y || std::abs(*x) > kFarOff || std::abs(*y) > kFarOff) {
      return fail("the position must be two numbers from -1000 to 1000");
    }
    // The first report ahead of any "level" line opens the shared section, with the default level
    // 0.
    if (!section) {
      for (const InputScriptSection& s : script.sections) {
        if (s.level == 0) return fail("reports for every level must come before the first \"level\" line");
      }
      section = &script.sections.emplace_back();
    }
    // Equal times are allowed and keep their order in the file. Each section starts afresh, so
    // level 2 may begin earlier than level 1 ended.
    if (!section->reports.empty() && *time < section->reports.back().time) return fail("the time goes back");
    section->reports.push_back({*time, *phase, Vec2(static_cast<float>(*x), static_cast<float>(*y))});
  }
  // Set only after the last line has passed. An empty text is a script without sections, not an
  // error.
  result.script = std::move(script);
  return result;
}

std::string FormatInputScript(const InputScript& script) {
  std::string out = "# ledgerdash input: <seconds since the level started> down|move|up <x> <y> (screen fractions)\n";
  for (const InputScriptSection& section : script.sections) {
    // The shared section gets no heading, so it has to stand first in the list, as the parser puts
    // it; further down, its reports would be read back as part of the section above.
    if (section.level > 0) out += "level " + std::to_string(section.level) + '\n';
    for (const TimedPointerReport& r : section.reports) {
      AppendShortest(out, r.time);
      out += ' ';
      out += PhaseWord(r.phase);
      out += ' ';
      AppendShortest(out, r.position.x);
      out += ' ';
      AppendShortest(out, r.position.y);
      out += '\n';
    }
  }
  return out;
}

}  // namespace ledgerdash
