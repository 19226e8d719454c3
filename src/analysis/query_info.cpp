// The query-info collector: the labels, relationship types and property keys
// a query names, collected from its syntax tree.

#include "analysis/query_info.h"

#include <set>
#include <string_view>
#include <type_traits>
#include <variant>

#include "parser/parse.h"
#include "text/escape.h"

namespace tovrel::analysis {

namespace {

using namespace tovrel::ast;

using NameSet = std::set<std::string_view, std::less<>>;  // byte order

// Where collected names go. Inside the value of an inline node property map
// labels and types go to throw-away sets, property keys still count.
struct Sinks {
  // None of the three is ever null: callers pass addresses of live local sets, and
  // collect_node_props replaces only the first two, so keys always reaches the caller's set.
  NameSet* labels;
  NameSet* types;
  NameSet* keys;
};

// Declared ahead because the collectors recurse into each other: expressions hold patterns and
// subqueries, and node property maps hold expressions.
void collect_single_query(const SingleQuery& q, Sinks s);
void collect_pattern_element(const PatternElement& e, Sinks s);
void collect_expr(const Expr& root, Sinks s);

// Every UNION branch feeds the same sets, so a name used in several branches is listed once.
void collect_regular_query(const RegularQuery& q, Sinks s) {
  collect_single_query(q.first, s);
  for (const auto& u : q.unions) collect_single_query(u.query, s);
}

// Only a literal map yields keys; a property map given in any other form adds nothing.
void collect_node_props(const NodePattern& node, Sinks s) {
  if (!node.properties) return;
  const auto* map = std::get_if<MapOrParam::Map>(&node.properties->node);
  if (!map) return;
  for (const MapEntry& entry : map->entries) {
    s.keys->insert(entry.key.text);
    // For example, in (p:Person {rank: size([(p)-[:ACTED_IN]->(:Movie) | 1])}) the key rank
    // counts, while ACTED_IN and Movie go into these sets and are dropped with them.
    NameSet labels, types;  // names inside the value do not count
    collect_expr(entry.value, Sinks{&labels, &types, s.keys});
  }
}

// The start node is read first, then each step of the chain; a relationship's own property map is
// never read, so its keys never count.
void collect_pattern_element(const PatternElement& e, Sinks s) {
  for (const ast::Name& label : e.start.labels) s.labels->insert(label.text);
  collect_node_props(e.start, s);
  for (const auto& step : e.chain) {
    for (const ast::Name& type : step.relationship.types) s.types->insert(type.text);
    for (const ast::Name& label : step.node.labels) s.labels->insert(label.text);
    collect_node_props(step.node, s);
  }
}

void collect_pattern(const Pattern& p, Sinks s) {
  for (const PatternPart& part : p.parts) collect_pattern_element(part.element, s);
}

// CREATE holds a whole pattern and MERGE a single part, so they enter the walk at different
// levels.
void collect_updating(const UpdatingClause& c, Sinks s) {
  if (const auto* create = std::get_if<UpdatingClause::Create>(&c.node)) {
    collect_pattern(create->pattern, s);
  } else if (const auto* merge = std::get_if<UpdatingClause::Merge>(&c.node)) {
    collect_pattern_element(merge->pattern_part.element, s);
  }
  // SET, REMOVE, DELETE and FOREACH contribute nothing.
}

// A MATCH contributes its pattern and WHERE predicate; a CALL subquery is walked as a full query,
// UNIONs included, into the same sets.
void collect_reading(const ReadingClause& c, Sinks s) {
  if (const auto* match = std::get_if<ReadingClause::Match>(&c.node)) {
    collect_pattern(match->pattern, s);
    if (match->where_clause) collect_expr(*match->where_clause, s);
  } else if (const auto* sub = std::get_if<ReadingClause::CallSubquery>(&c.node)) {
    collect_regular_query(*sub->query, s);
  }
  // UNWIND and procedure calls contribute nothing.
}

void collect_clauses(const ast::List<ReadingClause>& reading,
                     const ast::List<UpdatingClause>& updating, Sinks s) {
  for (const auto& c : reading) collect_reading(c, s);
  for (const auto& c : updating) collect_updating(c, s);
}

// Only an explicit item list is read; an absent RETURN or any other form of its items adds
// nothing.
void collect_return(const std::optional<ReturnClause>& ret, Sinks s) {
  if (!ret) return;
  if (const auto* items = std::get_if<ReturnItems::Items>(&ret->items.node))
    for (const ReturnItem& item : items->items) collect_expr(item.expression, s);
}

// Parts before the last give only their reading and updating clauses; the final part adds its
// RETURN as well.
void collect_single_query(const SingleQuery& q, Sinks s) {
  if (const auto* multi = std::get_if<SingleQuery::MultiPart>(&q.node)) {
    for (const auto& part : multi->query.parts)
      collect_clauses(part.reading_clauses, part.updating_clauses, s);
    collect_clauses(multi->query.reading_clauses, multi->query.updating_clauses, s);
    collect_return(multi->query.return_clause, s);
  } else {
    const auto& single = std::get<SingleQuery::SinglePart>(q.node).query;
    collect_clauses(single.reading_clauses, single.updating_clauses, s);
    collect_return(single.return_clause, s);
  }
}

// Walks an expression with an explicit work list, so long operator chains and
// property paths cost no stack. Patterns and subqueries inside it are handed
// to the collectors above.
void collect_expr(const Expr& root, Sinks s) {
  // Each popped expression is replaced by its children, pushed in reverse of the order they should
  // be seen, so the walk goes depth first, left to right.
  std::vector<const Expr*> work{&root};
  auto push = [&](const Expr& e) { work.push_back(&e); };
  auto push_opt = [&](const std::optional<Box<Expr>>& e) {
    if (e) push(**e);
  };
  while (!work.empty()) {
    const Expr& e = *work.back();
    work.pop_back();
    if (const auto* bin = e.as_binary()) {
      // Pushed right first so the left operand is visited first.
      push(*bin->right);
      push(*bin->left);
      continue;
    }
    if (const auto* un = e.as_unary()) {
      push(*un->operand);
      continue;
    }
    if (const auto* q = e.as_quantifier()) {
      push_opt(q->predicate);
      push(*q->list);
      continue;
    }
    std::visit(
        [&](const auto& n) {
          using N = std::decay_t<decltype(n)>;
          // A chain such as n.address.city is a Property with key city whose object is a Property
          // with key address, so both keys are recorded, and the walk ends at n.
          if constexpr (std::is_same_v<N, Expr::Property>) {
            s.keys->insert(n.key.text);
            push(*n.object);
          } else if constexpr (std::is_same_v<N, Expr::List>) {
            for (auto it = n.items.rbegin(); it != n.items.rend(); ++it) push(*it);
          } else if constexpr (std::is_same_v<N, Expr::Map>) {
            // Map literal keys are not recorded; only the values are walked.
            for (const MapEntry& entry : n.entries) push(entry.value);
          } else if constexpr (std::is_same_v<N, Expr::Subscript>) {
            // Object before index; a slice below visits object, start, then end.
            push(*n.index);
            push(*n.object);
          } else if constexpr (std::is_same_v<N, Expr::Slice>) {
            push_opt(n.end);
            push_opt(n.start);
            push(*n.object);
          } else if constexpr (std::is_same_v<N, Expr::FunctionCall>) {
            for (auto it = n.args.rbegin(); it != n.args.rend(); ++it) push(*it);
          } else if constexpr (std::is_same_v<N, Expr::Case>) {
            // Visited order: subject, then each when before its then, then else.
            push_opt(n.else_expr);
            for (auto it = n.whens.rbegin(); it != n.whens.rend(); ++it) {
              push(it->then);
              push(it->when);
            }
            push_opt(n.subject);
          } else if constexpr (std::is_same_v<N, Expr::ListComprehension>) {
            push_opt(n.projection);
            push_opt(n.predicate);
            push(*n.list);
          } else if constexpr (std::is_same_v<N, Expr::Reduce>) {
            push(*n.expression);
            push(*n.list);
            push(*n.init);
          } else if constexpr (std::is_same_v<N, Expr::ShortestPath>) {
            // Patterns are collected by direct recursion rather than through the work list, so
            // only nested patterns and subqueries use the call stack.
            collect_pattern_element(*n.pattern, s);
          } else if constexpr (std::is_same_v<N, Expr::PatternComprehension>) {
            collect_pattern_element(*n.pattern, s);
            push(*n.projection);
            push_opt(n.predicate);
          } else if constexpr (std::is_same_v<N, Expr::Exists>) {
            if (const auto* p = std::get_if<ExistsSubquery::Pattern>(&n.subquery->node))
              collect_pattern(p->pattern, s);
            else collect_regular_query(std::get<ExistsSubquery::Query>(n.subquery->node).query, s);
          } else if constexpr (std::is_same_v<N, Expr::CountSubquery> ||
                               std::is_same_v<N, Expr::CollectSubquery>) {
            collect_regular_query(*n.query, s);
          }
          // Literals, variables, parameters and count(*) contribute nothing.
        },
        e.node);
  }
}

// The set iterates in byte order without repeats, so the lists come out sorted; each view is
// copied into an owned string.
std::vector<std::string> to_list(const NameSet& set) {
  return std::vector<std::string>(set.begin(), set.end());
}

}  // namespace

// On a parse failure only the error's display text is set and is_valid stays false. Otherwise
// is_valid is true even when the tree is not a regular query, and the three lists then stay empty.
QueryInfo query_info(std::string_view query) {
  QueryInfo info;
  auto parsed = parser::parse(query);
  if (!parsed) {
    info.errors.push_back(parsed.error().display());
    return info;
  }
  info.is_valid = true;
  if (const auto* regular = std::get_if<CypherQuery::Regular>(&parsed->tree().node)) {
    NameSet labels, types, keys;
    collect_regular_query(regular->query, Sinks{&labels, &types, &keys});
    info.labels_used = to_list(labels);
    info.rel_types_used = to_list(types);
    info.properties_used = to_list(keys);
  }
  return info;
}

std::string query_info_repr(const QueryInfo& info) {
  std::string out = "QueryInfo(is_valid=";
  out += info.is_valid ? "true" : "false";
  out += ", labels=";
  text::append_debug_list(out, info.labels_used);
  out += ", rel_types=";
  text::append_debug_list(out, info.rel_types_used);
  out += ", properties=";
  text::append_debug_list(out, info.properties_used);
  out += ", errors=";
  text::append_debug_list(out, info.errors);
  out += ')';
  return out;
}

}  // namespace tovrel::analysis
