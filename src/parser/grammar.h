#pragma once
// The compiled Cypher grammar and the parser's own limits.

#include <cstdint>
#include <string_view>

#include "parser/peg/program.h"
#include "parser/rule.h"

namespace tovrel::parser {

namespace peg {
class Engine;
}

// Deepest nesting of rule invocations a parse may reach. Each level of
// parentheses costs 14 (expression down to atom and parenthesized_expr), so
// this allows about 140 nested parentheses; realistic queries need a tenth of
// that. Measured with bench_parse --stack at the bound: about 200 KiB of stack
// in an optimised build and under 1 MiB in a sanitizer debug build, against
// the 2 MiB stacks of the batch workers. The rule tree is never deeper.
inline constexpr std::uint32_t kMaxRuleDepth = 2000;

// Rule invocations a parse may make: kWorkPerByte per byte of text plus
// kWorkBase. Over the realistic corpus a parse makes at most about 16 per
// byte (bench_parse --work), so every query there stays below a twentieth of
// its budget. Forms that the grammar matches again at each nesting level
// (a list literal before a list comprehension, a subscript before a slice, a
// multi-part before a single-part query) take time exponential in their
// depth; the base lets a short query nest them about a dozen deep, and the
// worst text of a megabyte stops after a few seconds.
inline constexpr std::uint64_t kWorkPerByte = 300;
inline constexpr std::uint64_t kWorkBase = 1000000;

inline constexpr std::string_view kDepthLimitMessage = "query nested too deeply to parse";
inline constexpr std::string_view kWorkLimitMessage = "query too complex to parse";
// Byte offsets are 32-bit; longer texts are refused whole.
inline constexpr std::string_view kLengthLimitMessage = "query too long to parse";

// Every rule's expression in the grammar notation, indexed by Rule.
inline constexpr std::string_view kRuleExpressions[] = {
#define RULE(name, kind, expr) expr,
#include "parser/rules.def"
#undef RULE
};

// The grammar compiled into the matcher's table.
const peg::Program& grammar() noexcept;

// Matches `start` on `engine`, made with grammar(), with the code generated
// from the table (peg::Compiled) that CypherParser::parse runs, recording
// attempts when the engine was made to. Code that compares the generated
// matcher with the interpreter calls this instead of instantiating it again,
// which would compile the whole matcher once more.
bool match_generated(peg::Engine& engine, Rule start);

}  // namespace tovrel::parser
