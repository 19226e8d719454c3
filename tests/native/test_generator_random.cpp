// The generator's random source: seeding, xoshiro outputs and each draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <set>
#include <vector>

#include "generator/random.h"

using tovrel::generator::fill_entropy;
using tovrel::generator::fill_from_device;
using tovrel::generator::Random;
using State = Random::State;

namespace {

// Packs each word into 8 bytes, lowest byte first, so from_bytes gives back exactly these words
// (the bytes test below shows this order).
Random from_words(const State& w) {
  std::array<unsigned char, 32> bytes{};
  for (int i = 0; i < 4; ++i) {
    for (int b = 0; b < 8; ++b) bytes[i * 8 + b] = static_cast<unsigned char>(w[i] >> (8 * b));
  }
  return Random::from_bytes(bytes);
}

// The state from seed 0; the bytes test below also expects it when all 32 bytes are zero.
constexpr State kSeedZero = {0xe220a8397b1dcdafULL, 0x6e789e6aa1b965f4ULL, 0x06c45d188009454fULL,
                             0xf88bb8a8724c81ecULL};

// s3 chosen so that, with s0 = 0, the first output word is exactly `word`.
constexpr std::uint64_t first_output_is(std::uint64_t word) { return std::rotr(word, 23); }

}  // namespace

TEST(Random, SeedExpansion) {
  // Besides the states, these values pin how a seed expands into four words.
  EXPECT_EQ(Random::from_seed(0).state(), kSeedZero);
  EXPECT_EQ(Random::from_seed(7).state(),
            (State{0x63cbe1e459320dd7ULL, 0x044c3cd7f43c661cULL, 0xe6984080bab12a02ULL,
                   0x953aeb70673e29cbULL}));
  // x + i * g wraps around 2^64.
  EXPECT_EQ(Random::from_seed(UINT64_MAX).state(),
            (State{0xe4d971771b652c20ULL, 0xe99ff867dbf682c9ULL, 0x382ff84cb27281e9ULL,
                   0x6d1db36ccba982d2ULL}));
}

TEST(Random, BytesAreLittleEndianWordsAndZeroIsReplaced) {
  std::array<unsigned char, 32> bytes{};
  EXPECT_EQ(Random::from_bytes(bytes).state(), kSeedZero);
  for (int i = 0; i < 32; ++i) bytes[i] = static_cast<unsigned char>(i + 1);
  const State s = Random::from_bytes(bytes).state();
  // Byte 0 is the lowest byte of s[0] and byte 31 the highest of s[3].
  EXPECT_EQ(s[0], 0x0807060504030201ULL);
  EXPECT_EQ(s[3], 0x201f1e1d1c1b1a19ULL);
  // A single set bit is not the all-zero state.
  std::array<unsigned char, 32> one{};
  one[31] = 0x80;
  EXPECT_EQ(Random::from_bytes(one).state(), (State{0, 0, 0, 0x8000000000000000ULL}));
}

TEST(Random, XoshiroOutputs) {
  // The published first outputs of xoshiro256++ from the state 1, 2, 3, 4.
  Random r = from_words({1, 2, 3, 4});
  const std::vector<std::uint64_t> expected = {41943041ULL, 58720359ULL, 3588806011781223ULL,
                                               3591011842654386ULL};
  for (std::uint64_t e : expected) EXPECT_EQ(r.draw_u64(), e);
  Random h = from_words({1, 2, 3, 4});
  // draw_u32 returns the upper 32 bits of the same first word that draw_u64 would return.
  EXPECT_EQ(h.draw_u32(), 41943041ULL >> 32);
}

TEST(Random, Range32CorrectionStep) {
  // First word's upper half is 0x55555555: times 3 it is 2^32 - 1, whose low
  // half exceeds 2^32 - 3, so a second word decides the carry.
  const std::uint64_t s3 = first_output_is(0x5555555500000000ULL);
  struct Case {
    std::uint64_t s1;
    std::uint64_t expected;
  };
  // s1 changes only the second output word, so it alone decides between 0 and 1.
  for (const Case& c : {Case{1ULL << 40, 1}, Case{0xfedcba9876543210ULL, 0}}) {
    Random r = from_words({0, c.s1, 0, s3});
    Random words = r;
    EXPECT_EQ(r.draw_range32(0, 3), c.expected) << c.s1;
    words.draw_u64();
    words.draw_u64();
    // The copy draws two raw words; equal states prove that the correction step used a second
    // word.
    EXPECT_EQ(r.state(), words.state()) << "two words consumed";
  }
  Random low = from_words({0, 1ULL << 40, 0, s3});
  // The same state with low 10 gives 11: low is an offset added after the count has been applied.
  EXPECT_EQ(low.draw_range32(10, 3), 11u);
}

TEST(Random, Range32PowerOfTwoTakesTopBits) {
  for (std::uint64_t seed : {0ULL, 1ULL, 7ULL, 99ULL, 123456789ULL}) {
    Random r = Random::from_seed(seed);
    Random words = r;
    const std::uint64_t w = words.draw_u64();
    // A count of 4 is 2 to the power 2, so the result is the word's top two bits and only one word
    // is used.
    EXPECT_EQ(r.draw_range32(0, 4), w >> 62);
    EXPECT_EQ(r.state(), words.state());
  }
  // A count of 2^32 returns the upper half itself.
  Random r = Random::from_seed(3), words = Random::from_seed(3);
  EXPECT_EQ(r.draw_range32(0, 1ULL << 32), words.draw_u64() >> 32);
}

TEST(Random, Range64CorrectionStep) {
  // 50 times this word is 2^64 - 16, above 2^64 - 50: the second word decides.
  const std::uint64_t s3 = first_output_is(368934881474191032ULL);
  struct Case {
    std::uint64_t s1;
    std::int64_t expected;
  };
  // The high product is 0, so the result is 1 plus a carry the second word decides: 1 << 40 gives
  // none, 1 << 50 gives one.
  for (const Case& c : {Case{1ULL << 40, 1}, Case{1ULL << 50, 2}}) {
    Random r = from_words({0, c.s1, 0, s3});
    Random words = r;
    EXPECT_EQ(r.draw_range64(1, 50), c.expected);
    words.draw_u64();
    words.draw_u64();
    EXPECT_EQ(r.state(), words.state());
  }
}

// Checks bounds on both draws, and that all 50 values turn up over 2000 draws.
TEST(Random, RangesStayInBounds) {
  Random r = Random::from_seed(11);
  std::set<std::int64_t> seen;
  for (int i = 0; i < 2000; ++i) {
    const std::int64_t v = r.draw_range64(1, 50);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 50);
    seen.insert(v);
    const std::uint64_t w = r.draw_range32(2, 3);
    ASSERT_GE(w, 2u);
    ASSERT_LE(w, 4u);
  }
  EXPECT_EQ(seen.size(), 50u);
  // A range with one value returns it, negative bounds included.
  EXPECT_EQ(r.draw_range64(-5, -5), -5);
}

TEST(Random, IndexAbove32BitsUsesWideMethod) {
  const std::uint64_t n = (1ULL << 40) + 3;
  Random r = Random::from_seed(5), wide = Random::from_seed(5);
  // A count above 32 bits goes through draw_range64 over [0, n - 1].
  EXPECT_EQ(r.draw_index(n), static_cast<std::uint64_t>(wide.draw_range64(0, n - 1)));
  Random small = Random::from_seed(5), narrow = Random::from_seed(5);
  // A small count uses draw_range32 with count n.
  EXPECT_EQ(small.draw_index(7), narrow.draw_range32(0, 7));
}

TEST(Random, DistinctFollowsFloyd) {
  for (std::uint64_t seed = 0; seed < 200; ++seed) {
    Random r = Random::from_seed(seed);
    std::array<std::uint64_t, 3> out{};
    // Choosing 3 of 3 must give a permutation of 0, 1 and 2 whatever the seed.
    r.draw_distinct(3, out);
    std::array<std::uint64_t, 3> sorted = out;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted, (std::array<std::uint64_t, 3>{0, 1, 2})) << seed;
  }
  // One of five is one draw over [0, 5).
  Random a = Random::from_seed(9), b = Random::from_seed(9);
  std::array<std::uint64_t, 1> one{};
  a.draw_distinct(5, one);
  EXPECT_EQ(one[0], b.draw_range32(0, 5));
  EXPECT_EQ(a.state(), b.state());
  // Two of five, replayed step by step: j = 3 then j = 4.
  for (std::uint64_t seed = 0; seed < 50; ++seed) {
    Random x = Random::from_seed(seed), y = Random::from_seed(seed);
    std::array<std::uint64_t, 2> got{};
    x.draw_distinct(5, got);
    // For j = 3 the draw is over [0, 3], a count of 4; for j = 4 it is over [0, 4], a count of 5.
    const std::uint64_t t0 = y.draw_range32(0, 4);
    const std::uint64_t t1 = y.draw_range32(0, 5);
    // On a collision j = 4 is taken instead; the expected pair puts 4 first, so the order of the
    // output is pinned as well as its values.
    const std::array<std::uint64_t, 2> want = t1 == t0 ? std::array<std::uint64_t, 2>{4, t1}
                                                       : std::array<std::uint64_t, 2>{t0, t1};
    ASSERT_EQ(got, want) << seed;
  }
}

TEST(Random, EntropySources) {
  std::array<unsigned char, 32> a{}, b{};
  EXPECT_TRUE(fill_entropy(a).ok());
  EXPECT_TRUE(fill_entropy(b).ok());
  // Two fills in a row must differ.
  EXPECT_NE(a, b);
  std::array<unsigned char, 64> dev{};
  EXPECT_TRUE(fill_from_device("/dev/urandom", dev).ok());
  EXPECT_NE(dev, (std::array<unsigned char, 64>{}));

  auto missing = fill_from_device("/nonexistent/random", dev);
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("/nonexistent/random"), std::string::npos);
  // /dev/null opens but gives no bytes, so the fill fails with an "end of file" error.
  auto empty = fill_from_device("/dev/null", dev);
  ASSERT_FALSE(empty.ok());
  EXPECT_NE(empty.error().find("end of file"), std::string::npos);

  auto r1 = Random::from_entropy();
  auto r2 = Random::from_entropy();
  ASSERT_TRUE(r1.ok());
  ASSERT_TRUE(r2.ok());
  // Two entropy-seeded generators must start from different states.
  EXPECT_NE(r1->state(), r2->state());
}
