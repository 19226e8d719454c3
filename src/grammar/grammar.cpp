// The Cypher grammar's compiled program, made once from the rule table.

#include "grammar.h"

#include "grammar_table.h"
#include "peg/matcher.h"

namespace tovrel::parser {

const CypherGrammar& grammar() noexcept { return kGrammar; }

}  // namespace tovrel::parser

// The matcher's out-of-line parts, made once for the parser here, together.
template class tovrel::parser::peg::Matcher<tovrel::parser::Rule>;
