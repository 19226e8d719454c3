// The schema's names by kind, for the look-ups of the semantic checks.

#include "schema_index.h"

namespace tovrel::validator {

// Linear probing from the hashed slot to the next free one. The table is sized to stay at most
// half full, so a free slot always exists and the loop ends. Duplicates are not checked, since map
// keys arrive unique per space.
void SchemaIndex::insert(std::uint32_t space, std::string_view name, std::uint32_t value) {
  std::size_t i = hash(space, name) & mask_;
  while (slots_[i].space != kEmpty) i = (i + 1) & mask_;
  slots_[i] = Slot{name, space, value};
}

SchemaIndex::SchemaIndex(const Schema& schema) {
  const std::size_t owners = schema.nodes.size() + schema.relationships.size();
  std::size_t entries = owners;
  for (const auto& [label, props] : schema.nodes) entries += props.size();
  for (const auto& [type, def] : schema.relationships) entries += def.properties.size();
  // The table is the least power of two of at least 16 that is no smaller than twice the entry
  // count. For example, 5 owners with 22 property names in all make 27 entries, so the size is 64
  // and the mask is 63.
  std::size_t size = 16;
  while (size < 2 * entries) size *= 2;
  slots_.resize(size);
  mask_ = size - 1;

  names_.reserve(owners);
  owners_.reserve(owners);
  properties_.reserve(entries - owners);
  // Map keys are unique, so every name goes into its space once.
  auto add_owner = [&](std::uint32_t space, std::string_view name, const PropertySet& props,
                       const RelationshipDef* rel) {
    // The owner's position in owners_ also picks its own table space, so the same property name
    // under two labels lands in two separate spaces.
    const auto id = static_cast<std::uint32_t>(owners_.size());
    const auto own_space = kFirstProperties + id;
    owners_.push_back(Owner{rel, static_cast<std::uint32_t>(properties_.size()),
                            static_cast<std::uint32_t>(props.size()), own_space});
    names_.push_back(name);
    insert(space, name, id);
    for (const std::string& p : props) {
      properties_.push_back(p);
      // Property slots carry no value: has_property only asks whether the name is present.
      insert(own_space, p, 0);
    }
  };
  for (const auto& [label, props] : schema.nodes) add_owner(kLabels, label, props, nullptr);
  // All labels are added before any type, so this count splits names_ into node_labels() and
  // rel_types().
  node_count_ = names_.size();
  for (const auto& [type, def] : schema.relationships)
    add_owner(kTypes, type, def.properties, &def);
}

}  // namespace tovrel::validator
