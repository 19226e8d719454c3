#pragma once
// A small way to write rule trees by hand for builder tests: a node is a rule
// and a run of items, each either literal text or a child node; the node's
// text is the concatenation of its items, so offsets come out right.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "grammar/rule.h"
#include "grammar/rule_tree.h"

namespace tovrel::testing {

struct Item;

struct T {
  parser::Rule rule;
  std::vector<Item> items;
};

struct Item {
  std::string text;
  std::vector<T> node;  // empty, or the one child node
  Item(const char* s) : text(s) {}
  Item(std::string s) : text(std::move(s)) {}
  Item(T t) { node.push_back(std::move(t)); }
};

inline T N(parser::Rule r, std::vector<Item> items = {}) { return T{r, std::move(items)}; }

// A leaf: a node whose text is `text` and that has no children.
inline T L(parser::Rule r, std::string text) { return N(r, {Item(std::move(text))}); }

// Wraps `inner` in the grammar's chain of expression levels, from
// `expression` down to (but not including) the level of `inner`.
inline T chain(T inner) {
  using parser::Rule;
  static constexpr Rule kLevels[] = {Rule::expression,   Rule::or_expr,      Rule::xor_expr,
                                     Rule::and_expr,     Rule::not_expr,     Rule::comparison_expr,
                                     Rule::add_sub_expr, Rule::mul_div_expr, Rule::mod_expr,
                                     Rule::power_expr,   Rule::unary_expr,   Rule::postfix_expr,
                                     Rule::atom};
  int stop = -1;
  for (int i = 0; i < 13; ++i)
    if (kLevels[i] == inner.rule) stop = i;
  if (stop < 0) stop = 13;  // an atom's alternative: wrap in atom as well
  for (int i = stop - 1; i >= 0; --i) inner = N(kLevels[i], {std::move(inner)});
  return inner;
}

// An expression over one atom alternative, e.g. ex(L(Rule::variable, "n")).
inline T ex(T atom_child) { return chain(std::move(atom_child)); }

// A whole tree with its own text.
class Tree {
 public:
  explicit Tree(const T& root) {
    lay(root);
    tree_ = parser::RuleTree(text_, std::move(nodes_));
  }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  parser::Node root() const { return tree_.root(); }
  std::string_view text() const { return text_; }

 private:
  void lay(const T& t) {
    auto self = static_cast<std::uint32_t>(nodes_.size());
    nodes_.push_back({t.rule, static_cast<std::uint32_t>(text_.size()), 0, 0});
    for (const Item& it : t.items) {
      if (it.node.empty()) text_ += it.text;
      else lay(it.node.front());
    }
    nodes_[self].end = static_cast<std::uint32_t>(text_.size());
    nodes_[self].next = static_cast<std::uint32_t>(nodes_.size());
  }
  std::string text_;
  std::vector<parser::RuleNode> nodes_;
  parser::RuleTree tree_;
};

}  // namespace tovrel::testing
