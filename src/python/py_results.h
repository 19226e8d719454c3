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
// result of validate() has them in the object's own memory; a result of a
// batch is itself made in the block the batch packed its findings into
// (before them), holding one share of that block, so the objects of a batch
// take no allocation of their own and are freed without one. A result
// without findings (a valid query with no warning) holds nothing more than
// the object.
struct PyValidationResult {
  const validator::PackedResult* held = nullptr;  // null: no findings
  validator::SharedBlock* block = nullptr;        // null: the object is not in a batch's block

  PyValidationResult(const validator::PackedResult* h, validator::SharedBlock* b) noexcept
      : held(h), block(b) {}
  PyValidationResult(const PyValidationResult&) = delete;
  PyValidationResult& operator=(const PyValidationResult&) = delete;

  // The block the object stands in, whose share goes with the object.
  void* home() const noexcept { return block; }
  static void leave_home(void* block) noexcept {
    static_cast<validator::SharedBlock*>(block)->unshare();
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
// The room a batch must leave ahead of each result for its object
// (validate_batch's `ahead`).
std::size_t result_object_bytes() noexcept;
// A new ValidationResult object, made in the room ahead of the next result
// of `batch` not yet handed over, taking over its share of its block. The
// batch was made with result_object_bytes() of room ahead of each result.
PyObject* next_result_object(validator::BatchResults& batch) noexcept;
// The native value of `obj`, a ValidationResult object.
PyValidationResult* result_of(PyObject* obj) noexcept;

}  // namespace tovrel::py
