#pragma once
// The grammar's rule enumeration, expanded from rules.def (which also holds
// each rule's expression; see parser/grammar.h).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "peg/rules.h"

namespace tovrel::parser {

using RuleKind = peg::RuleKind;

enum class Rule : std::uint8_t {
#define RULE(name, kind, expr) name,
#include "rules.def"
#undef RULE
};

inline constexpr std::size_t kRuleCount = 0
#define RULE(name, kind, expr) +1
#include "rules.def"
#undef RULE
    ;
static_assert(kRuleCount == 109);

namespace detail {
// The rule's name as written in the grammar: an enumerator that would clash
// with a C++ keyword carries a trailing underscore that the name drops.
constexpr std::string_view rule_spelling(std::string_view id) {
  return !id.empty() && id.back() == '_' ? id.substr(0, id.size() - 1) : id;
}
inline constexpr std::string_view kRuleNames[] = {
#define RULE(name, kind, expr) rule_spelling(#name),
#include "rules.def"
#undef RULE
};
inline constexpr RuleKind kRuleKinds[] = {
#define RULE(name, kind, expr) RuleKind::kind,
#include "rules.def"
#undef RULE
};
}  // namespace detail

constexpr std::string_view rule_name(Rule r) noexcept {
  return detail::kRuleNames[static_cast<std::size_t>(r)];
}
constexpr RuleKind rule_kind(Rule r) noexcept {
  return detail::kRuleKinds[static_cast<std::size_t>(r)];
}
constexpr bool rule_is_atomic(Rule r) noexcept { return rule_kind(r) != RuleKind::Normal; }
constexpr bool rule_is_silent(Rule r) noexcept { return rule_kind(r) == RuleKind::SilentAtomic; }

}  // namespace tovrel::parser
