#pragma once
// The automatically corrected query built from the suggestions of a result.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "diagnostics.h"

namespace tovrel::validator {

// Absent when no diagnostic is an error or some error has no suggestion.
// Otherwise every distinct (original, replacement) pair is applied to
// `query` as plain text substitution, longest original first.
std::optional<std::string> build_fixed_query(std::string_view query,
                                             std::span<const ValidationDiagnostic> diagnostics);

}  // namespace tovrel::validator
