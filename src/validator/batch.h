#pragma once
// Batch validation on the worker pool: views of the texts in, one packed
// result per text out, in order.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "pool/pool.h"
#include "validator/packed_result.h"
#include "validator/tovrel.h"

namespace tovrel::validator {

// The least query text, in bytes, that a batch gives each thread taking part.
inline constexpr std::size_t kBatchBytesPerParticipant = 2048;

// The size of the blocks a thread packs the results of a batch into; a
// result larger than this takes a block of its own size. A block lives as
// long as any result packed into it is held, so a small one keeps little
// memory alive for a result held on its own.
inline constexpr std::size_t kBatchPackBlockBytes = std::size_t{8} << 10;
// How many blocks of that size whose results are all gone a thread that
// packs results keeps for the blocks it packs next, rather than giving them
// back.
inline constexpr std::size_t kSpareBatchBlocks = 128;

// `n` rounded up to a multiple of alignof(PackedResult): the sizes of the
// places and of the room ahead of each result in a batch's blocks.
constexpr std::size_t packed_aligned(std::size_t n) noexcept {
  return (n + alignof(PackedResult) - 1) / alignof(PackedResult) * alignof(PackedResult);
}

// How many threads at most take part in a batch of `queries`: one for each
// kBatchBytesPerParticipant bytes of text (0, like 1, leaves the batch to the
// calling thread alone).
std::size_t batch_participants(std::span<const std::string_view> queries) noexcept;

// How many blocks whose results are all gone this thread keeps now.
std::size_t spare_batch_blocks() noexcept;

// A block of memory shared by the results packed into it: each result packed
// into it holds one share, and the last share given up frees it. Shares may
// be given up on any thread.
class SharedBlock {
 public:
  // A new block of `capacity` bytes, with no share yet.
  static SharedBlock* make(std::size_t capacity);
  std::byte* bytes() noexcept { return reinterpret_cast<std::byte*>(this + 1); }
  // Gives the block `n` shares, before any is given up.
  void set_shares(std::size_t n) noexcept { shares_.store(n, std::memory_order_relaxed); }
  void unshare() noexcept;

 private:
  SharedBlock() = default;
  std::atomic<std::size_t> shares_{0};
  std::size_t capacity_ = 0;
};
// The bytes after the header are aligned for a PackedResult.
static_assert(sizeof(SharedBlock) % alignof(PackedResult) == 0);

// The packed results of a batch, in the order of its texts: each thread that
// took part packed its results one after the other into blocks of its own,
// so a batch makes a few allocations rather than one for each result, and a
// result is handed on with its share of its block rather than copied. A
// result's place holds, in this order, the room the caller asked for ahead
// of each result (see validate_batch), then the packed findings, if any.
// The batch keeps one word for each text, its place. The results of one
// thread in one block and one chunk of texts form a run, whose first place
// stands after the block's address: handed over in order, each result's
// block is known from the last run begun.
class BatchResults {
 public:
  BatchResults() = default;
  BatchResults(BatchResults&& o) noexcept;
  BatchResults& operator=(BatchResults&& o) noexcept;
  ~BatchResults();  // gives up the shares of the results not handed over

  std::size_t size() const noexcept { return places_.size(); }
  bool empty() const noexcept { return places_.empty(); }
  // The packed result of text i (null: no findings). Valid while its share
  // is held: here until it is handed over, then by whoever took it.
  const PackedResult* operator[](std::size_t i) const noexcept {
    const std::uintptr_t p = places_[i];
    return (p & kFound) != 0 ? reinterpret_cast<const PackedResult*>((p & ~kTags) + ahead_)
                             : nullptr;
  }
  // The room asked for ahead of result i (null when none was asked for and
  // it has no findings): ahead bytes, aligned for a PackedResult, in the
  // block of its share.
  std::byte* room_ahead(std::size_t i) const noexcept {
    return reinterpret_cast<std::byte*>(places_[i] & ~kTags);
  }
  // Hands over the share of the next result not yet handed over (results go
  // in order, the first one first): the block it is packed into (null when
  // it has no place), which the taker gives up with unshare().
  SharedBlock* take_next_share() noexcept;
  // How many results have been handed over.
  std::size_t handed_over() const noexcept { return handed_; }

 private:
  friend BatchResults validate_batch(const Tovrel&, std::span<const std::string_view>,
                                     pool::WorkerPool&, std::size_t);
  // The low bits of a place (places are aligned): the result has findings;
  // it begins a run.
  static constexpr std::uintptr_t kFound = 1, kRunStart = 2, kTags = kFound | kRunStart;
  static_assert(alignof(PackedResult) > kTags);
  void unshare_rest() noexcept;
  std::vector<std::uintptr_t> places_;  // 0: no place
  std::size_t ahead_ = 0;
  std::size_t handed_ = 0;
  SharedBlock* owner_ = nullptr;  // the block of the last run begun, as handed over
};

// Validates every text of `queries` on `workers`, the calling thread taking
// part, and returns the packed result of each in its place. With `ahead`
// (rounded up to a multiple of alignof(PackedResult)) every result, with
// findings or not, has that many bytes of room before its findings, for the
// caller to make there what will hold the result, so that holding it takes
// no allocation of its own; with 0 a result without findings has no place.
// The texts must stay alive and unchanged until it returns. The first
// exception a validation throws stops the batch and is rethrown here once
// every chunk already started has ended.
BatchResults validate_batch(const Tovrel& tovrel, std::span<const std::string_view> queries,
                            pool::WorkerPool& workers, std::size_t ahead = 0);

}  // namespace tovrel::validator
