/*
 * Writes a Schema as compact JSON. "nodes" maps each label to the array of its property names, and
 * "relationships" maps each type to [source, target, [properties]]. Every string passes through
 * append_json_string. Properties are read straight from the stored containers, in their order.
 */
#include "schema_forms.h"

#include "text/escape.h"

namespace tovrel {

std::string schema_to_json(const Schema& s) {
  std::string out = "{\"nodes\":{";
  // The flag puts a comma before every entry except the first, and is reset before the
  // relationships so they get the same treatment.
  bool first = true;
  for (const auto& [label, props] : s.nodes) {
    if (!first) out += ',';
    first = false;
    text::append_json_string(out, label);
    out += ":[";
    bool first_prop = true;
    for (const auto& p : props) {
      if (!first_prop) out += ',';
      first_prop = false;
      text::append_json_string(out, p);
    }
    out += ']';
  }
  out += "},\"relationships\":{";
  first = true;
  for (const auto& [type, rel] : s.relationships) {
    if (!first) out += ',';
    first = false;
    text::append_json_string(out, type);
    out += ":[";
    text::append_json_string(out, rel.source);
    out += ',';
    text::append_json_string(out, rel.target);
    out += ",[";
    bool first_prop = true;
    for (const auto& p : rel.properties) {
      if (!first_prop) out += ',';
      first_prop = false;
      text::append_json_string(out, p);
    }
    out += "]]";
  }
  out += "}}";
  return out;
}

bool schema_from_json(std::string_view, Schema&, std::string& error) {
  error = "not yet supported at line 1 column 0";
  return false;
}

}  // namespace tovrel
