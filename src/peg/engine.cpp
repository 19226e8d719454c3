// The PEG matcher's state: setup and reuse of its tables, the skip of
// blanks and comments, remembered outcomes and the limits.

#include "engine.h"

#include <algorithm>
#include <cstring>

#include "text/ascii.h"

namespace tovrel::parser::peg {

std::uint32_t char_length(const char* s, std::uint32_t i, std::uint32_t n) noexcept {
  auto b = static_cast<unsigned char>(s[i]);
  std::uint32_t len = b < 0xC2 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF5 ? 4 : 1;
  if (len == 1 || n - i < len) return 1;
  for (std::uint32_t k = 1; k < len; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return len;
}

namespace {

constexpr bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
using text::ascii_lower;

}  // namespace

Engine::Engine(const Program& grammar, std::string_view text, Limits limits, bool record)
    : g_(grammar),
      s_(text.data()),
      n_(static_cast<std::uint32_t>(text.size())),
      record_(record),
      limits_(limits) {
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
  Spare& spare = Engine::spare();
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

void Engine::begin() {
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

void Engine::restart(bool record) {
  pos_ = 0;
  atomic_ = false;
  record_ = record;
  mode_ = Mode::None;
  stop_ = Stop::None;
  stop_offset_ = attempt_ = furthest_ = quiet_below_ = depth_ = noted_ = 0;
  work_ = 0;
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

namespace {

template <class T>
std::size_t table_bytes(const std::vector<T>& v) {
  return v.capacity() * sizeof(T);
}

// Hands `table` on to `spare` unless it is too large to keep, or `spare`
// already holds a larger one (left by an engine of the same thread that
// ended first).
template <class T>
void hand_on(std::vector<T>& table, std::vector<T>& spare) {
  if (table_bytes(table) <= Engine::kMaxSpareTableBytes && table.capacity() > spare.capacity()) table.swap(spare);
}

}  // namespace

Engine::~Engine() {
  Spare& spare = Engine::spare();
  if (offsets_capacity_ * sizeof(AtOffset) <= kMaxSpareTableBytes && offsets_capacity_ > spare.offsets_capacity) {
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

Engine::Spare& Engine::spare() {
  thread_local Spare tables;
  return tables;
}

std::size_t Engine::largest_spare_table() {
  const Spare& s = spare();
  return std::max({s.offsets_capacity * sizeof(AtOffset), table_bytes(s.outcomes), table_bytes(s.live), table_bytes(s.kept),
                   table_bytes(s.copies), table_bytes(s.kept_rules)});
}

bool Engine::run(Rule start, std::uint32_t from) {
  pos_ = from;
  return invoke(start);
}

// WHITESPACE* (COMMENT WHITESPACE*)*, matched directly: the two silent rules
// leave no nodes and are never recorded, so nothing but the position changes.
// Every byte passed over counts as work, and so does the search for the end
// of a block comment that is never closed.
void Engine::skip_slow() {
  std::uint32_t p = pos_;
  for (;;) {
    while (p < n_ && is_space(s_[p])) ++p;
    if (n_ - p >= 2 && s_[p] == '/') {
      if (s_[p + 1] == '/') {
        const void* nl = std::memchr(s_ + p + 2, '\n', n_ - p - 2);
        p = nl ? static_cast<std::uint32_t>(static_cast<const char*>(nl) - s_) + 1 : n_;
        continue;
      }
      if (s_[p + 1] == '*') {
        std::string_view rest(s_ + p + 2, n_ - p - 2);
        std::size_t close = rest.find("*/");
        if (close == std::string_view::npos) {
          work_ += rest.size();
          break;  // not a comment: left in place
        }
        p += 2 + static_cast<std::uint32_t>(close) + 2;
        continue;
      }
    }
    break;
  }
  work_ += p - pos_;
  pos_ = p;
}

bool Engine::stop(Stop why) {
  if (stop_ == Stop::None) {
    stop_ = why;
    stop_offset_ = pos_;
  }
  return false;
}

void Engine::note(std::vector<Rule>& list, Rule rule, std::uint32_t at, std::size_t noted_pos,
                  std::size_t noted_neg) {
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

// Literals and classes, the leaves tried most often.
inline bool Engine::match_leaf(const Expr& e) {
  switch (e.op) {
    case Op::Lit: {
      if (n_ - pos_ < e.b || std::memcmp(s_ + pos_, g_.chars.data() + e.a, e.b) != 0) return false;
      pos_ += e.b;
      return true;
    }
    case Op::LitI: {
      if (n_ - pos_ < e.b) return false;
      const char* lit = g_.chars.data() + e.a;
      for (std::uint32_t k = 0; k < e.b; ++k)
        if (ascii_lower(s_[pos_ + k]) != lit[k]) return false;
      pos_ += e.b;
      return true;
    }
    case Op::Class:
      if (pos_ < n_ && g_.classes[e.a].has(static_cast<unsigned char>(s_[pos_]))) {
        ++pos_;
        return true;
      }
      return false;
    default:
      return false;
  }
}

inline bool Engine::attempt(std::uint16_t id) {
  // An expression that cannot begin with the next byte fails at once. While
  // attempts are recorded, that shortcut is taken only where trying it would
  // record nothing: inside atomic rules or where no rule is invoked.
  const StartInfo& start = g_.start[id];
  if (!start.nullable && (pos_ >= n_ || !start.first.has(static_cast<unsigned char>(s_[pos_]))) &&
      (!record_ || atomic_ || !start.calls_rules || pos_ < quiet_below_))
    return false;
  const Expr& e = g_.exprs[id];
  switch (e.op) {
    case Op::Ref:
      return invoke(static_cast<Rule>(e.a));
    case Op::Lit:
    case Op::LitI:
    case Op::Class:
      return match_leaf(e);
    default:
      return match(id);
  }
}

void Engine::rescue(std::uint32_t n) {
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

int Engine::replay(std::uint32_t index, std::uint32_t at, bool makes_node) {
  Outcome& o = outcomes_[index];
  const bool normal = rule_kind(o.rule) == RuleKind::Normal;
  // A match whose nodes are not at hand, or noted attempts that would count
  // now but were not kept, are matched again.
  if (o.ok && makes_node && normal &&
      (!o.has_nodes || o.in_place || o.group >= copies_.size() || copies_[o.group].generation != o.generation))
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
      nodes_.push(RuleNode{o.rule, at, o.end, nodes_.size() + 1});
    }
  }
  pos_ = o.end;
  return 1;
}

void Engine::keep(std::uint32_t found, Rule rule, bool atomic, std::uint32_t at, bool ok, bool makes_node,
                  std::uint32_t base, std::uint32_t attempt_before, std::size_t positive_before,
                  std::size_t negative_before, std::uint32_t noted) {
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
  if (ok && makes_node && rule_kind(rule) == RuleKind::Normal) {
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
    if (kept_rules_.size() + 2 * kRuleCount <= std::size_t{1024} + 4 * std::size_t{n_}) {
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
std::uint32_t Engine::keep_rules(const std::vector<Rule>& list, std::size_t from) {
  const std::size_t start = kept_rules_.size();
  std::uint64_t seen[(kRuleCount + 63) / 64] = {};
  for (std::size_t i = from; i < list.size(); ++i) {
    const auto r = static_cast<std::size_t>(list[i]);
    if ((seen[r / 64] >> (r % 64)) & 1) continue;
    seen[r / 64] |= std::uint64_t{1} << (r % 64);
    kept_rules_.push_back(list[i]);
  }
  if (kept_rules_.size() - start == 1 && list.size() - from >= 2) kept_rules_.push_back(kept_rules_.back());
  return static_cast<std::uint32_t>(kept_rules_.size() - start);
}

bool Engine::invoke(Rule rule) {
  if (g_.remembered_of[static_cast<std::size_t>(rule)] != 0)
    return remembered(rule, g_.remembered_of[static_cast<std::size_t>(rule)] - 1u,
                      g_.remembered_from_second[static_cast<std::size_t>(rule)], atomic_,
                      [this, rule] { return invoke_rule(rule); });
  return invoke_rule(rule);
}

bool Engine::invoke_rule(Rule rule) {
  if (stop_ != Stop::None) return false;
  if (++work_ > limits_.max_work) return stop(Stop::Work);
  if (depth_ >= limits_.max_depth) return stop(Stop::Depth);

  const RuleKind kind = rule_kind(rule);
  const std::uint32_t at = pos_;
  const bool counted = !atomic_ && kind != RuleKind::SilentAtomic;
  const bool makes_node = counted && mode_ == Mode::None;
  std::size_t noted_pos = 0, noted_neg = 0;
  if (counted && record_ && at == attempt_) {
    noted_pos = positive_.size();
    noted_neg = negative_.size();
  }
  const auto index = nodes_.size();
  if (makes_node) nodes_.push(RuleNode{rule, at, at, 0});

  const bool was_atomic = atomic_;
  if (kind != RuleKind::Normal) atomic_ = true;
  ++depth_;
  const bool ok = attempt(g_.rule_expr[static_cast<std::size_t>(rule)]);
  --depth_;
  atomic_ = was_atomic;

  if (ok) {
    if (makes_node) {
      RuleNode& node = nodes_[index];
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

bool Engine::match(std::uint16_t id) {
  const Expr& e = g_.exprs[id];
  switch (e.op) {
    case Op::Seq: {
      if (g_.word_set_of[id] != 0 && atomic_) return match_word(g_, g_.word_sets[g_.word_set_of[id] - 1]);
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
    case Op::Opt:
      return attempt(e.a) || stop_ == Stop::None;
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
      if (e.op == Op::Not)
        mode_ = saved == Mode::Negative ? Mode::Positive : Mode::Negative;
      else if (saved != Mode::Negative)
        mode_ = Mode::Positive;
      const std::uint32_t start = pos_;
      const bool ok = attempt(e.a);
      pos_ = start;
      mode_ = saved;
      if (stop_ != Stop::None) return false;
      return e.op == Op::Not ? !ok : ok;
    }
    case Op::Lit:
    case Op::LitI:
    case Op::Class:
      return match_leaf(e);
    case Op::Any:
      if (pos_ >= n_) return false;
      pos_ += char_length(s_, pos_, n_);
      return true;
    case Op::Ref:
      return invoke(static_cast<Rule>(e.a));
    case Op::Soi:
      return pos_ == 0;
  }
  return false;
}

}  // namespace tovrel::parser::peg
