#pragma once
// The direct reader against the grammar and the builder on one text, for the
// native tests and the fuzz harness. Whenever the direct reader returns a
// tree, the grammar must accept the text and the builder must make an equal
// tree (equal renderings, every field included, and every label, type and
// key standing at the same place in the text). Each text is checked against
// what is expected of the reader: that it reads the text, that it declines
// it, or (for arbitrary texts) either.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "grammar/cypher_parser.h"
#include "parser/builder/builder.h"
#include "parser/direct.h"
#include "syntax/ast.h"
#include "tree_dump.h"

namespace tovrel::testing {

// The grammar and the builder alone, never the direct reader: the tree (in
// the current arena), or nothing when either refuses the text.
inline std::optional<ast::CypherQuery> parse_by_grammar(std::string_view text) {
  auto tree = parser::CypherParser::parse(parser::Rule::cypher, text);
  if (!tree.ok() || tree->empty()) return std::nullopt;
  auto built = builder::build_query(tree->root());
  if (!built.ok()) return std::nullopt;
  return std::move(built).value();
}

// `text` with control bytes, backslashes and bytes past ASCII escaped, so a
// failure report shows exactly what was read.
inline std::string visible(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (b < 0x20 || b >= 0x7f) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

enum class Direct : std::uint8_t {
  Reads,     // the reader must read the text, alike with the grammar
  Declines,  // the reader must leave the text to the grammar
  Either,    // the reader may decline, but must not read it otherwise
};

struct DirectComparison {
  Direct expected = Direct::Either;
  bool direct = false;   // the direct reader returned a tree
  bool grammar = false;  // the grammar and the builder made one (looked at only when `direct`)
  std::string direct_dump;
  std::string grammar_dump;
  // Why the grammar or the builder refused a text the direct reader read.
  std::string grammar_error;
  bool holds() const {
    if (!direct) return expected != Direct::Reads;
    return expected != Direct::Declines && grammar && direct_dump == grammar_dump;
  }

  // The text and both renderings, for a failure report.
  std::string describe(std::string_view text) const {
    std::string out = "text:    " + visible(text) + "\n";
    if (!direct) return out + "direct:  (declined, but must read it)\n";
    if (expected == Direct::Declines) out += "the reader must leave this text to the grammar\n";
    out += "direct:  " + direct_dump + "\n";
    out += "grammar: " + (grammar ? grammar_dump : "(refused) " + grammar_error) + "\n";
    return out;
  }
};

inline DirectComparison compare_direct(std::string_view text, Direct expected) {
  DirectComparison c;
  c.expected = expected;
  ast::ScopedArena arena;  // both trees live in it until the renderings are made
  std::optional<ast::CypherQuery> direct = parser::parse_direct(text);
  if (!direct) return c;
  c.direct = true;
  constexpr auto kRanges = TreeDump::Ranges::Shown;
  c.direct_dump = TreeDump::of(*direct, kRanges);
  std::optional<ast::CypherQuery> grammar = parse_by_grammar(text);
  if (grammar) {
    c.grammar = true;
    c.grammar_dump = TreeDump::of(*grammar, kRanges);
  } else {
    auto tree = parser::CypherParser::parse(parser::Rule::cypher, text);
    if (!tree.ok()) {
      c.grammar_error = tree.error().display();
    } else if (!tree->empty()) {
      auto built = builder::build_query(tree->root());
      if (!built.ok()) c.grammar_error = built.error().display();
    }
  }
  return c;
}

}  // namespace tovrel::testing
