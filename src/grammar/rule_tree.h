#pragma once
// The rule tree: the grammar's output, a flat pre-order array of nodes over the
// query text. A node's children follow it directly; `next` is the index one
// past its whole subtree, so siblings are reached by jumping to `next`.

#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

#include "peg/rules.h"
#include "rule.h"

namespace tovrel::parser {

// One node of the tree, as the engine leaves it.
using RuleNode = peg::TreeNode<Rule>;

class RuleTree;

// A cheap handle to one node of a RuleTree.
class Node {
 public:
  Node() = default;
  Node(const RuleTree* tree, std::uint32_t index) : tree_(tree), index_(index) {}

  inline Rule rule() const;
  inline std::uint32_t start() const;
  inline std::uint32_t end() const;
  inline std::string_view text() const;    // the slice [start, end)
  inline std::string_view source() const;  // the whole parsed text
  std::uint32_t index() const { return index_; }
  const RuleTree* tree() const { return tree_; }

  class ChildIterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Node;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Node;
    ChildIterator() = default;
    ChildIterator(const RuleTree* t, std::uint32_t i) : t_(t), i_(i) {}
    Node operator*() const { return Node(t_, i_); }
    inline ChildIterator& operator++();
    ChildIterator operator++(int) {
      auto c = *this;
      ++*this;
      return c;
    }
    bool operator==(const ChildIterator& o) const { return i_ == o.i_; }

   private:
    const RuleTree* t_ = nullptr;
    std::uint32_t i_ = 0;
  };
  struct ChildRange {
    ChildIterator b, e;
    ChildIterator begin() const { return b; }
    ChildIterator end() const { return e; }
    bool empty() const { return b == e; }
  };

  inline ChildRange children() const;
  inline bool has_children() const;
  inline std::size_t child_count() const;
  // The first child, or an invalid node when there is none.
  inline Node first_child() const;
  // The n-th child (0-based); the caller makes sure it exists.
  inline Node child(std::size_t n) const;
  bool valid() const { return tree_ != nullptr; }

 private:
  const RuleTree* tree_ = nullptr;
  std::uint32_t index_ = 0;
};

class RuleTree {
 public:
  RuleTree() = default;
  RuleTree(std::string_view text, std::vector<RuleNode> nodes)
      : text_(text), nodes_(std::move(nodes)) {}

  std::string_view text() const { return text_; }
  const std::vector<RuleNode>& nodes() const { return nodes_; }
  std::vector<RuleNode>& nodes() { return nodes_; }
  void set_text(std::string_view t) { text_ = t; }

  // Top-level nodes (for a successful parse of `cypher`, exactly one).
  Node::ChildRange roots() const {
    return {Node::ChildIterator(this, 0),
            Node::ChildIterator(this, static_cast<std::uint32_t>(nodes_.size()))};
  }
  bool empty() const { return nodes_.empty(); }
  Node root() const { return Node(this, 0); }
  const RuleNode& at(std::uint32_t i) const { return nodes_[i]; }

 private:
  std::string_view text_;
  std::vector<RuleNode> nodes_;
};

inline Rule Node::rule() const { return tree_->at(index_).rule; }
inline std::uint32_t Node::start() const { return tree_->at(index_).start; }
inline std::uint32_t Node::end() const { return tree_->at(index_).end; }
inline std::string_view Node::source() const { return tree_->text(); }
inline std::string_view Node::text() const {
  const RuleNode& n = tree_->at(index_);
  return tree_->text().substr(n.start, n.end - n.start);
}
inline Node::ChildIterator& Node::ChildIterator::operator++() {
  i_ = t_->at(i_).next;
  return *this;
}
inline Node::ChildRange Node::children() const {
  return {ChildIterator(tree_, index_ + 1), ChildIterator(tree_, tree_->at(index_).next)};
}
inline bool Node::has_children() const { return tree_->at(index_).next != index_ + 1; }
inline std::size_t Node::child_count() const {
  std::size_t n = 0;
  for (auto it = children().begin(), e = children().end(); it != e; ++it) ++n;
  return n;
}
inline Node Node::first_child() const { return has_children() ? Node(tree_, index_ + 1) : Node(); }
inline Node Node::child(std::size_t n) const {
  auto it = children().begin();
  while (n-- > 0) ++it;
  return *it;
}

}  // namespace tovrel::parser
