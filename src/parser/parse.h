#pragma once
// The parse entry points: query text to syntax tree.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "error.h"
#include "parser/ast.h"

namespace tovrel::parser {

// Why parse_with_detail failed.
struct ParseErrorDetail {
  // A syntax error's six-line rendering; a builder failure's display text
  // ("Parse error: ..."); or "No parse result".
  std::string message;
  // 1-based (line, column) of a syntax error; absent for every other failure.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> position;
};

// Parses and builds `query`; a syntax error keeps its position. The returned
// tree does not refer to `query`.
Result<ast::CypherQuery, ParseErrorDetail> parse_with_detail(std::string_view query);

// Parses and builds `query`; every failure is a CypherError of the parse kind.
Result<ast::CypherQuery> parse(std::string_view query);

}  // namespace tovrel::parser
