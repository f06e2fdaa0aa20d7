#pragma once
// The field reference of every registered content type: name, kind (component,
// behaviour, asset) and each field's value form, default, allowed values and whether it
// is required. Read from the type registry, so it is as true as the registrations.
#include <string>
#include <vector>

namespace ledgerdash {

struct FieldRow {
  std::string name;
  std::string expected;  // what a value looks like
  std::string defaultValue;
  std::string allowed;  // limits or enumeration values
  bool required = false;
};

struct TypeRow {
  std::string name;
  std::string kind;  // "component", "behaviour", "asset"
  std::vector<FieldRow> fields;
};

// Every registered type, by name.
std::vector<TypeRow> TypeReference();
std::string TypeReferenceText();
std::string TypeReferenceMarkdown();

}  // namespace ledgerdash
