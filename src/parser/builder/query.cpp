// Queries and projections: cypher, regular_query, single_query, WITH, RETURN
// and their shared body.

#include <utility>

#include "parser/builder/builder.h"

namespace tovrel::builder {

using parser::Rule;

namespace {

CypherError fail(const char* message) { return CypherError::parse(message); }

// The text between leading and trailing ASCII whitespace.
std::string_view trimmed(std::string_view s) noexcept {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

Result<std::vector<ast::ReturnItem>> build_return_items(Node node) {
  std::vector<ast::ReturnItem> items;
  items.reserve(node.child_count());
  for (Node item : node.children()) {
    if (item.rule() != Rule::return_item) continue;
    auto children = item.children();
    auto it = children.begin();
    if (it == children.end()) return fail("Return item missing expr");
    ast::ReturnItem& out = items.emplace_back();
    TOVREL_ASSIGN(out.expression, build_expression(*it));
    for (++it; it != children.end(); ++it) {
      if ((*it).rule() == Rule::variable) {
        out.alias.emplace((*it).text());
        break;
      }
    }
  }
  return items;
}

}  // namespace

Result<ast::CypherQuery> build_query(Node node) {
  const Node statement = node.first_child();
  if (!statement.valid()) return fail("Empty query");
  if (statement.rule() != Rule::statement) {
    return rule_error("Expected statement, got ", statement.rule());
  }
  const Node inner = statement.first_child();
  if (!inner.valid()) return fail("Empty statement");
  if (inner.rule() == Rule::standalone_call) {
    TOVREL_TRY(call, build_call_clause(inner));
    return ast::CypherQuery{ast::CypherQuery::StandaloneCall{
        std::move(call.procedure), std::move(call.arguments), std::move(call.yield_items)}};
  }
  if (inner.rule() == Rule::regular_query) {
    TOVREL_TRY(query, build_regular_query(inner));
    return ast::CypherQuery{ast::CypherQuery::Regular{std::move(query)}};
  }
  return rule_error("Unknown statement type: ", inner.rule());
}

Result<ast::RegularQuery> build_regular_query(Node node) {
  auto children = node.children();
  auto it = children.begin();
  if (it == children.end()) return fail("Missing single_query");
  TOVREL_TRY(first, build_single_query(*it));
  ast::RegularQuery out{std::move(first), {}};
  for (++it; it != children.end(); ++it) {
    const Node u = *it;
    if (u.rule() != Rule::union_clause) continue;
    const bool all = keyword_after_lead(u, "UNION", "ALL");
    Node branch;
    for (Node c : u.children()) {
      if (c.rule() == Rule::single_query) {
        branch = c;
        break;
      }
    }
    if (!branch.valid()) return fail("Missing union single_query");
    TOVREL_TRY(query, build_single_query(branch));
    out.unions.push_back(ast::RegularQuery::Union{all, std::move(query)});
  }
  return out;
}

Result<ast::SingleQuery> build_single_query(Node node) {
  const Node body = node.first_child();
  if (!body.valid()) return fail("Empty single_query");
  if (body.rule() == Rule::single_part_query) {
    ast::SinglePartQuery q;
    for (Node c : body.children()) {
      switch (c.rule()) {
        case Rule::reading_clause:
          TOVREL_APPEND(q.reading_clauses, build_reading_clause(c));
          break;
        case Rule::updating_clause:
          TOVREL_APPEND(q.updating_clauses, build_updating_clause(c));
          break;
        case Rule::return_clause:
          TOVREL_ASSIGN(q.return_clause, build_return_clause(c));
          break;
        default:
          break;
      }
    }
    return ast::SingleQuery{ast::SingleQuery::SinglePart{std::move(q)}};
  }
  if (body.rule() == Rule::multi_part_query) {
    ast::MultiPartQuery q;
    std::vector<ast::ReadingClause> reading;
    std::vector<ast::UpdatingClause> updating;
    for (Node c : body.children()) {
      switch (c.rule()) {
        case Rule::reading_clause:
          TOVREL_APPEND(reading, build_reading_clause(c));
          break;
        case Rule::updating_clause:
          TOVREL_APPEND(updating, build_updating_clause(c));
          break;
        case Rule::with_clause: {
          TOVREL_TRY(with, build_with_clause(c));
          q.parts.push_back(
              ast::MultiPartQuery::Part{std::move(reading), std::move(updating), std::move(with)});
          reading = {};
          updating = {};
          break;
        }
        case Rule::return_clause:
          TOVREL_ASSIGN(q.return_clause, build_return_clause(c));
          break;
        default:
          break;
      }
    }
    q.reading_clauses = std::move(reading);
    q.updating_clauses = std::move(updating);
    return ast::SingleQuery{ast::SingleQuery::MultiPart{std::move(q)}};
  }
  return rule_error("Unknown single_query: ", body.rule());
}

Result<ast::WithClause> build_with_clause(Node node) {
  ast::WithClause w;
  w.distinct = keyword_after_lead(node, "WITH", "DISTINCT");
  for (Node c : node.children()) {
    if (c.rule() == Rule::return_body) {
      TOVREL_TRY(body, build_return_body(c));
      if (auto* listed = std::get_if<ast::ReturnItems::Items>(&body.items.node)) {
        w.items = std::move(listed->items);
      } else {
        w.items.clear();
      }
      w.order_by = std::move(body.order_by);
      w.skip = std::move(body.skip);
      w.limit = std::move(body.limit);
    } else if (c.rule() == Rule::where_clause) {
      const Node e = c.first_child();
      if (!e.valid()) return fail("WHERE missing expr");
      TOVREL_ASSIGN(w.where_clause, build_expression(e));
    }
  }
  return w;
}

Result<ast::ReturnClause> build_return_clause(Node node) {
  ast::ReturnClause r;
  r.distinct = keyword_after_lead(node, "RETURN", "DISTINCT");
  r.items.node = ast::ReturnItems::Items{};
  Node body;
  for (Node c : node.children()) {
    if (c.rule() == Rule::return_body) body = c;
  }
  if (body.valid()) {
    TOVREL_TRY(built, build_return_body(body));
    r.items = std::move(built.items);
    r.order_by = std::move(built.order_by);
    r.skip = std::move(built.skip);
    r.limit = std::move(built.limit);
  }
  return r;
}

Result<ReturnBody> build_return_body(Node node) {
  ReturnBody out;
  bool all = false;
  std::vector<ast::ReturnItem> items;
  for (Node c : node.children()) {
    switch (c.rule()) {
      case Rule::return_items:
        if (trimmed(c.text()) == "*") {
          all = true;
          items.clear();
        } else {
          TOVREL_TRY(built, build_return_items(c));
          all = false;
          items = std::move(built);
        }
        break;
      case Rule::order_clause: {
        std::vector<ast::SortItem> keys;
        keys.reserve(c.child_count());
        for (Node k : c.children()) {
          if (k.rule() == Rule::sort_item) TOVREL_APPEND(keys, build_sort_item(k));
        }
        out.order_by = std::move(keys);
        break;
      }
      case Rule::skip_clause: {
        const Node e = c.first_child();
        if (!e.valid()) return fail("SKIP missing expr");
        TOVREL_ASSIGN(out.skip, build_expression(e));
        break;
      }
      case Rule::limit_clause: {
        const Node e = c.first_child();
        if (!e.valid()) return fail("LIMIT missing expr");
        TOVREL_ASSIGN(out.limit, build_expression(e));
        break;
      }
      default:
        break;
    }
  }
  if (all) {
    out.items.node = ast::ReturnItems::All{};
  } else {
    out.items.node = ast::ReturnItems::Items{std::move(items)};
  }
  return out;
}

Result<ast::SortItem> build_sort_item(Node node) {
  const Node key = node.first_child();
  if (!key.valid()) return fail("Sort item missing expr");
  const bool descending = keyword_after_child(node, key, "DESC");
  TOVREL_TRY(expression, build_expression(key));
  return ast::SortItem{std::move(expression), descending};
}

}  // namespace tovrel::builder
