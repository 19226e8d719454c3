// The pattern builder: patterns, their parts and elements, node and
// relationship patterns with direction and hop range, inline property maps.

#include <string>
#include <utility>
#include <vector>

#include "builder.h"
#include "expression_support.h"
#include "text/ascii.h"

namespace tovrel::builder {

using parser::Rule;

namespace {

// The bounds of a variable-length relationship, read from the range's text:
// "*" alone is unbounded both ways, "*n" is exactly n, "*a..b" with either
// bound optional. A bound that is not a plain decimal number that fits is
// absent; so is one whose piece of the text holds a comment, and a ".."
// inside a comment splits the text like any other.
ast::HopRange read_range(std::string_view text) {
  while (!text.empty() && text.front() == '*') text.remove_prefix(1);
  text = text::trim_blanks(text);
  ast::HopRange range;
  if (text.empty()) return range;
  const std::size_t dots = text.find("..");
  if (dots == std::string_view::npos) {
    range.min_hops = detail::read_decimal(text);
    range.max_hops = range.min_hops;
    return range;
  }
  range.min_hops = detail::read_decimal(text::trim_blanks(text.substr(0, dots)));
  std::string_view rest = text.substr(dots + 2);
  range.max_hops = detail::read_decimal(text::trim_blanks(rest.substr(0, rest.find(".."))));
  return range;
}

void names_into(Node names, Rule name_rule, ast::List<ast::Name>& out) {
  out.clear();
  out.reserve(names.child_count());
  for (Node n : names.children())
    if (n.rule() == name_rule) out.push_back(name_of(n));
}

// The builders below fill the value in its final place; a failure is returned
// and leaves the value unspecified.

Failure properties_into(Node node, std::optional<ast::MapOrParam>& out) {
  TOVREL_TRY(props, build_properties(node));
  out.emplace(std::move(props));
  return std::nullopt;
}

// Node and relationship patterns read their parts in one switch each: they
// share the variable and the properties, but the names (labels or types)
// come from different rules and a relationship adds its range.
Failure node_pattern_into(Node node, ast::NodePattern& out) {
  for (Node child : node.children()) {
    switch (child.rule()) {
      case Rule::variable: out.variable.emplace(child.text()); break;
      case Rule::node_labels: names_into(child, Rule::label_name, out.labels); break;
      case Rule::properties:
        if (auto f = properties_into(child, out.properties)) return f;
        break;
      default: break;
    }
  }
  return std::nullopt;
}

Failure relationship_pattern_into(Node node, ast::RelationshipPattern& out) {
  const std::string_view t = node.text();
  out.direction = !t.empty() && t.front() == '<'  ? ast::Direction::Incoming
                  : !t.empty() && t.back() == '>' ? ast::Direction::Outgoing
                                                  : ast::Direction::Undirected;
  for (Node child : node.children()) {
    switch (child.rule()) {
      case Rule::variable: out.variable.emplace(child.text()); break;
      case Rule::rel_types: names_into(child, Rule::rel_type_name, out.types); break;
      case Rule::range_literal: out.range = read_range(child.text()); break;
      case Rule::properties:
        if (auto f = properties_into(child, out.properties)) return f;
        break;
      default: break;
    }
  }
  return std::nullopt;
}

Failure chain_into(Node parent, Node::ChildIterator first,
                   ast::List<ast::PatternElement::Step>& chain) {
  // A step is a relationship and a node: half the remaining children.
  chain.reserve(parent.child_count() / 2);
  // Whether the last step holds a relationship still waiting for its node.
  bool pending = false;
  for (auto it = first, end = parent.children().end(); it != end; ++it) {
    Node child = *it;
    if (child.rule() == Rule::relationship_pattern) {
      if (pending) chain.back().relationship = ast::RelationshipPattern{};
      else chain.emplace_back();
      pending = true;
      if (auto f = relationship_pattern_into(child, chain.back().relationship)) return f;
    } else if (child.rule() == Rule::node_pattern && pending) {
      if (auto f = node_pattern_into(child, chain.back().node)) return f;
      pending = false;
    }
  }
  if (pending) chain.pop_back();
  return std::nullopt;
}

Failure pattern_element_into(Node node, ast::PatternElement& out) {
  Node first = node.first_child();
  if (!first.valid()) return fail("Pattern element missing node");
  // A shortestPath call in a pattern is flattened to its own chain.
  Node holder = node;
  if (first.rule() == Rule::shortest_path_call) {
    holder = first;
    first = holder.first_child();
    if (!first.valid()) return fail("shortestPath missing node");
  }
  if (auto f = node_pattern_into(first, out.start)) return f;
  auto rest = holder.children().begin();
  ++rest;
  return chain_into(holder, rest, out.chain);
}

Failure pattern_part_into(Node node, ast::PatternPart& out) {
  bool has_element = false;
  for (Node child : node.children()) {
    if (child.rule() == Rule::variable) {
      out.variable.emplace(child.text());
    } else if (child.rule() == Rule::pattern_element) {
      if (has_element) out.element = ast::PatternElement{};
      if (auto f = pattern_element_into(child, out.element)) return f;
      has_element = true;
    }
  }
  if (!has_element) return fail("Pattern part missing element");
  return std::nullopt;
}

}  // namespace

namespace detail {

Result<ast::List<ast::PatternElement::Step>> build_chain(Node parent, Node::ChildIterator first) {
  ast::List<ast::PatternElement::Step> chain;
  if (auto f = chain_into(parent, first, chain)) return std::move(*f);
  return chain;
}

}  // namespace detail

Failure fill_pattern(Node node, ast::Pattern& out) {
  out.parts.clear();
  out.parts.reserve(node.child_count());
  for (Node child : node.children()) {
    if (child.rule() != Rule::pattern_part) continue;
    if (auto f = pattern_part_into(child, out.parts.emplace_back())) return f;
  }
  return std::nullopt;
}

// The public builders: each wraps its filling step with built<T> (alike by
// design, one a rule).

Result<ast::Pattern> build_pattern(Node node) { return built<ast::Pattern>(node, fill_pattern); }

Result<ast::PatternPart> build_pattern_part(Node node) {
  return built<ast::PatternPart>(node, pattern_part_into);
}

Result<ast::PatternElement> build_pattern_element(Node node) {
  return built<ast::PatternElement>(node, pattern_element_into);
}

Result<ast::NodePattern> build_node_pattern(Node node) {
  return built<ast::NodePattern>(node, node_pattern_into);
}

Result<ast::RelationshipPattern> build_relationship_pattern(Node node) {
  return built<ast::RelationshipPattern>(node, relationship_pattern_into);
}

Result<ast::MapOrParam> build_properties(Node node) {
  Node child = node.first_child();
  if (!child.valid()) return fail("Empty properties");
  if (child.rule() == Rule::map_literal) {
    TOVREL_TRY(entries, build_map_literal(child));
    return ast::MapOrParam{ast::MapOrParam::Map{std::move(entries)}};
  }
  if (child.rule() == Rule::parameter) {
    std::string_view name = child.text();
    while (!name.empty() && name.front() == '$') name.remove_prefix(1);
    return ast::MapOrParam{ast::MapOrParam::Param{ast::Text(name)}};
  }
  return fail("Unknown properties type");
}

}  // namespace tovrel::builder
