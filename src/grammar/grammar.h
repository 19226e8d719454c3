#pragma once
// The compiled Cypher grammar and the parser's own limits.

#include <cstdint>
#include <string_view>

#include "peg/program.h"
#include "rule.h"

namespace tovrel::parser {

namespace peg {
template <class Rule>
class Matcher;
}

// The Cypher grammar as the engine is given it: the rule table compiled,
// numbered by Rule.
using CypherGrammar = peg::Grammar<Rule>;
// The matcher of the Cypher grammar over one text.
using CypherMatcher = peg::Matcher<Rule>;

// Deepest nesting of rule invocations a parse may reach. Each level of
// parentheses costs 14 (expression down to atom and parenthesized_expr), so
// this allows about 140 nested parentheses; realistic queries need a tenth of
// that. Measured with bench_parse --stack at the bound: at most about 300 KiB
// of stack (nested CALL subqueries) in an optimised build, against
// the 2 MiB stacks of the batch workers. The rule tree is never deeper.
inline constexpr std::uint32_t kMaxRuleDepth = 2000;

// Work a parse may do: kWorkPerByte per byte of text plus kWorkBase, where a
// unit of work is a rule invocation, a byte that the implicit skip or a run
// inside an atomic rule scans, a repetition inside an atomic rule, or
// peg::kNodesPerWorkUnit nodes that a replayed outcome copies (peg::Limits). Every rule that alternatives
// read again at the same offset is remembered (grammar_table.h), so the work
// grows with the length of the text however it nests: over the corpus and
// the generator's queries a parse does at most about 16 units per byte
// (bench_parse --work), nested forms at the depth bound about 80, so every
// realistic query stays below a tenth of its budget. A unit costs a few
// nanoseconds, so the budget bounds a parse to about 1 ms per KB of text
// (bench_parse --shapes measures hostile texts far below that).
inline constexpr std::uint64_t kWorkPerByte = 300;
inline constexpr std::uint64_t kWorkBase = 50000;

inline constexpr std::string_view kDepthLimitMessage = "query nested too deeply to parse";
inline constexpr std::string_view kWorkLimitMessage = "query too complex to parse";
// Byte offsets are 32-bit; longer texts are refused whole.
inline constexpr std::string_view kLengthLimitMessage = "query too long to parse";

// Every rule's expression in the grammar notation, indexed by Rule.
inline constexpr std::string_view kRuleExpressions[] = {
#define RULE(name, kind, expr) expr,
#include "rules.def"
#undef RULE
};

// The grammar compiled into the matcher's table.
const CypherGrammar& grammar() noexcept;

// Matches `start` on `engine`, made with grammar(), with the code generated
// from the table (peg::Compiled) that CypherParser::parse runs, recording
// attempts when the engine was made to. Code that compares the generated
// matcher with the interpreter calls this instead of instantiating it again,
// which would compile the whole matcher once more.
bool match_generated(CypherMatcher& engine, Rule start);

}  // namespace tovrel::parser
