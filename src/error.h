#pragma once
// CypherError and the Result type that carries errors as returned values.

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace tovrel {

struct CypherError {
  enum class Kind { Parse, Semantic, Generator };
  Kind kind;
  std::string message;

  static CypherError parse(std::string m) { return {Kind::Parse, std::move(m)}; }
  static CypherError semantic(std::string m) { return {Kind::Semantic, std::move(m)}; }
  static CypherError generator(std::string m) { return {Kind::Generator, std::move(m)}; }

  // "Parse error: {}", "Semantic error: {}" or "Generator error: {}".
  std::string display() const {
    const char* prefix = kind == Kind::Parse      ? "Parse error: "
                         : kind == Kind::Semantic ? "Semantic error: "
                                                  : "Generator error: ";
    return prefix + message;
  }
};

// Either a value or an error; a small stand-in for std::expected. This is
// how the core returns errors. Result<void, E> is the form for a step that
// gives no value. The few places that keep another form say why where they
// do (the builders' in-place steps, the JSON reader's pending error).
template <class T, class E = CypherError>
class Result {
 public:
  // By reference, so that a returned value is moved once, straight into place.
  Result(T&& value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(const T& value) : v_(std::in_place_index<0>, value) {}
  Result(E&& error) : v_(std::in_place_index<1>, std::move(error)) {}
  Result(const E& error) : v_(std::in_place_index<1>, error) {}
  // A value made in place from `args`.
  template <class... A>
  explicit Result(std::in_place_t, A&&... args)
      : v_(std::in_place_index<0>, std::forward<A>(args)...) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & {
    assert(ok());
    return std::get<0>(v_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(v_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(v_));
  }
  E& error() & {
    assert(!ok());
    return std::get<1>(v_);
  }
  const E& error() const& {
    assert(!ok());
    return std::get<1>(v_);
  }
  E&& error() && {
    assert(!ok());
    return std::get<1>(std::move(v_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

 private:
  std::variant<T, E> v_;
};

// Success with no value (default-constructed, or `return {};`) or an error.
template <class E>
class Result<void, E> {
 public:
  Result() = default;
  Result(E&& error) : e_(std::move(error)) {}
  Result(const E& error) : e_(error) {}

  bool ok() const { return !e_.has_value(); }
  explicit operator bool() const { return ok(); }
  E& error() & {
    assert(!ok());
    return *e_;
  }
  const E& error() const& {
    assert(!ok());
    return *e_;
  }
  E&& error() && {
    assert(!ok());
    return std::move(*e_);
  }

 private:
  std::optional<E> e_;
};

}  // namespace tovrel
