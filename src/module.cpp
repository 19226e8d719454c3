// Module entry point for _tovrel.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

// Creates the _tovrel module, which has no functions, and gives it an empty __all__ list.
static PyModuleDef tovrel_module = {PyModuleDef_HEAD_INIT, "_tovrel", "", -1, nullptr,
                                    nullptr, nullptr, nullptr, nullptr};

PyMODINIT_FUNC PyInit__tovrel(void) {
  PyObject* m = PyModule_Create(&tovrel_module);
  if (!m) return nullptr;
  PyObject* all = PyList_New(0);
  // PyModule_AddObject keeps the list only on success; otherwise it is freed here.
  if (!all || PyModule_AddObject(m, "__all__", all) < 0) {
    Py_XDECREF(all);
    Py_DECREF(m);
    return nullptr;
  }
  return m;
}
