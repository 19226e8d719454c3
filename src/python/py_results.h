#pragma once
// The Python classes ValidationResult and ValidationDiagnostic.

#include "boundary.h"
#include "validator/packed_result.h"
#include "validator/result.h"
#include "validator/result_forms.h"

namespace tovrel::py {

// A result object holds its findings as the validation produced them; every
// Python view is built when it is read. A result without findings (a valid
// query with no warning) holds nothing at all, so the many of them a batch
// returns cost one small object each.
struct PyValidationResult {
  validator::PackedResult::Ptr held;  // null: no findings

  const validator::PackedResult& inner() const noexcept;
};

// One diagnostic as plain fields, independent of the result it was read from.
struct PyValidationDiagnostic {
  validator::DiagnosticFields fields;
};

extern ClassSpec validation_result_class;
extern ClassSpec validation_diagnostic_class;

// A new ValidationResult object holding the findings of `r`.
PyObject* new_result_object(const validator::ValidationResult& r);
// A new ValidationResult object taking over a packed result (null: none).
PyObject* new_result_object(validator::PackedResult::Ptr held);
// The native value of `obj`, a ValidationResult object.
PyValidationResult* result_of(PyObject* obj) noexcept;

}  // namespace tovrel::py
