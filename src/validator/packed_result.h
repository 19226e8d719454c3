#pragma once
// A result's findings and corrected query packed into one block of memory:
// what a batch hands back and a result object keeps.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "diagnostics/diagnostics.h"
#include "validator/result.h"

namespace tovrel::validator {

// The findings of one result and its corrected query, packed into one block
// of memory: one allocation to make and one to free, each text once. Read
// as the native result is, through the same member names.
class PackedResult {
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
    void operator()(const PackedResult* p) const noexcept;
  };
  using Ptr = std::unique_ptr<const PackedResult, Free>;

  PackedResult() = default;  // no findings

  // The bytes the packed form of `r` takes: 0 for a result without findings
  // (which has no corrected query either), which is not packed.
  static std::size_t packed_size(const ValidationResult& r) noexcept;
  // Packs `r`, a result with findings, into `block`: packed_size(r) bytes,
  // aligned for a PackedResult. The packed form refers only to that block.
  static const PackedResult* pack_into(const ValidationResult& r, void* block) noexcept;
  // Null for a result without findings; else packed into a block of its own.
  static Ptr pack(const ValidationResult& r);
  // The bytes of this packed form (packed_size of the result it was made from).
  std::size_t size() const noexcept { return size_; }

  std::span<const Finding> diagnostics;
  std::optional<std::string_view> fixed_query;

  bool parse_failed() const noexcept { return parse_failed_; }
  bool lists(MessageList list, const Finding& d) const noexcept {
    return in_message_list(list, d.severity, parse_failed_);
  }
  // Calls `f` with each message of `list`, in order.
  template <class F>
  void for_each_message(MessageList list, F&& f) const {
    for (const Finding& d : diagnostics)
      if (lists(list, d)) f(d.message);
  }
  std::size_t count(MessageList list) const noexcept {
    if (list == MessageList::Errors) return errors_;
    std::size_t n = 0;
    for (const Finding& d : diagnostics) n += lists(list, d);
    return n;
  }
  bool is_valid() const noexcept { return errors_ == 0; }

 private:
  std::size_t size_ = 0;
  std::size_t errors_ = 0;
  bool parse_failed_ = false;
};

}  // namespace tovrel::validator
