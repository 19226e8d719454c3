// Generated queries parse, whatever names the schema holds, and validate
// without errors against their own schema, names that need backticks included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generator/cypher_generator.h"
#include "grammar/cypher_parser.h"
#include "validator/tovrel.h"

using tovrel::RelationshipDef;
using tovrel::Schema;
using tovrel::generator::CypherGenerator;
using tovrel::generator::kQueryKinds;
using tovrel::generator::Random;
using tovrel::parser::CypherParser;
using tovrel::parser::Rule;

namespace {

// A schema to feed the generator, with a name used in failure messages.
struct Shape {
  const char* name;
  Schema schema;
  // Every endpoint label declared and at least one label. Names that need
  // backticks validate too: the quoted name is the text between them.
  bool validates;
};

std::vector<Shape> shapes() {
  std::vector<Shape> out;
  {
    Schema s;
    s.nodes["Person"] = {"name", "age", "email", "born"};
    s.nodes["Movie"] = {"title", "released"};
    s.nodes["Genre"];
    s.relationships["ACTED_IN"] = RelationshipDef{"Person", "Movie", {"roles"}};
    s.relationships["IN_GENRE"] = RelationshipDef{"Movie", "Genre", {}};
    out.push_back({"movies", std::move(s), true});
  }
  // An empty schema makes the generator fall back to Node, a label the schema does not declare, so
  // it is only parsed.
  out.push_back({"empty", Schema{}, false});
  {
    Schema s;
    s.nodes["A"];
    s.nodes["B"] = {"x"};
    out.push_back({"labels only", std::move(s), true});
  }
  {
    Schema s;
    s.relationships["R"] = RelationshipDef{"X", "Y", {}};
    // X and Y are endpoints but not declared labels, so this schema is also kept out of
    // validation.
    out.push_back({"relationships only", std::move(s), false});
  }
  {
    Schema s;
    s.nodes["Match"] = {"count", "first name", "order", "desc", "nullable"};
    s.nodes["my label"] = {"x-y", "", "ok"};
    s.nodes[""] = {"ok"};
    // Labels and properties made of non-ASCII bytes, which written_name always puts between
    // backticks.
    s.nodes["\xC3\x84"] = {"\xC3\x9F", "1st"};
    // A label that is a clause keyword, with a property that is one too.
    s.nodes["return"] = {"WHERE"};
    s.relationships["HAS SPACE"] = RelationshipDef{"Match", "my label", {}};
    s.relationships["IN"] = RelationshipDef{"", "return", {}};
    s.relationships["a.b"] = RelationshipDef{"\xC3\x84", "\xC3\x84", {}};
    out.push_back({"awkward names", std::move(s), true});
  }
  return out;
}

}  // namespace

// Every shape is parsed, including those that are not validated, with three seeds and 40 queries
// per kind.
TEST(GeneratedQueries, Parse) {
  for (const Shape& shape : shapes()) {
    for (std::uint64_t seed : {0ULL, 1ULL, 17ULL}) {
      CypherGenerator g(shape.schema, Random::from_seed(seed));
      for (std::string_view kind : kQueryKinds) {
        for (int i = 0; i < 40; ++i) {
          const std::string q = g.generate(kind).value();
          // Parsing from the top rule, so the whole query text must match.
          auto tree = CypherParser::parse(Rule::cypher, q);
          ASSERT_TRUE(tree.ok()) << shape.name << ": " << q << "\n" << tree.error().display();
        }
      }
    }
  }
}

// The written forms matter: the same queries with the names left bare do not
// parse.
TEST(GeneratedQueries, BareAwkwardNamesWouldNotParse) {
  // Each bare query fails at a name that is a keyword, contains a blank, or is empty.
  for (std::string_view q : {"MATCH (n:Match) RETURN n", "MATCH (n:my label) RETURN n",
                             "MATCH (n:) RETURN n", "MATCH (n:L) RETURN count(n.count) AS result",
                             "MATCH (n:L) RETURN DISTINCT n.first name"}) {
    EXPECT_FALSE(CypherParser::parse(Rule::cypher, q).ok()) << q;
  }
  for (std::string_view q : {"MATCH (n:`Match`) RETURN n", "MATCH (n:`my label`) RETURN n",
                             "MATCH (n:``) RETURN n",
                             "MATCH (n:L) RETURN count(n.`count`) AS result"}) {
    EXPECT_TRUE(CypherParser::parse(Rule::cypher, q).ok()) << q;
  }
}

TEST(GeneratedQueries, ValidateWithoutErrors) {
  for (const Shape& shape : shapes()) {
    if (!shape.validates) continue;
    // One validator per schema, and the generator uses that same schema, so every name a query
    // uses is declared.
    const tovrel::validator::Tovrel validator(shape.schema);
    CypherGenerator g(shape.schema, Random::from_seed(5));
    for (std::string_view kind : kQueryKinds) {
      for (int i = 0; i < 40; ++i) {
        const std::string q = g.generate(kind).value();
        const auto result = validator.validate(q);
        std::string errors;
        // All messages are joined so that one failure shows every error for that query.
        for (const auto& e : result.errors()) errors += "\n  " + e;
        ASSERT_TRUE(result.errors().empty()) << shape.name << ": " << q << errors;
      }
    }
  }
}
