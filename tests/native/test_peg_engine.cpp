// The PEG machinery: the compiled rule table, the native skip against the
// grammar's own WHITESPACE and COMMENT rules, and the generated matcher
// against the table interpreter.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "support/corpus_reader.h"
#include "grammar/grammar.h"
#include "grammar/grammar_table.h"
#include "peg/matcher.h"

namespace tovrel::parser {
namespace {

TEST(GrammarTable, KindsAndNames) {
  const std::set<std::string_view> atomic = {
      "procedure_name", "procedure_result_field", "label_name", "rel_type_name", "or_kw",
      "xor_kw",         "and_kw",                 "not_kw",     "null_check_op", "function_name",
      "namespace",      "integer_literal",        "float_literal", "string_literal",
      "property_key_name", "parameter",           "variable",   "identifier",    "backtick_identifier"};
  ASSERT_EQ(atomic.size(), 19u);
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < kRuleCount; ++i) {
    const Rule r = static_cast<Rule>(i);
    const std::string_view name = rule_name(r);
    names.insert(name);
    const RuleKind want = (name == "WHITESPACE" || name == "COMMENT") ? RuleKind::SilentAtomic
                          : atomic.count(name)                      ? RuleKind::Atomic
                                                                    : RuleKind::Normal;
    EXPECT_EQ(rule_kind(r), want) << name;
  }
  EXPECT_EQ(names.size(), kRuleCount);
  EXPECT_EQ(rule_name(Rule::EOI), "EOI");
  EXPECT_EQ(rule_name(Rule::cypher), "cypher");
  EXPECT_EQ(rule_name(Rule::namespace_), "namespace");
  EXPECT_EQ(rule_name(Rule::keyword), "keyword");
  EXPECT_EQ(static_cast<int>(Rule::keyword), 108);
  EXPECT_EQ(static_cast<int>(Rule::expression), 54);
  EXPECT_EQ(static_cast<int>(Rule::atom), 76);
  EXPECT_EQ(static_cast<int>(Rule::literal), 93);
}

TEST(GrammarTable, KeywordListHoldsFiftySixWords) {
  const CypherGrammar& g = grammar();
  const peg::Expr& seq = g.expr(g.rule_expr[static_cast<std::size_t>(Rule::keyword)]);
  ASSERT_EQ(seq.op, peg::Op::Seq);
  const peg::Expr& words = g.expr(g.children(seq)[0]);
  ASSERT_EQ(words.op, peg::Op::Choice);
  std::set<std::string_view> distinct;
  for (std::uint16_t k : g.children(words)) {
    ASSERT_EQ(g.expr(k).op, peg::Op::LitI);
    distinct.insert(g.literal(g.expr(k)));
  }
  EXPECT_EQ(words.b, 56);
  EXPECT_EQ(distinct.size(), 56u);
}

// Inside identifier the reserved-word test takes a shortcut over the run of
// name bytes; matched as a start rule (not atomic) the same sequence runs
// item by item. On a text that is one word the two must agree: the word is
// reserved exactly when the ordered choice ends on it, so a word after an
// earlier one that is its prefix (ORDER after OR, ASC after AS) stays free.
TEST(PegWordSet, ReservedWordShortcutKeepsTheOrderedChoice) {
  const CypherGrammar& g = grammar();
  const peg::Expr& seq = g.expr(g.rule_expr[static_cast<std::size_t>(Rule::keyword)]);
  const peg::Expr& words = g.expr(g.children(seq)[0]);
  std::set<std::string> texts = {"x", "_", "n1", "a_b", "ORDER", "order", "Asc", "ascending", "ENDS",
                                 "descending", "FOREACH", "foreach_", "FOR", "Z", "matchx"};
  for (std::uint16_t k : g.children(words)) {
    std::string w(g.literal(g.expr(k)));
    for (std::size_t len = 1; len <= w.size(); ++len) texts.insert(w.substr(0, len));
    std::string upper = w, mixed = w;
    for (std::size_t i = 0; i < w.size(); ++i) {
      upper[i] = static_cast<char>(w[i] - 'a' + 'A');
      if (i % 2 == 0) mixed[i] = upper[i];
    }
    for (const std::string& v : {upper, mixed, w + "s", w + "_", w + "1", "x" + w}) texts.insert(v);
  }
  std::size_t reserved = 0;
  for (const std::string& t : texts) {
    peg::Limits limits{kMaxRuleDepth, UINT64_MAX};
    CypherMatcher plain(g, t, limits, true);
    const bool is_reserved = plain.run(Rule::keyword) && plain.position() == t.size();
    reserved += is_reserved;
    for (bool record : {false, true}) {
      CypherMatcher interpreted(g, t, limits, record);
      const bool free_name = interpreted.run(Rule::identifier) && interpreted.position() == t.size();
      EXPECT_EQ(free_name, !is_reserved) << t;
      CypherMatcher generated(g, t, limits, record);
      const bool compiled = match_generated(generated, Rule::identifier);
      EXPECT_EQ(compiled && generated.position() == t.size(), !is_reserved) << t;
    }
  }
  EXPECT_GT(reserved, 100u);
}

// The end of WHITESPACE* (COMMENT WHITESPACE*)* matched by the grammar's own rules.
std::uint32_t interpreted_skip(std::string_view text, std::uint32_t from) {
  peg::Limits limits{kMaxRuleDepth, UINT64_MAX};
  std::uint32_t p = from;
  for (;;) {
    CypherMatcher ws(grammar(), text, limits, true);
    if (ws.run(Rule::WHITESPACE, p)) {
      p = ws.position();
      continue;
    }
    CypherMatcher comment(grammar(), text, limits, true);
    if (comment.run(Rule::COMMENT, p)) {
      p = comment.position();
      continue;
    }
    return p;
  }
}

TEST(PegSkip, MatchesTheWhitespaceAndCommentRules) {
  const char* texts[] = {
      "", "x", " x", " \t\r\n x", "// c\nx", "// c", "//", "/", "/x", "/* c */x", "/**/x", "/*/x",
      "/* never", "/* a */ /* b */ // c\n\t/* d */x", "/* nested /* */ */", "// a\r\n// b\n",
      "\f x", "\v", "\xC2\xA0x", "/* \xC3\xA9 */", "// \xE2\x80\xA8 x\nx", "/***/", "/* * / */x",
      "  /* x */", "//\n//\n/", " /*", "\n/*\n*/\n",
  };
  for (const char* t : texts) {
    std::string_view text(t);
    for (std::uint32_t from = 0; from <= text.size(); ++from) {
      CypherMatcher e(grammar(), text, {kMaxRuleDepth, UINT64_MAX}, true);
      EXPECT_EQ(e.skip_end(from), interpreted_skip(text, from)) << "'" << t << "' from " << from;
    }
  }
}

// The two engines, both matched, left the same rule tree.
void expect_same_nodes(CypherMatcher& a, CypherMatcher& b, std::string_view text) {
  const auto x = a.take_nodes();
  const auto y = b.take_nodes();
  ASSERT_EQ(x.size(), y.size()) << text;
  for (std::size_t i = 0; i < x.size(); ++i) {
    ASSERT_EQ(x[i].rule, y[i].rule) << text << " node " << i;
    ASSERT_EQ(x[i].start, y[i].start) << text << " node " << i;
    ASSERT_EQ(x[i].end, y[i].end) << text << " node " << i;
    ASSERT_EQ(x[i].next, y[i].next) << text << " node " << i;
  }
}

// Runs the generated matcher and the interpreter over the same text and
// expects the same outcome in every detail.
template <bool Record>
void expect_same_within(std::string_view text, peg::Limits limits, Rule start = Rule::cypher) {
  CypherMatcher interpreted(grammar(), text, limits, Record);
  CypherMatcher generated(grammar(), text, limits, Record);
  const bool a = interpreted.run(start);
  const bool b = match_generated(generated, start);
  ASSERT_EQ(a, b) << text << " within " << limits.max_depth << "/" << limits.max_work;
  EXPECT_EQ(interpreted.work(), generated.work()) << text << " within " << limits.max_work;
  EXPECT_EQ(interpreted.stopped(), generated.stopped()) << text << " within " << limits.max_depth << "/" << limits.max_work;
  EXPECT_EQ(interpreted.stop_offset(), generated.stop_offset()) << text << " within " << limits.max_depth << "/" << limits.max_work;
  if (a) {
    expect_same_nodes(interpreted, generated, text);
  } else if (Record) {
    EXPECT_EQ(interpreted.attempt_offset(), generated.attempt_offset()) << text;
    EXPECT_EQ(interpreted.positive(), generated.positive()) << text;
    EXPECT_EQ(interpreted.negative(), generated.negative()) << text;
  }
}

template <bool Record>
void expect_same(std::string_view text, Rule start = Rule::cypher) {
  expect_same_within<Record>(text, {kMaxRuleDepth, kWorkBase + kWorkPerByte * text.size()}, start);
}

TEST(PegCompiled, AgreesWithTheInterpreterOnTheCorpora) {
  std::vector<std::string> texts = corpus::read_entries("valid.cypher");
  for (const auto& b : corpus::read_broken()) texts.push_back(b.query);
  for (const std::string& t : texts) {
    expect_same<false>(t);
    expect_same<true>(t);
    // Cut short at every tenth byte: mostly failing parses.
    for (std::size_t cut = 0; cut < t.size(); cut += 10) expect_same<true>(std::string_view(t).substr(0, cut));
  }
}

// Texts of random pieces of queries, mostly failing ones.
std::vector<std::string> random_texts(int count, unsigned seed) {
  const char* pieces[] = {"MATCH ", "(", ")", "-[", "]->", "<-", "--", ":", "n", "x", " ", "\n", "RETURN ",
                          "WITH ", "WHERE ", "{", "}", "[", "]", ",", "'", "`", "/*", "*/", "//", "$",
                          "1", ".5", "|", "=", "<", "+", "..", "IS ", "NOT ", "NULL", "CASE ", "WHEN ",
                          "THEN ", "END", "CALL ", "COUNT", "\xC3\xA9", "\xFF", ";", "AS ", "IN ", "*"};
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1), len(0, 40);
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) {
    std::string q;
    for (std::size_t k = len(rng); k > 0; --k) q += pieces[pick(rng)];
    texts.push_back(std::move(q));
  }
  return texts;
}

TEST(PegCompiled, AgreesWithTheInterpreterOnRandomTexts) {
  for (const std::string& q : random_texts(2000, 7)) {
    expect_same<false>(q);
    expect_same<true>(q);
  }
}

TEST(PegCompiled, AgreesWithTheInterpreterFromOtherStartRules) {
  for (Rule start : {Rule::expression, Rule::pattern, Rule::variable, Rule::keyword, Rule::COMMENT,
                     Rule::string_literal, Rule::EOI}) {
    for (const char* t : {"", "x", "match", "n.x + 1", "(a)-->(b)", "/* c */", "'s'", "`b`"}) {
      expect_same<true>(t, start);
      expect_same<false>(t, start);
    }
  }
}

// A failing text recorded from where its first pass noted the furthest
// failure gives the same attempt offset and rule lists as a recording of
// every attempt, in the interpreter and in the generated matcher.
void expect_same_noted_from_first_pass(std::string_view text) {
  const peg::Limits limits{kMaxRuleDepth, kWorkBase + kWorkPerByte * text.size()};
  CypherMatcher first(grammar(), text, limits, false);
  if (match_generated(first, Rule::cypher) || first.stopped() != peg::Stop::None) return;
  CypherMatcher first_interpreted(grammar(), text, limits, false);
  ASSERT_FALSE(first_interpreted.run(Rule::cypher)) << text;
  CypherMatcher everything(grammar(), text, limits, true);
  ASSERT_FALSE(everything.run(Rule::cypher)) << text;
  ASSERT_EQ(everything.stopped(), peg::Stop::None) << text;
  EXPECT_LE(first.furthest_noted(), everything.attempt_offset()) << text;
  EXPECT_LE(first_interpreted.furthest_noted(), everything.attempt_offset()) << text;
  for (int generated = 0; generated < 2; ++generated) {
    CypherMatcher e(grammar(), text, limits, true);
    e.note_from(first.furthest_noted());
    const bool parsed = generated ? match_generated(e, Rule::cypher) : e.run(Rule::cypher);
    ASSERT_FALSE(parsed) << text;
    ASSERT_EQ(e.stopped(), peg::Stop::None) << text;
    EXPECT_EQ(e.attempt_offset(), everything.attempt_offset()) << text << (generated ? " generated" : "");
    EXPECT_EQ(e.positive(), everything.positive()) << text << (generated ? " generated" : "");
    EXPECT_EQ(e.negative(), everything.negative()) << text << (generated ? " generated" : "");
  }
  // Restarted, an engine keeps nothing of its last parse: the first pass's
  // engine records the same, and so does the recording engine run again.
  const std::uint32_t noted = first.furthest_noted();
  first.restart(true);
  first.note_from(noted);
  ASSERT_FALSE(match_generated(first, Rule::cypher)) << text;
  ASSERT_EQ(first.stopped(), peg::Stop::None) << text;
  EXPECT_EQ(first.attempt_offset(), everything.attempt_offset()) << text << " restarted";
  EXPECT_EQ(first.positive(), everything.positive()) << text << " restarted";
  EXPECT_EQ(first.negative(), everything.negative()) << text << " restarted";
  const std::vector<Rule> positive = everything.positive(), negative = everything.negative();
  const std::uint64_t work = everything.work();
  everything.restart(true);
  ASSERT_FALSE(everything.run(Rule::cypher)) << text;
  EXPECT_EQ(everything.positive(), positive) << text << " run again";
  EXPECT_EQ(everything.negative(), negative) << text << " run again";
  EXPECT_EQ(everything.work(), work) << text << " run again";
}

TEST(PegCompiled, RecordingFromTheFurthestNotedFailureAgrees) {
  static_assert(peg::lookaheads_invoke_no_noted_rule(kGrammar));
  std::vector<std::string> texts = corpus::read_entries("valid.cypher");
  for (const auto& b : corpus::read_broken()) texts.push_back(b.query);
  for (const char* t : {"MATCH (match) RETURN match", "RETURN count(", "MATCH (n) WHERE n.x IS NOT RETURN n",
                        "MATCH (a)-[:R*1..]->(b RETURN a", "RETURN [x IN", "WITH a ORDER BY a DESC LIMIT",
                        "RETURN 'open", "RETURN `x", "MATCH (n) RETURN n /* c", "RETURN a STARTS WITH",
                        "MATCH (n) RETURN n.x IS NULLX", "CALL db.x() YIELD", "RETURN CASE WHEN 1 THEN 2"})
    texts.emplace_back(t);
  for (const std::string& t : texts) {
    expect_same_noted_from_first_pass(t);
    for (std::size_t cut = 0; cut < t.size(); cut += 7) expect_same_noted_from_first_pass(std::string_view(t).substr(0, cut));
    expect_same_noted_from_first_pass(t + " )");
  }
  for (const std::string& q : random_texts(3000, 11)) expect_same_noted_from_first_pass(q);
}

TEST(PegCompiled, AgreesAtTheLimits) {
  std::string deep = "RETURN " + std::string(300, '(') + "1" + std::string(300, ')');
  expect_same<true>(deep);
  expect_same<false>(deep);
  std::string wide = "RETURN ";
  for (int i = 0; i < 25; ++i) wide += "[x IN ";
  wide += "[1]";
  for (int i = 0; i < 25; ++i) wide += " | x]";
  expect_same<false>(wide);
}

// Texts where the matcher replays a rule it matched before at the same
// offset: reading clauses matched by a failed multi-part query and again by
// the single-part one (also inside subqueries nested several deep), updating
// clauses tried again, atoms and expressions read again by list
// comprehensions, slices and calls after reduce() or all() forms that fail,
// identifiers reached again by an atom's alternatives and by property
// lookups, replays inside atomic rules, and texts that fail after replays or
// inside the replayed levels (so that the noted attempts are replayed too).
const char* const kReplayTexts[] = {
    "MATCH (n) WHERE n.x > 1 RETURN n",
    "MATCH (a:A)-[r:R]->(b) OPTIONAL MATCH (b)--(c) UNWIND [1, 2] AS x RETURN a, b.name, count(c)",
    "MATCH (n) SET n.x = 1, n:L REMOVE n.y DELETE n",
    "CREATE (a) MERGE (a)-[:R]->(b) ON MATCH SET b.x = 1 FOREACH (x IN [1] | CREATE (c)) RETURN a",
    "MATCH (n) WITH n MATCH (m) WHERE m.x = n.x RETURN m",
    "CALL { MATCH (n) RETURN n } RETURN 1",
    "MATCH (n) WHERE COUNT { MATCH (n)-->(m) RETURN m } > 1 AND EXISTS { (n)--() } RETURN n",
    "MATCH (n) RETURN [x IN n.list WHERE x.a IS NOT NULL | x.b], n.m[1..], n.m[0], f.g.h(n), f(n), count(*)",
    "RETURN a.b.c, a.b(c), a, a.b, `a`.`b`, namespace.fn(x) AS y",
    "MATCH (n) RETURN n ORDER BY n.x SKIP 1 LIMIT 2 UNION ALL MATCH (n) RETURN n",
    "CALL db.labels() YIELD label RETURN label",
    "MATCH (n) WHERE n.x IS NULL OR NOT n.y XOR n.z RETURN n ORDERX",
    "MATCH (n) MATCH (m RETURN n",
    "MATCH (n) SET n.x = RETURN n",
    "UNWIND [1] AS x MATCH (n) CREATE (m) RETURN",
    "RETURN COUNT { MATCH (n) WHERE COUNT { MATCH (m) WHERE COUNT { MATCH (k) WHERE 1 RETURN 1 } RETURN 1 } RETURN 1 }",
    "RETURN COUNT { MATCH (n) WHERE COUNT { MATCH (m) WHERE COUNT { MATCH (k) WHERE 1 ( RETURN 1 } RETURN 1 } RETURN 1 }",
    "CALL { CALL { CALL { MATCH (n) WITH n RETURN n } RETURN 1 } RETURN 1 } RETURN 1",
    "CALL { CALL { CALL { MATCH (n) WITH n RETURN n UNION RETURN } RETURN 1 } RETURN 1 } RETURN 1",
    "RETURN [x IN [y IN [z IN [1] | z] WHERE y > 1 | y] | x], l[l[l[1..]..]..]",
    "RETURN [x IN [y IN [z IN [1 | z] | y] | x]",
    "RETURN reduce(a = reduce(b = reduce(c = 1))), all(x IN all(y IN all(z IN [1])))",
    "RETURN reduce(a = reduce(b = reduce(c = 1 +))), COLLECT { MATCH (n) WHERE COLLECT { RETURN 1 } RETURN n }",
};

std::string many_reading_clauses() {
  std::string q;
  for (int i = 0; i < 150; ++i) q += "MATCH (a" + std::to_string(i) + ")-[:R]->(b) WHERE a" + std::to_string(i) + ".x = b.y\n";
  return q + "SET b.z = 1 REMOVE b.w RETURN b";
}

TEST(PegCompiled, ReplaysAgreeWithTheInterpreter) {
  std::vector<std::string> texts(std::begin(kReplayTexts), std::end(kReplayTexts));
  texts.push_back(many_reading_clauses());
  for (const std::string& t : texts) {
    expect_same<false>(t);
    expect_same<true>(t);
  }
  for (Rule start : {Rule::regular_query, Rule::single_part_query, Rule::multi_part_query, Rule::reading_clause,
                     Rule::updating_clause, Rule::with_clause, Rule::return_clause, Rule::identifier,
                     Rule::expression, Rule::atom}) {
    for (const char* t : {"MATCH (n)", "SET n.x = 1", "abc", "match", "a.b(c)", "`x`", "WITH n RETURN n",
                          "RETURN [x IN [1] | x]", "MATCH (n) WITH n MATCH (m) RETURN m UNION RETURN 1"}) {
      expect_same<false>(t, start);
      expect_same<true>(t, start);
    }
  }
}

// The grammar without remembered outcomes: every invocation is matched.
constexpr CypherGrammar kMatchedAlways{peg::compile(detail::kRuleNames, detail::kRuleKinds, kRuleExpressions)};

std::vector<Rule> sorted_unique(std::vector<Rule> v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

// Remembering outcomes changes nothing but the work: the same result, rule
// tree, error offset and noted rules as matching every invocation (the lists
// may hold a rule noted again fewer times; the error names each rule once).
template <bool Record>
void expect_as_if_matched_again(std::string_view text) {
  const peg::Limits limits{kMaxRuleDepth, UINT64_MAX};
  CypherMatcher plain(kMatchedAlways, text, limits, Record);
  CypherMatcher generated(grammar(), text, limits, Record);
  const bool a = plain.run(Rule::cypher);
  const bool b = match_generated(generated, Rule::cypher);
  ASSERT_EQ(a, b) << text;
  if (a) {
    expect_same_nodes(plain, generated, text);
  } else if (Record) {
    EXPECT_EQ(plain.attempt_offset(), generated.attempt_offset()) << text;
    EXPECT_EQ(sorted_unique(plain.positive()), sorted_unique(generated.positive())) << text;
    EXPECT_EQ(sorted_unique(plain.negative()), sorted_unique(generated.negative())) << text;
  } else {
    EXPECT_EQ(plain.furthest_noted(), generated.furthest_noted()) << text;
  }
}

TEST(PegCompiled, RememberedOutcomesChangeNothingButTheWork) {
  std::vector<std::string> texts = corpus::read_entries("valid.cypher");
  for (const auto& b : corpus::read_broken()) texts.push_back(b.query);
  texts.insert(texts.end(), std::begin(kReplayTexts), std::end(kReplayTexts));
  for (const std::string& q : random_texts(2000, 5)) texts.push_back(q);
  for (const std::string& t : texts) {
    expect_as_if_matched_again<false>(t);
    expect_as_if_matched_again<true>(t);
    for (std::size_t cut = 0; cut < t.size(); cut += 9) {
      expect_as_if_matched_again<true>(std::string_view(t).substr(0, cut));
      expect_as_if_matched_again<true>(std::string(t.substr(0, cut)) + " )");
    }
  }
}

// The work a parse takes to its end, without limits.
std::uint64_t full_work(std::string_view text) {
  CypherMatcher e(grammar(), text, {kMaxRuleDepth, UINT64_MAX}, false);
  e.run(Rule::cypher);
  return e.work();
}

// Under every budget up to the work a parse needs, and every depth bound up to
// the nesting it reaches, the generated matcher and the interpreter stop at
// the same place with the same work counted, replays included.
TEST(PegCompiled, ReplaysStopAtTheSameLimits) {
  const std::string deep = "MATCH (n) WHERE " + std::string(12, '(') + "n.x" + std::string(12, ')') +
                           " > 1 AND f(g(h(n.a))) RETURN n";
  for (const std::string& t : {std::string(kReplayTexts[0]), std::string(kReplayTexts[1]),
                               std::string(kReplayTexts[2]), std::string(kReplayTexts[7]), deep,
                               std::string(kReplayTexts[15]), std::string(kReplayTexts[19]),
                               std::string("MATCH (n)   WHERE n.x  /* c */ >  1 RETURN  'abc'  ,   n.`y`")}) {
    const std::uint64_t work = full_work(t);
    for (std::uint64_t budget = 1; budget <= work; ++budget)
      expect_same_within<false>(t, {kMaxRuleDepth, budget});
    bool parsed = false;
    for (std::uint32_t depth = 1; !parsed; ++depth) {
      ASSERT_LT(depth, 1000u) << t;
      expect_same_within<false>(t, {depth, UINT64_MAX});
      CypherMatcher e(grammar(), t, {depth, UINT64_MAX}, false);
      parsed = match_generated(e, Rule::cypher);
    }
  }
}

// The largest table that a parse of `text`, first in a thread of its own,
// leaves that thread for its next parse.
std::size_t spare_after_parse(std::size_t length) {
  std::size_t largest = 0;
  std::thread([&] {
    const std::string text = "RETURN 1" + std::string(length - 8, ' ');
    {
      CypherMatcher e(grammar(), text, {kMaxRuleDepth, UINT64_MAX}, false);
      EXPECT_TRUE(match_generated(e, Rule::cypher));
    }
    largest = CypherMatcher::largest_spare_table();
  }).join();
  return largest;
}

// The table of outcomes per offset (8 bytes per offset, the end included) is
// the one that grows with the text: kept up to the bound, never beyond it.
TEST(PegEngine, ThreadsKeepTablesForTheNextParseUpToTheBound) {
  constexpr std::size_t bound = CypherMatcher::kMaxSpareTableBytes;
  constexpr std::size_t per_offset = 12;  // bytes of the offset table per byte of text
  // The largest offset table within the bound is kept, the next is not.
  EXPECT_EQ(spare_after_parse(bound / per_offset - 1), bound / per_offset * per_offset);
  EXPECT_LE(spare_after_parse(bound / per_offset), bound);
  EXPECT_LE(spare_after_parse(std::size_t{1} << 20), bound);
  EXPECT_GT(spare_after_parse(64), 0u);
}

}  // namespace
}  // namespace tovrel::parser
