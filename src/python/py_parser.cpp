// The module function `parse_query` and its result class QueryInfo: the
// native query info, converted.

#include "py_parser.h"

#include <string_view>

#include "analysis/query_info.h"

namespace tovrel::py {

namespace {

// No class name is given because parse_query is a module-level function, not a method.
constexpr Signature kParseQuery{nullptr, "parse_query", {"query"}, 1};

// The query is analysed once, when it is parsed. A query that fails to parse raises nothing here:
// it still yields a QueryInfo, whose fields report the failure.
PyObject* parse_query(Args& args) {
  std::string_view query;
  if (!args.text(0, query)) return nullptr;
  return create(query_info_class, PyQueryInfo{analysis::query_info(query)});
}

// Each getter converts the stored field anew, so every read returns a fresh Python object.
PyObject* get_is_valid(const PyQueryInfo& self) { return to_py(self.inner.is_valid); }
PyObject* get_errors(const PyQueryInfo& self) { return to_py(self.inner.errors); }
PyObject* get_labels(const PyQueryInfo& self) { return to_py(self.inner.labels_used); }
PyObject* get_rel_types(const PyQueryInfo& self) { return to_py(self.inner.rel_types_used); }
PyObject* get_properties(const PyQueryInfo& self) { return to_py(self.inner.properties_used); }
// Because of this, bool(info) equals info.is_valid, and "if parse_query(q):" tests whether q
// parses.
bool truth(const PyQueryInfo& self) { return self.inner.is_valid; }
PyObject* repr(const PyQueryInfo& self) { return to_py(analysis::query_info_repr(self.inner)); }

PyTypeObject* build_query_info_type() {
  static PyGetSetDef getset[] = {
      getter<get_is_valid>("is_valid", "True if the query is syntactically valid."),
      getter<get_errors>("errors", "Syntax error messages (empty if valid)."),
      getter<get_labels>("labels_used", "Node labels referenced in the query."),
      getter<get_rel_types>("rel_types_used", "Relationship types referenced in the query."),
      getter<get_properties>("properties_used",
                             "Property keys accessed in the query (e.g. ``[\"name\", \"age\"]``)."),
      {nullptr, nullptr, nullptr, nullptr, nullptr}};
  // QueryInfo has no methods table, only the getters and the repr and bool slots.
  return build_type<PyQueryInfo>(
      "builtins.QueryInfo", "Information extracted from a parsed query without a schema.",
      {{Py_tp_repr, repr_slot<repr>()}, {Py_nb_bool, bool_slot<truth>()}}, nullptr, getset);
}

}  // namespace

ClassSpec query_info_class{"QueryInfo", build_query_info_type};

// The array is static because the interpreter keeps the pointer for the life of the function
// object. Its second entry is the sentinel that ends it.
PyMethodDef* parse_query_def() noexcept {
  static PyMethodDef def[] = {
      function<parse_query, kParseQuery>(
          "parse_query(query)\n--\n\n"
          "Parse a Cypher query and return structural information without requiring a "
          "schema.\n\nExample::\n\n"
          "    info = parse_query(\"MATCH (p:Person)-[:ACTED_IN]->(m:Movie) RETURN p.name\")\n"
          "    info.is_valid        # True\n"
          "    info.labels_used     # [\"Movie\", \"Person\"]\n"
          "    info.rel_types_used  # [\"ACTED_IN\"]\n"
          "    info.properties_used # [\"name\"]"),
      {nullptr, nullptr, 0, nullptr}};
  return def;
}

}  // namespace tovrel::py
