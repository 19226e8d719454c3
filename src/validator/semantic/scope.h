#pragma once
// The variables bound at one point of a query walk, each with the node labels
// or relationship types known for it.
//
// Names are views into the syntax tree being validated, which outlives the
// walk. A name is kept, and looked up, without the backticks that may quote
// it, so `p` and p are one variable and `Person` is the label Person. Lookups never allocate: small scopes are searched linearly, and a
// hash index is kept once a scope grows large (queries with thousands of
// variables). The order of entries is not meaningful.
//
// Sub-queries and pattern forms are checked on a scope that is put back
// afterwards. Instead of copying the scope for each of them, a checkpoint
// records every change made after it, and rolling back undoes them; a
// whole-scope replacement (a WITH projection, a UNION branch) moves the old
// entries into the record, so it costs no copy either.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bytes.h"
#include "syntax/ast.h"
#include "syntax/quoted_name.h"

namespace tovrel::validator {

// The labels or types of one variable. Nearly every variable has at most
// two, which are held inline; a longer list moves to the heap whole.
class NameList {
 public:
  NameList() = default;
  NameList(const NameList& other) { assign(other.begin(), other.end()); }
  NameList(NameList&& other) noexcept { take(other); }
  NameList& operator=(const NameList& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  NameList& operator=(NameList&& other) noexcept {
    if (this != &other) take(other);
    return *this;
  }

  const std::string_view* data() const { return size_ > kInline ? heap_.data() : inline_.data(); }
  const std::string_view* begin() const { return data(); }
  const std::string_view* end() const { return data() + size_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  void clear() {
    heap_.clear();
    size_ = 0;
  }
  void push_back(std::string_view name) {
    if (size_ < kInline) {
      inline_[size_++] = name;
      return;
    }
    if (size_ == kInline) heap_.assign(inline_.begin(), inline_.end());
    heap_.push_back(name);
    ++size_;
  }
  template <class It>
  void assign(It first, It last) {
    clear();
    for (; first != last; ++first) push_back(std::string_view(*first));
  }

 private:
  static constexpr std::size_t kInline = 2;

  void take(NameList& other) {
    inline_ = other.inline_;
    heap_ = std::move(other.heap_);
    size_ = other.size_;
    other.heap_.clear();
    other.size_ = 0;
  }

  std::array<std::string_view, kInline> inline_{};
  std::vector<std::string_view> heap_;  // every name, once there are more than kInline
  std::size_t size_ = 0;
};

class Scope {
 public:
  struct Entry {
    std::string_view name;
    NameList names;         // labels or types, in order first seen
    bool overlaid = false;  // see overlay(): the name was bound before
  };

  const Entry* find(std::string_view name) const {
    std::size_t i = index_of(ast::bare_name(name));
    return i == npos ? nullptr : &entries_[i];
  }
  bool contains(std::string_view name) const { return index_of(ast::bare_name(name)) != npos; }

  // Binds a node or relationship variable: a new variable gets the names as
  // written (duplicates kept); a known one gets each name it lacks appended.
  void bind_names(std::string_view var, std::span<const ast::Name> names);
  // Binds a value variable with no names, replacing any earlier binding.
  void bind_plain(std::string_view var);
  // Binds `var` with the given names, replacing any earlier binding.
  void bind_copy(std::string_view var, std::span<const std::string_view> names);
  // Binds a local variable unless it is bound already; true when it was added.
  bool bind_local(std::string_view var);
  void erase(std::string_view var);

  // A local variable of a comprehension or quantifier, bound with no names
  // while its inner expressions are checked. An outer binding of the same
  // name is hidden meanwhile: its names are put aside, and come back with
  // unshadow(). Shadowing and unshadowing cancel out, so they are not
  // recorded for checkpoints.
  struct Shadowed {
    std::string_view name;
    bool added;      // the name was not bound before
    NameList names;  // otherwise, its names before
  };
  Shadowed shadow(std::string_view var);
  void unshadow(Shadowed&& shadowed);

  // Binds every entry of `over` on top of this scope, replacing an earlier
  // binding of the same name, until remove_overlay(over) puts the scope
  // back as it was. Meanwhile `over` holds what it hides and must not be
  // read. Like shadowing, this is not recorded for checkpoints.
  void overlay(Scope& over);
  void remove_overlay(Scope& over);
  // Replaces every binding by those of `other`, which is left empty (and may
  // keep storage for reuse).
  void replace(Scope&& other);
  void clear() { replace(Scope()); }
  // Exchanges everything, the record of changes included, with `other`.
  void swap(Scope& other) noexcept {
    entries_.swap(other.entries_);
    index_.swap(other.index_);
    log_.swap(other.log_);
    std::swap(open_, other.open_);
  }
  // Empties the scope and drops its record, keeping its storage for reuse.
  void reset() {
    entries_.clear();
    index_.clear();
    log_.clear();
    open_ = 0;
  }

  std::size_t size() const { return entries_.size(); }
  std::span<const Entry> entries() const { return entries_; }

  // Starts recording changes; returns the mark to roll back or release to.
  std::size_t checkpoint() {
    ++open_;
    return log_.size();
  }
  // Undoes every change since the checkpoint `mark` and closes it.
  void rollback(std::size_t mark);
  // Closes the checkpoint `mark` and keeps its changes (an enclosing
  // checkpoint can still undo them).
  void release(std::size_t mark);

 private:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  static constexpr std::size_t kIndexFrom = 24;

  struct Undo {
    enum class Kind : std::uint8_t { Added, Changed, Erased, Replaced };
    Kind kind;
    std::string_view name;
    NameList names;                                             // Changed, Erased: the names before
    std::vector<Entry> entries;                                 // Replaced: the whole scope before,
    std::unordered_map<std::string_view, std::uint32_t> index;  // with its index
  };

  std::size_t index_of(std::string_view name) const {
    if (entries_.size() >= kIndexFrom) return indexed_position(name);
    // Variable names are short and mostly differ in their first byte, which
    // is tested first.
    const std::size_t n = name.size();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const std::string_view e = entries_[i].name;
      if (e.size() == n && (n == 0 || (e[0] == name[0] && bytes::same(e.data(), name.data(), n)))) {
        return i;
      }
    }
    return npos;
  }
  std::size_t indexed_position(std::string_view name) const;
  Entry& raw_add(std::string_view var, bool record = true);
  void index_last();  // adds the last entry to the index, building it at the threshold
  void record_added(std::string_view var);
  void raw_erase(std::size_t i);
  void rebuild_index();
  bool recording() const { return open_ > 0; }
  void record_changed(const Entry& e) {
    if (recording()) log_.push_back(Undo{Undo::Kind::Changed, e.name, e.names, {}, {}});
  }

  std::vector<Entry> entries_;
  // Maintained only while entries_.size() >= kIndexFrom.
  std::unordered_map<std::string_view, std::uint32_t> index_;
  std::vector<Undo> log_;
  std::size_t open_ = 0;
};

}  // namespace tovrel::validator
