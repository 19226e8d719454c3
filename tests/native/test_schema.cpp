// Schema lookups, name order and merge.
#include <gtest/gtest.h>

#include "schema/schema.h"

using tovrel::PropertySet;
using tovrel::RelationshipDef;
using tovrel::Schema;
using SV = std::vector<std::string_view>;

// Using operator[] on nodes inserts each label with an empty property set. Unsigned byte order
// puts uppercase before lowercase ('B' before 'a'), a prefix before its extensions ("Person"
// before "PersonDetail"), and non-ASCII bytes after all ASCII.
TEST(Schema, LabelsSortByUnsignedBytes) {
  Schema s;
  for (const char* l : {"b", "B", "a", "\xC3\x84", "PersonDetail", "Person"}) s.nodes[l];
  EXPECT_EQ(s.node_labels(), (SV{"B", "Person", "PersonDetail", "a", "b", "\xC3\x84"}));
}

// A label declared with no properties and an unknown label both give an empty property list. An
// unknown relationship type gives no endpoints, and a relationship's endpoints need not be
// declared nodes ("Ghost").
TEST(Schema, UnknownNamesGiveEmptyOrAbsent) {
  Schema s;
  s.nodes["Person"];
  s.relationships["KNOWS"] = RelationshipDef{"Person", "Ghost", {"since"}};
  EXPECT_TRUE(s.node_properties("Person").empty());
  EXPECT_TRUE(s.node_properties("Nope").empty());
  EXPECT_TRUE(s.rel_properties("NOPE").empty());
  EXPECT_FALSE(s.rel_src_tgt("NOPE").has_value());
  auto st = s.rel_src_tgt("KNOWS");
  ASSERT_TRUE(st.has_value());
  EXPECT_EQ(st->first, "Person");
  EXPECT_EQ(st->second, "Ghost");
}

// Merging unions the property sets of matching labels and types. For a shared relationship type,
// the endpoints of the receiver are kept and the argument's are dropped.
TEST(Schema, MergeUnionsAndKeepsReceiverEndpoints) {
  Schema a, b;
  a.nodes["Person"] = PropertySet{"name"};
  a.relationships["ACTED_IN"] = RelationshipDef{"Person", "Movie", {"role"}};
  b.nodes["Person"] = PropertySet{"age"};
  b.nodes["Movie"] = PropertySet{"title"};
  b.relationships["ACTED_IN"] = RelationshipDef{"Actor", "Film", {"year"}};

  Schema ab = a.merge(b);
  // Merged property lists come back sorted, not in insertion order.
  EXPECT_EQ(ab.node_properties("Person"), (SV{"age", "name"}));
  EXPECT_EQ(ab.node_properties("Movie"), (SV{"title"}));
  EXPECT_EQ(ab.relationships.at("ACTED_IN"), (RelationshipDef{"Person", "Movie", {"role", "year"}}));
  Schema ba = b.merge(a);
  EXPECT_EQ(ba.relationships.at("ACTED_IN"), (RelationshipDef{"Actor", "Film", {"role", "year"}}));
  EXPECT_EQ(a.nodes.at("Person"), PropertySet{"name"});  // operands unchanged
  // Merging a schema with itself returns an equal schema, and merging two empty schemas gives an
  // empty one.
  EXPECT_EQ(a.merge(a), a);
  EXPECT_EQ(Schema{}.merge(Schema{}), Schema{});
}
