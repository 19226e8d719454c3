#pragma once
// The Python classes ValidationResult and ValidationDiagnostic.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "bindings/boundary.h"
#include "diagnostics.h"
#include "validator/result.h"

namespace tovrel::py {

// The findings of one result and its corrected query, packed into one
// piece of memory, each text once. Read as the native result is, through the
// same member names. The pieces live in blocks: a result packed alone has a
// block of its own, one allocation to make and one to free; the results a
// batch packs side by side share blocks, each freed with the last of its
// results, so freeing a batch's results touches one block per run of them
// and not the memory of each.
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
  struct Block;

  // A packed result and its share of the block that holds it. Move-only.
  class Ptr {
   public:
    Ptr() noexcept = default;
    Ptr(std::nullptr_t) noexcept {}  // NOLINT: a null result, as from pack()
    Ptr(Ptr&& other) noexcept
        : result_(std::exchange(other.result_, nullptr)), block_(std::exchange(other.block_, nullptr)) {}
    Ptr& operator=(Ptr&& other) noexcept {
      Ptr gone(std::move(*this));
      result_ = std::exchange(other.result_, nullptr);
      block_ = std::exchange(other.block_, nullptr);
      return *this;
    }
    ~Ptr() { release(); }

    const HeldResult* get() const noexcept { return result_; }
    const HeldResult& operator*() const noexcept { return *result_; }
    const HeldResult* operator->() const noexcept { return result_; }
    explicit operator bool() const noexcept { return result_ != nullptr; }

   private:
    friend class HeldResult;
    Ptr(const HeldResult* result, Block* block) noexcept : result_(result), block_(block) {}
    void release() noexcept;

    const HeldResult* result_ = nullptr;
    Block* block_ = nullptr;
  };

  // Packs results into shared blocks of `block_bytes` (a result that does
  // not fit one gets a block of its own). The packer holds a share of the
  // block it fills until it moves on to the next one or ends; a block goes
  // when its last share does.
  class Packer {
   public:
    explicit Packer(std::size_t block_bytes) noexcept : block_bytes_(block_bytes) {}
    ~Packer() { drop_block(); }
    Packer(const Packer&) = delete;
    Packer& operator=(const Packer&) = delete;

    // Null for a result without findings (which has no corrected query either).
    Ptr pack(const validator::ValidationResult& r);

   private:
    void drop_block() noexcept;

    std::size_t block_bytes_;
    Block* block_ = nullptr;  // the block being filled, or null
    std::size_t used_ = 0;    // bytes of it taken, header included
  };

  HeldResult() = default;  // no findings

  // Packs one result into a block of its own, sized to it. Null for a result
  // without findings (which has no corrected query either).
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
