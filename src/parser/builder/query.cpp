// Queries and projections: cypher, regular_query, single_query, WITH, RETURN
// and their shared body.
//
// The public builders return their value; internally each level fills the
// place its result will occupy, so that the large query and clause records
// are not moved level by level on their way up.

#include <utility>

#include "builder.h"
#include "text/ascii.h"

namespace tovrel::builder {

using parser::Rule;

namespace {

// Returns the failure of a filling step, if it failed.
#define TOVREL_CHECK(failure)                       \
  do {                                              \
    if (auto f_ = (failure)) return std::move(*f_); \
  } while (0)

Failure sort_item_into(Node node, ast::SortItem& out) {
  const Node key = node.first_child();
  if (!key.valid()) return fail("Sort item missing expr");
  out.descending = keyword_after_child(node, key, "DESC");
  return fill_expression(key, out.expression);
}

Failure return_items_into(Node node, ast::List<ast::ReturnItem>& items) {
  items.reserve(node.child_count());
  for (Node item : node.children()) {
    if (item.rule() != Rule::return_item) continue;
    auto children = item.children();
    auto it = children.begin();
    if (it == children.end()) return fail("Return item missing expr");
    ast::ReturnItem& out = items.emplace_back();
    TOVREL_CHECK(fill_expression(*it, out.expression));
    for (++it; it != children.end(); ++it) {
      if ((*it).rule() == Rule::variable) {
        out.alias.emplace((*it).text());
        break;
      }
    }
  }
  return std::nullopt;
}

// Fills the projection of a return_body: `all` for a lone star, else `items`;
// and the ORDER BY, SKIP and LIMIT it holds.
Failure return_body_into(Node node, bool& all, ast::List<ast::ReturnItem>& items,
                         std::optional<ast::List<ast::SortItem>>& order_by,
                         std::optional<ast::Expr>& skip, std::optional<ast::Expr>& limit) {
  all = false;
  for (Node c : node.children()) {
    switch (c.rule()) {
      case Rule::return_items:
        items.clear();
        all = text::trim_blanks(c.text()) == "*";
        if (!all) TOVREL_CHECK(return_items_into(c, items));
        break;
      case Rule::order_clause: {
        ast::List<ast::SortItem>& keys = order_by.emplace();
        keys.reserve(c.child_count());
        for (Node k : c.children()) {
          if (k.rule() == Rule::sort_item) TOVREL_CHECK(sort_item_into(k, keys.emplace_back()));
        }
        break;
      }
      case Rule::skip_clause: {
        const Node e = c.first_child();
        if (!e.valid()) return fail("SKIP missing expr");
        TOVREL_CHECK(fill_expression(e, skip.emplace()));
        break;
      }
      case Rule::limit_clause: {
        const Node e = c.first_child();
        if (!e.valid()) return fail("LIMIT missing expr");
        TOVREL_CHECK(fill_expression(e, limit.emplace()));
        break;
      }
      default: break;
    }
  }
  return std::nullopt;
}

Failure return_clause_into(Node node, ast::ReturnClause& r) {
  r.distinct = whole_keyword_after_lead(node, "RETURN", "DISTINCT");
  Node body;
  for (Node c : node.children()) {
    if (c.rule() == Rule::return_body) body = c;
  }
  auto& listed = r.items.node.emplace<ast::ReturnItems::Items>();
  if (!body.valid()) return std::nullopt;
  bool all = false;
  TOVREL_CHECK(return_body_into(body, all, listed.items, r.order_by, r.skip, r.limit));
  if (all) r.items.node = ast::ReturnItems::All{};
  return std::nullopt;
}

Failure with_clause_into(Node node, ast::WithClause& w) {
  w.distinct = whole_keyword_after_lead(node, "WITH", "DISTINCT");
  for (Node c : node.children()) {
    if (c.rule() == Rule::return_body) {
      bool all = false;
      w.items.clear();
      w.order_by.reset();
      w.skip.reset();
      w.limit.reset();
      TOVREL_CHECK(return_body_into(c, all, w.items, w.order_by, w.skip, w.limit));
    } else if (c.rule() == Rule::where_clause) {
      const Node e = c.first_child();
      if (!e.valid()) return fail("WHERE missing expr");
      TOVREL_CHECK(fill_expression(e, w.where_clause.emplace()));
    }
  }
  return std::nullopt;
}

Failure single_query_into(Node node, ast::SingleQuery& out) {
  const Node body = node.first_child();
  if (!body.valid()) return fail("Empty single_query");
  if (body.rule() == Rule::single_part_query) {
    // A query made for filling already holds an empty single part; anything
    // else is replaced.
    auto* held = std::get_if<ast::SingleQuery::SinglePart>(&out.node);
    if (held == nullptr || !held->query.reading_clauses.empty() ||
        !held->query.updating_clauses.empty() || held->query.return_clause) {
      held = &out.node.emplace<ast::SingleQuery::SinglePart>();
    }
    ast::SinglePartQuery& q = held->query;
    std::size_t reading = 0;
    std::size_t updating = 0;
    for (Node c : body.children()) {
      reading += c.rule() == Rule::reading_clause ? 1 : 0;
      updating += c.rule() == Rule::updating_clause ? 1 : 0;
    }
    q.reading_clauses.reserve(reading);
    q.updating_clauses.reserve(updating);
    for (Node c : body.children()) {
      switch (c.rule()) {
        case Rule::reading_clause:
          TOVREL_CHECK(fill_reading_clause(
              c, q.reading_clauses.emplace_back(ast::ReadingClause{ast::ReadingClause::Match{}})));
          break;
        case Rule::updating_clause:
          TOVREL_APPEND(q.updating_clauses, build_updating_clause(c));
          break;
        case Rule::return_clause:
          TOVREL_CHECK(return_clause_into(c, q.return_clause.emplace()));
          break;
        default: break;
      }
    }
    return std::nullopt;
  }
  // A multi-part body reads the same clause kinds as a single-part one, but
  // cuts them into parts at each WITH, so the two loops stay apart.
  if (body.rule() == Rule::multi_part_query) {
    ast::MultiPartQuery& q = out.node.emplace<ast::SingleQuery::MultiPart>().query;
    // Clauses go straight into the part they belong to: the open part is the
    // last one until its WITH arrives; after the last WITH they are trailing.
    ast::List<ast::ReadingClause> reading;
    ast::List<ast::UpdatingClause> updating;
    for (Node c : body.children()) {
      switch (c.rule()) {
        case Rule::reading_clause:
          TOVREL_CHECK(fill_reading_clause(
              c, reading.emplace_back(ast::ReadingClause{ast::ReadingClause::Match{}})));
          break;
        case Rule::updating_clause: TOVREL_APPEND(updating, build_updating_clause(c)); break;
        case Rule::with_clause: {
          ast::MultiPartQuery::Part& part = q.parts.emplace_back();
          part.reading_clauses = std::move(reading);
          part.updating_clauses = std::move(updating);
          reading = {};
          updating = {};
          TOVREL_CHECK(with_clause_into(c, part.with));
          break;
        }
        case Rule::return_clause:
          TOVREL_CHECK(return_clause_into(c, q.return_clause.emplace()));
          break;
        default: break;
      }
    }
    q.reading_clauses = std::move(reading);
    q.updating_clauses = std::move(updating);
    return std::nullopt;
  }
  return rule_error("Unknown single_query: ", body.rule());
}

Failure regular_query_into(Node node, ast::RegularQuery& out) {
  auto children = node.children();
  auto it = children.begin();
  if (it == children.end()) return fail("Missing single_query");
  TOVREL_CHECK(single_query_into(*it, out.first));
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
    ast::RegularQuery::Union& added = out.unions.emplace_back();
    added.all = all;
    TOVREL_CHECK(single_query_into(branch, added.query));
  }
  return std::nullopt;
}

}  // namespace

namespace {

Failure query_into(Node node, ast::CypherQuery& out) {
  const Node statement = node.first_child();
  if (!statement.valid()) return fail("Empty query");
  if (statement.rule() != Rule::statement) {
    return rule_error("Expected statement, got ", statement.rule());
  }
  const Node inner = statement.first_child();
  if (!inner.valid()) return fail("Empty statement");
  if (inner.rule() == Rule::standalone_call) {
    TOVREL_TRY(call, build_call_clause(inner));
    out.node.emplace<ast::CypherQuery::StandaloneCall>(ast::CypherQuery::StandaloneCall{
        std::move(call.procedure), std::move(call.arguments), std::move(call.yield_items)});
    return std::nullopt;
  }
  if (inner.rule() == Rule::regular_query) {
    return regular_query_into(inner, std::get<ast::CypherQuery::Regular>(out.node).query);
  }
  return rule_error("Unknown statement type: ", inner.rule());
}

}  // namespace

Result<ast::CypherQuery> build_query(Node node) {
  // One result for every path, so that the query is built in the place it is
  // returned in and never moved.
  Result<ast::CypherQuery> out(std::in_place);
  if (auto f = query_into(node, *out)) out = std::move(*f);
  return out;
}

// The public builders: each wraps its filling step with built<T> (alike by
// design, one a rule).

Result<ast::RegularQuery> build_regular_query(Node node) {
  return built<ast::RegularQuery>(node, regular_query_into);
}

Result<ast::SingleQuery> build_single_query(Node node) {
  return built<ast::SingleQuery>(node, single_query_into);
}

Result<ast::WithClause> build_with_clause(Node node) {
  return built<ast::WithClause>(node, with_clause_into);
}

Result<ast::ReturnClause> build_return_clause(Node node) {
  return built<ast::ReturnClause>(node, return_clause_into);
}

Result<ReturnBody> build_return_body(Node node) {
  ReturnBody out;
  bool all = false;
  auto& listed = out.items.node.emplace<ast::ReturnItems::Items>();
  if (auto f = return_body_into(node, all, listed.items, out.order_by, out.skip, out.limit))
    return std::move(*f);
  if (all) out.items.node = ast::ReturnItems::All{};
  return out;
}

Result<ast::SortItem> build_sort_item(Node node) {
  return built<ast::SortItem>(node, sort_item_into);
}

}  // namespace tovrel::builder
