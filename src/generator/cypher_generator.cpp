#include "generator/cypher_generator.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "generator/names.h"

namespace tovrel::generator {

namespace {

constexpr std::array<std::string_view, 5> kSampleStrings = {"\"Alice\"", "\"Bob\"", "\"Carol\"",
                                                            "\"Neo4j\"", "\"hello\""};
constexpr std::array<std::string_view, 4> kSampleParameters = {"$name", "$id", "$value",
                                                               "$limit"};
constexpr std::string_view kFallbackLabel = "Node";

enum class Kind {
  MatchReturn,
  MatchWhereReturn,
  Create,
  Merge,
  Aggregation,
  MatchRelationship,
  CreateRelationship,
  MatchSet,
  MatchDelete,
  WithChain,
  DistinctReturn,
  OrderBy,
  Unwind,
};

std::optional<Kind> kind_of(std::string_view name) {
  for (std::size_t i = 0; i < kQueryKinds.size(); ++i) {
    if (kQueryKinds[i] == name) return static_cast<Kind>(i);
  }
  return std::nullopt;
}

void append_int(std::string& out, std::int64_t v) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  (void)ec;
  out.append(buf, end);
}

}  // namespace

Result<CypherGenerator, SeedError> CypherGenerator::create(Schema schema,
                                                           std::optional<std::uint64_t> seed) {
  if (seed) return CypherGenerator(std::move(schema), Random::from_seed(*seed));
  auto rng = Random::from_entropy();
  if (!rng) return std::move(rng).error();
  return CypherGenerator(std::move(schema), std::move(rng).value());
}

CypherGenerator::CypherGenerator(Schema schema, Random rng)
    : schema_(std::move(schema)), rng_(rng) {
  // The schema's maps are ordered by name bytes, so both lists come out sorted.
  labels_.reserve(schema_.nodes.size());
  for (const auto& [label, props] : schema_.nodes) {
    Label entry{written_name(label), {}};
    entry.properties.reserve(props.size());
    for (const auto& p : props) entry.properties.push_back(written_name(p));
    labels_.push_back(std::move(entry));
  }
  rels_.reserve(schema_.relationships.size());
  for (const auto& [type, def] : schema_.relationships) {
    rels_.push_back({written_name(type), written_name(def.source), written_name(def.target)});
  }
}

const CypherGenerator::Label* CypherGenerator::pick_label() {
  if (labels_.empty()) return nullptr;
  return &labels_[rng_.draw_index(labels_.size())];
}

const std::string* CypherGenerator::pick_node_prop(const Label* label) {
  if (!label || label->properties.empty()) return nullptr;
  return &label->properties[rng_.draw_index(label->properties.size())];
}

void CypherGenerator::append_label(std::string& out, const Label* label) {
  if (label) {
    out += label->written;
  } else {
    out += kFallbackLabel;
  }
}

void CypherGenerator::maybe_limit(std::string& out) {
  if (rng_.draw_range32(0, 3) != 0) return;
  out += " LIMIT ";
  append_int(out, rng_.draw_range64(1, 50));
}

void CypherGenerator::gen_scalar_value(std::string& out) {
  switch (rng_.draw_range32(0, 4)) {
    case 0:
      out += kSampleStrings[rng_.draw_range32(0, 5)];
      break;
    case 1:
      append_int(out, rng_.draw_range64(1, 100));
      break;
    case 2:
      out += rng_.draw_top_bit() ? "false" : "true";
      break;
    default:
      out += kSampleParameters[rng_.draw_range32(0, 4)];
      break;
  }
}

void CypherGenerator::gen_string_value(std::string& out) {
  if (rng_.draw_range32(0, 3) != 0) {
    out += kSampleStrings[rng_.draw_range32(0, 4)];
  } else {
    out += kSampleParameters[rng_.draw_range32(0, 3)];
  }
}

void CypherGenerator::gen_property_map(std::string& out, const Label* label) {
  if (!label || label->properties.empty()) return;
  const std::uint64_t n = label->properties.size();
  const std::uint64_t k = rng_.draw_range32(1, std::min<std::uint64_t>(n, 3));
  std::array<std::uint64_t, 3> picked{};
  const std::span<std::uint64_t> indices(picked.data(), k);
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

Result<std::string> CypherGenerator::generate(std::string_view query_type) {
  const std::optional<Kind> kind = kind_of(query_type);
  if (!kind) {
    std::string msg = "Unknown query type: ";
    msg += query_type;
    return CypherError::generator(std::move(msg));
  }

  std::string q;
  q.reserve(96);
  switch (*kind) {
    case Kind::MatchReturn: {
      const Label* label = pick_label();
      q += "MATCH (n:";
      append_label(q, label);
      q += ") RETURN n";
      maybe_limit(q);
      break;
    }
    case Kind::MatchWhereReturn: {
      const Label* label = pick_label();
      const std::string* prop = pick_node_prop(label);
      q += "MATCH (n:";
      append_label(q, label);
      if (prop) {
        q += ") WHERE n.";
        q += *prop;
        q += " = ";
        gen_string_value(q);
        q += " RETURN n.";
        q += *prop;
      } else {
        q += ") RETURN n";
      }
      maybe_limit(q);
      break;
    }
    case Kind::Create:
    case Kind::Merge: {
      const Label* label = pick_label();
      q += *kind == Kind::Create ? "CREATE (n:" : "MERGE (n:";
      append_label(q, label);
      gen_property_map(q, label);
      q += ") RETURN n";
      break;
    }
    case Kind::Aggregation: {
      const Label* label = pick_label();
      const std::string* prop = pick_node_prop(label);
      q += "MATCH (n:";
      append_label(q, label);
      if (prop) {
        q += ") RETURN count(n.";
        q += *prop;
        q += ") AS result";
      } else {
        q += ") RETURN count(n) AS result";
      }
      break;
    }
    case Kind::MatchRelationship: {
      if (rels_.empty()) {
        const Label* label = pick_label();
        q += "MATCH (n:";
        append_label(q, label);
        q += ") RETURN n";
        break;
      }
      const RelType& rel = rels_[rng_.draw_index(rels_.size())];
      if (rng_.draw_quarter()) q += "OPTIONAL ";
      q += "MATCH (a:";
      q += rel.source;
      q += ")-[r:";
      q += rel.written;
      q += "]->(b:";
      q += rel.target;
      q += ") RETURN a, r, b";
      break;
    }
    case Kind::CreateRelationship: {
      if (rels_.empty()) {
        const Label* label = pick_label();
        q += "CREATE (n:";
        append_label(q, label);
        q += ") RETURN n";
        break;
      }
      const RelType& rel = rels_[rng_.draw_index(rels_.size())];
      q += "MATCH (a:";
      q += rel.source;
      q += "),(b:";
      q += rel.target;
      q += ") CREATE (a)-[r:";
      q += rel.written;
      q += "]->(b) RETURN r";
      break;
    }
    case Kind::MatchSet: {
      const Label* label = pick_label();
      const std::string* prop = pick_node_prop(label);
      q += "MATCH (n:";
      append_label(q, label);
      if (prop) {
        q += ") SET n.";
        q += *prop;
        q += " = ";
        gen_string_value(q);
      } else {
        q += ')';
      }
      q += " RETURN n";
      break;
    }
    case Kind::MatchDelete: {
      const Label* label = pick_label();
      q += "MATCH (n:";
      append_label(q, label);
      q += ") DETACH DELETE n";
      break;
    }
    case Kind::WithChain: {
      const Label* label = pick_label();
      const std::string* prop = pick_node_prop(label);
      q += "MATCH (n:";
      append_label(q, label);
      if (prop) {
        q += ") WITH n.";
        q += *prop;
      } else {
        q += ") WITH n";
      }
      q += " AS val RETURN count(*)";
      break;
    }
    case Kind::DistinctReturn: {
      const Label* label = pick_label();
      const std::string* prop = pick_node_prop(label);
      q += "MATCH (n:";
      append_label(q, label);
      if (prop) {
        q += ") RETURN DISTINCT n.";
        q += *prop;
      } else {
        q += ") RETURN DISTINCT n";
      }
      maybe_limit(q);
      break;
    }
    case Kind::OrderBy: {
      const Label* label = pick_label();
      const std::string* prop = pick_node_prop(label);
      const bool desc = rng_.draw_top_bit();
      q += "MATCH (n:";
      append_label(q, label);
      q += ") RETURN n ORDER BY n";
      if (prop) {
        q += '.';
        q += *prop;
        if (desc) q += " DESC";
      }
      maybe_limit(q);
      break;
    }
    case Kind::Unwind: {
      const Label* label = pick_label();
      const std::string* prop = pick_node_prop(label);
      const std::uint64_t count = rng_.draw_range32(2, 3);
      if (prop) {
        // The list items are drawn and discarded: the kind draws the same
        // steps whichever form it takes.
        std::string unused;
        for (std::uint64_t i = 0; i < count; ++i) {
          unused.clear();
          gen_scalar_value(unused);
        }
        q += "MATCH (n:";
        append_label(q, label);
        q += ") UNWIND n.";
        q += *prop;
        q += " AS item RETURN item";
      } else {
        q += "UNWIND [";
        for (std::uint64_t i = 0; i < count; ++i) {
          if (i) q += ", ";
          gen_scalar_value(q);
        }
        q += "] AS item RETURN item";
      }
      break;
    }
  }
  return q;
}

}  // namespace tovrel::generator
