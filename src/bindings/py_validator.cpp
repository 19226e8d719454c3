// The Python class Tovrel: construction with a private schema copy, single
// validation on the calling thread, and batch validation on the worker pool
// with the interpreter lock released.

#include "bindings/py_validator.h"

#include <exception>
#include <vector>

#include "bindings/py_results.h"
#include "bindings/py_schema.h"
#include "pool/pool.h"

namespace tovrel::py {

namespace {

using validator::ValidationResult;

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

// An internal failure raised while validating one query of a batch, with the
// name of the thread it happened on, for the report on the calling thread.
struct BatchFailure {
  InternalFailure failure;
  std::string_view thread;
};

PyObject* tovrel_validate_batch(const PyTovrel& self, Args& args) {
  TextList queries;
  if (!args.text_list(0, queries)) return nullptr;

  // The pool is made, and its size read from the environment, while the
  // interpreter lock still keeps other Python threads from changing it.
  pool::WorkerPool& workers = pool::WorkerPool::instance();

  const validator::Tovrel& tovrel = self.inner;
  const std::size_t n = queries.items.size();
  // The workers validate into native results while this thread, still
  // holding the lock, makes the result objects; the workers then move each
  // result into its object, so nothing is left to convert one by one on this
  // thread afterwards. The objects are not reachable from Python (result
  // objects are not tracked by the collector and are listed nowhere yet)
  // until the list below holds them.
  std::vector<validator::ValidationResult> results(n);
  std::vector<Ref> objects;
  std::vector<ValidationResult*> slots;
  objects.reserve(n);
  slots.reserve(n);
  bool made = true;
  PyThreadState* released = nullptr;
  std::exception_ptr failure;
  // No Python object is touched by the workers: the texts are views into str
  // objects that `queries` keeps alive, and each result goes to its own slot.
  try {
    workers.parallel_for(
        n,
        [&](std::size_t begin, std::size_t end) {
          for (std::size_t i = begin; i < end; ++i) {
            try {
              results[i] = tovrel.validate(queries.items[i]);
            } catch (InternalFailure& f) {
              throw BatchFailure{std::move(f), current_thread_name()};
            }
          }
        },
        [&] {
          for (std::size_t i = 0; i < n && made; ++i) {
            Ref r = Ref::steal(new_result_object(validator::ValidationResult{}));
            if (!r) {
              made = false;  // the error stays set for this thread
              break;
            }
            slots.push_back(result_of(r.get()));
            objects.push_back(std::move(r));
          }
          released = PyEval_SaveThread();
        });
    if (made) {
      workers.parallel_for(n, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) *slots[i] = std::move(results[i]);
      });
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (released) PyEval_RestoreThread(released);

  queries = TextList();
  if (!made && !failure) return nullptr;
  if (failure) {
    objects.clear();
    try {
      std::rethrow_exception(failure);
    } catch (const BatchFailure& f) {
      return raise_internal_failure(f.failure, f.thread);
    }
    // anything else (std::bad_alloc among them) is mapped by the trap
  }

  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(n)));
  if (!list) return nullptr;
  for (std::size_t i = 0; i < n; ++i)
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), objects[i].release());
  return list.release();
}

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
  return build_type<PyTovrel>("builtins.Tovrel", "Tovrel(schema)\n--\n\n",
                              {{Py_tp_new, constructor_slot<tovrel_new, kNew>()},
                               {Py_tp_repr, repr_slot<tovrel_repr>()}},
                              methods, getset);
}

}  // namespace

ClassSpec tovrel_class{"Tovrel", build_tovrel_type};

}  // namespace tovrel::py
