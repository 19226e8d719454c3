#include "parser/parse.h"

#include "parser/builder/builder.h"
#include "parser/cypher_parser.h"
#include "parser/direct.h"

namespace tovrel::parser {

namespace {
constexpr std::string_view kNoParseResult = "No parse result";
}

Result<ast::CypherQuery, ParseErrorDetail> parse_with_detail(std::string_view query) {
  if (auto direct = parse_direct(query)) return std::move(*direct);
  auto tree = CypherParser::parse(Rule::cypher, query);
  if (!tree.ok()) {
    const GrammarError& e = tree.error();
    return ParseErrorDetail{e.display(), std::make_pair(e.line, e.column)};
  }
  if (tree->empty()) return ParseErrorDetail{std::string(kNoParseResult), std::nullopt};
  auto built = builder::build_query(tree->root());
  if (!built.ok()) return ParseErrorDetail{built.error().display(), std::nullopt};
  return std::move(built).value();
}

Result<ast::CypherQuery> parse(std::string_view query) {
  if (auto direct = parse_direct(query)) return std::move(*direct);
  auto tree = CypherParser::parse(Rule::cypher, query);
  if (!tree.ok()) return CypherError::parse(tree.error().display());
  if (tree->empty()) return CypherError::parse(std::string(kNoParseResult));
  return builder::build_query(tree->root());
}

}  // namespace tovrel::parser
