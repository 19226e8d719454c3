#pragma once
// The two things of a rule that the engine shares with the code that reads
// its output: the kind of a rule, which changes how it is matched, and the
// node that a matched rule leaves in the flat tree. The engine knows a
// grammar's rules only as numbers (an enumeration the grammar defines), so it
// runs any grammar written in its notation; like everything in this folder,
// this header includes nothing from the grammar, the parser or the syntax
// tree.

#include <cstdint>

namespace tovrel::parser::peg {

// Normal: the implicit skip runs between the items of its sequences.
// Atomic: nothing is skipped inside it or inside any rule invoked from it, and
// it leaves a node without children. SilentAtomic: atomic, leaves no node and
// is never named among the rules an error expects.
enum class RuleKind : std::uint8_t { Normal, Atomic, SilentAtomic };

// One node of the flat pre-order tree a parse leaves: the rule matched over
// [start, end) of the text; its children follow it directly and `next` is the
// index one past its whole subtree.
template <class Rule>
struct TreeNode {
  // Left unset: a buffer that nodes are written into later costs nothing to
  // make (the parser reserves one per text).
  TreeNode() noexcept {}
  constexpr TreeNode(Rule r, std::uint32_t s, std::uint32_t e, std::uint32_t n) noexcept
      : rule(r), start(s), end(e), next(n) {}

  Rule rule;
  std::uint32_t start;  // byte offset into the text
  std::uint32_t end;    // byte offset, start <= end
  std::uint32_t next;   // index one past this node's subtree
};

}  // namespace tovrel::parser::peg
