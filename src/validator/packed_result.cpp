// PackedResult::pack: the findings, suggestions and texts of a result laid
// out in one allocation.

#include "validator/packed_result.h"

#include <cstring>
#include <new>
#include <type_traits>

namespace tovrel::validator {

// Freed with the plain ::operator delete that matches the ::operator new in pack(); no destructor
// runs, which the static_assert below makes harmless for the header.
void PackedResult::Free::operator()(const PackedResult* p) const noexcept {
  ::operator delete(const_cast<PackedResult*>(p));
}

namespace {

// The layout of a packed form: the header, the findings, the suggestions,
// then every text.
static_assert(sizeof(PackedResult) % alignof(PackedResult::Finding) == 0);
// Each section's size is a multiple of the next section's alignment, so the findings can sit right
// after the header and the suggestions right after the findings, with no padding; the texts are
// chars and need none.
static_assert(sizeof(PackedResult::Finding) % alignof(PackedResult::Suggestion) == 0);
static_assert(std::is_trivially_destructible_v<PackedResult>);
static_assert(std::is_trivially_copyable_v<PackedResult::Finding>);

// packed_size() uses this count to size the suggestion section, and pack_into() uses it to place
// the text section, so both see the same number.
std::size_t suggestion_count(const ValidationResult& r) noexcept {
  std::size_t n = 0;
  for (const ValidationDiagnostic& d : r.diagnostics) n += d.suggestion ? 1 : 0;
  return n;
}

}  // namespace

std::size_t PackedResult::packed_size(const ValidationResult& r) noexcept {
  // A result without findings packs to nothing; pack() turns this 0 into a null pointer.
  if (r.diagnostics.empty()) return 0;
  // Each text is stored once with no terminator. For example, a 15-byte corrected query plus one
  // finding with a 10-byte message and a suggestion of 3, 4 and 0 bytes gives 32 text bytes.
  std::size_t text = r.fixed_query ? r.fixed_query->size() : 0;
  for (const ValidationDiagnostic& d : r.diagnostics) {
    text += d.message.size();
    if (d.suggestion)
      text += d.suggestion->original.size() + d.suggestion->replacement.size() +
              d.suggestion->description.size();
  }
  return sizeof(PackedResult) + r.diagnostics.size() * sizeof(Finding) +
         suggestion_count(r) * sizeof(Suggestion) + text;
}

const PackedResult* PackedResult::pack_into(const ValidationResult& r, void* block) noexcept {
  const std::size_t n = r.diagnostics.size();
  PackedResult* h = new (block) PackedResult;
  Finding* findings = reinterpret_cast<Finding*>(h + 1);
  Suggestion* next_suggestion = reinterpret_cast<Suggestion*>(findings + n);
  char* const texts = reinterpret_cast<char*>(next_suggestion + suggestion_count(r));
  char* at = texts;
  // Copies `s` to the cursor and returns a view into the block. The copy is skipped for an empty
  // text, whose data pointer may be null.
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
  // This counts the bytes actually written, which equals packed_size(r) because the same texts are
  // counted there.
  h->size_ = static_cast<std::size_t>(at - static_cast<char*>(block));
  h->parse_failed_ = r.parse_failed();
  // The error count is stored so that count(Errors) and is_valid() need no walk over the findings.
  h->errors_ = r.count(MessageList::Errors);
  return h;
}

PackedResult::Ptr PackedResult::pack(const ValidationResult& r) {
  const std::size_t size = packed_size(r);
  if (size == 0) return nullptr;
  return Ptr(pack_into(r, ::operator new(size)));
}

}  // namespace tovrel::validator
