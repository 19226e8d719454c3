#include "parser/parse.h"

#include "parser/builder/builder.h"
#include "parser/cypher_parser.h"
#include "parser/direct.h"

namespace tovrel::parser {

namespace {
constexpr std::string_view kNoParseResult = "No parse result";
}

// One parse: the result it fills, with the query copied into the result's
// arena and that arena current while the tree is built.
struct ParseRun {
  ParsedQuery out;
  ast::ArenaScope scope;
  std::string_view text;

  explicit ParseRun(std::string_view query)
      : scope(out.arena_), text(out.arena_.copy(query)) {
    out.text_ = text;
  }
  // The tree read without the grammar, when the direct reader knows the text.
  bool direct() {
    auto tree = parse_direct(text);
    if (!tree) return false;
    out.tree_ = std::move(*tree);
    return true;
  }
  ParsedQuery take(ast::CypherQuery&& tree) {
    out.tree_ = std::move(tree);
    return std::move(out);
  }
};

Result<ParsedQuery, ParseErrorDetail> parse_with_detail(std::string_view query) {
  ParseRun run(query);
  if (run.direct()) return std::move(run.out);
  auto tree = CypherParser::parse(Rule::cypher, run.text);
  if (!tree.ok()) {
    const GrammarError& e = tree.error();
    return ParseErrorDetail{e.display(), std::make_pair(e.line, e.column)};
  }
  if (tree->empty()) return ParseErrorDetail{std::string(kNoParseResult), std::nullopt};
  auto built = builder::build_query(tree->root());
  if (!built.ok()) return ParseErrorDetail{built.error().display(), std::nullopt};
  return run.take(std::move(built).value());
}

Result<ParsedQuery> parse(std::string_view query) {
  ParseRun run(query);
  if (run.direct()) return std::move(run.out);
  auto tree = CypherParser::parse(Rule::cypher, run.text);
  if (!tree.ok()) return CypherError::parse(tree.error().display());
  if (tree->empty()) return CypherError::parse(std::string(kNoParseResult));
  auto built = builder::build_query(tree->root());
  if (!built.ok()) return std::move(built).error();
  return run.take(std::move(built).value());
}

}  // namespace tovrel::parser
