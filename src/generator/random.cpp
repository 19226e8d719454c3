// The xoshiro256++ source, its seeding from a number or the OS, and its draws.
#include "random.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <system_error>

namespace tovrel::generator {

namespace {

// Holds the 64-by-64-bit products in draw_below64, whose upper word is the drawn value.
__extension__ typedef unsigned __int128 u128;

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ULL;

std::string os_error_text(int err) { return std::system_category().message(err); }

}  // namespace

// Word i is the SplitMix64 output for seed + i * kGolden, wrapping modulo 2^64, so equal seeds
// give equal states.
Random Random::from_seed(std::uint64_t seed) {
  State s{};
  for (std::uint64_t i = 1; i <= 4; ++i) {
    std::uint64_t z = seed + i * kGolden;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z = z ^ (z >> 31);
    s[i - 1] = z;
  }
  return Random(s);
}

Random Random::from_bytes(std::span<const unsigned char, 32> bytes) {
  State s{};
  for (std::size_t w = 0; w < 4; ++w) {
    std::uint64_t v = 0;
    // Byte order is fixed by the shifts, not by the host: bytes 01 02 followed by zeros give s[0]
    // = 0x0201.
    for (std::size_t b = 0; b < 8; ++b) v |= std::uint64_t{bytes[w * 8 + b]} << (8 * b);
    s[w] = v;
  }
  if ((s[0] | s[1] | s[2] | s[3]) == 0) return from_seed(0);
  return Random(s);
}

Result<Random, SeedError> Random::from_entropy() {
  std::array<unsigned char, 32> bytes{};
  if (auto filled = fill_entropy(bytes); !filled) {
    return SeedError{"seeding the random generator from the operating system failed: " +
                     filled.error()};
  }
  return from_bytes(bytes);
}

std::uint64_t Random::draw_u64() {
  // The output is taken from the state before the update. Each xor below reads words that earlier
  // xors changed, so reordering them changes every later draw.
  const std::uint64_t result = std::rotl(s_[0] + s_[3], 23) + s_[0];
  const std::uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = std::rotl(s_[3], 45);
  return result;
}

// hi is floor(x * count / 2^32). When lo exceeds 2^32 - count, the scaled part of a second word
// may carry into hi. Example: count 3 and x = 2^31 give hi 1 and lo 2^31, so there is no second
// draw and the result is low + 1.
std::uint64_t Random::draw_range32(std::uint64_t low, std::uint64_t count) {
  constexpr std::uint64_t kTwo32 = std::uint64_t{1} << 32;
  const std::uint64_t m = std::uint64_t{draw_u32()} * count;
  std::uint64_t hi = m >> 32;
  const std::uint64_t lo = m & (kTwo32 - 1);
  if (lo > kTwo32 - count) {
    const std::uint64_t h2 = (std::uint64_t{draw_u32()} * count) >> 32;
    if (lo + h2 >= kTwo32) hi += 1;
  }
  return low + hi;
}

std::uint64_t Random::draw_below64(std::uint64_t count) {
  const u128 m = u128{draw_u64()} * count;
  std::uint64_t hi = static_cast<std::uint64_t>(m >> 64);
  const std::uint64_t lo = static_cast<std::uint64_t>(m);
  if (count == 0) return lo;  // the full 64-bit range: the word itself
  if (lo > 0 - count) {
    const std::uint64_t h2 = static_cast<std::uint64_t>((u128{draw_u64()} * count) >> 64);
    if (lo + h2 < lo) hi += 1;  // the sum reached 2^64
  }
  return hi;
}

std::int64_t Random::draw_range64(std::int64_t low, std::int64_t high) {
  const std::uint64_t ulow = static_cast<std::uint64_t>(low);
  // Unsigned arithmetic keeps spans that cross zero exact: low -2 and high 1 give count 4, and
  // ulow + k wraps back into -2..1.
  const std::uint64_t count = static_cast<std::uint64_t>(high) - ulow + 1;
  return static_cast<std::int64_t>(ulow + draw_below64(count));
}

std::uint64_t Random::draw_index(std::uint64_t n) {
  // Moving this bound changes which words each seed's draws use.
  if (n < (std::uint64_t{1} << 32)) return draw_range32(0, n);
  return draw_below64(n);
}

// For j from n - k upward, t is drawn in [0, j]; if t was drawn before, its earlier slot takes j,
// so the set is Floyd's. Example with n 3 and k 2: [1], then t 1 again gives [2, 1].
void Random::draw_distinct(std::uint64_t n, std::span<std::uint64_t> out) {
  const std::uint64_t k = out.size();
  std::size_t len = 0;
  for (std::uint64_t j = n - k; j < n; ++j) {
    const std::uint64_t t = draw_range32(0, j + 1);
    auto filled = out.first(len);
    auto hit = std::find(filled.begin(), filled.end(), t);
    if (hit != filled.end()) *hit = j;
    out[len++] = t;
  }
}

Result<void, std::string> fill_from_device(const char* path, std::span<unsigned char> out) {
  int fd;
  do {
    // The open is retried while a signal interrupts it.
    fd = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::string(path) + ": " + os_error_text(errno);
  std::size_t filled = 0;
  Result<void, std::string> result;
  // Short reads loop, and every exit falls through to close(fd).
  while (filled < out.size()) {
    const ssize_t r = ::read(fd, out.data() + filled, out.size() - filled);
    if (r < 0) {
      if (errno == EINTR) continue;
      result = std::string(path) + ": " + os_error_text(errno);
      break;
    }
    if (r == 0) {
      result = std::string(path) + ": unexpected end of file";
      break;
    }
    filled += static_cast<std::size_t>(r);
  }
  ::close(fd);
  return result;
}

Result<void, std::string> fill_entropy(std::span<unsigned char> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
#ifdef SYS_getrandom
    const long r = ::syscall(SYS_getrandom, out.data() + filled, out.size() - filled, 0);
#else
    // Without the call number, the first pass goes straight to the device.
    errno = ENOSYS;
    const long r = -1;
#endif
    // On ENOSYS or EPERM, only the unfilled tail comes from the device; any other error ends the
    // fill.
    if (r < 0) {
      // errno is copied before os_error_text or the fallback can overwrite it.
      const int e = errno;
      if (e == EINTR) continue;
      // No such call on this kernel (or it is filtered out): use the device.
      if (e == ENOSYS || e == EPERM) return fill_from_device("/dev/urandom", out.subspan(filled));
      return "getrandom: " + os_error_text(e);
    }
    filled += static_cast<std::size_t>(r);
  }
  return {};
}

}  // namespace tovrel::generator
