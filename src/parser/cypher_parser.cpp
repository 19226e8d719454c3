#include "parser/cypher_parser.h"

#include <algorithm>
#include <limits>

#include "parser/grammar.h"
#include "parser/grammar_table.h"
#include "parser/peg/compiled.h"
#include "parser/peg/engine.h"

namespace tovrel::parser {

namespace {

std::vector<Rule> sorted_unique(std::vector<Rule> rules) {
  std::sort(rules.begin(), rules.end());
  rules.erase(std::unique(rules.begin(), rules.end()), rules.end());
  return rules;
}

peg::Limits limits_for(std::size_t length) {
  return {kMaxRuleDepth, kWorkBase + kWorkPerByte * static_cast<std::uint64_t>(length)};
}

}  // namespace

GrammarError make_grammar_error(std::string_view text, std::uint32_t offset, std::vector<Rule> expected,
                                std::vector<Rule> unexpected, std::string_view limit_message) {
  GrammarError err;
  err.expected = sorted_unique(std::move(expected));
  err.unexpected = sorted_unique(std::move(unexpected));
  err.limit_message = std::string(limit_message);
  if (offset > text.size()) offset = static_cast<std::uint32_t>(text.size());
  err.offset = offset;

  const char* s = text.data();
  std::uint32_t line = 1, column = 1;
  for (std::uint32_t i = 0; i < offset;) {
    if (s[i] == '\n') {
      ++line, column = 1, ++i;
    } else if (s[i] == '\r' && i + 1 < offset && s[i + 1] == '\n') {
      ++line, column = 1, i += 2;
    } else {
      ++column;
      i += static_cast<unsigned char>(s[i]) < 0x80 ? 1 : peg::char_length(s, i, offset);
    }
  }
  err.line = line;
  err.column = column;

  std::size_t begin = 0;
  if (offset > 0) {
    std::size_t nl = text.rfind('\n', offset - 1);
    if (nl != std::string_view::npos) begin = nl + 1;
  }
  std::size_t end = text.find('\n', offset);
  end = end == std::string_view::npos ? text.size() : end + 1;
  const bool marks = offset < text.size() && (s[offset] == '\n' || s[offset] == '\r');
  std::string shown;
  shown.reserve(end - begin + 8);
  for (std::size_t i = begin; i < end;) {
    if (s[i] == '\r') {
      if (marks) shown += "\u240D";
      ++i;
    } else if (s[i] == '\n') {
      if (marks) shown += "\u240A";
      ++i;
    } else {
      std::size_t run = i + 1;
      while (run < end && s[run] != '\r' && s[run] != '\n') ++run;
      shown.append(s + i, run - i);
      i = run;
    }
  }
  err.line_text = std::move(shown);
  return err;
}

bool match_generated(peg::Engine& engine, Rule start) {
  return engine.recording() ? peg::Compiled<kGrammar, true>(engine).run(start)
                            : peg::Compiled<kGrammar, false>(engine).run(start);
}

Result<RuleTree, GrammarError> CypherParser::parse(Rule start, std::string_view text) {
  if (text.size() > std::numeric_limits<std::uint32_t>::max() - 1)
    return make_grammar_error(text.substr(0, 0), 0, {}, {}, kLengthLimitMessage);
  // First pass without the bookkeeping of attempted rules: most texts parse.
  peg::Engine engine(grammar(), text, limits_for(text.size()), false);
  if (peg::Compiled<kGrammar, false>(engine).run(start)) return RuleTree(text, engine.take_nodes());
  if (engine.stopped() != peg::Stop::None) {
    std::string_view why = engine.stopped() == peg::Stop::Depth ? kDepthLimitMessage : kWorkLimitMessage;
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
  return make_grammar_error(text, engine.attempt_offset(), engine.positive(), engine.negative(), {});
}

}  // namespace tovrel::parser
