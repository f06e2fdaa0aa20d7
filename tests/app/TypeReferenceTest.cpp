// `ledgerdash types`: the field reference read from the type registry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/commands/TypeReference.h"
#include "engine/reflect/TypeRegistry.h"

namespace {

using ledgerdash::FieldRow;
using ledgerdash::TypeRow;

// Looks a field up by type name and field name, and gives null when either is missing. The result
// points into `types`, so it is good only while that vector lives unchanged.
const FieldRow* Find(const std::vector<TypeRow>& types, const std::string& type, const std::string& field) {
  for (const TypeRow& t : types) {
    if (t.name != type) continue;
    for (const FieldRow& f : t.fields) {
      if (f.name == field) return &f;
    }
  }
  return nullptr;
}

TEST(TypeReferenceTest, ListsEveryRegisteredTypeAndField) {
  const std::vector<TypeRow> types = ledgerdash::TypeReference();
  const engine::TypeRegistry& registry = engine::TypeRegistry::Instance();
  // The counts are compared as well as the rows: the loop below visits only the types that were
  // listed, so by itself it would not notice one left out.
  EXPECT_EQ(types.size(), registry.Names().size());
  for (const TypeRow& t : types) EXPECT_EQ(t.fields.size(), registry.Find(t.name)->fields.size()) << t.name;
}

TEST(TypeReferenceTest, GivesEachFieldsValueDefaultLimitsAndWhetherItIsRequired) {
  struct Case {
    const char* type;
    const char* field;
    FieldRow expected;
  };
  const Case cases[] = {
      {"Track", "sampleSpacing", {"sampleSpacing", "a number", "0.1", "above 0", false}},
      {"SphereCollider", "radius", {"radius", "a number", "0.5", "above 0", false}},
      {"BoxCollider", "size", {"size", "[x, y, z]", "[1.0,1.0,1.0]", "above 0", false}},
      {"Player", "climbMoneyLossPerSecond", {"climbMoneyLossPerSecond", "an integer", "10", "", false}},
      {"VirtualCamera", "followSpace", {"followSpace", "an integer", "1", "0 World, 1 Target", false}},
      {"DragTranslator", "horizontalAxis", {"horizontalAxis", "[x, y, z]", "[1.0,0.0,0.0]", "", false}},
      {"Player",
       "computer",
       {"computer", R"(an object id with a Track, or {"object": id, "type": name, "index": n})", "", "", true}},
      {"EndScreenController", "goldStat", {"goldStat", "an object id", "", "", true}},
  };
  const std::vector<TypeRow> types = ledgerdash::TypeReference();
  for (const Case& c : cases) {
    const FieldRow* row = Find(types, c.type, c.field);
    ASSERT_NE(row, nullptr) << c.type << "." << c.field;
    EXPECT_EQ(row->expected, c.expected.expected) << c.field;
    EXPECT_EQ(row->defaultValue, c.expected.defaultValue) << c.field;
    EXPECT_EQ(row->allowed, c.expected.allowed) << c.field;
    EXPECT_EQ(row->required, c.expected.required) << c.field;
  }
}

TEST(TypeReferenceTest, TheMarkdownFormHasATableForEachType) {
  const std::string markdown = ledgerdash::TypeReferenceMarkdown();
  EXPECT_NE(markdown.find("#### `Track` (component)\n\n| field | value | default | allowed | required |"),
            std::string::npos);
  EXPECT_NE(markdown.find("| `sampleSpacing` | a number | `0.1` | above 0 |  |"), std::string::npos);
}

// docs/content.md ends with the generated reference: it must be what the registry
// gives today, or a field added to a type is missing from the content writer's doc.
TEST(TypeReferenceTest, TheContentDocHoldsTheCurrentReference) {
  std::ifstream file(std::filesystem::path(LEDGER_SOURCE_DIR) / "docs" / "content.md");
  ASSERT_TRUE(file) << "docs/content.md cannot be read";
  std::stringstream text;
  // Copies the file in one go with its line breaks kept, as the comparison below is exact down to
  // the last newline.
  text << file.rdbuf();
  const std::string doc = text.str();
  // The newlines on both sides make this match a whole line, so the words inside a paragraph or a
  // deeper heading do not count.
  const std::size_t section = doc.find("\n## Field reference\n");
  ASSERT_NE(section, std::string::npos) << "docs/content.md has no field reference";
  // The search starts at the section, so type-like headings earlier in the doc are passed over.
  // The match begins at the newline before the heading, which is why the comparison starts one
  // character later.
  const std::size_t first = doc.find("\n#### `", section);
  ASSERT_NE(first, std::string::npos) << "docs/content.md's field reference has no types";
  // The generated text runs to the end of the file.
  EXPECT_TRUE(doc.substr(first + 1) == ledgerdash::TypeReferenceMarkdown())
      << "docs/content.md's field reference is stale: replace everything from its first \"#### \" line with "
         "the output of `ledgerdash types --markdown`";
}

}  // namespace
