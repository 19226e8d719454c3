// Recording, scope filling and the clause walk.

#include "validator/semantic/semantic_validator.h"

#include <utility>

namespace tovrel::validator {

using ast::ReadingClause;
using ast::UpdatingClause;

// ------------------------------------------------------------------ recording

void SemanticValidator::push_error(DiagnosticCode code, std::string message,
                                   std::optional<Suggestion>&& suggestion) {
  // The lists end up in the result, which batches hold by the thousand:
  // they grow only as findings come.
  errors.push_back(message);
  diagnostics.push_back(
      ValidationDiagnostic{code, Severity::Error, std::move(message), std::move(suggestion), std::nullopt});
}

void SemanticValidator::push_warning(DiagnosticCode code, std::string message) {
  warnings.push_back(message);
  diagnostics.push_back(
      ValidationDiagnostic{code, Severity::Warning, std::move(message), std::nullopt, std::nullopt});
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

void SemanticValidator::collect_reading_bindings(const ReadingClause& clause) {
  if (const auto* m = std::get_if<ReadingClause::Match>(&clause.node)) {
    collect_pattern_bindings(m->pattern.parts);
  } else if (const auto* u = std::get_if<ReadingClause::Unwind>(&clause.node)) {
    scope_.bind_plain(u->variable);
  } else if (const auto* c = std::get_if<ReadingClause::Call>(&clause.node)) {
    // The visible name (after AS, or the only one); the result field is not bound.
    for (const ast::YieldItem& y : c->yield_items) scope_.bind_plain(y.name);
  }
  // A CALL sub-query binds through its own walk.
}

void SemanticValidator::collect_updating_bindings(const UpdatingClause& clause) {
  if (const auto* c = std::get_if<UpdatingClause::Create>(&clause.node)) {
    collect_pattern_bindings(c->pattern.parts);
  } else if (const auto* m = std::get_if<UpdatingClause::Merge>(&clause.node)) {
    collect_pattern_bindings(std::span(&m->pattern_part, 1));
  }
}

// ---------------------------------------------------------------- clause walk

void SemanticValidator::validate_regular_query(const ast::RegularQuery& query) {
  validate_single_query(query.first);
  // Every further branch starts from an empty scope and leaves no trace.
  for (const auto& branch : query.unions) {
    const std::size_t mark = scope_.checkpoint();
    scope_.clear();
    validate_single_query(branch.query);
    scope_.rollback(mark);
  }
}

void SemanticValidator::validate_single_query(const ast::SingleQuery& query) {
  if (const auto* s = std::get_if<ast::SingleQuery::SinglePart>(&query.node)) {
    validate_part(s->query.reading_clauses, s->query.updating_clauses);
    if (s->query.return_clause) validate_return_clause(*s->query.return_clause);
  } else {
    validate_multi_part(std::get<ast::SingleQuery::MultiPart>(query.node).query);
  }
}

void SemanticValidator::validate_part(std::span<const ReadingClause> reading,
                                      std::span<const UpdatingClause> updating) {
  // Everything a part binds is bound before any of its clauses is checked.
  for (const ReadingClause& c : reading) collect_reading_bindings(c);
  for (const UpdatingClause& c : updating) collect_updating_bindings(c);
  for (const ReadingClause& c : reading) validate_reading_clause(c);
  for (const UpdatingClause& c : updating) validate_updating_clause(c);
}

void SemanticValidator::validate_multi_part(const ast::MultiPartQuery& query) {
  for (const auto& part : query.parts) {
    validate_part(part.reading_clauses, part.updating_clauses);
    validate_with_projection(part.with);
  }
  validate_part(query.reading_clauses, query.updating_clauses);
  if (query.return_clause) validate_return_clause(*query.return_clause);
}

void SemanticValidator::validate_with_projection(const ast::WithClause& with) {
  for (const ast::ReturnItem& item : with.items) validate_expr(item.expression);
  check_alias_uniqueness(with.items);

  // The projection becomes the scope. WITH * (no items) projects everything
  // bound so far, so the scope stays as it is.
  if (!with.items.empty()) {
    // Built in the spare scope, which the replacement leaves empty again,
    // holding the storage of the scope it replaced for the next projection.
    Scope& projected = spare_scope_;
    for (const ast::ReturnItem& item : with.items) {
      const auto* var = item.expression.get_if<ast::Expr::Variable>();
      if (!item.alias && !var) continue;
      std::span<const std::string_view> names;
      if (var) {
        if (const Scope::Entry* e = scope_.find(var->name)) names = e->names;
      }
      projected.bind_copy(item.alias ? std::string_view(*item.alias) : std::string_view(var->name),
                          names);
    }
    scope_.replace(std::move(projected));
  }

  if (with.order_by) {
    for (const ast::SortItem& s : *with.order_by) validate_expr(s.expression);
  }
  if (with.skip) validate_pagination_expr(*with.skip, "SKIP");
  if (with.limit) validate_pagination_expr(*with.limit, "LIMIT");
  if (with.where_clause) validate_expr(*with.where_clause);
}

void SemanticValidator::validate_return_clause(const ast::ReturnClause& clause) {
  if (const auto* items = std::get_if<ast::ReturnItems::Items>(&clause.items.node)) {
    for (const ast::ReturnItem& item : items->items) validate_expr(item.expression);
    check_alias_uniqueness(items->items);
  }
  // RETURN aliases are not bound: ORDER BY sees only the scope.
  if (clause.order_by) {
    for (const ast::SortItem& s : *clause.order_by) validate_expr(s.expression);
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

void SemanticValidator::validate_reading_clause(const ReadingClause& clause) {
  if (const auto* m = std::get_if<ReadingClause::Match>(&clause.node)) {
    validate_pattern(m->pattern.parts);
    if (m->where_clause) {
      check_aggregate_context(*m->where_clause, "MATCH WHERE");
      validate_expr(*m->where_clause);
    }
    check_cartesian_product(m->pattern.parts);
    check_match_complexity(*m);
  } else if (const auto* u = std::get_if<ReadingClause::Unwind>(&clause.node)) {
    validate_expr(u->expression);
  } else if (const auto* s = std::get_if<ReadingClause::CallSubquery>(&clause.node)) {
    validate_call_subquery(s->query);
  }
  // A procedure call is not checked: neither its arguments nor its YIELD.
}

void SemanticValidator::validate_call_subquery(const ast::RegularQuery& query) {
  // The sub-query sees the enclosing variables and what its first single query
  // binds stays bound after it. A WITH inside it rebuilds the scope, which
  // would drop the enclosing variables it does not import; they are still
  // bound after the CALL, so they are put back.
  const std::size_t mark = scope_.checkpoint();
  validate_regular_query(query);
  if (!scope_.replaced_since(mark)) {
    // Nothing was unbound: the scope already holds both.
    scope_.release(mark);
    return;
  }
  // What the sub-query left bound wins over the earlier binding of a name.
  std::vector<Scope::Entry> after(scope_.entries().begin(), scope_.entries().end());
  scope_.rollback(mark);
  for (const Scope::Entry& e : after) scope_.bind_copy(e.name, e.names);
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
          validate_property_access(it.target.variable, it.target.keys);
          check_aggregate_context(it.value, "SET");
          validate_expr(it.value);
        } else if constexpr (std::is_same_v<T, ast::SetItem::Labels>) {
          check_set_remove_labels(DiagnosticCode::UnknownNodeLabelInSet, it.labels);
        } else {
          // `n = e` and `n += e`: the assigned variable itself is not checked.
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
    validate_property_access(p.target.variable, p.target.keys);
  }
}

void SemanticValidator::validate_updating_clause(const UpdatingClause& clause) {
  if (const auto* c = std::get_if<UpdatingClause::Create>(&clause.node)) {
    validate_pattern(c->pattern.parts);
  } else if (const auto* m = std::get_if<UpdatingClause::Merge>(&clause.node)) {
    // ON MATCH / ON CREATE actions are not checked.
    validate_pattern(std::span(&m->pattern_part, 1));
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
    // The loop variable exists only while the body is checked.
    const bool added = scope_.bind_local(f.variable);
    for (const UpdatingClause& body : f.body) validate_updating_clause(body);
    if (added) scope_.erase(f.variable);
  }
}

}  // namespace tovrel::validator
