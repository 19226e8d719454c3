#pragma once
// The typed syntax tree: CypherQuery at the root, Expr at the leaves.
//
// A tree lives in the arena of the parse that built it (arena.h): its boxes,
// lists and copied texts are taken from that arena and all of them go at once
// with it, so no node is ever destroyed on its own and no release walks the
// tree. Every node owns its children; there is no sharing and no back
// reference. Texts (`Text`) are the query's characters exactly as written,
// viewed in the text the parse keeps in its arena. The labels, relationship
// types and property keys written in the query are `Name`s, which also hold
// where the name stands in the text, so that a correction can rewrite exactly
// that place.
//
// Enumerations are a struct holding a std::variant named `node` whose
// alternatives are nested structs in the declared order, so `node.index()` is
// the variant's ordinal.
//
// Trees move and are never copied.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "arena.h"
#include "source_range.h"

namespace tovrel::ast {

// A label, relationship type or property key as written, backticks kept, and
// the bytes it covers in the query text, backticks included. A name put
// together by hand rather than read from a text has an empty range, and so
// has a map key written more than once (see ExprMap).
struct Name {
  Text text;
  SourceRange range;
};

struct Expr;
struct PatternElement;
struct ExistsSubquery;
struct RegularQuery;

// The expression kinds (exprs.def), in declaration order; `Expr::kind()`
// gives the kind of a node (it equals `node.index()`).
enum class ExprKind : std::uint8_t {
#define TOVREL_EXPR(name, shape) name,
#include "exprs.def"
#undef TOVREL_EXPR
};
inline constexpr std::size_t kExprKindCount = 0
#define TOVREL_EXPR(name, shape) +1
#include "exprs.def"
#undef TOVREL_EXPR
    ;

// What an expression kind's alternative is made of (see exprs.def).
enum class ExprShape : std::uint8_t { Own, Binary, Unary, Quantifier };

inline constexpr ExprShape kExprShapes[] = {
#define TOVREL_EXPR(name, shape) ExprShape::shape,
#include "exprs.def"
#undef TOVREL_EXPR
};
static_assert(std::size(kExprShapes) == kExprKindCount);

// The shape of `k`; Own for a value that names no kind.
constexpr ExprShape expr_shape(ExprKind k) noexcept {
  const auto i = static_cast<std::size_t>(k);
  return i < kExprKindCount ? kExprShapes[i] : ExprShape::Own;
}

// The variant's name as text ("Integer" ... "CollectSubquery").
std::string_view expr_kind_name(ExprKind kind) noexcept;

constexpr bool is_binary_kind(ExprKind k) noexcept { return expr_shape(k) == ExprShape::Binary; }
constexpr bool is_unary_kind(ExprKind k) noexcept { return expr_shape(k) == ExprShape::Unary; }
constexpr bool is_quantifier_kind(ExprKind k) noexcept {
  return expr_shape(k) == ExprShape::Quantifier;
}

struct MapEntry;

// An unordered map from key text to expression with unique keys (a key
// written twice keeps the later value). Iteration order is unspecified;
// readers must not depend on it.
class ExprMap {
 public:
  using value_type = MapEntry;
  using const_iterator = List<MapEntry>::const_iterator;

  ExprMap() = default;
  // Builds a map from entries in written order; a later entry replaces an
  // earlier one with the same key.
  static ExprMap from_entries(List<MapEntry> entries);

  // Inserts or replaces the value for `key`. A key written twice stands in
  // no one place, so a replaced key's range is left empty.
  void insert_or_assign(Name key, Expr value);
  // The value for `key`, or null.
  const Expr* find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != nullptr; }

  // Defined below, once MapEntry is complete.
  inline std::size_t size() const noexcept;
  inline bool empty() const noexcept;
  inline const_iterator begin() const noexcept;
  inline const_iterator end() const noexcept;

 private:
  List<MapEntry> entries_;
};

struct CaseWhen;

// std::variant<Ts...> from <void, Ts...>, so that a table can expand to a
// type list with a comma before every item.
template <class First, class... Ts>
struct VariantAfterFirst {
  using type = std::variant<Ts...>;
};

template <class T, class V>
inline constexpr bool is_alternative = false;
template <class T, class... Ts>
inline constexpr bool is_alternative<T, std::variant<Ts...>> = (std::is_same_v<T, Ts> || ...);

struct Expr {
  // Operand fields shared by the binary, unary and quantifier kinds.
  struct BinaryOperands {
    Box<Expr> left;
    Box<Expr> right;
  };
  struct UnaryOperand {
    Box<Expr> operand;
  };
  struct QuantifierParts {
    Text variable;
    Box<Expr> list;
    std::optional<Box<Expr>> predicate;
  };
  template <ExprKind K>
  struct Binary : BinaryOperands {
    static constexpr ExprKind kind = K;
  };
  template <ExprKind K>
  struct Unary : UnaryOperand {
    static constexpr ExprKind kind = K;
  };
  template <ExprKind K>
  struct Quantifier : QuantifierParts {
    static constexpr ExprKind kind = K;
  };

  struct Integer {
    std::int64_t value;
  };
  struct Float {
    double value;
  };
  // The characters between the quotes, escapes not decoded.
  struct String {
    Text value;
  };
  struct Boolean {
    bool value;
  };
  struct Null {};
  struct List {
    ast::List<Expr> items;
  };
  struct Map {
    ExprMap entries;
  };
  struct Variable {
    Text name;
  };
  struct Property {
    Box<Expr> object;
    Name key;
  };
  struct Subscript {
    Box<Expr> object;
    Box<Expr> index;
  };
  struct Slice {
    Box<Expr> object;
    std::optional<Box<Expr>> start;
    std::optional<Box<Expr>> end;
  };
  // The name without its "$".
  struct Parameter {
    Text name;
  };
  struct FunctionCall {
    Text name;  // as written, namespace and dots included
    ast::List<Expr> args;
    bool distinct;
  };
  struct CountStar {};
  struct Case {
    std::optional<Box<Expr>> subject;
    ast::List<CaseWhen> whens;
    std::optional<Box<Expr>> else_expr;
  };
  struct ListComprehension {
    Text variable;
    Box<Expr> list;
    std::optional<Box<Expr>> predicate;
    std::optional<Box<Expr>> projection;
  };
  struct Reduce {
    Text accumulator;
    Box<Expr> init;
    Text variable;
    Box<Expr> list;
    Box<Expr> expression;
  };
  struct ShortestPath {
    Box<PatternElement> pattern;
    bool all_paths;
  };
  struct PatternComprehension {
    Box<PatternElement> pattern;
    std::optional<Box<Expr>> predicate;
    Box<Expr> projection;
  };
  struct Exists {
    Box<ExistsSubquery> subquery;
  };
  struct CountSubquery {
    Box<RegularQuery> query;
  };
  struct CollectSubquery {
    Box<RegularQuery> query;
  };

  // The operator kinds' alternatives, declared from the table.
#define TOVREL_EXPR_Own(name)
#define TOVREL_EXPR_Binary(name) using name = Binary<ExprKind::name>;
#define TOVREL_EXPR_Unary(name) using name = Unary<ExprKind::name>;
#define TOVREL_EXPR_Quantifier(name) using name = Quantifier<ExprKind::name>;
#define TOVREL_EXPR(name, shape) TOVREL_EXPR_##shape(name)
#include "exprs.def"
#undef TOVREL_EXPR
#undef TOVREL_EXPR_Own
#undef TOVREL_EXPR_Binary
#undef TOVREL_EXPR_Unary
#undef TOVREL_EXPR_Quantifier

  // One alternative per kind, at the kind's ordinal.
  using Node = typename VariantAfterFirst<void
#define TOVREL_EXPR(name, shape) , name
#include "exprs.def"
#undef TOVREL_EXPR
                                          >::type;

  Node node;

  Expr() = default;
  // An expression from one of its alternatives (Expr(Expr::Null{})).
  template <class T, class = std::enable_if_t<is_alternative<std::decay_t<T>, Node>>>
  Expr(T&& alternative) : node(std::forward<T>(alternative)) {}

  ExprKind kind() const noexcept { return static_cast<ExprKind>(node.index()); }
  template <class T>
  bool is() const noexcept {
    return std::holds_alternative<T>(node);
  }
  template <class T>
  const T* get_if() const noexcept {
    return std::get_if<T>(&node);
  }
  template <class T>
  T* get_if() noexcept {
    return std::get_if<T>(&node);
  }
  template <class T>
  const T& as() const {
    return std::get<T>(node);
  }

  // The operands of a binary kind, the operand of a unary kind and the parts
  // of a quantifier; null for every other kind.
  const BinaryOperands* as_binary() const noexcept;
  const UnaryOperand* as_unary() const noexcept;
  const QuantifierParts* as_quantifier() const noexcept;

  // Makes the binary kind `k` (is_binary_kind) of two operands, the unary kind
  // `k` (is_unary_kind) of one operand.
  static Expr binary(ExprKind k, Expr left, Expr right);
  static Expr unary(ExprKind k, Expr operand);
  // Makes the quantifier kind `k` (is_quantifier_kind).
  static Expr quantifier(ExprKind k, Text variable, Expr list, std::optional<Expr> predicate);
};

static_assert(std::variant_size_v<Expr::Node> == kExprKindCount);

struct MapEntry {
  Name key;  // as written, backticks kept
  Expr value;
};

inline std::size_t ExprMap::size() const noexcept { return entries_.size(); }
inline bool ExprMap::empty() const noexcept { return entries_.empty(); }
inline ExprMap::const_iterator ExprMap::begin() const noexcept { return entries_.begin(); }
inline ExprMap::const_iterator ExprMap::end() const noexcept { return entries_.end(); }

struct CaseWhen {
  Expr when;
  Expr then;
};

// ---------------------------------------------------------------- patterns

// An inline property map or a parameter standing for one.
struct MapOrParam {
  struct Map {
    ExprMap entries;
  };
  struct Param {
    Text name;
  };  // without the "$"
  std::variant<Map, Param> node;
};

struct NodePattern {
  std::optional<Text> variable;
  List<Name> labels;  // without colons, duplicates kept
  std::optional<MapOrParam> properties;
};

enum class Direction : std::uint8_t { Outgoing, Incoming, Undirected };

struct HopRange {
  std::optional<std::int64_t> min_hops;
  std::optional<std::int64_t> max_hops;  // absent: unbounded
};

struct RelationshipPattern {
  std::optional<Text> variable;
  List<Name> types;
  std::optional<MapOrParam> properties;
  std::optional<HopRange> range;  // absent for a single hop
  Direction direction = Direction::Undirected;
};

struct PatternElement {
  struct Step {
    RelationshipPattern relationship;
    NodePattern node;
  };
  NodePattern start;
  List<Step> chain;
};

struct PatternPart {
  std::optional<Text> variable;  // the path variable of `p = ...`
  PatternElement element;
};

struct Pattern {
  List<PatternPart> parts;
};

// ---------------------------------------------------------- projections

struct ReturnItem {
  Expr expression;
  std::optional<Text> alias;
};

struct SortItem {
  Expr expression;
  bool descending = false;
};

struct ReturnItems {
  struct All {};
  struct Items {
    List<ReturnItem> items;
  };
  std::variant<All, Items> node;
};

struct ReturnClause {
  bool distinct = false;
  ReturnItems items;
  std::optional<List<SortItem>> order_by;
  std::optional<Expr> skip;
  std::optional<Expr> limit;
};

struct WithClause {
  bool distinct = false;
  List<ReturnItem> items;  // empty for WITH *
  std::optional<List<SortItem>> order_by;
  std::optional<Expr> skip;
  std::optional<Expr> limit;
  std::optional<Expr> where_clause;
};

// ---------------------------------------------------------------- clauses

struct YieldItem {
  // The procedure's result field, present only for `field AS name`.
  std::optional<Text> alias;
  // The variable the item makes visible.
  Text name;
};

// A property path: a variable and one or more keys (n.address.city).
struct PropertyExpr {
  Text variable;
  List<Name> keys;
};

struct SetItem {
  struct Property {
    PropertyExpr target;
    Expr value;
  };
  struct Assign {
    Text variable;
    Expr value;
  };
  struct AddAssign {
    Text variable;
    Expr value;
  };
  struct Labels {
    Text variable;
    List<Name> labels;
  };
  std::variant<Property, Assign, AddAssign, Labels> node;
};

struct RemoveItem {
  struct Labels {
    Text variable;
    List<Name> labels;
  };
  struct Property {
    PropertyExpr target;
  };
  std::variant<Labels, Property> node;
};

struct ReadingClause;
struct UpdatingClause;

// ---------------------------------------------------------------- queries

struct SinglePartQuery {
  List<ReadingClause> reading_clauses;
  List<UpdatingClause> updating_clauses;
  std::optional<ReturnClause> return_clause;
};

struct MultiPartQuery {
  // The clauses written before one WITH (after the previous one), and the WITH.
  struct Part {
    List<ReadingClause> reading_clauses;
    List<UpdatingClause> updating_clauses;
    WithClause with;
  };
  List<Part> parts;
  List<ReadingClause> reading_clauses;
  List<UpdatingClause> updating_clauses;
  std::optional<ReturnClause> return_clause;
};

struct SingleQuery {
  struct SinglePart {
    SinglePartQuery query;
  };
  struct MultiPart {
    MultiPartQuery query;
  };
  std::variant<SinglePart, MultiPart> node;
};

struct RegularQuery {
  struct Union {
    bool all = false;  // UNION ALL
    SingleQuery query;
  };
  SingleQuery first;
  List<Union> unions;
};

struct ReadingClause {
  struct Match {
    bool optional = false;
    ::tovrel::ast::Pattern pattern;
    std::optional<Expr> where_clause;
  };
  struct Unwind {
    Expr expression;
    Text variable;
  };
  struct Call {
    Text procedure;  // as written, dots included
    List<Expr> arguments;
    List<YieldItem> yield_items;
  };
  struct CallSubquery {
    Box<RegularQuery> query;
  };  // boxed: the other kinds are far smaller
  std::variant<Match, Unwind, Call, CallSubquery> node;
};

struct UpdatingClause {
  struct Create {
    ::tovrel::ast::Pattern pattern;
  };
  struct Merge {
    PatternPart pattern_part;
    List<List<SetItem>> on_match;
    List<List<SetItem>> on_create;
  };
  struct Set {
    List<SetItem> items;
  };
  struct Remove {
    List<RemoveItem> items;
  };
  struct Delete {
    List<Expr> expressions;
    bool detach = false;
  };
  struct Foreach {
    Text variable;
    Expr list;
    List<UpdatingClause> body;
  };
  std::variant<Create, Merge, Set, Remove, Delete, Foreach> node;
};

struct ExistsSubquery {
  struct Pattern {
    ::tovrel::ast::Pattern pattern;
  };
  struct Query {
    RegularQuery query;
  };
  std::variant<Pattern, Query> node;
};

struct CypherQuery {
  struct Regular {
    RegularQuery query;
  };
  struct StandaloneCall {
    Text procedure;
    List<Expr> arguments;
    List<YieldItem> yield_items;
  };
  std::variant<Regular, StandaloneCall> node;
};

// Nothing in a tree is destroyed on its own: the arena releases it whole.
static_assert(std::is_trivially_destructible_v<Expr>);
static_assert(std::is_trivially_destructible_v<CypherQuery>);

}  // namespace tovrel::ast
