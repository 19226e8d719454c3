// A result's JSON form and repr, and a diagnostic's detached fields and repr,
// written from either form of the result (the native one or the packed one).

#include "validator/result_forms.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "text/ascii.h"
#include "text/escape.h"

namespace tovrel::validator {

namespace {

// The views the readers of diagnostic_fields.def give for optional values.
using OptionalText = std::optional<std::string_view>;
using OptionalNumber = std::optional<std::uint32_t>;

// One reader per field, in table order; each takes either form of a finding.
constexpr auto kReaders = std::tuple{
#define TOVREL_DIAGNOSTIC_FIELD(name, type, read, doc) [](const auto& d) { return read; },
#include "validator/diagnostic_fields.def"
#undef TOVREL_DIAGNOSTIC_FIELD
};

constexpr std::array kFieldNames{
#define TOVREL_DIAGNOSTIC_FIELD(name, type, read, doc) std::string_view(#name),
#include "validator/diagnostic_fields.def"
#undef TOVREL_DIAGNOSTIC_FIELD
};
constexpr std::size_t kFields = kFieldNames.size();

// The fields' indices in byte order of their names: the order of a
// finding's JSON members.
constexpr std::array<std::size_t, kFields> kJsonOrder = [] {
  std::array<std::size_t, kFields> order{};
  for (std::size_t i = 0; i < kFields; ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [](std::size_t a, std::size_t b) { return kFieldNames[a] < kFieldNames[b]; });
  return order;
}();

// The first member opens the object, so it is never left out.
static_assert(std::is_same_v<decltype(std::get<kJsonOrder[0]>(kReaders)(
                                 std::declval<const ValidationDiagnostic&>())),
                             std::string_view>);

template <class V>
bool present(const V&) {
  return true;
}
template <class V>
bool present(const std::optional<V>& v) {
  return v.has_value();
}
void append_value(std::string& out, std::string_view s) { text::append_json_string(out, s); }
void append_value(std::string& out, std::uint32_t v) { text::append_decimal(out, v); }
template <class V>
void append_value(std::string& out, const std::optional<V>& v) {
  append_value(out, *v);
}

// The K-th member of a finding's JSON object, if its value is present.
template <std::size_t K, class Finding>
void append_member(std::string& out, const Finding& d) {
  const auto value = std::get<kJsonOrder[K]>(kReaders)(d);
  if (!present(value)) return;
  out += K == 0 ? "{\"" : ",\"";
  out += kFieldNames[kJsonOrder[K]];
  out += "\":";
  append_value(out, value);
}

template <class Finding>
void append_diagnostic_json(std::string& out, const Finding& d) {
  [&]<std::size_t... K>(std::index_sequence<K...>) { (append_member<K>(out, d), ...); }
  (std::make_index_sequence<kFields>{});
  out += '}';
}

template <class Result>
void append_json_list(std::string& out, const Result& r, MessageList list) {
  out += '[';
  bool first = true;
  r.for_each_message(list, [&](std::string_view m) {
    if (!first) out += ',';
    first = false;
    text::append_json_string(out, m);
  });
  out += ']';
}

template <class Result>
std::string json_of(const Result& r) {
  std::string out;
  // Every message appears twice (list and diagnostic); errors three times.
  std::size_t guess = 160 + (r.fixed_query ? r.fixed_query->size() : 0);
  for (const auto& d : r.diagnostics)
    guess += (d.severity == Severity::Error ? 3 : 2) * (d.message.size() + 3) + 120;
  out.reserve(guess);
  out += "{\"diagnostics\":[";
  for (std::size_t i = 0; i < r.diagnostics.size(); ++i) {
    if (i) out += ',';
    append_diagnostic_json(out, r.diagnostics[i]);
  }
  out += "],\"errors\":";
  append_json_list(out, r, MessageList::Errors);
  out += ",\"fixed_query\":";
  if (r.fixed_query) text::append_json_string(out, *r.fixed_query);
  else out += "null";
  out += r.is_valid() ? ",\"is_valid\":true" : ",\"is_valid\":false";
  out += ",\"semantic_errors\":";
  append_json_list(out, r, MessageList::SemanticErrors);
  out += ",\"syntax_errors\":";
  append_json_list(out, r, MessageList::SyntaxErrors);
  out += ",\"warnings\":";
  append_json_list(out, r, MessageList::Warnings);
  out += '}';
  return out;
}

template <class Result>
std::string repr_of(const Result& r) {
  std::string out = r.is_valid() ? "ValidationResult(is_valid=true, errors="
                                 : "ValidationResult(is_valid=false, errors=";
  out += '[';
  bool first = true;
  r.for_each_message(MessageList::Errors, [&](std::string_view m) {
    if (!first) out += ", ";
    first = false;
    text::append_debug_quoted(out, m);
  });
  out += "])";
  return out;
}

template <class Finding>
DiagnosticFields detach(const Finding& d) {
  return DiagnosticFields{
#define TOVREL_DIAGNOSTIC_FIELD(name, type, read, doc) type(read),
#include "validator/diagnostic_fields.def"
#undef TOVREL_DIAGNOSTIC_FIELD
  };
}

}  // namespace

DiagnosticFields DiagnosticFields::from(const ValidationDiagnostic& d) { return detach(d); }
DiagnosticFields DiagnosticFields::from(const PackedResult::Finding& d) { return detach(d); }

std::string result_json(const ValidationResult& r) { return json_of(r); }
std::string result_json(const PackedResult& r) { return json_of(r); }
std::string result_repr(const ValidationResult& r) { return repr_of(r); }
std::string result_repr(const PackedResult& r) { return repr_of(r); }

// Plain appends of literals and fields; other text writers (the generator's)
// share the shape of these lines, not their content.
std::string diagnostic_repr(const DiagnosticFields& d) {
  std::string out = "ValidationDiagnostic(code='";
  out += d.code;
  out += "', severity='";
  out += d.severity;
  out += "', message='";
  out += d.message;
  out += '\'';
  if (d.suggestion_replacement) {
    out += ", suggestion='";
    out += *d.suggestion_replacement;
    out += '\'';
  }
  out += ')';
  return out;
}

}  // namespace tovrel::validator
