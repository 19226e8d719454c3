#pragma once
// The variables bound at one point of a query walk, each with the node labels
// or relationship types known for it.
//
// Names are views into the syntax tree being validated, which outlives the
// walk. Lookups never allocate: small scopes are searched linearly, and a
// hash index is kept once a scope grows large (queries with thousands of
// variables). The order of entries is not meaningful.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tovrel::validator {

class Scope {
 public:
  struct Entry {
    std::string_view name;
    std::vector<std::string_view> names;  // labels or types, in order first seen
  };

  const Entry* find(std::string_view name) const {
    std::size_t i = index_of(name);
    return i == npos ? nullptr : &entries_[i];
  }
  bool contains(std::string_view name) const { return index_of(name) != npos; }

  // Binds a node or relationship variable: a new variable gets the names as
  // written (duplicates kept); a known one gets each name it lacks appended.
  void bind_names(std::string_view var, std::span<const std::string> names);
  // Binds a value variable with no names, replacing any earlier binding.
  void bind_plain(std::string_view var);
  // Binds `var` with the given names, replacing any earlier binding.
  void bind_copy(std::string_view var, std::span<const std::string_view> names);
  // Binds a local variable unless it is bound already; true when it was added.
  bool bind_local(std::string_view var);
  void erase(std::string_view var);
  void clear();

  std::size_t size() const { return entries_.size(); }
  std::span<const Entry> entries() const { return entries_; }

 private:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  static constexpr std::size_t kIndexFrom = 24;

  std::size_t index_of(std::string_view name) const;
  Entry& add(std::string_view var);

  std::vector<Entry> entries_;
  // Maintained only while entries_.size() >= kIndexFrom.
  std::unordered_map<std::string_view, std::uint32_t> index_;
};

}  // namespace tovrel::validator
