// The parse entry points: the direct reader first, else the grammar and the
// builders, with the tree and its text in the result's arena.

#include "parse.h"

#include "direct.h"
#include "grammar/cypher_parser.h"
#include "parser/builder/builder.h"

namespace tovrel::parser {

namespace {
constexpr std::string_view kNoParseResult = "No parse result";
}

// One parse: the result it fills, with that result's arena current while
// the tree is built. The tree views a copy of the query in the arena, made
// before the direct reader reads the text, or, for a text too long for it,
// only once the grammar has accepted the text, so that a syntax error in a
// long text costs no copy.
struct ParseRun {
  ParsedQuery out;
  ast::ArenaScope scope;
  std::string_view query;
  bool copied = false;

  explicit ParseRun(std::string_view q) : scope(out.arena_), query(q) {}

  std::string_view own_text() {
    if (!copied) {
      out.text_ = out.arena_.copy(query);
      copied = true;
    }
    return out.text_;
  }
  // The tree read without the grammar, when the direct reader knows the text.
  bool direct() {
    if (query.size() > kMaxDirectText) return false;
    auto tree = parse_direct(own_text());
    if (!tree) return false;
    out.tree_ = std::move(*tree);
    return true;
  }
  Result<RuleTree, GrammarError> grammar() const {
    return CypherParser::parse(Rule::cypher, copied ? out.text_ : query);
  }
  // The tree built from the grammar's rule tree, which is moved over to the
  // copy first (the offsets are the same).
  Result<ast::CypherQuery> build(RuleTree& tree) {
    tree.set_text(own_text());
    return builder::build_query(tree.root());
  }
  ParsedQuery take(ast::CypherQuery&& tree) {
    out.tree_ = std::move(tree);
    return std::move(out);
  }
};

Result<ParsedQuery, ParseErrorDetail> parse_with_detail(std::string_view query) {
  ParseRun run(query);
  if (run.direct()) return std::move(run.out);
  auto tree = run.grammar();
  if (!tree.ok()) {
    const GrammarError& e = tree.error();
    return ParseErrorDetail{e.display(), std::make_pair(e.line, e.column)};
  }
  if (tree->empty()) return ParseErrorDetail{std::string(kNoParseResult), std::nullopt};
  auto built = run.build(*tree);
  if (!built.ok()) return ParseErrorDetail{built.error().display(), std::nullopt};
  return run.take(std::move(built).value());
}

Result<ParsedQuery> parse(std::string_view query) {
  ParseRun run(query);
  if (run.direct()) return std::move(run.out);
  auto tree = run.grammar();
  if (!tree.ok()) return CypherError::parse(tree.error().display());
  if (tree->empty()) return CypherError::parse(std::string(kNoParseResult));
  auto built = run.build(*tree);
  if (!built.ok()) return std::move(built).error();
  return run.take(std::move(built).value());
}

}  // namespace tovrel::parser
