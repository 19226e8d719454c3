// The pattern builder: patterns, their parts and elements, node and
// relationship patterns with direction and hop range, inline property maps.

#include <string>
#include <utility>
#include <vector>

#include "parser/builder/builder.h"
#include "parser/builder/expression_support.h"

namespace tovrel::builder {

using parser::Rule;

namespace {

CypherError fail(const char* message) { return CypherError::parse(message); }

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// The bounds of a variable-length relationship, read from the range's text:
// "*" alone is unbounded both ways, "*n" is exactly n, "*a..b" with either
// bound optional. A bound that is not a plain decimal number that fits is
// absent.
ast::HopRange read_range(std::string_view text) {
  while (!text.empty() && text.front() == '*') text.remove_prefix(1);
  text = trim(text);
  ast::HopRange range;
  if (text.empty()) return range;
  const std::size_t dots = text.find("..");
  if (dots == std::string_view::npos) {
    range.min_hops = detail::read_decimal(text);
    range.max_hops = range.min_hops;
    return range;
  }
  range.min_hops = detail::read_decimal(trim(text.substr(0, dots)));
  std::string_view rest = text.substr(dots + 2);
  range.max_hops = detail::read_decimal(trim(rest.substr(0, rest.find(".."))));
  return range;
}

std::vector<std::string> name_texts(Node names, Rule name_rule) {
  std::vector<std::string> out;
  for (Node n : names.children())
    if (n.rule() == name_rule) out.emplace_back(n.text());
  return out;
}

}  // namespace

namespace detail {

Result<std::vector<ast::PatternElement::Step>> build_chain(Node parent,
                                                           Node::ChildIterator first) {
  std::vector<ast::PatternElement::Step> chain;
  // A step is a relationship and a node: half the remaining children.
  chain.reserve(parent.child_count() / 2);
  std::optional<ast::RelationshipPattern> pending;
  for (auto it = first, end = parent.children().end(); it != end; ++it) {
    Node child = *it;
    if (child.rule() == Rule::relationship_pattern) {
      TOVREL_TRY(rel, build_relationship_pattern(child));
      pending.emplace(std::move(rel));
    } else if (child.rule() == Rule::node_pattern && pending) {
      TOVREL_TRY(node, build_node_pattern(child));
      chain.push_back(ast::PatternElement::Step{std::move(*pending), std::move(node)});
      pending.reset();
    }
  }
  return chain;
}

}  // namespace detail

Result<ast::Pattern> build_pattern(Node node) {
  ast::Pattern pattern;
  for (Node child : node.children()) {
    if (child.rule() != Rule::pattern_part) continue;
    TOVREL_TRY(part, build_pattern_part(child));
    pattern.parts.push_back(std::move(part));
  }
  return pattern;
}

Result<ast::PatternPart> build_pattern_part(Node node) {
  std::optional<std::string> variable;
  std::optional<ast::PatternElement> element;
  for (Node child : node.children()) {
    if (child.rule() == Rule::variable) {
      variable.emplace(child.text());
    } else if (child.rule() == Rule::pattern_element) {
      TOVREL_TRY(built, build_pattern_element(child));
      element.emplace(std::move(built));
    }
  }
  if (!element) return fail("Pattern part missing element");
  return ast::PatternPart{std::move(variable), std::move(*element)};
}

Result<ast::PatternElement> build_pattern_element(Node node) {
  Node first = node.first_child();
  if (!first.valid()) return fail("Pattern element missing node");
  // A shortestPath call in a pattern is flattened to its own chain.
  Node holder = node;
  if (first.rule() == Rule::shortest_path_call) {
    holder = first;
    first = holder.first_child();
    if (!first.valid()) return fail("shortestPath missing node");
  }
  TOVREL_TRY(start, build_node_pattern(first));
  auto rest = holder.children().begin();
  ++rest;
  TOVREL_TRY(chain, detail::build_chain(holder, rest));
  return ast::PatternElement{std::move(start), std::move(chain)};
}

Result<ast::NodePattern> build_node_pattern(Node node) {
  ast::NodePattern out;
  for (Node child : node.children()) {
    switch (child.rule()) {
      case Rule::variable:
        out.variable.emplace(child.text());
        break;
      case Rule::node_labels:
        out.labels = name_texts(child, Rule::label_name);
        break;
      case Rule::properties: {
        TOVREL_TRY(props, build_properties(child));
        out.properties.emplace(std::move(props));
        break;
      }
      default:
        break;
    }
  }
  return out;
}

Result<ast::RelationshipPattern> build_relationship_pattern(Node node) {
  ast::RelationshipPattern out;
  const std::string_view t = node.text();
  out.direction = !t.empty() && t.front() == '<'  ? ast::Direction::Incoming
                  : !t.empty() && t.back() == '>' ? ast::Direction::Outgoing
                                                  : ast::Direction::Undirected;
  for (Node child : node.children()) {
    switch (child.rule()) {
      case Rule::variable:
        out.variable.emplace(child.text());
        break;
      case Rule::rel_types:
        out.types = name_texts(child, Rule::rel_type_name);
        break;
      case Rule::range_literal:
        out.range = read_range(child.text());
        break;
      case Rule::properties: {
        TOVREL_TRY(props, build_properties(child));
        out.properties.emplace(std::move(props));
        break;
      }
      default:
        break;
    }
  }
  return out;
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
    return ast::MapOrParam{ast::MapOrParam::Param{std::string(name)}};
  }
  return fail("Unknown properties type");
}

}  // namespace tovrel::builder
