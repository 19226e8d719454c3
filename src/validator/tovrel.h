#pragma once
// The validator entry point: a query text in, a complete ValidationResult out.

#include <memory>
#include <string_view>
#include <utility>

#include "result.h"
#include "schema/schema.h"
#include "validator/semantic/schema_index.h"

namespace tovrel::validator {

class Tovrel {
 public:
  explicit Tovrel(Schema schema) : state_(std::make_shared<const State>(std::move(schema))) {}
  Tovrel(const Tovrel&) = default;
  Tovrel& operator=(const Tovrel&) = default;
  // Moving shares as copying does, so a moved-from validator still works.
  Tovrel(Tovrel&& other) noexcept : state_(other.state_) {}
  Tovrel& operator=(Tovrel&& other) noexcept {
    state_ = other.state_;
    return *this;
  }

  const Schema& schema() const { return state_->schema; }
  const SchemaIndex& index() const { return state_->index; }

  // Parses and checks `query` against the schema. Never fails: a query that
  // does not parse gives a result holding one E101 diagnostic. Only reads the
  // schema, so any number of threads may call it at once.
  ValidationResult validate(std::string_view query) const;

 private:
  // The index views the schema, so both live at one fixed address. Neither
  // changes after construction, so copies share them.
  struct State {
    explicit State(Schema s) : schema(std::move(s)), index(schema) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    Schema schema;
    SchemaIndex index;
  };
  std::shared_ptr<const State> state_;
};

}  // namespace tovrel::validator
