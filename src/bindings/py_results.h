#pragma once
// The Python classes ValidationResult and ValidationDiagnostic.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bindings/boundary.h"
#include "diagnostics.h"
#include "validator/result.h"

namespace tovrel::py {

// A result object holds the native record as the validation produced it;
// every Python view is built when it is read.
struct PyValidationResult {
  validator::ValidationResult inner;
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

  static PyValidationDiagnostic from_diagnostic(const ValidationDiagnostic& d);
};

extern ClassSpec validation_result_class;
extern ClassSpec validation_diagnostic_class;

// A new ValidationResult object taking over `r`.
PyObject* new_result_object(validator::ValidationResult r);
// The native result held by `obj`, a ValidationResult object.
validator::ValidationResult* result_of(PyObject* obj) noexcept;

}  // namespace tovrel::py
