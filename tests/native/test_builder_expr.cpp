// The expression builder: operator grouping, every expression kind and
// literal values, from query texts through the grammar and the builders (and
// through parser::parse as well); and the messages for malformed rule trees.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/corpus_reader.h"
#include "parser/builder/builder.h"
#include "support/builder_path.h"
#include "parser/parse.h"
#include "support/expr_trees.h"
#include "support/tree_dump.h"

namespace {

using tovrel::ast::CypherQuery;
using tovrel::ast::Expr;
using tovrel::parser::Rule;
using tovrel::testing::ex;
using tovrel::testing::L;
using tovrel::testing::N;
using tovrel::testing::T;
using tovrel::testing::Tree;
using tovrel::testing::TreeDump;

// The first projection of `RETURN <text>`, built through `entry` and dumped;
// or the error.
std::string dump_expr(const std::string& text, const tovrel::testing::ParseEntry& entry) {
  // Prefixing RETURN makes the text the first projection. A failed parse is turned into an "error:
  // " string, so it shows in the EXPECT_EQ difference instead of stopping the table.
  auto q = entry.parse("RETURN " + text);
  if (!q.ok()) return "error: " + q.error().message;
  // The std::get chain walks Regular, then the first single query, SinglePart, the return clause
  // and its Items. A query of another shape, such as `RETURN *`, makes std::get throw
  // std::bad_variant_access, which gtest reports as a failure.
  const auto& regular = std::get<CypherQuery::Regular>(q->node).query;
  const auto& part = std::get<tovrel::ast::SingleQuery::SinglePart>(regular.first.node).query;
  const auto& items = std::get<tovrel::ast::ReturnItems::Items>(part.return_clause->items.node).items;
  // Only item 0 is dumped, so for `RETURN a, b` only `a` would be checked; at() throws if there
  // are no items.
  return TreeDump::of(items.at(0).expression);
}

// A row: an expression text and the dump expected for it.
struct Case {
  const char* text;
  const char* dump;
};

// Each row through the builders alone, then through parser::parse.
void run_table(const std::vector<Case>& cases) {
  // EXPECT_EQ lets every row and every entry run, so each mismatch is reported with the entry's
  // name.
  for (const Case& c : cases)
    for (const auto& entry : tovrel::testing::kParseEntries)
      EXPECT_EQ(dump_expr(c.text, entry), c.dump) << entry.name << ": " << c.text;
}

// Every binary level groups from the left, `^` included: `2 ^ 3 ^ 2` gives (2^3)^2. Comparisons
// chain the same way: `a < b <= c` gives (Lte (Lt a b) c) rather than a pairwise conjunction.
TEST(ExpressionBuilder, EveryLevelFoldsFromTheLeft) {
  run_table({
      {"1 - 2 - 3", "(Sub (Sub 1 2) 3)"},
      {"1 - 2 + 3", "(Add (Sub 1 2) 3)"},
      {"1 + 2 - 3", "(Sub (Add 1 2) 3)"},
      {"6 / 2 * 3", "(Mul (Div 6 2) 3)"},
      {"2 ^ 3 ^ 2", "(Pow (Pow 2 3) 2)"},
      {"7 % 4 % 2", "(Mod (Mod 7 4) 2)"},
      {"a OR b OR c", "(Or (Or a b) c)"},
      {"a XOR b XOR c", "(Xor (Xor a b) c)"},
      {"a AND b AND c", "(And (And a b) c)"},
      {"a < b <= c", "(Lte (Lt a b) c)"},
      {"a < b < c", "(Lt (Lt a b) c)"},
      {"a = b <> c", "(Neq (Eq a b) c)"},
  });
}

// Unary minus binds tighter than `^`: `-2 ^ 2` is (Pow (Neg 2) 2). `%` sits below `*` and `/`, so
// `2 * 3 / 4 % 5` gives (Div (Mul 2 3) (Mod 4 5)). IS NULL is a postfix on the nearest operand, so
// `a + b IS NULL` tests only b. Parentheses leave no node behind.
TEST(ExpressionBuilder, PrecedenceOfTheLevels) {
  run_table({
      {"-2 ^ 2", "(Pow (Neg 2) 2)"},
      {"2 * 3 % 2", "(Mul 2 (Mod 3 2))"},
      {"2 * 3 / 4 % 5", "(Div (Mul 2 3) (Mod 4 5))"},
      {"1 + 2 * 3", "(Add 1 (Mul 2 3))"},
      {"a = 1 AND b = 2 OR c", "(Or (And (Eq a 1) (Eq b 2)) c)"},
      {"a OR b XOR c AND d", "(Or a (Xor b (And c d)))"},
      {"NOT a = b", "(Not (Eq a b))"},
      {"NOT a AND b", "(And (Not a) b)"},
      {"a + b IS NULL", "(Add a (IsNull b))"},
      {"NOT x IS NULL", "(Not (IsNull x))"},
      {"x.y IS NULL", "(IsNull x.y)"},
      {"(1 + 2) * 3", "(Mul (Add 1 2) 3)"},
      {"((((a))))", "a"},
      {"42", "42"},
      {"1 + 2 < 3 * 4", "(Lt (Add 1 2) (Mul 3 4))"},
  });
}

TEST(ExpressionBuilder, ArithmeticOperatorsAreReadBetweenTheOperands) {
  run_table({
      // Comments between the operands may hold operator characters.
      {"1 /* - */ + 2", "(Add 1 2)"},
      {"1 /* + */ - 2", "(Sub 1 2)"},
      {"1 // - \n + 2", "(Add 1 2)"},
      {"6 /* * */ / 2", "(Div 6 2)"},
      {"6 /*/*/ * 2", "(Mul 6 2)"},
      {"a--1", "(Sub a (Neg 1))"},
      {"a - -1", "(Sub a (Neg 1))"},
      {"a+-1", "(Add a (Neg 1))"},
      {"2 * -3", "(Mul 2 (Neg 3))"},
      {"-(-1)", "(Neg (Neg 1))"},
      {"- x", "(Neg x)"},
      {"'-' + '+'", "(Add '-' '+')"},
      {"a -b*c", "(Sub a (Mul b c))"},
  });
}

// NOT counts only as a whole keyword, written alone or before a parenthesis. `NOTx` is a variable,
// and `notes` or a string holding "not" are not operators.
TEST(ExpressionBuilder, NotCountsOnlyItsKeywords) {
  run_table({
      {"NOT NOT a", "(Not (Not a))"},
      {"NOT NOT NOT a", "(Not (Not (Not a)))"},
      {"NOT(a)", "(Not a)"},
      {"NOT n.note = 'not'", "(Not (Eq n.note 'not'))"},
      {"n.notes = 1", "(Eq n.notes 1)"},
      {"NOTx", "NOTx"},
  });
}

// Keyword operators match in any case. STARTS WITH tolerates extra spaces, a comment, or no space
// between its words. The parentheses in `x IN(list)` leave no node.
TEST(ExpressionBuilder, Comparisons) {
  run_table({
      {"a = b", "(Eq a b)"},
      {"a <> b", "(Neq a b)"},
      {"a < b", "(Lt a b)"},
      {"a <= b", "(Lte a b)"},
      {"a > b", "(Gt a b)"},
      {"a >= b", "(Gte a b)"},
      {"a =~ 'x.*'", "(RegexMatch a 'x.*')"},
      {"x IN [1, 2]", "(In x (list 1 2))"},
      {"x in $p", "(In x $p)"},
      {"x IN(list)", "(In x list)"},
      {"name STARTS WITH 'A'", "(StartsWith name 'A')"},
      {"name starts  with 'A'", "(StartsWith name 'A')"},
      {"name STARTS /* c */ WITH 'A'", "(StartsWith name 'A')"},
      {"name STARTSWITH 'A'", "(StartsWith name 'A')"},
      {"name Ends With 'z'", "(EndsWith name 'z')"},
      {"name CONTAINS 'x'", "(Contains name 'x')"},
      {"name contains 'x'", "(Contains name 'x')"},
  });
}

// Postfix operators apply left to right: `a.b[0].c` takes c from the subscript of a.b. A slice
// dumps only the bounds that are written. Dots inside a string bound or a nested subscript are not
// taken as the slice's own `..`.
TEST(ExpressionBuilder, PostfixOperatorsApplyInWrittenOrder) {
  run_table({
      {"a.b[0].c", "(Subscript a.b 0).c"},
      {"n.a.b", "n.a.b"},
      {"n.`count`", "n.`count`"},
      {"n .name", "n.name"},
      {"x IS NOT NULL", "(IsNotNull x)"},
      {"x IS  NOT\nNULL", "(IsNotNull x)"},
      {"x is null", "(IsNull x)"},
      {"x IS NULL IS NULL", "(IsNull (IsNull x))"},
      {"list[1]", "(Subscript list 1)"},
      {"list [0][1]", "(Subscript (Subscript list 0) 1)"},
      {"list[1..3]", "(Slice list (from 1) (to 3))"},
      {"list[1..]", "(Slice list (from 1))"},
      {"list[..3]", "(Slice list (to 3))"},
      {"list[..]", "(Slice list)"},
      {"list[ /* c */ ..3]", "(Slice list (to 3))"},
      // Dots inside a bound are not the slice's own.
      {"list['..'..]", "(Slice list (from '..'))"},
      {"list[..'..']", "(Slice list (to '..'))"},
      {"list[x[1..2]..]", "(Slice list (from (Slice x (from 1) (to 2))))"},
      {"list[..x[1..]]", "(Slice list (to (Slice x (from 1))))"},
      {"f(x)[0].k", "(Subscript (call f x) 0).k"},
  });
}

// 0x and 0o prefixes give hex and octal (0x1F = 31, 0o17 = 15), while a leading zero stays decimal
// (007 = 7). 9223372036854775807 (2^63 − 1) fits, and one more dumps as 0. A leading minus is a
// Neg over a positive literal. Float overflow gives inf and underflow gives 0. true, false and
// null match in any case, but only as whole words. For a repeated map key the last value wins.
TEST(ExpressionBuilder, Literals) {
  run_table({
      {"0x1F", "31"},
      {"0x1f", "31"},
      {"0o17", "15"},
      {"007", "7"},
      {"9223372036854775807", "9223372036854775807"},
      {"9223372036854775808", "0"},
      {"-9223372036854775807", "(Neg 9223372036854775807)"},
      {"99999999999999999999", "0"},
      {"1.5", "f1.5"},
      {"1.5e3", "f1500"},
      {"1.5E-3", "f0.0015"},
      {"1.0e999", "finf"},
      {"1.0e-999", "f0"},
      {"'a\\nb'", "'a\\\\nb'"},
      {"\"it's\"", "'it\\'s'"},
      {"''", "''"},
      {"\"\"", "''"},
      {"'a /* not a comment */'", "'a /* not a comment */'"},
      {"true", "true"},
      {"TRUE", "true"},
      {"True", "true"},
      {"false", "false"},
      {"FaLsE", "false"},
      {"null", "null"},
      {"NULL", "null"},
      // The words are literals only when no letter, digit or "_" follows.
      {"[true ,FALSE,NuLl]", "(list true false null)"},
      {"(true)", "true"},
      {"null=x", "(Eq null x)"},
      {"f(false)", "(call f false)"},
      {"true<>null", "(Neq true null)"},
      {"nullable", "nullable"},
      {"trueFlag", "trueFlag"},
      {"FALSE_1", "FALSE_1"},
      {"null0", "null0"},
      {"falsePositives.x", "falsePositives.x"},
      {"nullIf(a, '')", "(call nullIf a '')"},
      {"[]", "(list)"},
      {"[1, [2]]", "(list 1 (list 2))"},
      {"[x IN list]", "(list (In x list))"},
      {"{}", "(map)"},
      {"{a: 1, a: 2}", "(map \"a\":2)"},
      {"{`a b`: 1}", "(map \"`a b`\":1)"},
      {"$1", "$1"},
      {"$name", "$name"},
      {"n", "n"},
      {"`weird name`", "`weird name`"},
  });
  // Key order of a map is not part of its meaning: look the keys up.
  auto q = tovrel::testing::parse_by_builders("RETURN {b: 2, a: 1, c: {d: 'x'}}");
  ASSERT_TRUE(q.ok());
  const auto& part = std::get<tovrel::ast::SingleQuery::SinglePart>(
      std::get<CypherQuery::Regular>(q->node).query.first.node).query;
  const Expr& e = std::get<tovrel::ast::ReturnItems::Items>(part.return_clause->items.node).items[0].expression;
  // `entries.find` gives a pointer to the value, or nullptr when the key is absent.
  const auto& m = e.as<Expr::Map>().entries;
  // Three entries show that no key was dropped or doubled.
  ASSERT_EQ(m.size(), 3u);
  ASSERT_NE(m.find("a"), nullptr);
  EXPECT_EQ(m.find("a")->as<Expr::Integer>().value, 1);
  EXPECT_EQ(m.find("b")->as<Expr::Integer>().value, 2);
  // The nested map is found the same way, and its string value is compared without quotes.
  EXPECT_EQ(m.find("c")->as<Expr::Map>().entries.find("d")->as<Expr::String>().value, "x");
}

// count(*) matches in any case and always dumps as `count(*)`. Other calls keep the name as
// written, e.g. `COUNT(distinct n)`. DISTINCT inside a call is a whole word only; it may stand
// alone, giving a distinct call with no arguments. `all`, `exists` and `collect` without an `x IN`
// part are plain calls.
TEST(ExpressionBuilder, FunctionCallsAndCountStar) {
  run_table({
      {"count(*)", "count(*)"},
      {"COUNT ( * )", "count(*)"},
      {"Count(*)", "count(*)"},
      {"count(n)", "(call count n)"},
      {"count(DISTINCT n)", "(call-distinct count n)"},
      {"COUNT(distinct n)", "(call-distinct COUNT n)"},
      {"count( /* c */ DISTINCT n)", "(call-distinct count n)"},
      {"count /* c */ (DISTINCT n)", "(call-distinct count n)"},
      {"count(distinct_id)", "(call count distinct_id)"},
      {"count(distinctMovies)", "(call count distinctMovies)"},
      {"count(DISTINCT distinctMovies)", "(call-distinct count distinctMovies)"},
      {"count(DISTINCT(n))", "(call-distinct count n)"},
      {"count(DISTINCT)", "(call-distinct count)"},
      {"count(n.distinctive)", "(call count n.distinctive)"},
      {"f()", "(call f)"},
      {"f(a, 'DISTINCT')", "(call f a 'DISTINCT')"},
      {"apoc.text.join(list, ',')", "(call apoc.text.join list ',')"},
      {"apoc.`create`.node(x)", "(call apoc.`create`.node x)"},
      {"toUpper(n.name)", "(call toUpper n.name)"},
      {"exists(n.name)", "(call exists n.name)"},
      {"all(x)", "(call all x)"},
      {"collect(x)", "(call collect x)"},
  });
}

// The subject appears in the dump only when written between CASE and the first WHEN. The keywords
// match in any case, and `n.whenever` is not a WHEN.
TEST(ExpressionBuilder, CaseForms) {
  run_table({
      {"CASE WHEN a THEN 1 END", "(case (when a 1))"},
      {"CASE x WHEN 1 THEN 'a' ELSE 'b' END", "(case (subject x) (when 1 'a') (else 'b'))"},
      {"CASE WHEN a THEN 1 ELSE 2 END", "(case (when a 1) (else 2))"},
      {"CASE x WHEN 1 THEN 2 END", "(case (subject x) (when 1 2))"},
      {"CASE x WHEN 1 THEN 2 WHEN 3 THEN 4 ELSE 5 END",
       "(case (subject x) (when 1 2) (when 3 4) (else 5))"},
      {"CASE WHEN a THEN 1 WHEN b THEN 2 END", "(case (when a 1) (when b 2))"},
      {"CASE /* c */ x WHEN 1 THEN 2 END", "(case (subject x) (when 1 2))"},
      {"case when x > 1 then 'a' else 'b' end", "(case (when (Gt x 1) 'a') (else 'b'))"},
      {"CASE n.whenever WHEN 1 THEN 2 END", "(case (subject n.whenever) (when 1 2))"},
  });
}

// In a list comprehension both the WHERE and the `|` projection are optional. The quantifier names
// match in any case and map to AllOf, AnyOf, NoneOf and SingleOf. reduce dumps the accumulator,
// its initial value, the variable, the list and the step.
TEST(ExpressionBuilder, ComprehensionsQuantifiersAndReduce) {
  run_table({
      {"[x IN xs WHERE x > 1 | x * 2]", "(comprehension \"x\" xs (where (Gt x 1)) (project (Mul x 2)))"},
      {"[x IN xs | x * 2]", "(comprehension \"x\" xs (project (Mul x 2)))"},
      {"[x IN xs WHERE x > 1]", "(comprehension \"x\" xs (where (Gt x 1)))"},
      {"[x IN range(1, 10) WHERE x > 2 | x * x]",
       "(comprehension \"x\" (call range 1 10) (where (Gt x 2)) (project (Mul x x)))"},
      {"ALL(x IN xs WHERE x > 0)", "(AllOf \"x\" xs (where (Gt x 0)))"},
      {"ANY(x IN xs WHERE x > 1)", "(AnyOf \"x\" xs (where (Gt x 1)))"},
      {"none(x IN xs)", "(NoneOf \"x\" xs)"},
      {"single(x IN xs WHERE x)", "(SingleOf \"x\" xs (where x))"},
      {"Any(x IN xs)", "(AnyOf \"x\" xs)"},
      {"reduce(s = 0, x IN xs | s + x)", "(reduce \"s\" 0 \"x\" xs (Add s x))"},
      {"REDUCE(acc = [], y IN [1, 2] | acc + [y])",
       "(reduce \"acc\" (list) \"y\" (list 1 2) (Add acc (list y)))"},
  });
}

// `[*]` dumps as `[*..]` and `-->` as `-[]->`. EXISTS over patterns keeps the comma-separated
// list. COUNT and COLLECT hold a whole query, unions included.
TEST(ExpressionBuilder, PatternFormsAndSubqueries) {
  run_table({
      {"allShortestPaths((a)-[*]-(b))", "(all-shortest (a)-[*..]-(b))"},
      {"ALLSHORTESTPATHS((a)-[*]-(b))", "(all-shortest (a)-[*..]-(b))"},
      {"shortestPath((a)-->(b))", "(shortest (a)-[]->(b))"},
      {"shortestPath((a)-[:R]->(b)<-[:S]-(c))", "(shortest (a)-[:R]->(b)<-[:S]-(c))"},
      {"shortestPath((a))", "(shortest (a))"},
      {"[(a)-->(b) WHERE b.x > 1 | b.name]",
       "(pattern-comprehension (a)-[]->(b) (where (Gt b.x 1)) b.name)"},
      {"[(a)-->(b) | b]", "(pattern-comprehension (a)-[]->(b) b)"},
      {"EXISTS { (n)-->() }", "(exists (n)-[]->())"},
      {"EXISTS { (n)-[:KNOWS]->(m), (m)-->(o) }", "(exists (n)-[:KNOWS]->(m), (m)-[]->(o))"},
      {"COUNT { MATCH (n) RETURN n }", "(count (query (single (match (n)) (return (items n)))))"},
      {"COLLECT { MATCH (n) RETURN n.name }",
       "(collect (query (single (match (n)) (return (items n.name)))))"},
      {"COUNT { MATCH (n) RETURN n UNION ALL MATCH (m) RETURN m }",
       "(count (query (single (match (n)) (return (items n))) union-all (single (match (m)) (return (items m)))))"},
  });
}

// ------------------------------------------------------------- messages
//
// These shapes do not come out of the grammar; the builders answer them
// with their messages rather than building something.

using Builder = tovrel::Result<Expr> (*)(tovrel::parser::Node);

// A hand-built rule tree, the message it must fail with, and the builder to start from. Most rows
// start at build_expression; a few name a level builder to show that calling it directly gives the
// same message.
struct MessageCase {
  const char* what;
  T tree;
  const char* message;
  Builder build = tovrel::builder::build_expression;
};

// Leaf, atom and integer-literal helpers, so the rows below stay short.
T var(const char* name) { return L(Rule::variable, name); }
T atom_of(T child) { return N(Rule::atom, {std::move(child)}); }
T int_lit(const char* digits) { return N(Rule::literal, {L(Rule::integer_literal, digits)}); }

// Every row must fail with a Parse error and exactly the expected message. ASSERT_FALSE returns
// from run_messages, so a row that builds unexpectedly skips the rows after it.
void run_messages(std::vector<MessageCase> cases) {
  for (MessageCase& c : cases) {
    Tree tree(c.tree);
    auto r = c.build(tree.root());
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error().kind, tovrel::CypherError::Kind::Parse) << c.what;
    EXPECT_EQ(r.error().message, c.message) << c.what;
  }
}

// Runs of levels that only pass an operand on are skipped in one go; trees
// that leave levels out, or stop the run part way, build what their levels
// say all the same.
TEST(ExpressionBuilder, RunsOfPassingLevelsInAnyShape) {
  // A postfix node over the atom x, the operand that every shape below passes up.
  const T x = N(Rule::postfix_expr, {atom_of(var("x"))});
  // A unary_expr holding a "-" text piece before its operand.
  auto minus = [](T operand) { return N(Rule::unary_expr, {"-", std::move(operand)}); };
  struct ShapeCase {
    const char* what;
    T tree;
    const char* dump;
  };
  // The rows cover the full run of levels, runs that skip levels, levels in the wrong order, and
  // runs that stop part way at a level holding a keyword or an operator. Each builds only what its
  // operator-bearing level says, so a lone x dumps as `x`.
  const ShapeCase cases[] = {
      {"the full run", tovrel::testing::chain(x), "x"},
      {"postfix right under expression", N(Rule::expression, {x}), "x"},
      {"comparison right under expression",
       N(Rule::expression, {N(Rule::comparison_expr, {N(Rule::add_sub_expr, {x})})}), "x"},
      {"a level out of order", N(Rule::expression, {N(Rule::and_expr, {N(Rule::or_expr, {x})})}), "x"},
      {"minus at the foot of the full run", tovrel::testing::chain(minus(x)), "(Neg x)"},
      {"minus under a short run", N(Rule::mod_expr, {N(Rule::power_expr, {minus(x)})}), "(Neg x)"},
      {"minus right under expression", N(Rule::expression, {minus(x)}), "(Neg x)"},
      {"unary alone", N(Rule::unary_expr, {x}), "x"},
      {"a keyword's level reached part way",
       N(Rule::expression, {N(Rule::or_expr, {N(Rule::xor_expr, {N(Rule::and_expr, {x, L(Rule::and_kw, "AND"),
                                                                                     x})})})}),
       "(And x x)"},
      {"a run cut short by a wider level",
       N(Rule::expression, {N(Rule::or_expr, {N(Rule::xor_expr, {N(Rule::and_expr, {N(Rule::not_expr,
           {N(Rule::comparison_expr, {N(Rule::add_sub_expr, {x, "+", x})})})})})})}),
       "(Add x x)"},
  };
  // A shape must build without error, and its dump is compared; the message shows the builder's
  // error text if it fails.
  for (const ShapeCase& c : cases) {
    Tree tree(c.tree);
    auto r = tovrel::builder::build_expression(tree.root());
    ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().message;
    EXPECT_EQ(TreeDump::of(r.value()), c.dump) << c.what;
  }
}

// A level with no operand child reports "Empty <rule>"; keyword leaves do not count as operands. A
// unary must hold a postfix node directly, so an atom under it is refused. A keyword belonging to
// another level is reported by its rule name.
TEST(ExpressionBuilderMessages, OperatorLevels) {
  using tovrel::builder::build_add_sub_expr;
  using tovrel::builder::build_comparison_expr;
  using tovrel::builder::build_postfix_expr;
  run_messages({
      {"expression without child", N(Rule::expression), "Empty expression"},
      {"or_expr of keywords only", N(Rule::or_expr, {L(Rule::or_kw, "OR")}), "Empty or_expr"},
      {"xor_expr without child", N(Rule::xor_expr), "Empty xor_expr"},
      {"and_expr of keywords only", N(Rule::and_expr, {L(Rule::and_kw, "AND")}), "Empty and_expr"},
      {"NOT without comparison", N(Rule::not_expr, {L(Rule::not_kw, "NOT")}), "NOT missing comparison_expr"},
      {"empty comparison", N(Rule::comparison_expr), "Empty comparison_expr"},
      {"empty comparison, direct", N(Rule::comparison_expr), "Empty comparison_expr", build_comparison_expr},
      {"empty add_sub_expr", N(Rule::add_sub_expr), "Empty add_sub_expr"},
      {"empty add_sub_expr, direct", N(Rule::add_sub_expr), "Empty add_sub_expr", build_add_sub_expr},
      {"empty mul_div_expr", N(Rule::mul_div_expr), "Empty mul_div_expr"},
      {"empty mod_expr", N(Rule::mod_expr), "Empty mod_expr"},
      {"empty power_expr", N(Rule::power_expr), "Empty power_expr"},
      {"unary without postfix", N(Rule::unary_expr, {"-"}), "Unary missing postfix"},
      {"unary over an atom", N(Rule::unary_expr, {atom_of(var("x"))}), "Unary missing postfix"},
      {"postfix without atom", N(Rule::postfix_expr), "Postfix missing atom"},
      {"postfix without atom, direct", N(Rule::postfix_expr), "Postfix missing atom", build_postfix_expr},
      {"empty postfix_op", N(Rule::postfix_expr, {atom_of(var("x")), N(Rule::postfix_op)}), "Empty postfix_op"},
      {"lookup without key",
       N(Rule::postfix_expr, {atom_of(var("x")), N(Rule::postfix_op, {N(Rule::property_lookup, {"."})})}),
       "Property lookup missing key"},
      {"subscript without index",
       N(Rule::postfix_expr, {atom_of(var("x")), N(Rule::postfix_op, {N(Rule::subscript_op, {"[]"})})}),
       "Subscript missing index"},
      {"keyword as expression", L(Rule::or_kw, "OR"), "Unexpected rule in expression: or_kw"},
      {"pattern as expression", N(Rule::pattern), "Unexpected rule in expression: pattern"},
      {"a keyword of another level is an operand",
       N(Rule::or_expr, {ex(var("a")), L(Rule::and_kw, "AND")}), "Unexpected rule in expression: and_kw"},
  });
}

TEST(ExpressionBuilderMessages, ComparisonOperators) {
  // The left side is a full chain of levels down to the atom a, followed by the operator leaf
  // between space pieces and then the given right operand.
  auto comparison = [](const char* op, T right) {
    return N(Rule::comparison_expr,
             {N(Rule::add_sub_expr, {N(Rule::mul_div_expr, {N(Rule::mod_expr, {N(Rule::power_expr,
                 {N(Rule::unary_expr, {N(Rule::postfix_expr, {atom_of(var("a"))})})})})})}),
              " ", L(Rule::comparison_op, op), " ", std::move(right)});
  };
  // Wraps any atom child as an add_sub_expr operand.
  auto operand = [](T atom_child) { return N(Rule::add_sub_expr, {ex(std::move(atom_child))}); };
  // Unknown operator words are upper-cased in the message, `like` as LIKE. An error in the right
  // operand is reported instead of an unknown operator.
  run_messages({
      {"unknown symbol", comparison("~~", operand(var("b"))), "Unknown comparison op: ~~"},
      {"unknown word, upper-cased", comparison("like", operand(var("b"))), "Unknown comparison op: LIKE"},
      // Upper-casing is Unicode's: the sharp s becomes two letters.
      {"unknown word, full upper-casing", comparison("stra\xC3\x9F" "e", operand(var("b"))),
       "Unknown comparison op: STRASSE"},
      // The right operand is built first, so its error wins.
      {"operand error before operator error", comparison("~~", N(Rule::add_sub_expr)), "Empty add_sub_expr"},
  });
  // Unicode upper-casing also decides known words: a dotless i reads as I.
  Tree in_tree(comparison("\xC4\xB1n", operand(var("b"))));
  // Built from the comparison node through build_expression, like the message rows, but this one
  // must succeed.
  auto r = tovrel::builder::build_expression(in_tree.root());
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(TreeDump::of(r.value()), "(In a b)");
}

TEST(ExpressionBuilderMessages, Atoms) {
  // A minimal rule tree for `RETURN n`, so that EXISTS can be given a whole query.
  auto rq = [] {  // RETURN n, as a regular_query node
    return N(Rule::regular_query, {N(Rule::single_query, {N(Rule::single_part_query, {N(Rule::return_clause,
        {"RETURN ", N(Rule::return_body, {N(Rule::return_items, {N(Rule::return_item, {ex(var("n"))})})})})})})});
  };
  // An atom accepts only its own child rules, so a pattern or expression child is named as
  // unknown. reduce reports the first missing part in the order accumulator, init, loop variable,
  // source, projection. EXISTS over a bare expression is rejected. Errors from a COUNT subquery's
  // query, or from a list item, pass up unchanged. Comprehensions and quantifiers must have a
  // filter with both a variable and a list.
  run_messages({
      {"empty atom", N(Rule::atom), "Empty atom"},
      {"atom of a pattern", atom_of(N(Rule::pattern)), "Unknown atom: pattern"},
      {"atom of an expression", atom_of(ex(var("x"))), "Unknown atom: expression"},
      {"empty parentheses", atom_of(N(Rule::parenthesized_expr, {"()"})), "Empty paren expr"},
      {"call without name", atom_of(N(Rule::function_invocation, {"()"})), "Function missing name"},
      {"reduce without children", atom_of(N(Rule::reduce_expression, {"reduce()"})), "REDUCE missing accumulator"},
      {"reduce with accumulator only", atom_of(N(Rule::reduce_expression, {"reduce(", var("s"), ")"})),
       "REDUCE missing init expression"},
      {"reduce without loop variable",
       atom_of(N(Rule::reduce_expression, {"reduce(", var("s"), " = ", ex(int_lit("0")), ")"})),
       "REDUCE missing loop variable"},
      {"reduce without list",
       atom_of(N(Rule::reduce_expression, {"reduce(", var("s"), " = ", ex(int_lit("0")), ", ", var("x"), ")"})),
       "REDUCE missing source expression"},
      {"reduce without step",
       atom_of(N(Rule::reduce_expression,
                 {"reduce(", var("s"), " = ", ex(int_lit("0")), ", ", var("x"), " IN ", ex(var("xs")), ")"})),
       "REDUCE missing projection expression"},
      // The initial value is built before the loop variable is looked for.
      {"reduce init error first",
       atom_of(N(Rule::reduce_expression, {"reduce(", var("s"), " = ", N(Rule::expression), ")"})),
       "Empty expression"},
      {"shortestPath without node", atom_of(N(Rule::shortest_path_call, {"shortestPath()"})),
       "shortestPath missing start node"},
      {"empty EXISTS", atom_of(N(Rule::exists_subquery, {"EXISTS {}"})), "Empty EXISTS"},
      {"EXISTS of an expression", atom_of(N(Rule::exists_subquery, {"EXISTS { ", ex(var("x")), " }"})),
       "Unknown EXISTS subquery type"},
      {"pattern comprehension without pattern", atom_of(N(Rule::pattern_comprehension, {"[]"})),
       "Pattern comprehension missing pattern"},
      {"pattern comprehension without projection",
       atom_of(N(Rule::pattern_comprehension,
                 {"[", N(Rule::pattern_element, {N(Rule::node_pattern, {"(a)"})}), "]"})),
       "Pattern comprehension missing projection"},
      // The pattern is built first, so its error wins over the missing projection.
      {"pattern comprehension pattern error first", atom_of(N(Rule::pattern_comprehension, {"[", N(Rule::pattern_element), "]"})),
       "Pattern element missing node"},
      {"empty COUNT", atom_of(N(Rule::count_subquery, {"COUNT {}"})), "Empty COUNT subquery"},
      {"empty COLLECT", atom_of(N(Rule::collect_subquery, {"COLLECT {}"})), "Empty COLLECT subquery"},
      {"COUNT error passes up", atom_of(N(Rule::count_subquery, {"COUNT {", N(Rule::regular_query), "}"})),
       "Missing single_query"},
      {"empty literal", atom_of(N(Rule::literal)), "Empty literal"},
      {"literal of a variable", atom_of(N(Rule::literal, {var("x")})), "Unknown literal: variable"},
      {"map pair without key",
       atom_of(N(Rule::literal, {N(Rule::map_literal, {"{", N(Rule::property_key_value_pair), "}"})})),
       "Map missing key"},
      {"map pair without value",
       atom_of(N(Rule::literal,
                 {N(Rule::map_literal, {"{", N(Rule::property_key_value_pair, {L(Rule::property_key_name, "k")}), "}"})})),
       "Map missing value"},
      {"list item error passes up", atom_of(N(Rule::literal, {N(Rule::list_literal, {"[", N(Rule::expression), "]"})})),
       "Empty expression"},
      // Comprehensions and quantifiers need their `v IN list` part: without
      // it there is no list to hold.
      {"list comprehension without filter", atom_of(N(Rule::list_comprehension, {"[", ex(var("x")), "]"})),
       "List comprehension missing filter"},
      {"quantifier without filter", atom_of(N(Rule::quantifier_expression, {"all()"})), "Quantifier missing filter"},
      {"filter without id_in_coll",
       atom_of(N(Rule::quantifier_expression, {"all(", N(Rule::filter_expression, {ex(var("p"))}), ")"})),
       "Filter missing variable"},
      {"id_in_coll without variable",
       atom_of(N(Rule::quantifier_expression, {"all(", N(Rule::filter_expression, {N(Rule::id_in_coll)}), ")"})),
       "Filter missing variable"},
      {"id_in_coll without list",
       atom_of(N(Rule::list_comprehension,
                 {"[", N(Rule::filter_expression, {N(Rule::id_in_coll, {var("x"), " IN "})}), "]"})),
       "Filter missing list"},
  });
  // EXISTS around a whole query builds the query form.
  Tree exists(atom_of(N(Rule::exists_subquery, {"EXISTS { ", rq(), " }"})));
  // With a regular_query child, EXISTS builds the query form, whereas an expression child gives
  // "Unknown EXISTS subquery type" above.
  auto r = tovrel::builder::build_expression(exists.root());
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(TreeDump::of(r.value()), "(exists (query (single (return (items n)))))");
}

TEST(ExpressionBuilderMessages, MapLiteralAndFilterEntries) {
  // Called directly, the map builder reports a pair without a value just as it does under an atom.
  Tree map_tree(N(Rule::map_literal, {"{", N(Rule::property_key_value_pair, {L(Rule::property_key_name, "k")}), "}"}));
  auto m = tovrel::builder::build_map_literal(map_tree.root());
  ASSERT_FALSE(m.ok());
  EXPECT_EQ(m.error().message, "Map missing value");

  // The pieces are `x IN xs` followed by a WHERE predicate p.
  Tree filter_tree(N(Rule::filter_expression,
                     {N(Rule::id_in_coll, {var("x"), " IN ", ex(var("xs"))}), " WHERE ", ex(var("p"))}));
  // The result holds the variable name, the list expression and an optional predicate.
  auto f = tovrel::builder::parse_filter_expression(filter_tree.root());
  ASSERT_TRUE(f.ok()) << f.error().message;
  EXPECT_EQ(f->variable, "x");
  EXPECT_EQ(TreeDump::of(f->list), "xs");
  // The predicate is present because the tree has an expression after WHERE.
  ASSERT_TRUE(f->predicate.has_value());
  EXPECT_EQ(TreeDump::of(*f->predicate), "p");
}

// ------------------------------------------------------ the realistic corpus

TEST(ExpressionBuilder, EveryCorpusQueryBuilds) {
  // Checking that the corpus is not empty keeps the loop from passing on a missing or empty file.
  auto entries = tovrel::corpus::read_entries("valid.cypher");
  ASSERT_FALSE(entries.empty());
  for (const std::string& q : entries) {
    // This uses the builders-alone path only. EXPECT_TRUE reports every failing query, and the
    // ternary calls error() only when the build failed.
    auto r = tovrel::testing::parse_by_builders(q);
    EXPECT_TRUE(r.ok()) << q << "\n" << (r.ok() ? "" : r.error().display());
  }
}

}  // namespace
