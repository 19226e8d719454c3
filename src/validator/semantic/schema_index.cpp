#include "validator/semantic/schema_index.h"

#include <cstring>

namespace tovrel::validator {

namespace {

std::uint64_t load64(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

std::uint32_t load32(const char* p) {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// Whether two texts of the same size `n` are equal, for the short names of
// a schema without a library call: the same overlapping loads as the hash.
bool same_bytes(const char* a, const char* b, std::size_t n) {
  if (n > 16) return std::memcmp(a, b, n) == 0;
  if (n >= 8) return load64(a) == load64(b) && load64(a + n - 8) == load64(b + n - 8);
  if (n >= 4) return load32(a) == load32(b) && load32(a + n - 4) == load32(b + n - 4);
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

std::uint64_t mix(std::uint64_t h, std::uint64_t w) {
  h = (h ^ w) * 0xFF51AFD7ED558CCDULL;
  return h ^ (h >> 32);
}

}  // namespace

std::uint64_t SchemaIndex::hash(std::uint32_t space, std::string_view name) {
  // Every byte goes in, eight at a time through a multiply-and-fold mix. The
  // last one to eight bytes are read as two overlapping loads (or three
  // single bytes), which together with the length fix them exactly. The
  // space and the length go in first, so equal names in different spaces
  // part at once.
  const char* p = name.data();
  const std::size_t n = name.size();
  std::uint64_t h = (std::uint64_t{space} << 32 | n) * 0x9E3779B97F4A7C15ULL;
  std::size_t rest = n;
  for (; rest > 8; p += 8, rest -= 8) h = mix(h, load64(p));
  std::uint64_t tail;
  if (rest >= 4) {
    tail = std::uint64_t{load32(p)} << 32 | load32(p + rest - 4);
  } else if (rest > 0) {
    const auto byte = [](char c) { return std::uint64_t{static_cast<unsigned char>(c)}; };
    tail = byte(p[0]) << 16 | byte(p[rest / 2]) << 8 | byte(p[rest - 1]);
  } else {
    tail = 0;
  }
  h = (h ^ tail) * 0xC4CEB9FE1A85EC53ULL;
  return h ^ (h >> 29);
}

const SchemaIndex::Slot* SchemaIndex::find(std::uint32_t space, std::string_view name) const {
  for (std::size_t i = hash(space, name) & mask_;; i = (i + 1) & mask_) {
    const Slot& s = slots_[i];
    if (s.space == kEmpty) return nullptr;
    if (s.space == space && s.name.size() == name.size() &&
        same_bytes(s.name.data(), name.data(), name.size())) {
      return &s;
    }
  }
}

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
    const auto id = static_cast<std::uint32_t>(owners_.size());
    const auto own_space = kFirstProperties + id;
    owners_.push_back(Owner{rel, static_cast<std::uint32_t>(properties_.size()),
                            static_cast<std::uint32_t>(props.size()), own_space});
    names_.push_back(name);
    insert(space, name, id);
    for (const std::string& p : props) {
      properties_.push_back(p);
      insert(own_space, p, 0);
    }
  };
  for (const auto& [label, props] : schema.nodes) add_owner(kLabels, label, props, nullptr);
  node_count_ = names_.size();
  for (const auto& [type, def] : schema.relationships) add_owner(kTypes, type, def.properties, &def);
}

}  // namespace tovrel::validator
