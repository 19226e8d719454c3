// Expression constructors and accessors, and the names of the expression
// kinds.

#include "ast.h"

#include <unordered_map>
#include <vector>

namespace tovrel::ast {

namespace {

template <class T>
inline constexpr bool kIsBinary = std::is_base_of_v<Expr::BinaryOperands, T>;
template <class T>
inline constexpr bool kIsUnary = std::is_base_of_v<Expr::UnaryOperand, T>;

}  // namespace

// ------------------------------------------------------------------ Expr

namespace {

constexpr std::string_view kExprKindNames[] = {
#define TOVREL_EXPR(name, shape) #name,
#include "exprs.def"
#undef TOVREL_EXPR
};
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

// Each kind's alternative stands at the kind's ordinal and has the shape
// the table gives it.
#define TOVREL_EXPR(name, shape)                                                                  \
  static_assert(std::is_same_v<                                                                   \
                std::variant_alternative_t<static_cast<std::size_t>(ExprKind::name), Expr::Node>, \
                Expr::name>);                                                                     \
  static_assert(kIsBinary<Expr::name> == (ExprShape::shape == ExprShape::Binary));                \
  static_assert(kIsUnary<Expr::name> == (ExprShape::shape == ExprShape::Unary));                  \
  static_assert(std::is_base_of_v<Expr::QuantifierParts, Expr::name> ==                           \
                (ExprShape::shape == ExprShape::Quantifier));
#include "exprs.def"
#undef TOVREL_EXPR

// The quantifier kind `k` of `parts`; SingleOf for any other kind.
template <std::size_t... I>
Expr make_quantifier(ExprKind k, Expr::QuantifierParts& parts, std::index_sequence<I...>) {
  Expr out;
  auto try_one = [&](auto index) {
    constexpr std::size_t i = decltype(index)::value;
    using T = std::variant_alternative_t<i, Expr::Node>;
    if constexpr (std::is_base_of_v<Expr::QuantifierParts, T>) {
      if (static_cast<std::size_t>(k) != i) return false;
      out.node.template emplace<i>(T{std::move(parts)});
      return true;
    } else {
      return false;
    }
  };
  if (!(try_one(std::integral_constant<std::size_t, I>{}) || ...)) {
    out.node.emplace<Expr::SingleOf>(Expr::SingleOf{std::move(parts)});
  }
  return out;
}

}  // namespace

std::string_view expr_kind_name(ExprKind kind) noexcept {
  const auto i = static_cast<std::size_t>(kind);
  return i < kExprKindCount ? kExprKindNames[i] : std::string_view("?");
}

namespace {

// The part `Part` of the alternative `node` holds, when that alternative is
// built on it; else null.
template <class Part>
const Part* part_of(const Expr::Node& node) noexcept {
  return std::visit(
      [](const auto& n) -> const Part* {
        if constexpr (std::is_base_of_v<Part, std::decay_t<decltype(n)>>) return &n;
        else return nullptr;
      },
      node);
}

}  // namespace

const Expr::BinaryOperands* Expr::as_binary() const noexcept {
  return part_of<BinaryOperands>(node);
}
const Expr::UnaryOperand* Expr::as_unary() const noexcept { return part_of<UnaryOperand>(node); }
const Expr::QuantifierParts* Expr::as_quantifier() const noexcept {
  return part_of<QuantifierParts>(node);
}

Expr Expr::binary(ExprKind k, Expr left, Expr right) {
  return make_operator(k, &left, &right, std::make_index_sequence<kExprKindCount>{});
}

Expr Expr::unary(ExprKind k, Expr operand) {
  return make_operator(k, &operand, nullptr, std::make_index_sequence<kExprKindCount>{});
}

Expr Expr::quantifier(ExprKind k, Text variable, Expr list, std::optional<Expr> predicate) {
  QuantifierParts parts;
  parts.variable = std::move(variable);
  parts.list = Box<Expr>(std::move(list));
  if (predicate) parts.predicate.emplace(std::move(*predicate));
  return make_quantifier(k, parts, std::make_index_sequence<kExprKindCount>{});
}

// --------------------------------------------------------------- ExprMap

ExprMap ExprMap::from_entries(List<MapEntry> entries) {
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
