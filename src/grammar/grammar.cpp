// The Cypher grammar's compiled program, made once from the rule table, and
// the checks that the rules agree with the lexicon.

#include "grammar.h"

#include "grammar_table.h"
#include "lexicon.h"
#include "peg/matcher.h"
#include "text/ascii.h"

namespace tovrel::parser {

namespace {

constexpr bool same_upper(std::string_view a, std::string_view b) {
  return text::ascii_iequals(a, b);
}

constexpr std::string_view expression_of(Rule r) {
  return kRuleExpressions[static_cast<std::size_t>(r)];
}

// The quoted literals of a rule's expression, one after another (their text
// as written, escapes included; character classes are passed over).
class Literals {
 public:
  constexpr explicit Literals(std::string_view expr) : e_(expr) {}
  constexpr bool next(std::string_view& out) {
    while (i_ < e_.size() && e_[i_] != '"') {
      if (e_[i_] == '[') {
        while (i_ < e_.size() && e_[i_] != ']') i_ += e_[i_] == '\\' ? 2 : 1;
      }
      ++i_;
    }
    if (i_ >= e_.size()) return false;
    const std::size_t b = ++i_;
    while (i_ < e_.size() && e_[i_] != '"') i_ += e_[i_] == '\\' ? 2 : 1;
    out = e_.substr(b, i_ - b);
    ++i_;
    return true;
  }

 private:
  std::string_view e_;
  std::size_t i_ = 0;
};

// True when the literals of `rule` are exactly `words`, in order (letters
// compared without regard to case).
template <class Words>
constexpr bool literals_are(Rule rule, const Words& words) {
  Literals lits(expression_of(rule));
  std::string_view lit;
  for (std::string_view w : words)
    if (!lits.next(lit) || !same_upper(lit, w)) return false;
  return !lits.next(lit);
}

// The literals of `rule` are the spellings of the operators written in it,
// word by word, in the order of operators.def.
constexpr bool operators_are_the_literals_of(Rule rule) {
  Literals lits(expression_of(rule));
  std::string_view lit;
  for (const OperatorSpelling& op : kBinaryOperators) {
    if (op.written_in != rule) continue;
    for (std::string_view rest = op.spelling;;) {
      const std::size_t space = rest.find(' ');
      if (!lits.next(lit) || !same_upper(lit, rest.substr(0, space))) return false;
      if (space == std::string_view::npos) break;
      rest.remove_prefix(space + 1);
    }
  }
  return !lits.next(lit);
}

// True when `expr` invokes the rule named `name`.
constexpr bool invokes(std::string_view expr, std::string_view name) {
  const auto word_byte = text::is_word_byte;
  for (std::size_t at = expr.find(name); at != std::string_view::npos;
       at = expr.find(name, at + 1)) {
    const std::size_t end = at + name.size();
    if ((at == 0 || !word_byte(expr[at - 1])) && (end == expr.size() || !word_byte(expr[end])))
      return true;
  }
  return false;
}

// True when some rule matches `upper_word` as a literal.
constexpr bool some_rule_has_literal(std::string_view upper_word) {
  for (std::string_view expr : kRuleExpressions) {
    Literals lits(expr);
    for (std::string_view lit; lits.next(lit);)
      if (same_upper(lit, upper_word)) return true;
  }
  return false;
}

constexpr bool levels_agree() {
  // Each level reads the next, and the first is what an expression reads.
  if (!invokes(expression_of(Rule::expression), rule_name(kLevelRules[0]))) return false;
  for (std::size_t k = 0; k + 1 < std::size(kLevelRules); ++k)
    if (!invokes(expression_of(kLevelRules[k]), rule_name(kLevelRules[k + 1]))) return false;
  // A keyword rule stands in its level, and every operator at a level that
  // has it is written there.
  for (Rule level : kLevelRules) {
    const Rule kw = level_keyword(level);
    if (kw != level && !invokes(expression_of(level), rule_name(kw))) return false;
  }
  for (const OperatorSpelling& op : kBinaryOperators) {
    if (level_of(op.level) == 0) return false;
    if (op.written_in != op.level && op.written_in != level_keyword(op.level) &&
        !invokes(expression_of(op.level), rule_name(op.written_in)))
      return false;
    if (!operators_are_the_literals_of(op.written_in)) return false;
  }
  return true;
}

}  // namespace

static_assert(literals_are(Rule::keyword, kKeywords),
              "the keyword rule lists exactly keywords.def, in order");
static_assert(levels_agree(), "the expression rules read the levels and operators of lexicon.h");
static_assert(some_rule_has_literal(kCollectWord) && some_rule_has_literal(kShortestPathWord) &&
              some_rule_has_literal(kAllShortestPathsWord));

const CypherGrammar& grammar() noexcept { return kGrammar; }

}  // namespace tovrel::parser

// The matcher's out-of-line parts, made once for the parser here, together.
template class tovrel::parser::peg::Matcher<tovrel::parser::Rule>;
