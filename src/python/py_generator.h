#pragma once
// The Python class CypherGenerator.

#include "boundary.h"
#include "generator/cypher_generator.h"

namespace tovrel::py {

struct PyCypherGenerator {
  generator::CypherGenerator inner;
};

extern ClassSpec cypher_generator_class;

}  // namespace tovrel::py
