/*
 * Renders syntax trees as S-expressions through one private instance per call: each static `of`
 * overload builds a TreeDump, runs the walker for its root kind and returns the text gathered in
 * `out_`. The walkers descend from query to single queries, clauses, patterns and expressions,
 * each appending through the small writers `open`, `close`, `sp`, `put`, `text` and `name`. No
 * walker reads back what was written. The only shared state is `out_` and the `ranges_` flag,
 * which decides whether names are followed by their offsets. `texts_of` stands apart from the
 * class and serves list comparisons.
 */
#pragma once
// A compact S-expression rendering of syntax trees, for tests and fuzz
// harnesses: it makes a whole tree comparable with one expected string.
//
// The rendering is exact: two trees render alike only when every field of
// every node is equal. Optional parts show whether they are present, floats
// render as the shortest text that reads back to the same bits (NaN with its
// bit pattern), map entries come in iteration order, and texts keep every
// byte: a backslash, the text's own delimiter and control bytes are escaped,
// and a name that is neither a word nor a backticked name shows quoted, so
// no text can pass for the structure around it. Where labels, types and keys
// stand in the text shows only when asked for (`Ranges::Shown`: `name@3-8`),
// so expected renderings need not spell out offsets.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "syntax/ast.h"

namespace tovrel::testing {

// The texts of names, for comparing a list of them with expected texts.
inline std::vector<std::string> texts_of(const ast::List<ast::Name>& names) {
  std::vector<std::string> out;
  // Copies each text in list order and drops the ranges, so the result compares equal to plain
  // expected strings.
  for (const ast::Name& n : names) out.emplace_back(n.text);
  return out;
}

class TreeDump {
 public:
  // Backed by bool so the constructor can turn it into a flag with one comparison: Hidden is false
  // and Shown is true.
  enum class Ranges : bool { Hidden, Shown };

  // Each overload starts from a fresh instance, so no output from an earlier rendering can leak
  // into this one.
  static std::string of(const ast::CypherQuery& q, Ranges r = Ranges::Hidden) {
    TreeDump d(r);
    d.query(q);
    return d.out_;
  }
  static std::string of(const ast::Expr& e, Ranges r = Ranges::Hidden) {
    TreeDump d(r);
    d.expr(e);
    return d.out_;
  }
  static std::string of(const ast::Pattern& p, Ranges r = Ranges::Hidden) {
    TreeDump d(r);
    d.pattern(p);
    return d.out_;
  }

 private:
  // Private, so a rendering can only be made through `of`, which always starts with an empty
  // `out_`.
  explicit TreeDump(Ranges r) : ranges_(r == Ranges::Shown) {}

  std::string out_;
  bool ranges_;

  // Called right after a name's text, so with ranges shown a label spanning offsets 3 to 8 renders
  // as `Person@3-8`. With ranges hidden it writes nothing.
  void range(SourceRange r) {
    if (!ranges_) return;
    out_ += '@';
    out_ += std::to_string(r.begin);
    out_ += '-';
    out_ += std::to_string(r.end);
  }

  void put(std::string_view s) { out_ += s; }
  // `s` byte for byte, with a backslash, `delimiter` (when not 0) and
  // control bytes escaped.
  void escaped(std::string_view s, char delimiter) {
    // Bytes from 0x80 upward pass unchanged, so multi-byte characters stay readable. For example,
    // with delimiter '"' the text a"b followed by a line feed renders as a\"b\x0a.
    static constexpr char kHex[] = "0123456789abcdef";
    for (char c : s) {
      const auto b = static_cast<unsigned char>(c);
      if (c == '\\' || (delimiter != 0 && c == delimiter)) {
        out_ += '\\';
        out_ += c;
      } else if (b < 0x20 || b == 0x7f) {
        out_ += "\\x";
        out_ += kHex[b >> 4];
        out_ += kHex[b & 15];
      } else {
        out_ += c;
      }
    }
  }
  // A name (variables, labels, types, keys, function and parameter names).
  // A word, or a backticked name with its inner backticks doubled, ends where
  // the structure around it begins, so either shows as it is; any other name
  // (dots are allowed between the words of a function's name) shows quoted.
  static bool is_word_byte(char c) {
    // Counting every byte from 0x80 upward as part of a word keeps UTF-8 names unquoted.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
  }
  // A word or a backticked name at `i`, and `i` past it.
  static bool plain_part(std::string_view s, std::size_t& i) {
    // A backticked part is scanned to its closing backtick, and a doubled backtick is stepped over
    // as an escaped one. A part with no closing backtick, such as "`ab", fails. A word part
    // succeeds only when it consumed at least one byte, so an empty name is not plain.
    const std::size_t b = i;
    if (i < s.size() && s[i] == '`') {
      for (++i; i < s.size(); ++i) {
        if (s[i] != '`') continue;
        if (i + 1 < s.size() && s[i + 1] == '`') {
          ++i;
          continue;
        }
        ++i;
        return true;
      }
      return false;
    }
    while (i < s.size() && is_word_byte(s[i])) ++i;
    return i > b;
  }
  // The name is split into parts at dots, and dots count only when `dotted` is set. "db.labels" is
  // plain when dotted and quoted otherwise. "a." fails because no part follows the dot.
  static bool is_plain_name(std::string_view s, bool dotted) {
    std::size_t i = 0;
    for (;;) {
      if (!plain_part(s, i)) return false;
      if (i == s.size()) return true;
      if (!dotted || s[i] != '.') return false;
      ++i;
    }
  }
  void name(const ast::Name& n) {
    // Renders the text first and the range after it, so a quoted name shows its range outside the
    // quotes.
    name(n.text);
    range(n.range);
  }
  // Only function names pass `dotted` as true. Every other name containing a dot is quoted, so the
  // dot cannot be mistaken for a property access.
  void name(std::string_view s, bool dotted = false) {
    if (is_plain_name(s, dotted)) {
      put(s);
      return;
    }
    out_ += '"';
    escaped(s, '"');
    out_ += '"';
  }
  void float_value(double v) {
    // A NaN is shown by its bit pattern in hex without leading zeros, so NaNs with different
    // payloads render differently. The 17-byte buffer holds all 16 hex digits of a 64-bit value.
    if (std::isnan(v)) {
      std::uint64_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      char buf[17];
      auto r = std::to_chars(buf, buf + sizeof buf, bits, 16);
      put("nan:0x");
      put(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
      return;
    }
    char buf[64];
    // `to_chars` without a format gives the shortest text that reads back exactly. As a result
    // -0.0 renders as -0, apart from 0, and infinities render as inf.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    put(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
  }
  void open(std::string_view tag) {
    // No space follows the tag. Callers either put a trailing space in the tag, as in "match ", or
    // call `sp()` before the first item.
    out_ += '(';
    out_ += tag;
  }
  void close() { out_ += ')'; }
  void sp() { out_ += ' '; }
  void text(const ast::Name& n) {
    text(n.text);
    range(n.range);
  }
  // Unlike `name`, this always quotes, so variables and aliases rendered through it always show in
  // double quotes.
  void text(std::string_view s) {
    out_ += '"';
    escaped(s, '"');
    out_ += '"';
  }
  template <class T, class F>
  void list(std::string_view tag, const ast::List<T>& v, F each) {
    // An empty list still renders as "(tag)", so an absent list and an empty one can be told apart
    // where the list is optional.
    open(tag);
    for (const T& x : v) {
      sp();
      each(x);
    }
    close();
  }
  void opt_expr(std::string_view tag, const std::optional<ast::Expr>& e) {
    // An absent expression adds nothing. A present one adds " (tag expr)", leading space included,
    // so the caller writes nothing between.
    if (!e) return;
    sp();
    open(tag);
    sp();
    expr(*e);
    close();
  }
  // Does the same as `opt_expr` for boxed expressions, dereferencing twice to reach the
  // expression.
  void opt_box(std::string_view tag, const std::optional<ast::Box<ast::Expr>>& e) {
    if (!e) return;
    sp();
    open(tag);
    sp();
    expr(**e);
    close();
  }

  void query(const ast::CypherQuery& q) {
    // A Regular node renders through `regular`, and any other node renders as a standalone
    // procedure call.
    if (auto* r = std::get_if<ast::CypherQuery::Regular>(&q.node)) {
      regular(r->query);
    } else {
      const auto& c = std::get<ast::CypherQuery::StandaloneCall>(q.node);
      open("standalone");
      call(c.procedure, c.arguments, c.yield_items);
      close();
    }
  }
  // The argument list always renders, even when empty as "(args)". The yield list appears only
  // when it has items.
  void call(std::string_view proc, const ast::List<ast::Expr>& args,
            const ast::List<ast::YieldItem>& yields) {
    sp();
    text(proc);
    sp();
    list("args", args, [&](const ast::Expr& e) { expr(e); });
    if (!yields.empty()) {
      sp();
      list("yield", yields, [&](const ast::YieldItem& y) {
        if (y.alias) {
          text(*y.alias);
          put(" as ");
        }
        text(y.name);
      });
    }
  }
  void regular(const ast::RegularQuery& q) {
    // The tag's trailing space lets the first single query follow directly. Each union then adds "
    // union " or " union-all " before its query.
    open("query ");
    single(q.first);
    for (const auto& u : q.unions) {
      put(u.all ? " union-all " : " union ");
      single(u.query);
    }
    close();
  }
  void clauses(const ast::List<ast::ReadingClause>& r, const ast::List<ast::UpdatingClause>& u) {
    // All reading clauses render before all updating ones, mirroring the tree's two separate
    // lists.
    for (const auto& c : r) {
      sp();
      reading(c);
    }
    for (const auto& c : u) {
      sp();
      updating(c);
    }
  }
  // A tree with one part holding MATCH (n) and WITH n, followed by RETURN n, renders as (multi
  // (part (match (n)) (with (items n))) (return (items n))). Each part closes after its WITH.
  void single(const ast::SingleQuery& s) {
    if (auto* sp1 = std::get_if<ast::SingleQuery::SinglePart>(&s.node)) {
      open("single");
      clauses(sp1->query.reading_clauses, sp1->query.updating_clauses);
      if (sp1->query.return_clause) {
        sp();
        ret(*sp1->query.return_clause);
      }
      close();
    } else {
      const auto& m = std::get<ast::SingleQuery::MultiPart>(s.node).query;
      open("multi");
      for (const auto& p : m.parts) {
        put(" (part");
        clauses(p.reading_clauses, p.updating_clauses);
        sp();
        with(p.with);
        close();
      }
      clauses(m.reading_clauses, m.updating_clauses);
      if (m.return_clause) {
        sp();
        ret(*m.return_clause);
      }
      close();
    }
  }
  void item(const ast::ReturnItem& i) {
    // The alias goes through `text`, so it always shows quoted after " as ".
    expr(i.expression);
    if (i.alias) {
      put(" as ");
      text(*i.alias);
    }
  }
  void tail(const std::optional<ast::List<ast::SortItem>>& order,
            const std::optional<ast::Expr>& skip, const std::optional<ast::Expr>& limit) {
    // Ascending items add no marker and only descending ones add " desc". Skip and limit follow
    // the order list, each only when present.
    if (order) {
      sp();
      list("order", *order, [&](const ast::SortItem& s) {
        expr(s.expression);
        if (s.descending) put(" desc");
      });
    }
    opt_expr("skip", skip);
    opt_expr("limit", limit);
  }
  void with(const ast::WithClause& w) {
    open(w.distinct ? "with-distinct" : "with");
    sp();
    list("items", w.items, [&](const ast::ReturnItem& i) { item(i); });
    tail(w.order_by, w.skip, w.limit);
    // WHERE renders last in the with clause, after ORDER BY, SKIP and LIMIT.
    opt_expr("where", w.where_clause);
    close();
  }
  void ret(const ast::ReturnClause& r) {
    open(r.distinct ? "return-distinct" : "return");
    sp();
    // RETURN * renders as a bare star instead of an items list.
    if (std::holds_alternative<ast::ReturnItems::All>(r.items.node)) {
      put("*");
    } else {
      list("items", std::get<ast::ReturnItems::Items>(r.items.node).items,
           [&](const ast::ReturnItem& i) { item(i); });
    }
    tail(r.order_by, r.skip, r.limit);
    close();
  }
  void reading(const ast::ReadingClause& c) {
    // The closing else handles the one remaining alternative, which renders as a call-subquery.
    std::visit(
        [&](const auto& n) {
          using T = std::decay_t<decltype(n)>;
          if constexpr (std::is_same_v<T, ast::ReadingClause::Match>) {
            open(n.optional ? "optional-match " : "match ");
            pattern(n.pattern);
            opt_expr("where", n.where_clause);
            close();
          } else if constexpr (std::is_same_v<T, ast::ReadingClause::Unwind>) {
            open("unwind ");
            expr(n.expression);
            put(" as ");
            text(n.variable);
            close();
          } else if constexpr (std::is_same_v<T, ast::ReadingClause::Call>) {
            open("call");
            call(n.procedure, n.arguments, n.yield_items);
            close();
          } else {
            open("call-subquery ");
            regular(*n.query);
            close();
          }
        },
        c.node);
  }
  void property_expr(const ast::PropertyExpr& p) {
    // The variable and each key are quoted and joined by dots, so n.a.b renders as "n"."a"."b".
    text(p.variable);
    for (const auto& k : p.keys) {
      put(".");
      text(k);
    }
  }
  void set_items(const ast::List<ast::SetItem>& items) {
    for (const auto& i : items) {
      sp();
      // Each branch opens its own form, and the single `close()` after the branch finishes
      // whichever was opened.
      std::visit(
          [&](const auto& n) {
            using T = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<T, ast::SetItem::Property>) {
              open("prop ");
              property_expr(n.target);
              sp();
              expr(n.value);
            } else if constexpr (std::is_same_v<T, ast::SetItem::Assign>) {
              open("assign ");
              text(n.variable);
              sp();
              expr(n.value);
            } else if constexpr (std::is_same_v<T, ast::SetItem::AddAssign>) {
              open("add-assign ");
              text(n.variable);
              sp();
              expr(n.value);
            } else {
              open("labels ");
              text(n.variable);
              for (const auto& l : n.labels) {
                sp();
                text(l);
              }
            }
            close();
          },
          i.node);
    }
  }
  void updating(const ast::UpdatingClause& c) {
    // As in `set_items`, each branch opens a form and the one `close()` at the end of the visitor
    // ends it.
    std::visit(
        [&](const auto& n) {
          using T = std::decay_t<decltype(n)>;
          if constexpr (std::is_same_v<T, ast::UpdatingClause::Create>) {
            open("create ");
            pattern(n.pattern);
          } else if constexpr (std::is_same_v<T, ast::UpdatingClause::Merge>) {
            open("merge ");
            part(n.pattern_part);
            // All ON MATCH action lists render before all ON CREATE lists, each in its own
            // parenthesized form.
            for (const auto& a : n.on_match) {
              put(" (on-match");
              set_items(a);
              close();
            }
            for (const auto& a : n.on_create) {
              put(" (on-create");
              set_items(a);
              close();
            }
          } else if constexpr (std::is_same_v<T, ast::UpdatingClause::Set>) {
            open("set");
            set_items(n.items);
          } else if constexpr (std::is_same_v<T, ast::UpdatingClause::Remove>) {
            open("remove");
            for (const auto& i : n.items) {
              sp();
              if (auto* l = std::get_if<ast::RemoveItem::Labels>(&i.node)) {
                open("labels ");
                text(l->variable);
                for (const auto& x : l->labels) {
                  sp();
                  text(x);
                }
                close();
              } else {
                open("prop ");
                property_expr(std::get<ast::RemoveItem::Property>(i.node).target);
                close();
              }
            }
          } else if constexpr (std::is_same_v<T, ast::UpdatingClause::Delete>) {
            open(n.detach ? "detach-delete" : "delete");
            for (const auto& e : n.expressions) {
              sp();
              expr(e);
            }
          } else {
            open("foreach ");
            text(n.variable);
            sp();
            expr(n.list);
            for (const auto& b : n.body) {
              sp();
              updating(b);
            }
          }
          close();
        },
        c.node);
  }

  void map(const ast::ExprMap& m) {
    open("map");
    // Entries come in the map's iteration order, with a quoted key, a colon and the value, so {a:
    // 1} renders as (map "a":1).
    for (const auto& [k, v] : m) {
      sp();
      text(k);
      put(":");
      expr(v);
    }
    close();
  }
  void props(const std::optional<ast::MapOrParam>& p) {
    if (!p) return;
    sp();
    // A parameter renders as $ and its name, and a literal map renders through `map`.
    if (auto* m = std::get_if<ast::MapOrParam::Map>(&p->node)) {
      map(m->entries);
    } else {
      put("$");
      name(std::get<ast::MapOrParam::Param>(p->node).name);
    }
  }
  void node_pattern(const ast::NodePattern& n) {
    // A node pattern (n:Person {name: 'x'}) renders as (n:Person (map "name":'x')).
    put("(");
    if (n.variable) name(*n.variable);
    for (const auto& l : n.labels) {
      put(":");
      name(l);
    }
    props(n.properties);
    put(")");
  }
  void element(const ast::PatternElement& e) {
    node_pattern(e.start);
    for (const auto& s : e.chain) {
      const auto& r = s.relationship;
      // Incoming renders as "<-[ ]-", outgoing as "-[ ]->", and any other direction as "-[ ]-".
      put(r.direction == ast::Direction::Incoming ? "<-[" : "-[");
      if (r.variable) name(*r.variable);
      for (std::size_t i = 0; i < r.types.size(); ++i) {
        // The first type follows a colon and later ones follow a bar, as in :A|B.
        put(i == 0 ? ":" : "|");
        name(r.types[i]);
      }
      // A missing bound leaves its side empty, so a minimum of 2 with no maximum renders as *2..
      // and a bare star renders as *..
      if (r.range) {
        put("*");
        if (r.range->min_hops) put(std::to_string(*r.range->min_hops));
        put("..");
        if (r.range->max_hops) put(std::to_string(*r.range->max_hops));
      }
      props(r.properties);
      put(r.direction == ast::Direction::Outgoing ? "]->" : "]-");
      node_pattern(s.node);
    }
  }
  void part(const ast::PatternPart& p) {
    // A named path renders as its variable and "=" before the element, as in p=(a)-[]->(b).
    if (p.variable) {
      name(*p.variable);
      put("=");
    }
    element(p.element);
  }
  void pattern(const ast::Pattern& p) {
    for (std::size_t i = 0; i < p.parts.size(); ++i) {
      // Pattern parts are separated by a comma and a space, with nothing before the first.
      if (i) put(", ");
      part(p.parts[i]);
    }
  }

  void expr(const ast::Expr& e) {
    using ast::Expr;
    // Binary, unary and quantifier expressions are tested first and tagged by their kind name, so
    // (Tag left right) covers every binary operator. Only the remaining kinds go through the
    // visitor.
    if (const auto* b = e.as_binary()) {
      open(ast::expr_kind_name(e.kind()));
      sp();
      expr(*b->left);
      sp();
      expr(*b->right);
      close();
      return;
    }
    if (const auto* u = e.as_unary()) {
      open(ast::expr_kind_name(e.kind()));
      sp();
      expr(*u->operand);
      close();
      return;
    }
    // A quantifier renders its variable quoted, then its list, then an optional where predicate.
    if (const auto* q = e.as_quantifier()) {
      open(ast::expr_kind_name(e.kind()));
      sp();
      text(q->variable);
      sp();
      expr(*q->list);
      opt_box("where", q->predicate);
      close();
      return;
    }
    std::visit(
        [&](const auto& n) {
          using T = std::decay_t<decltype(n)>;
          if constexpr (std::is_same_v<T, Expr::Integer>) {
            put(std::to_string(n.value));
          } else if constexpr (std::is_same_v<T, Expr::Float>) {
            // The f prefix keeps floats apart from integers, because the shortest text for 1.0 is
            // 1 and without the prefix it would render like the integer 1.
            put("f");
            float_value(n.value);
          } else if constexpr (std::is_same_v<T, Expr::String>) {
            // Strings are single-quoted with inner quotes escaped, so it's renders as 'it\'s'.
            put("'");
            escaped(n.value, '\'');
            put("'");
          } else if constexpr (std::is_same_v<T, Expr::Boolean>) {
            put(n.value ? "true" : "false");
          } else if constexpr (std::is_same_v<T, Expr::Null>) {
            put("null");
          } else if constexpr (std::is_same_v<T, Expr::List>) {
            list("list", n.items, [&](const Expr& x) { expr(x); });
          } else if constexpr (std::is_same_v<T, Expr::Map>) {
            map(n.entries);
          } else if constexpr (std::is_same_v<T, Expr::Variable>) {
            // Variables, property keys and parameters go through `name`, so they show unquoted
            // when plain, unlike the fields rendered with `text`.
            name(n.name);
          } else if constexpr (std::is_same_v<T, Expr::Property>) {
            expr(*n.object);
            put(".");
            name(n.key);
          } else if constexpr (std::is_same_v<T, Expr::Subscript>) {
            open("Subscript ");
            expr(*n.object);
            sp();
            expr(*n.index);
            close();
          } else if constexpr (std::is_same_v<T, Expr::Slice>) {
            open("Slice ");
            expr(*n.object);
            opt_box("from", n.start);
            opt_box("to", n.end);
            close();
          } else if constexpr (std::is_same_v<T, Expr::Parameter>) {
            put("$");
            name(n.name);
          } else if constexpr (std::is_same_v<T, Expr::FunctionCall>) {
            open(n.distinct ? "call-distinct " : "call ");
            name(n.name, true);
            for (const auto& a : n.args) {
              sp();
              expr(a);
            }
            close();
          } else if constexpr (std::is_same_v<T, Expr::CountStar>) {
            put("count(*)");
          } else if constexpr (std::is_same_v<T, Expr::Case>) {
            open("case");
            opt_box("subject", n.subject);
            for (const auto& w : n.whens) {
              put(" (when ");
              expr(w.when);
              sp();
              expr(w.then);
              close();
            }
            opt_box("else", n.else_expr);
            close();
          } else if constexpr (std::is_same_v<T, Expr::ListComprehension>) {
            open("comprehension ");
            text(n.variable);
            sp();
            expr(*n.list);
            opt_box("where", n.predicate);
            opt_box("project", n.projection);
            close();
          } else if constexpr (std::is_same_v<T, Expr::Reduce>) {
            open("reduce ");
            text(n.accumulator);
            sp();
            expr(*n.init);
            sp();
            text(n.variable);
            sp();
            expr(*n.list);
            sp();
            expr(*n.expression);
            close();
          } else if constexpr (std::is_same_v<T, Expr::ShortestPath>) {
            open(n.all_paths ? "all-shortest " : "shortest ");
            element(*n.pattern);
            close();
          } else if constexpr (std::is_same_v<T, Expr::PatternComprehension>) {
            open("pattern-comprehension ");
            element(*n.pattern);
            opt_box("where", n.predicate);
            sp();
            expr(*n.projection);
            close();
          } else if constexpr (std::is_same_v<T, Expr::Exists>) {
            open("exists ");
            // The exists subquery takes whichever form it holds and renders it either as a pattern
            // or as a full regular query.
            if (auto* p = std::get_if<ast::ExistsSubquery::Pattern>(&n.subquery->node)) {
              pattern(p->pattern);
            } else {
              regular(std::get<ast::ExistsSubquery::Query>(n.subquery->node).query);
            }
            close();
          } else if constexpr (std::is_same_v<T, Expr::CountSubquery>) {
            open("count ");
            regular(*n.query);
            close();
          } else if constexpr (std::is_same_v<T, Expr::CollectSubquery>) {
            open("collect ");
            regular(*n.query);
            close();
          } else {
            // Any alternative with no branch above renders as a single question mark.
            put("?");
          }
        },
        e.node);
  }
};

}  // namespace tovrel::testing
