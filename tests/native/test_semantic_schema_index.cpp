// The schema index answers every look-up as the schema's own maps do: for
// names that collide in other spaces (a label named like a type or a
// property), empty and long names, and schemas large enough to spread over
// many table slots.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "schema/schema.h"
#include "validator/semantic/bytes.h"
#include "validator/semantic/schema_index.h"
#include "validator/tovrel.h"

namespace {

using tovrel::Schema;
using tovrel::validator::SchemaIndex;

// Builds an index from the schema and requires every answer to match the schema's own accessors:
// both name lists in the same order, has_nodes, each probe as a label and as a type, and each
// probe again as a property key. Reusing the names as keys checks that one space's names never
// show up as another's properties.
void expect_same_answers(const Schema& schema, const std::vector<std::string>& probes) {
  const SchemaIndex index(schema);
  const auto labels = schema.node_labels();
  const auto types = schema.rel_types();
  EXPECT_EQ(std::vector(index.node_labels().begin(), index.node_labels().end()), labels);
  EXPECT_EQ(std::vector(index.rel_types().begin(), index.rel_types().end()), types);
  EXPECT_EQ(index.has_nodes(), !schema.nodes.empty());
  for (const std::string& name : probes) {
    const SchemaIndex::Owner* node = index.node(name);
    // ASSERT stops at the first mismatch, so a missing owner is never dereferenced below.
    ASSERT_EQ(node != nullptr, schema.has_node_label(name)) << name;
    if (node) {
      // Node owners carry no relationship pointer, while type owners must point at the schema's
      // own entry.
      EXPECT_EQ(node->rel, nullptr);
      const auto props = index.properties(*node);
      EXPECT_EQ(std::vector(props.begin(), props.end()), schema.node_properties(name)) << name;
      for (const std::string& key : probes) {
        EXPECT_EQ(index.has_property(*node, key), schema.nodes.at(name).contains(key))
            << name << "." << key;
      }
    }
    const SchemaIndex::Owner* rel = index.rel(name);
    ASSERT_EQ(rel != nullptr, schema.has_rel_type(name)) << name;
    if (rel) {
      EXPECT_EQ(rel->rel, schema.find_rel(name));
      const auto props = index.properties(*rel);
      EXPECT_EQ(std::vector(props.begin(), props.end()), schema.rel_properties(name)) << name;
      for (const std::string& key : probes) {
        EXPECT_EQ(index.has_property(*rel, key), schema.find_rel(name)->properties.contains(key))
            << name << "." << key;
      }
    }
  }
}

}  // namespace

TEST(SchemaIndex, NamesSharedAcrossLabelsTypesAndProperties) {
  Schema s;
  const std::string long_name = "a_label_name_well_past_eight_bytes";
  // Names are reused across spaces: "Person" is a label, its own property and a type, and "" is a
  // label, a property and an endpoint.
  s.nodes["Person"] = {"name", "Person", "KNOWS", ""};
  s.nodes["KNOWS"] = {"since"};
  s.nodes[""] = {"x"};
  s.nodes[long_name] = {long_name, long_name + "!", "n"};
  s.relationships["KNOWS"] = {"Person", "Person", {"since", "name"}};
  s.relationships["Person"] = {"KNOWS", "KNOWS", {}};
  s.relationships[long_name + "!"] = {"", long_name, {""}};
  // The 8- and 16-byte prefixes of the long name, and the string with an embedded NUL, must all
  // miss every look-up.
  const std::vector<std::string> probes = {
      "Person", "person", "Persons", "Perso", "KNOWS", "name", "since", "", "x", "n",
      long_name, long_name + "!", long_name.substr(0, 8), long_name.substr(0, 16),
      std::string("Pers\0n", 6), "\xC3\xA9"};
  expect_same_answers(s, probes);
  // With an empty schema every probe must miss and has_nodes must be false.
  expect_same_answers(Schema{}, probes);
}

TEST(SchemaIndex, LargeSchemaWithSimilarNames) {
  // Names that differ in one byte at every position and in length, so that
  // many share a hash prefix and the table runs long probe chains.
  Schema s;
  std::vector<std::string> probes;
  // Example for i = 25: two 'L's, position 25 % 2 = 1 set to 'z', then "1", giving "Lz1". The
  // letters encode i % 23 and the digits i / 23, so no two names are equal.
  for (int i = 0; i < 600; ++i) {
    std::string name(static_cast<std::size_t>(i % 23), 'L');
    if (!name.empty()) name[static_cast<std::size_t>(i) % name.size()] = static_cast<char>('a' + i % 26);
    name += std::to_string(i / 23);
    probes.push_back(name);
    if (i % 3 == 0) {
      s.relationships[name] = {"", "", {name, "p" + name}};
    } else {
      auto& props = s.nodes[name];
      // When i % 5 == 0 the label has no properties at all.
      for (int k = 0; k < i % 5; ++k) props.insert("p" + std::to_string(k) + name);
    }
  }
  probes.push_back("nope");
  // For i = 7 this is a property of a label, but it is neither a label nor a type itself, so both
  // look-ups must miss.
  probes.push_back("p0" + probes[7]);
  const SchemaIndex index(s);
  for (const std::string& name : probes) {
    ASSERT_EQ(index.node(name) != nullptr, s.has_node_label(name)) << name;
    ASSERT_EQ(index.rel(name) != nullptr, s.has_rel_type(name)) << name;
    if (const auto* o = index.node(name)) {
      for (const auto& p : s.nodes.at(name)) EXPECT_TRUE(index.has_property(*o, p)) << p;
      // Label properties all start with "p" and a digit, so a label's own name is never one of
      // them.
      EXPECT_FALSE(index.has_property(*o, name));
    }
    if (const auto* o = index.rel(name)) {
      // Types list their own name among their properties.
      EXPECT_TRUE(index.has_property(*o, name));
      EXPECT_TRUE(index.has_property(*o, "p" + name));
      EXPECT_FALSE(index.has_property(*o, "q" + name));
    }
  }
  // The full comparison tries every probe as a key for every probe, so it runs on the first 40
  // names only.
  expect_same_answers(s, {probes.begin(), probes.begin() + 40});
}

TEST(SchemaIndex, CopiedAndMovedValidatorsKeepTheirSchema) {
  using tovrel::validator::Tovrel;
  Schema s;
  s.nodes["Person"] = {"name"};
  const char* query = "MATCH (p:Persn) RETURN p.nme";
  Tovrel original(s);
  const auto expected = original.validate(query).errors();
  // Exactly one error is required, so the comparisons below check a non-empty result.
  ASSERT_EQ(expected.size(), 1u);
  Tovrel copy = original;
  Tovrel moved = std::move(original);
  // Assignment replaces a validator that was built from a different, empty schema.
  Tovrel assigned(Schema{});
  assigned = moved;
  // The moved-from original must still validate and report the same schema.
  for (const Tovrel* v : {&copy, &moved, &assigned, &original}) {
    EXPECT_EQ(v->validate(query).errors(), expected);
    EXPECT_EQ(v->schema(), s);
  }
}

TEST(SchemaIndex, ByteEqualitySeesADifferenceAtEveryPosition) {
  // Every length through the word-load cases and past them, with one byte
  // changed at each position in turn (and the top bit of a byte alone).
  for (std::size_t n = 0; n <= 40; ++n) {
    std::string a(n, 'x');
    for (std::size_t i = 0; i < n; ++i) a[i] = static_cast<char>('a' + i % 26);
    std::string b = a;
    // Equal inputs must compare equal, including n = 0.
    EXPECT_TRUE(tovrel::validator::bytes::same(a.data(), b.data(), n)) << n;
    for (std::size_t k = 0; k < n; ++k) {
      for (char flip : {'\x01', '\x80'}) {
        b = a;
        // XOR with 0x01 changes the low bit and 0x80 only the top bit, so 'a' (0x61) becomes 0x60
        // or 0xE1.
        b[k] = static_cast<char>(b[k] ^ flip);
        EXPECT_FALSE(tovrel::validator::bytes::same(a.data(), b.data(), n)) << n << " at " << k;
      }
    }
  }
}
