#include "parser/ast.h"

#include <array>
#include <new>
#include <unordered_map>

namespace tovrel::ast {

namespace {

// A LIFO work list that keeps its first few entries inline, so releasing or
// copying an ordinary expression allocates nothing for the walk itself.
template <class T, std::size_t N>
class WorkList {
 public:
  bool empty() const noexcept { return size_ == 0; }
  void push(T value) {
    if (size_ < N) {
      inline_[size_] = std::move(value);
    } else {
      spill_.push_back(std::move(value));
    }
    ++size_;
  }
  T pop() noexcept {
    --size_;
    if (size_ < N) return std::move(inline_[size_]);
    T v = std::move(spill_.back());
    spill_.pop_back();
    return v;
  }

 private:
  std::array<T, N> inline_{};
  std::vector<T> spill_;
  std::size_t size_ = 0;
};

template <class T>
inline constexpr bool kIsBinary = std::is_base_of_v<Expr::BinaryOperands, T>;
template <class T>
inline constexpr bool kIsUnary = std::is_base_of_v<Expr::UnaryOperand, T>;

// Kinds whose boxed children are walked iteratively: the ones that a flat run
// in the grammar (an operator level, a chain of postfix operators) can nest
// without limit.
template <class T>
inline constexpr bool kIsChainLink =
    kIsBinary<T> || kIsUnary<T> || std::is_same_v<T, Expr::Property> ||
    std::is_same_v<T, Expr::Subscript> || std::is_same_v<T, Expr::Slice>;

template <std::size_t... I>
constexpr std::uint64_t chain_link_mask(std::index_sequence<I...>) {
  return ((kIsChainLink<std::variant_alternative_t<I, Expr::Node>> ? std::uint64_t{1} << I : 0) | ...);
}
constexpr std::uint64_t kChainLinkMask = chain_link_mask(std::make_index_sequence<kExprKindCount>{});

bool is_chain_link(const Expr& e) noexcept {
  const std::size_t i = e.node.index();
  return i < kExprKindCount && ((kChainLinkMask >> i) & 1) != 0;
}

}  // namespace

namespace {

// How many chain links a release descends by plain recursion before the rest
// of the chain goes onto a work list. Ordinary expressions are far shallower,
// so they are freed without setting one up.
constexpr unsigned kReleaseRecursion = 16;

}  // namespace

void BoxOps<Expr>::release(std::unique_ptr<Expr>& root) noexcept {
  if (!is_chain_link(*root)) {
    root.reset();
    return;
  }
  // Calls `take` on each boxed child of the chain link `e`.
  auto each_link = [](Expr& e, auto&& take) {
    std::visit(
        [&](auto& n) {
          using T = std::decay_t<decltype(n)>;
          if constexpr (kIsBinary<T>) {
            take(n.left);
            take(n.right);
          } else if constexpr (kIsUnary<T>) {
            take(n.operand);
          } else if constexpr (std::is_same_v<T, Expr::Property>) {
            take(n.object);
          } else if constexpr (std::is_same_v<T, Expr::Subscript>) {
            take(n.object);
            take(n.index);
          } else if constexpr (std::is_same_v<T, Expr::Slice>) {
            take(n.object);
            if (n.start) take(*n.start);
            if (n.end) take(*n.end);
          }
        },
        e.node);
  };
  // Frees the chain link `p` and the chains below it, each child before its
  // parent so that the parent's own destruction finds its boxes empty.
  auto iterative = [&](std::unique_ptr<Expr>& p) {
    WorkList<std::unique_ptr<Expr>, 16> work;
    work.push(std::move(p));
    while (!work.empty()) {
      std::unique_ptr<Expr> e = work.pop();
      // Detach the chain's boxed children before the node goes, so that its
      // own destruction does not descend into them.
      each_link(*e, [&](Box<Expr>& b) {
        if (!b.p_) return;
        try {
          work.push(std::move(b.p_));
        } catch (...) {
          // Out of memory for the work list: fall back to recursion.
        }
      });
      e.reset();
    }
  };
  auto recursive = [&](auto& self, std::unique_ptr<Expr>& p, unsigned budget) -> void {
    each_link(*p, [&](Box<Expr>& b) {
      if (!b.p_) return;
      if (!is_chain_link(*b.p_)) b.p_.reset();
      else if (budget == 0) iterative(b.p_);
      else self(self, b.p_, budget - 1);
    });
    p.reset();
  };
  recursive(recursive, root, kReleaseRecursion);
}

std::unique_ptr<Expr> BoxOps<Expr>::clone(const Expr& root) {
  if (!is_chain_link(root)) return std::make_unique<Expr>(root);
  struct Job {
    const Expr* src = nullptr;
    std::unique_ptr<Expr>* dst = nullptr;
  };
  std::unique_ptr<Expr> result;
  WorkList<Job, 16> work;
  work.push({&root, &result});
  while (!work.empty()) {
    Job job = work.pop();
    std::visit(
        [&](const auto& n) {
          using T = std::decay_t<decltype(n)>;
          if constexpr (!kIsChainLink<T>) {
            *job.dst = std::make_unique<Expr>(n);
          } else {
            // Copy the node without its boxed children, then queue them.
            auto e = std::make_unique<Expr>(T{});
            T& c = std::get<T>(e->node);
            auto link = [&](const Box<Expr>& from, Box<Expr>& to) {
              if (from.p_) work.push({from.p_.get(), &to.p_});
            };
            auto link_optional = [&](const std::optional<Box<Expr>>& from,
                                     std::optional<Box<Expr>>& to) {
              if (from) {
                to.emplace();
                link(*from, *to);
              }
            };
            if constexpr (kIsBinary<T>) {
              link(n.left, c.left);
              link(n.right, c.right);
            } else if constexpr (kIsUnary<T>) {
              link(n.operand, c.operand);
            } else if constexpr (std::is_same_v<T, Expr::Property>) {
              c.key = n.key;
              link(n.object, c.object);
            } else if constexpr (std::is_same_v<T, Expr::Subscript>) {
              link(n.object, c.object);
              link(n.index, c.index);
            } else if constexpr (std::is_same_v<T, Expr::Slice>) {
              link(n.object, c.object);
              link_optional(n.start, c.start);
              link_optional(n.end, c.end);
            }
            *job.dst = std::move(e);
          }
        },
        job.src->node);
  }
  return result;
}

// ------------------------------------------------------------------ Expr

namespace {

constexpr std::string_view kExprKindNames[] = {
    "Integer",      "Float",       "String",    "Boolean",   "Null",
    "List",         "Map",         "Variable",  "Property",  "Subscript",
    "Slice",        "Parameter",   "Or",        "Xor",       "And",
    "Not",          "Eq",          "Neq",       "Lt",        "Lte",
    "Gt",           "Gte",         "RegexMatch", "IsNull",   "IsNotNull",
    "In",           "StartsWith",  "EndsWith",  "Contains",  "Add",
    "Sub",          "Mul",         "Div",       "Mod",       "Pow",
    "Neg",          "FunctionCall", "CountStar", "Case",     "ListComprehension",
    "AllOf",        "AnyOf",       "NoneOf",    "SingleOf",  "Reduce",
    "ShortestPath", "PatternComprehension", "Exists", "CountSubquery",
    "CollectSubquery"};
static_assert(std::size(kExprKindNames) == kExprKindCount);

template <std::size_t... I>
Expr make_operator(ExprKind k, Expr* a, Expr* b, std::index_sequence<I...>) {
  Expr out;
  auto try_one = [&](auto index) {
    constexpr std::size_t i = decltype(index)::value;
    using T = std::variant_alternative_t<i, Expr::Node>;
    if (static_cast<std::size_t>(k) != i) return false;
    if constexpr (kIsBinary<T>) {
      T v;
      v.left = Box<Expr>(std::move(*a));
      v.right = Box<Expr>(std::move(*b));
      out.node.template emplace<i>(std::move(v));
      return true;
    } else if constexpr (kIsUnary<T>) {
      T v;
      v.operand = Box<Expr>(std::move(*a));
      out.node.template emplace<i>(std::move(v));
      return true;
    } else {
      return false;
    }
  };
  (try_one(std::integral_constant<std::size_t, I>{}) || ...);
  return out;
}

}  // namespace

std::string_view expr_kind_name(ExprKind kind) noexcept {
  const auto i = static_cast<std::size_t>(kind);
  return i < kExprKindCount ? kExprKindNames[i] : std::string_view("?");
}

const Expr::BinaryOperands* Expr::as_binary() const noexcept {
  return std::visit(
      [](const auto& n) -> const BinaryOperands* {
        if constexpr (kIsBinary<std::decay_t<decltype(n)>>) return &n;
        else return nullptr;
      },
      node);
}

const Expr::UnaryOperand* Expr::as_unary() const noexcept {
  return std::visit(
      [](const auto& n) -> const UnaryOperand* {
        if constexpr (kIsUnary<std::decay_t<decltype(n)>>) return &n;
        else return nullptr;
      },
      node);
}

const Expr::QuantifierParts* Expr::as_quantifier() const noexcept {
  return std::visit(
      [](const auto& n) -> const QuantifierParts* {
        if constexpr (std::is_base_of_v<QuantifierParts, std::decay_t<decltype(n)>>) return &n;
        else return nullptr;
      },
      node);
}

Expr Expr::binary(ExprKind k, Expr left, Expr right) {
  return make_operator(k, &left, &right, std::make_index_sequence<kExprKindCount>{});
}

Expr Expr::unary(ExprKind k, Expr operand) {
  return make_operator(k, &operand, nullptr, std::make_index_sequence<kExprKindCount>{});
}

Expr Expr::quantifier(ExprKind k, std::string variable, Expr list,
                      std::optional<Expr> predicate) {
  QuantifierParts parts;
  parts.variable = std::move(variable);
  parts.list = Box<Expr>(std::move(list));
  if (predicate) parts.predicate.emplace(std::move(*predicate));
  switch (k) {
    case ExprKind::AllOf: return Expr(AllOf{std::move(parts)});
    case ExprKind::AnyOf: return Expr(AnyOf{std::move(parts)});
    case ExprKind::NoneOf: return Expr(NoneOf{std::move(parts)});
    default: return Expr(SingleOf{std::move(parts)});
  }
}

// --------------------------------------------------------------- ExprMap

ExprMap ExprMap::from_entries(std::vector<MapEntry> entries) {
  ExprMap out;
  constexpr std::size_t kLinearLimit = 16;
  if (entries.size() <= kLinearLimit) {
    bool unique = true;
    for (std::size_t i = 1; i < entries.size() && unique; ++i)
      for (std::size_t j = 0; j < i; ++j)
        if (entries[j].key.text == entries[i].key.text) {
          unique = false;
          break;
        }
    if (unique) {
      // Nothing to replace: the entries stay as they are, in written order.
      out.entries_ = std::move(entries);
      return out;
    }
    out.entries_.reserve(entries.size());
    for (MapEntry& e : entries) out.insert_or_assign(std::move(e.key), std::move(e.value));
    return out;
  }
  // Many keys: index them so that duplicates are found without a quadratic scan.
  std::unordered_map<std::string_view, std::size_t> index;
  index.reserve(entries.size());
  std::vector<std::size_t> slot_of(entries.size());
  std::vector<bool> repeated(entries.size());  // by slot
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto [it, inserted] = index.try_emplace(entries[i].key.text, i);
    if (inserted) {
      slot_of[i] = kept++;
    } else {
      slot_of[i] = slot_of[it->second];
      repeated[slot_of[i]] = true;
      it->second = i;  // the later value wins
    }
  }
  // Each key keeps the place of its first occurrence and its last value; a
  // key written more than once stands in no one place.
  std::vector<std::size_t> last_of_slot(kept);
  for (const auto& [key, i] : index) last_of_slot[slot_of[i]] = i;
  out.entries_.reserve(kept);
  for (std::size_t s = 0; s < kept; ++s) {
    out.entries_.push_back(std::move(entries[last_of_slot[s]]));
    if (repeated[s]) out.entries_.back().key.range = SourceRange{};
  }
  return out;
}

void ExprMap::insert_or_assign(Name key, Expr value) {
  for (MapEntry& e : entries_) {
    if (e.key.text == key.text) {
      e.key.range = SourceRange{};
      e.value = std::move(value);
      return;
    }
  }
  entries_.push_back(MapEntry{std::move(key), std::move(value)});
}

const Expr* ExprMap::find(std::string_view key) const {
  for (const MapEntry& e : entries_) {
    if (e.key.text == key) return &e.value;
  }
  return nullptr;
}

}  // namespace tovrel::ast

namespace tovrel::ast {
// Trees are moved into place while building; every move must be cheap and
// never throw, so that vectors of clauses and expressions relocate by moving.
static_assert(std::is_nothrow_move_constructible_v<Expr>);
static_assert(std::is_nothrow_move_constructible_v<CypherQuery>);
static_assert(std::is_nothrow_move_constructible_v<PatternPart>);
static_assert(std::is_nothrow_move_constructible_v<UpdatingClause>);
}  // namespace tovrel::ast
