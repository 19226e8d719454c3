#pragma once
// The graph schema: node labels with their property names, relationship types
// with their endpoint labels and property names.
//
// Both maps are ordered by the names' bytes (std::string compares as unsigned
// bytes), so every list lookup is already sorted and every rendering is
// deterministic. Lookups take std::string_view without allocating.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovrel {

using PropertySet = std::set<std::string, std::less<>>;

struct RelationshipDef {
  std::string source;
  std::string target;
  PropertySet properties;

  bool operator==(const RelationshipDef&) const = default;
};

struct Schema {
  std::map<std::string, PropertySet, std::less<>> nodes;
  std::map<std::string, RelationshipDef, std::less<>> relationships;

  bool operator==(const Schema&) const = default;

  // All labels / types, sorted by bytes. Views into this schema.
  std::vector<std::string_view> node_labels() const;
  std::vector<std::string_view> rel_types() const;
  // Property names, sorted; empty when the label / type is not declared.
  std::vector<std::string_view> node_properties(std::string_view label) const;
  std::vector<std::string_view> rel_properties(std::string_view type) const;
  // (source, target), absent when the type is not declared.
  std::optional<std::pair<std::string_view, std::string_view>> rel_src_tgt(
      std::string_view type) const;

  bool has_node_label(std::string_view label) const { return nodes.find(label) != nodes.end(); }
  bool has_rel_type(std::string_view type) const {
    return relationships.find(type) != relationships.end();
  }
  // Direct look-ups; nullptr when not declared.
  const PropertySet* find_node(std::string_view label) const {
    auto it = nodes.find(label);
    return it == nodes.end() ? nullptr : &it->second;
  }
  const RelationshipDef* find_rel(std::string_view type) const {
    auto it = relationships.find(type);
    return it == relationships.end() ? nullptr : &it->second;
  }

  // A new schema: this one with every label, type and property of `other`
  // added; a type declared in both keeps this schema's endpoints.
  Schema merge(const Schema& other) const;
};

}  // namespace tovrel
