// The commands README.md and docs/ show, taken from the text itself: each example runs
// (the servers, the window and the whole-suite scripts are checked by what they answer
// to --help or by their source instead), every option a command line names exists,
// the README's option lists name every option, and its screenshots are what their
// commands make.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/EngineFixture.h"
#include "tests/support/TestPictures.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = LEDGER_SOURCE_DIR;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Ran {
  int exitCode = -1;
  std::string out;  // standard output and standard error
};

Ran Shell(const std::string& command) {
  Ran ran;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return ran;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) ran.out.append(buffer, n);
  const int status = ::pclose(pipe);
  ran.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

std::string Quoted(const std::string& word) { return "'" + word + "'"; }

std::vector<std::string> Words(const std::string& command) {
  std::vector<std::string> words;
  std::istringstream in(command);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// "--name" of every option a command line or a text names ("--x=1" gives "--x").
std::set<std::string> OptionsIn(const std::string& text) {
  std::set<std::string> options;
  static const std::regex option(R"((^|[\s`\[(])(--[a-z][a-z-]*))");
  for (std::sregex_iterator i(text.begin(), text.end(), option), end; i != end; ++i) options.insert((*i)[2]);
  return options;
}

struct Doc {
  std::string name;  // README.md, docs/levels.md
  std::string text;
};

std::vector<Doc> Docs() {
  std::vector<Doc> docs = {{"README.md", Read(kSource / "README.md")}};
  std::vector<fs::path> pages;
  for (const auto& entry : fs::directory_iterator(kSource / "docs")) {
    if (entry.path().extension() == ".md") pages.push_back(entry.path());
  }
  std::sort(pages.begin(), pages.end());
  for (const fs::path& page : pages) docs.push_back({"docs/" + page.filename().string(), Read(page)});
  return docs;
}

// A command as the docs show it: where, and whether it is an example or a synopsis.
struct Shown {
  std::string doc;
  std::string command;
  bool synopsis = false;  // names placeholders (FILE, N, [options]): not a command to run
  bool inBlock = false;   // in a ```sh block, not named in a sentence
};

// A word such as N, FILE.png, DIR, L,T,R,B, WxH, "$KEY" stands for a value.
bool IsPlaceholder(std::string word) {
  std::erase_if(word, [](char c) { return c == '"' || c == '$' || c == '\'' || c == '(' || c == ')'; });
  if (word.starts_with("--") && word.find('=') != std::string::npos) word = word.substr(word.find('=') + 1);
  if (word == "WxH" || word.find('|') != std::string::npos || word.find('[') != std::string::npos ||
      word.find('<') != std::string::npos || word == "...") {
    return true;
  }
  const std::string head = word.substr(0, word.find('.'));
  bool letter = false;
  for (char c : head) {
    if (c >= 'a' && c <= 'z') return false;
    letter = letter || (c >= 'A' && c <= 'Z');
  }
  return letter;
}

bool StartsCommand(const std::string& text) {
  if (text.starts_with("./scripts/") || text.starts_with("scripts/")) {
    const std::string program = text.substr(0, text.find(' '));
    return program.ends_with(".sh") || program.ends_with(".py");
  }
  return text == "ledgerdash" || text.starts_with("ledgerdash ") || text.starts_with("cmake ") ||
         text.starts_with("aplay ");
}

// The command lines of a page: those of its ```sh blocks (comments cut, `&&` splitting
// a line) and its inline code that starts with a command.
std::vector<Shown> CommandsOf(const Doc& doc) {
  std::vector<Shown> shown;
  const auto add = [&](std::string command, bool inBlock) {
    while (!command.empty() && (command.back() == ' ' || command.back() == '.')) command.pop_back();
    while (!command.empty() && command.front() == ' ') command.erase(0, 1);
    if (!StartsCommand(command)) return;
    bool synopsis = false;
    for (const std::string& w : Words(command)) synopsis = synopsis || IsPlaceholder(w);
    shown.push_back({doc.name, command, synopsis, inBlock});
  };
  std::istringstream in(doc.text);
  bool inShell = false, inBlock = false;
  std::string prose;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("```")) {
      inBlock = !inBlock;
      inShell = inBlock && line == "```sh";
      continue;
    }
    if (inShell) {
      if (const auto hash = line.find(" #"); hash != std::string::npos) line.erase(hash);
      for (std::size_t at = 0;;) {
        const std::size_t next = line.find("&&", at);
        add(line.substr(at, next == std::string::npos ? std::string::npos : next - at), true);
        if (next == std::string::npos) break;
        at = next + 2;
      }
    } else if (!inBlock) {
      prose += line + "\n";
    }
  }
  // Inline code may run over a line break.
  static const std::regex span("`([^`]+)`");
  for (std::sregex_iterator i(prose.begin(), prose.end(), span), end; i != end; ++i) {
    std::string code = (*i)[1];
    code = std::regex_replace(code, std::regex(R"(\s*\n\s*)"), " ");
    add(code, false);
  }
  return shown;
}

// `ledgerdash --help`'s commands; a line without one opens the window.
std::set<std::string> Subcommands() {
  std::set<std::string> names;
  std::istringstream in(Shell(Quoted(LEDGERDASH_EXE) + " --help").out);
  bool listing = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "commands:") listing = true;
    else if (listing && line.starts_with("  ")) names.insert(Words(line)[0]);
    else if (listing) break;
  }
  return names;
}

std::string SubcommandOf(const std::vector<std::string>& words, const std::set<std::string>& known) {
  return words.size() > 1 && known.contains(words[1]) ? words[1] : "window";
}

class DocExamplesTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!(display && *display) && std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "no display and no xvfb-run for the shots";
    }
    subcommands_ = Subcommands();
    ASSERT_TRUE(subcommands_.contains("sim"));
  }

  // The options `ledgerdash <command> --help` lists.
  std::set<std::string> HelpOptions(const std::string& command) {
    if (!help_.contains(command))
      help_[command] = OptionsIn(Shell(Quoted(LEDGERDASH_EXE) + " " + command + " --help").out);
    return help_[command];
  }

  // The content the examples play: the shipped one with docs/levels.md's level in its
  // catalogue, as that page builds it.
  fs::path ExampleContent() {
    const fs::path content = folder_.path() / "content";
    if (fs::exists(content)) return content;
    fs::copy(kSource / "content", content, fs::copy_options::recursive);
    const std::string page = Read(kSource / "docs/levels.md");
    std::string level, entry;
    for (std::size_t at = page.find("```json\n"); at != std::string::npos; at = page.find("```json\n", at)) {
      at += 8;
      const std::size_t end = page.find("```", at);
      if (end == std::string::npos) break;
      const std::string text = page.substr(at, end - at);
      if (text.find("\"kind\": \"scene\"") != std::string::npos) level = text;
      else if (text.find("\"runtimeKey\"") != std::string::npos) entry = text;
      at = end + 3;
    }
    EXPECT_NE(level, "") << "docs/levels.md shows no level";
    EXPECT_NE(entry, "") << "docs/levels.md shows no catalogue entry";
    std::ofstream(content / "Scenes/MyLevel.json") << level;
    std::string catalogue = Read(content / "SceneData.json");
    const std::size_t last = catalogue.rfind('}', catalogue.rfind(']'));
    catalogue.insert(last + 1, ",\n      " + entry.substr(0, entry.find_last_not_of("\n") + 1));
    std::ofstream(content / "SceneData.json") << catalogue;
    return content;
  }

  // Runs a ledgerdash example in a folder of its own (its output files land there),
  // on the example content and a data folder of its own.
  Ran RunExample(const std::string& command) {
    const fs::path where = folder_.path() / ("run" + std::to_string(++runs_));
    fs::create_directories(where);
    const std::string line = "cd " + Quoted(where.string()) +
                             " && LEDGER_DASH_CONTENT_DIR=" + Quoted(ExampleContent().string()) +
                             " LEDGER_DASH_DATA_DIR=" + Quoted((where / "data").string()) + " " +
                             Quoted(LEDGERDASH_EXE) + command.substr(std::string("ledgerdash").size());
    return Shell(line);
  }

  fs::path Scratch() const { return folder_.path(); }

  std::set<std::string> subcommands_;

 private:
  std::map<std::string, std::set<std::string>> help_;
  testing_support::TempFolder folder_;
  int runs_ = 0;
};

// Whether a ledgerdash example is run here; the others are checked by --help.
bool RunsHere(const Shown& shown, const std::string& subcommand, const std::vector<std::string>& words,
              const std::set<std::string>& options) {
  // A sentence naming a command (`ledgerdash shot`) shows no command line.
  if (!shown.inBlock && words.size() <= 2 && options.empty()) return false;
  // A window, a server, and the commands that read a store or a ClickHouse server.
  if (subcommand == "window" || subcommand == "collect" || subcommand == "report" || subcommand == "load") return false;
  if (options.contains("--collector")) return false;  // needs a collector
  // The whole balance is scripts/test.sh's own step.
  if (subcommand == "balance") return options.contains("--level") || options.contains("--scene");
  return true;
}

TEST_F(DocExamplesTest, EveryCommandTheDocsShowRunsOrAnswersItsHelp) {
  // Scripts that build or test everything are checked by their source; these answer --help.
  const std::set<std::string> helpScripts = {"startup-time.sh", "web.sh",           "analytics-load.py",
                                             "sim-speed.py",    "bench-compare.py", "web-server.py"};
  std::set<std::string> ran;
  for (const Doc& doc : Docs()) {
    for (const Shown& shown : CommandsOf(doc)) {
      SCOPED_TRACE(shown.doc + ": " + shown.command);
      const std::vector<std::string> words = Words(shown.command);
      const std::set<std::string> named = OptionsIn(" " + shown.command);
      if (words[0] == "ledgerdash") {
        const std::string sub = SubcommandOf(words, subcommands_);
        const std::set<std::string> help = HelpOptions(sub);
        for (const std::string& option : named)
          EXPECT_TRUE(help.contains(option)) << option << " is no option of " << sub;
        if (shown.synopsis || !RunsHere(shown, sub, words, named) || !ran.insert(shown.command).second) continue;
        const Ran run = RunExample(shown.command);
        EXPECT_EQ(run.exitCode, 0) << run.out;
        if (sub == "balance") {
          EXPECT_EQ(run.out.find("no autopilot reached"), std::string::npos) << run.out;
        }
        if (sub == "sound" && named.contains("--list")) {
          EXPECT_NE(run.out.find("Coin"), std::string::npos) << run.out;
        }
      } else if (words[0] == "aplay") {
        EXPECT_EQ(std::system("command -v aplay >/dev/null"), 0) << "aplay is not installed (scripts/setup.sh)";
      } else if (words[0] == "cmake") {
        const std::string presets = Read(kSource / "CMakePresets.json");
        for (std::size_t i = 0; i + 1 < words.size(); ++i) {
          if (words[i] == "--preset") {
            EXPECT_NE(presets.find("\"name\": \"" + words[i + 1] + "\""), std::string::npos) << words[i + 1];
          }
        }
      } else {
        const fs::path script = kSource / (words[0].starts_with("./") ? words[0].substr(2) : words[0]);
        ASSERT_TRUE(fs::is_regular_file(script)) << script;
        EXPECT_EQ(::access(script.c_str(), X_OK), 0) << script << " is not executable";
        // play.sh hands its arguments to the game's window or to sim.
        const std::string source =
            script.filename() == "play.sh"
                ? Shell(Quoted(LEDGERDASH_EXE) + " window --help; " + Quoted(LEDGERDASH_EXE) + " sim --help").out
                : Read(script);
        for (const std::string& option : named) EXPECT_NE(source.find(option), std::string::npos) << option;
        if (helpScripts.contains(script.filename().string())) {
          const Ran help = Shell(Quoted(script.string()) + " --help");
          EXPECT_EQ(help.exitCode, 0) << help.out;
          EXPECT_NE(help.out.find(script.filename().string()), std::string::npos) << "no usage:\n" << help.out;
        }
      }
    }
  }
  EXPECT_GE(ran.size(), 8u) << "the docs' examples were not found";
}

// The README's table of commands names every option each one takes, and every command.
TEST_F(DocExamplesTest, TheReadmeListsEveryCommandAndOption) {
  const std::string readme = Read(kSource / "README.md");
  std::map<std::string, std::string> described;  // command: the text naming its options
  std::istringstream in(readme);
  for (std::string line; std::getline(in, line);) {
    static const std::regex row(R"(^\| `ledgerdash (\[window\]|[a-z]+))");
    std::smatch m;
    if (std::regex_search(line, m, row)) described[m[1] == "[window]" ? "window" : std::string(m[1])] += line;
  }
  const std::size_t simOptions = readme.find("Options of `sim`");
  ASSERT_NE(simOptions, std::string::npos);
  described["sim"] += readme.substr(simOptions, readme.find("\n\n", simOptions) - simOptions);
  for (const std::string& sub : subcommands_) {
    if (sub == "help") continue;
    SCOPED_TRACE(sub);
    ASSERT_TRUE(described.contains(sub)) << "the README's table has no row for " << sub;
    const std::set<std::string> listed = OptionsIn(described[sub]);
    for (const std::string& option : HelpOptions(sub)) {
      if (option == "--help") continue;
      EXPECT_TRUE(listed.contains(option)) << "the README does not list " << option;
    }
  }
}

// Each screenshot of the README is the frame its command writes: the same size, and the
// same picture but for small changes of the look (a different level or moment is far off).
TEST_F(DocExamplesTest, TheReadmeScreenshotsAreWhatTheirCommandsMake) {
  const std::string readme = Read(kSource / "README.md");
  const std::size_t start = readme.find("## Screenshots");
  ASSERT_NE(start, std::string::npos);
  const std::string section = readme.substr(start, readme.find("\n## ", start + 1) - start);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(section, m, std::regex("also has `([^`]+)`")));
  const std::string everyShot = m[1];
  std::vector<std::string> lines;
  std::istringstream in(section);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  int shots = 0;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    static const std::regex picture(R"(\]\((docs/screenshots/[^)]+\.png)\))");
    static const std::regex code("`([^`]+)`");
    std::vector<std::string> pictures, commands;
    for (std::sregex_iterator p(lines[i].begin(), lines[i].end(), picture), end; p != end; ++p)
      pictures.push_back((*p)[1]);
    if (pictures.empty()) continue;
    for (std::sregex_iterator c(lines[i + 1].begin(), lines[i + 1].end(), code), end; c != end; ++c) {
      commands.push_back((*c)[1]);
    }
    ASSERT_EQ(pictures.size(), commands.size()) << lines[i + 1];
    for (std::size_t k = 0; k < pictures.size(); ++k) {
      SCOPED_TRACE(pictures[k] + ": " + commands[k]);
      const std::string options =
          commands[k] + (commands[k].find("--size") == std::string::npos ? " " + everyShot : "");
      const fs::path out = Scratch() / ("shot" + std::to_string(++shots) + ".png");
      const Ran run = Shell(Quoted(LEDGERDASH_EXE) + " shot " + options + " --out " + Quoted(out.string()));
      ASSERT_EQ(run.exitCode, 0) << run.out;
      const auto made = testing_support::ReadTestPicture(out);
      const auto shown = testing_support::ReadTestPicture(kSource / pictures[k]);
      ASSERT_EQ(made.width, shown.width);
      ASSERT_EQ(made.height, shown.height);
      double difference = 0;
      for (std::size_t p = 0; p < made.rgba.size(); p += 4) {
        for (int c = 0; c < 3; ++c) difference += std::abs(made.rgba[p + c] - shown.rgba[p + c]);
      }
      difference /= static_cast<double>(made.rgba.size()) / 4 * 3;
      EXPECT_LT(difference, 8.0) << "mean difference per channel; make the picture again with its command";
    }
  }
  EXPECT_GE(shots, 10);
}

}  // namespace
