// The arena's slow path: new blocks, the first block kept per thread, and
// the arena current for a thread.

#include "arena.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace tovrel::ast {

namespace {

thread_local Arena* t_current = nullptr;

// The first block of the last arena released on this thread, for the next.
struct SpareBlock {
  void* block = nullptr;
  ~SpareBlock() { std::free(block); }
};
thread_local SpareBlock t_spare;

// A block's header (its link and size), rounded up so that what follows is
// aligned for anything.
constexpr std::size_t kHeader =
    (2 * sizeof(std::size_t) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);

[[noreturn]] void out_of_memory() { throw std::bad_alloc(); }

}  // namespace

void* Arena::allocate_slow(std::size_t bytes, std::size_t align) {
  static_assert(sizeof(Block) <= kHeader);
  const std::size_t need = bytes + align;  // room to align inside a fresh block
  if (need > next_block_ / 4) {
    // A block of its own, kept behind the current one so that the current
    // block's free room stays in use.
    const std::size_t size = kHeader + need;
    auto* block = static_cast<Block*>(std::malloc(size));
    if (block == nullptr) out_of_memory();
    block->size = size;
    reserved_ += size;
    if (head_ == nullptr) {
      block->next = nullptr;
      head_ = block;  // no current block yet: the next small request starts one
    } else {
      block->next = head_->next;
      head_->next = block;
    }
    auto p = reinterpret_cast<std::uintptr_t>(block) + kHeader;
    p = (p + (align - 1)) & ~(std::uintptr_t{align} - 1);
    return reinterpret_cast<void*>(p);
  }
  const std::size_t size = next_block_;
  Block* block;
  if (size == kArenaFirstBlockBytes && t_spare.block != nullptr) {
    block = static_cast<Block*>(std::exchange(t_spare.block, nullptr));
  } else {
    block = static_cast<Block*>(std::malloc(size));
    if (block == nullptr) out_of_memory();
  }
  block->size = size;
  reserved_ += size;
  block->next = head_;
  head_ = block;
  if (next_block_ < kArenaMaxBlockBytes) next_block_ *= 2;
  top_ = reinterpret_cast<char*>(block) + kHeader;
  end_ = reinterpret_cast<char*>(block) + size;
  auto p = reinterpret_cast<std::uintptr_t>(top_);
  p = (p + (align - 1)) & ~(std::uintptr_t{align} - 1);
  top_ = reinterpret_cast<char*>(p + bytes);
  return reinterpret_cast<void*>(p);
}

void Arena::release() noexcept {
  Block* b = head_;
  while (b != nullptr) {
    Block* next = b->next;
    if (b->size == kArenaFirstBlockBytes && t_spare.block == nullptr) {
      t_spare.block = b;
    } else {
      std::free(b);
    }
    b = next;
  }
  head_ = nullptr;
  top_ = end_ = nullptr;
  next_block_ = kArenaFirstBlockBytes;
  reserved_ = 0;
}

Arena& current_arena() noexcept {
  if (t_current == nullptr) {
    std::fputs("tovrel: a syntax tree was built outside any arena scope\n", stderr);
    std::abort();
  }
  return *t_current;
}

ArenaScope::ArenaScope(Arena& arena) noexcept : previous_(t_current) { t_current = &arena; }
ArenaScope::~ArenaScope() { t_current = previous_; }

}  // namespace tovrel::ast
