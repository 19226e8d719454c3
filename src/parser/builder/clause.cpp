// Reading and updating clauses, procedure calls, SET and REMOVE items and
// property paths.

#include <utility>

#include "builder.h"

namespace tovrel::builder {

using parser::Rule;

namespace {

// The node's covered text as ast::Text, without the byte range that name_of also records.
ast::Text text_of(Node n) { return n.text(); }

// The `label_name` children of a `node_labels` node.
ast::List<ast::Name> label_names(Node labels) {
  ast::List<ast::Name> out;
  // Only label_name children are kept and any other child is passed over, so a node_labels without
  // one yields an empty list.
  for (Node c : labels.children()) {
    if (c.rule() == Rule::label_name) out.push_back(name_of(c));
  }
  return out;
}

// The first and second child of a node (invalid where missing).
std::pair<Node, Node> first_two(Node node) {
  auto children = node.children();
  auto it = children.begin();
  // With no children both nodes are invalid, and with one the second is invalid; callers test
  // valid() before rule(), which reads through the tree pointer.
  if (it == children.end()) return {};
  const Node first = *it;
  ++it;
  return {first, it == children.end() ? Node() : *it};
}

Failure build_match(Node node, ast::ReadingClause& out) {
  // A clause made for filling already holds an empty MATCH; anything else is
  // replaced.
  auto* held = std::get_if<ast::ReadingClause::Match>(&out.node);
  // The held Match is reused only when it is entirely empty, as build_reading_clause leaves it; a
  // partly filled one or another clause kind is replaced, so no stale pattern, WHERE or OPTIONAL
  // flag survives into the new clause.
  if (held == nullptr || held->optional || !held->pattern.parts.empty() || held->where_clause) {
    out.node = ast::ReadingClause::Match{};
    held = &std::get<ast::ReadingClause::Match>(out.node);
  }
  auto& m = *held;
  // The grammar leaves no node for OPTIONAL, so the clause's own leading text tells OPTIONAL MATCH
  // from MATCH.
  m.optional = begins_with_keyword(node, "OPTIONAL");
  bool has_pattern = false;
  for (Node c : node.children()) {
    if (c.rule() == Rule::pattern) {
      if (auto f = fill_pattern(c, m.pattern)) return f;
      has_pattern = true;
    } else if (c.rule() == Rule::where_clause) {
      // The WHERE condition is the where_clause's first child; it is filled in place inside the
      // optional that emplace() creates.
      const Node e = c.first_child();
      if (!e.valid()) return fail("Empty WHERE");
      if (auto f = fill_expression(e, m.where_clause.emplace())) return f;
    }
  }
  // Checked after the loop, so a WHERE may already be built when a missing pattern is reported.
  if (!has_pattern) return fail("MATCH missing pattern");
  return std::nullopt;
}

Failure build_unwind(Node node, ast::ReadingClause& out) {
  auto children = node.children();
  auto it = children.begin();
  if (it == children.end()) return fail("UNWIND missing expr");
  // The children come in order: the list expression, then the variable. emplace() replaces
  // whatever `out` held, so after a failure it holds a partial Unwind.
  auto& unwind = out.node.emplace<ast::ReadingClause::Unwind>();
  if (auto f = fill_expression(*it, unwind.expression)) return f;
  ++it;
  if (it == children.end()) return fail("UNWIND missing variable");
  unwind.variable.assign((*it).text());
  return std::nullopt;
}

Result<ast::SetItem> build_set_item(Node item) {
  const auto [c1, c2] = first_two(item);
  if (!c2.valid()) return fail("Invalid SET item");
  // The operator has no node, so `n += {a: 1}` and `n = {a: 1}` both show a variable then an
  // expression; only the text after the first child separates them, which is why this test comes
  // before the rule checks.
  if (keyword_after_child(item, c1, "+=")) {
    TOVREL_TRY(value, build_expression(c2));
    return ast::SetItem{ast::SetItem::AddAssign{text_of(c1), std::move(value)}};
  }
  if (c1.rule() == Rule::property_expression) {
    TOVREL_TRY(target, build_property_expression(c1));
    TOVREL_TRY(value, build_expression(c2));
    return ast::SetItem{ast::SetItem::Property{std::move(target), std::move(value)}};
  }
  if (c1.rule() == Rule::variable) {
    // `n:Person` has a node_labels second child and no value; `n = expr` falls through to a plain
    // assignment.
    if (c2.rule() == Rule::node_labels) {
      return ast::SetItem{ast::SetItem::Labels{text_of(c1), label_names(c2)}};
    }
    TOVREL_TRY(value, build_expression(c2));
    return ast::SetItem{ast::SetItem::Assign{text_of(c1), std::move(value)}};
  }
  return fail("Unknown SET item");
}

Result<ast::UpdatingClause> build_foreach(Node node) {
  auto children = node.children();
  auto it = children.begin();
  if (it == children.end()) return fail("FOREACH missing variable");
  ast::UpdatingClause::Foreach f;
  // The children come in order: the variable, the list expression, then the body's updating
  // clauses; anything else after the list is skipped.
  f.variable = text_of(*it);
  ++it;
  if (it == children.end()) return fail("FOREACH missing list expression");
  TOVREL_TRY(list, build_expression(*it));
  f.list = std::move(list);
  for (++it; it != children.end(); ++it) {
    if ((*it).rule() != Rule::updating_clause) continue;
    TOVREL_APPEND(f.body, build_updating_clause(*it));
  }
  // A body with no updating clause fails even though the variable and list were built.
  if (f.body.empty()) return fail("FOREACH body is empty");
  return ast::UpdatingClause{std::move(f)};
}

}  // namespace

Failure fill_reading_clause(Node node, ast::ReadingClause& out) {
  // A reading_clause wraps exactly one clause node, picked by its rule.
  const Node clause = node.first_child();
  if (!clause.valid()) return fail("Empty reading_clause");
  switch (clause.rule()) {
    case Rule::match_clause: return build_match(clause, out);
    case Rule::unwind_clause: return build_unwind(clause, out);
    case Rule::in_query_call: {
      TOVREL_TRY(call, build_call_clause(clause));
      // The call is built as a CallClause and its three parts moved into the Call in the same
      // order.
      out.node.emplace<ast::ReadingClause::Call>(ast::ReadingClause::Call{
          std::move(call.procedure), std::move(call.arguments), std::move(call.yield_items)});
      return std::nullopt;
    }
    case Rule::call_subquery: {
      // The subquery's first child is the regular_query it wraps.
      const Node q = clause.first_child();
      if (!q.valid()) return fail("Empty CALL subquery");
      TOVREL_TRY(query, build_regular_query(q));
      out.node.emplace<ast::ReadingClause::CallSubquery>(
          ast::ReadingClause::CallSubquery{std::move(query)});
      return std::nullopt;
    }
    default: return rule_error("Unknown reading clause: ", clause.rule());
  }
}

Result<ast::ReadingClause> build_reading_clause(Node node) {
  // Starting from an empty Match lets build_match fill it in place instead of replacing it.
  ast::ReadingClause out{ast::ReadingClause::Match{}};
  if (auto f = fill_reading_clause(node, out)) return std::move(*f);
  return Result<ast::ReadingClause>(std::move(out));
}

Failure fill_updating_clause(Node node, ast::UpdatingClause& out) {
  // Unlike the reading case, the clause is built whole and then moved into `out`.
  auto r = build_updating_clause(node);
  if (!r.ok()) return std::move(r).error();
  out = std::move(r).value();
  return std::nullopt;
}

Result<CallClause> build_call_clause(Node node) {
  CallClause out;
  for (Node c : node.children()) {
    if (c.rule() == Rule::explicit_procedure_invocation) {
      for (Node p : c.children()) {
        if (p.rule() == Rule::procedure_name) {
          out.procedure = text_of(p);
        } else if (p.rule() == Rule::expression) {
          // Each argument is appended first and filled in place, so arguments keep written order;
          // a failure leaves a partial argument at the end and ends the build.
          if (auto f = fill_expression(p, out.arguments.emplace_back())) return std::move(*f);
        }
      }
    } else if (c.rule() == Rule::yield_items) {
      for (Node y : c.children()) {
        if (y.rule() != Rule::yield_item) continue;
        ast::YieldItem item;
        for (Node part : y.children()) {
          // The procedure_result_field text goes to alias and the variable text to name, whatever
          // their order; a part that is absent leaves its field default.
          if (part.rule() == Rule::procedure_result_field) {
            item.alias = text_of(part);
          } else if (part.rule() == Rule::variable) {
            item.name = text_of(part);
          }
        }
        out.yield_items.push_back(std::move(item));
      }
    }
  }
  return out;
}

Result<ast::UpdatingClause> build_updating_clause(Node node) {
  const Node clause = node.first_child();
  if (!clause.valid()) return fail("Empty updating_clause");
  switch (clause.rule()) {
    case Rule::create_clause: {
      // CREATE's pattern is its first child.
      const Node p = clause.first_child();
      if (!p.valid()) return fail("CREATE missing pattern");
      TOVREL_TRY(pattern, build_pattern(p));
      return ast::UpdatingClause{ast::UpdatingClause::Create{std::move(pattern)}};
    }
    case Rule::merge_clause: {
      TOVREL_TRY(merge, build_merge_clause(clause));
      return ast::UpdatingClause{std::move(merge)};
    }
    case Rule::set_clause: {
      TOVREL_TRY(items, build_set_clause(clause));
      return ast::UpdatingClause{ast::UpdatingClause::Set{std::move(items)}};
    }
    case Rule::remove_clause: {
      ast::UpdatingClause::Remove r;
      for (Node c : clause.children()) {
        if (c.rule() != Rule::remove_item) continue;
        TOVREL_APPEND(r.items, build_remove_item(c));
      }
      return ast::UpdatingClause{std::move(r)};
    }
    case Rule::delete_clause: {
      ast::UpdatingClause::Delete d;
      // DETACH has no node, so it is read from the clause's leading text.
      d.detach = begins_with_keyword(clause, "DETACH");
      for (Node c : clause.children()) {
        if (c.rule() != Rule::expression) continue;
        if (auto f = fill_expression(c, d.expressions.emplace_back())) return std::move(*f);
      }
      return ast::UpdatingClause{std::move(d)};
    }
    case Rule::foreach_clause: return build_foreach(clause);
    default: return rule_error("Unknown updating clause: ", clause.rule());
  }
}

Result<ast::UpdatingClause::Merge> build_merge_clause(Node node) {
  ast::UpdatingClause::Merge m;
  bool has_part = false;
  for (Node c : node.children()) {
    if (c.rule() == Rule::pattern_part) {
      TOVREL_TRY(part, build_pattern_part(c));
      m.pattern_part = std::move(part);
      has_part = true;
    } else if (c.rule() == Rule::on_match_or_create) {
      // An action's text begins with ON; the word after it chooses MATCH, anything else counts as
      // CREATE. Each SET in an action becomes its own list, so `ON CREATE SET a.x = 1 ON MATCH SET
      // a.y = 2` gives one list in each.
      const bool on_match = keyword_after_lead(c, "ON", "MATCH");
      for (Node s : c.children()) {
        if (s.rule() != Rule::set_clause) continue;
        TOVREL_TRY(items, build_set_clause(s));
        (on_match ? m.on_match : m.on_create).push_back(std::move(items));
      }
    }
  }
  if (!has_part) return fail("MERGE missing pattern_part");
  return m;
}

Result<ast::List<ast::SetItem>> build_set_clause(Node node) {
  ast::List<ast::SetItem> items;
  for (Node c : node.children()) {
    // set_item children are built in written order; other children are skipped.
    if (c.rule() != Rule::set_item) continue;
    TOVREL_APPEND(items, build_set_item(c));
  }
  return items;
}

Result<ast::RemoveItem> build_remove_item(Node node) {
  const auto [c1, c2] = first_two(node);
  if (!c1.valid()) return fail("Empty remove_item");
  if (c1.rule() == Rule::property_expression) {
    TOVREL_TRY(target, build_property_expression(c1));
    return ast::RemoveItem{ast::RemoveItem::Property{std::move(target)}};
  }
  if (c1.rule() == Rule::variable) {
    ast::List<ast::Name> labels;
    // Without a node_labels second child the label list stays empty.
    if (c2.valid() && c2.rule() == Rule::node_labels) labels = label_names(c2);
    return ast::RemoveItem{ast::RemoveItem::Labels{text_of(c1), std::move(labels)}};
  }
  return fail("Unknown REMOVE item");
}

Result<ast::PropertyExpr> build_property_expression(Node node) {
  ast::PropertyExpr out;
  // `n.a.b` gives variable n and keys [a, b], one per property_lookup in order.
  for (Node c : node.children()) {
    if (c.rule() == Rule::variable) {
      out.variable = text_of(c);
    } else if (c.rule() == Rule::property_lookup) {
      const Node key = c.first_child();
      // A lookup's key is its first child, kept as a Name with its byte range.
      if (!key.valid()) return fail("Property lookup missing key");
      out.keys.push_back(name_of(key));
    }
  }
  return out;
}

}  // namespace tovrel::builder
