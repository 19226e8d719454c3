// The prompt renderings and the repr text of a Schema. Names come sorted from
// the lookups and are written as they are.
#include "schema_forms.h"

#include "text/escape.h"

namespace tovrel {

namespace {

constexpr std::size_t kNameColumn = 26;  // width of the padded name field, in code points

// Writes the names separated by ", ", with nothing before the first or after the last; an empty
// list appends nothing.
void append_joined(std::string& out, const std::vector<std::string_view>& names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += ", ";
    out += names[i];
  }
}

// Counts the bytes whose top two bits are not 10, that is ASCII and UTF-8 lead bytes. So "Café" (5
// bytes) gives 4, and padding by this keeps columns aligned for non-ASCII names.
std::size_t code_points(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// "  :" + name left-aligned in the padded field.
void append_padded_name(std::string& out, std::string_view name) {
  out += "  :";
  out += name;
  std::size_t width = code_points(name);
  // A name of 26 or more code points gets no padding, so what follows starts right after it;
  // "Person" (6) gets 20 spaces.
  if (width < kNameColumn) out.append(kNameColumn - width, ' ');
}

}  // namespace

std::string schema_to_prompt(const Schema& s) {
  std::string out = "Graph Schema\n============\n\nNodes\n-----\n";
  for (const auto& [label, props] : s.nodes) {
    // A label without properties is written unpadded, so its line carries no trailing spaces.
    if (props.empty()) {
      out += "  :";
      out += label;
    } else {
      append_padded_name(out, label);
      out += "  ";
      append_joined(out, s.node_properties(label));
    }
    out += '\n';
  }
  out += "\nRelationships\n-------------\n";
  // Each line is the padded ":TYPE" field, then "  (Source)-->(Target)", then three spaces and the
  // properties when there are any.
  for (const auto& [type, rel] : s.relationships) {
    append_padded_name(out, type);
    out += "  (";
    out += rel.source;
    out += ")-->(";
    out += rel.target;
    out += ')';
    if (!rel.properties.empty()) {
      out += "   ";
      append_joined(out, s.rel_properties(type));
    }
    out += '\n';
  }
  return out;
}

std::string schema_to_markdown(const Schema& s) {
  // An em dash fills the Properties cell of a label or type that has none, so every row keeps its
  // column count.
  static constexpr std::string_view kNone = "\u2014";
  std::string out = "### Nodes\n\n| Label | Properties |\n|---|---|\n";
  for (const auto& [label, props] : s.nodes) {
    out += "| :";
    out += label;
    out += " | ";
    if (props.empty()) out += kNone;
    else append_joined(out, s.node_properties(label));
    out += " |\n";
  }
  out += "\n### Relationships\n\n| Type | Source \u2192 Target | Properties |\n|---|---|---|\n";
  for (const auto& [type, rel] : s.relationships) {
    out += "| :";
    out += type;
    out += " | :";
    out += rel.source;
    out += " \u2192 :";
    out += rel.target;
    out += " | ";
    if (rel.properties.empty()) out += kNone;
    else append_joined(out, s.rel_properties(type));
    out += " |\n";
  }
  return out;
}

std::string schema_to_cypher_context(const Schema& s) {
  std::string out = "// Node labels and their properties\n";
  for (const auto& [label, props] : s.nodes) {
    out += "(:";
    out += label;
    if (!props.empty()) {
      out += " {";
      append_joined(out, s.node_properties(label));
      out += '}';
    }
    out += ")\n";
  }
  out += "\n// Relationship types\n";
  // Writes each type as a pattern such as (:Person)-[:KNOWS {since}]->(:Person); the braces appear
  // only when the type has properties.
  for (const auto& [type, rel] : s.relationships) {
    out += "(:";
    out += rel.source;
    out += ")-[:";
    out += type;
    if (!rel.properties.empty()) {
      out += " {";
      append_joined(out, s.rel_properties(type));
      out += '}';
    }
    out += "]->(:";
    out += rel.target;
    out += ")\n";
  }
  return out;
}

std::string schema_repr(const Schema& s) {
  std::string out = "Schema(nodes=";
  text::append_debug_list(out, s.node_labels());
  out += ", relationships=";
  text::append_debug_list(out, s.rel_types());
  out += ')';
  return out;
}

}  // namespace tovrel
