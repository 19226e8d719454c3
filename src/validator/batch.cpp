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

// The first place of each run stands after the address of its block.
constexpr std::size_t kOwnerBytes = sizeof(SharedBlock*);
static_assert(kOwnerBytes % alignof(PackedResult) == 0);

}  // namespace

BatchResults::BatchResults(BatchResults&& o) noexcept
    : places_(std::move(o.places_)),
      ahead_(std::exchange(o.ahead_, 0)),
      handed_(std::exchange(o.handed_, 0)),
      owner_(std::exchange(o.owner_, nullptr)) {
  o.places_.clear();
}

BatchResults& BatchResults::operator=(BatchResults&& o) noexcept {
  if (this != &o) {
    unshare_rest();
    places_ = std::move(o.places_);
    ahead_ = std::exchange(o.ahead_, 0);
    handed_ = std::exchange(o.handed_, 0);
    owner_ = std::exchange(o.owner_, nullptr);
    o.places_.clear();
  }
  return *this;
}

BatchResults::~BatchResults() { unshare_rest(); }

SharedBlock* BatchResults::take_next_share() noexcept {
  // The places were written by other threads, and the taker writes to the
  // room of each next: fetched some results ahead, they are at hand.
  constexpr std::size_t kAhead = 32;
  if (handed_ + kAhead < places_.size())
    if (const std::uintptr_t next = places_[handed_ + kAhead] & ~kTags) {
      const auto* room = reinterpret_cast<const std::byte*>(next);
      __builtin_prefetch(room, 1);
      if (ahead_ != 0) __builtin_prefetch(room + ahead_ - 1, 1);
    }
  const std::uintptr_t p = places_[handed_++];
  if (p == 0) return nullptr;
  // Results go in order, and the first place of a text in each run has
  // that run's block before it.
  if ((p & kRunStart) != 0)
    std::memcpy(&owner_, reinterpret_cast<const std::byte*>(p & ~kTags) - kOwnerBytes,
                kOwnerBytes);
  return owner_;
}

void BatchResults::unshare_rest() noexcept {
  while (handed_ < places_.size())
    if (SharedBlock* b = take_next_share()) b->unshare();
}

namespace {

// Where one thread packs the results of one batch: the block being filled,
// and how many results it holds so far. The block gets its shares, one for
// each of them, once it is full or the thread's part of the batch is over,
// so packing takes no atomic step. The first result packed into each block,
// and the first of each chunk of texts the thread is given, begins a run:
// its place stands after the block's address.
struct Packer {
  SharedBlock* block = nullptr;
  std::size_t used = 0, capacity = 0, packed = 0;
  bool new_chunk = true;

  ~Packer() { finish(); }
  void finish() noexcept {
    if (block) block->set_shares(packed);
    block = nullptr;
  }
  // Room for `size` bytes, aligned for a PackedResult; `starts` says
  // whether it begins a run.
  void* room(std::size_t size, bool& starts) {
    size = packed_aligned(size);
    starts = new_chunk || !block || capacity - used < size;
    if (starts) size += kOwnerBytes;
    if (!block || capacity - used < size) {
      const std::size_t want = std::max(size, kBatchPackBlockBytes);
      SharedBlock* made = SharedBlock::make(want);
      finish();
      block = made;
      capacity = want;
      used = packed = 0;
    }
    std::byte* at = block->bytes() + used;
    used += size;
    ++packed;
    new_chunk = false;
    if (!starts) return at;
    std::memcpy(at, &block, kOwnerBytes);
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
                            pool::WorkerPool& workers, std::size_t ahead) {
  const std::size_t n = queries.size();
  const std::size_t participants = batch_participants(queries);
  const std::uint64_t batch = batches_started.fetch_add(1, std::memory_order_relaxed) + 1;
  BatchResults out;
  // The places of a large batch are fresh memory, whose first touch costs
  // the system a page fault every few hundred places: they are made here,
  // where the caller need not hold any lock.
  out.places_.assign(n, 0);
  ahead = packed_aligned(ahead);
  out.ahead_ = ahead;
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
        p.new_chunk = true;
        for (std::size_t i = begin; i < end; ++i) {
          const ValidationResult r = tovrel.validate(queries[i]);
          const std::size_t size = PackedResult::packed_size(r);
          if (size == 0 && ahead == 0) continue;
          bool starts;
          std::byte* place = static_cast<std::byte*>(p.room(ahead + size, starts));
          std::uintptr_t entry = reinterpret_cast<std::uintptr_t>(place);
          if (size != 0) {
            PackedResult::pack_into(r, place + ahead);
            entry |= BatchResults::kFound;
          }
          if (starts) entry |= BatchResults::kRunStart;
          out.places_[i] = entry;
        }
      },
      [] {}, participants);
  // Every block gets its shares before the results are read.
  packers.clear();
  return out;
}

}  // namespace tovrel::validator
