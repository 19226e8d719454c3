// The direct reader. It follows the grammar's rules for the forms it knows,
// reading each token where the grammar would and folding operators as the
// builder does, and gives up wherever the grammar could read the text in some
// other way. Three habits of the grammar shape it:
//
// - Keywords inside rules are matched as written, without a word boundary:
//   "AS" also matches the start of "ASCII". Wherever such a keyword may stand,
//   a word that only begins with it makes the reader give up. DISTINCT and the
//   literals true, false and null are the exceptions: they count only as whole
//   words, so "DISTINCTIVE" and "nullable" are names.
// - A name is a word that is not a reserved word; reserved words count only as
//   a whole word (see is_reserved()). A name between backticks is never
//   reserved, and keeps its backticks.
// - Blanks and comments may stand between any two tokens, but not inside the
//   grammar's atomic rules (names, numbers, strings, parameters, a function's
//   dotted name, IS [NOT] NULL); there the reader reads bytes as they are.
// - Anything the reader does not know ends the construct it is reading; the
//   query as a whole must then end exactly where the reader stops, else it
//   gives up. So an unknown word or sign never passes unnoticed.

#include "direct.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "grammar/lexicon.h"
#include "grammar/reserved_words.h"
#include "parser/builder/expression_support.h"
#include "text/ascii.h"
#include "text/skip.h"

namespace tovrel::parser {

namespace {

using ast::Box;
using ast::Expr;
using ast::ExprKind;

// Nested expressions (brackets, lists, maps, call arguments) the reader
// follows; deeper ones are left to the grammar and its own limit.
constexpr unsigned kMaxDepth = 32;
// Expression nodes in one query. With no more nodes than this no expression
// comes near the builder's depth bound, and the grammar's work stays small.
constexpr unsigned kMaxNodes = 400;

using text::is_digit;
constexpr bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
using text::is_alpha;
[[gnu::always_inline]] constexpr bool word_start(char c) { return is_alpha(c) || c == '_'; }
constexpr bool word_byte(char c) { return word_start(c) || is_digit(c); }
using text::ascii_upper;

// A word of up to eight bytes as one number, first byte lowest, with bit 5
// of every byte cleared: that folds the case of letters and keeps word bytes
// apart (digits become 0x10 to 0x19). Words of other lengths never equal a key.
constexpr std::uint64_t kNoKey = ~std::uint64_t{0};
constexpr std::uint64_t key_of(std::string_view w) {
  if (w.empty() || w.size() > 8) return kNoKey;
  std::uint64_t k = 0;
  for (std::size_t i = 0; i < w.size(); ++i)
    k |= std::uint64_t{static_cast<unsigned char>(w[i] & ~0x20)} << (8 * i);
  return k;
}

constexpr auto kWordByte = [] {
  std::array<bool, 256> t{};
  for (unsigned c = 0; c < 256; ++c) t[c] = word_byte(static_cast<char>(c));
  return t;
}();

// The bytes where blanks or a comment may begin.
constexpr auto kMaySkip = [] {
  std::array<bool, 256> t{};
  for (unsigned c = 0; c < 256; ++c) t[c] = text::may_start_skip(static_cast<char>(c));
  return t;
}();

constexpr bool equals_word(std::string_view w, std::string_view upper_word) {
  return w.size() == upper_word.size() && begins_with_word(w, upper_word);
}

// A name is reserved exactly when it equals a word that reserves names (see
// reserved_words.h); all of those have at most eight bytes, so their keys
// make a sorted table.
constexpr auto kReservedKeys = [] {
  constexpr std::size_t count = [] {
    std::size_t n = 0;
    for (std::size_t i = 0; i < kReservedWords.size(); ++i) n += reserves_names(i) ? 1 : 0;
    return n;
  }();
  std::array<std::uint64_t, count> keys{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < kReservedWords.size(); ++i)
    if (reserves_names(i)) keys[n++] = key_of(kReservedWords[i]);
  std::sort(keys.begin(), keys.end());
  return keys;
}();
static_assert(std::none_of(kReservedKeys.begin(), kReservedKeys.end(),
                           [](std::uint64_t k) { return k == kNoKey; }),
              "every reserving word fits in a key");

// Every keyword's key as k<WORD> (words of more than eight bytes have none
// and are compared as text), and the key of COLLECT.
#define KEYWORD(w) constexpr std::uint64_t k##w = key_of(keyword_text(Keyword::k##w));
#include "grammar/keywords.def"
#undef KEYWORD
constexpr std::uint64_t kCOLLECT = key_of(kCollectWord);

constexpr auto kKeywordKeys = [] {
  std::array<std::uint64_t, kKeywords.size()> keys{};
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = key_of(kKeywords[i]);
  return keys;
}();

struct Word {
  std::string_view text;  // empty when no word starts here
  std::uint64_t key;
};

constexpr bool is_updating(std::uint64_t key) {
  return key == kCREATE || key == kMERGE || key == kSET || key == kREMOVE || key == kDELETE ||
         key == kDETACH || key == kFOREACH;
}

bool is_reserved(const Word& w) {
  return w.key != kNoKey && std::binary_search(kReservedKeys.begin(), kReservedKeys.end(), w.key);
}

// A binary operator as the reader folds it.
struct Operator {
  void (*wrap)(Expr& out, Box<Expr>&& right);  // makes out the left operand
  unsigned level;                              // level_of() its level, 0 for none
  std::uint32_t width;                         // bytes from its start to its end
};

// Every binary operator of the lexicon by BinaryOperator, with the width of
// its spelling (a word operator's is the word's; that of two words is
// measured where they stand).
constexpr Operator kOperators[] = {
#define BINARY_OPERATOR(node, spelling, level, written_in)           \
  {&builder::detail::wrap_binary<Expr::node>, level_of(Rule::level), \
   std::string_view(spelling).size()},
#include "grammar/operators.def"
#undef BINARY_OPERATOR
};

constexpr int op_index(BinaryOperator op) { return static_cast<int>(op); }

// The operator spelt with signs that starts with `c`, `d` being the byte
// after it (the longer spelling first), or -1.
constexpr int sign_operator(char c, char d) {
  using B = BinaryOperator;
  switch (c) {
    case '<': return op_index(d == '=' ? B::Lte : d == '>' ? B::Neq : B::Lt);
    case '>': return op_index(d == '=' ? B::Gte : B::Gt);
    case '=': return op_index(d == '~' ? B::RegexMatch : B::Eq);
    case '+': return op_index(B::Add);
    case '-': return op_index(B::Sub);
    case '*': return op_index(B::Mul);
    case '/': return op_index(B::Div);
    case '%': return op_index(B::Mod);
    case '^': return op_index(B::Pow);
    default: return -1;
  }
}

// The operators spelt with words: the key of the first word and of the
// second (kNoKey for one word), and the operator.
struct WordOperator {
  std::uint64_t key;
  std::uint64_t second;
  int op;
};
constexpr std::size_t kWordOperatorCount = [] {
  std::size_t n = 0;
  for (const OperatorSpelling& o : kBinaryOperators) n += word_start(o.spelling[0]) ? 1 : 0;
  return n;
}();
constexpr auto kWordOperators = [] {
  std::array<WordOperator, kWordOperatorCount> ops{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < std::size(kBinaryOperators); ++i) {
    const std::string_view s = kBinaryOperators[i].spelling;
    if (!word_start(s[0])) continue;
    const std::size_t space = s.find(' ');
    ops[n++] = {key_of(s.substr(0, space)),
                space == std::string_view::npos ? kNoKey : key_of(s.substr(space + 1)),
                static_cast<int>(i)};
  }
  return ops;
}();

// The operator spelt with words whose first word has the key `key`, or
// nothing.
constexpr const WordOperator* word_operator(std::uint64_t key) {
  for (const WordOperator& w : kWordOperators)
    if (w.key == key) return &w;
  return nullptr;
}

// The reader finds every operator of the lexicon by its spelling, and no
// other: the sign it reads is the start of what stands in the text.
constexpr bool operators_found() {
  for (std::size_t i = 0; i < std::size(kBinaryOperators); ++i) {
    const std::string_view s = kBinaryOperators[i].spelling;
    const WordOperator* w =
        word_start(s[0]) ? word_operator(key_of(s.substr(0, s.find(' ')))) : nullptr;
    const int found = w != nullptr ? w->op : sign_operator(s[0], s.size() > 1 ? s[1] : '\0');
    if (found != static_cast<int>(i)) return false;
  }
  for (unsigned c = 0; c < 256; ++c) {
    for (unsigned d = 0; d < 256; ++d) {
      const int found = sign_operator(static_cast<char>(c), static_cast<char>(d));
      if (found < 0) continue;
      const std::string_view s = kBinaryOperators[found].spelling;
      if (s[0] != static_cast<char>(c) || (s.size() > 1 && s[1] != static_cast<char>(d)))
        return false;
    }
  }
  return true;
}
static_assert(operators_found());

// Stands for a comment that is never closed where blanks are skipped: no
// construct accepts it.
constexpr char kComment = '\x01';

using builder::detail::wrap_binary;
using builder::detail::wrap_unary;

class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text.data()), n_(text.size()) {}

  bool query(ast::CypherQuery& out);

 private:
  const char* s_;
  std::size_t n_;
  // The tree's arena, looked up once: the reader makes many nodes.
  ast::Arena& arena_ = ast::current_arena();
  std::size_t p_ = 0;
  unsigned depth_ = 0;
  unsigned nodes_ = 0;
  std::size_t word_at_ = ~std::size_t{0};
  Word word_{};

  char at(std::size_t i) const { return i < n_ ? s_[i] : '\0'; }
  // The offset of the first byte from `i` on that is not a blank.
  std::size_t after_blanks(std::size_t i) const { return text::skip_blanks(s_, n_, i); }
  // The offset of the first byte from `i` on that is neither a blank nor in a
  // comment (see text/skip.h).
  std::size_t skip(std::size_t i) const {
    i = after_blanks(i);
    if (i + 1 < n_ && s_[i] == '/' && (s_[i + 1] == '/' || s_[i + 1] == '*'))
      return skip_comments(i);
    return i;
  }
  // skip() from the start of a comment: rare, so kept out of line.
  [[gnu::noinline]] std::size_t skip_comments(std::size_t i) const {
    return text::skip_blanks_and_comments(s_, n_, i);
  }
  // Skips blanks and comments and gives the byte after them: NUL at the end,
  // kComment where a comment begins that is never closed. Most calls come
  // where no blank is left to skip.
  [[gnu::always_inline]] char peek() {
    const char c = at(p_);
    return kMaySkip[static_cast<unsigned char>(c)] ? peek_after_blanks() : c;
  }
  [[gnu::noinline]] char peek_after_blanks() {
    p_ = skip(p_);
    const char c = at(p_);
    if (c == '/' && at(p_ + 1) == '*') return kComment;  // a comment never closed
    return c;
  }
  [[gnu::always_inline]] bool eat(char c) {
    if (peek() != c) return false;
    ++p_;
    return true;
  }
  // The word after the blanks here, not consumed. Operator levels ask for the
  // word at one place again and again: the last answer is kept.
  [[gnu::always_inline]] Word word() {
    peek();
    return p_ == word_at_ ? word_ : scan_word();
  }
  Word scan_word() {
    word_at_ = p_;
    if (at(p_) == '`') {
      // Backticks around any bytes but a backtick; never a keyword.
      const void* close = p_ + 1 < n_ ? std::memchr(s_ + p_ + 1, '`', n_ - p_ - 1) : nullptr;
      const std::size_t len =
          close == nullptr
              ? 0
              : static_cast<std::size_t>(static_cast<const char*>(close) - (s_ + p_)) + 1;
      word_ = {std::string_view(s_ + p_, len), kNoKey};
      return word_;
    }
    std::size_t e = p_;
    if (e < n_ && word_start(s_[e])) {
      ++e;
      while (e < n_ && kWordByte[static_cast<unsigned char>(s_[e])]) ++e;
    }
    const std::size_t len = e - p_;
    const std::string_view t(s_ + p_, len);
    // key_of() at once, where eight bytes can be loaded in key order.
    std::uint64_t key;
    if (std::endian::native == std::endian::little && len - 1 < 8 && p_ + 8 <= n_) {
      std::uint64_t bytes;
      std::memcpy(&bytes, s_ + p_, 8);
      const std::uint64_t mask = len == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * len)) - 1;
      key = bytes & mask & ~std::uint64_t{0x2020202020202020};
    } else {
      key = key_of(t);
    }
    word_ = {t, key};
    return word_;
  }
  void take(const Word& w) { p_ += w.text.size(); }
  bool keyword(std::uint64_t key) {
    const Word w = word();
    if (w.key != key) return false;
    take(w);
    return true;
  }
  // keyword(), for a key whose word begins with `first` (upper case): most
  // places hold no such byte, and need no word read.
  [[gnu::always_inline]] bool keyword(char first, std::uint64_t key) {
    return ascii_upper(peek()) == first && keyword(key);
  }
  // A name: a word that is not reserved, written into `out` (empty).
  bool name(ast::Text& out) {
    const Word w = word();
    if (w.text.empty() || is_reserved(w)) return false;
    out.assign(w.text);
    take(w);
    return true;
  }
  // A label, relationship type or property key, with where it stands (`out`
  // is empty, so its text is just the word read).
  bool name(ast::Name& out) {
    if (!name(out.text)) return false;
    out.range = SourceRange{static_cast<std::uint32_t>(p_ - out.text.size()),
                            static_cast<std::uint32_t>(p_)};
    return true;
  }
  bool grow() { return ++nodes_ <= kMaxNodes; }
  // One blank or more, then a word's first byte, where no comment may stand:
  // moves to that byte.
  bool blanks_then_word() {
    const std::size_t e = after_blanks(p_);
    if (e == p_ || !word_start(at(e))) return false;
    p_ = e;
    return true;
  }
  // An optional keyword: `found` tells whether the word here is `k`, which
  // is then consumed; false when the word only begins with it, as the
  // grammar would read it all the same.
  [[gnu::always_inline]] bool optional_keyword(Keyword k, bool& found) {
    const Word w = word();
    found = w.key == kKeywordKeys[static_cast<std::size_t>(k)];
    if (found) take(w);
    return found || !begins_with_word(w.text, keyword_text(k));
  }
  // An optional keyword that counts only as a whole word: a longer word is
  // whatever follows.
  bool optional_whole_keyword(std::uint64_t key, bool& found) {
    const Word w = word();
    found = w.key == key;
    if (found) take(w);
    return true;
  }

  bool regular_query(ast::RegularQuery& out);
  bool single_query(ast::SingleQuery& out);
  bool updating_clause(std::uint64_t first, ast::UpdatingClause& out);
  bool set_items(ast::List<ast::SetItem>& items);
  bool label_list(ast::List<ast::Name>& out);
  bool property_keys(ast::List<ast::Name>& out);
  bool match_clause(ast::ReadingClause& out);
  bool call_clause(ast::ReadingClause& out);
  // An optional WHERE and its condition.
  bool where(std::optional<Expr>& out);
  bool unwind_clause(ast::ReadingClause& out);
  bool with_clause(ast::WithClause& out);
  bool return_clause(ast::ReturnClause& out);
  bool return_body(bool& all, ast::List<ast::ReturnItem>& items,
                   std::optional<ast::List<ast::SortItem>>& order_by, std::optional<Expr>& skip,
                   std::optional<Expr>& limit);

  bool pattern(ast::Pattern& out);
  bool pattern_part(ast::PatternPart& out);
  bool pattern_element(ast::PatternElement& out);
  bool path(ast::PatternElement& out);
  bool shortest_path(ast::PatternElement& out);
  bool node_pattern(ast::NodePattern& out);
  bool relationship(ast::RelationshipPattern& out);
  // A name where one may stand: false only for a reserved word.
  bool optional_name(std::optional<ast::Text>& out);
  // Properties where they may stand.
  bool optional_properties(std::optional<ast::MapOrParam>& out);
  bool properties(ast::MapOrParam& out);
  bool integer_text(std::string_view& out);
  bool parameter_name(ast::Text& out);

  // Levels of the binary operators that the reader names, loosest first.
  enum : unsigned {
    kOr = level_of(Rule::or_expr),
    kNot = level_of(Rule::not_expr),
    kComparison = level_of(Rule::comparison_expr)
  };
  std::size_t operator_at_ = ~std::size_t{0};
  Operator operator_{nullptr, 0, 0};
  bool expression(Expr& out);
  bool binary_operator(Operator& op);
  bool find_operator(char c, Operator& op);
  bool binary(Expr& out, unsigned min);
  bool unary(Expr& out);
  bool postfix(Expr& out);
  bool atom(Expr& out);
  bool number(Expr& out);
  bool word_atom(Expr& out);
  bool call(std::string_view name, std::size_t open, Expr& out);
  bool case_expression(Expr& out);
  bool filter(ast::Text& variable, Expr& list, std::optional<Box<Expr>>& predicate);
  bool list_comprehension(Expr& out);
  bool pattern_comprehension(Expr& out);
  bool exists_subquery(Expr& out);
  bool query_subquery(bool count, Expr& out);
  bool quantifier(std::uint64_t word_key, Expr& out);
  bool reduce(Expr& out);
  bool map(ast::ExprMap& out);
};

// ------------------------------------------------------------------ clauses

bool Reader::query(ast::CypherQuery& out) {
  if (!regular_query(std::get<ast::CypherQuery::Regular>(out.node).query)) return false;
  eat(';');
  peek();
  return p_ == n_;
}

bool Reader::regular_query(ast::RegularQuery& out) {
  if (!single_query(out.first)) return false;
  for (;;) {
    bool united;
    if (!optional_keyword(Keyword::kUNION, united)) return false;
    if (!united) return true;
    ast::RegularQuery::Union& branch = out.unions.emplace_back_in(arena_);
    if (!optional_keyword(Keyword::kALL, branch.all) || !single_query(branch.query)) return false;
  }
}

// Clauses in the order the grammar allows: in each part reading clauses,
// then updating clauses, then WITH; the last part ends with an optional
// RETURN instead.
bool Reader::single_query(ast::SingleQuery& out) {
  ast::List<ast::ReadingClause> reading;
  ast::List<ast::UpdatingClause> updating;
  ast::List<ast::MultiPartQuery::Part> parts;
  std::optional<ast::ReturnClause> returned;
  bool any = false;
  for (;;) {
    const Word w = word();
    if (w.key == kMATCH || w.key == kOPTIONAL || w.key == kUNWIND || w.key == kCALL) {
      if (!updating.empty()) return false;
      ast::ReadingClause& clause =
          reading.emplace_back_in(arena_, ast::ReadingClause{ast::ReadingClause::Match{}});
      if (w.key == kUNWIND) {
        take(w);
        if (!unwind_clause(clause)) return false;
      } else if (w.key == kCALL) {
        take(w);
        if (!call_clause(clause)) return false;
      } else if (!match_clause(clause)) {
        return false;
      }
    } else if (is_updating(w.key)) {
      take(w);
      if (!updating_clause(w.key, updating.emplace_back_in(
                                      arena_, ast::UpdatingClause{ast::UpdatingClause::Create{}})))
        return false;
    } else if (w.key == kWITH) {
      take(w);
      ast::MultiPartQuery::Part& part = parts.emplace_back_in(arena_);
      part.reading_clauses = std::move(reading);
      part.updating_clauses = std::move(updating);
      reading.clear();
      updating.clear();
      if (!with_clause(part.with)) return false;
    } else if (w.key == kRETURN) {
      take(w);
      if (!return_clause(returned.emplace())) return false;
      any = true;
      break;
    } else {
      break;
    }
    any = true;
  }
  if (!any) return false;
  if (parts.empty()) {
    ast::SinglePartQuery& q = std::get<ast::SingleQuery::SinglePart>(out.node).query;
    q.reading_clauses = std::move(reading);
    q.updating_clauses = std::move(updating);
    q.return_clause = std::move(returned);
  } else {
    ast::MultiPartQuery& q = out.node.emplace<ast::SingleQuery::MultiPart>().query;
    q.parts = std::move(parts);
    q.reading_clauses = std::move(reading);
    q.updating_clauses = std::move(updating);
    q.return_clause = std::move(returned);
  }
  return true;
}

// After the clause's first word.
bool Reader::updating_clause(std::uint64_t first, ast::UpdatingClause& out) {
  if (first == kCREATE) return pattern(out.node.emplace<ast::UpdatingClause::Create>().pattern);
  if (first == kFOREACH) {
    // "(" variable IN list "|", then updating clauses up to ")".
    if (++depth_ > kMaxDepth) return false;
    ast::UpdatingClause::Foreach& f = out.node.emplace<ast::UpdatingClause::Foreach>();
    if (!eat('(') || !name(f.variable) || !keyword(kIN) || !expression(f.list) || !eat('|'))
      return false;
    do {
      const Word w = word();
      if (!is_updating(w.key)) return false;
      take(w);
      if (!updating_clause(w.key, f.body.emplace_back_in(
                                      arena_, ast::UpdatingClause{ast::UpdatingClause::Create{}})))
        return false;
    } while (!eat(')'));
    --depth_;
    return true;
  }
  if (first == kSET) return set_items(out.node.emplace<ast::UpdatingClause::Set>().items);
  if (first == kMERGE) {
    ast::UpdatingClause::Merge& m = out.node.emplace<ast::UpdatingClause::Merge>();
    if (!pattern_part(m.pattern_part)) return false;
    for (;;) {
      bool on;
      if (!optional_keyword(Keyword::kON, on)) return false;
      if (!on) return true;
      const Word what = word();
      if (what.key != kMATCH && what.key != kCREATE) return false;
      take(what);
      if (!keyword(kSET) ||
          !set_items((what.key == kMATCH ? m.on_match : m.on_create).emplace_back_in(arena_)))
        return false;
    }
  }
  if (first == kREMOVE) {
    ast::List<ast::RemoveItem>& items = out.node.emplace<ast::UpdatingClause::Remove>().items;
    do {
      ast::Text variable;
      if (!name(variable)) return false;
      if (peek() == ':') {
        ast::RemoveItem::Labels labels{std::move(variable), {}};
        if (!label_list(labels.labels)) return false;
        items.push_back_in(arena_, ast::RemoveItem{std::move(labels)});
      } else {
        ast::RemoveItem::Property property{ast::PropertyExpr{std::move(variable), {}}};
        if (!property_keys(property.target.keys)) return false;
        items.push_back_in(arena_, ast::RemoveItem{std::move(property)});
      }
    } while (eat(','));
    return true;
  }
  ast::UpdatingClause::Delete& d = out.node.emplace<ast::UpdatingClause::Delete>();
  if (first == kDETACH) {
    d.detach = true;
    if (!keyword(kDELETE)) return false;
  }
  do {
    if (!expression(d.expressions.emplace_back_in(arena_))) return false;
  } while (eat(','));
  return true;
}

bool Reader::set_items(ast::List<ast::SetItem>& items) {
  do {
    ast::Text variable;
    if (!name(variable)) return false;
    const char c = peek();
    if (c == '.') {
      ast::SetItem::Property property{ast::PropertyExpr{std::move(variable), {}}, Expr{}};
      if (!property_keys(property.target.keys) || !eat('=') || !expression(property.value))
        return false;
      items.push_back_in(arena_, ast::SetItem{std::move(property)});
    } else if (c == '=') {
      ++p_;
      ast::SetItem::Assign assign{std::move(variable), Expr{}};
      if (!expression(assign.value)) return false;
      items.push_back_in(arena_, ast::SetItem{std::move(assign)});
    } else if (c == '+' && at(p_ + 1) == '=') {
      p_ += 2;
      ast::SetItem::AddAssign add{std::move(variable), Expr{}};
      if (!expression(add.value)) return false;
      items.push_back_in(arena_, ast::SetItem{std::move(add)});
    } else if (c == ':') {
      ast::SetItem::Labels labels{std::move(variable), {}};
      if (!label_list(labels.labels)) return false;
      items.push_back_in(arena_, ast::SetItem{std::move(labels)});
    } else {
      return false;
    }
  } while (eat(','));
  return true;
}

// At ":": one label or more.
bool Reader::label_list(ast::List<ast::Name>& out) {
  while (eat(':')) {
    if (!name(out.emplace_back_in(arena_))) return false;
  }
  return true;
}

// At ".": the keys of a property path.
bool Reader::property_keys(ast::List<ast::Name>& out) {
  if (peek() != '.') return false;
  while (peek() == '.') {
    ++p_;
    if (!name(out.emplace_back_in(arena_))) return false;
  }
  return true;
}

bool Reader::match_clause(ast::ReadingClause& out) {
  ast::ReadingClause::Match& m = std::get<ast::ReadingClause::Match>(out.node);
  if (keyword(kOPTIONAL)) m.optional = true;
  return keyword(kMATCH) && pattern(m.pattern) && where(m.where_clause);
}

bool Reader::where(std::optional<Expr>& out) {
  bool found;
  return optional_keyword(Keyword::kWHERE, found) && (!found || expression(out.emplace()));
}

bool Reader::unwind_clause(ast::ReadingClause& out) {
  ast::ReadingClause::Unwind& u = out.node.emplace<ast::ReadingClause::Unwind>();
  return expression(u.expression) && keyword(kAS) && name(u.variable);
}

// After CALL: a query in braces, or a procedure's name (names joined by dots
// with nothing between), its arguments and an optional YIELD.
bool Reader::call_clause(ast::ReadingClause& out) {
  if (eat('{')) {
    if (++depth_ > kMaxDepth) return false;
    if (!regular_query(
            out.node.emplace<ast::ReadingClause::CallSubquery>().query.emplace_in(arena_)) ||
        !eat('}'))
      return false;
    --depth_;
    return true;
  }
  ast::ReadingClause::Call& call = out.node.emplace<ast::ReadingClause::Call>();
  peek();
  const std::size_t b = p_;
  for (;;) {
    const Word w = word();
    if (w.text.empty() || is_reserved(w)) return false;
    take(w);
    if (at(p_) != '.') break;
    ++p_;
    if (!word_start(at(p_)) && at(p_) != '`') return false;
  }
  call.procedure.assign(s_ + b, p_ - b);
  if (!eat('(')) return false;
  if (!eat(')')) {
    do {
      if (!expression(call.arguments.emplace_back_in(arena_))) return false;
    } while (eat(','));
    if (!eat(')')) return false;
  }
  bool yields;
  if (!optional_keyword(Keyword::kYIELD, yields)) return false;
  if (!yields) return true;
  do {
    // `field AS name`, or a name alone.
    ast::YieldItem& item = call.yield_items.emplace_back_in(arena_);
    if (!name(item.name)) return false;
    bool aliased;
    if (!optional_keyword(Keyword::kAS, aliased)) return false;
    if (aliased) {
      item.alias.emplace(item.name);
      item.name = ast::Text();
      if (!name(item.name)) return false;
    }
  } while (eat(','));
  return true;
}

bool Reader::with_clause(ast::WithClause& out) {
  bool all = false;
  if (!optional_whole_keyword(kDISTINCT, out.distinct) ||
      !return_body(all, out.items, out.order_by, out.skip, out.limit))
    return false;
  return where(out.where_clause);
}

bool Reader::return_clause(ast::ReturnClause& out) {
  auto& listed = out.items.node.emplace<ast::ReturnItems::Items>();
  bool all = false;
  if (!optional_whole_keyword(kDISTINCT, out.distinct) ||
      !return_body(all, listed.items, out.order_by, out.skip, out.limit))
    return false;
  if (all) out.items.node = ast::ReturnItems::All{};
  return true;
}

bool Reader::return_body(bool& all, ast::List<ast::ReturnItem>& items,
                         std::optional<ast::List<ast::SortItem>>& order_by,
                         std::optional<Expr>& skip, std::optional<Expr>& limit) {
  if (eat('*')) {
    all = true;
  } else {
    items.reserve_in(arena_, 4);
    do {
      ast::ReturnItem& item = items.emplace_back_in(arena_);
      if (!expression(item.expression)) return false;
      bool aliased;
      if (!optional_keyword(Keyword::kAS, aliased) || (aliased && !name(item.alias.emplace())))
        return false;
    } while (eat(','));
  }
  Word w = word();
  if (w.key == kORDER) {
    take(w);
    if (!keyword(kBY)) return false;
    ast::List<ast::SortItem>& keys = order_by.emplace();
    do {
      ast::SortItem& key = keys.emplace_back_in(arena_);
      if (!expression(key.expression)) return false;
      const Word d = word();
      if (begins_with_word(d.text, keyword_text(Keyword::kASC)) ||
          begins_with_word(d.text, keyword_text(Keyword::kDESC))) {
        if (d.key == kDESC || equals_word(d.text, keyword_text(Keyword::kDESCENDING)))
          key.descending = true;
        else if (d.key != kASC && !equals_word(d.text, keyword_text(Keyword::kASCENDING)))
          return false;
        take(d);
      }
    } while (eat(','));
    w = word();
  }
  if (w.key == kSKIP) {
    take(w);
    if (!expression(skip.emplace())) return false;
    w = word();
  }
  if (w.key == kLIMIT) {
    take(w);
    if (!expression(limit.emplace())) return false;
  }
  return true;
}

// ----------------------------------------------------------------- patterns

bool Reader::pattern(ast::Pattern& out) {
  do {
    if (!pattern_part(out.parts.emplace_back_in(arena_))) return false;
  } while (eat(','));
  return true;
}

bool Reader::pattern_part(ast::PatternPart& out) {
  // A path variable: `p = ...`, where a name is followed by "=".
  if (peek() != '(') {
    const Word w = word();
    if (at(skip(p_ + w.text.size())) == '=' && (!name(out.variable.emplace()) || !eat('=')))
      return false;
  }
  return pattern_element(out.element);
}

bool Reader::pattern_element(ast::PatternElement& out) {
  if (peek() == '(') return path(out);
  // shortestPath(...) or allShortestPaths(...): the builder keeps only the
  // path inside.
  const Word w = word();
  if (!equals_word(w.text, kShortestPathWord) && !equals_word(w.text, kAllShortestPathsWord))
    return false;
  take(w);
  return eat('(') && shortest_path(out);
}

// After the "(" of shortestPath or allShortestPaths: a path and ")".
bool Reader::shortest_path(ast::PatternElement& out) {
  if (++depth_ > kMaxDepth || !path(out) || !eat(')')) return false;
  --depth_;
  return true;
}

// A node, then relationships and nodes in turn.
bool Reader::path(ast::PatternElement& out) {
  if (!node_pattern(out.start)) return false;
  for (;;) {
    const char c = peek();
    if (c != '-' && c != '<') return true;
    // Paths rarely run past three steps; growing one by one would move the
    // steps already read at every doubling.
    if (out.chain.empty()) out.chain.reserve_in(arena_, 3);
    ast::PatternElement::Step& step = out.chain.emplace_back_in(arena_);
    if (!relationship(step.relationship) || !node_pattern(step.node)) return false;
  }
}

bool Reader::node_pattern(ast::NodePattern& out) {
  if (!eat('(')) return false;
  if (!optional_name(out.variable)) return false;
  return label_list(out.labels) && optional_properties(out.properties) && eat(')');
}

bool Reader::relationship(ast::RelationshipPattern& out) {
  const bool left = eat('<');
  if (peek() != '-') return false;
  bool right = false;
  if (at(p_ + 1) == '-') {
    // "--", the two signs side by side.
    p_ += 2;
    right = eat('>');
  } else {
    ++p_;
    if (!eat('[')) return false;
    if (!optional_name(out.variable)) return false;
    if (eat(':')) {
      if (!name(out.types.emplace_back_in(arena_))) return false;
      while (eat('|')) {
        eat(':');
        if (!name(out.types.emplace_back_in(arena_))) return false;
      }
    }
    if (eat('*')) {
      // The bounds as the pattern builder reads them: "*" alone has none,
      // "*n" is exactly n, "*a..b" has either bound or both. The builder
      // reads them from the text: a comment among them is left to it.
      const std::size_t star = p_;
      std::string_view low, high;
      if (is_digit(peek()) && !integer_text(low)) return false;
      ast::HopRange& range = out.range.emplace();
      if (peek() == '.' && at(p_ + 1) == '.') {
        p_ += 2;
        if (is_digit(peek()) && !integer_text(high)) return false;
        range.min_hops = builder::detail::read_decimal(low);
        range.max_hops = builder::detail::read_decimal(high);
      } else if (!low.empty()) {
        range.min_hops = builder::detail::read_decimal(low);
        range.max_hops = range.min_hops;
      }
      peek();
      if (std::memchr(s_ + star, '/', p_ - star) != nullptr) return false;
    }
    if (!optional_properties(out.properties) || !eat(']') || !eat('-')) return false;
    right = eat('>');
  }
  out.direction = left    ? ast::Direction::Incoming
                  : right ? ast::Direction::Outgoing
                          : ast::Direction::Undirected;
  return true;
}

bool Reader::optional_name(std::optional<ast::Text>& out) {
  const Word w = word();
  if (w.text.empty()) return true;
  if (is_reserved(w)) return false;
  out.emplace(w.text);
  take(w);
  return true;
}

bool Reader::optional_properties(std::optional<ast::MapOrParam>& out) {
  const char c = peek();
  return (c != '{' && c != '$') || properties(out.emplace());
}

bool Reader::properties(ast::MapOrParam& out) {
  if (peek() == '{') return map(std::get<ast::MapOrParam::Map>(out.node).entries);
  return parameter_name(out.node.emplace<ast::MapOrParam::Param>().name);
}

// A decimal integer's digits; hexadecimal and octal forms are left to the
// grammar, and so is a number run into a word.
bool Reader::integer_text(std::string_view& out) {
  const std::size_t b = p_;
  if (s_[b] == '0' && (at(b + 1) == 'x' || at(b + 1) == 'o')) return false;
  std::size_t e = b;
  while (is_digit(at(e))) ++e;
  if (word_byte(at(e))) return false;
  out = std::string_view(s_ + b, e - b);
  p_ = e;
  return true;
}

// At "$": the parameter's name or number.
bool Reader::parameter_name(ast::Text& out) {
  if (peek() != '$') return false;
  const std::size_t b = ++p_;
  std::size_t e = b;
  if (word_start(at(e))) {
    while (word_byte(at(e))) ++e;
  } else {
    while (is_digit(at(e))) ++e;
    if (e == b || word_byte(at(e))) return false;
  }
  out.assign(s_ + b, e - b);
  p_ = e;
  return true;
}

// -------------------------------------------------------------- expressions

bool Reader::expression(Expr& out) {
  if (++depth_ > kMaxDepth) return false;
  const bool ok = binary(out, kOr);
  --depth_;
  return ok;
}

// The binary operator after the blanks here, not consumed: its wrapper, level and
// width in bytes (the width of STARTS WITH and ENDS WITH counts to the end of
// WITH). Level 0 when none follows, and false where the reader gives up.
bool Reader::binary_operator(Operator& op) {
  // Each level of binary() asks at the end of its operand: the last answer
  // is kept.
  const char c = peek();
  if (p_ == operator_at_) {
    op = operator_;
    return true;
  }
  if (!find_operator(c, op)) return false;
  operator_at_ = p_;
  operator_ = op;
  return true;
}

bool Reader::find_operator(char c, Operator& op) {
  op.level = 0;
  if (const int sign = sign_operator(c, at(p_ + 1)); sign >= 0) {
    op = kOperators[sign];
    return true;
  }
  if (!word_start(c)) return true;
  const Word w = word();
  const WordOperator* found = word_operator(w.key);
  if (found == nullptr) {
    // A word that only begins with the first of two words is left to the
    // grammar.
    return !begins_with_word(w.text, keyword_text(Keyword::kSTARTS)) &&
           !begins_with_word(w.text, keyword_text(Keyword::kENDS));
  }
  op = kOperators[found->op];
  if (found->second != kNoKey) {
    // Two words; anything else near them is left to the grammar.
    const std::size_t here = p_;
    take(w);
    const Word second = word();
    const std::size_t end = p_ + second.text.size();
    p_ = here;
    if (second.key != found->second) return false;
    op.width = static_cast<std::uint32_t>(end - here);
  }
  return true;
}

// An expression whose operators all have at least level `min`. Every level
// folds from the left, so the right operand of an operator takes only the
// levels above it; NOT stands between AND and the comparisons.
bool Reader::binary(Expr& out, unsigned min) {
  if (min <= kNot) {
    unsigned nots = 0;
    while (keyword('N', kNOT)) {
      if (!grow()) return false;
      ++nots;
    }
    if (!binary(out, kComparison)) return false;
    for (; nots > 0; --nots) wrap_unary<Expr::Not>(out);
  } else if (!unary(out)) {
    return false;
  }
  for (;;) {
    Operator op{nullptr, 0, 0};
    if (!binary_operator(op)) return false;
    if (op.level < min) return true;  // none, or one for an enclosing level
    p_ += op.width;
    Box<Expr> right;
    if (!grow() || !binary(right.emplace_in(arena_), op.level + 1)) return false;
    op.wrap(out, std::move(right));
  }
}

bool Reader::unary(Expr& out) {
  if (!eat('-')) return postfix(out);
  if (!grow() || !postfix(out)) return false;
  wrap_unary<Expr::Neg>(out);
  return true;
}

bool Reader::postfix(Expr& out) {
  if (!atom(out)) return false;
  for (;;) {
    const char c = peek();
    if (c == '.' && at(p_ + 1) != '.') {
      ++p_;
      const Word key = word();
      if (key.text.empty() || is_reserved(key) || !grow()) return false;
      const auto at = static_cast<std::uint32_t>(p_);
      take(key);
      Box<Expr> object(arena_, std::move(out));
      Expr::Property& p = out.node.emplace<Expr::Property>();
      p.object = std::move(object);
      p.key.text.assign(key.text);
      p.key.range = SourceRange{at, static_cast<std::uint32_t>(p_)};
    } else if (c == 'I' || c == 'i') {
      // IS NULL and IS NOT NULL: the words with blanks between them, nothing
      // else (no comment).
      const Word is = word();
      if (is.key != kIS) return true;
      take(is);
      if (!blanks_then_word() || !grow()) return false;
      const Word next = word();
      take(next);
      if (next.key == kNULL) {
        wrap_unary<Expr::IsNull>(out);
      } else {
        if (next.key != kNOT || !blanks_then_word() || !keyword(kNULL)) return false;
        wrap_unary<Expr::IsNotNull>(out);
      }
    } else if (c == '[') {
      // A subscript, or a slice with either bound or both: the grammar tries
      // the subscript first and reads the slice when no "]" follows its index.
      ++p_;
      std::optional<Box<Expr>> low;
      if (!(peek() == '.' && at(p_ + 1) == '.')) {
        if (!expression(low.emplace().emplace_in(arena_))) return false;
        if (eat(']')) {
          if (!grow()) return false;
          Box<Expr> object(arena_, std::move(out));
          Expr::Subscript& sub = out.node.emplace<Expr::Subscript>();
          sub.object = std::move(object);
          sub.index = std::move(*low);
          continue;
        }
        if (!(peek() == '.' && at(p_ + 1) == '.')) return false;
      }
      p_ += 2;
      std::optional<Box<Expr>> high;
      if (peek() != ']' && !expression(high.emplace().emplace_in(arena_))) return false;
      if (!eat(']') || !grow()) return false;
      Box<Expr> object(arena_, std::move(out));
      Expr::Slice& slice = out.node.emplace<Expr::Slice>();
      slice.object = std::move(object);
      slice.start = std::move(low);
      slice.end = std::move(high);
    } else {
      return true;
    }
  }
}

bool Reader::atom(Expr& out) {
  if (!grow()) return false;
  const char c = peek();
  if (is_digit(c)) return number(out);
  switch (c) {
    case '\'':
    case '"': {
      const std::size_t b = p_ + 1;
      const void* close = b < n_ ? std::memchr(s_ + b, c, n_ - b) : nullptr;
      if (close == nullptr) return false;
      const std::size_t e = static_cast<std::size_t>(static_cast<const char*>(close) - s_);
      out.node.emplace<Expr::String>().value.assign(s_ + b, e - b);
      p_ = e + 1;
      return true;
    }
    case '$': return parameter_name(out.node.emplace<Expr::Parameter>().name);
    case '[': {
      const std::size_t open = p_;
      const unsigned depth = depth_;
      ++p_;
      ast::List<Expr>& items = out.node.emplace<Expr::List>().items;
      if (eat(']')) return true;
      bool listed = true;
      do {
        listed = expression(items.emplace_back_in(arena_));
      } while (listed && eat(','));
      if (listed && eat(']')) return true;
      // The grammar tries a list literal first, then a pattern comprehension,
      // then a list comprehension.
      p_ = open + 1;
      depth_ = depth;
      return peek() == '(' ? pattern_comprehension(out) : list_comprehension(out);
    }
    case '{': return map(out.node.emplace<Expr::Map>().entries);
    case '(': ++p_; return expression(out) && eat(')');
    default: return (word_start(c) || c == '`') && word_atom(out);
  }
}

bool Reader::number(Expr& out) {
  const std::size_t b = p_;
  std::size_t e = b;
  if (s_[b] == '0' && (at(b + 1) == 'x' || at(b + 1) == 'o')) {
    // Hexadecimal ("0x") and octal ("0o") integers.
    const bool hex = at(b + 1) == 'x';
    for (e = b + 2; hex ? is_hex_digit(at(e)) : at(e) >= '0' && at(e) <= '7';) ++e;
    if (e == b + 2) return false;
    out.node.emplace<Expr::Integer>().value =
        builder::detail::read_integer_literal(std::string_view(s_ + b, e - b));
    p_ = e;
    return !word_byte(at(e)) && (at(e) != '.' || at(e + 1) == '.');
  }
  while (is_digit(at(e))) ++e;
  if (at(e) == '.' && is_digit(at(e + 1))) {
    for (e += 2; is_digit(at(e));) ++e;
    if (at(e) == 'e' || at(e) == 'E') {
      std::size_t x = e + 1;
      if (at(x) == '+' || at(x) == '-') ++x;
      if (is_digit(at(x))) {
        while (is_digit(at(x))) ++x;
        e = x;
      }
    }
    out.node.emplace<Expr::Float>().value =
        builder::detail::read_float_literal(std::string_view(s_ + b, e - b));
  } else {
    out.node.emplace<Expr::Integer>().value =
        builder::detail::read_integer_literal(std::string_view(s_ + b, e - b));
  }
  p_ = e;
  // A number run into a word or followed by a dot is left to the grammar; two
  // dots end it (a slice's bounds).
  return !word_byte(at(e)) && (at(e) != '.' || at(e + 1) == '.');
}

bool Reader::word_atom(Expr& out) {
  const Word w = word();
  const std::string_view t = w.text;
  // The literals true, false and null count only as whole words; CASE may be
  // followed by its subject at once.
  if (w.key == kTRUE || w.key == kFALSE) {
    out.node.emplace<Expr::Boolean>().value = w.key == kTRUE;
    take(w);
    return true;
  }
  if (w.key == kNULL) {
    out.node.emplace<Expr::Null>();
    take(w);
    return true;
  }
  if (begins_with_word(t, keyword_text(Keyword::kCASE))) {
    if (w.key != kCASE) return false;
    take(w);
    return case_expression(out);
  }
  // A function's name may carry a namespace: words joined by dots. A name
  // between backticks on that path is left to the grammar if a call follows.
  if (t.empty()) return false;
  bool quoted = t[0] == '`';
  const std::size_t after = p_ + t.size();
  std::size_t e = after;
  while (at(e) == '.') {
    if (word_start(at(e + 1))) {
      e += 2;
      while (word_byte(at(e))) ++e;
    } else if (at(e + 1) == '`' && e + 2 < n_ &&
               std::memchr(s_ + e + 2, '`', n_ - e - 2) != nullptr) {
      quoted = true;
      e = static_cast<std::size_t>(
              static_cast<const char*>(std::memchr(s_ + e + 2, '`', n_ - e - 2)) - s_) +
          1;
    } else {
      break;
    }
  }
  const std::size_t q = skip(e);
  const char next = at(q);
  if (next == '(') {
    if (quoted) return false;
    if (e != after) {
      // A namespaced call: every word but the last must be a name, else the
      // grammar reads the words otherwise.
      for (std::size_t i = p_; i < e;) {
        std::size_t j = i;
        while (word_byte(at(j))) ++j;
        if (j == e) break;
        const std::string_view part(s_ + i, j - i);
        if (is_reserved(Word{part, key_of(part)})) return false;
        i = j + 1;
      }
      return call(std::string_view(s_ + p_, e - p_), q, out);
    }
    // Words that open other forms before a bracket.
    if (w.key == kALL || w.key == kANY || w.key == kNONE || w.key == kSINGLE) {
      p_ = q + 1;
      return quantifier(w.key, out);
    }
    if (w.key == kREDUCE) {
      p_ = q + 1;
      return reduce(out);
    }
    const bool all_paths = equals_word(t, kAllShortestPathsWord);
    if (all_paths || equals_word(t, kShortestPathWord)) {
      p_ = q + 1;
      Expr::ShortestPath& sp = out.node.emplace<Expr::ShortestPath>();
      sp.all_paths = all_paths;
      return shortest_path(sp.pattern.emplace_in(arena_));
    }
    if (w.key == kCOUNT) {
      // count(*) is a form of its own.
      p_ = q + 1;
      if (peek() == '*') {
        ++p_;
        if (!eat(')')) return false;
        out.node.emplace<Expr::CountStar>();
        return true;
      }
    }
    return call(t, q, out);
  }
  if (next == '{' && e == after) {
    // EXISTS { pattern }, COUNT { query }, COLLECT { query }.
    if (w.key == kEXISTS) {
      p_ = q + 1;
      return exists_subquery(out);
    }
    if (w.key == kCOUNT || w.key == kCOLLECT) {
      p_ = q + 1;
      return query_subquery(w.key == kCOUNT, out);
    }
  }
  if (is_reserved(w)) return false;
  out.node.emplace<Expr::Variable>().name.assign(t);
  take(w);
  return true;
}

// After CASE: the simple form's subject, WHEN ... THEN ... pairs, ELSE, END.
bool Reader::case_expression(Expr& out) {
  if (++depth_ > kMaxDepth) return false;
  Expr::Case& c = out.node.emplace<Expr::Case>();
  // The grammar tries the subject first: on WHEN that fails, unless WHEN is
  // the name of a called function.
  const Word first = word();
  if (first.key == kWHEN) {
    const char next = at(skip(p_ + first.text.size()));
    if (next == '(' || next == '.') return false;
  } else if (!expression(c.subject.emplace().emplace_in(arena_))) {
    return false;
  }
  while (keyword(kWHEN)) {
    ast::CaseWhen& when = c.whens.emplace_back_in(arena_);
    if (!grow() || !expression(when.when) || !keyword(kTHEN) || !expression(when.then))
      return false;
  }
  if (c.whens.empty()) return false;
  bool otherwise;
  if (!optional_keyword(Keyword::kELSE, otherwise) ||
      (otherwise && !expression(c.else_expr.emplace().emplace_in(arena_))) || !keyword(kEND))
    return false;
  --depth_;
  return true;
}

// `variable IN list [WHERE predicate]`, the filter of comprehensions and
// quantifiers.
bool Reader::filter(ast::Text& variable, Expr& list, std::optional<Box<Expr>>& predicate) {
  bool found;
  return name(variable) && keyword(kIN) && expression(list) &&
         optional_keyword(Keyword::kWHERE, found) &&
         (!found || expression(predicate.emplace().emplace_in(arena_)));
}

// After "[" where no list literal stands, not at "(".
bool Reader::list_comprehension(Expr& out) {
  if (++depth_ > kMaxDepth) return false;
  Expr::ListComprehension& lc = out.node.emplace<Expr::ListComprehension>();
  if (!filter(lc.variable, lc.list.emplace_in(arena_), lc.predicate)) return false;
  if (eat('|') && !expression(lc.projection.emplace().emplace_in(arena_))) return false;
  if (!eat(']')) return false;
  --depth_;
  return true;
}

// After "[" where no list literal stands, at "(": a path, an optional WHERE
// and "|" before the projection. A "|" outside brackets is what no list
// literal holds, so the grammar reads the same.
bool Reader::pattern_comprehension(Expr& out) {
  if (++depth_ > kMaxDepth) return false;
  Expr::PatternComprehension& pc = out.node.emplace<Expr::PatternComprehension>();
  bool found;
  if (!pattern_element(pc.pattern.emplace_in(arena_)) ||
      !optional_keyword(Keyword::kWHERE, found) ||
      (found && !expression(pc.predicate.emplace().emplace_in(arena_))) || !eat('|') ||
      !expression(pc.projection.emplace_in(arena_)) || !eat(']'))
    return false;
  --depth_;
  return true;
}

// After "EXISTS {": a pattern alone.
bool Reader::exists_subquery(Expr& out) {
  if (++depth_ > kMaxDepth) return false;
  ast::ExistsSubquery& sub = out.node.emplace<Expr::Exists>().subquery.emplace_in(arena_);
  if (!pattern(sub.node.emplace<ast::ExistsSubquery::Pattern>().pattern) || !eat('}')) return false;
  --depth_;
  return true;
}

// After "COUNT {" or "COLLECT {": a query.
bool Reader::query_subquery(bool count, Expr& out) {
  if (++depth_ > kMaxDepth) return false;
  ast::RegularQuery& query =
      count ? out.node.emplace<Expr::CountSubquery>().query.emplace_in(arena_)
            : out.node.emplace<Expr::CollectSubquery>().query.emplace_in(arena_);
  if (!regular_query(query) || !eat('}')) return false;
  --depth_;
  return true;
}

// After "ALL(", "ANY(", "NONE(" or "SINGLE(".
bool Reader::quantifier(std::uint64_t word_key, Expr& out) {
  if (++depth_ > kMaxDepth) return false;
  ast::Text variable;
  Expr list;
  std::optional<Box<Expr>> predicate;
  if (!filter(variable, list, predicate) || !eat(')')) return false;
  const ExprKind kind = word_key == kALL    ? ExprKind::AllOf
                        : word_key == kANY  ? ExprKind::AnyOf
                        : word_key == kNONE ? ExprKind::NoneOf
                                            : ExprKind::SingleOf;
  std::optional<Expr> condition;
  if (predicate) condition.emplace(std::move(**predicate));
  out = Expr::quantifier(kind, std::move(variable), std::move(list), std::move(condition));
  --depth_;
  return true;
}

// After "REDUCE(": accumulator = init, variable IN list | step, and ")".
bool Reader::reduce(Expr& out) {
  if (++depth_ > kMaxDepth) return false;
  Expr::Reduce& r = out.node.emplace<Expr::Reduce>();
  if (!name(r.accumulator) || !eat('=') || !expression(r.init.emplace_in(arena_)) || !eat(',') ||
      !name(r.variable) || !keyword(kIN) || !expression(r.list.emplace_in(arena_)) || !eat('|') ||
      !expression(r.expression.emplace_in(arena_)) || !eat(')'))
    return false;
  --depth_;
  return true;
}

bool Reader::call(std::string_view name, std::size_t open, Expr& out) {
  if (++depth_ > kMaxDepth) return false;
  p_ = open + 1;
  Expr::FunctionCall& f = out.node.emplace<Expr::FunctionCall>();
  f.name.assign(name);
  if (!optional_whole_keyword(kDISTINCT, f.distinct)) return false;
  if (!eat(')')) {
    do {
      if (!expression(f.args.emplace_back_in(arena_))) return false;
    } while (eat(','));
    if (!eat(')')) return false;
  }
  --depth_;
  return true;
}

bool Reader::map(ast::ExprMap& out) {
  if (++depth_ > kMaxDepth) return false;
  ++p_;  // "{"
  ast::List<ast::MapEntry> entries;
  if (!eat('}')) {
    do {
      ast::MapEntry& entry = entries.emplace_back_in(arena_);
      if (!name(entry.key) || !eat(':') || !expression(entry.value)) return false;
    } while (eat(','));
    if (!eat('}')) return false;
  }
  out = ast::ExprMap::from_entries(std::move(entries));
  --depth_;
  return true;
}

}  // namespace

std::optional<ast::CypherQuery> parse_direct(std::string_view text) {
  if (text.size() > kMaxDirectText) return std::nullopt;
  std::optional<ast::CypherQuery> out(std::in_place);
  if (!Reader(text).query(*out)) out.reset();
  return out;
}

}  // namespace tovrel::parser
