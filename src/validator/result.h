#pragma once
// The outcome of validating one query.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostics.h"

namespace tovrel::validator {

// The message lists a result is read as. Each is made from the findings on
// demand, so a result holds every message once.
enum class MessageList : std::uint8_t {
  Errors,          // syntax and semantic errors
  SyntaxErrors,    // the parse failure, if any
  SemanticErrors,  // errors found against the schema
  Warnings,
};

// Whether a finding of `severity` stands in `list`, in a result whose query
// did or did not parse. Every reading of a result's lists goes by this.
constexpr bool in_message_list(MessageList list, Severity severity, bool parse_failed) noexcept {
  switch (list) {
    case MessageList::Errors: return severity == Severity::Error;
    case MessageList::SyntaxErrors: return severity == Severity::Error && parse_failed;
    case MessageList::SemanticErrors: return severity == Severity::Error && !parse_failed;
    case MessageList::Warnings: return severity == Severity::Warning;
  }
  return false;
}

struct ValidationResult {
  // Every finding, errors and warnings interleaved in the order found; a
  // query that does not parse has exactly one, its E101.
  std::vector<ValidationDiagnostic> diagnostics;
  // The query with every suggestion applied; present only when there is at
  // least one error and every error carries a suggestion.
  std::optional<std::string> fixed_query;

  bool parse_failed() const noexcept {
    return !diagnostics.empty() && diagnostics.front().code == DiagnosticCode::ParseError;
  }
  // Whether the message of `d`, a finding of this result, stands in `list`.
  bool lists(MessageList list, const ValidationDiagnostic& d) const noexcept {
    return in_message_list(list, d.severity, parse_failed());
  }
  // Calls `f` with each message of `list`, in order.
  template <class F>
  void for_each_message(MessageList list, F&& f) const {
    for (const ValidationDiagnostic& d : diagnostics)
      if (lists(list, d)) f(std::string_view(d.message));
  }
  std::size_t count(MessageList list) const noexcept {
    std::size_t n = 0;
    for (const ValidationDiagnostic& d : diagnostics) n += lists(list, d);
    return n;
  }
  std::vector<std::string> messages(MessageList list) const {
    std::vector<std::string> out;
    out.reserve(count(list));
    for_each_message(list, [&](std::string_view m) { out.emplace_back(m); });
    return out;
  }

  // True exactly when there is no error.
  bool is_valid() const noexcept {
    for (const ValidationDiagnostic& d : diagnostics)
      if (d.severity == Severity::Error) return false;
    return true;
  }
  std::vector<std::string> errors() const { return messages(MessageList::Errors); }
  std::vector<std::string> syntax_errors() const { return messages(MessageList::SyntaxErrors); }
  std::vector<std::string> semantic_errors() const { return messages(MessageList::SemanticErrors); }
  std::vector<std::string> warnings() const { return messages(MessageList::Warnings); }
};

}  // namespace tovrel::validator
