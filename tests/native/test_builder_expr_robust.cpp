// Builders given rule trees of shapes the grammar never makes: the rule trees
// of real queries with node rules changed at random. Every builder must
// answer with a value or a parse error, whatever it is handed.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/corpus_reader.h"
#include "parser/builder/builder.h"
#include "grammar/cypher_parser.h"

namespace {

using tovrel::parser::Node;
using tovrel::parser::Rule;
using tovrel::parser::RuleTree;
namespace builder = tovrel::builder;

// Runs every builder of expressions and patterns on every node of `tree`, and
// the query builder on its root.
void build_everything(const RuleTree& tree) {
  auto touch = [](const auto& r) {
    if (!r.ok()) {
      EXPECT_EQ(r.error().kind, tovrel::CypherError::Kind::Parse);
      EXPECT_FALSE(r.error().message.empty());
    }
  };
  touch(builder::build_query(tree.root()));
  for (std::uint32_t i = 0; i < tree.nodes().size(); ++i) {
    Node n(&tree, i);
    touch(builder::build_expression(n));
    touch(builder::build_atom(n));
    touch(builder::build_postfix_expr(n));
    touch(builder::build_comparison_expr(n));
    touch(builder::build_add_sub_expr(n));
    touch(builder::build_map_literal(n));
    touch(builder::parse_filter_expression(n));
    touch(builder::build_pattern(n));
    touch(builder::build_pattern_part(n));
    touch(builder::build_pattern_element(n));
    touch(builder::build_node_pattern(n));
    touch(builder::build_relationship_pattern(n));
    touch(builder::build_properties(n));
  }
}

TEST(BuilderRobustness, RealTreesWithRulesChangedAtRandom) {
  const auto queries = tovrel::corpus::read_entries("valid.cypher");
  ASSERT_FALSE(queries.empty());
  std::mt19937 rng(20260101);
  std::uniform_int_distribution<int> any_rule(0, static_cast<int>(tovrel::parser::kRuleCount) - 1);
  for (const std::string& q : queries) {
    auto parsed = tovrel::parser::CypherParser::parse(Rule::cypher, q);
    ASSERT_TRUE(parsed.ok()) << q;
    const std::vector<tovrel::parser::RuleNode> original = parsed->nodes();
    for (int round = 0; round < 6; ++round) {
      std::vector<tovrel::parser::RuleNode> nodes = original;
      std::uniform_int_distribution<std::size_t> pick(0, nodes.size() - 1);
      const int changes = 1 + round;
      for (int c = 0; c < changes; ++c) nodes[pick(rng)].rule = static_cast<Rule>(any_rule(rng));
      RuleTree mutated(q, std::move(nodes));
      build_everything(mutated);
    }
  }
}

}  // namespace
