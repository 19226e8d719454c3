#pragma once
// The compiled grammar table as a constant, for the code generated from it
// (peg::Compiled). Everything else reaches the table through grammar().

#include "grammar.h"
#include "lexicon.h"

namespace tovrel::parser {

// The rules the matcher remembers outcomes of, so that none is matched more
// than twice at one offset however deeply the text nests: a query without WITH has
// its reading clauses matched by multi_part_query before single_part_query
// matches them again, and the updating clauses tried again at the same place
// (the parts of a subquery with them); list literals before list
// comprehensions, subscripts before slices and function calls after
// reduce(), all() or shortestPath() forms that fail match an expression or
// an atom again; an atom's alternatives (function_invocation, variable,
// property_lookup) match identifiers again (inside atomic rules only the
// latest outcomes are kept, enough for that).
inline constexpr CypherGrammar kGrammar = [] {
  CypherGrammar p{peg::compile(detail::kRuleNames, detail::kRuleKinds, kRuleExpressions)};
  for (Rule r : {Rule::reading_clause, Rule::updating_clause, Rule::identifier})
    p.remember(static_cast<std::size_t>(r));
  // Most of these are read once at their offset.
  for (Rule r : {Rule::regular_query, Rule::single_part_query, Rule::multi_part_query,
                 Rule::with_clause, Rule::return_clause, Rule::expression, Rule::atom})
    p.remember(static_cast<std::size_t>(r), true);
  // Each operand of an expression passes through every level of precedence.
  for (Rule r : kLevelRules) p.chain(static_cast<std::size_t>(r));
  return p;
}();

}  // namespace tovrel::parser
