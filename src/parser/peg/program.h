/*
 * Builds the grammar table one rule at a time: compile() hands each rule's text to a Compiler,
 * which reads it by recursive descent and appends nodes to the shared pools of one Program. The
 * exprs, kids, chars and classes pools only grow, and each node's a and b index into the pool its
 * Op names. A node is always added after the nodes it points to, so a child's index is below its
 * parent's. Rule i's root node index goes to rule_expr[i], and a reference stores a rule index, so
 * a rule may name a rule defined after it.
 */
#pragma once
// A PEG grammar compiled into a flat table of expression nodes, and the
// compiler that builds the table from rule expressions written in the grammar
// notation (see parser/rules.def). The compiler runs at compile time; a
// malformed expression or a reference to an unknown rule stops compilation.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tovrel::parser::peg {

// For Ref, a is a rule index to look up in Program::rule_expr, not an expression index.
enum class Op : std::uint8_t {
  Seq,     // kids [a, a + b)
  Choice,  // kids [a, a + b)
  Opt,     // child a
  Star,    // child a
  Plus,    // child a
  Not,     // child a
  And,     // child a
  Lit,     // bytes [a, a + b) of the literal pool
  LitI,    // same, matched ASCII-case-insensitively (stored lower-case)
  Class,   // character class a
  Any,     // any one character
  Ref,     // rule a
  Soi,     // start of text
};

// Single-child, class, any and SOI nodes leave b at zero; glued is set only by a leading "~".
struct Expr {
  Op op = Op::Seq;
  bool glued = false;  // as a sequence item: no skip before it
  std::uint16_t a = 0;
  std::uint16_t b = 0;
};

// A character class over ASCII code points (the only ones the notation takes).
struct CharClass {
  // bits[0] holds code points 0 to 63 and bits[1] 64 to 127; for example, 'a' (97) is bit 33 of
  // bits[1].
  std::uint64_t bits[2] = {0, 0};
  constexpr void add(unsigned c) { bits[c >> 6] |= std::uint64_t{1} << (c & 63); }
  // The c < 128 test comes first, so c >> 6 is only ever 0 or 1. add has no such test, and primary
  // keeps every added code point below 128.
  constexpr bool has(unsigned char c) const {
    return c < 128 && ((bits[c >> 6] >> (c & 63)) & 1) != 0;
  }
};

struct Program {
  // Fixed capacities keep Program usable in constant evaluation; a grammar that exceeds any of
  // them fails in the Compiler. Indices are 16-bit, which these bounds fit.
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
  // Each count is the next free slot of its pool.
  std::size_t expr_count = 0, kid_count = 0, char_count = 0, class_count = 0, rule_count = 0;

  constexpr const Expr& expr(std::uint16_t i) const { return exprs[i]; }
  // A LitI literal is seen here already lower-cased.
  constexpr std::string_view literal(const Expr& e) const { return {chars.data() + e.a, e.b}; }
  constexpr std::span<const std::uint16_t> children(const Expr& e) const {
    return {kids.data() + e.a, e.b};
  }
};

namespace detail {

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr bool name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
constexpr bool name_char(char c) { return name_start(c) || (c >= '0' && c <= '9'); }

// A recursive-descent reader of the notation:
//   choice := seq ("/" seq)*          seq := item+
//   item   := "~"? ("!" / "&")? primary ("?" / "*" / "+")*
//   primary := "(" choice ")" / literal "i"? / class / "." / name
class Compiler {
 public:
  // names_ is searched by position to resolve references, and every compiled rule appends to the
  // same pools of p_.
  constexpr Compiler(Program& p, std::span<const std::string_view> names) : p_(p), names_(names) {}

  // The cursor is reset for each rule's text, and trailing blanks are skipped before the test that
  // all of it was read.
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
  // The items are copied to consecutive kids slots. For example, three items at kid_count 10 fill
  // kids[10..12] and give Expr{op, a=10, b=3}.
  constexpr std::uint16_t group(Op op, const std::uint16_t* items, std::size_t n) {
    if (p_.kid_count + n > Program::kMaxKids) fail("grammar table full");
    auto first = static_cast<std::uint16_t>(p_.kid_count);
    for (std::size_t k = 0; k < n; ++k) p_.kids[p_.kid_count++] = items[k];
    return add({op, false, first, static_cast<std::uint16_t>(n)});
  }
  // Anything else ends a sequence: "/", ")", the end of the text, or stray text that compile()
  // then rejects.
  constexpr bool at_item_start() {
    space();
    if (i_ >= s_.size()) return false;
    char c = s_[i_];
    return c == '(' || c == '"' || c == '[' || c == '.' || c == '!' || c == '&' || c == '~' ||
           name_start(c);
  }

  // A single alternative is returned as is, so no one-alternative Choice node is made.
  constexpr std::uint16_t choice() {
    std::uint16_t alts[64] = {};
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
    std::uint16_t items[64] = {};
    std::size_t n = 0;
    while (at_item_start()) {
      if (n == 64) fail("too many items in a sequence");
      items[n++] = item();
    }
    // This rejects an empty alternative, as in "a / " or "()".
    if (n == 0) fail("empty sequence");
    return n == 1 ? items[0] : group(Op::Seq, items, n);
  }

  // Postfixes wrap the primary innermost first, and a prefix wraps outside them. So "!a*" is
  // Not(Star(a)), and "~" marks the outermost of these nodes, the one the sequence holds.
  constexpr std::uint16_t item() {
    bool glued = false;
    if (peek('~')) { ++i_; glued = true; }
    Op prefix = Op::Seq;
    if (peek('!')) { ++i_; prefix = Op::Not; }
    else if (peek('&')) { ++i_; prefix = Op::And; }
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

  // Shared by literals and classes: "\]" and "\-" are for use inside classes.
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

  // Parentheses make no node of their own; the inner choice's node is returned.
  constexpr std::uint16_t primary() {
    space();
    if (i_ >= s_.size()) { fail("expression expected"); return 0; }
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
      // The "i" must follow the closing quote directly, since no blanks are skipped here. The
      // bytes are lower-cased after copying, so a literal written as AND is stored as and.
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
        // A "-" just before "]" is taken as a plain dash. For example, "[+-]" holds '+' and '-',
        // and "[a-z_]" holds 'a' through 'z' and '_'.
        if (i_ + 1 < s_.size() && s_[i_] == '-' && s_[i_ + 1] != ']') {
          ++i_;
          hi = s_[i_++];
          if (hi == '\\') hi = escaped();
        }
        auto l = static_cast<unsigned char>(lo), h = static_cast<unsigned char>(hi);
        // A reversed range, or a byte of 128 or above, fails.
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
      // SOI is tested before the rule names, so a rule named SOI could never be referenced.
      if (name == "SOI") return add({Op::Soi, false, 0, 0});
      // The reference stores r, the rule's position in names.
      for (std::size_t r = 0; r < names_.size(); ++r)
        if (names_[r] == name) return add({Op::Ref, false, static_cast<std::uint16_t>(r), 0});
      fail("reference to an unknown rule");
    }
    fail("expression expected");
    return 0;
  }
};

}  // namespace detail

// Compiles one expression per rule; rule i's expression is exprs[i].
constexpr Program compile(std::span<const std::string_view> names,
                          std::span<const std::string_view> exprs) {
  Program p;
  // A mismatch of names and expressions, or more than kMaxRules rules, also fails constant
  // evaluation.
  if (names.size() != exprs.size() || names.size() > Program::kMaxRules) throw "rule count";
  detail::Compiler c(p, names);
  // Rule r's text is compiled into its root index here, in the order of the rules, all into the
  // one Program.
  for (std::size_t r = 0; r < exprs.size(); ++r) p.rule_expr[r] = c.compile(exprs[r]);
  p.rule_count = exprs.size();
  return p;
}

}  // namespace tovrel::parser::peg
