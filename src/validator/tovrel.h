#pragma once
// The validator entry point: a query text in, a complete ValidationResult out.

#include <string_view>
#include <utility>

#include "schema.h"
#include "validator/result.h"

namespace tovrel::validator {

class Tovrel {
 public:
  explicit Tovrel(Schema schema) : schema_(std::move(schema)) {}

  const Schema& schema() const { return schema_; }

  // Parses and checks `query` against the schema. Never fails: a query that
  // does not parse gives a result holding one E101 diagnostic. Only reads the
  // schema, so any number of threads may call it at once.
  ValidationResult validate(std::string_view query) const;

 private:
  Schema schema_;
};

}  // namespace tovrel::validator
