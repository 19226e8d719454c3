#pragma once
// The matcher for one grammar, whose rules an enumeration numbers: on the
// state every grammar shares (Engine), the flat rule tree it builds, the
// expected/unexpected rule lists at the attempt offset, the outcomes it
// remembers, and the interpreter of the grammar's table (run()); the code
// generated from the same table (compiled.h) runs on it too. It knows of a
// grammar only what Grammar gives it.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "engine.h"
#include "program.h"
#include "rules.h"

namespace tovrel::parser::peg {

template <class Rule>
class Matcher : public Engine {
 public:
  using Node = TreeNode<Rule>;

  // `record` selects full bookkeeping of the attempted rules; without it the
  // parse is the same but yields no expected/unexpected lists on failure.
  [[gnu::noinline]] Matcher(const Grammar<Rule>& grammar, std::string_view text, Limits limits,
                            bool record);
  [[gnu::noinline]] ~Matcher();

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
  [[gnu::noinline]] void restart(bool record);

  // Matches `start` at offset `from` (normally 0) by interpreting the table;
  // true when it matched. (Compiled runs the same grammar as generated code.)
  bool run(Rule start, std::uint32_t from = 0);

  const NodeBuffer<Node>& nodes() const { return nodes_; }
  std::vector<Node> take_nodes() { return nodes_.take(); }
  const std::vector<Rule>& positive() const { return positive_; }
  const std::vector<Rule>& negative() const { return negative_; }
  std::vector<Rule> take_positive() { return std::move(positive_); }
  std::vector<Rule> take_negative() { return std::move(negative_); }

 private:
  template <auto&, bool>
  friend class Compiled;

  bool attempt(std::uint16_t expr);  // match, unless it cannot begin here
  bool match(std::uint16_t expr);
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

  // Matches remembered rule `rule` of kind `kind` (the `index`-th remembered one) by
  // `match`, which counts the invocation and checks the limits, or replays
  // what it did at this offset before. With `from_second` the outcome is
  // kept only from the second invocation at the offset on, so the rule is
  // matched at most twice there.
  template <class Match>
  [[gnu::always_inline]] bool remembered(Rule rule, RuleKind kind, unsigned index, bool from_second,
                                         bool atomic, Match&& match) {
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
    const bool makes_node = !atomic && kind != RuleKind::SilentAtomic;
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
    keep(found, rule, atomic, at, ok, makes_node, base, attempt_before, positive_before,
         negative_before, noted_inside);
    return ok;
  }
  // 1 or 0: replayed, with that result; -1: cannot be replayed here.
  [[gnu::noinline]] int replay(std::uint32_t outcome, std::uint32_t at, bool makes_node);
  [[gnu::noinline]] void keep(std::uint32_t found, Rule rule, bool atomic, std::uint32_t at,
                              bool ok, bool makes_node, std::uint32_t base,
                              std::uint32_t attempt_before, std::size_t positive_before,
                              std::size_t negative_before, std::uint32_t noted);
  std::uint32_t keep_rules(const std::vector<Rule>& list, std::size_t from);
  // Truncates the node buffer to `n` nodes, first copying the nodes of live
  // outcomes that go, since a replay may follow.
  [[gnu::always_inline]] void discard(std::uint32_t n) {
    if (!live_.empty() && live_.back().made >= n) rescue(n);
    nodes_.truncate(n);
  }
  [[gnu::noinline]] void rescue(std::uint32_t n);
  [[gnu::noinline]] void begin();  // a new parse number, and no outcome kept
  // Notes an attempt of `rule` at `at` in `list`; noted_pos and noted_neg
  // are the sizes of the lists when the rule was invoked at the attempt
  // offset. Most attempts lie before it and change nothing but noted_.
  [[gnu::always_inline]] void record(std::vector<Rule>& list, Rule rule, std::uint32_t at,
                                     std::size_t noted_pos, std::size_t noted_neg) {
    noted_ = std::max(noted_, at + 1);
    if (at >= attempt_) note(list, rule, at, noted_pos, noted_neg);
  }
  [[gnu::noinline]] void note(std::vector<Rule>& list, Rule rule, std::uint32_t at,
                              std::size_t noted_pos, std::size_t noted_neg);

  std::vector<Rule> positive_, negative_;
  NodeBuffer<Node> nodes_;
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
  std::uint32_t parse_ = 0;                         // never 0 while parsing
  AtomicOutcome atomic_outcomes_[kAtomicOutcomes];  // a slot is read only once valid
  std::uint64_t atomic_valid_ = 0;
  std::vector<Outcome> outcomes_;
  std::vector<Live> live_;
  std::vector<Node> kept_;  // copies, with `next` as in the buffer they came from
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
    std::vector<Node> kept;
    std::vector<Kept> copies;
    std::vector<Rule> kept_rules;
  };
  static Spare& spare();
  template <class T>
  static std::size_t table_bytes(const std::vector<T>& v) {
    return v.capacity() * sizeof(T);
  }
  // Hands `table` on to `spare` unless it is too large to keep, or `spare`
  // already holds a larger one (left by an engine of the same thread that
  // ended first).
  template <class T>
  static void hand_on(std::vector<T>& table, std::vector<T>& spare) {
    if (table_bytes(table) <= kMaxSpareTableBytes && table.capacity() > spare.capacity())
      table.swap(spare);
  }
};

template <class Rule>
Matcher<Rule>::Matcher(const Grammar<Rule>& grammar, std::string_view text, Limits limits,
                       bool record)
    : Engine(grammar, text, limits, record) {
  if (record) {
    positive_.reserve(32);
    negative_.reserve(8);
  }
  // Parses of the corpus leave a little over one node per byte; long texts
  // grow the buffer as they need (it is filled when it is reserved, so a text
  // that fails early does not pay for a buffer in proportion to its length).
  nodes_.reserve(64 + std::min<std::size_t>(text.size() + text.size() / 4, std::size_t{1} << 16));
  // Remembered outcomes: clauses and parts, and the few expressions and
  // atoms read twice. The tables come from the thread's last parse, emptied.
  Spare& spare = Matcher::spare();
  offsets_.swap(spare.offsets);
  std::swap(offsets_capacity_, spare.offsets_capacity);
  std::swap(parse_, spare.parse);
  outcomes_.swap(spare.outcomes);
  live_.swap(spare.live);
  kept_.swap(spare.kept);
  copies_.swap(spare.copies);
  kept_rules_.swap(spare.kept_rules);
  const std::size_t offsets = text.size() + 1;
  if (offsets_capacity_ < offsets) {
    offsets_.reset();  // before the next, so that both are never held at once
    offsets_.reset(new AtOffset[offsets]);
    offsets_capacity_ = offsets;
    parse_ = 0;
    std::memset(offsets_.get(), 0, offsets * sizeof(AtOffset));
  }
  begin();
  outcomes_.reserve(16 + std::min<std::size_t>(text.size() / 8, std::size_t{1} << 14));
  live_.reserve(16 + std::min<std::size_t>(text.size() / 16, std::size_t{1} << 12));
}

template <class Rule>
void Matcher<Rule>::begin() {
  // Entries of earlier parses are told apart by their number; when the
  // count wraps, the table is cleared once.
  if (++parse_ == 0) {
    std::memset(offsets_.get(), 0, offsets_capacity_ * sizeof(AtOffset));
    parse_ = 1;
  }
  outcomes_.clear();
  live_.clear();
  kept_.clear();
  copies_.clear();
  kept_rules_.clear();
}

template <class Rule>
void Matcher<Rule>::restart(bool record) {
  reset(record);
  noted_ = 0;
  positive_.clear();
  negative_.clear();
  if (record) {
    positive_.reserve(32);
    negative_.reserve(8);
  }
  nodes_.truncate(0);
  atomic_valid_ = 0;
  begin();
}

template <class Rule>
Matcher<Rule>::~Matcher() {
  Spare& spare = Matcher::spare();
  if (offsets_capacity_ * sizeof(AtOffset) <= kMaxSpareTableBytes &&
      offsets_capacity_ > spare.offsets_capacity) {
    offsets_.swap(spare.offsets);
    std::swap(offsets_capacity_, spare.offsets_capacity);
    std::swap(parse_, spare.parse);
  }
  hand_on(outcomes_, spare.outcomes);
  hand_on(live_, spare.live);
  hand_on(kept_, spare.kept);
  hand_on(copies_, spare.copies);
  hand_on(kept_rules_, spare.kept_rules);
}

template <class Rule>
typename Matcher<Rule>::Spare& Matcher<Rule>::spare() {
  thread_local Spare tables;
  return tables;
}

template <class Rule>
std::size_t Matcher<Rule>::largest_spare_table() {
  const Spare& s = spare();
  return std::max({s.offsets_capacity * sizeof(AtOffset), table_bytes(s.outcomes),
                   table_bytes(s.live), table_bytes(s.kept), table_bytes(s.copies),
                   table_bytes(s.kept_rules)});
}

template <class Rule>
bool Matcher<Rule>::run(Rule start, std::uint32_t from) {
  pos_ = from;
  return invoke(start);
}

template <class Rule>
void Matcher<Rule>::note(std::vector<Rule>& list, Rule rule, std::uint32_t at,
                         std::size_t noted_pos, std::size_t noted_neg) {
  if (at == attempt_) {
    // A single attempt recorded inside this rule at the same offset stands for it;
    // several give way to the rule itself.
    if (positive_.size() + negative_.size() == noted_pos + noted_neg + 1) return;
    positive_.resize(noted_pos);
    negative_.resize(noted_neg);
  } else {
    positive_.clear();
    negative_.clear();
    attempt_ = at;
  }
  list.push_back(rule);
}

template <class Rule>
bool Matcher<Rule>::attempt(std::uint16_t id) {
  // An expression that cannot begin with the next byte fails at once. While
  // attempts are recorded, that shortcut is taken only where trying it would
  // record nothing: inside atomic rules or where no rule is invoked.
  const StartInfo& start = g_.start[id];
  if (!start.nullable && (pos_ >= n_ || !start.first.has(static_cast<unsigned char>(s_[pos_]))) &&
      (!record_ || atomic_ || !start.calls_rules || pos_ < quiet_below_))
    return false;
  const Expr& e = g_.exprs[id];
  switch (e.op) {
    case Op::Ref: return invoke(static_cast<Rule>(e.a));
    case Op::Lit:
    case Op::LitI:
    case Op::Class: return match_leaf(e);
    default: return match(id);
  }
}

template <class Rule>
void Matcher<Rule>::rescue(std::uint32_t n) {
  // Nodes that a stopped parse discards are never replayed.
  const bool keep = stop_ == Stop::None;
  std::uint32_t outer_made = 0, outer_end = 0, outer_kept = 0, outer_group = 0;
  bool outer = false;
  while (!live_.empty() && live_.back().made >= n) {
    const Live l = live_.back();
    live_.pop_back();
    Outcome& o = outcomes_[l.outcome];
    // The outcome may since have been matched again.
    if (!o.in_place || o.made != l.made || o.count != l.count) continue;
    o.in_place = false;
    if (!keep) {
      o.has_nodes = false;
    } else if (outer && l.made >= outer_made && l.made + l.count <= outer_end) {
      // Nodes of an outcome held by one copied before.
      o.kept = outer_kept + (l.made - outer_made);
      o.group = outer_group;
      o.generation = generation_;
    } else if (kept_.size() + l.count <= std::uint64_t{1024} + 4 * std::uint64_t{n_}) {
      if (kept_.empty()) kept_.reserve(256 + n_);
      outer = true;
      outer_made = l.made;
      outer_end = l.made + l.count;
      outer_kept = o.kept = static_cast<std::uint32_t>(kept_.size());
      outer_group = o.group = static_cast<std::uint32_t>(copies_.size());
      o.generation = ++generation_;
      copies_.push_back(Kept{o.kept, generation_});
      kept_.insert(kept_.end(), nodes_.data() + l.made, nodes_.data() + l.made + l.count);
    } else {
      o.has_nodes = false;  // the copies stay in proportion to the text
    }
  }
}

template <class Rule>
int Matcher<Rule>::replay(std::uint32_t index, std::uint32_t at, bool makes_node) {
  Outcome& o = outcomes_[index];
  const bool normal = g_.kind(static_cast<std::size_t>(o.rule)) == RuleKind::Normal;
  // A match whose nodes are not at hand, or noted attempts that would count
  // now but were not kept, are matched again.
  if (o.ok && makes_node && normal &&
      (!o.has_nodes || o.in_place || o.group >= copies_.size() ||
       copies_[o.group].generation != o.generation))
    return -1;
  const bool notes = record_ && o.noted != 0 && o.noted - 1 >= attempt_;
  if (notes && !o.has_rules) return -1;
  const std::uint32_t copied = o.ok && makes_node ? (normal ? o.count : 1) : 0;
  work_ += 1 + (copied + kNodesPerWorkUnit - 1) / kNodesPerWorkUnit;
  if (work_ > limits_.max_work) {
    stop(Stop::Work);
    return 0;
  }
  if (notes) {
    if (o.noted - 1 > attempt_) {
      positive_.clear();
      negative_.clear();
      attempt_ = o.noted - 1;
    }
    const Rule* r = kept_rules_.data() + o.rules;
    positive_.insert(positive_.end(), r, r + o.positive);
    negative_.insert(negative_.end(), r + o.positive, r + o.positive + o.negative);
  }
  noted_ = std::max(noted_, o.noted);
  if (!o.ok) return 0;
  if (makes_node) {
    if (normal) {
      const std::uint32_t made = nodes_.size();
      nodes_.append(kept_.data() + o.kept, o.count, made - o.made);
      // The nodes are in the buffer again, and copied again if discarded.
      // The parse has gone on past the alternative that discarded them, so
      // the latest copy goes with what else it holds.
      if (o.group + 1 == copies_.size()) {
        kept_.resize(copies_.back().start);
        copies_.pop_back();
      }
      o.in_place = true;
      o.made = made;
      live_.push_back(Live{made, o.count, index});
    } else {
      nodes_.push(Node{o.rule, at, o.end, nodes_.size() + 1});
    }
  }
  pos_ = o.end;
  return 1;
}

template <class Rule>
void Matcher<Rule>::keep(std::uint32_t found, Rule rule, bool atomic, std::uint32_t at, bool ok,
                         bool makes_node, std::uint32_t base, std::uint32_t attempt_before,
                         std::size_t positive_before, std::size_t negative_before,
                         std::uint32_t noted) {
  std::uint32_t index = found - 1;
  if (found == 0) {
    index = static_cast<std::uint32_t>(outcomes_.size());
    outcomes_.emplace_back();
    outcomes_[index].next = offsets_[at].head;
    offsets_[at].head = index + 1;
  }
  Outcome& o = outcomes_[index];
  o.rule = rule;
  o.atomic = atomic;
  o.ok = ok;
  o.end = pos_;
  o.has_nodes = o.in_place = false;
  if (ok && makes_node && g_.kind(static_cast<std::size_t>(rule)) == RuleKind::Normal) {
    o.has_nodes = o.in_place = true;
    o.made = base;
    o.count = nodes_.size() - base;
    live_.push_back(Live{base, o.count, index});
  }
  o.noted = noted;
  o.has_rules = false;
  // Attempts noted inside at an offset no earlier than the attempt offset
  // on entry are what a replay must note again: the lists then end with
  // them (they replaced the lists when that offset lay further on).
  if (record_ && noted != 0 && noted - 1 >= attempt_before) {
    const bool same = noted - 1 == attempt_before;
    const std::size_t p0 = same ? positive_before : 0, n0 = same ? negative_before : 0;
    if (kept_rules_.size() + 2 * g_.rule_count <= std::size_t{1024} + 4 * std::size_t{n_}) {
      o.has_rules = true;
      o.rules = static_cast<std::uint32_t>(kept_rules_.size());
      o.positive = keep_rules(positive_, p0);
      o.negative = keep_rules(negative_, n0);
    }
  }
}

// Appends to kept_rules_ the rules of `list` from `from` on, each once, but
// at least two when there were two or more: the error names each rule once,
// and an enclosing rule only asks whether exactly one was noted inside it
// (no rule begins inside a replay, so nothing cuts the lists back into
// them). So rules noted again at each level of a nesting do not pile up.
template <class Rule>
std::uint32_t Matcher<Rule>::keep_rules(const std::vector<Rule>& list, std::size_t from) {
  const std::size_t start = kept_rules_.size();
  std::uint64_t seen[(Program::kMaxRules + 63) / 64] = {};
  for (std::size_t i = from; i < list.size(); ++i) {
    const auto r = static_cast<std::size_t>(list[i]);
    if ((seen[r / 64] >> (r % 64)) & 1) continue;
    seen[r / 64] |= std::uint64_t{1} << (r % 64);
    kept_rules_.push_back(list[i]);
  }
  if (kept_rules_.size() - start == 1 && list.size() - from >= 2)
    kept_rules_.push_back(kept_rules_.back());
  return static_cast<std::uint32_t>(kept_rules_.size() - start);
}

template <class Rule>
bool Matcher<Rule>::invoke(Rule rule) {
  if (g_.remembered_of[static_cast<std::size_t>(rule)] != 0)
    return remembered(rule, g_.kind(static_cast<std::size_t>(rule)),
                      g_.remembered_of[static_cast<std::size_t>(rule)] - 1u,
                      g_.remembered_from_second[static_cast<std::size_t>(rule)], atomic_,
                      [this, rule] { return invoke_rule(rule); });
  return invoke_rule(rule);
}

template <class Rule>
bool Matcher<Rule>::invoke_rule(Rule rule) {
  if (stop_ != Stop::None) return false;
  if (++work_ > limits_.max_work) return stop(Stop::Work);
  if (depth_ >= limits_.max_depth) return stop(Stop::Depth);

  const RuleKind kind = g_.kind(static_cast<std::size_t>(rule));
  const std::uint32_t at = pos_;
  const bool counted = !atomic_ && kind != RuleKind::SilentAtomic;
  const bool makes_node = counted && mode_ == Mode::None;
  std::size_t noted_pos = 0, noted_neg = 0;
  if (counted && record_ && at == attempt_) {
    noted_pos = positive_.size();
    noted_neg = negative_.size();
  }
  const auto index = nodes_.size();
  if (makes_node) nodes_.push(Node{rule, at, at, 0});

  const bool was_atomic = atomic_;
  if (kind != RuleKind::Normal) atomic_ = true;
  ++depth_;
  const bool ok = attempt(g_.rule_expr[static_cast<std::size_t>(rule)]);
  --depth_;
  atomic_ = was_atomic;

  if (ok) {
    if (makes_node) {
      Node& node = nodes_[index];
      node.end = pos_;
      node.next = nodes_.size();
    }
  } else {
    pos_ = at;
    if (makes_node) discard(index);
  }
  if (stop_ != Stop::None) return false;
  if (counted && ok == (mode_ == Mode::Negative) && at > furthest_) furthest_ = at;
  if (counted && record_) {
    if (mode_ == Mode::Negative) {
      if (ok) record(negative_, rule, at, noted_pos, noted_neg);
    } else if (!ok) {
      record(positive_, rule, at, noted_pos, noted_neg);
    }
  }
  return ok;
}

template <class Rule>
bool Matcher<Rule>::match(std::uint16_t id) {
  const Expr& e = g_.exprs[id];
  switch (e.op) {
    case Op::Seq: {
      if (g_.word_set_of[id] != 0 && atomic_)
        return match_word(g_, g_.word_sets[g_.word_set_of[id] - 1]);
      const std::uint16_t* k = g_.kids.data() + e.a;
      const std::uint16_t* const end = k + e.b;
      const std::uint32_t start = pos_;
      const std::uint32_t nodes = nodes_.size();
      if (!attempt(*k)) return false;
      for (++k; k != end; ++k) {
        if (!atomic_ && !g_.exprs[*k].glued) skip();
        if (!attempt(*k)) {
          pos_ = start;
          discard(nodes);
          return false;
        }
      }
      return true;
    }
    case Op::Choice: {
      if (g_.dispatch_of[id] != 0 && (!record_ || atomic_)) {
        // Only the alternatives that can begin with the next byte.
        const Dispatch& d = g_.dispatch[g_.dispatch_of[id] - 1];
        const unsigned b = pos_ < n_ ? static_cast<unsigned char>(s_[pos_]) : 256u;
        const std::uint16_t* k = g_.pool.data() + d.offset[b];
        for (const std::uint16_t* const end = k + d.count[b]; k != end; ++k) {
          if (attempt(*k)) return true;
          if (stop_ != Stop::None) return false;
        }
        return false;
      }
      const std::uint16_t* k = g_.kids.data() + e.a;
      const std::uint16_t* const end = k + e.b;
      for (; k != end; ++k) {
        if (attempt(*k)) return true;
        if (stop_ != Stop::None) return false;
      }
      return false;
    }
    case Op::Opt: return attempt(e.a) || stop_ == Stop::None;
    case Op::Plus:
      if (atomic_ && e.b == kRepeatClass) {
        const CharClass& c = g_.classes[g_.exprs[e.a].a];
        if (pos_ >= n_ || !c.has(static_cast<unsigned char>(s_[pos_]))) return false;
        const std::uint32_t from = pos_;
        while (pos_ < n_ && c.has(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        scanned(pos_ - from);
        return true;
      }
      if (!attempt(e.a)) return false;
      if (atomic_) scanned(1);
      // e+ is e e*: the skip after the first e stays even when no second follows.
      if (!atomic_) skip();
      [[fallthrough]];
    case Op::Star: {
      if (atomic_ && e.b == kRepeatClass) {
        const CharClass& c = g_.classes[g_.exprs[e.a].a];
        const std::uint32_t from = pos_;
        while (pos_ < n_ && c.has(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        scanned(pos_ - from);
        return true;
      }
      if (atomic_ && e.b == kRepeatUntilLit) {
        // A character never contains an ASCII byte (char_length), so the
        // next occurrence of the literal's bytes ends the repetition.
        const Expr& kid = g_.exprs[e.a];
        const Expr& lit = g_.exprs[g_.exprs[g_.kids[kid.a]].a];
        std::size_t at = std::string_view(s_, n_).find(g_.literal(lit), pos_);
        const std::uint32_t to = at == std::string_view::npos ? n_ : static_cast<std::uint32_t>(at);
        scanned(to - pos_);
        pos_ = to;
        return true;
      }
      if (!attempt(e.a)) return stop_ == Stop::None;
      if (atomic_) scanned(1);
      for (;;) {
        const std::uint32_t before = pos_;
        if (!atomic_) skip();
        if (!attempt(e.a)) {
          pos_ = before;
          return stop_ == Stop::None;
        }
        if (atomic_) scanned(1);
        if (pos_ == before) return true;  // an empty repetition would repeat forever
      }
    }
    case Op::Not:
    case Op::And: {
      const Mode saved = mode_;
      if (e.op == Op::Not) mode_ = saved == Mode::Negative ? Mode::Positive : Mode::Negative;
      else if (saved != Mode::Negative) mode_ = Mode::Positive;
      const std::uint32_t start = pos_;
      const bool ok = attempt(e.a);
      pos_ = start;
      mode_ = saved;
      if (stop_ != Stop::None) return false;
      return e.op == Op::Not ? !ok : ok;
    }
    case Op::Lit:
    case Op::LitI:
    case Op::Class: return match_leaf(e);
    case Op::Any:
      if (pos_ >= n_) return false;
      pos_ += char_length(s_, pos_, n_);
      return true;
    case Op::Ref: return invoke(static_cast<Rule>(e.a));
    case Op::Soi: return pos_ == 0;
  }
  return false;
}

}  // namespace tovrel::parser::peg
