// The expression builder's operands: calls, CASE, comprehensions,
// quantifiers, REDUCE, shortestPath and the subqueries.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "builder.h"
#include "expression_support.h"
#include "text/ascii.h"

namespace tovrel::builder {

using ast::Box;
using ast::Expr;
using parser::Rule;

namespace detail {

namespace {

// The text of the node up to its end, for keyword tests that must not read
// past it.
std::string_view source_upto(Node node) { return node.source().substr(0, node.end()); }

// Builds the call in place in `out`: the first child is the name, each later child of the
// expression rule becomes one argument in order, and DISTINCT, which has no node of its own, is
// read from the source text afterwards.
Failure function_call_into(Node node, Expr& out) {
  Node name = node.first_child();
  if (!name.valid()) return fail("Function missing name");
  Expr::FunctionCall& call = out.node.emplace<Expr::FunctionCall>();
  call.name.assign(name.text());
  call.distinct = false;
  Node first_arg;
  // Iteration starts past the name child, which the check above guarantees exists; children of
  // other rules, such as keywords, are passed over.
  for (auto it = ++node.children().begin(); it != node.children().end(); ++it) {
    Node child = *it;
    if (child.rule() != Rule::expression) continue;
    if (!first_arg.valid()) first_arg = child;
    // Each argument is built straight into a new slot at the back of `args`; on failure the call
    // returns at once with the arguments built so far left in `out`.
    if (auto f = expression_into(child, call.args.emplace_back())) return f;
  }
  // DISTINCT stands between "(" and the first argument.
  const std::string_view src = source_upto(node);
  // `at` goes past blanks after the name and then past "(" and its blanks, landing where DISTINCT
  // would begin. For "count( DISTINCT x)" the name ends at 5, "(" is at 5, and `at` becomes 7.
  std::size_t at = skip_blank(src, name.end());
  if (at < src.size() && src[at] == '(') at = skip_blank(src, at + 1);
  // In that example the first argument starts at 16, not before 7 + 8 = 15, so the keyword test
  // runs; with no argument it always runs.
  constexpr std::string_view kDistinct = "DISTINCT";
  // An argument starting too soon leaves no room for the word: no need to read it.
  call.distinct = (!first_arg.valid() || first_arg.start() >= at + kDistinct.size()) &&
                  whole_keyword_at(src, at, kDistinct);
  return std::nullopt;
}

// The children are positional: accumulator, init, loop variable, source list and step, each
// missing one failing with its own message. Sub-expressions go through expression_unchecked, so no
// depth check is made here.
Result<Expr> build_reduce_expression(Node node) {
  auto it = node.children().begin();
  const auto end = node.children().end();
  Expr::Reduce r;
  if (it == end) return fail("REDUCE missing accumulator");
  r.accumulator = (*it).text();
  if (++it == end) return fail("REDUCE missing init expression");
  TOVREL_TRY(init, expression_unchecked(*it));
  r.init = Box<Expr>(std::move(init));
  if (++it == end) return fail("REDUCE missing loop variable");
  r.variable = (*it).text();
  if (++it == end) return fail("REDUCE missing source expression");
  TOVREL_TRY(list, expression_unchecked(*it));
  r.list = Box<Expr>(std::move(list));
  if (++it == end) return fail("REDUCE missing projection expression");
  TOVREL_TRY(step, expression_unchecked(*it));
  r.expression = Box<Expr>(std::move(step));
  return Expr(std::move(r));
}

// A text starting with ALL, in any case, sets `all_paths`. The first child is the start node
// pattern; build_chain is handed the iterator already moved past it and reads the rest of the
// chain from there.
Result<Expr> build_shortest_path_expr(Node node) {
  const std::string_view t = node.text();
  const bool all = text::ascii_upper_starts_with(t, "ALL");
  auto it = node.children().begin();
  if (it == node.children().end()) return fail("shortestPath missing start node");
  TOVREL_TRY(start, build_node_pattern(*it));
  TOVREL_TRY(chain, build_chain(node, ++it));
  Expr::ShortestPath sp;
  sp.pattern = Box<ast::PatternElement>(ast::PatternElement{std::move(start), std::move(chain)});
  sp.all_paths = all;
  return Expr(std::move(sp));
}

// Children are an optional subject, then WHEN/THEN pairs, then an optional ELSE value; the
// keywords themselves have no nodes, so position and count decide which child is which.
Result<Expr> build_case(Node node) {
  const std::string_view src = source_upto(node);
  const std::size_t count = node.child_count();
  auto it = node.children().begin();
  Expr::Case c;
  std::size_t left = count;
  // The subject of the simple form stands right after the word CASE, with
  // only whitespace and comments between.
  constexpr std::size_t kCase = 4;
  // The four letters of CASE are skipped, clamped to the node's end. In "CASE x WHEN 1 THEN 2 ELSE
  // 3 END" `after_case` is 5 and x starts at 5, so x is the subject; in "CASE WHEN a THEN b END"
  // the first child starts at 10, after WHEN, so there is none.
  const std::size_t after_case =
      skip_blank(src, std::min<std::size_t>(node.start() + kCase, node.end()));
  if (count > 0 && (*it).start() == after_case) {
    TOVREL_TRY(subject, expression_unchecked(*it));
    c.subject.emplace(std::move(subject));
    ++it;
    --left;
  }
  // After the subject come WHEN/THEN pairs; an odd one out follows ELSE.
  const bool has_else = left % 2 == 1;
  c.whens.reserve(left / 2);
  for (std::size_t pairs = left / 2; pairs > 0; --pairs) {
    TOVREL_TRY(when, expression_unchecked(*it));
    ++it;
    TOVREL_TRY(then, expression_unchecked(*it));
    ++it;
    c.whens.push_back(ast::CaseWhen{std::move(when), std::move(then)});
  }
  if (has_else) {
    TOVREL_TRY(otherwise, expression_unchecked(*it));
    c.else_expr.emplace(std::move(otherwise));
  }
  return Expr(std::move(c));
}

// An id_in_coll child gives the variable (its first child) and the list (its second child); an
// expression child gives the predicate. A later child of either kind replaces an earlier one.
Result<FilterExpression> filter_unchecked(Node node) {
  FilterExpression f;
  bool have_source = false;
  for (Node child : node.children()) {
    if (child.rule() == Rule::id_in_coll) {
      Node var = child.first_child();
      if (!var.valid()) return fail("Filter missing variable");
      auto it = child.children().begin();
      if (++it == child.children().end()) return fail("Filter missing list");
      TOVREL_TRY(list, expression_unchecked(*it));
      f.variable = var.text();
      f.list = std::move(list);
      have_source = true;
    } else if (child.rule() == Rule::expression) {
      TOVREL_TRY(predicate, expression_unchecked(child));
      f.predicate.emplace(std::move(predicate));
    }
  }
  // Without an id_in_coll child this fails with the same message as a variable node missing inside
  // one.
  if (!have_source) return fail("Filter missing variable");
  return f;
}

// A filter_expression child supplies variable, list and predicate; an expression child is the
// projection. Without a filter child the build fails.
Result<Expr> build_list_comprehension(Node node) {
  Expr::ListComprehension lc;
  bool have_filter = false;
  for (Node child : node.children()) {
    if (child.rule() == Rule::filter_expression) {
      TOVREL_TRY(f, filter_unchecked(child));
      lc.variable = std::move(f.variable);
      lc.list = Box<Expr>(std::move(f.list));
      // The predicate is cleared first so that a second filter child without one does not keep the
      // first child's predicate.
      lc.predicate.reset();
      if (f.predicate) lc.predicate.emplace(std::move(*f.predicate));
      have_filter = true;
    } else if (child.rule() == Rule::expression) {
      TOVREL_TRY(projection, expression_unchecked(child));
      lc.projection.emplace(std::move(projection));
    }
  }
  if (!have_filter) return fail("List comprehension missing filter");
  return Expr(std::move(lc));
}

// The kind comes from the leading word of the text in any case; a text starting with none of ALL,
// ANY or NONE is taken as SingleOf. The last filter_expression child is the one used.
Result<Expr> build_quantifier(Node node) {
  const std::string_view t = node.text();
  const ast::ExprKind kind = upper_starts_with(t, "ALL")    ? ast::ExprKind::AllOf
                             : upper_starts_with(t, "ANY")  ? ast::ExprKind::AnyOf
                             : upper_starts_with(t, "NONE") ? ast::ExprKind::NoneOf
                                                            : ast::ExprKind::SingleOf;
  Node filter;
  for (Node child : node.children())
    if (child.rule() == Rule::filter_expression) filter = child;
  if (!filter.valid()) return fail("Quantifier missing filter");
  TOVREL_TRY(f, filter_unchecked(filter));
  return Expr::quantifier(kind, std::move(f.variable), std::move(f.list), std::move(f.predicate));
}

// The first child's rule chooses the form: a full regular query or a bare pattern; any other rule
// fails.
Result<Expr> build_exists_subquery(Node node) {
  Node inner = node.first_child();
  if (!inner.valid()) return fail("Empty EXISTS");
  ast::ExistsSubquery sub;
  if (inner.rule() == Rule::regular_query) {
    TOVREL_TRY(query, build_regular_query(inner));
    sub.node = ast::ExistsSubquery::Query{std::move(query)};
  } else if (inner.rule() == Rule::pattern) {
    TOVREL_TRY(pattern, build_pattern(inner));
    sub.node = ast::ExistsSubquery::Pattern{std::move(pattern)};
  } else {
    return fail("Unknown EXISTS subquery type");
  }
  return Expr(Expr::Exists{Box<ast::ExistsSubquery>(std::move(sub))});
}

// After the pattern element, the expression children are collected in order. One expression is the
// projection alone; with two or more the first is the predicate and the last the projection, as in
// [(a)-->(b) WHERE b.x > 1 | b.y].
Result<Expr> build_pattern_comprehension(Node node) {
  auto it = node.children().begin();
  const auto end = node.children().end();
  if (it == end) return fail("Pattern comprehension missing pattern");
  TOVREL_TRY(pattern, build_pattern_element(*it));
  ast::List<Expr> parts;
  for (++it; it != end; ++it) {
    if ((*it).rule() != Rule::expression) continue;
    TOVREL_TRY(part, expression_unchecked(*it));
    parts.push_back(std::move(part));
  }
  if (parts.empty()) return fail("Pattern comprehension missing projection");
  Expr::PatternComprehension pc;
  pc.pattern = Box<ast::PatternElement>(std::move(pattern));
  if (parts.size() >= 2) pc.predicate.emplace(std::move(parts.front()));
  pc.projection = Box<Expr>(std::move(parts.back()));
  return Expr(std::move(pc));
}

// Shared by the COUNT and COLLECT subqueries: the first child is built as a regular query and
// boxed into `T`.
template <class T>
Result<Expr> build_query_subquery(Node node, const char* empty_message) {
  Node inner = node.first_child();
  if (!inner.valid()) return fail(empty_message);
  TOVREL_TRY(query, build_regular_query(inner));
  return Expr(T{Box<ast::RegularQuery>(std::move(query))});
}

// Every leading "$" is removed, so "$p" and "$$p" both give "p".
std::string_view strip_dollars(std::string_view t) {
  while (!t.empty() && t.front() == '$') t.remove_prefix(1);
  return t;
}

}  // namespace

// Dispatches on the atom's first child. Builders that return a Result are moved into `out` through
// `take`; the rest build in place.
Failure atom_into(Node node, Expr& out) {
  Node child = node.first_child();
  if (!child.valid()) return fail("Empty atom");
  // Moves a built operand into `out`, or passes its error on.
  auto take = [&out](Result<Expr>&& r) -> Failure {
    if (!r.ok()) return std::move(r).error();
    out = std::move(r).value();
    return std::nullopt;
  };
  switch (child.rule()) {
    case Rule::parenthesized_expr: {
      Node inner = child.first_child();
      if (!inner.valid()) return fail("Empty paren expr");
      // Parentheses leave no node of their own: the inner expression is built straight into `out`.
      return expression_into(inner, out);
    }
    case Rule::count_star: out.node.emplace<Expr::CountStar>(); return std::nullopt;
    // One case a rule: each operand form has its builder.
    case Rule::function_invocation: return function_call_into(child, out);
    case Rule::reduce_expression: return take(build_reduce_expression(child));
    case Rule::shortest_path_call: return take(build_shortest_path_expr(child));
    case Rule::case_expression: return take(build_case(child));
    case Rule::list_comprehension: return take(build_list_comprehension(child));
    case Rule::quantifier_expression: return take(build_quantifier(child));
    case Rule::exists_subquery: return take(build_exists_subquery(child));
    case Rule::pattern_comprehension: return take(build_pattern_comprehension(child));
    case Rule::count_subquery:
      return take(build_query_subquery<Expr::CountSubquery>(child, "Empty COUNT subquery"));
    case Rule::collect_subquery:
      return take(build_query_subquery<Expr::CollectSubquery>(child, "Empty COLLECT subquery"));
    case Rule::literal: return literal_into(child, out);
    case Rule::parameter:
      out.node.emplace<Expr::Parameter>().name.assign(strip_dollars(child.text()));
      return std::nullopt;
    case Rule::variable:
      out.node.emplace<Expr::Variable>().name.assign(child.text());
      return std::nullopt;
    default: return rule_error("Unknown atom: ", child.rule());
  }
}

Result<Expr> atom_unchecked(Node node) { return built<Expr>(node, atom_into); }

Result<FilterExpression> filter_expression_unchecked(Node node) { return filter_unchecked(node); }

}  // namespace detail

// Public entry: the depth of the whole subtree is checked once here, so the unchecked builders
// below need not check again.
Result<Expr> build_atom(Node node) {
  if (auto too_deep = detail::check_expression_depth(node)) return std::move(*too_deep);
  return detail::atom_unchecked(node);
}

// Like build_atom, one depth check first, then the filter is built without further checks.
Result<FilterExpression> parse_filter_expression(Node node) {
  if (auto too_deep = detail::check_expression_depth(node)) return std::move(*too_deep);
  return detail::filter_expression_unchecked(node);
}

}  // namespace tovrel::builder
