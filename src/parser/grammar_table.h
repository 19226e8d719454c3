#pragma once
// The compiled grammar table as a constant, for the code generated from it
// (peg::Compiled). Everything else reaches the table through grammar().

#include "parser/grammar.h"

namespace tovrel::parser {

// The rules the generated matcher remembers outcomes of: a query without WITH
// has its reading clauses matched by multi_part_query before single_part_query
// matches them again, and the updating clauses tried again at the same place;
// list literals before list comprehensions and subscripts before slices match
// an expression again; an atom's alternatives (function_invocation, variable,
// property_lookup) match identifiers again.
inline constexpr peg::Program kGrammar = [] {
  peg::Program p = peg::compile(detail::kRuleNames, kRuleExpressions);
  for (Rule r : {Rule::reading_clause, Rule::updating_clause, Rule::expression, Rule::identifier})
    p.remember(static_cast<std::size_t>(r));
  return p;
}();

}  // namespace tovrel::parser
