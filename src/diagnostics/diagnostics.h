#pragma once
// Diagnostic codes, the finding records the validator produces, and name
// suggestions by edit distance.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "syntax/source_range.h"

namespace tovrel {

enum class Severity : std::uint8_t { Error, Warning };

enum class DiagnosticCode : std::uint8_t {
#define TOVREL_DIAGNOSTIC(name, code, severity, message) name,
#include "diagnostics.def"
#undef TOVREL_DIAGNOSTIC
};

inline constexpr std::size_t kDiagnosticCodeCount = 0
#define TOVREL_DIAGNOSTIC(name, code, severity, message) +1
#include "diagnostics.def"
#undef TOVREL_DIAGNOSTIC
    ;

struct DiagnosticInfo {
  std::string_view code;  // "E101" ... "W202"
  std::string_view name;  // "ParseError" ... "UnboundedVarLength"
  Severity severity;
  std::string_view message_template;  // with `{}` placeholders
};

inline constexpr DiagnosticInfo kDiagnosticTable[] = {
#define TOVREL_DIAGNOSTIC(name, code, severity, message) {code, #name, Severity::severity, message},
#include "diagnostics.def"
#undef TOVREL_DIAGNOSTIC
};
static_assert(std::size(kDiagnosticTable) == kDiagnosticCodeCount);

constexpr const DiagnosticInfo& diagnostic_info(DiagnosticCode c) {
  return kDiagnosticTable[static_cast<std::size_t>(c)];
}
constexpr std::string_view code_text(DiagnosticCode c) { return diagnostic_info(c).code; }
constexpr std::string_view code_name(DiagnosticCode c) { return diagnostic_info(c).name; }
constexpr Severity code_severity(DiagnosticCode c) { return diagnostic_info(c).severity; }
constexpr std::string_view severity_text(Severity s) {
  return s == Severity::Error ? "error" : "warning";
}

// The code's message template with each `{}` replaced by the next value, in
// order. Missing values leave the placeholder empty; extra values are ignored.
std::string format_message(DiagnosticCode code, std::initializer_list<std::string_view> values);

// A replacement for a misspelt name: `original` is the misspelt text (":Persn"
// for a label or type, "nme" for a property), `replacement` the text to put
// in its place, and `range` where the name stands in the query.
struct Suggestion {
  std::string original;
  std::string replacement;
  std::string description;
  // Where the misspelt name stands in the query text, backticks included;
  // absent for a suggestion not made about a name read from a text.
  std::optional<SourceRange> range;
};

// Whether the findings of `code` are about a label or relationship type,
// whose suggestions write a colon before the names.
constexpr bool names_label_or_type(DiagnosticCode code) {
  return code == DiagnosticCode::UnknownNodeLabel ||
         code == DiagnosticCode::UnknownNodeLabelInSet ||
         code == DiagnosticCode::UnknownNodeLabelInRemove || code == DiagnosticCode::UnknownRelType;
}

struct Position {
  std::uint32_t line = 0;    // 1-based
  std::uint32_t column = 0;  // 1-based, in characters
};

struct ValidationDiagnostic {
  DiagnosticCode code;
  Severity severity;
  std::string message;
  std::optional<Suggestion> suggestion;  // unknown label / type / property errors only
  std::optional<Position> position;      // syntax errors located by the grammar only
};

// The candidate closest to `word` by case-insensitive Levenshtein distance
// over bytes, at most 3; ties go to the earliest candidate. Returns a view of
// the chosen candidate.
std::optional<std::string_view> closest_match(std::string_view word,
                                              std::span<const std::string_view> candidates);

// ", did you mean :Person?" for a label or relationship type, ", did you
// mean .name?" for a property; empty when nothing is close.
std::string label_suffix(std::string_view word, std::span<const std::string_view> candidates);
std::string property_suffix(std::string_view word, std::span<const std::string_view> candidates);

std::optional<Suggestion> label_suggestion(std::string_view word,
                                           std::span<const std::string_view> candidates);
std::optional<Suggestion> property_suggestion(std::string_view word,
                                              std::span<const std::string_view> candidates);

// The suffix and the suggestion together, from one search: what the two
// functions above give for the same word and candidates. The suffix text of
// an ordinary name is held inside, so a NameFix is neither copied nor moved.
// Holding it inside is kept for its measured gain: with the suffix on the
// heap, bench_alloc's all.validate_allocs on the mixed corpus rises from 3.66
// to 3.90 blocks per call.
class NameFix {
 public:
  NameFix() = default;
  NameFix(char sigil, std::string_view best, Suggestion suggestion);
  NameFix(const NameFix&) = delete;
  NameFix& operator=(const NameFix&) = delete;

  std::string_view suffix() const {
    return large_.empty() ? std::string_view(small_, small_size_) : std::string_view(large_);
  }

  std::optional<Suggestion> suggestion;

 private:
  static constexpr std::size_t kSmall = 48;
  char small_[kSmall];
  std::size_t small_size_ = 0;
  std::string large_;  // a suffix too long for small_
};
// `where` is the range of the misspelt name in the query; the suggestion
// records it.
NameFix label_fix(std::string_view word, SourceRange where,
                  std::span<const std::string_view> candidates);
NameFix property_fix(std::string_view word, SourceRange where,
                     std::span<const std::string_view> candidates);

}  // namespace tovrel
