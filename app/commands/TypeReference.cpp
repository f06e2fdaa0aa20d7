/*
 * Builds a reference of the registered content types and formats it as plain text or as Markdown
 * tables. TypeReference walks the registry, makes an instance of each type that offers a way to
 * make one, and reads the field defaults from it. Both formatters call it anew and only lay out
 * its sorted rows, so a change in what is collected reaches both forms.
 */
#include "app/commands/TypeReference.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/scene/World.h"

namespace ledgerdash {

namespace {

// The default is what the field's own writer yields for a fresh instance, as JSON text. It is
// empty when there is no writer, no instance or the value is null, and the formatters then leave
// it out.
std::string DefaultOf(const engine::FieldDescriptor& field, const void* instance) {
  if (!field.write || !instance) return "";
  const engine::Json value = field.write(instance);
  if (value.is_null()) return "";
  std::string text = value.dump();
  // A text of 61 bytes or more is cut to 57 plus three dots, so the result stays within 60.
  if (text.size() > 60) text = text.substr(0, 57) + "...";
  return text;
}

}  // namespace

std::vector<TypeRow> TypeReference() {
  // Components are made on an object of a scene that never opens: no hook runs.
  engine::Engine engine({.dataFolder = {}, .seed = 1, .logToStderr = false});
  std::unique_ptr<engine::Scene> scene = engine.world().NewScene("types");
  const engine::TypeRegistry& registry = engine::TypeRegistry::Instance();
  std::vector<TypeRow> rows;
  for (const std::string& name : registry.Names()) {
    const engine::TypeDescriptor* type = registry.Find(name);
    if (!type) continue;
    TypeRow row{
        name, type->kind == engine::TypeKind::Asset ? "asset" : (type->isBehaviour ? "behaviour" : "component"), {}};
    // Declared outside the branch so that the asset lives until its fields have been read;
    // instance is only a bare pointer into it.
    std::shared_ptr<void> asset;
    const void* instance = nullptr;
    if (type->kind == engine::TypeKind::Asset && type->create) {
      asset = type->create();
      instance = asset.get();
    } else if (type->addTo && type->instanceOf) {
      engine::Object& holder = scene->CreateObject(name);
      instance = type->instanceOf(type->addTo(holder));
    }
    for (const engine::FieldDescriptor& field : type->fields) {
      // Enumeration names, when a field has them, take the place of its limits.
      std::string allowed = field.enumNames.empty() ? field.limits.Describe() : field.enumNames;
      row.fields.push_back({field.name, field.expected ? field.expected() : "", DefaultOf(field, instance),
                            std::move(allowed), field.required});
    }
    rows.push_back(std::move(row));
  }
  std::sort(rows.begin(), rows.end(), [](const TypeRow& a, const TypeRow& b) { return a.name < b.name; });
  return rows;
}

std::string TypeReferenceText() {
  std::string out;
  for (const TypeRow& type : TypeReference()) {
    out += type.name + " (" + type.kind + ")\n";
    if (type.fields.empty()) out += "  no fields\n";
    for (const FieldRow& f : type.fields) {
      std::string line = "  " + f.name;
      // Pads to a value column at 26: "  radius" grows from 8 to 26 characters, while a name of 30
      // makes 32 and gets a single space.
      line.resize(std::max<std::size_t>(line.size() + 1, 26), ' ');
      line += f.expected;
      if (f.required) line += "; required";
      if (!f.defaultValue.empty()) line += "; default " + f.defaultValue;
      if (!f.allowed.empty()) line += "; " + f.allowed;
      out += line + "\n";
    }
  }
  return out;
}

std::string TypeReferenceMarkdown() {
  const auto cell = [](std::string text) {
    std::string out;
    // A bare | would end the table cell, so a|b is written as a\|b.
    for (const char c : text) out += c == '|' ? std::string("\\|") : std::string(1, c);
    return out;
  };
  std::string out;
  for (const TypeRow& type : TypeReference()) {
    out += "#### `" + type.name + "` (" + type.kind + ")\n\n";
    if (type.fields.empty()) {
      out += "No fields.\n\n";
      continue;
    }
    out += "| field | value | default | allowed | required |\n|---|---|---|---|---|\n";
    for (const FieldRow& f : type.fields) {
      std::string defaultCell;
      if (!f.defaultValue.empty()) defaultCell.append("`").append(cell(f.defaultValue)).append("`");
      out += "| `" + f.name + "` | " + cell(f.expected) + " | " + defaultCell + " | " + cell(f.allowed) + " | " +
             (f.required ? "yes" : "") + " |\n";
    }
    out += "\n";
  }
  return out;
}

}  // namespace ledgerdash
