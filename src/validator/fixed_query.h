#pragma once
// The automatically corrected query built from the suggestions of a result.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "diagnostics/diagnostics.h"

namespace tovrel::validator {

// Absent when no diagnostic is an error or some error has no suggestion.
// Otherwise `query` with the misspelt name of every error replaced where it
// stands (the range its suggestion records), each place once, and nothing
// else changed: not another occurrence of the name, nor anything inside a
// string or a comment. A replacement is written between backticks when the
// name it replaces was, or when it cannot stand bare.
//
// Absent as well when any replacement cannot be placed: a suggestion without
// a range, a range that does not hold the misspelt name, two different
// replacements for one place, a suggested name that holds a backtick (no
// query can write it), or one that would leave the text as it is. So a
// corrected query is never the query unchanged.
std::optional<std::string> build_fixed_query(std::string_view query,
                                             std::span<const ValidationDiagnostic> diagnostics);

}  // namespace tovrel::validator
