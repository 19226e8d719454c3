#pragma once
// The schema as the semantic checks read it: every label, relationship type
// and property name in one open-addressing hash table, and the sorted name
// lists the suggestions search, built once per schema.
//
// An index holds views into the schema it was built from, which must outlive
// it and stay where it is.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "bytes.h"
#include "schema/schema.h"
#include "syntax/quoted_name.h"

namespace tovrel::validator {

class SchemaIndex {
 public:
  // A declared label or relationship type.
  struct Owner {
    const RelationshipDef* rel;  // relationship types only
    std::uint32_t first;         // its property names: properties_[first, first + count)
    std::uint32_t count;
    std::uint32_t space;  // the table space of its property names
  };

  explicit SchemaIndex(const Schema& schema);

  // nullptr when not declared. Names are taken as a query writes them: a
  // quoted name is looked up without its backticks.
  const Owner* node(std::string_view label) const { return owner(kLabels, ast::bare_name(label)); }
  const Owner* rel(std::string_view type) const { return owner(kTypes, ast::bare_name(type)); }
  bool has_property(const Owner& owner, std::string_view key) const {
    return find(owner.space, ast::bare_name(key)) != nullptr;
  }

  // Sorted by bytes, as the schema lists them.
  std::span<const std::string_view> node_labels() const { return {names_.data(), node_count_}; }
  std::span<const std::string_view> rel_types() const {
    return {names_.data() + node_count_, names_.size() - node_count_};
  }
  std::span<const std::string_view> properties(const Owner& owner) const {
    return {properties_.data() + owner.first, owner.count};
  }
  bool has_nodes() const { return node_count_ != 0; }

 private:
  static constexpr std::uint32_t kEmpty = 0;
  static constexpr std::uint32_t kLabels = 1;
  static constexpr std::uint32_t kTypes = 2;
  static constexpr std::uint32_t kFirstProperties = 3;  // then one space per owner

  struct Slot {
    std::string_view name;
    std::uint32_t space = kEmpty;
    std::uint32_t value = 0;  // labels and types: the index into owners_
  };

  // Every byte goes in, eight at a time through a multiply-and-fold mix. The
  // last one to eight bytes are read as two overlapping loads (or three
  // single bytes), which together with the length fix them exactly. The
  // space and the length go in first, so equal names in different spaces
  // part at once. Kept over the library's hash for its measured gain:
  // bench_findings' index.lookup_ns nearly doubles with std::hash.
  static std::uint64_t hash(std::uint32_t space, std::string_view name) {
    const char* p = name.data();
    const std::size_t n = name.size();
    std::uint64_t h = (std::uint64_t{space} << 32 | n) * 0x9E3779B97F4A7C15ULL;
    std::size_t rest = n;
    for (; rest > 8; p += 8, rest -= 8) {
      h = (h ^ bytes::load64(p)) * 0xFF51AFD7ED558CCDULL;
      h ^= h >> 32;
    }
    std::uint64_t tail = 0;
    if (rest >= 4) {
      tail = std::uint64_t{bytes::load32(p)} << 32 | bytes::load32(p + rest - 4);
    } else if (rest > 0) {
      const auto byte = [](char c) { return std::uint64_t{static_cast<unsigned char>(c)}; };
      tail = byte(p[0]) << 16 | byte(p[rest / 2]) << 8 | byte(p[rest - 1]);
    }
    h = (h ^ tail) * 0xC4CEB9FE1A85EC53ULL;
    return h ^ (h >> 29);
  }

  const Slot* find(std::uint32_t space, std::string_view name) const {
    for (std::size_t i = hash(space, name) & mask_;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.space == kEmpty) return nullptr;
      if (s.space == space && bytes::equal(s.name, name)) return &s;
    }
  }
  const Owner* owner(std::uint32_t space, std::string_view name) const {
    const Slot* s = find(space, name);
    return s ? &owners_[s->value] : nullptr;
  }
  void insert(std::uint32_t space, std::string_view name, std::uint32_t value);

  std::vector<std::string_view> names_;  // labels, then types
  std::size_t node_count_ = 0;
  std::vector<std::string_view> properties_;  // each owner's, one run after another
  std::vector<Owner> owners_;                 // labels, then types
  std::vector<Slot> slots_;                   // a power of two, at most half full
  std::size_t mask_ = 0;
};

}  // namespace tovrel::validator
