// Schema lookups and merge.
#include "schema.h"

namespace tovrel {

namespace {
// The views point into the map's keys, in key order. They stay valid only while the map is alive
// and unchanged.
template <class Map>
std::vector<std::string_view> keys_of(const Map& m) {
  std::vector<std::string_view> out;
  out.reserve(m.size());
  for (const auto& [k, v] : m) out.emplace_back(k);
  return out;
}
}  // namespace

std::vector<std::string_view> Schema::node_labels() const { return keys_of(nodes); }
std::vector<std::string_view> Schema::rel_types() const { return keys_of(relationships); }

// An undeclared label and a label with no properties both give an empty list.
std::vector<std::string_view> Schema::node_properties(std::string_view label) const {
  const PropertySet* p = find_node(label);
  return p ? std::vector<std::string_view>(p->begin(), p->end()) : std::vector<std::string_view>{};
}

std::vector<std::string_view> Schema::rel_properties(std::string_view type) const {
  const RelationshipDef* r = find_rel(type);
  return r ? std::vector<std::string_view>(r->properties.begin(), r->properties.end())
           : std::vector<std::string_view>{};
}

std::optional<std::pair<std::string_view, std::string_view>> Schema::rel_src_tgt(
    std::string_view type) const {
  const RelationshipDef* r = find_rel(type);
  if (!r) return std::nullopt;
  return std::pair<std::string_view, std::string_view>(r->source, r->target);
}

// Starts from a full copy of this schema, so `other` only ever adds to it.
Schema Schema::merge(const Schema& other) const {
  Schema out = *this;
  for (const auto& [label, props] : other.nodes) {
    auto it = out.nodes.find(label);
    if (it == out.nodes.end()) {
      // A label new to this schema is copied with all of its properties. For a label found in
      // both, the two property sets are united.
      out.nodes.emplace(label, props);
    } else {
      it->second.insert(props.begin(), props.end());
    }
  }
  for (const auto& [type, def] : other.relationships) {
    auto it = out.relationships.find(type);
    if (it == out.relationships.end()) {
      out.relationships.emplace(type, def);
    } else {
      // For a type declared in both, only the properties are united. With this ACTED_IN (Person,
      // Movie, {role}) and other ACTED_IN (Actor, Film, {year}), the result is (Person, Movie,
      // {role, year}).
      it->second.properties.insert(def.properties.begin(), def.properties.end());
    }
  }
  return out;
}

}  // namespace tovrel
