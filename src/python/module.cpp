// Module entry point for _tovrel: creates the module once per process and
// registers its classes and its function, in this order.
#include <atomic>
#include <cstdint>

#include "boundary.h"
#include "py_generator.h"
#include "py_parser.h"
#include "py_results.h"
#include "py_schema.h"
#include "py_validator.h"

namespace {

using namespace tovrel::py;

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "_tovrel", "", 0, nullptr, nullptr, nullptr, nullptr, nullptr};

// The module body: one line per class or function, in registration order.
// To add a class, include its header above and enable its line.
bool register_all(PyObject* m) {
  return add_class(m, schema_class) && add_class(m, tovrel_class)  // bindings/py_validator.cpp
         && add_class(m, validation_result_class)                  // bindings/py_results.cpp
         && add_class(m, validation_diagnostic_class)              // bindings/py_results.cpp
         && add_class(m, cypher_generator_class)                   // bindings/py_generator.cpp
         && add_class(m, query_info_class)                         // bindings/py_parser.cpp
         && add_function(m, parse_query_def());                    // bindings/py_parser.cpp
}

PyObject* init_module() {
  // The interpreter that first imported the module, and the module itself;
  // both are set once and kept for the life of the process.
  static std::atomic<std::int64_t> recorded_interpreter{-1};
  static std::atomic<PyObject*> cached_module{nullptr};

  std::int64_t id = PyInterpreterState_GetID(PyInterpreterState_Get());
  if (id == -1 && PyErr_Occurred()) return nullptr;
  std::int64_t expected = -1;
  if (!recorded_interpreter.compare_exchange_strong(expected, id) && expected != id) {
    PyErr_SetString(PyExc_ImportError,
                    "_tovrel does not support sub-interpreters: it can only be imported "
                    "once per process, in the interpreter that first imported it");
    return nullptr;
  }
  if (PyObject* m = cached_module.load(std::memory_order_acquire)) {
    Py_INCREF(m);
    return m;
  }

  Ref m = Ref::steal(PyModule_Create2(&module_def, 1013));
  if (!m) return nullptr;
#if PY_VERSION_HEX >= 0x030D0000 && defined(Py_GIL_DISABLED)
  if (PyUnstable_Module_SetGIL(m.get(), Py_MOD_GIL_USED) < 0) return nullptr;
#endif
  if (!register_all(m.get())) return nullptr;
  Py_INCREF(m.get());  // the cached reference
  cached_module.store(m.get(), std::memory_order_release);
  return m.release();
}

}  // namespace

PyMODINIT_FUNC PyInit__tovrel(void) {
  return trap([] { return init_module(); }, static_cast<PyObject*>(nullptr));
}
