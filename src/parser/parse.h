#pragma once
// The parse entry points: query text to syntax tree.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "error.h"
#include "syntax/ast.h"

namespace tovrel::parser {

// Why parse_with_detail failed.
struct ParseErrorDetail {
  // A syntax error's six-line rendering; a builder failure's display text
  // ("Parse error: ..."); or "No parse result".
  std::string message;
  // 1-based (line, column) of a syntax error; absent for every other failure.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> position;
};

// A built tree together with everything it refers to: the arena that holds
// its nodes and a copy of the query text that its texts view. The tree is
// reached only through this object, so it cannot outlive either.
class ParsedQuery {
 public:
  ParsedQuery(ParsedQuery&&) noexcept = default;
  ParsedQuery& operator=(ParsedQuery&&) noexcept = default;

  const ast::CypherQuery& tree() const& noexcept { return tree_; }
  const ast::CypherQuery& tree() const&& = delete;
  operator const ast::CypherQuery&() const& noexcept { return tree_; }
  operator const ast::CypherQuery&() const&& = delete;
  // The copy of the query text that the tree's texts view.
  std::string_view text() const noexcept { return text_; }
  // Heap bytes held by the tree's arena.
  std::size_t arena_bytes() const noexcept { return arena_.bytes_reserved(); }

 private:
  friend struct ParseRun;
  ParsedQuery() = default;

  ast::Arena arena_;
  std::string_view text_;
  ast::CypherQuery tree_;
};

// Parses and builds `query`; a syntax error keeps its position. The returned
// tree does not refer to `query`.
Result<ParsedQuery, ParseErrorDetail> parse_with_detail(std::string_view query);

// Parses and builds `query`; every failure is a CypherError of the parse kind.
Result<ParsedQuery> parse(std::string_view query);

}  // namespace tovrel::parser
