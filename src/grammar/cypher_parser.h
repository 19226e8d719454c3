#pragma once
// The grammar's entry point: runs the Cypher grammar over a text from a start
// rule and yields the rule tree or a positioned syntax error.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"
#include "rule.h"
#include "rule_tree.h"

namespace tovrel::parser {

struct GrammarError {
  std::vector<Rule> expected;    // ascending, no duplicates
  std::vector<Rule> unexpected;  // ascending, no duplicates
  std::uint32_t offset = 0;      // byte offset of the error position
  std::uint32_t line = 1;        // 1-based, in lines
  std::uint32_t column = 1;      // 1-based, in characters
  std::string line_text;         // the source line as shown
  // Set when a parse stopped at one of the parser's own limits (nesting depth,
  // work budget); it then stands in place of the expected/unexpected message.
  std::string limit_message;

  std::string message() const;  // "expected ...", "unexpected ...; expected ..."
  std::string display() const;  // the six-line rendering
};

// The error for a parse that stopped at `offset` of `text`: line, column and
// shown line computed from the text, the rule lists sorted and deduplicated.
// A non-empty `limit_message` marks a stop at one of the parser's limits.
GrammarError make_grammar_error(std::string_view text, std::uint32_t offset,
                                std::vector<Rule> expected, std::vector<Rule> unexpected,
                                std::string_view limit_message);

struct CypherParser {
  // The returned tree refers to `text`, which must outlive it.
  static Result<RuleTree, GrammarError> parse(Rule start, std::string_view text);
};

}  // namespace tovrel::parser
