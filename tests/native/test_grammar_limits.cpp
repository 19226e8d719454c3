// The parser's own limits (rule nesting depth, work budget) and untrusted input:
// deep nesting on a worker-sized stack, forms that would take exponential time,
// huge and malformed texts.
#include <gtest/gtest.h>

#include "support/worker_stack.h"
#include <pthread.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "support/corpus_reader.h"
#include "generator/cypher_generator.h"
#include "grammar/grammar.h"
#include "peg/matcher.h"
#include "support/grammar_util.h"

namespace tovrel::parser {
namespace {

using testing::parse_cypher;


using tovrel::testing::on_worker_stack;

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

std::string nested(std::string_view open, std::string_view inner, std::string_view close, std::size_t n,
                   std::string_view prefix = "RETURN ") {
  return std::string(prefix) + repeat(open, n) + std::string(inner) + repeat(close, n);
}

struct DeepForm {
  const char* name;
  std::string open, inner, close, prefix;
};

const DeepForm kDeepForms[] = {
    {"parentheses", "(", "1", ")", "RETURN "},
    {"lists", "[", "", "]", "RETURN "},
    {"maps", "{a: ", "1", "}", "RETURN "},
    {"case", "CASE WHEN true THEN ", "1", " END", "RETURN "},
    {"exists in patterns", "EXISTS { (a {x: ", "1", "}) }", "RETURN "},
    {"unary minus in parentheses", "-(", "1", ")", "RETURN "},
    {"function calls", "f(", "1", ")", "RETURN "},
    {"call subqueries", "CALL { ", "RETURN 1", " }", ""},
    {"count subqueries", "COUNT { MATCH (n) WHERE ", "true", " RETURN n }", "MATCH (m) WHERE "},
    {"list comprehensions", "[x IN ", "[]", " | x]", "RETURN "},
};

TEST(GrammarLimits, HundredThousandLevelsOfNestingFailCleanlyOnAWorkerStack) {
  for (const DeepForm& f : kDeepForms) {
    const std::string q = nested(f.open, f.inner, f.close, 100000, f.prefix);
    on_worker_stack([&] {
      auto r = parse_cypher(q);
      ASSERT_FALSE(r.ok()) << f.name;
      const GrammarError& e = r.error();
      EXPECT_EQ(e.limit_message, kDepthLimitMessage) << f.name;
      EXPECT_EQ(e.message(), kDepthLimitMessage) << f.name;
      EXPECT_TRUE(e.expected.empty() && e.unexpected.empty()) << f.name;
      // The bound is crossed while the opening run is being read.
      EXPECT_LT(e.offset, f.prefix.size() + f.open.size() * 100000) << f.name;
      EXPECT_GT(e.offset, f.prefix.size()) << f.name;
      EXPECT_EQ(e.line, 1u) << f.name;
      EXPECT_NE(e.display().find(" = query nested too deeply to parse"), std::string::npos);
    });
  }
}

TEST(GrammarLimits, NestingUpToTheBoundParsesAndOneMoreLevelStops) {
  for (const DeepForm& f : kDeepForms) {
    auto parses = [&](std::size_t n) { return parse_cypher(nested(f.open, f.inner, f.close, n, f.prefix)).ok(); };
    // Find the deepest nesting that still parses: each level costs at least
    // one rule invocation, so it lies below the depth bound. Forms that the
    // grammar reads again at every level reach it too, not the work budget.
    std::size_t lo = 1, hi = kMaxRuleDepth;
    ASSERT_TRUE(parses(lo)) << f.name;
    ASSERT_FALSE(parses(hi)) << f.name;
    while (lo + 1 < hi) {
      std::size_t mid = (lo + hi) / 2;
      (parses(mid) ? lo : hi) = mid;
    }
    // Realistic queries nest far less than this.
    EXPECT_GE(lo, 40u) << f.name;
    auto r = parse_cypher(nested(f.open, f.inner, f.close, lo + 1, f.prefix));
    ASSERT_FALSE(r.ok()) << f.name;
    EXPECT_EQ(r.error().limit_message, kDepthLimitMessage) << f.name;
  }
}

TEST(GrammarLimits, DeepOperatorChainsDoNotRecurse) {
  // Repetitions are loops: a quarter megabyte of operators is no nesting at all.
  for (std::string_view op : {" + 1", " AND x", " < 2", ".a", "[0]", " IS NULL", " XOR NOT x"}) {
    std::string q = "RETURN x" + repeat(op, (1u << 18) / op.size());
    on_worker_stack([&] { EXPECT_TRUE(parse_cypher(q).ok()) << op; });
  }
}

// Forms the grammar matches again at every nesting level: remembered
// outcomes keep their cost in proportion to their length.
struct Repeated {
  const char* name;
  std::string open, inner, close, prefix;
};

const Repeated kRepeated[] = {
    {"list literal before list comprehension", "[x IN ", "[1]", " | x]", "RETURN "},
    {"subscript before slice", "l[", "1", "..]", "RETURN "},
    {"multi-part before single-part query", "CALL { ", "RETURN 1", " }", ""},
    {"count subqueries", "COUNT { MATCH (n) WHERE ", "true", " }", "MATCH (m) WHERE "},
    {"count subqueries with a return", "COUNT { MATCH (n) WHERE ", "1", " RETURN 1 }", "RETURN "},
    {"collect subqueries", "COLLECT { MATCH (n) WHERE ", "true", " RETURN n }", "RETURN "},
    {"reduce read again as a call", "reduce(a = ", "1", ")", "RETURN "},
    {"quantifier read again as a call", "all(x IN ", "[1]", ")", "RETURN "},
    {"case in a list comprehension", "[x IN CASE WHEN true THEN ", "[1]", " END | x]", "RETURN "},
};

peg::Limits unlimited() { return {kMaxRuleDepth, UINT64_MAX}; }

std::uint64_t work_of(std::string_view q, bool record) {
  CypherMatcher engine(grammar(), q, unlimited(), record);
  engine.run(Rule::cypher);
  EXPECT_EQ(engine.stopped(), peg::Stop::None) << q.substr(0, 80);
  return engine.work();
}

TEST(GrammarLimits, FormsReadAgainAtEveryLevelTakeWorkInProportionToTheirLength) {
  for (const Repeated& f : kRepeated) {
    // Without remembered outcomes thirty levels would take about 2^30 times
    // the work of one; and a text that fails in the innermost level is read
    // again to note the attempts there.
    const std::string q = nested(f.open, f.inner, f.close, 30, f.prefix);
    auto r = parse_cypher(q);
    EXPECT_TRUE(r.ok()) << f.name << "\n" << (r.ok() ? "" : r.error().display());
    const std::string broken = nested(f.open, f.inner + " (", f.close, 30, f.prefix);
    auto b = parse_cypher(broken);
    ASSERT_FALSE(b.ok()) << f.name;
    EXPECT_TRUE(b.error().limit_message.empty()) << f.name << "\n" << b.error().display();
    for (const std::string& t : {q, broken}) {
      const std::uint64_t shallow = work_of(nested(f.open, f.inner, f.close, 10, f.prefix), true);
      for (bool record : {false, true}) {
        // Three times the levels cost at most about the square of three times
        // the work (a replay copies the nodes of the levels it holds), where
        // reading every level twice would cost a million times more.
        EXPECT_LT(work_of(t, record), 20 * shallow) << f.name << (record ? " recording" : "");
        // Well within the budget, though far from realistic.
        EXPECT_LT(work_of(t, record) * 4, kWorkBase + kWorkPerByte * t.size()) << f.name;
      }
    }
  }
}

// Realistic queries: the corpora, the generator's queries, and both with
// long comments and blanks wherever the grammar skips them; broken ones are
// recorded to the end too.
std::vector<std::string> realistic_queries() {
  std::vector<std::string> qs = corpus::read_entries("valid.cypher");
  for (const auto& b : corpus::read_broken()) qs.push_back(b.query);
  Schema s;
  s.nodes["Person"] = {"name", "age"};
  s.nodes["Movie"] = {"title"};
  s.relationships["ACTED_IN"] = RelationshipDef{"Person", "Movie", {"roles"}};
  generator::CypherGenerator g(s, generator::Random::from_seed(3));
  for (std::string_view kind : generator::kQueryKinds)
    for (int i = 0; i < 20; ++i) qs.push_back(g.generate(kind).value());
  const std::size_t plain = qs.size();
  for (std::size_t i = 0; i < plain; ++i) {
    std::string padded;
    for (char c : qs[i]) padded += c == ' ' ? std::string(" /* a comment */   \n\t ") : std::string(1, c);
    qs.push_back(padded);
  }
  return qs;
}

TEST(GrammarLimits, RealisticQueriesStayTenTimesBelowTheBudget) {
  for (const std::string& q : realistic_queries()) {
    for (bool record : {false, true}) {
      CypherMatcher engine(grammar(), q, unlimited(), record);
      engine.run(Rule::cypher);
      ASSERT_EQ(engine.stopped(), peg::Stop::None);
      const std::uint64_t budget = kWorkBase + kWorkPerByte * q.size();
      EXPECT_LT(engine.work() * 10, budget) << q;
    }
  }
}

TEST(GrammarLimits, BudgetScalesWithLength) {
  // Long but simple texts are never refused for their length.
  std::string q = "MATCH (n) WHERE " + repeat("n.x = 'abc' OR ", 20000) + "true RETURN n";
  EXPECT_TRUE(parse_cypher(q).ok());
  std::string lists = "RETURN " + repeat("[1, [2, {a: [3]}]], ", 20000) + "0";
  EXPECT_TRUE(parse_cypher(lists).ok());
}

TEST(GrammarInput, HugeAndMalformedTexts) {
  const std::string mb(1u << 20, 'a');
  struct Case {
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {"RETURN '" + mb + "'", true},
      {"RETURN '" + mb, false},
      {"RETURN `" + mb + "`", true},
      {"RETURN " + mb, true},
      {"RETURN 1 // " + mb, true},
      {"RETURN 1 /* " + mb, false},
      {"RETURN 1 /* " + mb + " */", true},
      {std::string(1u << 20, ' '), false},
      {std::string(1u << 20, '\n'), false},
      {std::string(1u << 20, '('), false},
      {std::string(1u << 20, '\x01'), false},
      {std::string("RETURN '\0'", 10), true},
      {std::string("RETURN 1\0", 9), false},
      {"RETURN '\xFF\xFE\xC3'", true},
      {"RETURN \xFF", false},
      {"MATCH (\xC3\xA9) RETURN 1", false},
      {"RETURN '\xF0\x9F\x98\x80'", true},
  };
  for (const Case& c : cases) {
    on_worker_stack([&] {
      auto r = parse_cypher(c.text);
      EXPECT_EQ(r.ok(), c.ok) << c.text.substr(0, 40);
      if (!r.ok()) {
        EXPECT_LE(r.error().offset, c.text.size());
        (void)r.error().display();
      }
    });
  }
}

TEST(GrammarInput, RandomTextsNeverBreakTheParser) {
  // Fragments of Cypher glued at random, with stray bytes.
  const char* pieces[] = {"MATCH ", "(", ")", "-[", "]->", "<-", "--", ":", "n", "x", " ", "\n", "\r",
                          "RETURN ", "WITH ", "WHERE ", "{", "}", "[", "]", ",", "'", "\"", "`", "/*",
                          "*/", "//", "$", "1", ".5", "0x", "|", "=", "<", "+", "*", "..", "IS ", "NOT ",
                          "NULL", "CASE ", "WHEN ", "END", "CALL ", "COUNT", "\xC3", "\xA9", "\x00", "\xFF",
                          ";", "UNION ", "AS ", "IN "};
  std::mt19937 rng(12345);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1), len(0, 60);
  for (int i = 0; i < 3000; ++i) {
    std::string q;
    for (std::size_t k = len(rng); k > 0; --k) {
      const char* p = pieces[pick(rng)];
      q.append(p, *p ? std::char_traits<char>::length(p) : 1);
    }
    auto r = parse_cypher(q);
    if (r.ok()) {
      ASSERT_EQ(r->root().end(), q.size());
    } else {
      ASSERT_LE(r.error().offset, q.size()) << q;
      ASSERT_GE(r.error().column, 1u);
      (void)r.error().display();
    }
  }
}

}  // namespace
}  // namespace tovrel::parser
