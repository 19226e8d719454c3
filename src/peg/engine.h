#pragma once
// The matcher that runs a compiled grammar over one text: ordered choice,
// greedy repetition, lookahead, the implicit skip of whitespace and comments
// in normal rules, the flat rule tree, the expected/unexpected rule lists at
// the attempt offset, and the two limits (rule nesting depth, work budget).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "program.h"
#include "grammar/rule.h"
#include "grammar/rule_tree.h"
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
class NodeBuffer {
 public:
  void reserve(std::size_t n) {
    if (n > buf_.size()) buf_.resize(n);
  }
  std::uint32_t size() const { return size_; }
  [[gnu::always_inline]] void push(const RuleNode& n) {
    if (size_ == buf_.size()) [[unlikely]] grow(1);
    buf_[size_++] = n;
  }
  void truncate(std::uint32_t n) { size_ = n; }
  // Appends copies of `count` nodes: `shift` is added (modulo 2^32) to each
  // `next`, which counts from the buffer start.
  void append(const RuleNode* from, std::uint32_t count, std::uint32_t shift) {
    if (buf_.size() - size_ < count) grow(count);
    RuleNode* to = buf_.data() + size_;
    if (shift == 0) {
      // Nodes that come back to where they were made: a plain copy.
      std::memcpy(static_cast<void*>(to), from, std::size_t{count} * sizeof(RuleNode));
    } else {
      for (std::uint32_t i = 0; i < count; ++i) {
        to[i] = from[i];
        to[i].next += shift;
      }
    }
    size_ += count;
  }
  RuleNode& operator[](std::uint32_t i) { return buf_[i]; }
  const RuleNode& operator[](std::uint32_t i) const { return buf_[i]; }
  const RuleNode* data() const { return buf_.data(); }
  std::vector<RuleNode> take() {
    buf_.resize(size_);
    size_ = 0;
    return std::move(buf_);
  }

 private:
  [[gnu::noinline]] void grow(std::size_t more) {
    buf_.resize(std::max<std::size_t>(2 * buf_.size(), buf_.size() + more));
  }
  std::vector<RuleNode> buf_;
  std::uint32_t size_ = 0;
};

template <const Program& G, bool Record>
class Compiled;

class Engine {
 public:
  // `record` selects full bookkeeping of the attempted rules; without it the
  // parse is the same but yields no expected/unexpected lists on failure.
  Engine(const Program& grammar, std::string_view text, Limits limits, bool record);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The tables of remembered outcomes (and the copies of their nodes) that a
  // parse sets up are handed on to the next parse in the same thread, so
  // that ordinary texts allocate them once per thread. A table is kept only
  // while it holds at most kMaxSpareTableBytes, so a long text leaves no
  // large table behind.
  static constexpr std::size_t kMaxSpareTableBytes = std::size_t{64} << 10;
  // The bytes of the largest table this thread keeps for its next parse.
  static std::size_t largest_spare_table();

  // Forgets everything the last parse did (its nodes, outcomes, attempts,
  // work and stop), to parse the same text again with or without recording,
  // keeping the tables it set up.
  void restart(bool record);

  // Matches `start` at offset `from` (normally 0) by interpreting the table;
  // true when it matched. (Compiled runs the same grammar as generated code.)
  bool run(Rule start, std::uint32_t from = 0);
  std::uint32_t position() const { return pos_; }
  bool recording() const { return record_; }
  // Where the implicit skip that starts at `from` ends.
  std::uint32_t skip_end(std::uint32_t from) {
    pos_ = from;
    skip();
    return pos_;
  }

  const NodeBuffer& nodes() const { return nodes_; }
  std::vector<RuleNode> take_nodes() { return nodes_.take(); }
  std::uint32_t attempt_offset() const { return attempt_; }
  const std::vector<Rule>& positive() const { return positive_; }
  const std::vector<Rule>& negative() const { return negative_; }
  std::vector<Rule> take_positive() { return std::move(positive_); }
  std::vector<Rule> take_negative() { return std::move(negative_); }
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

 private:
  template <const Program&, bool>
  friend class Compiled;
  enum class Mode : std::uint8_t { None, Positive, Negative };

  bool attempt(std::uint16_t expr);  // match, unless it cannot begin here
  bool match(std::uint16_t expr);
  bool match_leaf(const Expr& leaf);
  bool invoke(Rule rule);
  bool invoke_rule(Rule rule);

  // What a remembered rule (Program::remember) did when invoked at an offset
  // in one context (inside an atomic rule or not): a later invocation there
  // replays it instead of matching again, so each is matched once per offset.
  struct Outcome {
    std::uint32_t next;   // 1 + index of the next outcome kept at the same offset, 0 for none
    std::uint32_t end;    // where it stopped, when it matched
    std::uint32_t made;   // index of its first node in the buffer, while in_place
    std::uint32_t count;  // nodes it made, when has_nodes
    std::uint32_t kept;   // index of their copies in kept_, once copied
    std::uint32_t group, generation;  // the copy they lie in (Kept)
    // 1 + the furthest offset at which an attempt was noted inside it, 0 for
    // none; the rules it leaves noted there are kept in kept_rules_ (from
    // `rules`, `positive` then `negative` of them) when has_rules.
    std::uint32_t noted;
    std::uint32_t rules;
    std::uint32_t positive, negative;
    Rule rule;
    bool ok, atomic;
    bool has_nodes, in_place, has_rules;
  };
  struct AtomicOutcome {
    std::uint32_t at, end;
    Rule rule;
    bool ok;
  };
  static constexpr std::uint32_t kAtomicOutcomes = 64;  // one bit each in atomic_valid_
  // The outcomes whose nodes are still in the buffer, in the order they were
  // made. Outcomes made later either hold earlier ones or follow them, so
  // backtracking only ever discards the latest ones.
  struct Live {
    std::uint32_t made, count, outcome;
  };
  // One copy made by rescue(): the nodes of a discarded outcome and of those
  // it holds. The latest copy is dropped when one of its outcomes is
  // replayed (the others are then matched again if invoked again), so that
  // nesting does not pile copies up.
  struct Kept {
    std::uint32_t start, generation;
  };

  // Matches remembered rule `rule` (the `index`-th remembered one) by
  // `match`, which counts the invocation and checks the limits, or replays
  // what it did at this offset before. With `from_second` the outcome is
  // kept only from the second invocation at the offset on, so the rule is
  // matched at most twice there.
  template <class Match>
  [[gnu::always_inline]] bool remembered(Rule rule, unsigned index, bool from_second, bool atomic,
                                         Match&& match) {
    if (stop_ != Stop::None) return false;
    // Inside a lookahead nodes and noted attempts differ: matched as they come.
    if (!atomic && mode_ != Mode::None) return match();
    const std::uint32_t at = pos_;
    if (atomic) {
      // Inside an atomic rule an outcome is only its result and end: the
      // last few are kept by offset, enough for the names that an atom's
      // alternatives read again.
      AtomicOutcome& slot = atomic_outcomes_[at % kAtomicOutcomes];
      const std::uint64_t bit = std::uint64_t{1} << (at % kAtomicOutcomes);
      if ((atomic_valid_ & bit) != 0 && slot.at == at && slot.rule == rule) {
        if (++work_ > limits_.max_work) return stop(Stop::Work);
        if (slot.ok) pos_ = slot.end;
        return slot.ok;
      }
      const bool ok = match();
      if (stop_ != Stop::None) return false;
      slot = AtomicOutcome{at, pos_, rule, ok};
      atomic_valid_ |= bit;
      return ok;
    }
    AtOffset& here = offsets_[at];
    // An entry left by an earlier parse of the thread reads as empty.
    if (here.parse != parse_) here = AtOffset{0, 0, parse_};
    if (from_second) {
      const std::uint32_t bit = std::uint32_t{1} << (2 * index + (atomic ? 1 : 0));
      if ((here.seen & bit) == 0) {
        here.seen |= bit;
        return match();
      }
    }
    const bool makes_node = !atomic && rule_kind(rule) != RuleKind::SilentAtomic;
    std::uint32_t found = 0;
    for (std::uint32_t i = here.head; i != 0; i = outcomes_[i - 1].next)
      if (outcomes_[i - 1].rule == rule && outcomes_[i - 1].atomic == atomic) {
        found = i;
        break;
      }
    if (found != 0) {
      const int replayed = replay(found - 1, at, makes_node);
      if (replayed >= 0) return replayed == 1;
    }
    const std::uint32_t base = nodes_.size(), attempt_before = attempt_;
    const std::size_t positive_before = positive_.size(), negative_before = negative_.size();
    const std::uint32_t noted_outside = noted_;
    noted_ = 0;
    const bool ok = match();
    const std::uint32_t noted_inside = noted_;
    noted_ = std::max(noted_outside, noted_inside);
    if (stop_ != Stop::None) return false;
    keep(found, rule, atomic, at, ok, makes_node, base, attempt_before, positive_before, negative_before,
         noted_inside);
    return ok;
  }
  // 1 or 0: replayed, with that result; -1: cannot be replayed here.
  int replay(std::uint32_t outcome, std::uint32_t at, bool makes_node);
  void keep(std::uint32_t found, Rule rule, bool atomic, std::uint32_t at, bool ok, bool makes_node,
            std::uint32_t base, std::uint32_t attempt_before, std::size_t positive_before,
            std::size_t negative_before, std::uint32_t noted);
  std::uint32_t keep_rules(const std::vector<Rule>& list, std::size_t from);
  // Truncates the node buffer to `n` nodes, first copying the nodes of live
  // outcomes that go, since a replay may follow.
  [[gnu::always_inline]] void discard(std::uint32_t n) {
    if (!live_.empty() && live_.back().made >= n) rescue(n);
    nodes_.truncate(n);
  }
  void rescue(std::uint32_t n);
  void begin();  // a new parse number, and no outcome kept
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
      while (i < len && lower_byte(s[from + i]) == lit[i]) ++i;
      if (i == len) {
        pos_ = end;
        return true;
      }
    }
    return false;
  }
  static constexpr char lower_byte(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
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
  // Notes an attempt of `rule` at `at` in `list`; noted_pos and noted_neg
  // are the sizes of the lists when the rule was invoked at the attempt
  // offset. Most attempts lie before it and change nothing but noted_.
  [[gnu::always_inline]] void record(std::vector<Rule>& list, Rule rule, std::uint32_t at,
                                     std::size_t noted_pos, std::size_t noted_neg) {
    noted_ = std::max(noted_, at + 1);
    if (at >= attempt_) note(list, rule, at, noted_pos, noted_neg);
  }
  void note(std::vector<Rule>& list, Rule rule, std::uint32_t at, std::size_t noted_pos,
            std::size_t noted_neg);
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
  std::vector<Rule> positive_, negative_;
  NodeBuffer nodes_;
  // 1 + the furthest offset passed to record() within the innermost
  // remembered rule being matched (0 for none).
  std::uint32_t noted_ = 0;
  struct AtOffset {
    std::uint32_t head;  // 1 + index of its first outcome, 0 for none
    // Two bits per remembered rule (outside and inside atomic rules): set
    // once a rule remembered from the second invocation on was invoked here.
    std::uint32_t seen;
    // The parse that wrote it (parse_): the table is not cleared between
    // the parses of a thread, an entry of another parse counts as empty.
    std::uint32_t parse;
  };
  // One per offset, the end of the text included, of offsets_capacity_
  // allocated.
  std::unique_ptr<AtOffset[]> offsets_;
  std::size_t offsets_capacity_ = 0;
  std::uint32_t parse_ = 0;  // never 0 while parsing
  AtomicOutcome atomic_outcomes_[kAtomicOutcomes];  // a slot is read only once valid
  std::uint64_t atomic_valid_ = 0;
  std::vector<Outcome> outcomes_;
  std::vector<Live> live_;
  std::vector<RuleNode> kept_;  // copies, with `next` as in the buffer they came from
  std::vector<Kept> copies_;
  std::uint32_t generation_ = 0;
  std::vector<Rule> kept_rules_;

  // What a thread keeps of the tables above between parses (see
  // kMaxSpareTableBytes).
  struct Spare {
    std::unique_ptr<AtOffset[]> offsets;
    std::size_t offsets_capacity = 0;
    std::uint32_t parse = 0;  // the last parse that wrote into `offsets`
    std::vector<Outcome> outcomes;
    std::vector<Live> live;
    std::vector<RuleNode> kept;
    std::vector<Kept> copies;
    std::vector<Rule> kept_rules;
  };
  static Spare& spare();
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
    case Op::And:
      return g.start[e.a].calls_rules;
    case Op::Opt:
    case Op::Star:
    case Op::Plus:
      return lookahead_invokes_rule(g, e.a);
    default:
      return false;
  }
}

// Whether no lookahead outside the atomic rules of `g` can invoke a rule
// (the condition of Engine::note_from).
constexpr bool lookaheads_invoke_no_noted_rule(const Program& g) {
  for (std::size_t r = 0; r < g.rule_count; ++r)
    if (rule_kind(static_cast<Rule>(r)) == RuleKind::Normal && lookahead_invokes_rule(g, g.rule_expr[r]))
      return false;
  return true;
}

// Length in bytes of the character that starts at s[i] (i < n): a well-formed
// UTF-8 sequence as a whole, any other byte on its own.
std::uint32_t char_length(const char* s, std::uint32_t i, std::uint32_t n) noexcept;

}  // namespace tovrel::parser::peg
