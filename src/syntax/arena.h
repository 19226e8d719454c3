#pragma once
// The memory a syntax tree lives in.
//
// `Arena` hands out memory from a chain of blocks by bumping a pointer and
// gives all of it back at once when it goes; nothing taken from it is ever
// destroyed one by one. The tree types are trivially destructible (ast.h
// asserts it), so dropping the blocks is all their release takes.
//
// Building code does not pass the arena around: an `ArenaScope` makes one
// arena the current one of its thread, and `Box`, `List` and `Text` take
// their memory from the current arena. Building a tree outside any scope is
// a fault and aborts.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tovrel::ast {

// Blocks start at kArenaFirstBlockBytes and double up to kArenaMaxBlockBytes;
// a single request larger than a quarter of the next block gets a block of
// its own, sized to fit, so no request wastes more than that quarter. Each
// thread keeps one first block between arenas, so an arena whose contents fit
// in it takes nothing from the heap.
inline constexpr std::size_t kArenaFirstBlockBytes = std::size_t{4} << 10;
inline constexpr std::size_t kArenaMaxBlockBytes = std::size_t{64} << 10;

class Arena {
 public:
  Arena() noexcept = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  Arena(Arena&& other) noexcept
      : head_(std::exchange(other.head_, nullptr)),
        top_(std::exchange(other.top_, nullptr)),
        end_(std::exchange(other.end_, nullptr)),
        next_block_(std::exchange(other.next_block_, kArenaFirstBlockBytes)),
        reserved_(std::exchange(other.reserved_, 0)) {}
  Arena& operator=(Arena&& other) noexcept {
    if (this != &other) {
      release();
      head_ = std::exchange(other.head_, nullptr);
      top_ = std::exchange(other.top_, nullptr);
      end_ = std::exchange(other.end_, nullptr);
      next_block_ = std::exchange(other.next_block_, kArenaFirstBlockBytes);
      reserved_ = std::exchange(other.reserved_, 0);
    }
    return *this;
  }
  ~Arena() { release(); }

  // `bytes` of memory aligned to `align` (a power of two, at most that of
  // std::max_align_t), valid until the arena goes. Throws std::bad_alloc
  // when the heap is exhausted.
  void* allocate(std::size_t bytes, std::size_t align) {
    auto p = reinterpret_cast<std::uintptr_t>(top_);
    const std::uintptr_t aligned = (p + (align - 1)) & ~(std::uintptr_t{align} - 1);
    if (top_ != nullptr && aligned + bytes <= reinterpret_cast<std::uintptr_t>(end_)) {
      top_ = reinterpret_cast<char*>(aligned + bytes);
      return reinterpret_cast<void*>(aligned);
    }
    return allocate_slow(bytes, align);
  }

  // Grows the allocation `p` of `old_bytes` to `new_bytes` where it stands,
  // which succeeds only for the latest allocation of the current block when
  // the block has room; false leaves everything as it was.
  bool extend(void* p, std::size_t old_bytes, std::size_t new_bytes) noexcept {
    char* c = static_cast<char*>(p);
    if (c == nullptr || c + old_bytes != top_) return false;
    if (new_bytes - old_bytes > static_cast<std::size_t>(end_ - top_)) return false;
    top_ = c + new_bytes;
    return true;
  }

  // A copy of `text` in the arena.
  std::string_view copy(std::string_view text) {
    if (text.empty()) return {};
    char* p = static_cast<char*>(allocate(text.size(), 1));
    std::memcpy(p, text.data(), text.size());
    return {p, text.size()};
  }

  // The bytes of the blocks it holds, headers included.
  std::size_t bytes_reserved() const noexcept { return reserved_; }

 private:
  struct Block {
    Block* next;
    std::size_t size;  // bytes, header included
  };
  void* allocate_slow(std::size_t bytes, std::size_t align);
  void release() noexcept;

  Block* head_ = nullptr;  // the current block first; dedicated blocks after it
  char* top_ = nullptr;
  char* end_ = nullptr;
  std::size_t next_block_ = kArenaFirstBlockBytes;
  std::size_t reserved_ = 0;
};

// The arena of the innermost live scope on this thread; aborts when there is
// none.
Arena& current_arena() noexcept;

// Makes `arena` the current arena of this thread for the scope's life.
class ArenaScope {
 public:
  explicit ArenaScope(Arena& arena) noexcept;
  ~ArenaScope();
  ArenaScope(const ArenaScope&) = delete;
  ArenaScope& operator=(const ArenaScope&) = delete;

 private:
  Arena* previous_;
};

// An arena together with a scope that makes it current: for code that builds
// trees that live no longer than a block of code (tests, tools).
class ScopedArena {
 public:
  ScopedArena() noexcept : scope_(arena_) {}
  Arena& arena() noexcept { return arena_; }

 private:
  Arena arena_;
  ArenaScope scope_;
};

// A text of the query as written, viewed where it stands. Texts put together
// while building (and anything given as a std::string) are copied into the
// current arena, so a Text never refers to a temporary string.
struct Text : std::string_view {
  constexpr Text() noexcept = default;
  constexpr Text(std::string_view view) noexcept : std::string_view(view) {}
  constexpr Text(const char* literal) noexcept : std::string_view(literal) {}
  Text(const std::string& s) : std::string_view(current_arena().copy(s)) {}
  // Makes this text view `text` (or the `n` bytes at `p`); nothing is copied,
  // so the characters must be the query's own or already in the arena.
  constexpr void assign(std::string_view text) noexcept { std::string_view::operator=(text); }
  constexpr void assign(const char* p, std::size_t n) noexcept { assign(std::string_view(p, n)); }
};

// An exclusively owned child in the current arena. A box built by the
// builders is never empty; only a moved-from box is. Boxes move and are not
// copied; dropping one releases nothing (the arena does).
template <class T>
class Box {
 public:
  Box() noexcept = default;
  Box(T&& value) : Box(current_arena(), std::move(value)) {}
  // The same in `arena`, the current one, which a caller that makes many
  // nodes holds, rather than look it up for each.
  Box(Arena& arena, T&& value)
      : p_(new (arena.allocate(sizeof(T), alignof(T))) T(std::move(value))) {}
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;
  Box(Box&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Box& operator=(Box&& other) noexcept {
    p_ = std::exchange(other.p_, nullptr);
    return *this;
  }
  ~Box() = default;

  // Replaces the value by one made from `args` and returns it.
  template <class... A>
  T& emplace(A&&... args) {
    return emplace_in(current_arena(), std::forward<A>(args)...);
  }
  template <class... A>
  T& emplace_in(Arena& arena, A&&... args) {
    p_ = new (arena.allocate(sizeof(T), alignof(T))) T(std::forward<A>(args)...);
    return *p_;
  }

  T& operator*() const noexcept { return *p_; }
  T* operator->() const noexcept { return p_; }
  T* get() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  void swap(Box& other) noexcept { std::swap(p_, other.p_); }

 private:
  T* p_ = nullptr;
};

// An ordered list in the current arena: the subset of std::vector that the
// tree needs. It moves and is not copied; dropping it releases nothing.
template <class T>
class List {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;
  using size_type = std::size_t;

  List() noexcept = default;
  List(const List&) = delete;
  List& operator=(const List&) = delete;
  List(List&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  List& operator=(List&& other) noexcept {
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
  }
  ~List() = default;

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  T* data() noexcept { return data_; }
  const T* data() const noexcept { return data_; }
  T* begin() noexcept { return data_; }
  T* end() noexcept { return data_ + size_; }
  const T* begin() const noexcept { return data_; }
  const T* end() const noexcept { return data_ + size_; }
  std::reverse_iterator<const T*> rbegin() const noexcept {
    return std::reverse_iterator<const T*>(end());
  }
  std::reverse_iterator<const T*> rend() const noexcept {
    return std::reverse_iterator<const T*>(begin());
  }
  T& operator[](std::size_t i) noexcept { return data_[i]; }
  const T& operator[](std::size_t i) const noexcept { return data_[i]; }
  const T& at(std::size_t i) const {
    if (i >= size_) throw std::out_of_range("List::at");
    return data_[i];
  }
  T& at(std::size_t i) {
    if (i >= size_) throw std::out_of_range("List::at");
    return data_[i];
  }
  T& front() noexcept { return data_[0]; }
  const T& front() const noexcept { return data_[0]; }
  T& back() noexcept { return data_[size_ - 1]; }
  const T& back() const noexcept { return data_[size_ - 1]; }

  void reserve(std::size_t n) { reserve_in(current_arena(), n); }
  void push_back(T&& value) { emplace_back(std::move(value)); }
  template <class... A>
  T& emplace_back(A&&... args) {
    if (size_ == capacity_) grow_to(current_arena(), capacity_ == 0 ? 2 : capacity_ * 2);
    return emplace_new(std::forward<A>(args)...);
  }
  // The same in `arena`, the current one (see Box).
  void reserve_in(Arena& arena, std::size_t n) {
    if (n > capacity_) grow_to(arena, n);
  }
  void push_back_in(Arena& arena, T&& value) { emplace_back_in(arena, std::move(value)); }
  template <class... A>
  T& emplace_back_in(Arena& arena, A&&... args) {
    if (size_ == capacity_) grow_to(arena, capacity_ == 0 ? 2 : capacity_ * 2);
    return emplace_new(std::forward<A>(args)...);
  }
  void pop_back() noexcept { --size_; }
  void clear() noexcept { size_ = 0; }

 private:
  template <class... A>
  T& emplace_new(A&&... args) {
    T* slot = new (data_ + size_) T(std::forward<A>(args)...);
    ++size_;
    return *slot;
  }
  void grow_to(Arena& arena, std::size_t n) {
    if (arena.extend(data_, capacity_ * sizeof(T), n * sizeof(T))) {
      capacity_ = static_cast<std::uint32_t>(n);
      return;
    }
    T* fresh = static_cast<T*>(arena.allocate(n * sizeof(T), alignof(T)));
    for (std::uint32_t i = 0; i < size_; ++i) new (fresh + i) T(std::move(data_[i]));
    data_ = fresh;
    capacity_ = static_cast<std::uint32_t>(n);
  }

  T* data_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;
};

}  // namespace tovrel::ast
