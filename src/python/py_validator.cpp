// The Python class Tovrel: construction with a private schema copy, single
// validation on the calling thread, and batch validation on the worker pool
// with the interpreter lock released.

#include "py_validator.h"

#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "pool/pool.h"
#include "py_results.h"
#include "py_schema.h"
#include "validator/batch.h"

namespace tovrel::py {

namespace {

constexpr Signature kNew{"Tovrel", "__new__", {"schema"}, 1};
constexpr Signature kValidate{"Tovrel", "validate", {"query"}, 1};
constexpr Signature kValidateBatch{"Tovrel", "validate_batch", {"queries"}, 1};

PyObject* tovrel_new(PyTypeObject* type, Args& args) {
  const PySchema* schema = nullptr;
  if (!args.instance(0, schema_class, schema)) return nullptr;
  return create(type, PyTovrel{validator::Tovrel(schema->inner)});
}

PyObject* tovrel_schema(const PyTovrel& self) { return new_schema_object(self.inner.schema()); }

PyObject* tovrel_repr(const PyTovrel&) { return to_py(std::string_view("Tovrel()")); }

PyObject* tovrel_validate(const PyTovrel& self, Args& args) {
  std::string_view query;
  if (!args.text(0, query)) return nullptr;
  return new_result_object(self.inner.validate(query));
}

PyObject* tovrel_validate_batch(const PyTovrel& self, Args& args) {
  // The texts are all read before the workers are woken: workers that wait
  // for a job while this thread still reads take processors from it on a
  // busy machine, and so lengthen the time the lock is held.
  TextList queries;
  if (!args.text_list(0, queries)) return nullptr;

  // The pool is made, and its size read from the environment, while the
  // interpreter lock still keeps other Python threads from changing it.
  pool::WorkerPool& workers = pool::WorkerPool::instance();

  const std::size_t n = queries.items.size();
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(n)));
  if (!list) return nullptr;
  // Out of the collector's sight until it is complete, so no other thread
  // can reach a list that still has empty places (through gc.get_objects,
  // say).
  PyObject_GC_UnTrack(list.get());

  // The workers pack the findings of each query; the objects are made once
  // the batch is over, so the lock is held only for as long as making them
  // takes, not for as long as this thread is kept from running while the
  // workers share the machine with it. No Python object is touched while
  // the lock is released: the texts are views into str objects that
  // `queries` keeps alive.
  // The result objects are made in the blocks the findings are packed
  // into, so the type is made now, before any result is.
  PyTypeObject* result_type = validation_result_class.type();
  if (!result_type) return nullptr;
  validator::BatchResults results;
  std::exception_ptr failure;
  PyThreadState* released = PyEval_SaveThread();
  try {
    results = validator::validate_batch(self.inner, queries.items, workers, result_object_bytes());
  } catch (...) {
    failure = std::current_exception();
  }
  PyEval_RestoreThread(released);

  queries.clear();
  if (failure) {
    list = Ref();
    std::rethrow_exception(failure);  // mapped by the trap
  }
  // Each object is made in its block and takes a share of it; a block is
  // freed with the last result that holds one. Making them allocates
  // nothing, so it cannot fail.
  for (std::size_t i = 0; i < n; ++i)
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), next_result_object(results));
  PyObject_GC_Track(list.get());
  return list.release();
}

// The docstrings are the methods' own texts; they share with the
// generator's only the layout of a docstring with parameters.
PyTypeObject* build_tovrel_type() {
  static PyMethodDef methods[] = {
      method<tovrel_validate, kValidate>("validate($self, query)\n--\n\n"),
      method<tovrel_validate_batch, kValidateBatch>(
          "validate_batch($self, queries)\n--\n\n"
          "Validate multiple queries at once and return one ``ValidationResult`` per query.\n"
          "\n"
          "The queries are validated in parallel on a pool of worker threads, and the\n"
          "Python GIL is released for the duration of the batch, so other Python\n"
          "threads (for example an asyncio event loop) are not blocked meanwhile."),
      {nullptr, nullptr, 0, nullptr}};
  static PyGetSetDef getset[] = {
      getter<tovrel_schema>("schema", "The schema this validator was constructed with."),
      {nullptr, nullptr, nullptr, nullptr, nullptr}};
  return build_type<PyTovrel>(
      "builtins.Tovrel", "Tovrel(schema)\n--\n\n",
      {{Py_tp_new, constructor_slot<tovrel_new, kNew>()}, {Py_tp_repr, repr_slot<tovrel_repr>()}},
      methods, getset);
}

}  // namespace

ClassSpec tovrel_class{"Tovrel", build_tovrel_type};

}  // namespace tovrel::py
