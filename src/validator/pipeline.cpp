// Tovrel::validate: parse, check, assemble the result and the corrected query.

#include <utility>
#include <variant>

#include "fixed_query.h"
#include "parser/parse.h"
#include "tovrel.h"
#include "validator/semantic/semantic_validator.h"

namespace tovrel::validator {

ValidationResult Tovrel::validate(std::string_view query) const {
  ValidationResult result;
  // A query that fails to parse gets exactly one ParseError finding, with a position only when the
  // parser reported one, and it gets no corrected query.
  auto parsed = parser::parse_with_detail(query);
  if (!parsed) {
    parser::ParseErrorDetail& detail = parsed.error();
    std::optional<Position> position;
    if (detail.position) position = Position{detail.position->first, detail.position->second};
    result.diagnostics.push_back(ValidationDiagnostic{DiagnosticCode::ParseError, Severity::Error,
                                                      std::move(detail.message), std::nullopt,
                                                      position});
    return result;
  }

  SemanticValidator checker(index());
  // A standalone procedure call is not checked (and no parse produces one).
  if (const auto* regular = std::get_if<ast::CypherQuery::Regular>(&parsed->tree().node)) {
    checker.validate_regular_query(regular->query);
  }
  result.diagnostics = std::move(checker.diagnostics);
  // A corrected query is built only when there is an error, and build_fixed_query may still leave
  // it absent.
  if (!result.is_valid()) result.fixed_query = build_fixed_query(query, result.diagnostics);
  return result;
}

}  // namespace tovrel::validator
