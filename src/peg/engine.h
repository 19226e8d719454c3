#pragma once
// The state of a parse that is the same whatever the grammar: the text and
// the offset, the two limits (rule nesting depth, work budget) and the work
// done, the attempt offset, the implicit skip of blanks and comments in
// normal rules, and the leaves; and the buffer the nodes go into. The matcher
// built on it for a grammar's rules is in matcher.h, the code generated from
// a grammar in compiled.h.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "program.h"
#include "text/ascii.h"
#include "text/skip.h"

namespace tovrel::parser::peg {

struct Limits {
  std::uint32_t max_depth;  // rule invocations open at once
  // Work in the whole parse: one unit per rule invocation, per byte that the
  // implicit skip or a run inside an atomic rule scans, per repetition inside
  // an atomic rule, and per kNodesPerWorkUnit nodes a replayed outcome copies
  // (Engine::work()).
  std::uint64_t max_work;
};

// Copying a node costs a fraction of an invocation.
inline constexpr std::uint32_t kNodesPerWorkUnit = 4;

enum class Stop : std::uint8_t { None, Depth, Work };

// The nodes made so far, in one buffer that only grows; backtracking
// truncates it. The vector is kept as long as its capacity, so that a push is
// a plain store (never a call that the optimiser might leave out of line).
template <class Node>
class NodeBuffer {
 public:
  void reserve(std::size_t n) {
    if (n > buf_.size()) buf_.resize(n);
  }
  std::uint32_t size() const { return size_; }
  [[gnu::always_inline]] void push(const Node& n) {
    if (size_ == buf_.size()) [[unlikely]]
      grow(1);
    buf_[size_++] = n;
  }
  void truncate(std::uint32_t n) { size_ = n; }
  // Appends copies of `count` nodes: `shift` is added (modulo 2^32) to each
  // `next`, which counts from the buffer start.
  void append(const Node* from, std::uint32_t count, std::uint32_t shift) {
    if (buf_.size() - size_ < count) grow(count);
    Node* to = buf_.data() + size_;
    if (shift == 0) {
      // Nodes that come back to where they were made: a plain copy.
      std::memcpy(static_cast<void*>(to), from, std::size_t{count} * sizeof(Node));
    } else {
      for (std::uint32_t i = 0; i < count; ++i) {
        to[i] = from[i];
        to[i].next += shift;
      }
    }
    size_ += count;
  }
  Node& operator[](std::uint32_t i) { return buf_[i]; }
  const Node& operator[](std::uint32_t i) const { return buf_[i]; }
  const Node* data() const { return buf_.data(); }
  std::vector<Node> take() {
    buf_.resize(size_);
    size_ = 0;
    return std::move(buf_);
  }

 private:
  [[gnu::noinline]] void grow(std::size_t more) {
    buf_.resize(std::max<std::size_t>(2 * buf_.size(), buf_.size() + more));
  }
  std::vector<Node> buf_;
  std::uint32_t size_ = 0;
};

template <auto& G, bool Record>
class Compiled;

// What Matcher (matcher.h), the matcher for one grammar, shares with every
// other: nothing here depends on the grammar's rules.
class Engine {
 public:
  std::uint32_t position() const { return pos_; }
  bool recording() const { return record_; }
  // Where the implicit skip that starts at `from` ends.
  std::uint32_t skip_end(std::uint32_t from) {
    pos_ = from;
    skip();
    return pos_;
  }

  std::uint32_t attempt_offset() const { return attempt_; }
  Stop stopped() const { return stop_; }
  std::uint32_t stop_offset() const { return stop_offset_; }
  std::uint64_t work() const { return work_; }
  // The furthest offset at which a rule failed (or, inside a negative
  // lookahead, matched) outside atomic rules: a recording pass of the same
  // text notes the attempts at that offset or further.
  std::uint32_t furthest_noted() const { return furthest_; }
  // Recording only: the attempt offset is known to be at least `offset`, so
  // attempts before it, which cannot be noted, may be skipped where their
  // expression cannot begin with the next byte (as without recording). Only
  // for grammars whose lookaheads outside atomic rules invoke no rule
  // (lookaheads_invoke_no_noted_rule()): elsewhere such an expression could
  // reach further than its first byte.
  void note_from(std::uint32_t offset) { quiet_below_ = offset; }

 protected:
  template <auto&, bool>
  friend class Compiled;
  enum class Mode : std::uint8_t { None, Positive, Negative };

  // `record` selects full bookkeeping of the attempted rules; without it the
  // parse is the same but yields no expected/unexpected lists on failure.
  Engine(const Program& grammar, std::string_view text, Limits limits, bool record)
      : g_(grammar),
        s_(text.data()),
        n_(static_cast<std::uint32_t>(text.size())),
        record_(record),
        limits_(limits) {}
  ~Engine() = default;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Back to the state before the parse, with or without recording.
  void reset(bool record) {
    pos_ = 0;
    atomic_ = false;
    record_ = record;
    mode_ = Mode::None;
    stop_ = Stop::None;
    stop_offset_ = attempt_ = furthest_ = quiet_below_ = depth_ = 0;
    work_ = 0;
  }

  bool match_leaf(const Expr& leaf);
  // The sequence of word set `ws` of `g` inside an atomic rule (see WordSet).
  [[gnu::always_inline]] bool match_word(const Program& g, const WordSet& ws) {
    const char* const s = s_;
    const std::uint32_t from = pos_, n = n_;
    std::uint32_t end = from;
    while (end < n && ws.in[static_cast<unsigned char>(s[end])]) ++end;
    if (end == from) return false;
    const std::uint32_t len = end - from;
    work_ += len;
    const unsigned first = static_cast<unsigned char>(s[from]);
    if (((ws.lengths[first] >> (len < 63 ? len : 63)) & 1) == 0) return false;  // no word this long
    const std::uint16_t* k = g.pool.data() + ws.words.offset[first];
    for (const std::uint16_t* const last = k + ws.words.count[first]; k != last; ++k) {
      const Expr& w = g.exprs[*k];
      if (w.b != len) continue;
      const char* lit = g.chars.data() + w.a;
      std::uint32_t i = 1;  // the first byte chose the bucket
      while (i < len && text::ascii_lower(s[from + i]) == lit[i]) ++i;
      if (i == len) {
        pos_ = end;
        return true;
      }
    }
    return false;
  }
  [[gnu::always_inline]] void skip() {
    if (pos_ < n_) {
      unsigned c = static_cast<unsigned char>(s_[pos_]);
      if (c == ' ') {
        // The common case: one space before the next token (like every step
        // of constant cost, covered by the work of the invocations).
        if (++pos_ == n_) return;
        c = static_cast<unsigned char>(s_[pos_]);
      }
      if (c < 64 && ((text::kSkipStartBits >> c) & 1) != 0) skip_slow();
    }
  }
  void skip_slow();
  bool stop(Stop why);
  // Work for `bytes` scanned inside an atomic rule.
  void scanned(std::uint32_t bytes) { work_ += bytes; }

  const Program& g_;
  const char* s_;
  std::uint32_t n_;
  std::uint32_t pos_ = 0;
  bool atomic_ = false;
  bool record_;
  Mode mode_ = Mode::None;
  Stop stop_ = Stop::None;
  std::uint32_t stop_offset_ = 0;
  std::uint32_t attempt_ = 0;
  std::uint32_t furthest_ = 0;
  std::uint32_t quiet_below_ = 0;
  std::uint32_t depth_ = 0;
  std::uint64_t work_ = 0;
  Limits limits_;
};

// Whether a lookahead within expression `id` of `g` (not following
// references) can invoke a rule.
constexpr bool lookahead_invokes_rule(const Program& g, std::uint16_t id) {
  const Expr& e = g.exprs[id];
  switch (e.op) {
    case Op::Seq:
    case Op::Choice:
      for (std::uint16_t k = 0; k < e.b; ++k)
        if (lookahead_invokes_rule(g, g.kids[e.a + k])) return true;
      return false;
    case Op::Not:
    case Op::And: return g.start[e.a].calls_rules;
    case Op::Opt:
    case Op::Star:
    case Op::Plus: return lookahead_invokes_rule(g, e.a);
    default: return false;
  }
}

// Whether no lookahead outside the atomic rules of `g` can invoke a rule
// (the condition of Engine::note_from).
constexpr bool lookaheads_invoke_no_noted_rule(const Program& g) {
  for (std::size_t r = 0; r < g.rule_count; ++r)
    if (g.kind(r) == RuleKind::Normal && lookahead_invokes_rule(g, g.rule_expr[r])) return false;
  return true;
}

// Length in bytes of the character that starts at s[i] (i < n): a well-formed
// UTF-8 sequence as a whole, any other byte on its own.
std::uint32_t char_length(const char* s, std::uint32_t i, std::uint32_t n) noexcept;

}  // namespace tovrel::parser::peg
