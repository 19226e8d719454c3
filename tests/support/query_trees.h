#pragma once
// Hand-made rule trees for builder tests: a nested description of nodes over
// a text, flattened into the grammar's pre-order node array.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "grammar/rule_tree.h"

namespace tovrel::testing {

struct NodeSpec {
  parser::Rule rule;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::vector<NodeSpec> children;

  NodeSpec(parser::Rule r, std::initializer_list<NodeSpec> kids = {}) : rule(r), children(kids) {}
  NodeSpec(parser::Rule r, std::uint32_t s, std::uint32_t e,
           std::initializer_list<NodeSpec> kids = {})
      : rule(r), start(s), end(e), children(kids) {}
};

// Owns a text and the rule tree over it.
class HandTree {
 public:
  HandTree(std::string text, const NodeSpec& root)
      : text_(std::make_unique<std::string>(std::move(text))) {
    std::vector<parser::RuleNode> nodes;
    add(nodes, root);
    tree_ = parser::RuleTree(*text_, std::move(nodes));
  }
  parser::Node root() const { return tree_.root(); }

 private:
  static void add(std::vector<parser::RuleNode>& nodes, const NodeSpec& s) {
    const std::size_t at = nodes.size();
    nodes.push_back({s.rule, s.start, s.end, 0});
    for (const NodeSpec& c : s.children) add(nodes, c);
    nodes[at].next = static_cast<std::uint32_t>(nodes.size());
  }
  std::unique_ptr<std::string> text_;
  parser::RuleTree tree_;
};

}  // namespace tovrel::testing
