// ValidationResult and ValidationDiagnostic: getters, truth value, length,
// and the dict views; the JSON forms and reprs are the core's.

#include "py_results.h"

#include <cstddef>
#include <utility>

namespace tovrel::py {

namespace {

using validator::DiagnosticFields;
using validator::MessageList;
using validator::PackedResult;
using Finding = PackedResult::Finding;

// Sets d[key] = value, taking over the new reference `value`.
bool set_item(PyObject* d, const char* key, PyObject* value) {
  // The value is owned from the start, so its reference is released even when the insert fails. A
  // null value (a failed conversion) makes the call return false, which lets callers chain
  // set_item(o, key, to_py(...)) and stop at the first failure without leaking.
  Ref v = Ref::steal(value);
  return v && PyDict_SetItemString(d, key, v.get()) == 0;
}

PyObject* diagnostic_dict(const DiagnosticFields& d) {
  Ref out = Ref::steal(PyDict_New());
  if (!out) return nullptr;
  PyObject* o = out.get();
// Each row of diagnostic_fields.def expands to one entry keyed by the field's name, so a field
// added to the table shows up here and among the getters built from the same table, with no edit
// to this file.
#define TOVREL_DIAGNOSTIC_FIELD(name, type, read, doc) \
  if (!set_item(o, #name, to_py(d.name))) return nullptr;
#include "validator/diagnostic_fields.def"
#undef TOVREL_DIAGNOSTIC_FIELD
  return out.release();
}

// ValidationResult members.

// A new list of str: the messages of one list, in order.
PyObject* message_list(const PackedResult& r, MessageList which) {
  // The list is sized from count(which) before filling, so count must match the number of findings
  // that lists() accepts for that list. For example, with one syntax error, one warning and one
  // semantic error, Errors (both kinds, per its getter doc) gives count 2 and fills slots 0 and 1.
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(r.count(which))));
  if (!list) return nullptr;
  Py_ssize_t i = 0;
  for (const Finding& d : r.diagnostics) {
    if (!r.lists(which, d)) continue;
    PyObject* s = to_py(d.message);
    if (!s) return nullptr;
    PyList_SET_ITEM(list.get(), i++, s);
  }
  return list.release();
}

PyObject* result_is_valid(const PyValidationResult& self) { return to_py(self.inner().is_valid()); }
PyObject* result_errors(const PyValidationResult& self) {
  return message_list(self.inner(), MessageList::Errors);
}
PyObject* result_syntax_errors(const PyValidationResult& self) {
  return message_list(self.inner(), MessageList::SyntaxErrors);
}
PyObject* result_semantic_errors(const PyValidationResult& self) {
  return message_list(self.inner(), MessageList::SemanticErrors);
}
PyObject* result_warnings(const PyValidationResult& self) {
  return message_list(self.inner(), MessageList::Warnings);
}
PyObject* result_fixed_query(const PyValidationResult& self) {
  return to_py(self.inner().fixed_query);
}

// Every read builds new ValidationDiagnostic objects, one per finding and in the same order, so
// two reads return distinct lists.
PyObject* result_diagnostics(const PyValidationResult& self) {
  const auto& diags = self.inner().diagnostics;
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(diags.size())));
  if (!list) return nullptr;
  for (std::size_t i = 0; i < diags.size(); ++i) {
    PyObject* d = create(validation_diagnostic_class,
                         PyValidationDiagnostic{DiagnosticFields::from(diags[i])});
    if (!d) return nullptr;
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), d);
  }
  return list.release();
}

// The keys follow the getters, but diagnostics are stored as plain dicts from diagnostic_dict
// rather than ValidationDiagnostic objects, so the result holds only built-in types. A failure at
// any step returns nullptr, and the partly built dict is freed.
PyObject* result_to_dict(const PyValidationResult& self) {
  const PackedResult& r = self.inner();
  Ref out = Ref::steal(PyDict_New());
  if (!out) return nullptr;
  PyObject* o = out.get();
  if (!set_item(o, "is_valid", to_py(r.is_valid())) ||
      !set_item(o, "errors", message_list(r, MessageList::Errors)) ||
      !set_item(o, "syntax_errors", message_list(r, MessageList::SyntaxErrors)) ||
      !set_item(o, "semantic_errors", message_list(r, MessageList::SemanticErrors)) ||
      !set_item(o, "warnings", message_list(r, MessageList::Warnings)) ||
      !set_item(o, "fixed_query", to_py(r.fixed_query)))
    return nullptr;
  Ref diags = Ref::steal(PyList_New(static_cast<Py_ssize_t>(r.diagnostics.size())));
  if (!diags) return nullptr;
  for (std::size_t i = 0; i < r.diagnostics.size(); ++i) {
    PyObject* d = diagnostic_dict(DiagnosticFields::from(r.diagnostics[i]));
    if (!d) return nullptr;
    PyList_SET_ITEM(diags.get(), static_cast<Py_ssize_t>(i), d);
  }
  // Unlike set_item, this insert does not take over diags: the dict adds its own reference, and
  // the local Ref drops its reference on return.
  if (PyDict_SetItemString(o, "diagnostics", diags.get()) < 0) return nullptr;
  return out.release();
}

// The JSON text and the repr text both come from the validator core, so their formats are set
// there rather than here.
PyObject* result_to_json(const PyValidationResult& self) {
  return to_py(validator::result_json(self.inner()));
}
PyObject* result_repr_py(const PyValidationResult& self) {
  return to_py(validator::result_repr(self.inner()));
}
bool result_bool(const PyValidationResult& self) { return self.inner().is_valid(); }
// len(result) counts only the messages in the Errors list, and warnings add nothing to it.
std::size_t result_len(const PyValidationResult& self) {
  return self.inner().count(MessageList::Errors);
}

// ValidationDiagnostic members: one getter per field of the table.

template <auto Member>
PyObject* diag_field(const PyValidationDiagnostic& d) {
  // Member is a pointer to a data member of DiagnosticFields, so each table row instantiates its
  // own getter.
  return to_py(d.fields.*Member);
}
PyObject* diag_to_dict(const PyValidationDiagnostic& d) { return diagnostic_dict(d.fields); }
PyObject* diag_repr(const PyValidationDiagnostic& d) {
  return to_py(validator::diagnostic_repr(d.fields));
}

PyTypeObject* build_result_type() {
  static PyMethodDef methods[] = {
      method_noargs<result_to_dict>(
          "to_dict", "to_dict($self)\n--\n\nReturn the result as a plain Python dict."),
      method_noargs<result_to_json>(
          "to_json", "to_json($self)\n--\n\nReturn the result as a compact JSON string."),
      {nullptr, nullptr, 0, nullptr}};
  static PyGetSetDef getset[] = {
      getter<result_is_valid>("is_valid", ""),
      getter<result_errors>("errors", "All errors (syntax + semantic) combined."),
      getter<result_syntax_errors>("syntax_errors", "Parse/syntax errors only."),
      getter<result_semantic_errors>("semantic_errors", "Schema-level semantic errors only."),
      getter<result_warnings>(
          "warnings",
          "Advisory warnings (not errors \xe2\x80\x94 query still runs, but may be slow or "
          "incorrect)."),
      getter<result_fixed_query>("fixed_query",
                                 "Auto-corrected query when all errors are fixable, or None."),
      getter<result_diagnostics>(
          "diagnostics", "Structured diagnostics with error codes, suggestions, and positions."),
      {nullptr, nullptr, nullptr, nullptr, nullptr}};
  // The bool slot matters: without it, truth would fall back to the length, making a result with
  // errors count as true.
  return build_type<PyValidationResult>("builtins.ValidationResult", nullptr,
                                        {{Py_nb_bool, bool_slot<result_bool>()},
                                         {Py_mp_length, len_slot<result_len>()},
                                         {Py_tp_repr, repr_slot<result_repr_py>()}},
                                        methods, getset);
}

PyTypeObject* build_diagnostic_type() {
  static PyMethodDef methods[] = {method_noargs<diag_to_dict>("to_dict", "to_dict($self)\n--\n\n"),
                                  {nullptr, nullptr, 0, nullptr}};
  // This expands the same field table as diagnostic_dict, giving one getter per field with the
  // table's doc string.
  static PyGetSetDef getset[] = {
#define TOVREL_DIAGNOSTIC_FIELD(name, type, read, doc) \
  getter<diag_field<&DiagnosticFields::name>>(#name, doc),
#include "validator/diagnostic_fields.def"
#undef TOVREL_DIAGNOSTIC_FIELD
      {nullptr, nullptr, nullptr, nullptr, nullptr}};
  return build_type<PyValidationDiagnostic>("builtins.ValidationDiagnostic", nullptr,
                                            {{Py_tp_repr, repr_slot<diag_repr>()}}, methods,
                                            getset);
}

}  // namespace

ClassSpec validation_result_class{"ValidationResult", build_result_type};
ClassSpec validation_diagnostic_class{"ValidationDiagnostic", build_diagnostic_type};

// held is null when the result packed to zero bytes, and then a shared, empty PackedResult is
// returned, so every getter can read inner() without a null check.
const PackedResult& PyValidationResult::inner() const noexcept {
  static const PackedResult no_findings;
  return held ? *held : no_findings;
}

// The object is allocated with size extra bytes after it, aligned for PackedResult, and r is
// packed into that space. A size of 0 leaves held null. If the class type cannot be obtained, the
// function returns nullptr before allocating.
PyObject* new_result_object(const validator::ValidationResult& r) {
  PyTypeObject* type = validation_result_class.type();
  if (!type) return nullptr;
  const std::size_t size = PackedResult::packed_size(r);
  return create_with_tail<PyValidationResult, alignof(PackedResult)>(
      type, size, [&](void* tail) noexcept {
        return PyValidationResult(size != 0 ? PackedResult::pack_into(r, tail) : nullptr, nullptr);
      });
}

std::size_t result_object_bytes() noexcept {
  // Batches place result objects at addresses aligned for PackedResult, which this assert shows is
  // enough alignment for the object itself.
  static_assert(alignof(Object<PyValidationResult>) <= alignof(PackedResult));
  return validator::packed_aligned(instance_bytes<PyValidationResult>);
}

// The index comes from batch.handed_over(), so objects are made in batch order. Each object is
// built in the room the batch reserved ahead of its packed result and is given the batch's next
// shared block.
PyObject* next_result_object(validator::BatchResults& batch) noexcept {
  PyTypeObject* type = validation_result_class.built();
  const std::size_t i = batch.handed_over();
  const PackedResult* held = batch[i];
  void* room = batch.room_ahead(i);
  validator::SharedBlock* share = batch.take_next_share();
  return create_in<PyValidationResult>(type, room,
                                       [&]() noexcept { return PyValidationResult(held, share); });
}

PyValidationResult* result_of(PyObject* obj) noexcept {
  return value_of<PyValidationResult>(validation_result_class, obj);
}

}  // namespace tovrel::py
