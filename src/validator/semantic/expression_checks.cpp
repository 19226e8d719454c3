// Expression checks: unbound variables, properties of bound variables, the
// known functions, aggregates, pagination literals and projection names.
//
// The walk recurses along the tree. The builders bound expression depth, and
// the longest chains (postfix lookups, the right operand, unary operators)
// are followed in a loop rather than by recursion.

#include "functions.h"
#include "name_set.h"
#include "semantic_validator.h"
#include "text/ascii.h"

namespace tovrel::validator {

using ast::Expr;
using ast::ExprKind;

namespace {

using text::decimal;

std::string expected_arity(const KnownFunction& f) {
  if (!f.max_args) return "at least " + decimal(f.min_args);
  if (*f.max_args == f.min_args) return decimal(f.min_args);
  return decimal(f.min_args) + "-" + decimal(*f.max_args);
}

// Runs `body` with `name` bound as a local variable with no labels; an outer
// binding of the same name is hidden meanwhile and comes back afterwards.
template <class F>
void with_local(Scope& scope, std::string_view name, F&& body) {
  Scope::Shadowed shadowed = scope.shadow(name);
  body();
  scope.unshadow(std::move(shadowed));
}

}  // namespace

void SemanticValidator::validate_expr(const Expr& expression) {
  const Expr* e = &expression;
  while (e) {
    const Expr* next = nullptr;
    switch (e->kind()) {
      case ExprKind::Integer:
      case ExprKind::Float:
      case ExprKind::String:
      case ExprKind::Boolean:
      case ExprKind::Null:
      case ExprKind::Parameter:
      case ExprKind::CountStar: break;
      case ExprKind::List:
        for (const Expr& item : e->as<Expr::List>().items) validate_expr(item);
        break;
      case ExprKind::Map:
        for (const ast::MapEntry& entry : e->as<Expr::Map>().entries) validate_expr(entry.value);
        break;
      case ExprKind::Variable: {
        const std::string_view name = e->as<Expr::Variable>().name;
        if (!scope_.contains(name)) {
          push_error(DiagnosticCode::UnboundVariable,
                     format_message(DiagnosticCode::UnboundVariable, {name}), std::nullopt);
        }
        break;
      }
      case ExprKind::Property: {
        const auto& p = e->as<Expr::Property>();
        if (const auto* v = p.object->get_if<Expr::Variable>()) {
          validate_property_access(v->name, std::span(&p.key, 1));
        }
        next = p.object.get();
        break;
      }
      case ExprKind::Subscript: {
        const auto& s = e->as<Expr::Subscript>();
        validate_expr(*s.object);
        next = s.index.get();
        break;
      }
      case ExprKind::Slice: {
        const auto& s = e->as<Expr::Slice>();
        validate_expr(*s.object);
        if (s.start) validate_expr(**s.start);
        if (s.end) next = s.end->get();
        break;
      }
      case ExprKind::FunctionCall: {
        const auto& call = e->as<Expr::FunctionCall>();
        validate_function_call(call);
        for (const Expr& arg : call.args) validate_expr(arg);
        break;
      }
      case ExprKind::Case: {
        const auto& c = e->as<Expr::Case>();
        if (c.subject) validate_expr(**c.subject);
        for (const ast::CaseWhen& w : c.whens) {
          validate_expr(w.when);
          validate_expr(w.then);
        }
        if (c.else_expr) next = c.else_expr->get();
        break;
      }
      case ExprKind::ListComprehension: {
        const auto& c = e->as<Expr::ListComprehension>();
        validate_expr(*c.list);
        with_local(scope_, c.variable, [&] {
          if (c.predicate) validate_expr(**c.predicate);
          if (c.projection) validate_expr(**c.projection);
        });
        break;
      }
      case ExprKind::AllOf:
      case ExprKind::AnyOf:
      case ExprKind::NoneOf:
      case ExprKind::SingleOf: {
        const auto& q = *e->as_quantifier();
        validate_expr(*q.list);
        with_local(scope_, q.variable, [&] {
          if (q.predicate) validate_expr(**q.predicate);
        });
        break;
      }
      case ExprKind::Reduce: {
        const auto& r = e->as<Expr::Reduce>();
        validate_expr(*r.init);
        validate_expr(*r.list);
        with_local(scope_, r.accumulator,
                   [&] { with_local(scope_, r.variable, [&] { validate_expr(*r.expression); }); });
        break;
      }
      case ExprKind::ShortestPath:
        // Checked like a pattern; binds nothing.
        validate_element(*e->as<Expr::ShortestPath>().pattern);
        break;
      case ExprKind::PatternComprehension:
        validate_pattern_comprehension(e->as<Expr::PatternComprehension>());
        break;
      case ExprKind::Exists: {
        const ast::ExistsSubquery& sub = *e->as<Expr::Exists>().subquery;
        if (const auto* p = std::get_if<ast::ExistsSubquery::Pattern>(&sub.node)) {
          // The pattern's variables would be bound on a copy of the scope that
          // is then dropped, and the pattern checks do not read the scope, so
          // the bindings are left out.
          validate_pattern(p->pattern.parts);
        } else {
          validate_subquery_expr(std::get<ast::ExistsSubquery::Query>(sub.node).query);
        }
        break;
      }
      case ExprKind::CountSubquery:
        validate_subquery_expr(*e->as<Expr::CountSubquery>().query);
        break;
      case ExprKind::CollectSubquery:
        validate_subquery_expr(*e->as<Expr::CollectSubquery>().query);
        break;
      default:
        if (const auto* b = e->as_binary()) {
          validate_expr(*b->left);
          next = b->right.get();
        } else if (const auto* u = e->as_unary()) {
          next = u->operand.get();
        }
        break;
    }
    e = next;
  }
}

void SemanticValidator::validate_pattern_comprehension(
    const Expr::PatternComprehension& comprehension) {
  const std::size_t mark = scope_.checkpoint();
  collect_element_bindings(*comprehension.pattern);
  validate_element(*comprehension.pattern);
  if (comprehension.predicate) validate_expr(**comprehension.predicate);
  validate_expr(*comprehension.projection);
  scope_.rollback(mark);
}

void SemanticValidator::validate_subquery_expr(const ast::RegularQuery& query) {
  // Every branch sees the enclosing variables; nothing bound inside stays
  // bound.
  const std::size_t mark = scope_.checkpoint();
  validate_union(query, true, nullptr);
  scope_.rollback(mark);
}

void SemanticValidator::validate_function_call(const Expr::FunctionCall& call) {
  const KnownFunction* f = find_function(call.name);
  if (!f) {
    push_warning(DiagnosticCode::UnknownFunction,
                 format_message(DiagnosticCode::UnknownFunction, {call.name}));
    return;
  }
  const std::size_t n = call.args.size();
  if (n < f->min_args || (f->max_args && n > *f->max_args)) {
    push_error(
        DiagnosticCode::WrongArity,
        format_message(DiagnosticCode::WrongArity, {call.name, expected_arity(*f), decimal(n)}),
        std::nullopt);
  }
  if (call.distinct && !f->aggregate) {
    push_warning(DiagnosticCode::DistinctOnNonAggregate,
                 format_message(DiagnosticCode::DistinctOnNonAggregate, {call.name}));
  }
  if (f->numeric_aggregate) {
    for (const Expr& arg : call.args) {
      if (arg.is<Expr::String>()) {
        push_error(DiagnosticCode::AggregateStringArg,
                   format_message(DiagnosticCode::AggregateStringArg, {call.name}), std::nullopt);
      }
    }
  }
}

void SemanticValidator::validate_property_access(std::string_view variable,
                                                 std::span<const ast::Name> keys) {
  const Scope::Entry* entry = scope_.find(variable);
  if (!entry) return;  // reported as unbound by the variable check
  // A key is unknown when none of the variable's labels or types declares
  // it; each declared one then reports it. Recording findings never changes
  // the scope, so the entry stays valid.
  const auto declared_by_any = [&](std::string_view key) {
    for (std::string_view name : entry->names) {
      const SchemaIndex::Owner* owner = index_.node(name);
      if (!owner) owner = index_.rel(name);
      if (owner && index_.has_property(*owner, key)) return true;
    }
    return false;
  };
  for (std::string_view name : entry->names) {
    if (const SchemaIndex::Owner* node = index_.node(name)) {
      for (const ast::Name& key : keys) {
        if (index_.has_property(*node, key.text) || declared_by_any(key.text)) continue;
        NameFix fix = property_fix(key.text, key.range, index_.properties(*node));
        push_error(DiagnosticCode::UnknownNodePropertyOnVar,
                   format_message(DiagnosticCode::UnknownNodePropertyOnVar,
                                  {key.text, variable, name, fix.suffix()}),
                   std::move(fix.suggestion));
      }
    } else if (const SchemaIndex::Owner* rel = index_.rel(name)) {
      for (const ast::Name& key : keys) {
        if (index_.has_property(*rel, key.text) || declared_by_any(key.text)) continue;
        NameFix fix = property_fix(key.text, key.range, index_.properties(*rel));
        push_error(DiagnosticCode::UnknownRelPropertyOnVar,
                   format_message(DiagnosticCode::UnknownRelPropertyOnVar,
                                  {key.text, variable, name, fix.suffix()}),
                   std::move(fix.suggestion));
      }
    }
    // An undeclared label or type was reported where it was written.
  }
}

void SemanticValidator::validate_pagination_expr(const Expr& expression, std::string_view clause) {
  DiagnosticCode code;
  switch (expression.kind()) {
    case ExprKind::Float: code = DiagnosticCode::PaginationTypeFloat; break;
    case ExprKind::String: code = DiagnosticCode::PaginationTypeString; break;
    case ExprKind::Boolean: code = DiagnosticCode::PaginationTypeBool; break;
    case ExprKind::Null: code = DiagnosticCode::PaginationTypeNull; break;
    default: validate_expr(expression); return;
  }
  push_error(code, format_message(code, {clause}), std::nullopt);
}

void SemanticValidator::check_alias_uniqueness(std::span<const ast::ReturnItem> items) {
  NameSet seen;
  for (const ast::ReturnItem& item : items) {
    std::string_view name;
    if (item.alias) {
      name = *item.alias;
    } else if (const auto* v = item.expression.get_if<Expr::Variable>()) {
      name = v->name;
    } else {
      continue;
    }
    if (!seen.insert(ast::bare_name(name))) {
      push_error(DiagnosticCode::DuplicateProjectionName,
                 format_message(DiagnosticCode::DuplicateProjectionName, {name}), std::nullopt);
    }
  }
}

// A walk of its own rather than one shared with validate_expr() or the
// walks of expression_match.cpp, whose cases have the same shape: this one
// stops at the first aggregate, skips the forms an aggregate cannot reach
// out of (quantifiers, REDUCE, patterns, sub-queries) and binds nothing,
// where validate_expr() visits every child and binds comprehension
// variables. A visitor over children would have to carry all three ways.
bool SemanticValidator::contains_aggregate(const Expr& expression) {
  const Expr* e = &expression;
  while (e) {
    const Expr* next = nullptr;
    switch (e->kind()) {
      case ExprKind::CountStar: return true;
      case ExprKind::FunctionCall: {
        const auto& call = e->as<Expr::FunctionCall>();
        const KnownFunction* f = find_function(call.name);
        if (f && f->aggregate) return true;
        for (const Expr& arg : call.args) {
          if (contains_aggregate(arg)) return true;
        }
        break;
      }
      case ExprKind::List:
        for (const Expr& item : e->as<Expr::List>().items) {
          if (contains_aggregate(item)) return true;
        }
        break;
      case ExprKind::Map:
        for (const ast::MapEntry& entry : e->as<Expr::Map>().entries) {
          if (contains_aggregate(entry.value)) return true;
        }
        break;
      case ExprKind::Property: next = e->as<Expr::Property>().object.get(); break;
      case ExprKind::Subscript: {
        const auto& s = e->as<Expr::Subscript>();
        if (contains_aggregate(*s.index)) return true;
        next = s.object.get();
        break;
      }
      case ExprKind::Slice: {
        const auto& s = e->as<Expr::Slice>();
        if (s.start && contains_aggregate(**s.start)) return true;
        if (s.end && contains_aggregate(**s.end)) return true;
        next = s.object.get();
        break;
      }
      case ExprKind::ListComprehension: {
        const auto& c = e->as<Expr::ListComprehension>();
        if (c.predicate && contains_aggregate(**c.predicate)) return true;
        if (c.projection && contains_aggregate(**c.projection)) return true;
        next = c.list.get();
        break;
      }
      case ExprKind::Case: {
        const auto& c = e->as<Expr::Case>();
        if (c.subject && contains_aggregate(**c.subject)) return true;
        for (const ast::CaseWhen& w : c.whens) {
          if (contains_aggregate(w.when) || contains_aggregate(w.then)) return true;
        }
        if (c.else_expr) next = c.else_expr->get();
        break;
      }
      default:
        // Quantifiers, REDUCE, pattern forms and sub-queries are not looked
        // into.
        if (const auto* b = e->as_binary()) {
          if (contains_aggregate(*b->left)) return true;
          next = b->right.get();
        } else if (const auto* u = e->as_unary()) {
          next = u->operand.get();
        }
        break;
    }
    e = next;
  }
  return false;
}

}  // namespace tovrel::validator
