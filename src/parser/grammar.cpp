/*
 * Builds the grammar program at compile time and exposes that single shared instance by reference.
 */
#include "parser/grammar.h"

namespace tovrel::parser {

namespace {
constexpr peg::Program kGrammar = peg::compile(detail::kRuleNames, kRuleExpressions);
}  // namespace

const peg::Program& grammar() noexcept { return kGrammar; }

}  // namespace tovrel::parser
