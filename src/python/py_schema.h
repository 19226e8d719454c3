#pragma once
// The Python class Schema.

#include "boundary.h"
#include "schema/schema.h"

namespace tovrel::py {

struct PySchema {
  Schema inner;
};

// The class. Take a schema out of an argument with
//   const PySchema* s; if (!args.instance(i, schema_class, s)) return nullptr;
// (a shared borrow held until the call returns) and copy s->inner.
extern ClassSpec schema_class;

// A new Schema object holding `s`.
PyObject* new_schema_object(Schema s);

// Builds a schema from the two dicts of the constructor. Returns false with
// a Python exception set.
bool schema_from_dicts(PyObject* nodes, PyObject* relationships, Schema& out);

}  // namespace tovrel::py
