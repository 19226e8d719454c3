#pragma once
// The generator's random source: xoshiro256++ with fixed sampling procedures.
//
// Every procedure here is part of the generator's reproducibility promise: the
// same seed must give the same draws on every machine, so the arithmetic of
// each one is fixed (no library distributions, whose algorithms vary).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "error.h"

namespace tovrel::generator {

// Seeding from the operating system failed; the text says why.
struct SeedError {
  std::string message;
};

class Random {
 public:
  using State = std::array<std::uint64_t, 4>;

  // The state the SplitMix64 sequence started at `seed` gives.
  static Random from_seed(std::uint64_t seed);
  // Four little-endian words; the all-zero state is replaced by the state of
  // seed 0 (xoshiro never leaves the all-zero state).
  static Random from_bytes(std::span<const unsigned char, 32> bytes);
  // 32 bytes of operating-system entropy.
  static Result<Random, SeedError> from_entropy();

  const State& state() const { return s_; }

  std::uint64_t draw_u64();
  std::uint32_t draw_u32() { return static_cast<std::uint32_t>(draw_u64() >> 32); }
  // In [low, low + count), 1 <= count <= 2^32, sampled from 32-bit words.
  std::uint64_t draw_range32(std::uint64_t low, std::uint64_t count);
  // In [low, high], sampled from 64-bit words.
  std::int64_t draw_range64(std::int64_t low, std::int64_t high);
  // In [0, n), n >= 1.
  std::uint64_t draw_index(std::uint64_t n);
  // out.size() distinct indices in [0, n) (Floyd's sampling, in draw order);
  // out.size() <= n < 2^32.
  void draw_distinct(std::uint64_t n, std::span<std::uint64_t> out);

  // Bernoulli draws on one word.
  bool draw_quarter() { return draw_u64() < (std::uint64_t{1} << 62); }
  bool draw_top_bit() { return (draw_u64() >> 63) != 0; }

 private:
  explicit Random(const State& s) : s_(s) {}
  // Uniform in [0, count) from 64-bit words; count 0 stands for 2^64.
  std::uint64_t draw_below64(std::uint64_t count);

  State s_;
};

// Fills `out` from the kernel's random-bytes call, or from the random device
// where that call does not exist. An error text on failure.
Result<void, std::string> fill_entropy(std::span<unsigned char> out);
// Fills `out` by reading the file at `path` (the random device). An error
// text on failure, including a file that ends too soon.
Result<void, std::string> fill_from_device(const char* path, std::span<unsigned char> out);

}  // namespace tovrel::generator
