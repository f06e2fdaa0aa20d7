// docs/conventions.md names each engine-code folder's namespace: the folders' files
// open it, and name another folder's namespace only to declare its types.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty string rather than an error, so the callers' own
// checks have to notice it.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One pair from the doc: the folder without its trailing slash, and the full namespace name, which
// may be qualified with "::".
struct FolderNamespace {
  std::string folder;
  std::string name;
};

// The top-level namespaces a file opens, and what it defines in another folder's.
struct FileNamespaces {
  // In file order, with a repeat for a namespace that is opened twice; nested and anonymous ones
  // are left out.
  std::vector<std::string> opened;
  // One entry for each top-level block that defines something, however many definitions it holds.
  std::vector<std::string> definedInOthers;
};

// The colon counts, so "render::gl" is read as one word and compared as one name. The cast is
// needed because isalnum is undefined for negative char values.
bool IsWord(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':'; }

// Reads the file's braces, skipping comments, literals and preprocessor lines. Inside a
// top-level namespace not its own, a '(', '=' or a brace that opens no namespace is a
// definition there.
FileNamespaces ScanNamespaces(const std::string& text, const std::string& own) {
  // The "::" in the prefix matters: with own "render", "render::gl" is its own but "renderer" is
  // not.
  auto isOwn = [&](const std::string& name) { return name == own || name.rfind(own + "::", 0) == 0; };
  FileNamespaces result;
  int depth = 0;         // of braces
  std::string foreign;   // the top-level namespace not its own that we are in
  bool defined = false;  // and whether it defines something there
  bool afterKeyword = false;
  std::string pendingName;
  bool lineStart = true;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const char c = text[i];
    if (c == '\n') {
      lineStart = true;
      ++i;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    // A backslash skips the character after it too, so a macro continued over several lines is
    // skipped whole and its braces never reach the depth count.
    if (c == '#' && lineStart) {
      while (i < n && text[i] != '\n') i += text[i] == '\\' && i + 1 < n ? 2 : 1;
      continue;
    }
    lineStart = false;
    if (text.compare(i, 2, "//") == 0) {
      while (i < n && text[i] != '\n') ++i;
      continue;
    }
    if (text.compare(i, 2, "/*") == 0) {
      const std::size_t end = text.find("*/", i + 2);
      i = end == std::string::npos ? n : end + 2;
      continue;
    }
    // The closing mark depends on the delimiter between the quote and the '('. For R"x(})x" it is
    // )x" and the brace inside is not counted. The check on the previous character keeps a name
    // that ends in R from starting a raw string.
    if (c == 'R' && i + 1 < n && text[i + 1] == '"' && (i == 0 || !IsWord(text[i - 1]))) {
      const std::size_t open = text.find('(', i + 2);
      const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
      const std::size_t end = text.find(close, open);
      i = end == std::string::npos ? n : end + close.size();
      continue;
    }
    // A single quote after a hex digit is a digit separator, as in 1'000, and opens no literal.
    // Treating it as one would swallow code up to the next quote.
    if (c == '"' || (c == '\'' && (i == 0 || !std::isxdigit(static_cast<unsigned char>(text[i - 1]))))) {
      for (++i; i < n && text[i] != c; ++i) {
        if (text[i] == '\\') ++i;
      }
      ++i;
      continue;
    }
    if (IsWord(c)) {
      std::size_t end = i;
      while (end < n && IsWord(text[end])) ++end;
      const std::string word = text.substr(i, end - i);
      // Only the first word after "namespace" is the name. A further word starts over, and is
      // itself checked for being the keyword.
      if (afterKeyword && pendingName.empty()) {
        pendingName = word;
      } else {
        afterKeyword = word == "namespace";
        pendingName.clear();
      }
      i = end;
      continue;
    }
    if (c == '{') {
      // afterKeyword still holds here only if nothing but a name, spaces or comments came since
      // "namespace". With no name it is an anonymous namespace, which adds to the depth but is
      // neither recorded nor a definition.
      const bool isNamespace = afterKeyword;
      if (isNamespace && depth == 0 && !pendingName.empty()) {
        result.opened.push_back(pendingName);
        if (!isOwn(pendingName)) foreign = pendingName;
      } else if (!isNamespace && !foreign.empty()) {
        defined = true;
      }
      ++depth;
    } else if (c == '}') {
      // A stray closing brace leaves the depth at 0, so the next top-level namespace is still
      // recognised.
      if (depth > 0) --depth;
      // Back at depth 0 the foreign block has ended. Its verdict is recorded and both variables
      // are cleared so that nothing carries over to the next block.
      if (depth == 0 && !foreign.empty()) {
        if (defined) result.definedInOthers.push_back(foreign);
        foreign.clear();
        defined = false;
      }
    } else if ((c == '(' || c == '=') && !foreign.empty()) {
      defined = true;
    }
    // Other punctuation ends a pending namespace. In "namespace fs = std::filesystem;" the '='
    // drops fs, and in "using namespace std;" the semicolon drops std, so a later brace is not
    // taken for theirs.
    afterKeyword = false;
    pendingName.clear();
    ++i;
  }
  return result;
}

// The doc's engine-code folders, and the namespace it gives each.
std::vector<FolderNamespace> DocumentedNamespaces(std::vector<std::string>& folders) {
  const std::string doc = ReadFile(fs::path(LEDGER_SOURCE_DIR) / "docs" / "conventions.md");
  std::smatch m;
  if (std::regex_search(doc, m, std::regex(R"(\*\*Engine code\*\* \(([^)]*)\))"))) {
    // The copy must outlive the loop, since the regex iterators point into it.
    const std::string list = m[1];
    const std::regex folder("`([a-z]+)/`");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), folder); it != std::sregex_iterator(); ++it) {
      folders.push_back((*it)[1]);
    }
  }
  std::vector<FolderNamespace> named;
  // The \s+ lets the doc wrap its line between "in" and the namespace.
  const std::regex entry(R"(`([a-z]+)/` in\s+`namespace ([A-Za-z_:]+)`)");
  for (auto it = std::sregex_iterator(doc.begin(), doc.end(), entry); it != std::sregex_iterator(); ++it) {
    named.push_back({(*it)[1], (*it)[2]});
  }
  return named;
}

TEST(NamespacesTest, TheConventionsNameANamespaceForEachEngineCodeFolder) {
  std::vector<std::string> folders;
  const std::vector<FolderNamespace> named = DocumentedNamespaces(folders);
  ASSERT_FALSE(folders.empty()) << "docs/conventions.md: no **Engine code** (folders) line";
  for (const std::string& folder : folders) {
    int count = 0;
    for (const FolderNamespace& entry : named) count += entry.folder == folder;
    // Exactly one: 0 means the doc gives the folder no namespace, 2 that it gives it two.
    EXPECT_EQ(count, 1) << "docs/conventions.md: `" << folder << "/` in `namespace ...`";
  }
}

// With no documented pairs this loops over nothing and passes; the test above is what fails then.
TEST(NamespacesTest, EachFileOpensItsFoldersNamespace) {
  std::vector<std::string> folders;
  for (const FolderNamespace& entry : DocumentedNamespaces(folders)) {
    int files = 0;
    for (const auto& item : fs::recursive_directory_iterator(fs::path(LEDGER_SOURCE_DIR) / entry.folder)) {
      const std::string ext = item.path().extension().string();
      if (!item.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      const FileNamespaces found = ScanNamespaces(ReadFile(item.path()), entry.name);
      const std::string file = fs::relative(item.path(), LEDGER_SOURCE_DIR).string();
      // A file with no named namespace at all (a main, the GL header) is left alone.
      if (found.opened.empty()) continue;
      // Counted only after the skips, so a folder whose files all lack a named namespace fails the
      // check below instead of passing unexamined.
      ++files;
      bool opensOwn = false;
      for (const std::string& name : found.opened) {
        // The same rule as isOwn in the scanner: the namespace itself or one nested in it by a
        // qualified name. One such opening in the file is enough.
        opensOwn = opensOwn || name == entry.name || name.rfind(entry.name + "::", 0) == 0;
      }
      EXPECT_TRUE(opensOwn) << file << " opens no namespace " << entry.name << " (docs/conventions.md)";
      for (const std::string& other : found.definedInOthers) {
        ADD_FAILURE() << file << " defines more than a declaration in namespace " << other
                      << "; its folder's namespace is " << entry.name;
      }
    }
    EXPECT_GT(files, 0) << entry.folder << "/";
  }
}

TEST(NamespacesTest, ScanReadsOnlyTheCodesNamespaces) {
  struct Case {
    const char* what;
    const char* text;
    std::vector<std::string> opened;
    std::vector<std::string> definedInOthers;
  };
  // All are scanned as files of "render". In the second case the '(' of Count and its brace both
  // mark a definition, yet engine is listed once, when its own brace closes.
  const Case cases[] = {
      {"declarations in another",
       "namespace engine {\nclass World;\nnamespace ui {\nstruct P;\n}\n}\nnamespace render {\n"
       "void Draw() { if (x) {} }\n}\n",
       {"engine", "render"},
       {}},
      {"a definition in another", "namespace engine {\nint Count() { return 1; }\n}\n", {"engine"}, {"engine"}},
      {"nested and anonymous",
       "namespace render {\nnamespace {\nint a = 0;\n}\nnamespace detail {}\n}\n",
       {"render"},
       {}},
      {"a qualified name", "namespace render::gl {\nvoid F();\n}\n", {"render::gl"}, {}},
      {"an alias", "namespace fs = std::filesystem;\nnamespace render {}\n", {"render"}, {}},
      {"comments, literals, macros",
       "// namespace engine {\n/* namespace engine { */\n#define OPEN namespace engine {\n"
       "namespace render {\nconst char* s = \"namespace engine {\";\nconst char* r = R\"x(})x\";\nchar b = '{';\n}\n"
       "namespace engine {\nclass X;\n}\n",
       {"render", "engine"},
       {}},
  };
  for (const Case& c : cases) {
    const FileNamespaces found = ScanNamespaces(c.text, "render");
    EXPECT_EQ(found.opened, c.opened) << c.what;
    EXPECT_EQ(found.definedInOthers, c.definedInOthers) << c.what;
  }
}

}  // namespace
