// validate_batch: the texts split among the pool's threads, each result
// packed by the thread that validated it into blocks of that thread's own.

#include "validator/batch.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

namespace tovrel::validator {

std::size_t batch_participants(std::span<const std::string_view> queries) noexcept {
  // Validation takes time roughly in proportion to the text, and a worker
  // that is woken for less than a few kilobytes of it costs more in waking
  // than it saves; a small batch runs on fewer threads, or on this one.
  std::size_t bytes = 0;
  for (std::string_view q : queries) bytes += q.size();
  return bytes / kBatchBytesPerParticipant;
}

namespace {

// Blocks of the usual size whose results are all gone, kept by the thread
// that let the last one go for the blocks it packs next. Given back to the
// allocator, the memory of a batch's blocks is handed back to the system
// once it all comes free (as it does when a batch's results are dropped),
// and the next batch pays a page fault for each of its pages again. Only a
// thread that has packed results keeps any: one that only drops results
// would never use them. A block that comes free on a thread whose spares
// are already gone (late in its exit) is given back.
thread_local bool t_packs = false;
thread_local bool t_spares_gone = false;
struct SpareBlocks {
  std::vector<void*> blocks;
  ~SpareBlocks() {
    for (void* b : blocks) ::operator delete(b);
    blocks.clear();
    t_spares_gone = true;
  }
};
thread_local SpareBlocks t_spares;

}  // namespace

std::size_t spare_batch_blocks() noexcept { return t_spares_gone ? 0 : t_spares.blocks.size(); }

SharedBlock* SharedBlock::make(std::size_t capacity) {
  void* memory = nullptr;
  if (capacity == kBatchPackBlockBytes && !t_spares_gone && !t_spares.blocks.empty()) {
    memory = t_spares.blocks.back();
    t_spares.blocks.pop_back();
  } else {
    memory = ::operator new(sizeof(SharedBlock) + capacity);
  }
  auto* b = new (memory) SharedBlock;
  b->capacity_ = capacity;
  return b;
}

void SharedBlock::unshare() noexcept {
  if (shares_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  const std::size_t capacity = capacity_;
  this->~SharedBlock();
  if (capacity == kBatchPackBlockBytes && t_packs && !t_spares_gone &&
      t_spares.blocks.size() < kSpareBatchBlocks) {
    try {
      t_spares.blocks.push_back(this);
      return;
    } catch (...) {  // no room to note it: give it back
    }
  }
  ::operator delete(this);
}

namespace {

// Each packed result of a batch stands after the address of its block.
constexpr std::size_t kOwnerBytes = sizeof(SharedBlock*);
static_assert(kOwnerBytes % alignof(PackedResult) == 0);

SharedBlock* owner_of(const PackedResult* p) noexcept {
  SharedBlock* owner;
  std::memcpy(&owner, reinterpret_cast<const std::byte*>(p) - kOwnerBytes, kOwnerBytes);
  return owner;
}

}  // namespace

BatchResults::BatchResults(BatchResults&& o) noexcept
    : results_(std::move(o.results_)), handed_(std::exchange(o.handed_, 0)) {
  o.results_.clear();
}

BatchResults& BatchResults::operator=(BatchResults&& o) noexcept {
  if (this != &o) {
    unshare_rest();
    results_ = std::move(o.results_);
    handed_ = std::exchange(o.handed_, 0);
    o.results_.clear();
  }
  return *this;
}

BatchResults::~BatchResults() { unshare_rest(); }

SharedBlock* BatchResults::take_next_share() noexcept {
  // The block's address stands before the result, in memory another thread
  // wrote: fetched a few results ahead, its reading does not wait.
  constexpr std::size_t kAhead = 8;
  if (handed_ + kAhead < results_.size() && results_[handed_ + kAhead])
    __builtin_prefetch(reinterpret_cast<const std::byte*>(results_[handed_ + kAhead]) -
                       kOwnerBytes);
  const PackedResult* p = results_[handed_++];
  return p ? owner_of(p) : nullptr;
}

void BatchResults::unshare_rest() noexcept {
  for (; handed_ < results_.size(); ++handed_)
    if (const PackedResult* p = results_[handed_]) owner_of(p)->unshare();
}

namespace {

// Where one thread packs the results of one batch: the block being filled,
// and how many results it holds so far. The block gets its shares, one for
// each of them, once it is full or the thread's part of the batch is over,
// so packing takes no atomic step.
struct Packer {
  SharedBlock* block = nullptr;
  std::size_t used = 0, capacity = 0, packed = 0;

  ~Packer() { finish(); }
  void finish() noexcept {
    if (block) block->set_shares(packed);
    block = nullptr;
  }
  // Room for `size` bytes, aligned for a PackedResult, after the address of
  // the block they are in.
  void* room(std::size_t size) {
    size = kOwnerBytes + ((size + alignof(PackedResult) - 1) & ~(alignof(PackedResult) - 1));
    if (!block || capacity - used < size) {
      const std::size_t want = std::max(size, kBatchPackBlockBytes);
      SharedBlock* made = SharedBlock::make(want);
      finish();
      block = made;
      capacity = want;
      used = packed = 0;
    }
    std::byte* at = block->bytes() + used;
    std::memcpy(at, &block, kOwnerBytes);
    used += size;
    ++packed;
    return at + kOwnerBytes;
  }
};

// The packer of this thread for the batch it works on: a batch is known by
// a number no other batch of the process has, so a thread that takes part
// in one batch after another (or in two at once, from different callers)
// never packs into another batch's blocks.
std::atomic<std::uint64_t> batches_started{0};
thread_local std::uint64_t packer_batch = 0;
thread_local Packer* packer = nullptr;

}  // namespace

BatchResults validate_batch(const Tovrel& tovrel, std::span<const std::string_view> queries,
                            pool::WorkerPool& workers) {
  const std::size_t n = queries.size();
  const std::size_t participants = batch_participants(queries);
  const std::uint64_t batch = batches_started.fetch_add(1, std::memory_order_relaxed) + 1;
  BatchResults out;
  // The places of a large batch are fresh memory, whose first touch costs
  // the system a page fault every few hundred places: they are made here,
  // where the caller need not hold any lock.
  out.results_.assign(n, nullptr);
  std::mutex joining;
  std::vector<std::unique_ptr<Packer>> packers;
  auto my_packer = [&]() -> Packer& {
    if (packer_batch != batch) {
      auto made = std::make_unique<Packer>();
      {
        std::lock_guard<std::mutex> lock(joining);
        packers.push_back(std::move(made));
        packer = packers.back().get();
      }
      packer_batch = batch;
      t_packs = true;
    }
    return *packer;
  };
  workers.parallel_for(
      n,
      [&](std::size_t begin, std::size_t end) {
        Packer& p = my_packer();
        for (std::size_t i = begin; i < end; ++i) {
          const ValidationResult r = tovrel.validate(queries[i]);
          if (const std::size_t size = PackedResult::packed_size(r))
            out.results_[i] = PackedResult::pack_into(r, p.room(size));
        }
      },
      [] {}, participants);
  // Every block gets its shares before the results are read.
  packers.clear();
  return out;
}

}  // namespace tovrel::validator
