// The arena the syntax tree lives in: block sizes, requests of their own,
// growth in place, copied texts, and the scope that building needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>

#include "syntax/arena.h"
#include "parser/direct.h"
#include "parser/parse.h"
#include "support/tree_dump.h"

namespace tovrel::ast {
namespace {

std::uintptr_t addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

TEST(Arena, SmallRequestsShareBlocksThatDoubleUpToTheBound) {
  Arena a;
  EXPECT_EQ(a.bytes_reserved(), 0u);
  char* first = static_cast<char*>(a.allocate(16, 8));
  char* second = static_cast<char*>(a.allocate(16, 8));
  EXPECT_EQ(addr(second), addr(first) + 16);  // bumped, not a new block
  EXPECT_EQ(a.bytes_reserved(), kArenaFirstBlockBytes);
  // Fill many blocks with small requests: the blocks double and stop at the
  // bound, so the heap taken stays within twice what was asked plus a block.
  std::size_t asked = 32;
  while (asked < 8 * kArenaMaxBlockBytes) {
    a.allocate(64, 8);
    asked += 64;
  }
  EXPECT_LE(a.bytes_reserved(), 2 * asked + kArenaMaxBlockBytes);
  const std::size_t before = a.bytes_reserved();
  a.allocate(kArenaMaxBlockBytes / 4 - 8, 8);  // just within a shared block
  EXPECT_LE(a.bytes_reserved() - before, kArenaMaxBlockBytes);
}

TEST(Arena, LargeRequestsGetABlockOfTheirOwnAndLeaveTheCurrentOne) {
  Arena a;
  char* small = static_cast<char*>(a.allocate(8, 8));
  const std::size_t before = a.bytes_reserved();
  char* big = static_cast<char*>(a.allocate(kArenaFirstBlockBytes, 8));
  EXPECT_GE(a.bytes_reserved() - before, kArenaFirstBlockBytes);
  EXPECT_LT(a.bytes_reserved() - before, kArenaFirstBlockBytes + 256);  // sized to fit
  big[kArenaFirstBlockBytes - 1] = 'x';
  char* next = static_cast<char*>(a.allocate(8, 8));
  EXPECT_EQ(addr(next), addr(small) + 8);  // the current block goes on
  // A megabyte at once takes one block of about that size.
  Arena b;
  b.allocate(std::size_t{1} << 20, 8);
  EXPECT_LT(b.bytes_reserved(), (std::size_t{1} << 20) + 256);
}

TEST(Arena, AlignmentIsKept) {
  Arena a;
  for (std::size_t align : {1u, 2u, 4u, 8u, 16u}) {
    a.allocate(1, 1);
    EXPECT_EQ(addr(a.allocate(24, align)) % align, 0u) << align;
  }
}

TEST(Arena, ListsGrowInPlaceAtTheTopAndMoveElsewhere) {
  ScopedArena scope;
  List<std::uint64_t> grows;
  grows.push_back(1);
  const std::uint64_t* at = grows.data();
  for (std::uint64_t i = 2; i <= 64; ++i) grows.emplace_back(i);
  EXPECT_EQ(grows.data(), at);  // nothing else was allocated in between
  List<std::uint64_t> other;
  other.push_back(7);
  grows.push_back(65);  // no longer at the top: moved, contents kept
  EXPECT_NE(grows.data(), at);
  ASSERT_EQ(grows.size(), 65u);
  for (std::uint64_t i = 0; i < 65; ++i) EXPECT_EQ(grows[i], i + 1);
  EXPECT_EQ(other[0], 7u);
  EXPECT_THROW(grows.at(65), std::out_of_range);
}

TEST(Arena, TextsFromStringsAreCopiedAndViewsAreNot) {
  ScopedArena scope;
  std::string s = "a name longer than any small-string buffer";
  Text copied(s);
  std::string_view view(s);
  Text viewed(view);
  s.assign(s.size(), '#');
  EXPECT_EQ(copied, "a name longer than any small-string buffer");
  EXPECT_EQ(viewed.data(), s.data());
}

TEST(Arena, TreesViewTheirOwnCopyOfTheText) {
  // One text the direct reader takes and one too long for it, which the
  // grammar reads before the copy is made.
  std::string long_text = "MATCH (p:Person) WHERE p.name IN [";
  while (long_text.size() <= parser::kMaxDirectText) long_text += "'a longer name', ";
  long_text += "'x'] RETURN p.name AS `the name`";
  for (std::string text : {std::string("MATCH (p:Person) RETURN p.name AS `the name`"), long_text}) {
    auto q = parser::parse(text);
    ASSERT_TRUE(q.ok()) << text.size();
    EXPECT_EQ(q->text(), text);
    const std::string before = testing::TreeDump::of(*q);
    EXPECT_NE(before.find("the name"), std::string::npos);
    std::fill(text.begin(), text.end(), '#');
    EXPECT_EQ(testing::TreeDump::of(*q), before) << text.size();
    auto detailed = parser::parse_with_detail(long_text);
    ASSERT_TRUE(detailed.ok());
    EXPECT_NE(detailed->text().data(), long_text.data());
  }
}

TEST(Arena, ParsedQueriesOwnTheirTextAndArena) {
  std::string query = "MATCH (p:Person) RETURN p.name";
  auto q = parser::parse(query);
  ASSERT_TRUE(q.ok());
  EXPECT_EQ(q->text(), query);
  EXPECT_NE(q->text().data(), query.data());
  // Moving the result moves the root only; the nodes below stay where they are.
  auto clauses = [](const CypherQuery& t) {
    const auto& regular = std::get<CypherQuery::Regular>(t.node).query;
    return std::get<SingleQuery::SinglePart>(regular.first.node).query.reading_clauses.data();
  };
  const ReadingClause* before = clauses(q->tree());
  parser::ParsedQuery moved = std::move(q).value();
  EXPECT_EQ(clauses(moved.tree()), before);
  EXPECT_EQ(std::get<ReadingClause::Match>(before->node).pattern.parts[0].element.start.labels[0].text, "Person");
  EXPECT_GT(moved.arena_bytes(), 0u);
}

TEST(ArenaDeathTest, BuildingOutsideAnyScopeAborts) {
  EXPECT_DEATH(std::thread([] { Box<int> b(1); }).join(), "outside any arena scope");
}

}  // namespace
}  // namespace tovrel::ast
