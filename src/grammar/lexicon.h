#pragma once
// The grammar's lexicon: its reserved words (keywords.def), its binary
// operators and their levels (operators.def), the levels an operand passes
// down, and the words that open a form without reserving a name. The direct
// reader, the builders and the grammar table take them from here;
// grammar.cpp checks when it compiles that the rules in rules.def agree. The
// skip of blanks and comments is text/skip.h.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rule.h"

namespace tovrel::parser {

enum class Keyword : std::uint8_t {
#define KEYWORD(w) k##w,
#include "keywords.def"
#undef KEYWORD
};

// The keywords' texts (upper case), indexed by Keyword.
inline constexpr std::array kKeywords = {
#define KEYWORD(w) std::string_view(#w),
#include "keywords.def"
#undef KEYWORD
};

constexpr std::string_view keyword_text(Keyword k) noexcept {
  return kKeywords[static_cast<std::size_t>(k)];
}

// Words that open a form of the grammar but reserve no name (upper case; the
// grammar matches them without regard to case).
inline constexpr std::string_view kCollectWord = "COLLECT";
inline constexpr std::string_view kShortestPathWord = "SHORTESTPATH";
inline constexpr std::string_view kAllShortestPathsWord = "ALLSHORTESTPATHS";

// The levels an operand passes down, loosest first: the binary operators'
// levels (NOT, a prefix, stands between AND and the comparisons), then the
// unary minus and the postfix operators. Each level's rule reads the level
// below it.
inline constexpr Rule kLevelRules[] = {
    Rule::or_expr,         Rule::xor_expr,     Rule::and_expr,     Rule::not_expr,
    Rule::comparison_expr, Rule::add_sub_expr, Rule::mul_div_expr, Rule::mod_expr,
    Rule::power_expr,      Rule::unary_expr,   Rule::postfix_expr};

// A level's number, 1 for the loosest; 0 for a rule that is no level.
constexpr unsigned level_of(Rule r) noexcept {
  for (std::size_t k = 0; k < std::size(kLevelRules); ++k)
    if (kLevelRules[k] == r) return static_cast<unsigned>(k + 1);
  return 0;
}

// The rule of the keyword that leaves a node of its own at a level (between
// the operands of OR, XOR and AND, before the operand of NOT); the level's
// own rule where its operators leave none.
constexpr Rule level_keyword(Rule level) noexcept {
  switch (level) {
    case Rule::or_expr: return Rule::or_kw;
    case Rule::xor_expr: return Rule::xor_kw;
    case Rule::and_expr: return Rule::and_kw;
    case Rule::not_expr: return Rule::not_kw;
    default: return level;
  }
}

// A level that folds a run of operands joined by its operators from the
// left, with nothing but the operators between them: the binary levels but
// the prefix NOT and the comparisons (whose operators leave nodes).
constexpr bool is_fold_level(Rule r) noexcept {
  return level_of(r) != 0 && level_of(r) <= level_of(Rule::power_expr) && r != Rule::not_expr &&
         r != Rule::comparison_expr;
}

enum class BinaryOperator : std::uint8_t {
#define BINARY_OPERATOR(node, spelling, level, written_in) node,
#include "operators.def"
#undef BINARY_OPERATOR
};

struct OperatorSpelling {
  std::string_view spelling;  // upper case; a space between two words
  Rule level;
  Rule written_in;
};

// The binary operators, indexed by BinaryOperator.
inline constexpr OperatorSpelling kBinaryOperators[] = {
#define BINARY_OPERATOR(node, spelling, level, written_in) \
  {spelling, Rule::level, Rule::written_in},
#include "operators.def"
#undef BINARY_OPERATOR
};

constexpr const OperatorSpelling& binary_operator(BinaryOperator op) noexcept {
  return kBinaryOperators[static_cast<std::size_t>(op)];
}

}  // namespace tovrel::parser
