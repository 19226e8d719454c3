#pragma once
// The compiled grammar table as a constant, for the code generated from it
// (peg::Compiled). Everything else reaches the table through grammar().

#include "parser/grammar.h"

namespace tovrel::parser {

inline constexpr peg::Program kGrammar = peg::compile(detail::kRuleNames, kRuleExpressions);

}  // namespace tovrel::parser
