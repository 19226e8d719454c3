// The JSON form of a Schema: the writer and the typed reader.
#include "schema_forms.h"

#include "text/escape.h"
#include "text/json.h"

namespace tovrel {

// Writes the object form with no whitespace, in map order, so equal schemas give equal text. For
// example: {"nodes":{"A":["x"]},"relationships":{"R":["A","B",[]]}}.
std::string schema_to_json(const Schema& s) {
  std::string out = "{\"nodes\":{";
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

namespace {

using text::JsonReader;

// Each reader mirrors the shape of one part of the schema: it accepts exactly
// that shape and reports anything else with the reader's messages.

bool read_string(JsonReader& r, std::string& out) {
  // A negative value from parse_whitespace means the text has ended. Any first character other
  // than a quote is reported as a type error expecting a string.
  int c = r.parse_whitespace();
  if (c < 0) return r.peek_error("EOF while parsing a value");
  if (c != '"') return r.invalid_type("a string");
  r.eat();
  return r.parse_string(out);
}

// An array ('[') or an object ('{') described as `expected` in a type error:
// entered, its items read by `items` (false at the first failure), then
// closed, keeping the first error.
template <class Items>
bool read_enclosed(JsonReader& r, char open, const char* expected, Items items) {
  // leave() and end_seq/end_map run even when `items` failed. They receive `ok`, so the first
  // error is the one reported.
  int c = r.parse_whitespace();
  if (c < 0) return r.peek_error("EOF while parsing a value");
  if (c != open) return r.invalid_type(expected);
  if (!r.enter()) return false;
  bool ok = items();
  r.leave();
  ok = open == '[' ? r.end_seq(ok) : r.end_map(ok);
  r.fix_position();
  return ok;
}

// A next_element step below zero is a failure, zero is the end of the array, and a positive step
// means another item follows. Repeated names collapse into the set.
bool read_property_set(JsonReader& r, PropertySet& out) {
  return read_enclosed(r, '[', "a sequence", [&] {
    bool first = true;
    std::string name;
    while (true) {
      int step = r.next_element(first);
      if (step < 0) return false;
      if (step == 0) return true;
      name.clear();
      if (!read_string(r, name)) return false;
      out.insert(name);
    }
  });
}

bool read_relationship(JsonReader& r, RelationshipDef& out) {
  // The relationship array must hold exactly three items. Running out early reports how many items
  // were read, so ["A","B"] gives "invalid length 2, expected a tuple of size 3".
  return read_enclosed(r, '[', "a tuple of size 3", [&] {
    bool first = true;
    for (int k = 0; k < 3; ++k) {
      int step = r.next_element(first);
      if (step < 0) return false;
      if (step == 0)
        return r.shape_error("invalid length " + std::to_string(k) +
                             ", expected a tuple of size 3");
      const bool ok = k == 0   ? read_string(r, out.source)
                      : k == 1 ? read_string(r, out.target)
                               : read_property_set(r, out.properties);
      if (!ok) return false;
    }
    return true;
  });
}

// An object of name -> value; a name given twice keeps the later value.
template <class Map, class ReadValue>
bool read_map(JsonReader& r, Map& out, ReadValue read_value) {
  return read_enclosed(r, '{', "a map", [&] {
    bool first = true;
    std::string key;
    while (true) {
      int step = r.next_key(first);
      if (step < 0) return false;
      if (step == 0) return true;
      key.clear();
      if (!r.parse_string(key) || !r.parse_colon()) return false;
      // A fresh value for each key keeps a failed or repeated entry from inheriting an earlier
      // entry's fields.
      typename Map::mapped_type value{};
      if (!read_value(r, value)) return false;
      out.insert_or_assign(key, std::move(value));
    }
  });
}

bool read_nodes(JsonReader& r, Schema& out) { return read_map(r, out.nodes, read_property_set); }
bool read_relationships(JsonReader& r, Schema& out) {
  return read_map(r, out.relationships, read_relationship);
}

// The fields may come in any order, and unknown keys are skipped whole. A repeated "nodes" or
// "relationships" is an error, since reading it again would add to the maps already filled.
bool read_schema_object(JsonReader& r, Schema& out) {
  bool have_nodes = false, have_rels = false, first = true;
  std::string key;
  while (true) {
    int step = r.next_key(first);
    if (step < 0) return false;
    if (step == 0) break;
    key.clear();
    if (!r.parse_string(key)) return false;
    if (key == "nodes" || key == "relationships") {
      bool nodes = key == "nodes";
      bool& seen = nodes ? have_nodes : have_rels;
      if (seen) return r.shape_error("duplicate field `" + key + "`");
      if (!r.parse_colon()) return false;
      if (!(nodes ? read_nodes(r, out) : read_relationships(r, out))) return false;
      seen = true;
    } else {
      if (!r.parse_colon() || !r.ignore_value()) return false;
    }
  }
  if (!have_nodes) return r.shape_error("missing field `nodes`");
  if (!have_rels) return r.shape_error("missing field `relationships`");
  return true;
}

// The array form is positional, [nodes, relationships]. A shorter array reports its length, for
// example "invalid length 1, expected struct Schema with 2 elements".
bool read_schema_array(JsonReader& r, Schema& out) {
  bool first = true;
  for (int k = 0; k < 2; ++k) {
    int step = r.next_element(first);
    if (step < 0) return false;
    if (step == 0)
      return r.shape_error("invalid length " + std::to_string(k) +
                           ", expected struct Schema with 2 elements");
    if (!(k == 0 ? read_nodes(r, out) : read_relationships(r, out))) return false;
  }
  return true;
}

// The top level may be the array form or the object form. Any other value is a type error
// expecting struct Schema.
bool read_schema(JsonReader& r, Schema& out) {
  int c = r.parse_whitespace();
  if (c < 0) return r.peek_error("EOF while parsing a value");
  if (c != '[' && c != '{') return r.invalid_type("struct Schema");
  if (!r.enter()) return false;
  bool ok = c == '[' ? read_schema_array(r, out) : read_schema_object(r, out);
  r.leave();
  ok = c == '[' ? r.end_seq(ok) : r.end_map(ok);
  r.fix_position();
  return ok;
}

}  // namespace

// Starts from an empty Schema. If reading fails, or r.end() fails after the schema, the result is
// replaced by the reader's message.
Result<Schema, std::string> schema_from_json(std::string_view text) {
  JsonReader r(text);
  Result<Schema, std::string> out(std::in_place);
  if (!read_schema(r, *out) || !r.end()) out = r.message();
  return out;
}

}  // namespace tovrel
