// The corrected query: the query text with each suggested name written in
// place of the misspelt one.

#include "fixed_query.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "grammar/reserved_words.h"

namespace tovrel::validator {

namespace {

// One place of the query and the name to write there.
struct Edit {
  SourceRange range;
  std::string_view name;  // the suggested name, without a colon
  std::uint32_t order;    // the place of its finding, to keep sorting stable
};

// The misspelt and the suggested name of a suggestion: label and type
// suggestions write a colon before both.
std::string_view bare(DiagnosticCode code, std::string_view text) {
  if (names_label_or_type(code) && !text.empty() && text.front() == ':') text.remove_prefix(1);
  return text;
}

bool backticked(std::string_view written) {
  return written.size() >= 2 && written.front() == '`' && written.back() == '`';
}

// Whether the text at a suggestion's range is the name it is about: as
// written, or the text between the backticks it was written in.
bool holds(std::string_view written, std::string_view word) {
  return written == word || (backticked(written) && written.substr(1, written.size() - 2) == word);
}

}  // namespace

std::optional<std::string> build_fixed_query(std::string_view query,
                                             std::span<const ValidationDiagnostic> diagnostics) {
  std::vector<Edit> edits;
  bool any_error = false;
  for (const ValidationDiagnostic& d : diagnostics) {
    if (d.severity != Severity::Error) continue;
    any_error = true;
    if (!d.suggestion) return std::nullopt;
    const Suggestion& s = *d.suggestion;
    if (!s.range || s.range->begin >= s.range->end || s.range->end > query.size())
      return std::nullopt;
    const std::string_view written = query.substr(s.range->begin, s.range->end - s.range->begin);
    if (!holds(written, bare(d.code, s.original))) return std::nullopt;
    if (edits.empty()) edits.reserve(diagnostics.size());
    edits.push_back(
        Edit{*s.range, bare(d.code, s.replacement), static_cast<std::uint32_t>(edits.size())});
  }
  if (!any_error) return std::nullopt;

  // In text order; findings about one place (a property checked against
  // several labels) must agree on its replacement, and places never overlap.
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
    return a.range.begin != b.range.begin ? a.range.begin < b.range.begin : a.order < b.order;
  });
  std::size_t kept = 0;
  std::size_t size = query.size();
  for (const Edit& e : edits) {
    if (kept > 0 && edits[kept - 1].range == e.range) {
      if (edits[kept - 1].name != e.name) return std::nullopt;
      continue;
    }
    if (kept > 0 && edits[kept - 1].range.end > e.range.begin) return std::nullopt;
    if (e.name.find('`') != std::string_view::npos) return std::nullopt;
    edits[kept++] = e;
    size += e.name.size() + 2;
  }
  edits.resize(kept);

  // Written from the start onwards: the same text as replacing each place
  // from the end of the query backwards, in one pass.
  std::string out;
  out.reserve(size);
  std::size_t at = 0;
  for (const Edit& e : edits) {
    const std::string_view written = query.substr(e.range.begin, e.range.end - e.range.begin);
    out.append(query.substr(at, e.range.begin - at));
    const std::size_t from = out.size();
    if (written.front() == '`' || !parser::is_plain_name(e.name)) {
      out += '`';
      out += e.name;
      out += '`';
    } else {
      out += e.name;
    }
    // A replacement that writes what stands there already fixes nothing.
    if (std::string_view(out).substr(from) == written) return std::nullopt;
    at = e.range.end;
  }
  out.append(query.substr(at));
  return out;
}

}  // namespace tovrel::validator
