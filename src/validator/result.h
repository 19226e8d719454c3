#pragma once
// The outcome of validating one query.

#include <optional>
#include <string>
#include <vector>

#include "diagnostics.h"

namespace tovrel::validator {

struct ValidationResult {
  std::vector<std::string> errors;           // syntax and semantic errors
  std::vector<std::string> syntax_errors;    // the parse failure, if any
  std::vector<std::string> semantic_errors;  // errors found against the schema
  std::vector<std::string> warnings;
  // Every finding, errors and warnings interleaved in the order found.
  std::vector<ValidationDiagnostic> diagnostics;
  // The query with every suggestion applied; present only when there is at
  // least one error and every error carries a suggestion.
  std::optional<std::string> fixed_query;
  bool is_valid = true;
};

}  // namespace tovrel::validator
