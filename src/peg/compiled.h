#pragma once
// The grammar table turned into code: every expression of a constant Grammar
// becomes a function template instantiated for its table index, so the
// operators, literals, classes and start-byte tests are resolved at compile
// time. It runs on the state of a Matcher and behaves exactly like the
// Matcher's table interpreter (Matcher::run), which tests compare it with.

#include <array>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine.h"
#include "matcher.h"
#include "program.h"
#include "text/ascii.h"

namespace tovrel::parser::peg {

// G is a constant Grammar<Rule>.
template <auto& G, bool Record>
class Compiled {
 public:
  using Rule = typename std::remove_cvref_t<decltype(G)>::Rule;
  static_assert(std::is_base_of_v<Grammar<Rule>, std::remove_cvref_t<decltype(G)>>);

  // `engine` must be recording (Engine::recording()) exactly when Record.
  explicit Compiled(Matcher<Rule>& engine) : m(engine) {}

  bool run(Rule start) {
    static constexpr auto kTable = table(std::make_index_sequence<G.rule_count>{});
    m.pos_ = 0;
    return (this->*kTable[static_cast<std::size_t>(start)])();
  }

 private:
  using Node = typename Matcher<Rule>::Node;
  Matcher<Rule>& m;

  template <std::size_t... R>
  static constexpr auto table(std::index_sequence<R...>) {
    return std::array<bool (Compiled::*)(), sizeof...(R)>{&Compiled::invoke<R, false>...};
  }

  static constexpr bool only_literals(const Expr& choice) {
    for (std::uint16_t k = 0; k < choice.b; ++k) {
      Op op = G.exprs[G.kids[choice.a + k]].op;
      if (op != Op::Lit && op != Op::LitI) return false;
    }
    return true;
  }

  // A literal known only at run time (one of a choice's alternatives).
  bool literal(const Expr& e) {
    if (m.n_ - m.pos_ < e.b) return false;
    const char* lit = G.chars.data() + e.a;
    const char* p = m.s_ + m.pos_;
    for (std::uint32_t k = 0; k < e.b; ++k) {
      char c = p[k];
      if (e.op == Op::LitI) c = text::ascii_lower(c);
      if (c != lit[k]) return false;
    }
    m.pos_ += e.b;
    return true;
  }

  // A class as one flag per byte value.
  static constexpr std::array<bool, 256> byte_table(const CharClass& c) {
    std::array<bool, 256> t{};
    for (unsigned b = 0; b < 256; ++b) t[b] = c.has(static_cast<unsigned char>(b));
    return t;
  }

  // Inline at every use: a call costs more than the test.
  [[gnu::always_inline]] bool next_in(const ByteSet& set) const {
    return m.pos_ < m.n_ && set.has(static_cast<unsigned char>(m.s_[m.pos_]));
  }

  // The template parameter A of the matching functions below is true inside
  // an atomic rule: there nothing is skipped, no node is made and no attempt
  // recorded, which the code then knows at compile time.
  template <std::size_t R, bool A>
  bool invoke() {
    // The rule's own matching goes inline into the remembered path as it
    // does for the other rules: a call per invocation of an atom or an
    // expression costs more than the code it would share.
    if constexpr (G.remembered_of[R] != 0)
      return m.remembered(
          static_cast<Rule>(R), G.kind(R), G.remembered_of[R] - 1u, G.remembered_from_second[R],
          A, [this]() __attribute__((always_inline)) { return matched<R, A>(); });
    else return matched<R, A>();
  }

  // After a rule invoked at `at` has been matched: its node (made at
  // `index`) spans what it matched, or, when it failed, the offset goes back
  // and the node with all after it is dropped.
  [[gnu::always_inline]] void close(bool ok, std::uint32_t at, std::uint32_t index,
                                    bool made_node) {
    if (ok) {
      if (made_node) {
        Node& node = m.nodes_[index];
        node.end = m.pos_;
        node.next = m.nodes_.size();
      }
    } else {
      m.pos_ = at;
      if (made_node) m.discard(index);
    }
  }

  template <std::size_t R, bool A>
  [[gnu::always_inline]] bool matched() {
    constexpr Rule rule = static_cast<Rule>(R);
    constexpr RuleKind kind = G.kind(R);
    constexpr std::uint16_t root = G.rule_expr[R];
    if constexpr (!A && G.chained[R]) {
      if (m.stop_ == Stop::None && m.mode_ == Engine::Mode::None && chain_fits<R>())
        return link<R>();
    }
    if (m.stop_ != Stop::None) return false;
    if (++m.work_ > m.limits_.max_work) return m.stop(Stop::Work);
    if (m.depth_ >= m.limits_.max_depth) return m.stop(Stop::Depth);
    const std::uint32_t at = m.pos_;
    constexpr bool counted = kind != RuleKind::SilentAtomic && !A;
    const bool makes_node = counted && m.mode_ == Engine::Mode::None;
    std::size_t noted_pos = 0, noted_neg = 0;
    if constexpr (Record) {
      if (counted && at == m.attempt_) {
        noted_pos = m.positive_.size();
        noted_neg = m.negative_.size();
      }
    }
    const auto index = m.nodes_.size();
    if (makes_node) m.nodes_.push(Node{rule, at, at, 0});
    ++m.depth_;
    const bool ok = attempt < root, A || kind != RuleKind::Normal > ();
    --m.depth_;
    close(ok, at, index, makes_node);
    if (m.stop_ != Stop::None) return false;
    if constexpr (counted) {
      // A failure, or a match inside a negative lookahead, is noted.
      if (ok == (m.mode_ == Engine::Mode::Negative)) {
        if constexpr (Record) {
          m.record(ok ? m.negative_ : m.positive_, rule, at, noted_pos, noted_neg);
        } else if (at > m.furthest_) {
          m.furthest_ = at;
        }
      }
    }
    return ok;
  }

  // Chains (Program::chain), outside lookaheads and atomic rules, recording
  // or not. Each link is matched as matched() would, except that the limits
  // are checked once for the links from the one invoked to the last, and
  // again after items before a link's head (which may skip or invoke
  // rules): where their invocations fit, none of them can stop the parse.

  // The index, in the sequence of chain rule r, of the item invoking the next.
  static constexpr std::uint16_t chain_head(std::size_t r) {
    const Expr& e = G.exprs[G.rule_expr[r]];
    if (e.op != Op::Seq || G.kind(r) != RuleKind::Normal || G.remembered_of[r] != 0)
      throw "a link of a chain is a normal rule's sequence";
    for (std::uint16_t k = 0; k < e.b; ++k) {
      const std::uint16_t kid = G.kids[e.a + k];
      if (G.exprs[kid].op == Op::Ref) return k;
      if (!G.start[kid].nullable) throw "only optional items precede the next link of a chain";
    }
    throw "a link of a chain invokes the next";
  }
  static constexpr std::uint64_t chain_length(std::size_t r) {
    std::uint64_t n = 0;
    for (; G.chained[r]; ++n) r = G.exprs[G.kids[G.exprs[G.rule_expr[r]].a + chain_head(r)]].a;
    return n;
  }
  template <std::size_t R>
  [[gnu::always_inline]] bool chain_fits() const {
    constexpr std::uint64_t n = chain_length(R);
    // The skip and the scans inside atomic rules count work without a check.
    return m.work_ <= m.limits_.max_work && n <= m.limits_.max_work - m.work_ &&
           n <= std::uint64_t{m.limits_.max_depth} - m.depth_;
  }

  template <std::size_t R>
  [[gnu::always_inline]] bool link() {
    const std::uint32_t at = m.pos_;
    const std::uint32_t index = m.nodes_.size();
    std::size_t noted_pos = 0, noted_neg = 0;
    if constexpr (Record) {
      if (at == m.attempt_) {
        noted_pos = m.positive_.size();
        noted_neg = m.negative_.size();
      }
    }
    ++m.work_;
    m.nodes_.push(Node{static_cast<Rule>(R), at, at, 0});
    ++m.depth_;
    const bool ok = link_items<R, 0>();
    --m.depth_;
    close(ok, at, index, true);
    if (m.stop_ != Stop::None) return false;
    if (!ok) {  // a failure is noted
      if constexpr (Record) {
        m.record(m.positive_, static_cast<Rule>(R), at, noted_pos, noted_neg);
      } else if (at > m.furthest_) {
        m.furthest_ = at;
      }
    }
    return ok;
  }

  // Items K on of the sequence of link R, as match() and seq_rest() would.
  template <std::size_t R, std::uint16_t K>
  [[gnu::always_inline]] bool link_items() {
    constexpr std::uint16_t root = G.rule_expr[R];
    constexpr std::uint16_t head = chain_head(R);
    constexpr std::uint16_t kid = G.kids[G.exprs[root].a + K];
    if constexpr (K > 0 && !G.exprs[kid].glued) m.skip();
    if constexpr (K < head) {
      return attempt<kid, false>() && link_items<R, K + 1>();
    } else {
      constexpr std::size_t next = G.exprs[kid].a;
      if constexpr (G.chained[next]) {
        static constexpr StartInfo start = G.start[kid];
        if constexpr (!start.nullable) {
          // As attempt() would: while recording, only below the offset
          // from which attempts are noted.
          if (!next_in(start.first) && (!Record || m.pos_ < m.quiet_below_)) return false;
        }
        bool ok;
        // Items before the head that invoke rules may have stopped the
        // parse, and they or the skips between them used up work that the
        // check was made without.
        if constexpr (head > 0) {
          if (m.stop_ != Stop::None) return false;
          ok = chain_fits<next>() ? link<next>() : matched<next, false>();
        } else {
          ok = link<next>();
        }
        if (!ok) return false;
      } else {
        if (!attempt<kid, false>()) return false;
      }
      return seq_rest<root, K + 1, false>();
    }
  }

  // Matches expression Id unless it cannot begin at the next byte (with the
  // same restriction as Engine::attempt while attempts are recorded).
  template <std::uint16_t Id, bool A>
  [[gnu::always_inline]] bool attempt() {
    static constexpr StartInfo start = G.start[Id];
    if constexpr (!start.nullable) {
      if (!next_in(start.first)) {
        if constexpr (!Record || !start.calls_rules || A) return false;
        else if (m.pos_ < m.quiet_below_) return false;
      }
    }
    return match<Id, A>();
  }

  template <std::uint16_t Id, std::uint16_t K, bool A>
  [[gnu::always_inline]] bool seq_rest() {
    constexpr Expr e = G.exprs[Id];
    if constexpr (K == e.b) {
      return true;
    } else {
      constexpr std::uint16_t kid = G.kids[e.a + K];
      if constexpr (!G.exprs[kid].glued && !A) m.skip();
      return attempt<kid, A>() && seq_rest<Id, K + 1, A>();
    }
  }

  template <std::uint16_t Id, std::uint16_t K, bool A>
  bool choice_from() {
    constexpr Expr e = G.exprs[Id];
    if constexpr (K == e.b) {
      return false;
    } else {
      if (attempt<G.kids[e.a + K], A>()) return true;
      if (m.stop_ != Stop::None) return false;
      return choice_from<Id, K + 1, A>();
    }
  }

  // For a choice of up to 64 alternatives: per next byte (256 for the end of
  // the text), the alternatives that can begin there, one bit each.
  template <std::uint16_t Id>
  static constexpr std::array<std::uint64_t, 257> alternatives_by_byte() {
    constexpr Expr e = G.exprs[Id];
    std::array<std::uint64_t, 257> by{};
    for (unsigned b = 0; b < 257; ++b)
      for (std::uint16_t k = 0; k < e.b; ++k) {
        const StartInfo& si = G.start[G.kids[e.a + k]];
        if (si.nullable || (b < 256 && si.first.has(static_cast<unsigned char>(b))))
          by[b] |= std::uint64_t{1} << k;
      }
    return by;
  }

  // The alternatives of choice Id from the K-th on among those in `can`; the
  // others would fail their start test in attempt().
  template <std::uint16_t Id, std::uint16_t K, bool A>
  bool choice_among(std::uint64_t can) {
    constexpr Expr e = G.exprs[Id];
    if constexpr (K == e.b) {
      return false;
    } else {
      if ((can >> K) & 1) {
        if (match<G.kids[e.a + K], A>()) return true;
        if (m.stop_ != Stop::None) return false;
      }
      return choice_among<Id, K + 1, A>(can);
    }
  }

  template <std::uint16_t Id, bool A>
  [[gnu::always_inline]] bool match() {
    constexpr Expr e = G.exprs[Id];
    if constexpr (e.op == Op::Seq) {
      if constexpr (G.word_set_of[Id] != 0 && A) {
        return m.match_word(G, G.word_sets[G.word_set_of[Id] - 1]);
      } else {
        const std::uint32_t start = m.pos_;
        // Inside an atomic rule no node is made, so none is discarded.
        const std::uint32_t nodes = A ? 0 : m.nodes_.size();
        if (!attempt<G.kids[e.a], A>()) return false;
        if (seq_rest<Id, 1, A>()) return true;
        m.pos_ = start;
        if constexpr (!A) m.discard(nodes);
        return false;
      }
    } else if constexpr (e.op == Op::Choice) {
      if constexpr (G.dispatch_of[Id] != 0 && only_literals(e)) {
        // A list of words: only those that begin with the next byte are compared.
        const Dispatch& d = G.dispatch[G.dispatch_of[Id] - 1];
        const unsigned b = m.pos_ < m.n_ ? static_cast<unsigned char>(m.s_[m.pos_]) : 256u;
        const std::uint16_t* k = G.pool.data() + d.offset[b];
        for (const std::uint16_t* const end = k + d.count[b]; k != end; ++k)
          if (literal(G.exprs[*k])) return true;
        return false;
      } else if constexpr (e.b >= 3 && e.b <= 64) {
        // Where attempt() skips every alternative that cannot begin with the
        // next byte, test them all at once.
        if constexpr (Record && !A) {
          if (m.pos_ >= m.quiet_below_) return choice_from<Id, 0, A>();
        }
        static constexpr auto by_byte = alternatives_by_byte<Id>();
        const unsigned b = m.pos_ < m.n_ ? static_cast<unsigned char>(m.s_[m.pos_]) : 256u;
        return choice_among<Id, 0, A>(by_byte[b]);
      } else {
        return choice_from<Id, 0, A>();
      }
    } else if constexpr (e.op == Op::Opt) {
      return attempt<e.a, A>() || m.stop_ == Stop::None;
    } else if constexpr (e.op == Op::Star || e.op == Op::Plus) {
      if constexpr (e.b == kRepeatClass && A) {
        {
          static constexpr auto in = byte_table(G.classes[G.exprs[e.a].a]);
          const char* const s = m.s_;
          const std::uint32_t n = m.n_;
          std::uint32_t p = m.pos_;
          if constexpr (e.op == Op::Plus) {
            if (p >= n || !in[static_cast<unsigned char>(s[p])]) return false;
          }
          while (p < n && in[static_cast<unsigned char>(s[p])]) ++p;
          m.scanned(p - m.pos_);
          m.pos_ = p;
          return true;
        }
      }
      if constexpr (e.op == Op::Star && e.b == kRepeatUntilLit && A) {
        {
          constexpr Expr kid = G.exprs[e.a];
          constexpr Expr lit = G.exprs[G.exprs[G.kids[kid.a]].a];
          std::size_t found = std::string_view(m.s_, m.n_).find(G.literal(lit), m.pos_);
          const std::uint32_t to =
              found == std::string_view::npos ? m.n_ : static_cast<std::uint32_t>(found);
          m.scanned(to - m.pos_);
          m.pos_ = to;
          return true;
        }
      }
      if constexpr (e.op == Op::Plus) {
        if (!attempt<e.a, A>()) return false;
        // e+ is e e*: the skip after the first e stays even when no second follows.
        if constexpr (!A) m.skip();
        if constexpr (A) m.scanned(1);
      }
      if (!attempt<e.a, A>()) return m.stop_ == Stop::None;
      if constexpr (A) m.scanned(1);
      for (;;) {
        const std::uint32_t before = m.pos_;
        if constexpr (!A) m.skip();
        if (!attempt<e.a, A>()) {
          m.pos_ = before;
          return m.stop_ == Stop::None;
        }
        if constexpr (A) m.scanned(1);
        if (m.pos_ == before) return true;  // an empty repetition would repeat forever
      }
    } else if constexpr ((e.op == Op::Not || e.op == Op::And) && A) {
      // Inside an atomic rule the mode of a lookahead changes nothing.
      const std::uint32_t start = m.pos_;
      const bool ok = attempt<e.a, A>();
      m.pos_ = start;
      if (m.stop_ != Stop::None) return false;
      return e.op == Op::Not ? !ok : ok;
    } else if constexpr (e.op == Op::Not || e.op == Op::And) {
      const Engine::Mode saved = m.mode_;
      if constexpr (e.op == Op::Not)
        m.mode_ = saved == Engine::Mode::Negative ? Engine::Mode::Positive : Engine::Mode::Negative;
      else if (saved != Engine::Mode::Negative) m.mode_ = Engine::Mode::Positive;
      const std::uint32_t start = m.pos_;
      const bool ok = attempt<e.a, A>();
      m.pos_ = start;
      m.mode_ = saved;
      if (m.stop_ != Stop::None) return false;
      return e.op == Op::Not ? !ok : ok;
    } else if constexpr (e.op == Op::Lit || e.op == Op::LitI) {
      static constexpr std::string_view lit = G.literal(e);
      if (m.n_ - m.pos_ < lit.size()) return false;
      const char* p = m.s_ + m.pos_;
      for (std::size_t k = 0; k < lit.size(); ++k) {
        char c = p[k];
        if constexpr (e.op == Op::LitI) c = text::ascii_lower(c);
        if (c != lit[k]) return false;
      }
      m.pos_ += static_cast<std::uint32_t>(lit.size());
      return true;
    } else if constexpr (e.op == Op::Class) {
      static constexpr CharClass c = G.classes[e.a];
      if (m.pos_ < m.n_ && c.has(static_cast<unsigned char>(m.s_[m.pos_]))) {
        ++m.pos_;
        return true;
      }
      return false;
    } else if constexpr (e.op == Op::Any) {
      if (m.pos_ >= m.n_) return false;
      m.pos_ += char_length(m.s_, m.pos_, m.n_);
      return true;
    } else if constexpr (e.op == Op::Ref) {
      return invoke<e.a, A>();
    } else {
      static_assert(e.op == Op::Soi);
      return m.pos_ == 0;
    }
  }
};

}  // namespace tovrel::parser::peg
