#pragma once
// Whether an ORDER BY key is written as one of its projection's items: such a
// key names that column, so it is valid even where only the projected names
// are bound.

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "syntax/ast.h"

namespace tovrel::validator {

// Whether two expressions are the same syntax tree. Names are compared
// without their quoting backticks, function names without regard to case;
// map entries in their order. Pattern forms and sub-queries are never taken
// as equal.
bool same_expression(const ast::Expr& a, const ast::Expr& b);

// A hash that agrees with same_expression(): equal trees hash alike.
std::uint64_t expression_hash(const ast::Expr& e);

class ProjectionMatcher {
 public:
  explicit ProjectionMatcher(std::span<const ast::ReturnItem> items);
  // Whether `key` is written as one of the items' expressions.
  bool matches(const ast::Expr& key) const;

 private:
  using Hashed = std::pair<std::uint64_t, std::size_t>;  // hash, item
  // A usual projection's items are hashed in place and searched in turn;
  // larger ones are sorted by hash, so every key costs a binary search.
  static constexpr std::size_t kSmall = 16;

  std::span<const ast::ReturnItem> items_;
  std::array<Hashed, kSmall> small_;
  std::vector<Hashed> sorted_;
};

}  // namespace tovrel::validator
