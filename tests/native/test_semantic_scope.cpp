// The validator's scope: binding, rollback, quoted names and shadowing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "validator/semantic/scope.h"

using tovrel::ast::Name;
using tovrel::validator::Scope;
using SV = std::vector<std::string_view>;

namespace {
SV names_of(const Scope& s, std::string_view var) {
  const Scope::Entry* e = s.find(var);
  return e ? SV(e->names.begin(), e->names.end()) : SV{"<unbound>"};
}
}  // namespace

TEST(Scope, BindingRules) {
  std::vector<Name> aa = {{"A", {}}, {"A", {}}}, ab = {{"A", {}}, {"B", {}}}, c = {{"C", {}}};
  Scope s;
  s.bind_names("n", aa);
  EXPECT_EQ(names_of(s, "n"), (SV{"A", "A"}));  // first binding keeps duplicates
  s.bind_names("n", ab);
  EXPECT_EQ(names_of(s, "n"), (SV{"A", "A", "B"}));  // later ones append only new names
  s.bind_names("m", {});
  EXPECT_EQ(names_of(s, "m"), SV{});
  s.bind_plain("n");
  EXPECT_EQ(names_of(s, "n"), SV{});  // plain binding drops the labels
  s.bind_names("n", c);
  EXPECT_FALSE(s.bind_local("n"));
  EXPECT_EQ(names_of(s, "n"), (SV{"C"}));  // a local over a bound name leaves it alone
  EXPECT_TRUE(s.bind_local("x"));
  s.erase("x");
  EXPECT_FALSE(s.contains("x"));
  EXPECT_TRUE(s.contains("n"));
  EXPECT_TRUE(s.contains("m"));
  EXPECT_FALSE(s.contains("N"));  // byte for byte
}

TEST(Scope, LargeScopesStayConsistentAcrossTheIndexThreshold) {
  // Names must outlive the scope: they are views.
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) names.push_back("v" + std::to_string(i));
  std::vector<Name> label = {{"L", {}}};
  Scope s;
  for (int i = 0; i < 200; ++i) s.bind_names(names[i], label);
  EXPECT_EQ(s.size(), 200u);
  for (int i = 0; i < 200; i += 2) s.erase(names[i]);
  EXPECT_EQ(s.size(), 100u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(s.contains(names[i]), i % 2 == 1) << i;
  Scope copy = s;
  for (int i = 1; i < 200; i += 2) copy.erase(names[i]);
  EXPECT_EQ(copy.size(), 0u);
  EXPECT_EQ(s.size(), 100u);
  for (int i = 1; i < 200; i += 2) EXPECT_EQ(names_of(s, names[i]), (SV{"L"}));
  s.clear();
  EXPECT_FALSE(s.contains(names[1]));
  s.bind_plain(names[3]);
  EXPECT_TRUE(s.contains(names[3]));
}

namespace {
// A comparable picture of a scope: "name:labels" sorted.
std::vector<std::string> picture(const Scope& s) {
  std::vector<std::string> out;
  for (const auto& e : s.entries()) {
    std::string line(e.name);
    line += ':';
    for (auto n : e.names) {
      line += n;
      line += ',';
    }
    out.push_back(line);
  }
  std::sort(out.begin(), out.end());
  return out;
}
}  // namespace

TEST(Scope, RollbackRestoresEveryKindOfChange) {
  std::vector<std::string> names;
  for (int i = 0; i < 60; ++i) names.push_back("v" + std::to_string(i));
  std::vector<Name> a = {{"A", {}}}, b = {{"B", {}}};
  for (int start : {3, 30}) {  // below and above the hash index threshold
    Scope s;
    for (int i = 0; i < start; ++i) s.bind_names(names[i], a);
    const auto before = picture(s);

    const std::size_t outer = s.checkpoint();
    s.bind_names(names[0], b);      // appended label
    s.bind_plain(names[1]);         // labels dropped
    s.erase(names[2]);              // unbound
    s.bind_local(names[50]);        // added
    const std::size_t inner = s.checkpoint();
    Scope other;
    other.bind_names(names[55], b);
    s.replace(std::move(other));    // whole scope replaced
    EXPECT_TRUE(s.contains(names[55]));
    EXPECT_FALSE(s.contains(names[0]));
    s.bind_names(names[56], a);
    s.rollback(inner);
    EXPECT_FALSE(s.contains(names[55]));
    EXPECT_FALSE(s.contains(names[2]));
    EXPECT_EQ(names_of(s, names[0]), (SV{"A", "B"}));
    // A released checkpoint keeps its changes for the enclosing one to undo.
    const std::size_t kept = s.checkpoint();
    s.bind_names(names[57], b);
    s.release(kept);
    EXPECT_TRUE(s.contains(names[57]));
    s.rollback(outer);
    EXPECT_EQ(picture(s), before) << start;
    for (int i = 0; i < start; ++i) EXPECT_TRUE(s.contains(names[i])) << i;
  }
}

TEST(Scope, QuotedNamesAreTheTextBetweenTheBackticks) {
  std::vector<Name> labels = {{"`Person`", {}}, {"Movie", {}}};
  Scope s;
  s.bind_names("`p`", labels);
  EXPECT_TRUE(s.contains("p"));
  EXPECT_EQ(names_of(s, "`p`"), (SV{"Person", "Movie"}));
  std::vector<Name> again = {{"Person", {}}, {"`Movie`", {}}, {"`Genre`", {}}};
  s.bind_names("p", again);
  EXPECT_EQ(names_of(s, "p"), (SV{"Person", "Movie", "Genre"}));
  EXPECT_EQ(s.size(), 1u);
  // A lone backtick or an empty pair is a name of its own.
  s.bind_plain("``");
  EXPECT_TRUE(s.contains(""));
  EXPECT_FALSE(s.contains("`"));
  s.erase("`p`");
  EXPECT_FALSE(s.contains("p"));
}

TEST(Scope, ShadowingHidesTheLabelsUntilItEnds) {
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back("v" + std::to_string(i));
  std::vector<Name> a = {{"A", {}}};
  for (int count : {3, 30}) {  // below and above the hash index threshold
    Scope s;
    for (int i = 0; i < count; ++i) s.bind_names(names[i], a);
    const auto before = picture(s);
    const std::size_t mark = s.checkpoint();
    Scope::Shadowed outer = s.shadow(names[1]);
    EXPECT_EQ(names_of(s, names[1]), SV{});
    Scope::Shadowed fresh = s.shadow(names[35]);
    EXPECT_TRUE(s.contains(names[35]));
    // Changes inside are undone by a checkpoint of their own.
    const std::size_t inner = s.checkpoint();
    s.erase(names[0]);
    s.bind_names(names[1], a);
    s.rollback(inner);
    EXPECT_EQ(names_of(s, names[1]), SV{});
    s.unshadow(std::move(fresh));
    s.unshadow(std::move(outer));
    EXPECT_FALSE(s.contains(names[35]));
    EXPECT_EQ(picture(s), before) << count;
    // Nothing of the shadowing is left for the outer checkpoint to undo.
    s.rollback(mark);
    EXPECT_EQ(picture(s), before) << count;
  }
}
