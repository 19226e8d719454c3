#pragma once
// The compiled Cypher grammar and the parser's own limits.

#include <cstdint>
#include <string_view>

#include "parser/peg/program.h"
#include "parser/rule.h"

namespace tovrel::parser {

// Deepest nesting of rule invocations a parse may reach. Every level of
// parentheses costs 14 (expression down to atom and parenthesized_expr), so
// this allows roughly 140 levels of nested parentheses. It keeps a parse
// within a small part of a 2 MiB thread stack, sanitizer builds included
// (bench_parse --stack measures the stack used at the bound).
inline constexpr std::uint32_t kMaxRuleDepth = 2000;

// Rule invocations a parse may make: kWorkPerByte per byte of text plus
// kWorkBase. Realistic queries stay far below it (bench_parse --work prints
// the largest ratio over the corpus); forms that the grammar matches again at
// each nesting level would otherwise take time exponential in their depth.
inline constexpr std::uint64_t kWorkPerByte = 2000;
inline constexpr std::uint64_t kWorkBase = 20000;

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

}  // namespace tovrel::parser
