// The boundary's out-of-line parts: argument matching, error mapping and
// the trap for native failures.
#include "boundary.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace tovrel::py {

namespace {

constexpr const char* kGenericFailureText = "internal failure in the native code";
constexpr std::size_t kMaxReserve = 1024;  // cap on pre-sizing from a reported length
// How many items an iterated sequence yields between two checks for a
// pending signal: an iterator written in C runs no Python code that would
// check, so an endless one could not otherwise be stopped with Ctrl-C.
constexpr std::size_t kItemsPerSignalCheck = 4096;

// The pending exception, normalised; the error indicator is cleared.
Ref fetch_exception() noexcept {
#if PY_VERSION_HEX >= 0x030C0000
  return Ref::steal(PyErr_GetRaisedException());
#else
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  if (!type) return Ref();
  PyErr_NormalizeException(&type, &value, &tb);
  if (tb && value) PyException_SetTraceback(value, tb);
  Py_XDECREF(type);
  Py_XDECREF(tb);
  return Ref::steal(value);
#endif
}

void restore_exception(Ref exc) noexcept {
#if PY_VERSION_HEX >= 0x030C0000
  PyErr_SetRaisedException(exc.release());
#else
  PyObject* value = exc.release();
  if (!value) return;
  PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(value));
  Py_INCREF(type);
  PyErr_Restore(type, value, PyException_GetTraceback(value));
#endif
}

// "Tovrel.validate()" or "parse_query()".
std::string shown_name(const Signature& sig) {
  std::string s;
  if (sig.cls) {
    s += sig.cls;
    s += '.';
  }
  s += sig.name;
  s += "()";
  return s;
}

bool too_many_positional(const Signature& sig, Py_ssize_t given) {
  std::size_t n = sig.count();
  std::string name = shown_name(sig);
  const char* verb = given == 1 ? "was" : "were";
  if (sig.required == n) {
    PyErr_Format(PyExc_TypeError, "%s takes %zu positional arguments but %zd %s given",
                 name.c_str(), n, given, verb);
  } else {
    PyErr_Format(PyExc_TypeError, "%s takes from %zu to %zu positional arguments but %zd %s given",
                 name.c_str(), sig.required, n, given, verb);
  }
  return false;
}

// Places one keyword argument; false with TypeError set on a mismatch.
bool place_keyword(const Signature& sig, PyObject* key, PyObject* value, PyObject** out) {
  std::size_t n = sig.count();
  if (PyUnicode_Check(key)) {
    for (std::size_t j = 0; j < n; ++j) {
      if (PyUnicode_CompareWithASCIIString(key, sig.params[j]) != 0) continue;
      if (out[j]) {
        PyErr_Format(PyExc_TypeError, "%s got multiple values for argument '%s'",
                     shown_name(sig).c_str(), sig.params[j]);
        return false;
      }
      out[j] = value;
      return true;
    }
  }
  // A str (subclass) key is written as it is, not through its __str__.
  Ref shown = PyUnicode_Check(key) ? Ref::borrow(key) : Ref::steal(PyObject_Str(key));
  if (!shown) return false;
  PyErr_Format(PyExc_TypeError, "%s got an unexpected keyword argument '%U'",
               shown_name(sig).c_str(), shown.get());
  return false;
}

bool check_required(const Signature& sig, PyObject** out) {
  const char* missing[kMaxParams];
  std::size_t m = 0;
  for (std::size_t j = 0; j < sig.required; ++j)
    if (!out[j]) missing[m++] = sig.params[j];
  if (m == 0) return true;
  std::string names;
  for (std::size_t k = 0; k < m; ++k) {
    if (k > 0) names += m == 2 ? " and " : k + 1 == m ? ", and " : ", ";
    names += '\'';
    names += missing[k];
    names += '\'';
  }
  PyErr_Format(PyExc_TypeError, "%s missing %zu required positional %s: %s",
               shown_name(sig).c_str(), m, m == 1 ? "argument" : "arguments", names.c_str());
  return false;
}

bool append_to_all(PyObject* module, PyObject* name) {
  Ref all = Ref::steal(PyObject_GetAttrString(module, "__all__"));
  if (!all) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return false;
    PyErr_Clear();
    all = Ref::steal(PyList_New(0));
    if (!all || PyObject_SetAttrString(module, "__all__", all.get()) < 0) return false;
  }
  if (!PyList_Check(all.get())) {
    raise_cast_error(all.get(), "list");
    return false;
  }
  if (PyList_Append(all.get(), name) < 0) {
    PyErr_Clear();
    fail("could not append __name__ to __all__");
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Internal failures and the trap

void fail(std::string text, std::source_location loc) {
  std::string where = loc.file_name();
  where += ':';
  where += std::to_string(loc.line());
  where += ':';
  where += std::to_string(loc.column());
  throw InternalFailure{std::move(text), std::move(where)};
}

namespace {

// Publishes `made` in `cell`, unless another thread published a type there
// first: then `made` is dropped and the one published is returned.
template <class T>
T* publish_once(std::atomic<T*>& cell, T* made) noexcept {
  T* expected = nullptr;
  if (cell.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) return made;
  Py_DECREF(made);
  return expected;
}

}  // namespace

PyObject* internal_failure_type() noexcept {
  static std::atomic<PyObject*> cell{nullptr};  // created once, kept for the process
  if (PyObject* t = cell.load(std::memory_order_acquire)) return t;
  // Immutable like the module's classes, so that no Python code can give it
  // another base (Exception, say) or change how it is made.
  static PyType_Slot slots[] = {
      {Py_tp_doc,
       const_cast<char*>("An internal failure of the native code of _tovrel. It derives from "
                         "BaseException, so `except Exception` does not catch it.")},
      {0, nullptr}};
  static PyType_Spec spec{"tovrel_runtime.PanicException", 0, 0,
                          Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_IMMUTABLETYPE,
                          slots};
  PyObject* t = PyType_FromSpecWithBases(&spec, PyExc_BaseException);
  if (!t) return nullptr;
  return publish_once(cell, t);
}

std::string_view current_thread_name() noexcept {
  return static_cast<long>(syscall(SYS_gettid)) == static_cast<long>(getpid()) ? "main"
                                                                               : "<unnamed>";
}

void abort_at_boundary() noexcept {
  std::fputs(
      "tovrel: a failure reached the boundary to the Python interpreter and could not be "
      "raised there; aborting\n",
      stderr);
  std::fflush(stderr);
  std::abort();
}

PyObject* raise_internal_failure(const InternalFailure& f, std::string_view thread) noexcept {
  std::string_view text = f.text.empty() ? std::string_view(kGenericFailureText) : f.text;
  std::fprintf(stderr, "tovrel: thread '%.*s' failed at %s:\n%.*s\n",
               static_cast<int>(thread.size()), thread.data(),
               f.where.empty() ? "<unknown>" : f.where.c_str(), static_cast<int>(text.size()),
               text.data());
  std::fflush(stderr);
  PyObject* type = internal_failure_type();
  if (!type) return nullptr;
  Ref msg = Ref::steal(
      PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
  if (!msg) return nullptr;
  PyErr_SetObject(type, msg.get());
  return nullptr;
}

namespace detail {
PyObject* raise_current_exception() noexcept {
  try {
    try {
      throw;
    } catch (const InternalFailure& f) {
      raise_internal_failure(f, current_thread_name());
    } catch (const std::bad_alloc&) {
      PyErr_NoMemory();
    } catch (const CypherError& e) {
      raise(e);
    } catch (const std::exception& e) {
      raise_internal_failure(InternalFailure{e.what(), ""}, current_thread_name());
    } catch (...) {
      raise_internal_failure(InternalFailure{"", ""}, current_thread_name());
    }
  } catch (...) {
    abort_at_boundary();
  }
  return nullptr;
}
}  // namespace detail

// ---------------------------------------------------------------------------
// Errors and conversions

PyObject* raise(const CypherError& e) noexcept {
  try {
    std::string text = e.display();
    Ref msg = Ref::steal(
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
    if (msg) PyErr_SetObject(PyExc_ValueError, msg.get());
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  }
  return nullptr;
}

bool drop_replaceable_error() noexcept {
  if (!PyErr_Occurred()) return true;
  if (!PyErr_ExceptionMatches(PyExc_Exception) || PyErr_ExceptionMatches(PyExc_MemoryError))
    return false;
  PyErr_Clear();
  return true;
}

Ref type_qualname(PyObject* obj) noexcept {
  PyTypeObject* type = Py_TYPE(obj);
#if PY_VERSION_HEX >= 0x030B0000
  Ref name = Ref::steal(PyType_GetQualName(type));
#else
  // What PyType_GetQualName gives from 3.11 on: a class's own qualified name,
  // or a built-in type's name after its last dot. Asking the type for the
  // attribute instead would run whatever its metaclass defines for it.
  Ref name;
  if (PyType_HasFeature(type, Py_TPFLAGS_HEAPTYPE)) {
    name = Ref::borrow(reinterpret_cast<PyHeapTypeObject*>(type)->ht_qualname);
  } else {
    const char* dot = std::strrchr(type->tp_name, '.');
    name = Ref::steal(PyUnicode_FromString(dot ? dot + 1 : type->tp_name));
  }
#endif
  if (name && PyUnicode_Check(name.get())) return name;
  if (!name && !drop_replaceable_error()) return Ref();
  return Ref::steal(PyUnicode_FromString("<failed to extract type name>"));
}

// The name goes in as a str object, so all of it is written, NUL included.
PyObject* raise_cast_error(PyObject* obj, const char* target) noexcept {
  Ref name = type_qualname(obj);
  if (name) PyErr_Format(PyExc_TypeError, "'%U' object cannot be cast as '%s'", name.get(), target);
  return nullptr;
}

PyObject* raise_missing_value(PyTypeObject* type, std::source_location loc) noexcept {
  try {
    std::string text = "a ";
    text += type->tp_name;
    text += " object without its native value was used";
    fail(std::move(text), loc);
  } catch (const InternalFailure& f) {
    return raise_internal_failure(f, current_thread_name());
  } catch (const std::bad_alloc&) {
    return PyErr_NoMemory();
  }
}

PyObject* to_py(bool v) noexcept { return PyBool_FromLong(v ? 1 : 0); }
PyObject* to_py(std::string_view s) noexcept {
  return PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), nullptr);
}
PyObject* to_py(const std::string& s) noexcept { return to_py(std::string_view(s)); }
PyObject* to_py(const char* s) noexcept { return to_py(std::string_view(s)); }
PyObject* to_py(std::uint32_t v) noexcept { return PyLong_FromUnsignedLong(v); }
PyObject* to_py(std::uint64_t v) noexcept { return PyLong_FromUnsignedLongLong(v); }

// ---------------------------------------------------------------------------
// Argument matching

bool match_arguments(const Signature& sig, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames, PyObject** out) noexcept {
  try {
    if (nargs > static_cast<Py_ssize_t>(sig.count())) return too_many_positional(sig, nargs);
    for (Py_ssize_t i = 0; i < nargs; ++i) out[i] = args[i];
    if (kwnames) {
      Py_ssize_t nk = PyTuple_GET_SIZE(kwnames);
      for (Py_ssize_t k = 0; k < nk; ++k)
        if (!place_keyword(sig, PyTuple_GET_ITEM(kwnames, k), args[nargs + k], out)) return false;
    }
    return check_required(sig, out);
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
    return false;
  }
}

bool match_arguments(const Signature& sig, PyObject* args, PyObject* kwargs,
                     PyObject** out) noexcept {
  try {
    Py_ssize_t nargs = args ? PyTuple_GET_SIZE(args) : 0;
    if (nargs > static_cast<Py_ssize_t>(sig.count())) return too_many_positional(sig, nargs);
    for (Py_ssize_t i = 0; i < nargs; ++i) out[i] = PyTuple_GET_ITEM(args, i);
    if (kwargs) {
      // The keyword dict belongs to this call and no Python code runs while
      // it is walked, so its borrowed entries stay valid.
      Py_ssize_t pos = 0;
      PyObject *key, *value;
      while (PyDict_Next(kwargs, &pos, &key, &value))
        if (!place_keyword(sig, key, value, out)) return false;
    }
    return check_required(sig, out);
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
    return false;
  }
}

// ---------------------------------------------------------------------------
// Borrows

bool try_borrow_shared(BorrowFlag& f) noexcept {
  std::int64_t v = f.load(std::memory_order_acquire);
  while (v != -1) {
    if (f.compare_exchange_weak(v, v + 1, std::memory_order_acq_rel, std::memory_order_acquire))
      return true;
  }
  PyErr_SetString(PyExc_RuntimeError, "Already mutably borrowed");
  return false;
}

bool try_borrow_exclusive(BorrowFlag& f) noexcept {
  std::int64_t expected = 0;
  if (f.compare_exchange_strong(expected, -1, std::memory_order_acq_rel)) return true;
  PyErr_SetString(PyExc_RuntimeError, "Already borrowed");
  return false;
}

// ---------------------------------------------------------------------------
// Conversions of arguments

namespace {

// How many objects ahead of the one in hand a pass over a large batch
// fetches into the cache.
constexpr std::size_t kFetchAhead = 32;

bool append_text(PyObject* item, TextList& out) {
  std::string_view text;
  if (!str_text(item, text)) return false;
  out.items.push_back(text);
  out.keep.push_back(Ref::borrow(item));
  return true;
}

// Reads the `n` items of an exact list or tuple, fetching each object a
// little ahead: a large batch's texts have mostly left this thread's caches,
// and the reference each one takes writes to it. A plain str whose text is
// ASCII (the common case) is read in line; any other goes through
// append_text.
template <int kForWrite>
inline __attribute__((always_inline)) bool append_all(PyObject* const* items, std::size_t n,
                                                      TextList& out) {
  out.items.reserve(n);
  out.keep.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kFetchAhead < n) __builtin_prefetch(items[i + kFetchAhead], kForWrite);
    PyObject* item = items[i];
    if (PyUnicode_CheckExact(item) && PyUnicode_IS_COMPACT_ASCII(item)) {
      out.items.emplace_back(static_cast<const char*>(PyUnicode_DATA(item)),
                             static_cast<std::size_t>(PyUnicode_GET_LENGTH(item)));
      out.keep.push_back(Ref::borrow(item));
    } else if (!append_text(item, out)) {
      return false;
    }
  }
  return true;
}

// Drops every reference, fetching each object a little ahead of its
// release. The workers have read the objects since this thread last wrote
// their reference counts, so a plain fetch brings a line that must still be
// claimed before the count can change; where the processor can fetch for
// writing, that is what is asked for.
template <int kForWrite>
inline __attribute__((always_inline)) void release_all(std::vector<Ref>& keep) noexcept {
  const std::size_t n = keep.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kFetchAhead < n) __builtin_prefetch(keep[i + kFetchAhead].get(), kForWrite);
    keep[i] = Ref();
  }
  keep.clear();
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("prfchw"))) void release_all_fetching_for_write(
    std::vector<Ref>& keep) noexcept {
  release_all<1>(keep);
}

__attribute__((target("prfchw"))) bool append_all_fetching_for_write(PyObject* const* items,
                                                                     std::size_t n,
                                                                     TextList& out) {
  return append_all<1>(items, n, out);
}

bool fetches_for_write() noexcept {
  unsigned a, b, c, d;
  return __get_cpuid(0x80000001u, &a, &b, &c, &d) != 0 && (c & (1u << 8)) != 0;  // PRFCHW
}
#endif

}  // namespace

bool str_text(PyObject* obj, std::string_view& out) noexcept {
  if (!PyUnicode_Check(obj)) {
    raise_cast_error(obj, "str");
    return false;
  }
  Py_ssize_t n;
  const char* p = PyUnicode_AsUTF8AndSize(obj, &n);
  if (!p) return false;
  out = std::string_view(p, static_cast<std::size_t>(n));
  return true;
}

void TextList::clear() noexcept {
  items.clear();
#if defined(__x86_64__) || defined(__i386__)
  static const bool for_write = fetches_for_write();
  if (for_write) {
    release_all_fetching_for_write(keep);
    return;
  }
#endif
  release_all<0>(keep);
}

bool sequence_to_texts(PyObject* obj, TextList& out) noexcept {
  try {
    if (PyUnicode_Check(obj)) {
      PyErr_SetString(PyExc_TypeError, "a 'str' cannot be converted to a list of str");
      return false;
    }
#ifndef Py_GIL_DISABLED
    // With the interpreter lock held and no Python code run by the loop, an
    // exact list cannot change while its items are read in place. (Without
    // the lock, another thread could resize it meanwhile.)
    if (PyList_CheckExact(obj) || PyTuple_CheckExact(obj)) {
      const auto n = static_cast<std::size_t>(PySequence_Fast_GET_SIZE(obj));
      PyObject** items = PySequence_Fast_ITEMS(obj);
#if defined(__x86_64__) || defined(__i386__)
      static const bool for_write = fetches_for_write();
      if (for_write) return append_all_fetching_for_write(items, n, out);
#endif
      return append_all<0>(items, n, out);
    }
#endif
    if (!PySequence_Check(obj)) {
      raise_cast_error(obj, "Sequence");
      return false;
    }
    // The length only sizes the list; a failure to report it is ignored,
    // unless it is one that must reach the caller.
    Py_ssize_t reported = PySequence_Size(obj);
    if (reported < 0) {
      if (!drop_replaceable_error()) return false;
      reported = 0;
    }
    std::size_t reserve = std::min<std::size_t>(static_cast<std::size_t>(reported), kMaxReserve);
    out.items.reserve(reserve);
    out.keep.reserve(reserve);
    Ref iter = Ref::steal(PyObject_GetIter(obj));
    if (!iter) return false;
    for (std::size_t n = 1; Ref item = Ref::steal(PyIter_Next(iter.get())); ++n) {
      if (!append_text(item.get(), out)) return false;
      if (n % kItemsPerSignalCheck == 0 && PyErr_CheckSignals() < 0) return false;
    }
    return !PyErr_Occurred();
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
    return false;
  }
}

bool Args::fail(std::size_t i) noexcept {
  if (!PyErr_Occurred()) return false;
  Ref exc = fetch_exception();
  if (!exc || Py_TYPE(exc.get()) != reinterpret_cast<PyTypeObject*>(PyExc_TypeError)) {
    restore_exception(std::move(exc));
    return false;
  }
  Ref cause = Ref::steal(PyException_GetCause(exc.get()));
  Ref msg = Ref::steal(PyObject_Str(exc.get()));
  if (!msg) return false;
  PyErr_Format(PyExc_TypeError, "argument '%s': %U", sig_.params[i], msg.get());
  Ref wrapped = fetch_exception();
  if (wrapped && cause) PyException_SetCause(wrapped.get(), cause.release());
  restore_exception(std::move(wrapped));
  return false;
}

bool Args::text(std::size_t i, std::string_view& out) noexcept {
  return str_text(values_[i], out) || fail(i);
}

bool Args::text_list(std::size_t i, TextList& out) noexcept {
  if (!sequence_to_texts(values_[i], out)) return fail(i);
  return true;
}

bool Args::u64(std::size_t i, std::uint64_t& out) noexcept {
  PyObject* o = values_[i];
  Ref index;
  if (!PyLong_Check(o)) {
    index = Ref::steal(PyNumber_Index(o));
    if (!index) return fail(i);
    o = index.get();
  }
  unsigned long long v = PyLong_AsUnsignedLongLong(o);
  if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return fail(i);
  out = v;
  return true;
}

bool Args::opt_u64(std::size_t i, std::optional<std::uint64_t>& out) noexcept {
  if (!values_[i] || values_[i] == Py_None) {
    out.reset();
    return true;
  }
  std::uint64_t v;
  if (!u64(i, v)) return false;
  out = v;
  return true;
}

bool Args::dict(std::size_t i, PyObject*& out) noexcept {
  PyObject* o = values_[i];
  if (!PyDict_Check(o)) {
    raise_cast_error(o, "dict");
    return fail(i);
  }
  out = o;
  return true;
}

// ---------------------------------------------------------------------------
// Classes and registration

PyTypeObject* ClassSpec::type() noexcept {
  if (PyTypeObject* t = cell_.load(std::memory_order_acquire)) return t;
  PyTypeObject* t = trap([&] { return build_(); }, static_cast<PyTypeObject*>(nullptr));
  if (!t) return nullptr;
  return publish_once(cell_, t);
}

namespace detail {
PyTypeObject* build_type(const char* qualified_name, const char* doc, std::size_t basicsize,
                         destructor dealloc, std::initializer_list<PyType_Slot> slots,
                         PyMethodDef* methods, PyGetSetDef* getset) {
  std::vector<PyType_Slot> all(slots);
  bool has_new = false;
  for (const PyType_Slot& s : slots) has_new |= s.slot == Py_tp_new;
  all.push_back({Py_tp_dealloc, reinterpret_cast<void*>(dealloc)});
  if (doc) all.push_back({Py_tp_doc, const_cast<char*>(doc)});
  if (methods) all.push_back({Py_tp_methods, methods});
  if (getset) all.push_back({Py_tp_getset, getset});
  all.push_back({0, nullptr});
  unsigned int flags = Py_TPFLAGS_DEFAULT;
  // No attribute of a class can be set or deleted from Python, so no
  // instance can come into being but through create().
  flags |= Py_TPFLAGS_IMMUTABLETYPE;
  if (!has_new) flags |= Py_TPFLAGS_DISALLOW_INSTANTIATION;
  PyType_Spec spec{qualified_name, static_cast<int>(basicsize), 0, flags, all.data()};
  return reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&spec));
}
}  // namespace detail

bool add_class(PyObject* module, ClassSpec& cls) {
  PyTypeObject* type = cls.type();
  if (!type) {
    Ref cause = fetch_exception();
    PyErr_Format(PyExc_RuntimeError, "An error occurred while initializing class %s", cls.name());
    Ref exc = fetch_exception();
    if (exc && cause) PyException_SetCause(exc.get(), cause.release());
    restore_exception(std::move(exc));
    return false;
  }
  Ref name = Ref::steal(PyUnicode_FromString(cls.name()));
  if (!name || !append_to_all(module, name.get())) return false;
  return PyObject_SetAttr(module, name.get(), reinterpret_cast<PyObject*>(type)) == 0;
}

bool add_function(PyObject* module, PyMethodDef* def) {
  Ref module_name = Ref::steal(PyModule_GetNameObject(module));
  if (!module_name) return false;
  Ref fn = Ref::steal(PyCFunction_NewEx(def, module, module_name.get()));
  if (!fn) return false;
  Ref name = Ref::steal(PyObject_GetAttrString(fn.get(), "__name__"));
  if (!name || !append_to_all(module, name.get())) return false;
  return PyObject_SetAttr(module, name.get(), fn.get()) == 0;
}

}  // namespace tovrel::py
