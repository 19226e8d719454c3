// The Python class Schema: construction from dicts and JSON, lookups, merge
// and the text renderings.
#include "py_schema.h"

#include "schema/schema_forms.h"

namespace tovrel::py {

namespace {

// Each Signature gives the class name, the method name and its parameter names, followed by the
// number of names listed.
constexpr Signature kNew{"Schema", "__new__", {"nodes", "relationships"}, 2};
constexpr Signature kFromDict{"Schema", "from_dict", {"d"}, 1};
constexpr Signature kFromJson{"Schema", "from_json", {"json_str"}, 1};
constexpr Signature kHasNodeLabel{"Schema", "has_node_label", {"label"}, 1};
constexpr Signature kHasRelType{"Schema", "has_rel_type", {"rel_type"}, 1};
constexpr Signature kNodeProperties{"Schema", "node_properties", {"label"}, 1};
constexpr Signature kRelProperties{"Schema", "rel_properties", {"rel_type"}, 1};
constexpr Signature kRelEndpoints{"Schema", "rel_endpoints", {"rel_type"}, 1};
constexpr Signature kMerge{"Schema", "merge", {"other"}, 1};

// Copies the UTF-8 text of a str into `out`. It returns false with no error set when `obj` is not
// a str, and false with the encoding error pending when the text cannot be encoded as UTF-8.
bool item_text(PyObject* obj, std::string& out) {
  if (!PyUnicode_Check(obj)) return false;
  Py_ssize_t n;
  const char* p = PyUnicode_AsUTF8AndSize(obj, &n);
  if (!p) return false;
  out.assign(p, static_cast<std::size_t>(n));
  return true;
}

// A strong reference to d[key] (a plain look-up: no __missing__), or an
// empty Ref; an error is left pending only when the look-up itself failed.
Ref dict_get(PyObject* d, PyObject* key) {
#if PY_VERSION_HEX >= 0x030D0000
  // PyDict_GetItemRef leaves `value` null both when the key is absent and when the look-up fails,
  // so callers tell the two cases apart with PyErr_Occurred rather than by the ignored return
  // code.
  PyObject* value = nullptr;
  PyDict_GetItemRef(d, key, &value);
  return Ref::steal(value);
#else
  // PyDict_GetItemWithError gives a borrowed reference, or null when the key is absent;
  // Ref::borrow turns it into the strong reference this function promises.
  return Ref::borrow(PyDict_GetItemWithError(d, key));
#endif
}

// A snapshot of the dict's entries: converting the values can run Python
// code (custom sequences) that mutates the dict, so the walk holds its own
// strong references instead of borrowing from the dict.
Ref snapshot(PyObject* dict) { return Ref::steal(PyDict_Items(dict)); }

// Calls `each(key, name, value)` for every entry of a snapshot of `dict`,
// `name` being the key's text; false (with the error set) when a key is not
// a str or `each` fails.
template <class Each>
bool for_each_entry(PyObject* dict, Each each) {
  // Null here means PyDict_Items failed and its error is pending.
  Ref items = snapshot(dict);
  if (!items) return false;
  // PyDict_Items yields a list of 2-tuples, so the unchecked list and tuple macros are valid. The
  // snapshot keeps every key and value alive even if `each` changes the dict.
  for (Py_ssize_t i = 0, n = PyList_GET_SIZE(items.get()); i < n; ++i) {
    PyObject* entry = PyList_GET_ITEM(items.get(), i);
    PyObject* key = PyTuple_GET_ITEM(entry, 0);
    std::string_view name;
    // A key that is not a str stops the walk before `each` is called for that entry.
    if (!str_text(key, name) || !each(key, name, PyTuple_GET_ITEM(entry, 1))) return false;
  }
  return true;
}

// Each node value must be a non-str sequence of str. A str is refused because it would otherwise
// be split into one-character names.
bool fill_nodes(PyObject* dict, Schema& out) {
  return for_each_entry(dict, [&](PyObject* key, std::string_view label, PyObject* value) {
    TextList props;
    if (PyUnicode_Check(value) || !sequence_to_texts(value, props)) {
      // When drop_replaceable_error reports false, the pending error is returned as it is;
      // otherwise it is replaced by the TypeError that names the label.
      if (!drop_replaceable_error()) return false;
      PyErr_Format(PyExc_TypeError, "Expected list[str] for node properties of label '%U'", key);
      return false;
    }
    // Repeated names collapse and the order becomes byte order, so ["name", "age", "name"] is
    // stored as {"age", "name"}.
    PropertySet set(props.items.begin(), props.items.end());
    // A label already present in `out` is replaced, not merged.
    out.nodes.insert_or_assign(std::string(label), std::move(set));
    return true;
  });
}

// Each relationship value must be a 3-tuple of source label, target label and properties. A list
// of three is refused by PyTuple_Check.
bool fill_relationships(PyObject* dict, Schema& out) {
  return for_each_entry(dict, [&](PyObject* key, std::string_view type, PyObject* value) {
    RelationshipDef def;
    TextList props;
    // The checks run in order and stop at the first failure. For ('Person', 'Movie', ['role']),
    // both endpoints are copied, the third item passes the non-str test, and props becomes
    // ["role"].
    bool ok = PyTuple_Check(value) && PyTuple_GET_SIZE(value) == 3 &&
              item_text(PyTuple_GET_ITEM(value, 0), def.source) &&
              item_text(PyTuple_GET_ITEM(value, 1), def.target) &&
              !PyUnicode_Check(PyTuple_GET_ITEM(value, 2)) &&
              sequence_to_texts(PyTuple_GET_ITEM(value, 2), props);
    // An encoding error from item_text or a failure inside sequence_to_texts reaches
    // drop_replaceable_error. A plain shape mismatch leaves no error pending.
    if (!ok) {
      if (!drop_replaceable_error()) return false;
      PyErr_Format(PyExc_TypeError,
                   "Expected (str, str, list[str]) for relationship '%U', e.g. ('Person', "
                   "'Movie', ['role'])",
                   key);
      return false;
    }
    def.properties = PropertySet(props.items.begin(), props.items.end());
    out.relationships.insert_or_assign(std::string(type), std::move(def));
    return true;
  });
}

// Both arguments must be dicts. The object is made with `type`, so a subclass of Schema gets an
// instance of itself.
PyObject* schema_new(PyTypeObject* type, Args& args) {
  PyObject *nodes, *rels;
  if (!args.dict(0, nodes) || !args.dict(1, rels)) return nullptr;
  Schema s;
  if (!schema_from_dicts(nodes, rels, s)) return nullptr;
  return create(type, PySchema{std::move(s)});
}

// The dict at key `name` of `d`, by a plain look-up (no __missing__) and
// kept alive by its own reference; null with KeyError or TypeError set when
// it is missing or not a dict.
Ref dict_member(PyObject* d, const char* name) {
  // Null with the error pending when the key string cannot be made.
  Ref key = Ref::steal(PyUnicode_FromString(name));
  if (!key) return Ref();
  Ref value = dict_get(d, key.get());
  // An empty Ref without a pending error means the key is absent, which becomes KeyError. A
  // pending error from the look-up is kept as it is.
  if (!value) {
    if (!PyErr_Occurred()) PyErr_Format(PyExc_KeyError, "'%s' key missing from dict", name);
    return Ref();
  }
  if (!PyDict_Check(value.get())) {
    PyErr_Format(PyExc_TypeError, "'%s' must be a dict", name);
    return Ref();
  }
  return value;
}

// Keys of `d` other than "nodes" and "relationships" are ignored. The result is always a plain
// Schema, made through new_schema_object.
PyObject* schema_from_dict(Args& args) {
  PyObject* d;
  if (!args.dict(0, d)) return nullptr;
  Ref nodes = dict_member(d, "nodes");
  if (!nodes) return nullptr;
  Ref rels = dict_member(d, "relationships");
  if (!rels) return nullptr;
  Schema s;
  if (!schema_from_dicts(nodes.get(), rels.get(), s)) return nullptr;
  return new_schema_object(std::move(s));
}

PyObject* schema_from_json_py(Args& args) {
  std::string_view text;
  if (!args.text(0, text)) return nullptr;
  auto s = schema_from_json(text);
  if (!s) {
    std::string msg = "Invalid Schema JSON: " + s.error();
    PyObject* m = to_py(msg);
    if (!m) return nullptr;
    PyErr_SetObject(PyExc_ValueError, m);
    Py_DECREF(m);
    return nullptr;
  }
  return new_schema_object(std::move(*s));
}

// The names come back in byte order, because the schema's maps are ordered that way.
PyObject* node_labels(const PySchema& self) { return to_py(self.inner.node_labels()); }
PyObject* rel_types(const PySchema& self) { return to_py(self.inner.rel_types()); }

// A method that takes one name (a label or a relationship type) and returns
// what the schema's look-up `Lookup` gives for it.
template <auto Lookup>
PyObject* by_name(const PySchema& self, Args& args) {
  std::string_view name;
  if (!args.text(0, name)) return nullptr;
  return to_py((self.inner.*Lookup)(name));
}
constexpr auto has_node_label = by_name<&Schema::has_node_label>;
constexpr auto has_rel_type = by_name<&Schema::has_rel_type>;
constexpr auto node_properties = by_name<&Schema::node_properties>;
constexpr auto rel_properties = by_name<&Schema::rel_properties>;
// Returns None when the type is undeclared. Both strings are made before checking either, so a
// failure releases whichever of the two succeeded.
PyObject* rel_endpoints(const PySchema& self, Args& args) {
  std::string_view type;
  if (!args.text(0, type)) return nullptr;
  const RelationshipDef* r = self.inner.find_rel(type);
  if (!r) Py_RETURN_NONE;
  Ref src = Ref::steal(to_py(r->source));
  Ref tgt = Ref::steal(to_py(r->target));
  if (!src || !tgt) return nullptr;
  // PyTuple_Pack takes its own references, and the Refs drop theirs on return.
  return PyTuple_Pack(2, src.get(), tgt.get());
}

// Builds {"nodes": {label: [props]}, "relationships": {type: (source, target, [props])}}, the same
// shapes the constructor's fill_nodes and fill_relationships accept. Any failure returns null with
// the error set, and the Refs free the partial dicts.
PyObject* to_dict(const PySchema& self) {
  const Schema& s = self.inner;
  Ref result = Ref::steal(PyDict_New());
  Ref nodes = Ref::steal(PyDict_New());
  if (!result || !nodes) return nullptr;
  for (std::string_view label : s.node_labels()) {
    Ref key = Ref::steal(to_py(label));
    Ref props = Ref::steal(to_py(s.node_properties(label)));
    if (!key || !props || PyDict_SetItem(nodes.get(), key.get(), props.get()) < 0) return nullptr;
  }
  if (PyDict_SetItemString(result.get(), "nodes", nodes.get()) < 0) return nullptr;
  Ref rels = Ref::steal(PyDict_New());
  if (!rels) return nullptr;
  for (std::string_view type : s.rel_types()) {
    // Never null: `type` comes from this schema's own rel_types.
    const RelationshipDef* r = s.find_rel(type);
    Ref key = Ref::steal(to_py(type));
    Ref src = Ref::steal(to_py(r->source));
    Ref tgt = Ref::steal(to_py(r->target));
    Ref props = Ref::steal(to_py(s.rel_properties(type)));
    if (!key || !src || !tgt || !props) return nullptr;
    Ref triple = Ref::steal(PyTuple_Pack(3, src.get(), tgt.get(), props.get()));
    if (!triple || PyDict_SetItem(rels.get(), key.get(), triple.get()) < 0) return nullptr;
  }
  if (PyDict_SetItemString(result.get(), "relationships", rels.get()) < 0) return nullptr;
  return result.release();
}

PyObject* to_json(const PySchema& self) { return to_py(schema_to_json(self.inner)); }

// `other` must be a Schema instance. Neither schema is changed; the merged copy goes into a new
// plain Schema.
PyObject* merge(const PySchema& self, Args& args) {
  const PySchema* other = nullptr;
  if (!args.instance(0, schema_class, other)) return nullptr;
  return new_schema_object(self.inner.merge(other->inner));
}

PyObject* to_prompt(const PySchema& self) { return to_py(schema_to_prompt(self.inner)); }
PyObject* to_markdown(const PySchema& self) { return to_py(schema_to_markdown(self.inner)); }
PyObject* to_cypher_context(const PySchema& self) {
  return to_py(schema_to_cypher_context(self.inner));
}
PyObject* repr(const PySchema& self) { return to_py(schema_repr(self.inner)); }

PyTypeObject* build_schema_type() {
  // The array is static because the type keeps pointing to its entries for as long as it exists.
  // The all-null entry ends the list.
  static PyMethodDef methods[] = {
      static_method<schema_from_dict, kFromDict>(
          "from_dict(d)\n--\n\n"
          "Create a Schema from a plain Python dict (e.g. previously exported with "
          "``to_dict()``).\n\nExample::\n\n    d = {\n        \"nodes\": {\"Person\": [\"name\", "
          "\"age\"], \"Movie\": [\"title\"]},\n        \"relationships\": {\"ACTED_IN\": "
          "(\"Person\", \"Movie\", [\"role\"])},\n    }\n    schema = Schema.from_dict(d)"),
      static_method<schema_from_json_py, kFromJson>(
          "from_json(json_str)\n--\n\n"
          "Deserialise a Schema from a JSON string produced by ``to_json()``.\n\nExample::\n\n"
          "    json_str = schema.to_json()\n    schema2 = Schema.from_json(json_str)"),
      method_noargs<node_labels>("node_labels", "node_labels($self)\n--\n\n"),
      method_noargs<rel_types>("rel_types", "rel_types($self)\n--\n\n"),
      method<has_node_label, kHasNodeLabel>("has_node_label($self, label)\n--\n\n"),
      method<has_rel_type, kHasRelType>("has_rel_type($self, rel_type)\n--\n\n"),
      method<node_properties, kNodeProperties>(
          "node_properties($self, label)\n--\n\n"
          "Return the list of properties declared for a node label."),
      method<rel_properties, kRelProperties>(
          "rel_properties($self, rel_type)\n--\n\n"
          "Return the list of properties declared for a relationship type."),
      method<rel_endpoints, kRelEndpoints>(
          "rel_endpoints($self, rel_type)\n--\n\n"
          "Return `(src_label, tgt_label)` for a relationship type, or None if unknown."),
      method_noargs<to_dict>("to_dict",
                             "to_dict($self)\n--\n\n"
                             "Export the schema as a plain Python dict compatible with the Schema "
                             "constructor."),
      method_noargs<to_json>(
          "to_json",
          "to_json($self)\n--\n\n"
          "Serialise the schema to a compact JSON string that ``from_json()`` reads "
          "back.\n\nExample::\n\n    json_str = schema.to_json()\n"
          "    assert Schema.from_json(json_str).to_dict() == schema.to_dict()"),
      method<merge, kMerge>(
          "merge($self, other)\n--\n\n"
          "Return a new Schema holding every label, relationship type and property of both "
          "schemas. A relationship type declared in both keeps this schema's endpoints.\n\n"
          "Example::\n\n    merged = base.merge(extra)\n    merged.node_labels()  # sorted union "
          "of both label lists"),
      method_noargs<to_prompt>("to_prompt",
                               "to_prompt($self)\n--\n\n"
                               "Render the schema as plain text for a language-model prompt, names "
                               "sorted and padded to a column.\n\nExample::\n\n"
                               "    prompt = \"Use this schema:\\n\" + schema.to_prompt()"),
      method_noargs<to_markdown>("to_markdown",
                                 "to_markdown($self)\n--\n\n"
                                 "Render the schema as Markdown tables of labels and relationship "
                                 "types.\n\nExample::\n\n    print(schema.to_markdown())"),
      method_noargs<to_cypher_context>("to_cypher_context",
                                       "to_cypher_context($self)\n--\n\n"
                                       "Render the schema as inline Cypher patterns such as "
                                       "``(:Person)-[:KNOWS]->(:Person)``.\n\nExample::\n\n"
                                       "    context = schema.to_cypher_context()"),
      {nullptr, nullptr, 0, nullptr}};
  // Only the constructor and repr are installed as slots; everything else is a method of the table
  // above.
  return build_type<PySchema>(
      "builtins.Schema", "Schema(nodes, relationships)\n--\n\n",
      {{Py_tp_new, constructor_slot<schema_new, kNew>()}, {Py_tp_repr, repr_slot<repr>()}},
      methods);
}

}  // namespace

// Pairs the class name with the function that builds its type object.
ClassSpec schema_class{"Schema", build_schema_type};

PyObject* new_schema_object(Schema s) { return create(schema_class, PySchema{std::move(s)}); }

// Nodes are filled before relationships, and relationships are filled only if the nodes succeeded.
// On failure `out` may hold what was already read. Endpoint labels are not checked against the
// node labels.
bool schema_from_dicts(PyObject* nodes, PyObject* relationships, Schema& out) {
  return fill_nodes(nodes, out) && fill_relationships(relationships, out);
}

}  // namespace tovrel::py
