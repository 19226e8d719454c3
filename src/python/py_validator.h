#pragma once
// The Python class Tovrel.

#include "boundary.h"
#include "validator/tovrel.h"

namespace tovrel::py {

struct PyTovrel {
  validator::Tovrel inner;
};

extern ClassSpec tovrel_class;

}  // namespace tovrel::py
