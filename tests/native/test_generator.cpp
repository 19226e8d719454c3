// The query generator: pinned outputs per kind and seed, draws and fallbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generator/cypher_generator.h"
#include "generator/names.h"

using tovrel::CypherError;
using tovrel::RelationshipDef;
using tovrel::Schema;
using tovrel::generator::CypherGenerator;
using tovrel::generator::is_plain_name;
using tovrel::generator::kQueryKinds;
using tovrel::generator::Random;
using tovrel::generator::written_name;
using Texts = std::vector<std::string>;

namespace {

// Genre gets an entry with no properties through operator[], and each relationship's endpoints are
// declared labels; the pinned tables below depend on exactly these names, so any change here means
// working out those tables again.
Schema movies() {
  Schema s;
  s.nodes["Person"] = {"name", "age"};
  s.nodes["Movie"] = {"title", "released", "tagline"};
  s.nodes["Genre"];
  s.relationships["ACTED_IN"] = RelationshipDef{"Person", "Movie", {"roles"}};
  s.relationships["DIRECTED"] = RelationshipDef{"Person", "Movie", {}};
  s.relationships["IN_GENRE"] = RelationshipDef{"Movie", "Genre", {}};
  return s;
}

// Names the grammar cannot take bare: reserved words, blanks, punctuation,
// the empty name; next to plain ones.
Schema awkward() {
  Schema s;
  // "Match", "count" and "order" test keyword handling, and "first name" tests a blank; the Names
  // test below shows which of these are written between backticks.
  s.nodes["Match"] = {"count", "first name", "order"};
  // The empty string is a property name here, so output such as n.`` comes from this entry.
  s.nodes["my label"] = {"x-y", ""};
  // A label that is the empty string, written as `` in every query that draws it.
  s.nodes[""] = {"ok"};
  s.nodes["Person"] = {"name"};
  s.relationships["HAS SPACE"] = RelationshipDef{"Match", "my label", {}};
  // "IN" starts at the empty label, so create_relationship has to write both the empty label and
  // the type between backticks.
  s.relationships["IN"] = RelationshipDef{"", "Person", {}};
  return s;
}

// Each call builds its own Random from the seed, so two generators made with the same seed produce
// the same sequence, and one test's draws never leak into another.
CypherGenerator make(Schema s, std::uint64_t seed) {
  return CypherGenerator(std::move(s), Random::from_seed(seed));
}

// A failed result is reported with its kind but skipped, so the returned vector is shorter than n
// and a comparison against a pinned row also fails.
Texts run(CypherGenerator& g, std::string_view kind, int n) {
  Texts out;
  for (int i = 0; i < n; ++i) {
    auto q = g.generate(kind);
    EXPECT_TRUE(q.ok()) << kind;
    if (q.ok()) out.push_back(std::move(q).value());
  }
  return out;
}

// One row of a pinned table: the kind, and its outputs in the order they are generated.
struct Pinned {
  std::string_view kind;
  Texts expected;
};

}  // namespace

// Three queries per kind from a fresh generator with seed 7, worked out by
// following the draws of each kind step by step.
TEST(Generator, PinnedPerKindOnMovies) {
  // Genre has no properties, so the kinds that would need a property keep a node-only form for it:
  // create and merge write no map, and match_set writes no SET.
  const std::vector<Pinned> cases = {
      {"match_return",
       {"MATCH (n:Genre) RETURN n LIMIT 36", "MATCH (n:Movie) RETURN n", "MATCH (n:Movie) RETURN n"}},
      {"match_where_return",
       {"MATCH (n:Genre) RETURN n LIMIT 36",
        "MATCH (n:Movie) WHERE n.title = \"Carol\" RETURN n.title LIMIT 50",
        "MATCH (n:Genre) RETURN n LIMIT 9"}},
      {"create",
       {"CREATE (n:Genre) RETURN n", "CREATE (n:Genre) RETURN n",
        "CREATE (n:Person {name: 73}) RETURN n"}},
      {"merge",
       {"MERGE (n:Genre) RETURN n", "MERGE (n:Genre) RETURN n",
        "MERGE (n:Person {name: 73}) RETURN n"}},
      {"aggregation",
       {"MATCH (n:Genre) RETURN count(n) AS result", "MATCH (n:Genre) RETURN count(n) AS result",
        "MATCH (n:Person) RETURN count(n.age) AS result"}},
      {"match_relationship",
       {"OPTIONAL MATCH (a:Person)-[r:ACTED_IN]->(b:Movie) RETURN a, r, b",
        "MATCH (a:Movie)-[r:IN_GENRE]->(b:Genre) RETURN a, r, b",
        "MATCH (a:Movie)-[r:IN_GENRE]->(b:Genre) RETURN a, r, b"}},
      {"create_relationship",
       {"MATCH (a:Person),(b:Movie) CREATE (a)-[r:ACTED_IN]->(b) RETURN r",
        "MATCH (a:Person),(b:Movie) CREATE (a)-[r:ACTED_IN]->(b) RETURN r",
        "MATCH (a:Movie),(b:Genre) CREATE (a)-[r:IN_GENRE]->(b) RETURN r"}},
      {"match_set",
       {"MATCH (n:Genre) RETURN n", "MATCH (n:Genre) RETURN n",
        "MATCH (n:Person) SET n.age = \"Bob\" RETURN n"}},
      {"match_delete",
       {"MATCH (n:Genre) DETACH DELETE n", "MATCH (n:Genre) DETACH DELETE n",
        "MATCH (n:Person) DETACH DELETE n"}},
      {"with_chain",
       {"MATCH (n:Genre) WITH n AS val RETURN count(*)",
        "MATCH (n:Genre) WITH n AS val RETURN count(*)",
        "MATCH (n:Person) WITH n.age AS val RETURN count(*)"}},
      {"distinct_return",
       {"MATCH (n:Genre) RETURN DISTINCT n LIMIT 36", "MATCH (n:Movie) RETURN DISTINCT n.title",
        "MATCH (n:Person) RETURN DISTINCT n.age"}},
      {"order_by",
       {"MATCH (n:Genre) RETURN n ORDER BY n", "MATCH (n:Movie) RETURN n ORDER BY n.title",
        "MATCH (n:Genre) RETURN n ORDER BY n LIMIT 6"}},
      {"unwind",
       {"UNWIND [true, $id] AS item RETURN item",
        "MATCH (n:Person) UNWIND n.age AS item RETURN item",
        "UNWIND [$value, 80] AS item RETURN item"}},
  };
  // One row per kind of the table, in its order: a new kind needs its pinned row.
  ASSERT_EQ(cases.size(), kQueryKinds.size());
  // Rows must follow kQueryKinds in the same order; this catches a renamed or reordered kind, not
  // just a changed count.
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].kind, kQueryKinds[i]);
  for (const Pinned& c : cases) {
    // A fresh generator for each kind keeps every row independent, so a change in one kind's draws
    // moves only its own row.
    CypherGenerator g = make(movies(), 7);
    EXPECT_EQ(run(g, c.kind, 3), c.expected) << c.kind;
  }
}

// One generator runs through every kind in table order, so each kind starts from the state the
// previous one left; one extra or missing draw in any kind changes every later line.
TEST(Generator, PinnedMixedSequence) {
  CypherGenerator g = make(movies(), 2024);
  Texts got;
  for (std::string_view k : kQueryKinds) got.push_back(g.generate(k).value());
  const Texts expected = {
      "MATCH (n:Movie) RETURN n LIMIT 13",
      "MATCH (n:Movie) WHERE n.title = \"Neo4j\" RETURN n.title",
      "CREATE (n:Genre) RETURN n",
      "MERGE (n:Movie {title: 36, tagline: $id}) RETURN n",
      "MATCH (n:Genre) RETURN count(n) AS result",
      "MATCH (a:Movie)-[r:IN_GENRE]->(b:Genre) RETURN a, r, b",
      "MATCH (a:Person),(b:Movie) CREATE (a)-[r:DIRECTED]->(b) RETURN r",
      "MATCH (n:Movie) SET n.tagline = $id RETURN n",
      "MATCH (n:Movie) DETACH DELETE n",
      "MATCH (n:Genre) WITH n AS val RETURN count(*)",
      "MATCH (n:Movie) RETURN DISTINCT n.tagline",
      "MATCH (n:Movie) RETURN n ORDER BY n.tagline DESC",
      "MATCH (n:Person) UNWIND n.name AS item RETURN item",
  };
  EXPECT_EQ(got, expected);
}

// With no labels at all, every kind falls back to the label Node, and the relationship kinds
// reduce to plain node queries; only unwind still varies, drawing literal lists.
TEST(Generator, EmptySchemaFallsBackToNode) {
  const std::vector<Pinned> cases = {
      {"match_return",
       {"MATCH (n:Node) RETURN n", "MATCH (n:Node) RETURN n LIMIT 50", "MATCH (n:Node) RETURN n"}},
      {"match_where_return",
       {"MATCH (n:Node) RETURN n", "MATCH (n:Node) RETURN n LIMIT 50", "MATCH (n:Node) RETURN n"}},
      {"create", Texts(3, "CREATE (n:Node) RETURN n")},
      {"merge", Texts(3, "MERGE (n:Node) RETURN n")},
      {"aggregation", Texts(3, "MATCH (n:Node) RETURN count(n) AS result")},
      {"match_relationship", Texts(3, "MATCH (n:Node) RETURN n")},
      {"create_relationship", Texts(3, "CREATE (n:Node) RETURN n")},
      {"match_set", Texts(3, "MATCH (n:Node) RETURN n")},
      {"match_delete", Texts(3, "MATCH (n:Node) DETACH DELETE n")},
      {"with_chain", Texts(3, "MATCH (n:Node) WITH n AS val RETURN count(*)")},
      {"distinct_return",
       {"MATCH (n:Node) RETURN DISTINCT n", "MATCH (n:Node) RETURN DISTINCT n LIMIT 50",
        "MATCH (n:Node) RETURN DISTINCT n"}},
      {"order_by",
       {"MATCH (n:Node) RETURN n ORDER BY n LIMIT 50", "MATCH (n:Node) RETURN n ORDER BY n",
        "MATCH (n:Node) RETURN n ORDER BY n LIMIT 31"}},
      {"unwind",
       {"UNWIND [99, false, true, true] AS item RETURN item",
        "UNWIND [false, true, 55, \"Alice\"] AS item RETURN item",
        "UNWIND [17, $value, false] AS item RETURN item"}},
  };
  for (const Pinned& c : cases) {
    // A new Schema{} for each row, from seed 42, so every row starts from the same state.
    CypherGenerator g = make(Schema{}, 42);
    EXPECT_EQ(run(g, c.kind, 3), c.expected) << c.kind;
  }
}

// A second Random with the same seed repeats the expected draws, and the states are compared after
// each call, so the exact number of draws for each kind is pinned and not just the text.
TEST(Generator, DrawsOnlyWhatTheKindNeeds) {
  Schema bare;
  bare.nodes["Thing"];
  // One label without properties: match_set draws only the label.
  CypherGenerator g = make(bare, 1);
  Random r = Random::from_seed(1);
  EXPECT_EQ(g.generate("match_set").value(), "MATCH (n:Thing) RETURN n");
  // Picking among one label still uses one draw_index draw; leaving it out would shift every later
  // value.
  r.draw_index(1);
  EXPECT_EQ(g.rng().state(), r.state());
  // match_delete: the label only.
  EXPECT_EQ(g.generate("match_delete").value(), "MATCH (n:Thing) DETACH DELETE n");
  // The replica is not reset, so this checks that match_delete continues from where match_set left
  // off.
  r.draw_index(1);
  EXPECT_EQ(g.rng().state(), r.state());
  // order_by still draws the DESC word before the limit.
  const std::string q = g.generate("order_by").value();
  r.draw_index(1);
  // The raw word that decides DESC is used up even though this output shows no DESC, so the limit
  // draws come after it.
  r.draw_u64();
  // draw_range32 takes a low bound and a count, so this is 0 in [0, 3): a limit one time in three,
  // and its value is drawn only then.
  const bool limit = r.draw_range32(0, 3) == 0;
  // draw_range64 is inclusive at both ends, so a limit falls in 1 to 50.
  const std::string want_limit = limit ? " LIMIT " + std::to_string(r.draw_range64(1, 50)) : "";
  EXPECT_EQ(q, "MATCH (n:Thing) RETURN n ORDER BY n" + want_limit);
  EXPECT_EQ(g.rng().state(), r.state());
}

TEST(Generator, UnknownKindDrawsNothing) {
  // Matching is exact: case, surrounding blanks and a trailing NUL all make a kind unknown.
  const std::string_view bads[] = {"MATCH_RETURN", " match_return", "match_return ", "", "nope",
                                   std::string_view("match_return\0", 13)};
  for (std::string_view bad : bads) {
    CypherGenerator g = make(movies(), 7);
    CypherGenerator fresh = make(movies(), 7);
    auto r = g.generate(bad);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, CypherError::Kind::Generator);
    // The message repeats the kind exactly as given, and display() adds the "Generator error: "
    // prefix.
    EXPECT_EQ(r.error().message, "Unknown query type: " + std::string(bad));
    EXPECT_EQ(r.error().display(), "Generator error: Unknown query type: " + std::string(bad));
    // A rejected kind uses no draws, so the next good call still matches the output of a fresh
    // generator.
    EXPECT_EQ(g.rng().state(), fresh.rng().state());
    EXPECT_EQ(g.generate("match_return").value(), fresh.generate("match_return").value());
  }
}

// "b" is inserted before "a", yet index 0 always gives "a": labels are picked from a sorted list,
// not in insertion order.
TEST(Generator, PicksFromSortedLists) {
  Schema s;
  s.nodes["b"];
  s.nodes["a"];
  for (std::uint64_t seed = 0; seed < 20; ++seed) {
    CypherGenerator g = make(s, seed);
    Random r = Random::from_seed(seed);
    const std::string expected = r.draw_index(2) == 0 ? "a" : "b";
    EXPECT_EQ(g.generate("match_delete").value(), "MATCH (n:" + expected + ") DETACH DELETE n");
  }
}

TEST(Generator, PropertyMaps) {
  Schema one;
  one.nodes["L"] = {"p"};
  Schema five;
  five.nodes["L"] = {"a", "b", "c", "d", "e"};
  for (std::uint64_t seed = 0; seed < 100; ++seed) {
    CypherGenerator g1 = make(one, seed);
    // With one property the map holds exactly that entry, so no comma appears.
    const std::string q1 = g1.generate("create").value();
    ASSERT_EQ(q1.rfind("CREATE (n:L {p: ", 0), 0u) << q1;
    ASSERT_EQ(q1.find(','), std::string::npos) << q1;

    CypherGenerator g5 = make(five, seed);
    const std::string q5 = g5.generate("merge").value();
    // Replay: label, k, Floyd's indices, then one value per entry.
    Random r = Random::from_seed(seed);
    r.draw_index(1);
    // A count of 3 from 1 gives k in 1 to 3, so a map never holds all five properties.
    const std::uint64_t k = r.draw_range32(1, 3);
    std::array<std::uint64_t, 3> idx{};
    // The property names are the single letters a to e in sorted order, so index i is the letter
    // 'a' + i.
    r.draw_distinct(5, std::span<std::uint64_t>(idx.data(), k));
    std::string prefix = "MERGE (n:L {";
    for (std::uint64_t i = 0; i < k; ++i) {
      ASSERT_NE(q5.find(std::string(1, static_cast<char>('a' + idx[i])) + ": "), std::string::npos)
          << q5;
    }
    // The first written entry is idx[0]: entries keep the order of the draw, not the order of the
    // names.
    ASSERT_EQ(q5.rfind(prefix + static_cast<char>('a' + idx[0]) + ": ", 0), 0u) << q5;
  }
}

// Seed 99 and 400 rounds; each round generates a WHERE query and then a create query from the same
// generator.
TEST(Generator, ValuePools) {
  // WHERE values are strings or parameters only; map values take all four kinds.
  Schema s;
  s.nodes["L"] = {"p"};
  CypherGenerator g = make(s, 99);
  bool saw_int = false, saw_bool = false, saw_str = false, saw_param = false;
  for (int i = 0; i < 400; ++i) {
    const std::string w = g.generate("match_where_return").value();
    const auto eq = w.find(" = ");
    ASSERT_NE(eq, std::string::npos);
    // The first character after " = " tells which kind of value was drawn: a quote for a string, $
    // for a parameter.
    const char c = w[eq + 3];
    ASSERT_TRUE(c == '"' || c == '$') << w;
    ASSERT_EQ(w.find("$limit"), std::string::npos) << w;
    ASSERT_EQ(w.find("hello"), std::string::npos) << w;
    const std::string m = g.generate("create").value();
    // The character after "p: " classifies a map value: a quote, $, t or f for true and false, or
    // a digit from 1 to 9.
    const char v = m[m.find("p: ") + 3];
    saw_str |= v == '"';
    saw_param |= v == '$';
    saw_bool |= v == 't' || v == 'f';
    saw_int |= v >= '1' && v <= '9';
  }
  // Over 400 maps every kind must appear at least once, so a pool that loses a kind fails here.
  EXPECT_TRUE(saw_int && saw_bool && saw_str && saw_param);
}

TEST(Generator, SameSeedSameSequence) {
  CypherGenerator a = make(movies(), 123), b = make(movies(), 123);
  for (int i = 0; i < 200; ++i) {
    // The kinds cycle through the table about 15 times, so both generators go through every kind's
    // draws in the same order.
    const std::string_view k = kQueryKinds[static_cast<std::size_t>(i) % kQueryKinds.size()];
    ASSERT_EQ(a.generate(k).value(), b.generate(k).value());
  }
  auto seeded = CypherGenerator::create(movies(), 123);
  ASSERT_TRUE(seeded.ok());
  // create with a seed gives the same starting state as from_seed.
  EXPECT_EQ(seeded->rng().state(), Random::from_seed(123).state());
  auto entropy = CypherGenerator::create(movies(), std::nullopt);
  ASSERT_TRUE(entropy.ok());
  // Without a seed the state is unknown, so only the schema is checked.
  EXPECT_EQ(entropy->schema(), movies());
}

// written_name leaves plain identifiers bare and puts everything else between backticks: keywords
// in any case, the empty name, leading digits, blanks, punctuation and non-ASCII bytes.
TEST(Names, WrittenForms) {
  struct Case {
    std::string_view name, written;
  };
  const Case cases[] = {
      {"name", "name"},          {"_", "_"},
      {"_1", "_1"},              {"Person2", "Person2"},
      {"count", "`count`"},      {"Match", "`Match`"},
      {"IN", "`IN`"},            {"do", "`do`"},
      {"for", "`for`"},          {"foreach", "`foreach`"},
      {"desc", "`desc`"},        {"null", "`null`"},
      {"True", "`True`"},        {"yield", "`yield`"},
      // Reserved words shadowed by an earlier, shorter word are free names.
      {"order", "order"},        {"ORDER", "ORDER"},
      {"asc", "asc"},            {"ascending", "ascending"},
      {"descending", "descending"}, {"ends", "ends"},
      // A reserved word that only starts the name does not reserve it.
      {"matches", "matches"},    {"done", "done"},
      {"nullable", "nullable"},  {"inner", "inner"},
      {"collect", "collect"},    {"order_id", "order_id"},
      {"", "``"},                {"first name", "`first name`"},
      {"1abc", "`1abc`"},        {"x-y", "`x-y`"},
      {"a.b", "`a.b`"},          {"\xC3\x84", "`\xC3\x84`"},
      {"tab\there", "`tab\there`"}, {"we`ird", "we`ird"},
      {"`", "`"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(written_name(c.name), c.written) << c.name;
    // A name counts as plain only when it is written unchanged and contains no backtick, so
    // "we`ird" and "`" are not plain even though they come out unchanged.
    EXPECT_EQ(is_plain_name(c.name), c.name == c.written && c.name.find('`') == std::string::npos)
        << c.name;
  }
}

// One generator with seed 3 through every kind twice, pinned: names that are
// not plain identifiers come out between backticks, plain names as they are.
TEST(Generator, AwkwardNamesAreBackticked) {
  // The empty label appears as `` and the empty property as n.``, while Person and name stay bare
  // next to them.
  const Texts expected = {
      "MATCH (n:``) RETURN n",
      "MATCH (n:`my label`) RETURN n",
      "MATCH (n:Person) WHERE n.name = $id RETURN n.name",
      "MATCH (n:``) WHERE n.ok = $id RETURN n.ok",
      "CREATE (n:`` {ok: $limit}) RETURN n",
      "CREATE (n:Person {name: \"Alice\"}) RETURN n",
      "MERGE (n:`my label` {``: \"Bob\", `x-y`: $id}) RETURN n",
      "MERGE (n:Person {name: \"Bob\"}) RETURN n",
      "MATCH (n:``) RETURN count(n.ok) AS result",
      "MATCH (n:`my label`) RETURN count(n.`x-y`) AS result",
      "OPTIONAL MATCH (a:`Match`)-[r:`HAS SPACE`]->(b:`my label`) RETURN a, r, b",
      "MATCH (a:`Match`)-[r:`HAS SPACE`]->(b:`my label`) RETURN a, r, b",
      "MATCH (a:``),(b:Person) CREATE (a)-[r:`IN`]->(b) RETURN r",
      "MATCH (a:``),(b:Person) CREATE (a)-[r:`IN`]->(b) RETURN r",
      "MATCH (n:Person) SET n.name = $value RETURN n",
      "MATCH (n:Person) SET n.name = $name RETURN n",
      "MATCH (n:``) DETACH DELETE n",
      "MATCH (n:``) DETACH DELETE n",
      "MATCH (n:`my label`) WITH n.`` AS val RETURN count(*)",
      "MATCH (n:`my label`) WITH n.`` AS val RETURN count(*)",
      "MATCH (n:``) RETURN DISTINCT n.ok LIMIT 37",
      "MATCH (n:``) RETURN DISTINCT n.ok LIMIT 41",
      "MATCH (n:`my label`) RETURN n ORDER BY n.``",
      "MATCH (n:`Match`) RETURN n ORDER BY n.`first name` DESC LIMIT 37",
      "MATCH (n:Person) UNWIND n.name AS item RETURN item",
      "MATCH (n:`my label`) UNWIND n.`` AS item RETURN item",
  };
  // Seed 3, with one generator shared by all kinds, so later lines depend on the draws of earlier
  // ones.
  CypherGenerator g = make(awkward(), 3);
  Texts got;
  for (std::string_view k : kQueryKinds) {
    for (std::string& q : run(g, k, 2)) got.push_back(std::move(q));
  }
  EXPECT_EQ(got, expected);
}
