// The grammar's entry point: runs the engine over a text from a start rule
// and returns the rule tree, or the syntax error at the furthest failure.

#include "cypher_parser.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "grammar.h"
#include "grammar_table.h"
#include "peg/compiled.h"
#include "peg/engine.h"
#include "peg/matcher.h"

// Made in grammar.cpp.
extern template class tovrel::parser::peg::Matcher<tovrel::parser::Rule>;

namespace tovrel::parser {

namespace {

// Ascending and each rule once, in the vector's own storage.
std::vector<Rule> sorted_unique(std::vector<Rule> rules) {
  constexpr std::size_t kWords = (kRuleCount + 63) / 64;
  std::uint64_t seen[kWords] = {};
  for (const Rule r : rules) {
    const auto i = static_cast<std::size_t>(r);
    seen[i / 64] |= std::uint64_t{1} << (i % 64);
  }
  rules.clear();
  for (std::size_t w = 0; w < kWords; ++w)
    for (std::uint64_t bits = seen[w]; bits != 0; bits &= bits - 1)
      rules.push_back(static_cast<Rule>(64 * w + static_cast<std::size_t>(__builtin_ctzll(bits))));
  return rules;
}

peg::Limits limits_for(std::size_t length) {
  return {kMaxRuleDepth, kWorkBase + kWorkPerByte * static_cast<std::uint64_t>(length)};
}

}  // namespace

GrammarError make_grammar_error(std::string_view text, std::uint32_t offset,
                                std::vector<Rule> expected, std::vector<Rule> unexpected,
                                std::string_view limit_message) {
  GrammarError err;
  err.expected = sorted_unique(std::move(expected));
  err.unexpected = sorted_unique(std::move(unexpected));
  err.limit_message = std::string(limit_message);
  if (offset > text.size()) offset = static_cast<std::uint32_t>(text.size());
  err.offset = offset;

  // Lines end at each line feed (a carriage return before one belongs to
  // the break); columns count the characters since the last of them.
  const char* s = text.data();
  std::uint32_t line = 1, begin = 0;
  for (const char* p = s; p != s + offset;) {
    const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(s + offset - p));
    if (nl == nullptr) break;
    ++line;
    p = static_cast<const char*>(nl) + 1;
    begin = static_cast<std::uint32_t>(p - s);
  }
  std::uint32_t column = 1;
  for (std::uint32_t i = begin; i < offset;) {
    std::uint64_t eight;
    if (offset - i >= 8 && (std::memcpy(&eight, s + i, 8), (eight & 0x8080808080808080u) == 0)) {
      column += 8, i += 8;  // eight ASCII characters
    } else {
      ++column;
      i += static_cast<unsigned char>(s[i]) < 0x80 ? 1 : peg::char_length(s, i, offset);
    }
  }
  err.line = line;
  err.column = column;

  std::size_t end = text.find('\n', offset);
  end = end == std::string_view::npos ? text.size() : end + 1;
  const bool marks = offset < text.size() && (s[offset] == '\n' || s[offset] == '\r');
  std::string shown;
  shown.reserve(end - begin + 8);
  // Only the last byte can be a line feed; carriage returns may be anywhere.
  const bool feed = end > begin && s[end - 1] == '\n';
  const std::size_t stop = end - (feed ? 1 : 0);
  for (std::size_t i = begin; i < stop;) {
    const void* cr = std::memchr(s + i, '\r', stop - i);
    const std::size_t run =
        cr == nullptr ? stop : static_cast<std::size_t>(static_cast<const char*>(cr) - s);
    shown.append(s + i, run - i);
    if (run == stop) break;
    if (marks) shown += "\u240D";
    i = run + 1;
  }
  if (feed && marks) shown += "\u240A";
  err.line_text = std::move(shown);
  return err;
}

bool match_generated(CypherMatcher& engine, Rule start) {
  return engine.recording() ? peg::Compiled<kGrammar, true>(engine).run(start)
                            : peg::Compiled<kGrammar, false>(engine).run(start);
}

Result<RuleTree, GrammarError> CypherParser::parse(Rule start, std::string_view text) {
  if (text.size() > std::numeric_limits<std::uint32_t>::max() - 1)
    return make_grammar_error(text.substr(0, 0), 0, {}, {}, kLengthLimitMessage);
  // First pass without the bookkeeping of attempted rules: most texts parse.
  CypherMatcher engine(grammar(), text, limits_for(text.size()), false);
  if (peg::Compiled<kGrammar, false>(engine).run(start)) return RuleTree(text, engine.take_nodes());
  if (engine.stopped() != peg::Stop::None) {
    std::string_view why =
        engine.stopped() == peg::Stop::Depth ? kDepthLimitMessage : kWorkLimitMessage;
    return make_grammar_error(text, engine.stop_offset(), {}, {}, why);
  }
  const std::uint32_t noted = engine.furthest_noted();
  // The text fails: match it again, recording the attempts for the error.
  // They are noted only at the furthest offset, which is no earlier than
  // where the first pass noted one; before that, expressions that cannot
  // begin with the next byte are skipped as in the first pass. The same
  // engine serves, with the tables and buffers the first pass set up.
  static_assert(peg::lookaheads_invoke_no_noted_rule(kGrammar));
  engine.restart(true);
  engine.note_from(noted);
  if (peg::Compiled<kGrammar, true>(engine).run(start)) return RuleTree(text, engine.take_nodes());
  if (engine.stopped() != peg::Stop::None) {
    std::string_view why =
        engine.stopped() == peg::Stop::Depth ? kDepthLimitMessage : kWorkLimitMessage;
    return make_grammar_error(text, engine.stop_offset(), {}, {}, why);
  }
  return make_grammar_error(text, engine.attempt_offset(), engine.take_positive(),
                            engine.take_negative(), {});
}

}  // namespace tovrel::parser
