#pragma once
// A PEG grammar compiled into a flat table of expression nodes, and the
// compiler that builds the table from rule expressions written in the grammar
// notation (see Compiler below), one per rule with its name and kind. The
// compiler runs at compile time; a malformed expression or a reference to an
// unknown rule stops compilation. A grammar is given to the engine as such a
// table together with the enumeration that numbers its rules (Grammar). The
// engine knows no grammar of its own: nothing in this folder includes the
// grammar, the parser or the syntax tree.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "rules.h"
#include "text/ascii.h"
#include "text/skip.h"

namespace tovrel::parser::peg {

enum class Op : std::uint8_t {
  Seq,     // kids [a, a + b)
  Choice,  // kids [a, a + b)
  Opt,     // child a
  Star,    // child a; b: a faster equivalent form, see RepeatForm
  Plus,    // child a; b as for Star
  Not,     // child a
  And,     // child a
  Lit,     // bytes [a, a + b) of the literal pool
  LitI,    // same, matched ASCII-case-insensitively (stored lower-case)
  Class,   // character class a
  Any,     // any one character
  Ref,     // rule a
  Soi,     // start of text
};

// Repetitions that reduce to a plain loop over bytes when nothing is skipped
// between the repetitions (inside atomic rules).
enum RepeatForm : std::uint16_t {
  kRepeatAny = 0,
  kRepeatClass = 1,     // [class]*: a run of class members
  kRepeatUntilLit = 2,  // (!"lit" .)*: everything up to the next "lit"
};

struct Expr {
  Op op = Op::Seq;
  bool glued = false;  // as a sequence item: no skip before it
  std::uint16_t a = 0;
  std::uint16_t b = 0;
};

// A character class over ASCII code points (the only ones the notation takes).
struct CharClass {
  std::uint64_t bits[2] = {0, 0};
  constexpr void add(unsigned c) { bits[c >> 6] |= std::uint64_t{1} << (c & 63); }
  constexpr bool has(unsigned char c) const {
    return c < 128 && ((bits[c >> 6] >> (c & 63)) & 1) != 0;
  }
};

// A set of byte values: the bytes an expression can begin with.
struct ByteSet {
  std::uint64_t w[4] = {0, 0, 0, 0};
  constexpr void add(unsigned c) { w[c >> 6] |= std::uint64_t{1} << (c & 63); }
  [[gnu::always_inline]] constexpr bool has(unsigned char c) const {
    return ((w[c >> 6] >> (c & 63)) & 1) != 0;
  }
  constexpr bool merge(const ByteSet& o) {
    bool changed = false;
    for (int k = 0; k < 4; ++k) {
      std::uint64_t v = w[k] | o.w[k];
      changed |= v != w[k];
      w[k] = v;
    }
    return changed;
  }
};

// What the matcher may assume about an expression before trying it: when it
// is not nullable, it can only match where the next byte is in `first`.
// `calls_rules` marks expressions that invoke a rule somewhere inside (not
// counting through the invoked rules); skipping such an expression unmatched
// would hide its failed invocations from the recorded attempts.
struct StartInfo {
  ByteSet first;
  bool nullable = false;
  bool calls_rules = false;
};

// For a choice of several literals: per next byte (256 = end of text), the
// alternatives that can begin there, in their written order.
struct Dispatch {
  std::array<std::uint16_t, 257> offset{};
  std::array<std::uint8_t, 257> count{};
};

// A sequence ("w1"i / "w2"i / ...) ![class] whose words consist of class
// members, inside atomic rules: it matches exactly where the maximal run of
// class bytes is one of the words that the ordered choice can end on (a word
// after an earlier word that is its prefix can never be the choice's match).
// `words` lists, per next byte, those words; all have the run's bytes in the
// class.
struct WordSet {
  Dispatch words;
  std::array<bool, 256> in{};  // the class of the lookahead, per byte value
  // Per first byte, bit L set where one of its words has L bytes (L < 64;
  // longer words set bit 63, which then admits every length from 63 on).
  std::array<std::uint64_t, 256> lengths{};
};

struct Program {
  static constexpr std::size_t kMaxWordSets = 4;
  static constexpr std::size_t kMaxRemembered = 16;  // two bits each in a 32-bit word
  static constexpr std::size_t kMaxDispatch = 24;
  static constexpr std::size_t kMaxPool = 8192;
  static constexpr std::size_t kMaxExprs = 1200;
  static constexpr std::size_t kMaxKids = 1200;
  static constexpr std::size_t kMaxChars = 1024;
  static constexpr std::size_t kMaxClasses = 32;
  static constexpr std::size_t kMaxRules = 256;

  std::array<Expr, kMaxExprs> exprs{};
  std::array<std::uint16_t, kMaxKids> kids{};
  std::array<char, kMaxChars> chars{};
  std::array<CharClass, kMaxClasses> classes{};
  std::array<std::uint16_t, kMaxRules> rule_expr{};
  std::array<RuleKind, kMaxRules> kinds{};
  std::array<StartInfo, kMaxExprs> start{};
  std::array<std::uint8_t, kMaxExprs> dispatch_of{};  // 1 + index into dispatch, 0 for none
  std::array<Dispatch, kMaxDispatch> dispatch{};
  std::array<std::uint16_t, kMaxPool> pool{};
  std::array<std::uint8_t, kMaxExprs> word_set_of{};  // 1 + index into word_sets, 0 for none
  std::array<WordSet, kMaxWordSets> word_sets{};
  // 1 + index among the remembered rules, 0 for none (see remember()).
  std::array<std::uint8_t, kMaxRules> remembered_of{};
  std::array<bool, kMaxRules> remembered_from_second{};
  // Rules of chains that the generated matcher runs as one (see chain()).
  std::array<bool, kMaxRules> chained{};
  std::size_t dispatch_count = 0, pool_count = 0, word_set_count = 0, remembered_count = 0;
  std::size_t expr_count = 0, kid_count = 0, char_count = 0, class_count = 0, rule_count = 0;

  constexpr const Expr& expr(std::uint16_t i) const { return exprs[i]; }
  constexpr RuleKind kind(std::size_t rule) const { return kinds[rule]; }
  // Marks rule `rule` as one whose outcome at an offset the matcher keeps for
  // the rest of the parse, to replay when the rule is invoked there again
  // (rules that alternatives try again at the same offset): the same result,
  // nodes and noted attempts, for the work of the invocation and the nodes it
  // copies. So each is matched once per offset, however the text nests.
  // With `from_second`, an outcome is kept only from the second invocation
  // at an offset on: for rules mostly invoked once per offset, matching
  // twice there costs less than keeping every outcome.
  constexpr void remember(std::size_t rule, bool from_second = false) {
    if (rule >= rule_count || remembered_count == kMaxRemembered) throw "cannot remember the rule";
    if (remembered_of[rule] == 0)
      remembered_of[rule] = static_cast<std::uint8_t>(++remembered_count);
    remembered_from_second[rule] = from_second;
  }
  // Marks rule `rule` as a link of a chain: a normal rule whose expression is
  // a sequence that begins, after optional items only, with the rule of the
  // next link (or, for the last, with any other rule). Without recording,
  // the generated matcher runs a chain's links from the one invoked down to
  // the last with the checks of the limits made once for all of them;
  // nothing observable changes.
  constexpr void chain(std::size_t rule) {
    if (rule >= rule_count) throw "cannot chain the rule";
    chained[rule] = true;
  }
  constexpr std::string_view literal(const Expr& e) const { return {chars.data() + e.a, e.b}; }
  constexpr std::span<const std::uint16_t> children(const Expr& e) const {
    return {kids.data() + e.a, e.b};
  }
};

namespace detail {

using text::ascii_lower;
constexpr bool name_start(char c) { return text::is_alpha(c) || c == '_'; }
constexpr bool name_char(char c) { return text::is_word_byte(c); }

// A recursive-descent reader of the notation:
//   choice := seq ("/" seq)*          seq := item+
//   item   := "~"? ("!" / "&")? primary ("?" / "*" / "+")*
//   primary := "(" choice ")" / literal "i"? / class / "." / name
// "text"i matches ASCII-case-insensitively, [a-z_] is a class of ASCII
// characters, "." any one character, SOI the start of the text, and a name
// another rule. In normal rules the matcher skips blanks and comments
// (Engine::skip) between the items of a sequence and before each further
// repetition, except before an item marked "~".
class Compiler {
 public:
  constexpr Compiler(Program& p, std::span<const std::string_view> names) : p_(p), names_(names) {}

  constexpr std::uint16_t compile(std::string_view text) {
    s_ = text;
    i_ = 0;
    std::uint16_t e = choice();
    space();
    if (i_ != s_.size()) fail("unexpected text in a rule expression");
    return e;
  }

 private:
  Program& p_;
  std::span<const std::string_view> names_;
  std::string_view s_;
  std::size_t i_ = 0;

  // Reached only for a malformed grammar, which makes the constant evaluation fail.
  static constexpr void fail(const char* why) {
    if (why != nullptr) throw why;
  }

  constexpr void space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\t')) ++i_;
  }
  constexpr bool peek(char c) {
    space();
    return i_ < s_.size() && s_[i_] == c;
  }
  constexpr std::uint16_t add(Expr e) {
    if (p_.expr_count == Program::kMaxExprs) fail("grammar table full");
    p_.exprs[p_.expr_count] = e;
    return static_cast<std::uint16_t>(p_.expr_count++);
  }
  constexpr std::uint16_t group(Op op, const std::uint16_t* items, std::size_t n) {
    if (p_.kid_count + n > Program::kMaxKids) fail("grammar table full");
    auto first = static_cast<std::uint16_t>(p_.kid_count);
    for (std::size_t k = 0; k < n; ++k) p_.kids[p_.kid_count++] = items[k];
    return add({op, false, first, static_cast<std::uint16_t>(n)});
  }
  constexpr bool at_item_start() {
    space();
    if (i_ >= s_.size()) return false;
    char c = s_[i_];
    return c == '(' || c == '"' || c == '[' || c == '.' || c == '!' || c == '&' || c == '~' ||
           name_start(c);
  }

  constexpr std::uint16_t choice() {
    std::uint16_t alts[64];
    std::size_t n = 0;
    alts[n++] = sequence();
    while (peek('/')) {
      ++i_;
      if (n == 64) fail("too many alternatives");
      alts[n++] = sequence();
    }
    return n == 1 ? alts[0] : group(Op::Choice, alts, n);
  }

  constexpr std::uint16_t sequence() {
    std::uint16_t items[64];
    std::size_t n = 0;
    while (at_item_start()) {
      if (n == 64) fail("too many items in a sequence");
      items[n++] = item();
    }
    if (n == 0) fail("empty sequence");
    return n == 1 ? items[0] : group(Op::Seq, items, n);
  }

  constexpr std::uint16_t item() {
    bool glued = false;
    if (peek('~')) {
      ++i_;
      glued = true;
    }
    Op prefix = Op::Seq;
    if (peek('!')) {
      ++i_;
      prefix = Op::Not;
    } else if (peek('&')) {
      ++i_;
      prefix = Op::And;
    }
    std::uint16_t e = primary();
    for (;;) {
      space();
      if (i_ >= s_.size()) break;
      char c = s_[i_];
      Op op = c == '?' ? Op::Opt : c == '*' ? Op::Star : c == '+' ? Op::Plus : Op::Seq;
      if (op == Op::Seq) break;
      ++i_;
      e = add({op, false, e, 0});
    }
    if (prefix != Op::Seq) e = add({prefix, false, e, 0});
    if (glued) p_.exprs[e].glued = true;
    return e;
  }

  constexpr char escaped() {
    if (i_ >= s_.size()) fail("unterminated escape");
    char c = s_[i_++];
    switch (c) {
      case 'n': return '\n';
      case 'r': return '\r';
      case 't': return '\t';
      case '"': return '"';
      case '\\': return '\\';
      case ']': return ']';
      case '-': return '-';
      default: fail("unknown escape"); return 0;
    }
  }

  constexpr std::uint16_t primary() {
    space();
    if (i_ >= s_.size()) {
      fail("expression expected");
      return 0;
    }
    char c = s_[i_];
    if (c == '(') {
      ++i_;
      std::uint16_t e = choice();
      if (!peek(')')) fail("missing )");
      ++i_;
      return e;
    }
    if (c == '"') {
      ++i_;
      auto first = static_cast<std::uint16_t>(p_.char_count);
      for (;;) {
        if (i_ >= s_.size()) fail("unterminated literal");
        char ch = s_[i_++];
        if (ch == '"') break;
        if (ch == '\\') ch = escaped();
        if (static_cast<unsigned char>(ch) >= 128) fail("literals are ASCII");
        if (p_.char_count == Program::kMaxChars) fail("literal pool full");
        p_.chars[p_.char_count++] = ch;
      }
      auto len = static_cast<std::uint16_t>(p_.char_count - first);
      if (len == 0) fail("empty literal");
      Op op = Op::Lit;
      if (i_ < s_.size() && s_[i_] == 'i') {
        ++i_;
        op = Op::LitI;
        for (std::size_t k = first; k < p_.char_count; ++k) p_.chars[k] = ascii_lower(p_.chars[k]);
      }
      return add({op, false, first, len});
    }
    if (c == '[') {
      ++i_;
      if (p_.class_count == Program::kMaxClasses) fail("too many classes");
      CharClass cls;
      bool any = false;
      for (;;) {
        if (i_ >= s_.size()) fail("unterminated class");
        char lo = s_[i_++];
        if (lo == ']') break;
        if (lo == '\\') lo = escaped();
        char hi = lo;
        if (i_ + 1 < s_.size() && s_[i_] == '-' && s_[i_ + 1] != ']') {
          ++i_;
          hi = s_[i_++];
          if (hi == '\\') hi = escaped();
        }
        auto l = static_cast<unsigned char>(lo), h = static_cast<unsigned char>(hi);
        if (l > h || h >= 128) fail("bad class range");
        for (unsigned k = l; k <= h; ++k) cls.add(k);
        any = true;
      }
      if (!any) fail("empty class");
      p_.classes[p_.class_count] = cls;
      return add({Op::Class, false, static_cast<std::uint16_t>(p_.class_count++), 0});
    }
    if (c == '.') {
      ++i_;
      return add({Op::Any, false, 0, 0});
    }
    if (name_start(c)) {
      std::size_t b = i_;
      while (i_ < s_.size() && name_char(s_[i_])) ++i_;
      std::string_view name = s_.substr(b, i_ - b);
      if (name == "SOI") return add({Op::Soi, false, 0, 0});
      for (std::size_t r = 0; r < names_.size(); ++r)
        if (names_[r] == name) return add({Op::Ref, false, static_cast<std::uint16_t>(r), 0});
      fail("reference to an unknown rule");
    }
    fail("expression expected");
    return 0;
  }
};

}  // namespace detail

namespace detail {

// Computes StartInfo of expression `id` from its children and the current
// approximation for the rules it references; returns whether anything grew.
// `skip` holds the bytes the implicit skip may begin with: an item after a
// nullable one may follow whitespace or a comment.
constexpr bool analyse(Program& p, std::uint16_t id, const ByteSet& skip) {
  const Expr& e = p.exprs[id];
  StartInfo info;
  bool changed = false;
  switch (e.op) {
    case Op::Seq: {
      info.nullable = true;
      for (std::uint16_t k = 0; k < e.b; ++k) {
        std::uint16_t kid = p.kids[e.a + k];
        changed |= analyse(p, kid, skip);
        info.calls_rules |= p.start[kid].calls_rules;
        if (info.nullable) {
          if (k > 0) info.first.merge(skip);
          info.first.merge(p.start[kid].first);
          info.nullable = p.start[kid].nullable;
        }
      }
      break;
    }
    case Op::Choice:
      for (std::uint16_t k = 0; k < e.b; ++k) {
        std::uint16_t kid = p.kids[e.a + k];
        changed |= analyse(p, kid, skip);
        info.calls_rules |= p.start[kid].calls_rules;
        info.first.merge(p.start[kid].first);
        info.nullable |= p.start[kid].nullable;
      }
      break;
    case Op::Opt:
    case Op::Star:
    case Op::Plus:
      changed |= analyse(p, e.a, skip);
      info = p.start[e.a];
      info.nullable = e.op != Op::Plus || p.start[e.a].nullable;
      break;
    case Op::Not:
    case Op::And:
      changed |= analyse(p, e.a, skip);
      info.calls_rules = p.start[e.a].calls_rules;
      info.nullable = true;
      break;
    case Op::Lit: info.first.add(static_cast<unsigned char>(p.chars[e.a])); break;
    case Op::LitI: {
      char c = p.chars[e.a];
      info.first.add(static_cast<unsigned char>(c));
      if (text::is_alpha(c)) info.first.add(static_cast<unsigned char>(text::ascii_upper(c)));
      break;
    }
    case Op::Class:
      info.first.w[0] = p.classes[e.a].bits[0];
      info.first.w[1] = p.classes[e.a].bits[1];
      break;
    case Op::Any:
      for (auto& word : info.first.w) word = ~std::uint64_t{0};
      break;
    case Op::Ref:
      info = p.start[p.rule_expr[e.a]];
      info.calls_rules = true;
      break;
    case Op::Soi: info.nullable = true; break;
  }
  StartInfo& old = p.start[id];
  changed |= old.first.merge(info.first);
  if (info.nullable && !old.nullable) old.nullable = changed = true;
  if (info.calls_rules && !old.calls_rules) old.calls_rules = changed = true;
  return changed;
}

}  // namespace detail

// Compiles one expression per rule; rule i is named names[i], of kind
// kinds[i], and its expression is exprs[i].
constexpr Program compile(std::span<const std::string_view> names, std::span<const RuleKind> kinds,
                          std::span<const std::string_view> exprs) {
  Program p;
  if (names.size() != exprs.size() || kinds.size() != exprs.size() ||
      names.size() > Program::kMaxRules)
    throw "rule count";
  detail::Compiler c(p, names);
  for (std::size_t r = 0; r < exprs.size(); ++r) {
    p.rule_expr[r] = c.compile(exprs[r]);
    p.kinds[r] = kinds[r];
  }
  p.rule_count = exprs.size();
  // Start information grows monotonically to its fixed point over the
  // mutually recursive rules.
  ByteSet skip;
  for (unsigned ch = 0; ch < 64; ++ch)
    if ((text::kSkipStartBits >> ch) & 1) skip.add(ch);
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t r = p.rule_count; r-- > 0;)
      changed |= detail::analyse(p, p.rule_expr[r], skip);
  }
  for (std::size_t id = 0; id < p.expr_count; ++id) {
    Expr& e = p.exprs[id];
    if (e.op != Op::Star && e.op != Op::Plus) continue;
    const Expr& kid = p.exprs[e.a];
    if (kid.op == Op::Class) e.b = kRepeatClass;
    if (e.op == Op::Star && kid.op == Op::Seq && kid.b == 2) {
      const Expr& no = p.exprs[p.kids[kid.a]];
      const Expr& any = p.exprs[p.kids[kid.a + 1]];
      if (no.op == Op::Not && p.exprs[no.a].op == Op::Lit && any.op == Op::Any && !any.glued)
        e.b = kRepeatUntilLit;
    }
  }
  for (std::size_t id = 0; id < p.expr_count; ++id) {
    const Expr& e = p.exprs[id];
    if (e.op != Op::Choice || e.b < 3 || p.dispatch_count == Program::kMaxDispatch) continue;
    bool words = true;
    for (std::uint16_t k = 0; k < e.b; ++k) {
      const Op op = p.exprs[p.kids[e.a + k]].op;
      words = words && (op == Op::Lit || op == Op::LitI);
    }
    if (!words) continue;
    Dispatch& d = p.dispatch[p.dispatch_count];
    for (unsigned b = 0; b < 257; ++b) {
      d.offset[b] = static_cast<std::uint16_t>(p.pool_count);
      for (std::uint16_t k = 0; k < e.b; ++k) {
        std::uint16_t kid = p.kids[e.a + k];
        const StartInfo& si = p.start[kid];
        if (!si.nullable && (b == 256 || !si.first.has(static_cast<unsigned char>(b)))) continue;
        if (p.pool_count == Program::kMaxPool) throw "dispatch pool full";
        p.pool[p.pool_count++] = kid;
        ++d.count[b];
      }
    }
    p.dispatch_of[id] = static_cast<std::uint8_t>(++p.dispatch_count);
  }
  for (std::size_t id = 0; id < p.expr_count; ++id) {
    const Expr& e = p.exprs[id];
    if (e.op != Op::Seq || e.b != 2 || p.word_set_count == Program::kMaxWordSets) continue;
    const Expr& list = p.exprs[p.kids[e.a]];
    const Expr& no = p.exprs[p.kids[e.a + 1]];
    if (list.op != Op::Choice || no.op != Op::Not || p.exprs[no.a].op != Op::Class) continue;
    const CharClass& cls = p.classes[p.exprs[no.a].a];
    bool fits = true;
    for (std::uint16_t k = 0; k < list.b && fits; ++k) {
      const Expr& w = p.exprs[p.kids[list.a + k]];
      fits = w.op == Op::LitI;
      for (std::uint16_t c = 0; c < w.b && fits; ++c) {
        const char ch = p.chars[w.a + c];
        fits = cls.has(static_cast<unsigned char>(ch)) &&
               (ch < 'a' || ch > 'z' || cls.has(static_cast<unsigned char>(text::ascii_upper(ch))));
      }
    }
    if (!fits) continue;
    WordSet& ws = p.word_sets[p.word_set_count];
    for (unsigned b = 0; b < 256; ++b) ws.in[b] = cls.has(static_cast<unsigned char>(b));
    for (unsigned b = 0; b < 257; ++b) {
      ws.words.offset[b] = static_cast<std::uint16_t>(p.pool_count);
      for (std::uint16_t k = 0; k < list.b; ++k) {
        const std::uint16_t kid = p.kids[list.a + k];
        const std::string_view word = p.literal(p.exprs[kid]);
        if (b == 256 || text::ascii_lower(static_cast<char>(b)) != word[0]) continue;
        bool shadowed = false;
        for (std::uint16_t j = 0; j < k && !shadowed; ++j) {
          const std::string_view before = p.literal(p.exprs[p.kids[list.a + j]]);
          shadowed = word.substr(0, before.size()) == before;
        }
        if (shadowed) continue;
        if (p.pool_count == Program::kMaxPool) throw "dispatch pool full";
        p.pool[p.pool_count++] = kid;
        ++ws.words.count[b];
        ws.lengths[b] |= std::uint64_t{1} << (word.size() < 63 ? word.size() : 63);
      }
    }
    p.word_set_of[id] = static_cast<std::uint8_t>(++p.word_set_count);
  }
  return p;
}

// A compiled grammar whose rules the enumeration `R` numbers from 0, in the
// order of the lists it was compiled from: what the matcher and the generated
// code are given (as the engine knows no grammar of its own).
template <class R>
struct Grammar : Program {
  static_assert(std::is_enum_v<R> && sizeof(R) == 1,
                "rules are numbered by a one-byte enumeration");
  using Rule = R;
};

}  // namespace tovrel::parser::peg
