// Recording, scope filling and the clause walk.

#include "semantic_validator.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "expression_match.h"

namespace tovrel::validator {

using ast::ReadingClause;
using ast::UpdatingClause;

// ------------------------------------------------------------------ recording

void SemanticValidator::push_error(DiagnosticCode code, std::string message,
                                   std::optional<Suggestion>&& suggestion) {
  // The list ends up in the result, which batches hold by the thousand: it
  // grows only as findings come.
  diagnostics.push_back(ValidationDiagnostic{code, Severity::Error, std::move(message),
                                             std::move(suggestion), std::nullopt});
}

void SemanticValidator::push_warning(DiagnosticCode code, std::string message) {
  diagnostics.push_back(ValidationDiagnostic{code, Severity::Warning, std::move(message),
                                             std::nullopt, std::nullopt});
}

// -------------------------------------------------------------- scope filling

void SemanticValidator::collect_node_bindings(const ast::NodePattern& node) {
  if (node.variable) scope_.bind_names(*node.variable, node.labels);
}

void SemanticValidator::collect_rel_bindings(const ast::RelationshipPattern& relationship) {
  if (relationship.variable) scope_.bind_names(*relationship.variable, relationship.types);
}

void SemanticValidator::collect_element_bindings(const ast::PatternElement& element) {
  collect_node_bindings(element.start);
  for (const auto& step : element.chain) {
    collect_rel_bindings(step.relationship);
    collect_node_bindings(step.node);
  }
}

void SemanticValidator::collect_pattern_bindings(std::span<const ast::PatternPart> parts) {
  for (const ast::PatternPart& part : parts) {
    if (part.variable) scope_.bind_plain(*part.variable);
    collect_element_bindings(part.element);
  }
}

// ---------------------------------------------------------------- clause walk

namespace {

Scope& projection_slot(std::span<std::optional<Scope>> first,
                       std::vector<std::unique_ptr<Scope>>& more, std::size_t i) {
  if (i < first.size()) return first[i] ? *first[i] : first[i].emplace();
  i -= first.size();
  if (i == more.size()) more.push_back(std::make_unique<Scope>());
  return *more[i];
}

}  // namespace

SemanticValidator::ProjectionScope::ProjectionScope(SemanticValidator& v)
    : v_(v),
      scope_(projection_slot(v.inline_projections_, v.more_projections_, v.projections_in_use_)) {
  ++v_.projections_in_use_;
}

SemanticValidator::ProjectionScope::~ProjectionScope() {
  scope_.reset();
  --v_.projections_in_use_;
}

void SemanticValidator::validate_regular_query(const ast::RegularQuery& query) {
  validate_union(query, false, nullptr);
}

namespace {

// Keeps of `names` only those `other` holds too, in their order.
NameList common_names(const NameList& names, const NameList& other) {
  NameList out;
  for (std::string_view n : names) {
    if (std::find(other.begin(), other.end(), n) != other.end()) out.push_back(n);
  }
  return out;
}

}  // namespace

void SemanticValidator::validate_union(const ast::RegularQuery& query, bool nested,
                                       Scope* returned) {
  if (nested && !query.unions.empty()) {
    // The next branch starts from the enclosing scope, not from this one's.
    const std::size_t mark = scope_.checkpoint();
    validate_single_query(query.first, returned);
    scope_.rollback(mark);
  } else {
    validate_single_query(query.first, returned);
  }
  // A further branch leaves no trace. At the top it starts from an empty
  // scope; inside a sub-query from the enclosing one, as the first does.
  for (const auto& branch : query.unions) {
    const std::size_t mark = scope_.checkpoint();
    if (!nested) scope_.clear();
    if (!returned) {
      validate_single_query(branch.query, nullptr);
    } else {
      // A name several branches return keeps the labels they all give it.
      ProjectionScope mine(*this);
      validate_single_query(branch.query, &*mine);
      for (const Scope::Entry& e : mine->entries()) {
        if (const Scope::Entry* before = returned->find(e.name)) {
          const NameList kept = common_names(before->names, e.names);
          returned->bind_copy(e.name, std::span(kept.begin(), kept.size()));
        } else {
          returned->bind_copy(e.name, std::span(e.names.begin(), e.names.size()));
        }
      }
    }
    scope_.rollback(mark);
  }
}

void SemanticValidator::validate_single_query(const ast::SingleQuery& query, Scope* returned) {
  if (const auto* s = std::get_if<ast::SingleQuery::SinglePart>(&query.node)) {
    validate_part(s->query.reading_clauses, s->query.updating_clauses);
    if (s->query.return_clause) validate_return_clause(*s->query.return_clause, returned);
  } else {
    validate_multi_part(std::get<ast::SingleQuery::MultiPart>(query.node).query, returned);
  }
}

void SemanticValidator::validate_part(std::span<const ReadingClause> reading,
                                      std::span<const UpdatingClause> updating) {
  // A part's reading clauses are written before its updating clauses.
  for (const ReadingClause& c : reading) validate_reading_clause(c);
  for (const UpdatingClause& c : updating) validate_updating_clause(c);
}

void SemanticValidator::validate_multi_part(const ast::MultiPartQuery& query, Scope* returned) {
  for (const auto& part : query.parts) {
    validate_part(part.reading_clauses, part.updating_clauses);
    validate_with_projection(part.with);
  }
  validate_part(query.reading_clauses, query.updating_clauses);
  if (query.return_clause) validate_return_clause(*query.return_clause, returned);
}

void SemanticValidator::project(std::span<const ast::ReturnItem> items, Scope& out) const {
  // An alias of a bare variable, and a bare variable, keep its labels; a
  // later item binding the same name replaces the earlier one.
  for (const ast::ReturnItem& item : items) {
    const auto* var = item.expression.get_if<ast::Expr::Variable>();
    if (!item.alias && !var) continue;
    std::span<const std::string_view> names;
    if (var) {
      if (const Scope::Entry* e = scope_.find(var->name))
        names = std::span(e->names.begin(), e->names.size());
    }
    out.bind_copy(item.alias ? std::string_view(*item.alias) : std::string_view(var->name), names);
  }
}

template <class F>
void SemanticValidator::on_overlay(Scope& projected, F&& check) {
  // The projected names over the scope before the projection; undone after.
  // When every one is bound already, with the same names, there is nothing
  // to lay over.
  const bool adds = std::any_of(
      projected.entries().begin(), projected.entries().end(), [&](const Scope::Entry& e) {
        const Scope::Entry* before = scope_.find(e.name);
        return !before || !std::equal(before->names.begin(), before->names.end(), e.names.begin(),
                                      e.names.end());
      });
  if (!adds) {
    check();
    return;
  }
  scope_.overlay(projected);
  check();
  scope_.remove_overlay(projected);
}

template <class F>
void SemanticValidator::on_scope(Scope& scope, F&& check) {
  scope_.swap(scope);
  check();
  scope_.swap(scope);
}

void SemanticValidator::validate_order_by(std::span<const ast::SortItem> keys,
                                          std::span<const ast::ReturnItem> items, bool restricted,
                                          Scope& projected) {
  if (!restricted) {
    on_overlay(projected, [&] {
      for (const ast::SortItem& s : keys) validate_expr(s.expression);
    });
    return;
  }
  // After DISTINCT or an aggregate only the projected names are left, and
  // the items themselves: a key written as one of them is that column.
  std::optional<ProjectionMatcher> matcher;
  on_scope(projected, [&] {
    for (const ast::SortItem& s : keys) {
      // A projected name, the usual key, is all right as it stands.
      const auto* var = s.expression.get_if<ast::Expr::Variable>();
      if (var && scope_.contains(var->name)) continue;
      if (!matcher) matcher.emplace(items);
      if (!matcher->matches(s.expression)) validate_expr(s.expression);
    }
  });
}

void SemanticValidator::validate_with_projection(const ast::WithClause& with) {
  for (const ast::ReturnItem& item : with.items) validate_expr(item.expression);
  check_alias_uniqueness(with.items);

  // WITH * (no items) projects everything bound so far: the scope stays.
  if (with.items.empty()) {
    if (with.order_by) {
      for (const ast::SortItem& s : *with.order_by) validate_expr(s.expression);
    }
    if (with.skip) validate_pagination_expr(*with.skip, "SKIP");
    if (with.limit) validate_pagination_expr(*with.limit, "LIMIT");
    if (with.where_clause) validate_expr(*with.where_clause);
    return;
  }

  ProjectionScope projected(*this);
  project(with.items, *projected);
  const bool aggregating =
      (with.order_by || with.where_clause) &&
      std::any_of(with.items.begin(), with.items.end(),
                  [](const ast::ReturnItem& i) { return contains_aggregate(i.expression); });
  if (with.order_by) {
    validate_order_by(*with.order_by, with.items, with.distinct || aggregating, *projected);
  }
  on_scope(*projected, [&] {
    if (with.skip) validate_pagination_expr(*with.skip, "SKIP");
    if (with.limit) validate_pagination_expr(*with.limit, "LIMIT");
  });
  // Grouping leaves only the projected names; DISTINCT alone does not.
  if (with.where_clause) {
    if (aggregating) {
      on_scope(*projected, [&] { validate_expr(*with.where_clause); });
    } else {
      on_overlay(*projected, [&] { validate_expr(*with.where_clause); });
    }
  }
  // The projection becomes the scope; the slot keeps the old storage.
  scope_.replace(std::move(*projected));
}

void SemanticValidator::validate_return_clause(const ast::ReturnClause& clause, Scope* returned) {
  if (const auto* listed = std::get_if<ast::ReturnItems::Items>(&clause.items.node)) {
    const auto& items = listed->items;
    for (const ast::ReturnItem& item : items) validate_expr(item.expression);
    check_alias_uniqueness(items);
    const bool restricted =
        clause.order_by &&
        (clause.distinct || std::any_of(items.begin(), items.end(), [](const ast::ReturnItem& i) {
           return contains_aggregate(i.expression);
         }));
    // Whether the projection binds anything the scope does not hold already.
    const bool aliased = std::any_of(items.begin(), items.end(), [&](const ast::ReturnItem& i) {
      if (i.alias) return true;
      const auto* var = i.expression.get_if<ast::Expr::Variable>();
      return var && !scope_.contains(var->name);
    });
    if (clause.order_by && !restricted && !aliased) {
      // Bound variables project themselves as they are: nothing to add.
      for (const ast::SortItem& s : *clause.order_by) validate_expr(s.expression);
    }
    if ((clause.order_by && (restricted || aliased)) || returned) {
      ProjectionScope projected(*this);
      project(items, *projected);
      if (clause.order_by && (restricted || aliased)) {
        validate_order_by(*clause.order_by, items, restricted, *projected);
      }
      if (returned) {
        for (const Scope::Entry& e : projected->entries()) {
          returned->bind_copy(e.name, std::span(e.names.begin(), e.names.size()));
        }
      }
    }
  } else {
    // RETURN * projects everything bound.
    if (clause.order_by) {
      for (const ast::SortItem& s : *clause.order_by) validate_expr(s.expression);
    }
    if (returned) {
      for (const Scope::Entry& e : scope_.entries()) {
        returned->bind_copy(e.name, std::span(e.names.begin(), e.names.size()));
      }
    }
  }
  if (clause.skip) validate_pagination_expr(*clause.skip, "SKIP");
  if (clause.limit) validate_pagination_expr(*clause.limit, "LIMIT");
}

void SemanticValidator::check_aggregate_context(const ast::Expr& expression,
                                                std::string_view context) {
  if (contains_aggregate(expression)) {
    push_error(DiagnosticCode::AggregateInForbiddenContext,
               format_message(DiagnosticCode::AggregateInForbiddenContext, {context}),
               std::nullopt);
  }
}

void SemanticValidator::check_bound(std::string_view variable) {
  if (!scope_.contains(variable)) {
    push_error(DiagnosticCode::UnboundVariable,
               format_message(DiagnosticCode::UnboundVariable, {variable}), std::nullopt);
  }
}

void SemanticValidator::validate_match(const ReadingClause::Match& match) {
  const auto& parts = match.pattern.parts;
  // A part needs a scan of every node when none of its nodes has a label or
  // a variable bound before it to start from.
  bool scans_all_nodes = false;
  for (const ast::PatternPart& part : parts) {
    if (!match.where_clause && !scans_all_nodes) {
      const auto anchored = [&](const ast::NodePattern& n) {
        return !n.labels.empty() || (n.variable && scope_.contains(*n.variable));
      };
      bool any = anchored(part.element.start);
      for (const auto& step : part.element.chain) any = any || anchored(step.node);
      scans_all_nodes = !any;
    }
    collect_pattern_bindings(std::span(&part, 1));
  }
  validate_pattern(parts);
  validate_pattern_values(parts);
  if (match.where_clause) {
    check_aggregate_context(*match.where_clause, "MATCH WHERE");
    validate_expr(*match.where_clause);
  }
  check_cartesian_product(parts);
  check_match_complexity(match, scans_all_nodes);
}

void SemanticValidator::validate_reading_clause(const ReadingClause& clause) {
  if (const auto* m = std::get_if<ReadingClause::Match>(&clause.node)) {
    validate_match(*m);
  } else if (const auto* u = std::get_if<ReadingClause::Unwind>(&clause.node)) {
    // The list is read before the variable exists.
    validate_expr(u->expression);
    scope_.bind_plain(u->variable);
  } else if (const auto* c = std::get_if<ReadingClause::Call>(&clause.node)) {
    // A procedure call is not checked, neither its arguments nor its YIELD.
    // It binds the visible name of each YIELD item (after AS, or the only
    // one); the result field is not bound.
    for (const ast::YieldItem& y : c->yield_items) scope_.bind_plain(y.name);
  } else {
    validate_call_subquery(*std::get<ReadingClause::CallSubquery>(clause.node).query);
  }
}

void SemanticValidator::validate_call_subquery(const ast::RegularQuery& query) {
  // The sub-query sees the enclosing variables; afterwards exactly the names
  // its RETURN projects are added to them.
  ProjectionScope returned(*this);
  const std::size_t mark = scope_.checkpoint();
  validate_union(query, true, &*returned);
  scope_.rollback(mark);
  for (const Scope::Entry& e : returned->entries()) {
    scope_.bind_copy(e.name, std::span(e.names.begin(), e.names.size()));
  }
}

void SemanticValidator::validate_pattern_values(std::span<const ast::PatternPart> parts) {
  const auto values = [&](const std::optional<ast::MapOrParam>& properties) {
    if (!properties) return;
    if (const auto* m = std::get_if<ast::MapOrParam::Map>(&properties->node)) {
      for (const ast::MapEntry& entry : m->entries) validate_expr(entry.value);
    }
  };
  for (const ast::PatternPart& part : parts) {
    values(part.element.start.properties);
    for (const auto& step : part.element.chain) {
      values(step.relationship.properties);
      values(step.node.properties);
    }
  }
}

void SemanticValidator::check_set_remove_labels(DiagnosticCode code,
                                                std::span<const ast::Name> labels) {
  for (const ast::Name& label : labels) {
    if (index_.node(label.text)) continue;
    NameFix fix = label_fix(label.text, label.range, index_.node_labels());
    push_error(code, format_message(code, {label.text, fix.suffix()}), std::move(fix.suggestion));
  }
}

void SemanticValidator::validate_set_item(const ast::SetItem& item) {
  std::visit(
      [&](const auto& it) {
        using T = std::decay_t<decltype(it)>;
        if constexpr (std::is_same_v<T, ast::SetItem::Property>) {
          check_bound(it.target.variable);
          validate_property_access(it.target.variable, it.target.keys);
          check_aggregate_context(it.value, "SET");
          validate_expr(it.value);
        } else if constexpr (std::is_same_v<T, ast::SetItem::Labels>) {
          check_set_remove_labels(DiagnosticCode::UnknownNodeLabelInSet, it.labels);
        } else {
          // `n = {...}` and `n += {...}`: the keys of a written map are
          // properties of n.
          if (const auto* map = it.value.template get_if<ast::Expr::Map>()) {
            for (const ast::MapEntry& entry : map->entries) {
              validate_property_access(it.variable, std::span(&entry.key, 1));
            }
          }
          check_aggregate_context(it.value, "SET");
          validate_expr(it.value);
        }
      },
      item.node);
}

void SemanticValidator::validate_remove_item(const ast::RemoveItem& item) {
  if (const auto* l = std::get_if<ast::RemoveItem::Labels>(&item.node)) {
    check_set_remove_labels(DiagnosticCode::UnknownNodeLabelInRemove, l->labels);
  } else {
    const auto& p = std::get<ast::RemoveItem::Property>(item.node);
    check_bound(p.target.variable);
    validate_property_access(p.target.variable, p.target.keys);
  }
}

void SemanticValidator::validate_updating_clause(const UpdatingClause& clause) {
  if (const auto* c = std::get_if<UpdatingClause::Create>(&clause.node)) {
    collect_pattern_bindings(c->pattern.parts);
    validate_pattern(c->pattern.parts);
    validate_pattern_values(c->pattern.parts);
  } else if (const auto* m = std::get_if<UpdatingClause::Merge>(&clause.node)) {
    const std::span part(&m->pattern_part, 1);
    collect_pattern_bindings(part);
    validate_pattern(part);
    validate_pattern_values(part);
    // ON MATCH and ON CREATE actions are SET clauses.
    for (const auto& action : m->on_match) {
      for (const ast::SetItem& item : action) validate_set_item(item);
    }
    for (const auto& action : m->on_create) {
      for (const ast::SetItem& item : action) validate_set_item(item);
    }
  } else if (const auto* s = std::get_if<UpdatingClause::Set>(&clause.node)) {
    for (const ast::SetItem& item : s->items) validate_set_item(item);
  } else if (const auto* r = std::get_if<UpdatingClause::Remove>(&clause.node)) {
    for (const ast::RemoveItem& item : r->items) validate_remove_item(item);
  } else if (const auto* d = std::get_if<UpdatingClause::Delete>(&clause.node)) {
    for (const ast::Expr& e : d->expressions) {
      check_aggregate_context(e, "DELETE");
      validate_expr(e);
    }
  } else {
    const auto& f = std::get<UpdatingClause::Foreach>(clause.node);
    validate_expr(f.list);
    // The loop variable, and whatever the body creates or merges, are bound
    // for the rest of the body only.
    const std::size_t mark = scope_.checkpoint();
    scope_.bind_local(f.variable);
    for (const UpdatingClause& body : f.body) validate_updating_clause(body);
    scope_.rollback(mark);
  }
}

}  // namespace tovrel::validator
