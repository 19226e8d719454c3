#pragma once
// The Python boundary: every Python-visible entry of the module goes through
// the templates of this header. They trap native failures, match arguments,
// borrow the receiver, convert arguments and results and map errors.
//
// ---------------------------------------------------------------------------
// How to define a class
// ---------------------------------------------------------------------------
//   // py_thing.h
//   struct PyThing { Thing inner; };                 // the native value
//   extern tovrel::py::ClassSpec thing_class;          // the Python class
//
//   // py_thing.cpp
//   namespace {
//   using namespace tovrel::py;
//
//   // Argument descriptions: class name, function name, parameters, required.
//   constexpr Signature kNew{"Thing", "__new__", {"schema", "seed"}, 1};
//   constexpr Signature kRun{"Thing", "run", {"query"}, 1};
//
//   // Constructor: convert the arguments in parameter order, then build.
//   PyObject* thing_new(PyTypeObject* type, Args& args) {
//     const PySchema* schema;
//     std::optional<std::uint64_t> seed;
//     if (!args.instance(0, schema_class, schema) || !args.opt_u64(1, seed)) return nullptr;
//     return create(type, PyThing{Thing(schema->inner, seed)});
//   }
//   // A method with arguments: `const PyThing&` takes a shared borrow of
//   // the receiver, `PyThing&` an exclusive one.
//   PyObject* thing_run(const PyThing& self, Args& args) {
//     std::string_view query;
//     if (!args.text(0, query)) return nullptr;
//     return to_py(self.inner.run(query));          // Result<T> -> object or ValueError
//   }
//   PyObject* thing_items(const PyThing& self) { return to_py(self.inner.items()); }  // no args
//   PyObject* thing_repr(const PyThing& self) { return to_py(std::string("Thing()")); }
//   bool thing_bool(const PyThing& self) { return self.inner.ok(); }
//   std::size_t thing_len(const PyThing& self) { return self.inner.size(); }
//   PyObject* thing_kinds() { ... }                    // static, no args
//   PyObject* thing_parse(Args& args) { ... }          // static with args
//
//   PyTypeObject* build_thing() {
//     static PyMethodDef methods[] = {
//         method<thing_run, kRun>("run($self, query)\n--\n\nRun it."),
//         method_noargs<thing_items>("items", "items($self)\n--\n\n"),
//         static_noargs<thing_kinds>("kinds", "kinds()\n--\n\n"),
//         static_method<thing_parse, kParse>("parse(text)\n--\n\n"),
//         {}};
//     static PyGetSetDef getset[] = {getter<thing_items>("items", "The items."), {}};
//     return build_type<PyThing>("builtins.Thing", "Thing(schema, seed=None)\n--\n\n",
//                                {{Py_tp_new, constructor_slot<thing_new, kNew>()},
//                                 {Py_tp_repr, repr_slot<thing_repr>()},
//                                 {Py_nb_bool, bool_slot<thing_bool>()},
//                                 {Py_mp_length, len_slot<thing_len>()}},
//                                methods, getset);
//   }
//   }  // namespace
//   tovrel::py::ClassSpec thing_class{"Thing", build_thing};
//
// Then add `add_class(module, thing_class)` at its place in src/python/module.cpp.
// A class without Py_tp_new cannot be instantiated from Python; make its
// instances with `create(thing_class, PyThing{...})`. Pass nullptr as the
// docstring for a class without one, and for a method without a docstring.
//
// Rules for the functions you bind:
// - Return a new reference, or nullptr with a Python exception set. Results
//   of type Result<T> go through to_py(), which raises ValueError for a
//   CypherError. Never call into Python while holding a raw borrowed
//   pointer that Python code could free; hold a Ref.
// - Throwing is allowed: std::bad_alloc becomes MemoryError, a thrown
//   CypherError becomes ValueError, fail()/TOVREL_CHECK and any other
//   exception become the internal-failure exception (see below).
// - Every Args conversion reports its own error with the parameter name;
//   return nullptr as soon as one fails.
// ---------------------------------------------------------------------------

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <array>
#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "error.h"

namespace tovrel::py {

// ---------------------------------------------------------------------------
// References
// ---------------------------------------------------------------------------

// An owned strong reference; released when it goes out of scope.
class Ref {
 public:
  Ref() noexcept = default;
  static Ref steal(PyObject* p) noexcept { return Ref(p); }
  static Ref borrow(PyObject* p) noexcept {
    Py_XINCREF(p);
    return Ref(p);
  }
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Ref& operator=(Ref&& o) noexcept {
    Ref(std::move(o)).swap(*this);
    return *this;
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() { Py_XDECREF(p_); }

  PyObject* get() const noexcept { return p_; }
  PyObject* release() noexcept { return std::exchange(p_, nullptr); }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  void swap(Ref& o) noexcept { std::swap(p_, o.p_); }

 private:
  explicit Ref(PyObject* p) noexcept : p_(p) {}
  PyObject* p_ = nullptr;
};

// ---------------------------------------------------------------------------
// Internal failures
// ---------------------------------------------------------------------------

// A broken invariant inside the native code. Thrown by fail(); the trap turns
// it into the internal-failure exception (a direct BaseException subclass).
struct InternalFailure {
  std::string text;
  std::string where;  // "file:line:column"
};

[[noreturn]] void fail(std::string text,
                       std::source_location loc = std::source_location::current());

#define TOVREL_CHECK(cond, text)           \
  do {                                     \
    if (!(cond)) ::tovrel::py::fail(text); \
  } while (0)

// The internal-failure exception class, created on first use; nullptr with a
// Python exception set if it cannot be created.
PyObject* internal_failure_type() noexcept;

// Writes the report of `f` to standard error, naming `thread`, and sets the
// internal-failure exception. Call with the interpreter lock held (a worker of
// the pool carries its failure back and raises it on the calling thread,
// passing "<unnamed>"). Returns nullptr for convenience.
PyObject* raise_internal_failure(const InternalFailure& f, std::string_view thread) noexcept;
// The name under which the calling thread is reported: "main" for the
// process's main thread, "<unnamed>" otherwise.
std::string_view current_thread_name() noexcept;

// Writes the fixed text and aborts; used when a failure cannot be raised.
[[noreturn]] void abort_at_boundary() noexcept;

namespace detail {
PyObject* raise_current_exception() noexcept;  // maps the active C++ exception
}

// Runs `f` and returns its result; any C++ exception escaping `f` becomes a
// Python exception and `on_error` is returned instead.
template <class F, class R = std::invoke_result_t<F&>>
R trap(F&& f, R on_error) noexcept {
  try {
    return f();
  } catch (...) {
    detail::raise_current_exception();
    return on_error;
  }
}

// ---------------------------------------------------------------------------
// Errors and result conversions
// ---------------------------------------------------------------------------

// Sets ValueError with the error's display text. Returns nullptr.
PyObject* raise(const CypherError& e) noexcept;
// Sets TypeError "'{type}' object cannot be cast as '{target}'", the type's
// qualified name written in full. Returns nullptr.
PyObject* raise_cast_error(PyObject* obj, const char* target) noexcept;
// The qualified name of the object's type as a new str, read without running
// Python code; "<failed to extract type name>" when it cannot be read. Empty
// with the error pending when reading it failed in a way that must propagate.
Ref type_qualname(PyObject* obj) noexcept;

// Decides whether a conversion may drop the pending exception and raise its
// own in its place. Only an Exception other than MemoryError may be dropped:
// it is then cleared and true is returned (true also when none is pending).
// Any other exception (KeyboardInterrupt, SystemExit, MemoryError, a custom
// BaseException, the internal-failure exception) stays pending, unchanged,
// for the caller to return, and false is returned.
bool drop_replaceable_error() noexcept;

PyObject* to_py(bool v) noexcept;
PyObject* to_py(std::string_view s) noexcept;
PyObject* to_py(const std::string& s) noexcept;
PyObject* to_py(const char* s) noexcept;
PyObject* to_py(std::uint32_t v) noexcept;
PyObject* to_py(std::uint64_t v) noexcept;
template <class T>
PyObject* to_py(const std::optional<T>& v) noexcept {
  if (!v) Py_RETURN_NONE;
  return to_py(*v);
}
// A list of str from any range of texts.
template <class Range>
PyObject* to_py_list(const Range& items) {
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(std::size(items))));
  if (!list) return nullptr;
  Py_ssize_t i = 0;
  for (const auto& item : items) {
    PyObject* s = to_py(std::string_view(item));
    if (!s) return nullptr;
    PyList_SET_ITEM(list.get(), i++, s);
  }
  return list.release();
}
inline PyObject* to_py(const std::vector<std::string>& v) { return to_py_list(v); }
inline PyObject* to_py(const std::vector<std::string_view>& v) { return to_py_list(v); }
// A Result: the value converted with to_py, or ValueError for the error.
template <class T>
PyObject* to_py(const Result<T>& r) {
  if (!r) return raise(r.error());
  return to_py(r.value());
}

// ---------------------------------------------------------------------------
// Arguments
// ---------------------------------------------------------------------------

inline constexpr std::size_t kMaxParams = 4;

// The description of one callable that takes arguments. Every parameter may
// be given by position or by name; the first `required` ones must be given.
struct Signature {
  const char* cls;   // the class's Python name; nullptr for a module function
  const char* name;  // the function's name ("__new__" for a constructor)
  std::array<const char*, kMaxParams> params;
  std::size_t required;

  constexpr std::size_t count() const {
    std::size_t n = 0;
    while (n < kMaxParams && params[n]) ++n;
    return n;
  }
};

// Matches fast-call arguments against `sig`; `out` receives one borrowed
// pointer per parameter (nullptr when not given). Raises TypeError and
// returns false on a mismatch.
bool match_arguments(const Signature& sig, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames, PyObject** out) noexcept;
// The same for a tuple of positional arguments and a dict of keywords (or null).
bool match_arguments(const Signature& sig, PyObject* args, PyObject* kwargs,
                     PyObject** out) noexcept;

// The atomic borrow counter every instance carries: 0 free, n > 0 shared
// borrows, -1 one exclusive borrow.
using BorrowFlag = std::atomic<std::int64_t>;
bool try_borrow_shared(BorrowFlag& f) noexcept;     // "Already mutably borrowed" on failure
bool try_borrow_exclusive(BorrowFlag& f) noexcept;  // "Already borrowed" on failure
inline void release_shared(BorrowFlag& f) noexcept { f.fetch_sub(1, std::memory_order_release); }
inline void release_exclusive(BorrowFlag& f) noexcept { f.store(0, std::memory_order_release); }

// Holds one borrow and releases it on destruction.
class BorrowGuard {
 public:
  BorrowGuard() noexcept = default;
  BorrowGuard(BorrowFlag* f, bool exclusive) noexcept : f_(f), exclusive_(exclusive) {}
  BorrowGuard(BorrowGuard&& o) noexcept
      : f_(std::exchange(o.f_, nullptr)), exclusive_(o.exclusive_) {}
  BorrowGuard& operator=(BorrowGuard&& o) noexcept {
    if (this != &o) {
      reset();
      f_ = std::exchange(o.f_, nullptr);
      exclusive_ = o.exclusive_;
    }
    return *this;
  }
  BorrowGuard(const BorrowGuard&) = delete;
  BorrowGuard& operator=(const BorrowGuard&) = delete;
  ~BorrowGuard() { reset(); }
  void reset() noexcept {
    if (f_) exclusive_ ? release_exclusive(*f_) : release_shared(*f_);
    f_ = nullptr;
  }

 private:
  BorrowFlag* f_ = nullptr;
  bool exclusive_ = false;
};

// The memory layout of an instance of every class of the module. The
// interpreter's allocator zeroes an instance, so `has_value` is false until
// create() has built the value; no entry reads or destroys a value that was
// never built.
template <class T>
struct Object {
  PyObject_HEAD BorrowFlag borrow;
  bool has_value;
  T value;
};

// Raises the internal-failure exception for an instance of `type` that holds
// no native value. Returns nullptr.
PyObject* raise_missing_value(PyTypeObject* type,
                              std::source_location loc = std::source_location::current()) noexcept;

class ClassSpec;

// The UTF-8 text of a str (or subclass), viewing the object's own buffer;
// raises the cast error for str when `obj` is not a str.
bool str_text(PyObject* obj, std::string_view& out) noexcept;

// A list of texts converted from a Python sequence. The views point into
// the UTF-8 buffers of the str objects, which `keep` holds alive.
struct TextList {
  std::vector<std::string_view> items;
  std::vector<Ref> keep;

  // Drops the views and the references, fetching the objects ahead of their
  // release: in a large batch they have long left this thread's caches.
  void clear() noexcept;
};

// Converts a sequence of str (not a str itself) into texts. An exact list or
// tuple is read in place; any other sequence by iterating it. Raises the
// cast errors of the conversions. The pre-sizing taken from an iterated
// sequence's reported length is capped, so a lying __len__ reserves nothing
// unreasonable.
bool sequence_to_texts(PyObject* obj, TextList& out) noexcept;

// The matched arguments of one call, with the conversions. A failed
// conversion raises its error prefixed by the parameter name (for a
// TypeError) and returns false.
class Args {
 public:
  Args(const Signature& sig, PyObject* const* values) noexcept : sig_(sig), values_(values) {}
  Args(const Args&) = delete;
  Args& operator=(const Args&) = delete;

  // The argument object, or nullptr when it was not given.
  PyObject* operator[](std::size_t i) const noexcept { return values_[i]; }
  bool given(std::size_t i) const noexcept { return values_[i] != nullptr; }
  const Signature& signature() const noexcept { return sig_; }

  // A str (or subclass); the view lives as long as the call.
  bool text(std::size_t i, std::string_view& out) noexcept;
  // A sequence of str that is not a str; items read by iterating it.
  bool text_list(std::size_t i, TextList& out) noexcept;
  // An int or an object with __index__, in 0 .. 2^64-1 (OverflowError outside).
  bool u64(std::size_t i, std::uint64_t& out) noexcept;
  // As u64; missing or None gives the absent value.
  bool opt_u64(std::size_t i, std::optional<std::uint64_t>& out) noexcept;
  // An instance of `cls` (a class of this module), borrowed shared until
  // the call returns.
  template <class T>
  bool instance(std::size_t i, ClassSpec& cls, const T*& out) noexcept;
  // A dict or dict subclass (borrowed pointer, valid for the call).
  bool dict(std::size_t i, PyObject*& out) noexcept;

  // Rewraps the pending error of a failed conversion of argument i.
  bool fail(std::size_t i) noexcept;

 private:
  const Signature& sig_;
  PyObject* const* values_;
  std::array<BorrowGuard, kMaxParams> borrows_;
};

// ---------------------------------------------------------------------------
// Classes
// ---------------------------------------------------------------------------

// One Python class of the module: its Python name and the function that
// builds its type object. The type object is built once, on first use, and
// kept for the life of the process.
class ClassSpec {
 public:
  using Builder = PyTypeObject* (*)();
  constexpr ClassSpec(const char* name, Builder build) noexcept : name_(name), build_(build) {}
  ClassSpec(const ClassSpec&) = delete;
  ClassSpec& operator=(const ClassSpec&) = delete;

  const char* name() const noexcept { return name_; }
  // The type object (borrowed), or nullptr with an exception set.
  PyTypeObject* type() noexcept;
  // The type object if it has been built, else nullptr.
  PyTypeObject* built() const noexcept { return cell_.load(std::memory_order_acquire); }

 private:
  const char* name_;
  Builder build_;
  std::atomic<PyTypeObject*> cell_{nullptr};
};

namespace detail {
PyTypeObject* build_type(const char* qualified_name, const char* doc, std::size_t basicsize,
                         destructor dealloc, std::initializer_list<PyType_Slot> slots,
                         PyMethodDef* methods, PyGetSetDef* getset);

// A native value whose instance may stand in memory that the interpreter's
// allocator did not give (see create_in) says where: `home()` is an opaque
// handle of that memory (null: the allocator's), and `T::leave_home(h)`
// gives it up once the instance is gone.
template <class T>
concept HasHome = requires(const T& t, void* h) {
  { t.home() } noexcept -> std::same_as<void*>;
  { T::leave_home(h) } noexcept;
};

template <class T>
void dealloc(PyObject* self) noexcept {
  PyTypeObject* type = Py_TYPE(self);
  auto* o = reinterpret_cast<Object<T>*>(self);
  void* home = nullptr;
  if constexpr (HasHome<T>) home = o->has_value ? o->value.home() : nullptr;
  if (o->has_value) std::destroy_at(&o->value);
  if constexpr (HasHome<T>) {
    if (home) T::leave_home(home);  // the instance's memory goes with it
  }
  if (!home) type->tp_free(self);
  Py_DECREF(type);
}
}  // namespace detail

// Builds a heap type for native value T from its slots, methods and
// properties. Adds the deallocator, the size, the docstring (nullptr: none)
// and, when there is no Py_tp_new slot, the flag that refuses instantiation.
template <class T>
PyTypeObject* build_type(const char* qualified_name, const char* doc,
                         std::initializer_list<PyType_Slot> slots, PyMethodDef* methods = nullptr,
                         PyGetSetDef* getset = nullptr) {
  return detail::build_type(qualified_name, doc, sizeof(Object<T>), &detail::dealloc<T>, slots,
                            methods, getset);
}

// A new instance of `type` holding `value`.
template <class T>
PyObject* create(PyTypeObject* type, T&& value) {
  using V = std::remove_cvref_t<T>;
  PyObject* obj = type->tp_alloc(type, 0);
  if (!obj) return nullptr;
  auto* o = reinterpret_cast<Object<V>*>(obj);
  std::construct_at(&o->borrow, 0);
  try {
    std::construct_at(&o->value, std::forward<T>(value));
  } catch (...) {
    type->tp_free(obj);  // the value was never built: free the memory only
    Py_DECREF(type);
    throw;
  }
  o->has_value = true;
  return obj;
}
// A new instance of `type` whose memory holds, after the native value,
// `tail` bytes aligned to `TailAlign`, for a value that refers to them:
// make(tail) builds the value and must not throw. The instance and its tail
// are one block of the interpreter's allocator, freed as one.
template <class T, std::size_t TailAlign, class Make>
PyObject* create_with_tail(PyTypeObject* type, std::size_t tail, Make&& make) {
  static_assert(std::is_nothrow_invocable_v<Make, void*> &&
                std::is_same_v<std::invoke_result_t<Make, void*>, T>);
  constexpr std::size_t head = (sizeof(Object<T>) + TailAlign - 1) / TailAlign * TailAlign;
  if (tail > static_cast<std::size_t>(PY_SSIZE_T_MAX) - head) return PyErr_NoMemory();
  void* mem = PyObject_Malloc(head + tail);
  if (!mem) return PyErr_NoMemory();
  PyObject* obj = PyObject_Init(static_cast<PyObject*>(mem), type);
  auto* o = reinterpret_cast<Object<T>*>(obj);
  std::construct_at(&o->borrow, 0);
  ::new (static_cast<void*>(&o->value)) T(make(static_cast<char*>(mem) + head));
  o->has_value = true;
  return obj;
}

// The bytes an instance of a class of native value T takes.
template <class T>
inline constexpr std::size_t instance_bytes = sizeof(Object<T>);

// A new instance of `type` made in `memory` (instance_bytes<T> bytes,
// aligned for Object<T>), which make() says the value's home() is; make()
// builds the value and must not throw. Nothing is allocated, so nothing
// can fail.
template <class T, class Make>
PyObject* create_in(PyTypeObject* type, void* memory, Make&& make) noexcept {
  static_assert(detail::HasHome<T> && std::is_nothrow_invocable_v<Make> &&
                std::is_same_v<std::invoke_result_t<Make>, T>);
  PyObject* obj = PyObject_Init(static_cast<PyObject*>(memory), type);
  auto* o = reinterpret_cast<Object<T>*>(obj);
  std::construct_at(&o->borrow, 0);
  ::new (static_cast<void*>(&o->value)) T(make());
  o->has_value = true;
  return obj;
}

template <class T>
PyObject* create(ClassSpec& cls, T&& value) {
  PyTypeObject* type = cls.type();
  if (!type) return nullptr;
  return create(type, std::forward<T>(value));
}

// Whether `obj` is an instance of `cls` (its type exactly: no class of the
// module can be subclassed).
inline bool is_instance(ClassSpec& cls, PyObject* obj) noexcept {
  PyTypeObject* type = cls.built();
  return type && Py_IS_TYPE(obj, type);
}

// The native value of an instance of `cls` made by create(), or nullptr when
// `obj` is not one.
template <class T>
T* value_of(ClassSpec& cls, PyObject* obj) noexcept {
  if (!is_instance(cls, obj)) return nullptr;
  auto* o = reinterpret_cast<Object<T>*>(obj);
  return o->has_value ? &o->value : nullptr;
}

template <class T>
bool Args::instance(std::size_t i, ClassSpec& cls, const T*& out) noexcept {
  PyObject* obj = values_[i];
  if (!is_instance(cls, obj)) {
    raise_cast_error(obj, cls.name());
    return fail(i);
  }
  T* v = value_of<T>(cls, obj);
  if (!v) {
    raise_missing_value(Py_TYPE(obj));
    return false;
  }
  auto& flag = reinterpret_cast<Object<T>*>(obj)->borrow;
  if (!try_borrow_shared(flag)) return fail(i);
  borrows_[i] = BorrowGuard(&flag, false);
  out = v;
  return true;
}

// ---------------------------------------------------------------------------
// Entry wrappers
// ---------------------------------------------------------------------------

namespace detail {

template <class F>
struct receiver;
template <class R, class S, class... A>
struct receiver<R (*)(S&, A...)> {
  using type = std::remove_const_t<S>;
  static constexpr bool exclusive = !std::is_const_v<S>;
};

// Borrows the receiver as Impl's first parameter asks and calls `body` with
// the native value.
template <auto Impl, class Body>
auto with_receiver(PyObject* self, Body&& body) {
  using Rc = receiver<decltype(Impl)>;
  auto* obj = reinterpret_cast<Object<typename Rc::type>*>(self);
  using R = decltype(body(obj->value));
  bool ok = false;
  if (!obj->has_value) raise_missing_value(Py_TYPE(self));
  else ok = Rc::exclusive ? try_borrow_exclusive(obj->borrow) : try_borrow_shared(obj->borrow);
  if (!ok) {
    if constexpr (std::is_pointer_v<R>) return R(nullptr);
    else return R(-1);
  }
  BorrowGuard guard(&obj->borrow, Rc::exclusive);
  return body(obj->value);
}

// Fast-call arguments matched against `Sig` into `out`, as match_arguments()
// does; a call by position alone that gives every required parameter (the
// common call) has nothing to match, and takes no call to do it.
template <const Signature& Sig>
[[gnu::always_inline]] inline bool take_arguments(PyObject* const* args, Py_ssize_t nargs,
                                                  PyObject* kwnames, PyObject** out) noexcept {
  constexpr auto required = static_cast<Py_ssize_t>(Sig.required);
  constexpr auto count = static_cast<Py_ssize_t>(Sig.count());
  if (kwnames == nullptr && nargs >= required && nargs <= count) {
    for (Py_ssize_t i = 0; i < nargs; ++i) out[i] = args[i];
    return true;
  }
  return match_arguments(Sig, args, nargs, kwnames, out);
}

// The trampolines, one for each calling convention CPython gives a callable
// (a method with arguments or none, a static method with or without, the
// constructor slot, a getter): each is the one place for its convention, and
// they share only the shape "trap, match the arguments, call Impl".
template <auto Impl, const Signature& Sig>
PyObject* fastcall_method(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                          PyObject* kwnames) noexcept {
  return trap(
      [&]() -> PyObject* {
        PyObject* values[kMaxParams] = {};
        if (!take_arguments<Sig>(args, nargs, kwnames, values)) return nullptr;
        return with_receiver<Impl>(self, [&](auto& v) -> PyObject* {
          Args a(Sig, values);
          return Impl(v, a);
        });
      },
      static_cast<PyObject*>(nullptr));
}

template <auto Impl>
PyObject* noargs_method(PyObject* self, PyObject*) noexcept {
  return trap(
      [&]() -> PyObject* { return with_receiver<Impl>(self, [](auto& v) { return Impl(v); }); },
      static_cast<PyObject*>(nullptr));
}

template <auto Impl, const Signature& Sig>
PyObject* fastcall_static(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                          PyObject* kwnames) noexcept {
  return trap(
      [&]() -> PyObject* {
        PyObject* values[kMaxParams] = {};
        if (!take_arguments<Sig>(args, nargs, kwnames, values)) return nullptr;
        Args a(Sig, values);
        return Impl(a);
      },
      static_cast<PyObject*>(nullptr));
}

template <auto Impl>
PyObject* noargs_static(PyObject*, PyObject*) noexcept {
  return trap([]() -> PyObject* { return Impl(); }, static_cast<PyObject*>(nullptr));
}

template <auto Impl, const Signature& Sig>
PyObject* new_slot(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept {
  return trap(
      [&]() -> PyObject* {
        PyObject* values[kMaxParams] = {};
        if (!match_arguments(Sig, args, kwargs, values)) return nullptr;
        Args a(Sig, values);
        return Impl(type, a);
      },
      static_cast<PyObject*>(nullptr));
}

template <auto Impl>
PyObject* getter_fn(PyObject* self, void*) noexcept {
  return trap(
      [&]() -> PyObject* { return with_receiver<Impl>(self, [](auto& v) { return Impl(v); }); },
      static_cast<PyObject*>(nullptr));
}

template <auto Impl>
PyObject* repr_fn(PyObject* self) noexcept {
  return trap(
      [&]() -> PyObject* { return with_receiver<Impl>(self, [](auto& v) { return Impl(v); }); },
      static_cast<PyObject*>(nullptr));
}

template <auto Impl>
int bool_fn(PyObject* self) noexcept {
  return trap(
      [&]() -> int {
        return with_receiver<Impl>(self, [](auto& v) -> int { return Impl(v) ? 1 : 0; });
      },
      -1);
}

template <auto Impl>
Py_ssize_t len_fn(PyObject* self) noexcept {
  return trap(
      [&]() -> Py_ssize_t {
        return with_receiver<Impl>(self, [](auto& v) -> Py_ssize_t {
          std::size_t n = Impl(v);
          if (n > static_cast<std::size_t>(PY_SSIZE_T_MAX)) {
            PyErr_SetString(PyExc_OverflowError, "length too large");
            return -1;
          }
          return static_cast<Py_ssize_t>(n);
        });
      },
      Py_ssize_t{-1});
}

template <class F>
PyCFunction as_cfunction(F f) noexcept {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

}  // namespace detail

// Method table entries. `doc` is the whole docstring (signature block first).
template <auto Impl, const Signature& Sig>
PyMethodDef method(const char* doc) noexcept {
  return {Sig.name, detail::as_cfunction(&detail::fastcall_method<Impl, Sig>),
          METH_FASTCALL | METH_KEYWORDS, doc};
}
template <auto Impl>
PyMethodDef method_noargs(const char* name, const char* doc) noexcept {
  return {name, detail::as_cfunction(&detail::noargs_method<Impl>), METH_NOARGS, doc};
}
template <auto Impl, const Signature& Sig>
PyMethodDef static_method(const char* doc) noexcept {
  return {Sig.name, detail::as_cfunction(&detail::fastcall_static<Impl, Sig>),
          METH_FASTCALL | METH_KEYWORDS | METH_STATIC, doc};
}
template <auto Impl>
PyMethodDef static_noargs(const char* name, const char* doc) noexcept {
  return {name, detail::as_cfunction(&detail::noargs_static<Impl>), METH_NOARGS | METH_STATIC, doc};
}
// A module function (bound to the module by add_function).
template <auto Impl, const Signature& Sig>
PyMethodDef function(const char* doc) noexcept {
  return {Sig.name, detail::as_cfunction(&detail::fastcall_static<Impl, Sig>),
          METH_FASTCALL | METH_KEYWORDS, doc};
}
// A read-only property.
template <auto Impl>
PyGetSetDef getter(const char* name, const char* doc) noexcept {
  return {name, &detail::getter_fn<Impl>, nullptr, doc, nullptr};
}

// Slot values for build_type.
template <auto Impl, const Signature& Sig>
void* constructor_slot() noexcept {
  return reinterpret_cast<void*>(&detail::new_slot<Impl, Sig>);
}
template <auto Impl>
void* repr_slot() noexcept {
  return reinterpret_cast<void*>(&detail::repr_fn<Impl>);
}
template <auto Impl>
void* bool_slot() noexcept {
  return reinterpret_cast<void*>(&detail::bool_fn<Impl>);
}
template <auto Impl>
void* len_slot() noexcept {
  return reinterpret_cast<void*>(&detail::len_fn<Impl>);
}

// ---------------------------------------------------------------------------
// Module registration (used by src/python/module.cpp)
// ---------------------------------------------------------------------------

// Builds the class's type object, appends its name to __all__ and sets the
// module attribute. Returns false with an exception set.
bool add_class(PyObject* module, ClassSpec& cls);
// Creates the built-in function bound to the module and registers it the
// same way. `def` must outlive the module.
bool add_function(PyObject* module, PyMethodDef* def);

}  // namespace tovrel::py
