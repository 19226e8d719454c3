// The PEG engine on a small grammar of its own (sums and products of numbers,
// names and calls): the tree it builds, lookahead, the glue of "~", atomic
// and silent rules, remembered outcomes, the two limits at their bounds and
// the rule lists a failure leaves. Every case runs both the table
// interpreter and the generated matcher, which must agree in every detail.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "peg/compiled.h"
#include "peg/matcher.h"
#include "peg/program.h"

namespace tovrel::parser::peg {
namespace {

enum class Calc : std::uint8_t {
  calc, sum, add_op, product, atom, call, variable, assign, number, digit, name, keyword
};

constexpr std::string_view kNames[] = {"calc", "sum", "add_op", "product", "atom", "call",
                                       "variable", "assign", "number", "digit", "name", "keyword"};
constexpr RuleKind kKinds[] = {RuleKind::Normal, RuleKind::Normal, RuleKind::Atomic, RuleKind::Normal,
                               RuleKind::Normal, RuleKind::Normal, RuleKind::Normal, RuleKind::Normal,
                               RuleKind::Normal, RuleKind::SilentAtomic, RuleKind::Atomic, RuleKind::Atomic};
constexpr std::string_view kExprs[] = {
    R"~( SOI (assign / sum) !. )~",
    R"~( product (add_op product)* )~",
    R"~( "+" / "-" )~",
    R"~( atom ("*" &atom atom)* )~",
    R"~( call / number / variable / "(" sum ")" )~",
    R"~( name ~"(" sum ")" )~",
    R"~( !keyword name )~",
    R"~( "let"i ~![a-z0-9] variable "=" sum )~",
    R"~( digit+ )~",
    R"~( [0-9] )~",
    R"~( [a-z] [a-z0-9]* )~",
    R"~( ("let"i / "in"i) ![a-z0-9] )~",
};

std::string_view name_of(Calc r) { return kNames[static_cast<std::size_t>(r)]; }

// Every invocation matched as it comes.
constexpr Grammar<Calc> kPlain{compile(kNames, kKinds, kExprs)};
// The same grammar with a remembered rule (a call's name is read again as
// a variable's) and the chain sum -> product that the generated code runs
// as one.
constexpr Grammar<Calc> kTuned = [] {
  Grammar<Calc> g{compile(kNames, kKinds, kExprs)};
  g.remember(static_cast<std::size_t>(Calc::name));
  g.chain(static_cast<std::size_t>(Calc::sum));
  g.chain(static_cast<std::size_t>(Calc::product));
  return g;
}();

// What a parse left: its outcome, tree (or failure lists), work and stop.
struct Outcome {
  bool ok = false;
  std::string tree;  // rule[start,end] in pre-order, children in parentheses
  std::uint32_t offset = 0;
  std::vector<std::string_view> positive, negative;
  std::uint64_t work = 0;
  Stop stop = Stop::None;
  std::uint32_t stop_offset = 0;
  bool operator==(const Outcome&) const = default;
};

std::string dump(const std::vector<TreeNode<Calc>>& nodes, std::uint32_t from, std::uint32_t to) {
  std::string out;
  for (std::uint32_t i = from; i < to; i = nodes[i].next) {
    if (!out.empty()) out += ' ';
    const TreeNode<Calc>& n = nodes[i];
    out += std::string(name_of(n.rule)) + "[" + std::to_string(n.start) + "," + std::to_string(n.end) + "]";
    if (n.next > i + 1) out += "(" + dump(nodes, i + 1, n.next) + ")";
  }
  return out;
}

std::vector<std::string_view> names(const std::vector<Calc>& rules) {
  std::vector<std::string_view> out;
  for (Calc r : rules) out.push_back(name_of(r));
  return out;
}

Outcome outcome_of(Matcher<Calc>& m, bool ok) {
  Outcome o;
  o.ok = ok;
  o.work = m.work();
  o.stop = m.stopped();
  o.stop_offset = m.stop_offset();
  if (ok) {
    const std::vector<TreeNode<Calc>> nodes = m.take_nodes();
    o.tree = dump(nodes, 0, static_cast<std::uint32_t>(nodes.size()));
  } else if (m.recording()) {
    o.offset = m.attempt_offset();
    o.positive = names(m.positive());
    o.negative = names(m.negative());
  }
  return o;
}

// Parses `text` from `calc` with the interpreter and the generated matcher
// of grammar G; expects both to agree and returns what they did.
template <const Grammar<Calc>& G>
Outcome parse(std::string_view text, Limits limits = {1000, UINT64_MAX}, bool record = true) {
  Matcher<Calc> interpreted(G, text, limits, record);
  const bool a = interpreted.run(Calc::calc);
  Matcher<Calc> generated(G, text, limits, record);
  const bool b = record ? Compiled<G, true>(generated).run(Calc::calc) : Compiled<G, false>(generated).run(Calc::calc);
  Outcome x = outcome_of(interpreted, a), y = outcome_of(generated, b);
  EXPECT_EQ(x, y) << text << ": interpreted " << x.tree << " / generated " << y.tree;
  return x;
}

TEST(PegSmallGrammar, BuildsTheTreeOfEachText) {
  struct Case {
    const char* text;
    const char* tree;  // "" where the text does not parse
  } cases[] = {
      {"1", "calc[0,1](sum[0,1](product[0,1](atom[0,1](number[0,1]))))"},
      {"f(1) * (x + 22)",
       "calc[0,15](sum[0,15](product[0,15](atom[0,4](call[0,4](name[0,1] sum[2,3](product[2,3](atom[2,3]("
       "number[2,3]))))) atom[7,15](sum[8,14](product[8,10](atom[8,9](variable[8,9](name[8,9]))) add_op[10,11] "
       "product[12,14](atom[12,14](number[12,14])))))))"},
      // Blanks and both kinds of comment between the items of normal rules,
      // and before an item that matches nothing: a rule then ends after them.
      {" 1 /* one */ +\t// two\n2 ",
       "calc[0,24](sum[1,24](product[1,13](atom[1,13](number[1,13])) add_op[13,14] product[22,24](atom[22,24]("
       "number[22,24]))))"},
      {"let x = y - 3",
       "calc[0,13](assign[0,13](variable[4,5](name[4,5]) sum[8,13](product[8,10](atom[8,9](variable[8,9](name[8,"
       "9]))) add_op[10,11] product[12,13](atom[12,13](number[12,13])))))"},
      {"letx = y", ""},
      // A normal rule skips between the repetitions of a silent rule, which
      // leaves no node; inside atomic rules nothing is skipped; "~" glues the
      // call's "(" to its name; an atom read by a lookahead leaves no node.
      {"1 2", "calc[0,3](sum[0,3](product[0,3](atom[0,3](number[0,3]))))"},
      {"ab c", ""},
      {"f (1)", ""},
      // A keyword is no variable, though a longer name that begins with one is.
      {"let", ""},
      {"lets + in1", "calc[0,10](sum[0,10](product[0,5](atom[0,4](variable[0,4](name[0,4]))) add_op[5,6] "
                     "product[7,10](atom[7,10](variable[7,10](name[7,10])))))"},
      {"", ""},
  };
  for (const Case& c : cases) {
    const Outcome o = parse<kTuned>(c.text);
    EXPECT_EQ(o.ok, *c.tree != '\0') << c.text;
    EXPECT_EQ(o.tree, c.tree) << c.text;
    EXPECT_EQ(o.stop, Stop::None) << c.text;
  }
}

// Where a text fails: the furthest offset at which a rule was noted, and the
// rules noted there (a rule with one noted inside at the same offset lets
// that one stand for it; with several it stands for them); a match inside a
// negative lookahead is noted as unexpected. Silent rules are never noted.
TEST(PegSmallGrammar, NotesTheRulesTriedAtTheFurthestFailure) {
  using Names = std::vector<std::string_view>;
  struct Case {
    const char* text;
    std::uint32_t offset;
    Names positive, negative;
  } cases[] = {
      {"1 + ", 4, {"atom"}, {}},
      {"1 * ", 4, {"atom"}, {}},
      {"let in = 1", 4, {}, {"keyword"}},
      {"in = 1", 0, {"calc"}, {}},
      {"f (1)", 2, {"add_op"}, {}},
      {"let x = (1 * ", 13, {"atom"}, {}},
      // Noted by the lookahead's read of the atom too: the lists may hold a
      // rule twice (an error names each once).
      {"2 * f(3", 7, {"add_op", "add_op"}, {}},
      {"1 2 x", 4, {"add_op"}, {}},
      {"", 0, {"calc"}, {}},
  };
  for (const Case& c : cases) {
    for (bool tuned : {false, true}) {
      const Outcome o = tuned ? parse<kTuned>(c.text) : parse<kPlain>(c.text);
      ASSERT_FALSE(o.ok) << c.text;
      EXPECT_EQ(o.stop, Stop::None) << c.text;
      EXPECT_EQ(o.offset, c.offset) << c.text;
      EXPECT_EQ(o.positive, c.positive) << c.text;
      EXPECT_EQ(o.negative, c.negative) << c.text;
    }
    // Without recording only the outcome is known, and nothing else differs.
    const Outcome quiet = parse<kTuned>(c.text, {1000, UINT64_MAX}, false);
    EXPECT_FALSE(quiet.ok) << c.text;
    EXPECT_TRUE(quiet.positive.empty() && quiet.negative.empty()) << c.text;
  }
}

// A remembered rule is matched once per offset and replayed after: the same
// tree and failures as matching it every time, for less work where it is
// invoked again (a call's name read again as a variable).
TEST(PegSmallGrammar, RememberedOutcomesChangeOnlyTheWork) {
  const char* texts[] = {"abcdefgh", "abcdefgh * de + fg(h)", "let xyzxyz = yzyzyz", "let x = abcdefgh",
                         "abcdefgh (1)", "abcdefgh * ", "12 + (abcdefgh"};
  for (const char* t : texts) {
    const Outcome plain = parse<kPlain>(t), tuned = parse<kTuned>(t);
    EXPECT_EQ(plain.ok, tuned.ok) << t;
    EXPECT_EQ(plain.tree, tuned.tree) << t;
    EXPECT_EQ(plain.offset, tuned.offset) << t;
    EXPECT_EQ(plain.positive, tuned.positive) << t;
    EXPECT_EQ(plain.negative, tuned.negative) << t;
    EXPECT_LT(tuned.work, plain.work) << t;
  }
}

// The work a parse of `text` does without limits.
std::uint64_t work_of(std::string_view text, bool record = false) {
  return parse<kTuned>(text, {1000, UINT64_MAX}, record).work;
}

// A parse that needs D rules open at once and W units of work succeeds at
// exactly those bounds and stops one below either, where it stopped.
TEST(PegSmallGrammar, LimitsHoldAtTheirBounds) {
  for (int parens : {0, 1, 4, 10}) {
    const std::string text = std::string(parens, '(') + "1" + std::string(parens, ')');
    // calc, sum, product and atom are open, and below the innermost atom a
    // call and its name (then a number and its digit); each pair of
    // parentheses adds a sum, a product and an atom.
    const std::uint32_t depth = 6 + 3 * parens;
    for (bool record : {false, true}) {
      EXPECT_TRUE(parse<kTuned>(text, {depth, UINT64_MAX}, record).ok) << text;
      const Outcome cut = parse<kTuned>(text, {depth - 1, UINT64_MAX}, record);
      EXPECT_FALSE(cut.ok) << text;
      EXPECT_EQ(cut.stop, Stop::Depth) << text;
    }
  }
  for (const char* t : {"1", "f(1) * (x + 22)", "let x = a  /* c */ +   b", "1 + "}) {
    for (bool record : {false, true}) {
      const std::uint64_t work = work_of(t, record);
      const Outcome full = parse<kTuned>(t, {1000, work}, record);
      EXPECT_EQ(full.stop, Stop::None) << t;
      EXPECT_EQ(full.work, work) << t;
      const Outcome cut = parse<kTuned>(t, {1000, work - 1}, record);
      EXPECT_FALSE(cut.ok) << t;
      EXPECT_EQ(cut.stop, Stop::Work) << t;
    }
  }
  // The skip counts each blank past the first as work.
  EXPECT_EQ(work_of("1 +   2"), work_of("1 + 2") + 2);
  EXPECT_EQ(work_of("1 + /**/ 2"), work_of("1 + 2") + 5);
}

}  // namespace
}  // namespace tovrel::parser::peg
