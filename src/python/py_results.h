#pragma once
// The Python classes ValidationResult and ValidationDiagnostic.

#include "boundary.h"
#include "validator/batch.h"
#include "validator/packed_result.h"
#include "validator/result.h"
#include "validator/result_forms.h"

namespace tovrel::py {

// A result object holds its findings as the validation produced them,
// packed into one block; every Python view is built when it is read. A
// result of validate() has them in the object's own memory; one of a batch
// shares the block the batch packed them into. A result without findings (a
// valid query with no warning) holds nothing more than the object, so the
// many of them a batch returns cost one small block each.
struct PyValidationResult {
  const validator::PackedResult* held = nullptr;  // null: no findings
  validator::SharedBlock* block = nullptr;        // null: held is in the object's memory

  PyValidationResult(const validator::PackedResult* h, validator::SharedBlock* b) noexcept
      : held(h), block(b) {}
  PyValidationResult(const PyValidationResult&) = delete;
  PyValidationResult& operator=(const PyValidationResult&) = delete;
  ~PyValidationResult() {
    if (block) block->unshare();
  }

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
// A new ValidationResult object holding the next result of a batch not yet
// handed over, taking over its share of its block.
PyObject* next_result_object(validator::BatchResults& batch);
// The native value of `obj`, a ValidationResult object.
PyValidationResult* result_of(PyObject* obj) noexcept;

}  // namespace tovrel::py
