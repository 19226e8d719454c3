// Pattern checks against the schema: labels, relationship types, inline
// property keys, relationship endpoints, and the cost warnings of MATCH.

#include <algorithm>

#include "bytes.h"
#include "name_set.h"
#include "semantic_validator.h"

namespace tovrel::validator {

using ast::MapOrParam;

namespace {

// Only a property map written out literally yields entries. A parameter in its place, or no
// properties at all, gives null, so those keys are never checked against the schema.
const ast::ExprMap* inline_map(const std::optional<MapOrParam>& properties) {
  if (!properties) return nullptr;
  const auto* m = std::get_if<MapOrParam::Map>(&properties->node);
  return m ? &m->entries : nullptr;
}

// Calls `f` with every variable a pattern part writes, in order, without
// quoting backticks.
template <class F>
void for_each_variable(const ast::PatternPart& part, F&& f) {
  // Order: the path variable, the start node, then each relationship followed by its node.
  if (part.variable) f(ast::bare_name(*part.variable));
  if (part.element.start.variable) f(ast::bare_name(*part.element.start.variable));
  for (const auto& step : part.element.chain) {
    if (step.relationship.variable) f(ast::bare_name(*step.relationship.variable));
    if (step.node.variable) f(ast::bare_name(*step.node.variable));
  }
}

}  // namespace

// Parts are checked one at a time, and endpoints are paired only within one part's chain.
void SemanticValidator::validate_pattern(std::span<const ast::PatternPart> parts) {
  for (const ast::PatternPart& part : parts) validate_element(part.element);
}

NameList SemanticValidator::endpoint_labels(const ast::NodePattern& node) const {
  // A node written without labels has those its variable is bound to.
  NameList labels;
  // Written labels take precedence over the scope: (n:A) uses A even if n is bound with other
  // labels. An unbound node without labels gives an empty list, which turns off endpoint checks
  // for it.
  if (!node.labels.empty()) {
    for (const ast::Name& l : node.labels) labels.push_back(ast::bare_name(l.text));
  } else if (node.variable) {
    if (const Scope::Entry* e = scope_.find(*node.variable)) labels = e->names;
  }
  return labels;
}

void SemanticValidator::validate_element(const ast::PatternElement& element) {
  validate_node_pattern(element.start);
  // before always holds the labels of the node left of the current step. For
  // (a:A)-[:R]->(b:B)-[:S]->(c), R is checked with [A] and [B], then S with [B] and c's labels
  // from scope.
  NameList before = endpoint_labels(element.start);
  for (const auto& step : element.chain) {
    NameList after = endpoint_labels(step.node);
    validate_rel_pattern_with_endpoints(step.relationship, std::span(before.begin(), before.size()),
                                        std::span(after.begin(), after.size()));
    validate_node_pattern(step.node);
    before = std::move(after);
  }
}

void SemanticValidator::validate_node_pattern(const ast::NodePattern& node) {
  for (const ast::Name& label : node.labels) {
    // Each label the schema does not know is reported once, with a fix drawn from the declared
    // labels.
    if (index_.node(label.text)) continue;
    NameFix fix = label_fix(label.text, label.range, index_.node_labels());
    push_error(DiagnosticCode::UnknownNodeLabel,
               format_message(DiagnosticCode::UnknownNodeLabel, {label.text, fix.suffix()}),
               std::move(fix.suggestion));
  }
  const ast::ExprMap* map = inline_map(node.properties);
  // Without a literal map, or without labels to look keys up on, there is nothing to check.
  if (!map || node.labels.empty()) return;
  for (const ast::MapEntry& entry : *map) {
    // Each key is checked against every known label, so in (n:A:B {x: 1}) where only A declares x,
    // one error is reported, and it names B.
    for (const ast::Name& label : node.labels) {
      const SchemaIndex::Owner* owner = index_.node(label.text);
      // Unknown labels were reported above.
      if (!owner || index_.has_property(*owner, entry.key.text)) continue;
      NameFix fix = property_fix(entry.key.text, entry.key.range, index_.properties(*owner));
      push_error(DiagnosticCode::UnknownNodeProperty,
                 format_message(DiagnosticCode::UnknownNodeProperty,
                                {entry.key.text, label.text, fix.suffix()}),
                 std::move(fix.suggestion));
    }
  }
}

void SemanticValidator::validate_rel_pattern_with_endpoints(
    const ast::RelationshipPattern& relationship, std::span<const std::string_view> before,
    std::span<const std::string_view> after) {
  const ast::ExprMap* map = inline_map(relationship.properties);
  for (const ast::Name& written : relationship.types) {
    const std::string_view type = written.text;
    const SchemaIndex::Owner* owner = index_.rel(type);
    // An unknown type is reported and skipped, because its properties and endpoints have no
    // declaration to check against.
    if (!owner) {
      NameFix fix = label_fix(type, written.range, index_.rel_types());
      push_error(DiagnosticCode::UnknownRelType,
                 format_message(DiagnosticCode::UnknownRelType, {type, fix.suffix()}),
                 std::move(fix.suggestion));
      continue;
    }
    const RelationshipDef* def = owner->rel;
    if (map) {
      // Each type's declaration is checked on its own: in [:R|S {w: 1}], a key that S lacks is
      // reported for S even if R has it.
      for (const ast::MapEntry& entry : *map) {
        if (index_.has_property(*owner, entry.key.text)) continue;
        NameFix fix = property_fix(entry.key.text, entry.key.range, index_.properties(*owner));
        push_error(DiagnosticCode::UnknownRelProperty,
                   format_message(DiagnosticCode::UnknownRelProperty,
                                  {entry.key.text, type, fix.suffix()}),
                   std::move(fix.suggestion));
      }
    }
    // Which written end is the source follows the arrow. The type and the
    // labels are named as declared, without backticks.
    const std::string_view declared = ast::bare_name(type);
    switch (relationship.direction) {
      case ast::Direction::Outgoing:
        check_endpoint_label(before, def->source, "source", declared);
        check_endpoint_label(after, def->target, "target", declared);
        break;
      case ast::Direction::Incoming:
        check_endpoint_label(after, def->source, "source", declared);
        check_endpoint_label(before, def->target, "target", declared);
        break;
      // An undirected relationship may run either way, so neither end is checked.
      case ast::Direction::Undirected: break;
    }
  }
}

void SemanticValidator::check_endpoint_label(std::span<const std::string_view> labels,
                                             std::string_view expected, std::string_view role,
                                             std::string_view type) {
  // An empty list means the node's labels are unknown rather than wrong, so there is nothing to
  // report.
  if (labels.empty()) return;
  for (std::string_view l : labels) {
    // One matching label is enough: (p:Person:Employee) meets a declared source of Employee.
    if (bytes::equal(l, expected)) return;
  }
  // A schema that declares no nodes gives nothing to compare labels to.
  if (!index_.has_nodes()) return;
  const bool any_declared = std::any_of(
      labels.begin(), labels.end(), [&](std::string_view l) { return index_.node(l) != nullptr; });
  if (!any_declared) return;  // undeclared labels are reported as such
  std::string list;
  // Joins the written labels as ":Person, :City" for the message.
  for (std::string_view l : labels) {
    if (!list.empty()) list += ", ";
    list += ':';
    list += l;
  }
  push_error(DiagnosticCode::WrongEndpointLabel,
             format_message(DiagnosticCode::WrongEndpointLabel, {type, role, expected, list}),
             std::nullopt);
}

void SemanticValidator::check_match_complexity(const ast::ReadingClause::Match& match,
                                               bool scans_all_nodes) {
  const auto& parts = match.pattern.parts;
  // The full-scan warning is dropped whenever a WHERE clause exists, whatever that clause filters
  // on; scans_all_nodes is decided by the caller.
  if (!match.where_clause && scans_all_nodes) {
    push_warning(DiagnosticCode::UnlabeledFullScan,
                 format_message(DiagnosticCode::UnlabeledFullScan, {}));
  }
  for (const ast::PatternPart& part : parts) {
    for (const auto& step : part.element.chain) {
      const auto& range = step.relationship.range;
      // A variable-length range without an upper bound warns once per such step, so two unbounded
      // steps give two warnings.
      if (range && !range->max_hops) {
        push_warning(DiagnosticCode::UnboundedVarLength,
                     format_message(DiagnosticCode::UnboundedVarLength, {}));
      }
    }
  }
}

void SemanticValidator::check_cartesian_product(std::span<const ast::PatternPart> parts) {
  // A single part cannot form a product.
  if (parts.size() < 2) return;
  // Only names written in this one pattern connect its parts.
  NameSet seen;
  bool first = true;
  for (const ast::PatternPart& part : parts) {
    // Each part after the first must reuse a variable from an earlier part. The first part that
    // does not triggers one warning and ends the check. Parts are taken in order, so in (a), (b),
    // (a)-->(b) the second part already warns.
    if (!first) {
      bool shared = false;
      // The callback cannot stop the walk, so it keeps OR-ing in each name's membership.
      for_each_variable(part, [&](std::string_view n) { shared = shared || seen.contains(n); });
      if (!shared) {
        push_warning(DiagnosticCode::CartesianProduct,
                     format_message(DiagnosticCode::CartesianProduct, {}));
        return;
      }
    }
    first = false;
    // Names are added after the test, so a part's own variables never count as shared with itself.
    // A repeat such as (a)-->(a) stores a only once.
    for_each_variable(part, [&](std::string_view n) { seen.insert(n); });
  }
}

}  // namespace tovrel::validator
