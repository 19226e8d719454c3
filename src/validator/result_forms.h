#pragma once
// The texts a result is read as: its JSON form and repr, and a diagnostic's
// detached fields and repr.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "diagnostics/diagnostics.h"
#include "validator/packed_result.h"
#include "validator/result.h"

namespace tovrel::validator {

// One diagnostic as plain fields (diagnostic_fields.def), independent of the
// result it was read from.
struct DiagnosticFields {
#define TOVREL_DIAGNOSTIC_FIELD(name, type, read, doc) type name;
#include "validator/diagnostic_fields.def"
#undef TOVREL_DIAGNOSTIC_FIELD

  static DiagnosticFields from(const ValidationDiagnostic& d);
  static DiagnosticFields from(const PackedResult::Finding& d);
};

// The compact JSON object of a result: members in byte order of their keys,
// the findings' absent values left out. Both forms of a result give the same
// text.
std::string result_json(const ValidationResult& r);
std::string result_json(const PackedResult& r);

// "ValidationResult(is_valid=..., errors=[...])".
std::string result_repr(const ValidationResult& r);
std::string result_repr(const PackedResult& r);

// "ValidationDiagnostic(code='...', severity='...', message='...'" then
// ", suggestion='...'" when there is a replacement, then ")".
std::string diagnostic_repr(const DiagnosticFields& d);

}  // namespace tovrel::validator
