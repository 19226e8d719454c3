#pragma once
// The Python classes ValidationResult and ValidationDiagnostic.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "boundary.h"
#include "diagnostics/diagnostics.h"
#include "validator/packed_result.h"
#include "validator/result.h"

namespace tovrel::py {

// A result object holds its findings as the validation produced them; every
// Python view is built when it is read. A result without findings (a valid
// query with no warning) holds nothing at all, so the many of them a batch
// returns cost one small object each.
struct PyValidationResult {
  validator::PackedResult::Ptr held;  // null: no findings

  const validator::PackedResult& inner() const noexcept;
};

// One diagnostic as nine plain fields, independent of the result it was
// read from.
struct PyValidationDiagnostic {
  std::string_view code;       // "E101" ... "W202" (static table text)
  std::string_view code_name;  // "ParseError" ... "UnboundedVarLength"
  std::string_view severity;   // "error" or "warning"
  std::string message;
  std::optional<std::string> suggestion_original;
  std::optional<std::string> suggestion_replacement;
  std::optional<std::string> suggestion_description;
  std::optional<std::uint32_t> position_line;
  std::optional<std::uint32_t> position_col;

  static PyValidationDiagnostic from_diagnostic(const validator::PackedResult::Finding& d);
};

extern ClassSpec validation_result_class;
extern ClassSpec validation_diagnostic_class;

// A new ValidationResult object taking over `r`.
PyObject* new_result_object(validator::ValidationResult r);
// The native value of `obj`, a ValidationResult object.
PyValidationResult* result_of(PyObject* obj) noexcept;

}  // namespace tovrel::py
