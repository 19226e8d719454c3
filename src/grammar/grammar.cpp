// The Cypher grammar's compiled program, made once from the rule table.

#include "grammar.h"

#include "grammar_table.h"

namespace tovrel::parser {

const CypherGrammar& grammar() noexcept { return kGrammar; }

}  // namespace tovrel::parser
