#include "parser/direct.h"

namespace tovrel::parser {

std::optional<ast::CypherQuery> parse_direct(std::string_view) { return std::nullopt; }

}  // namespace tovrel::parser
