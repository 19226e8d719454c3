#pragma once
// The Python classes ValidationResult and ValidationDiagnostic.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "boundary.h"
#include "diagnostics/diagnostics.h"
#include "validator/result.h"

namespace tovrel::py {

// The findings of one result and its corrected query, packed into one block
// of memory: one allocation to make and one to free, each text once. Read
// as the native result is, through the same member names.
class HeldResult {
 public:
  struct Suggestion {
    std::string_view original;
    std::string_view replacement;
    std::string_view description;
  };
  struct Finding {
    std::string_view message;
    const Suggestion* suggestion;  // null without one; kept in the same block
    std::optional<Position> position;
    DiagnosticCode code;
    Severity severity;
  };
  struct Free {
    void operator()(const HeldResult* p) const noexcept;
  };
  using Ptr = std::unique_ptr<const HeldResult, Free>;

  HeldResult() = default;  // no findings

  // Null for a result without findings (which has no corrected query either).
  static Ptr pack(const validator::ValidationResult& r);

  std::span<const Finding> diagnostics;
  std::optional<std::string_view> fixed_query;

  bool parse_failed() const noexcept { return parse_failed_; }
  bool lists(validator::MessageList list, const Finding& d) const noexcept {
    return validator::in_message_list(list, d.severity, parse_failed_);
  }
  // Calls `f` with each message of `list`, in order.
  template <class F>
  void for_each_message(validator::MessageList list, F&& f) const {
    for (const Finding& d : diagnostics)
      if (lists(list, d)) f(d.message);
  }
  std::size_t count(validator::MessageList list) const noexcept {
    if (list == validator::MessageList::Errors) return errors_;
    std::size_t n = 0;
    for (const Finding& d : diagnostics) n += lists(list, d);
    return n;
  }
  bool is_valid() const noexcept { return errors_ == 0; }

 private:
  std::size_t errors_ = 0;
  bool parse_failed_ = false;
};

// A result object holds its findings as the validation produced them; every
// Python view is built when it is read. A result without findings (a valid
// query with no warning) holds nothing at all, so the many of them a batch
// returns cost one small object each.
struct PyValidationResult {
  HeldResult::Ptr held;  // null: no findings

  const HeldResult& inner() const noexcept;
};

// One diagnostic as nine plain fields, independent of the result it was
// read from.
struct PyValidationDiagnostic {
  std::string_view code;       // "E101" ... "W202" (static table text)
  std::string_view code_name;  // "ParseError" ... "UnboundedVarLength"
  std::string_view severity;   // "error" or "warning"
  std::string message;
  std::optional<std::string> suggestion_original;
  std::optional<std::string> suggestion_replacement;
  std::optional<std::string> suggestion_description;
  std::optional<std::uint32_t> position_line;
  std::optional<std::uint32_t> position_col;

  static PyValidationDiagnostic from_diagnostic(const HeldResult::Finding& d);
};

extern ClassSpec validation_result_class;
extern ClassSpec validation_diagnostic_class;

// A new ValidationResult object taking over `r`.
PyObject* new_result_object(validator::ValidationResult r);
// The native value of `obj`, a ValidationResult object.
PyValidationResult* result_of(PyObject* obj) noexcept;

}  // namespace tovrel::py
