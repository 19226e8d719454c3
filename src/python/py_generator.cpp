// CypherGenerator: random queries of the named kinds from a Schema.
#include "py_generator.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "py_schema.h"

namespace tovrel::py {

namespace {

// The constructor takes a required schema and an optional seed, which is read with opt_u64, so
// CypherGenerator(schema) and CypherGenerator(schema, seed=42) both pass the argument check.
constexpr Signature kNew{"CypherGenerator", "__new__", {"schema", "seed"}, 1};
constexpr Signature kGenerate{"CypherGenerator", "generate", {"query_type"}, 1};
constexpr Signature kGenerateBatch{"CypherGenerator", "generate_batch", {"query_type", "n"}, 2};

// A batch reserves at most this many slots up front and grows from there, so
// a count far beyond what memory holds fails no earlier than generation does.
constexpr std::uint64_t kBatchReserveCap = 4096;

// Each reader returns false on a bad argument (a non-Schema object, or a seed that is not an
// unsigned 64-bit integer), and the constructor then returns nullptr at once without building a
// generator.
PyObject* generator_new(PyTypeObject* type, Args& args) {
  const PySchema* schema = nullptr;
  std::optional<std::uint64_t> seed;
  if (!args.instance(0, schema_class, schema) || !args.opt_u64(1, seed)) return nullptr;
  auto made = generator::CypherGenerator::create(schema->inner, seed);
  if (!made) fail(std::move(made).error().message);
  return create(type, PyCypherGenerator{std::move(made).value()});
}

// An unknown query_type comes back as an error value rather than a query, and raise turns it into
// the Python exception; the docstring of generate_batch names it as ValueError.
PyObject* generator_generate(PyCypherGenerator& self, Args& args) {
  std::string_view kind;
  if (!args.text(0, kind)) return nullptr;
  auto q = self.inner.generate(kind);
  if (!q) return raise(q.error());
  return to_py(q.value());
}

PyObject* generator_generate_batch(PyCypherGenerator& self, Args& args) {
  std::string_view kind;
  std::uint64_t n = 0;
  if (!args.text(0, kind) || !args.u64(1, n)) return nullptr;
  std::vector<std::string> texts;
  // The reservation is capped: n = 10 reserves 10 slots, while n = 1,000,000 reserves 4096 and
  // lets the vector grow while generating.
  texts.reserve(static_cast<std::size_t>(std::min(n, kBatchReserveCap)));
  // The whole batch is generated before any Python object exists, so an error on, say, the 7th
  // query raises and returns no partial list.
  for (std::uint64_t i = 0; i < n; ++i) {
    auto q = self.inner.generate(kind);
    if (!q) return raise(q.error());
    texts.push_back(std::move(q).value());
  }
  // PyList_SET_ITEM takes over each new string, so if a later conversion fails, dropping the Ref
  // frees the list together with every string already stored in it.
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(texts.size())));
  if (!list) return nullptr;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    PyObject* s = to_py(texts[i]);
    if (!s) return nullptr;
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), s);
    // Emptying each C++ string right after its copy is made keeps the batch from being held twice
    // in full for the length of the loop.
    std::string().swap(texts[i]);  // hand the memory back as we go
  }
  return list.release();
}

// Registered as a static method, so it can be called on the class without a generator instance.
PyObject* generator_supported_types() {
  return to_py_list(generator::CypherGenerator::supported_types());
}

PyObject* generator_repr(const PyCypherGenerator&) { return to_py("CypherGenerator()"); }

// The method table is static because the built type keeps pointing at it, and the empty entry ends
// it.
PyTypeObject* build_generator() {
  static PyMethodDef methods[] = {
      method<generator_generate, kGenerate>("generate($self, query_type)\n--\n\n"),
      method<generator_generate_batch, kGenerateBatch>(
          "generate_batch($self, query_type, n)\n--\n\n"
          "Generate *n* queries of the given type in a single call.\n"
          "\n"
          "Equivalent to calling :meth:`generate` *n* times but avoids per-call\n"
          "Python overhead.\n"
          "\n"
          "Parameters\n"
          "----------\n"
          "query_type:\n"
          "    One of the types returned by :meth:`supported_types`.\n"
          "n:\n"
          "    Number of queries to generate.\n"
          "\n"
          "Returns\n"
          "-------\n"
          "list[str]\n"
          "    Generated Cypher query strings.\n"
          "\n"
          "Raises\n"
          "------\n"
          "ValueError\n"
          "    If *query_type* is not supported."),
      static_noargs<generator_supported_types>("supported_types", "supported_types()\n--\n\n"),
      {}};
  // The part of the name before the last dot becomes the class's __module__, so the type reports
  // itself as builtins.CypherGenerator.
  return build_type<PyCypherGenerator>("builtins.CypherGenerator",
                                       "CypherGenerator(schema, seed=None)\n--\n\n",
                                       {{Py_tp_new, constructor_slot<generator_new, kNew>()},
                                        {Py_tp_repr, repr_slot<generator_repr>()}},
                                       methods);
}

}  // namespace

// The module's register_all hands this spec to add_class, which exposes the class under the name
// given here.
ClassSpec cypher_generator_class{"CypherGenerator", build_generator};

}  // namespace tovrel::py
