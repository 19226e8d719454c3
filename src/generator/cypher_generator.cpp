// CypherGenerator: one query per kind, written from the schema's sorted names.
#include "cypher_generator.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "names.h"
#include "text/ascii.h"

namespace tovrel::generator {

namespace {

constexpr std::array<std::string_view, 5> kSampleStrings = {"\"Alice\"", "\"Bob\"", "\"Carol\"",
                                                            "\"Neo4j\"", "\"hello\""};
constexpr std::array<std::string_view, 4> kSampleParameters = {"$name", "$id", "$value", "$limit"};
constexpr std::string_view kFallbackLabel = "Node";

// Linear search over kQueryKinds with exact, case-sensitive comparison; the position found is cast
// straight to QueryKind, which holds because the enum and the name array are both expanded from
// query_kinds.def in the same order.
std::optional<QueryKind> kind_of(std::string_view name) {
  for (std::size_t i = 0; i < kQueryKinds.size(); ++i) {
    if (kQueryKinds[i] == name) return static_cast<QueryKind>(i);
  }
  return std::nullopt;
}

}  // namespace

// Only the entropy path can fail; its SeedError is handed back unchanged, while a given seed
// always yields a generator.
Result<CypherGenerator, SeedError> CypherGenerator::create(Schema schema,
                                                           std::optional<std::uint64_t> seed) {
  if (seed) return CypherGenerator(std::move(schema), Random::from_seed(*seed));
  auto rng = Random::from_entropy();
  if (!rng) return std::move(rng).error();
  return CypherGenerator(std::move(schema), std::move(rng).value());
}

// Converts every schema name to its written form once, here, so that the writers only append ready
// text; labels_ and rels_ are not changed after this, so the pointers that pick_label and
// pick_node_prop return stay valid.
CypherGenerator::CypherGenerator(Schema schema, Random rng)
    : schema_(std::move(schema)), rng_(rng) {
  // The schema's maps are ordered by name bytes, so both lists come out sorted.
  labels_.reserve(schema_.nodes.size());
  // Iteration follows the schema map's order, so labels_[i] and its property list keep the sorted
  // order the header promises.
  for (const auto& [label, props] : schema_.nodes) {
    Label entry{written_name(label), {}};
    entry.properties.reserve(props.size());
    for (const auto& p : props) entry.properties.push_back(written_name(p));
    labels_.push_back(std::move(entry));
  }
  rels_.reserve(schema_.relationships.size());
  // Each relationship keeps its source and target labels' written forms as well, ready for the two
  // endpoint patterns.
  for (const auto& [type, def] : schema_.relationships) {
    rels_.push_back({written_name(type), written_name(def.source), written_name(def.target)});
  }
}

// On a schema with no labels this returns null and draws nothing; open_node then writes
// kFallbackLabel and pick_node_prop returns null in turn.
const CypherGenerator::Label* CypherGenerator::pick_label() {
  if (labels_.empty()) return nullptr;
  return &labels_[rng_.draw_index(labels_.size())];
}

// Returns before drawing when there is no label or no property, so the number of draws a query
// takes depends on the schema's content.
const std::string* CypherGenerator::pick_node_prop(const Label* label) {
  if (!label || label->properties.empty()) return nullptr;
  return &label->properties[rng_.draw_index(label->properties.size())];
}

// Both draws happen before anything is written: first the label, then the property.
const std::string* CypherGenerator::open_match_with_prop(std::string& out) {
  const Label* label = pick_label();
  const std::string* prop = pick_node_prop(label);
  open_node(out, "MATCH", label);
  return prop;
}

// Leaves the node pattern open; each caller closes it with ')' after whatever it adds inside.
void CypherGenerator::open_node(std::string& out, std::string_view keyword, const Label* label) {
  out += keyword;
  out += " (n:";
  out += label ? std::string_view(label->written) : kFallbackLabel;
}

void CypherGenerator::append_node_or_prop(std::string& out, const std::string* prop) {
  out += 'n';
  if (prop) {
    out += '.';
    out += *prop;
  }
}

void CypherGenerator::write_lone_node(std::string& out, std::string_view keyword) {
  open_node(out, keyword, pick_label());
  out += ") RETURN n";
}

// One draw decides; LIMIT and its second draw happen only when that draw gives 0.
void CypherGenerator::maybe_limit(std::string& out) {
  if (rng_.draw_range32(0, 3) != 0) return;
  out += " LIMIT ";
  text::append_decimal(out, rng_.draw_range64(1, 50));
}

// A selector draw picks the value's form and one further draw picks the value; the default case
// takes a selector of 3 and any other result.
void CypherGenerator::gen_scalar_value(std::string& out) {
  switch (rng_.draw_range32(0, 4)) {
    case 0: out += kSampleStrings[rng_.draw_range32(0, 5)]; break;
    case 1: text::append_decimal(out, rng_.draw_range64(1, 100)); break;
    case 2: out += rng_.draw_top_bit() ? "false" : "true"; break;
    default: out += kSampleParameters[rng_.draw_range32(0, 4)]; break;
  }
}

void CypherGenerator::gen_string_value(std::string& out) {
  if (rng_.draw_range32(0, 3) != 0) {
    out += kSampleStrings[rng_.draw_range32(0, 4)];
  } else {
    out += kSampleParameters[rng_.draw_range32(0, 3)];
  }
}

// Draws nothing when the label has no properties, leaving the pattern as "(n:<label>". k is
// bounded by the property count and by 3, so the span of k indices never runs past picked.
void CypherGenerator::gen_property_map(std::string& out, const Label* label) {
  if (!label || label->properties.empty()) return;
  const std::uint64_t n = label->properties.size();
  const std::uint64_t k = rng_.draw_range32(1, std::min<std::uint64_t>(n, 3));
  std::array<std::uint64_t, 3> picked{};
  const std::span<std::uint64_t> indices(picked.data(), k);
  // Fills the k indices from [0, n) before any text is written, then each chosen property gets its
  // own value draw in index order.
  rng_.draw_distinct(n, indices);
  out += " {";
  for (std::size_t i = 0; i < indices.size(); ++i) {
    if (i) out += ", ";
    out += label->properties[indices[i]];
    out += ": ";
    gen_scalar_value(out);
  }
  out += '}';
}

// Writing draws nothing: only pick_*(), gen_*(), maybe_limit() and the
// writers' own draws do, so a writer may write what it has drawn before it
// draws the next step.
// One writer a kind, of a few lines each: they look alike where the kinds'
// queries do, and each says its own query whole.

void CypherGenerator::write_MatchReturn(std::string& out) {
  write_lone_node(out, "MATCH");
  maybe_limit(out);
}

void CypherGenerator::write_MatchWhereReturn(std::string& out) {
  // Without a property the query falls back to returning the whole node, though maybe_limit still
  // draws.
  const std::string* prop = open_match_with_prop(out);
  if (prop) {
    out += ") WHERE n.";
    out += *prop;
    out += " = ";
    gen_string_value(out);
    out += " RETURN n.";
    out += *prop;
  } else {
    out += ") RETURN n";
  }
  maybe_limit(out);
}

// CREATE and MERGE of one node draw the same steps; only the keyword differs.
void CypherGenerator::write_node_clause(std::string& out, std::string_view keyword) {
  // The label drawn here both names the node and supplies the property map's names, so the map
  // only ever uses that label's properties.
  const Label* label = pick_label();
  open_node(out, keyword, label);
  gen_property_map(out, label);
  out += ") RETURN n";
}

void CypherGenerator::write_Create(std::string& out) { write_node_clause(out, "CREATE"); }

void CypherGenerator::write_Merge(std::string& out) { write_node_clause(out, "MERGE"); }

void CypherGenerator::write_Aggregation(std::string& out) {
  const std::string* prop = open_match_with_prop(out);
  out += ") RETURN count(";
  // With no property this writes count(n).
  append_node_or_prop(out, prop);
  out += ") AS result";
}

// The two relationship writers append pieces and names in turn, as every
// text writer here does, so their lines look alike; they place the source,
// the type and the target differently, and stay written out.
void CypherGenerator::write_MatchRelationship(std::string& out) {
  // With no relationship types the query falls back to a lone node MATCH, which, unlike
  // write_MatchReturn, never draws a limit.
  if (rels_.empty()) return write_lone_node(out, "MATCH");
  const RelType& rel = rels_[rng_.draw_index(rels_.size())];
  // The OPTIONAL draw comes after the relationship is chosen and before any text is written.
  if (rng_.draw_quarter()) out += "OPTIONAL ";
  out += "MATCH (a:";
  out += rel.source;
  out += ")-[r:";
  out += rel.written;
  out += "]->(b:";
  out += rel.target;
  out += ") RETURN a, r, b";
}

void CypherGenerator::write_CreateRelationship(std::string& out) {
  // The same fallback as in write_MatchRelationship, with CREATE as the keyword.
  if (rels_.empty()) return write_lone_node(out, "CREATE");
  const RelType& rel = rels_[rng_.draw_index(rels_.size())];
  out += "MATCH (a:";
  out += rel.source;
  out += "),(b:";
  out += rel.target;
  out += ") CREATE (a)-[r:";
  out += rel.written;
  out += "]->(b) RETURN r";
}

void CypherGenerator::write_MatchSet(std::string& out) {
  const std::string* prop = open_match_with_prop(out);
  if (prop) {
    out += ") SET n.";
    out += *prop;
    out += " = ";
    gen_string_value(out);
  } else {
    // Without a property no SET is written; the pattern is only closed.
    out += ')';
  }
  out += " RETURN n";
}

// Draws only the label; DETACH removes the node's relationships along with it.
void CypherGenerator::write_MatchDelete(std::string& out) {
  open_node(out, "MATCH", pick_label());
  out += ") DETACH DELETE n";
}

void CypherGenerator::write_WithChain(std::string& out) {
  const std::string* prop = open_match_with_prop(out);
  out += ") WITH ";
  append_node_or_prop(out, prop);
  out += " AS val RETURN count(*)";
}

void CypherGenerator::write_DistinctReturn(std::string& out) {
  const std::string* prop = open_match_with_prop(out);
  out += ") RETURN DISTINCT ";
  append_node_or_prop(out, prop);
  maybe_limit(out);
}

void CypherGenerator::write_OrderBy(std::string& out) {
  const std::string* prop = open_match_with_prop(out);
  // The direction bit is drawn whether or not there is a property, but DESC is written only after
  // n.<prop>.
  const bool desc = rng_.draw_top_bit();
  out += ") RETURN n ORDER BY ";
  append_node_or_prop(out, prop);
  if (prop && desc) out += " DESC";
  maybe_limit(out);
}

void CypherGenerator::write_Unwind(std::string& out) {
  const Label* label = pick_label();
  const std::string* prop = pick_node_prop(label);
  // The item count is drawn before the branch, so both forms draw it.
  const std::uint64_t count = rng_.draw_range32(2, 3);
  if (prop) {
    // The list items are drawn and discarded: the kind draws the same
    // steps whichever form it takes.
    std::string unused;
    for (std::uint64_t i = 0; i < count; ++i) {
      unused.clear();
      gen_scalar_value(unused);
    }
    open_node(out, "MATCH", label);
    out += ") UNWIND n.";
    out += *prop;
    out += " AS item RETURN item";
  } else {
    // With no property the query is a literal list of drawn scalars, with no MATCH and no label.
    out += "UNWIND [";
    for (std::uint64_t i = 0; i < count; ++i) {
      if (i) out += ", ";
      gen_scalar_value(out);
    }
    out += "] AS item RETURN item";
  }
}

Result<std::string> CypherGenerator::generate(std::string_view query_type) {
  const std::optional<QueryKind> kind = kind_of(query_type);
  if (!kind) {
    std::string msg = "Unknown query type: ";
    msg += query_type;
    return CypherError::generator(std::move(msg));
  }

  // The writers, indexed by QueryKind.
  using Writer = void (CypherGenerator::*)(std::string&);
  // A member-function pointer table expanded from query_kinds.def, so writer i serves QueryKind i;
  // the static_assert below catches a table whose length differs from kQueryKinds.
  static constexpr Writer kWriters[] = {
#define TOVREL_QUERY_KIND(name, text) &CypherGenerator::write_##name,
#include "query_kinds.def"
#undef TOVREL_QUERY_KIND
  };
  static_assert(std::size(kWriters) == kQueryKinds.size());

  std::string q;
  q.reserve(96);
  (this->*kWriters[static_cast<std::size_t>(*kind)])(q);
  return q;
}

}  // namespace tovrel::generator
