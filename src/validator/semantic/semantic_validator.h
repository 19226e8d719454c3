#pragma once
// The per-query semantic checker: walks one syntax tree against a schema,
// keeping the variable scope, and records every finding in order.
//
// A validator borrows the schema index (or the schema it indexes itself) and
// the tree; both must outlive it. The scope and every name it records are views into the tree.

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostics.h"
#include "schema/schema.h"
#include "schema_index.h"
#include "scope.h"
#include "syntax/ast.h"

namespace tovrel::validator {

class SemanticValidator {
 public:
  explicit SemanticValidator(const SchemaIndex& index) : index_(index) {}
  // Builds an index of its own: for a single walk, where none is at hand.
  explicit SemanticValidator(const Schema& schema)
      : own_index_(std::in_place, schema), index_(*own_index_) {}

  // Walks a whole query: the first branch on the current scope, every UNION
  // branch after it on an empty one.
  void validate_regular_query(const ast::RegularQuery& query);

  // Findings, errors and warnings interleaved in the order the checks ran.
  std::vector<ValidationDiagnostic> diagnostics;

  const Scope& scope() const { return scope_; }

 private:
  // Recording.
  void push_error(DiagnosticCode code, std::string message, std::optional<Suggestion>&& suggestion);
  void push_warning(DiagnosticCode code, std::string message);

  // Scope filling; these report nothing.
  void collect_pattern_bindings(std::span<const ast::PatternPart> parts);
  void collect_element_bindings(const ast::PatternElement& element);
  void collect_node_bindings(const ast::NodePattern& node);
  void collect_rel_bindings(const ast::RelationshipPattern& relationship);

  // The clause walk. Clauses bind in the order written: each is checked on
  // what the clauses before it bound, together with its own bindings.
  //
  // A sub-query's branches all start from the enclosing scope; `returned`,
  // when given, gathers the names its RETURN clauses project.
  void validate_union(const ast::RegularQuery& query, bool nested, Scope* returned);
  void validate_single_query(const ast::SingleQuery& query, Scope* returned);
  void validate_part(std::span<const ast::ReadingClause> reading,
                     std::span<const ast::UpdatingClause> updating);
  void validate_multi_part(const ast::MultiPartQuery& query, Scope* returned);
  void validate_with_projection(const ast::WithClause& with);
  void validate_return_clause(const ast::ReturnClause& clause, Scope* returned);
  void validate_order_by(std::span<const ast::SortItem> keys,
                         std::span<const ast::ReturnItem> items, bool restricted, Scope& projected);
  void project(std::span<const ast::ReturnItem> items, Scope& out) const;
  template <class F>
  void on_overlay(Scope& projected, F&& check);
  template <class F>
  void on_scope(Scope& scope, F&& check);
  void validate_reading_clause(const ast::ReadingClause& clause);
  void validate_match(const ast::ReadingClause::Match& match);
  void validate_call_subquery(const ast::RegularQuery& query);
  void validate_updating_clause(const ast::UpdatingClause& clause);
  void validate_pattern_values(std::span<const ast::PatternPart> parts);
  void validate_set_item(const ast::SetItem& item);
  void validate_remove_item(const ast::RemoveItem& item);
  void check_bound(std::string_view variable);
  void check_set_remove_labels(DiagnosticCode code, std::span<const ast::Name> labels);
  void check_aggregate_context(const ast::Expr& expression, std::string_view context);

  // Expression checks.
  void validate_expr(const ast::Expr& expression);
  void validate_function_call(const ast::Expr::FunctionCall& call);
  void validate_property_access(std::string_view variable, std::span<const ast::Name> keys);
  void validate_pagination_expr(const ast::Expr& expression, std::string_view clause);
  void check_alias_uniqueness(std::span<const ast::ReturnItem> items);
  void validate_pattern_comprehension(const ast::Expr::PatternComprehension& comprehension);
  void validate_subquery_expr(const ast::RegularQuery& query);
  static bool contains_aggregate(const ast::Expr& expression);

  // Pattern checks.
  void validate_pattern(std::span<const ast::PatternPart> parts);
  void validate_element(const ast::PatternElement& element);
  void validate_node_pattern(const ast::NodePattern& node);
  void validate_rel_pattern_with_endpoints(const ast::RelationshipPattern& relationship,
                                           std::span<const std::string_view> before,
                                           std::span<const std::string_view> after);
  void check_endpoint_label(std::span<const std::string_view> labels, std::string_view expected,
                            std::string_view role, std::string_view type);
  NameList endpoint_labels(const ast::NodePattern& node) const;
  // `scans_all_nodes`: some part of the pattern has no node with a label or
  // an already bound variable to start from.
  void check_match_complexity(const ast::ReadingClause::Match& match, bool scans_all_nodes);
  void check_cartesian_product(std::span<const ast::PatternPart> parts);

  // A scope for one projection while its clause is checked, taken and given
  // back in nesting order; the storage is kept for the next projection.
  class ProjectionScope {
   public:
    explicit ProjectionScope(SemanticValidator& v);
    ~ProjectionScope();
    ProjectionScope(const ProjectionScope&) = delete;
    ProjectionScope& operator=(const ProjectionScope&) = delete;
    Scope& operator*() const { return scope_; }
    Scope* operator->() const { return &scope_; }

   private:
    SemanticValidator& v_;
    Scope& scope_;
  };

  std::optional<SchemaIndex> own_index_;
  const SchemaIndex& index_;
  Scope scope_;
  // The first projections nest at most this deep in most queries (a CALL
  // and the RETURN inside it) and need no allocation of their own; deeper
  // ones are made once each, at an address that does not move.
  static constexpr std::size_t kInlineProjections = 2;
  std::array<std::optional<Scope>, kInlineProjections> inline_projections_;
  std::vector<std::unique_ptr<Scope>> more_projections_;
  std::size_t projections_in_use_ = 0;
};

}  // namespace tovrel::validator
