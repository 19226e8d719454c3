// PackedResult::pack: the findings, suggestions and texts of a result laid
// out in one allocation.

#include "validator/packed_result.h"

#include <cstring>
#include <new>

namespace tovrel::validator {

void PackedResult::Free::operator()(const PackedResult* p) const noexcept {
  ::operator delete(const_cast<PackedResult*>(p));
}

PackedResult::Ptr PackedResult::pack(const ValidationResult& r) {
  if (r.diagnostics.empty()) return nullptr;
  const std::size_t n = r.diagnostics.size();
  std::size_t suggestions = 0;
  std::size_t text = r.fixed_query ? r.fixed_query->size() : 0;
  for (const ValidationDiagnostic& d : r.diagnostics) {
    text += d.message.size();
    if (d.suggestion) {
      ++suggestions;
      text += d.suggestion->original.size() + d.suggestion->replacement.size() +
              d.suggestion->description.size();
    }
  }
  // The header, the findings, the suggestions, then every text.
  static_assert(sizeof(PackedResult) % alignof(Finding) == 0);
  static_assert(sizeof(Finding) % alignof(Suggestion) == 0);
  void* block = ::operator new(sizeof(PackedResult) + n * sizeof(Finding) +
                               suggestions * sizeof(Suggestion) + text);
  PackedResult* h = new (block) PackedResult;
  Ptr out(h);
  Finding* findings = reinterpret_cast<Finding*>(h + 1);
  Suggestion* next_suggestion = reinterpret_cast<Suggestion*>(findings + n);
  char* at = reinterpret_cast<char*>(next_suggestion + suggestions);
  auto keep = [&](std::string_view s) {
    if (!s.empty()) std::memcpy(at, s.data(), s.size());
    std::string_view kept(at, s.size());
    at += s.size();
    return kept;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const ValidationDiagnostic& d = r.diagnostics[i];
    const Suggestion* suggestion = nullptr;
    if (d.suggestion)
      suggestion = new (next_suggestion++)
          Suggestion{keep(d.suggestion->original), keep(d.suggestion->replacement),
                     keep(d.suggestion->description)};
    new (findings + i) Finding{keep(d.message), suggestion, d.position, d.code, d.severity};
  }
  if (r.fixed_query) h->fixed_query = keep(*r.fixed_query);
  h->diagnostics = std::span<const Finding>(findings, n);
  h->parse_failed_ = r.parse_failed();
  h->errors_ = r.count(MessageList::Errors);
  return out;
}

}  // namespace tovrel::validator
