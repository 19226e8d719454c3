#pragma once
// Helpers shared by the grammar tests: parsing from `cypher`, finding nodes.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "grammar/cypher_parser.h"

namespace tovrel::parser::testing {

inline Result<RuleTree, GrammarError> parse_cypher(std::string_view text) {
  return CypherParser::parse(Rule::cypher, text);
}

// The n-th node (pre-order, 0-based) left by `rule`, or an invalid node.
inline Node find_node(const RuleTree& tree, Rule rule, int nth = 0) {
  for (std::uint32_t i = 0; i < tree.nodes().size(); ++i)
    if (tree.at(i).rule == rule && nth-- == 0) return Node(&tree, i);
  return Node();
}

inline std::vector<Rule> child_rules(Node n) {
  std::vector<Rule> out;
  for (Node c : n.children()) out.push_back(c.rule());
  return out;
}

inline std::string rule_list(const std::vector<Rule>& rules) {
  std::string out;
  for (Rule r : rules) {
    if (!out.empty()) out += ' ';
    out += rule_name(r);
  }
  return out;
}

// The tree in a compact form, one node per line, indented by depth.
inline std::string dump(const RuleTree& tree) {
  std::string out;
  std::vector<std::uint32_t> ends;
  for (std::uint32_t i = 0; i < tree.nodes().size(); ++i) {
    while (!ends.empty() && ends.back() <= i) ends.pop_back();
    const RuleNode& n = tree.at(i);
    out += std::string(2 * ends.size(), ' ');
    out += rule_name(n.rule);
    out += " \"";
    out += tree.text().substr(n.start, n.end - n.start);
    out += "\"\n";
    ends.push_back(n.next);
  }
  return out;
}

}  // namespace tovrel::parser::testing
