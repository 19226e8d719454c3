// Heap allocations of validate: how many blocks one call asks for and how
// many bytes, per query, counted by replacing malloc and its kin in this
// binary (operator new and every container reach the heap through them).
//
//   bench_alloc --schema FILE --corpus FILE [--schema FILE --corpus FILE ...]
//       "key value" lines over corpora (test corpus format), each against the
//       JSON schema named before it: for every query and by the way validate
//       reads the text (direct reader, grammar, syntax error), the mean
//       number of allocations and of bytes asked for by one validate call,
//       and the same for reading alone (text to syntax tree); and the heap
//       a result keeps while it is held (its own block and all it owns, as
//       the allocator sizes the blocks)
//
// Each query is validated once before it is counted, so caches that fill on
// first use do not count. Only this thread allocates while counting.

#include <errno.h>
#include <malloc.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_common.h"
#include "corpus_sets.h"
#include "grammar/cypher_parser.h"
#include "parser/parse.h"
#include "reading_path.h"
#include "schema/schema.h"
#include "schema/schema_forms.h"
#include "validator/tovrel.h"

// A sanitizer that checks memory brings its own malloc, which this bench
// cannot replace.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TOVREL_BENCH_OWN_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define TOVREL_BENCH_OWN_MALLOC 1
#endif
#endif

#ifdef TOVREL_BENCH_OWN_MALLOC
int main() {
  std::fprintf(
      stderr,
      "bench_alloc counts through its own malloc, which a sanitizer build does not allow\n");
  return 2;
}
#else

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {

bool g_counting = false;
std::size_t g_blocks = 0;
std::size_t g_bytes = 0;
// Bytes of the blocks made while counting and not yet freed, as the
// allocator sizes them (what it really sets aside for each).
long long g_live = 0;

inline void* count(void* p, std::size_t bytes) {
  if (g_counting) {
    ++g_blocks, g_bytes += bytes;
    if (p) g_live += static_cast<long long>(malloc_usable_size(p));
  }
  return p;
}

}  // namespace

extern "C" {
void* malloc(std::size_t n) noexcept { return count(__libc_malloc(n), n); }
void* calloc(std::size_t k, std::size_t n) noexcept { return count(__libc_calloc(k, n), k * n); }
void* realloc(void* p, std::size_t n) noexcept {
  const long long old = g_counting && p ? static_cast<long long>(malloc_usable_size(p)) : 0;
  void* q = __libc_realloc(p, n);
  if (g_counting && (q || n == 0)) g_live -= old;  // the old block is gone
  return count(q, n);
}
void free(void* p) noexcept {
  if (g_counting && p) g_live -= static_cast<long long>(malloc_usable_size(p));
  __libc_free(p);
}
void* memalign(std::size_t align, std::size_t n) noexcept {
  return count(__libc_memalign(align, n), n);
}
void* aligned_alloc(std::size_t align, std::size_t n) noexcept {
  return count(__libc_memalign(align, n), n);
}
int posix_memalign(void** out, std::size_t align, std::size_t n) noexcept {
  void* p = count(__libc_memalign(align, n), n);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
}

using tovrel::Schema;
using tovrel::validator::Tovrel;

namespace {

using tovrel::bench::Item;

struct Counts {
  std::size_t blocks = 0, bytes = 0;
};

// Blocks and bytes asked for by run(), which must keep what it makes alive
// until it returns, so freeing is not counted and nothing is reused from it.
template <class F>
Counts counted(F&& run) {
  g_blocks = g_bytes = 0;
  g_counting = true;
  run();
  g_counting = false;
  return {g_blocks, g_bytes};
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<std::string, std::string> > sets;
  std::string schema_path;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view opt = argv[i];
    if (opt == "--schema") schema_path = argv[i + 1];
    else if (opt == "--corpus" && !schema_path.empty()) sets.emplace_back(schema_path, argv[i + 1]);
  }
  if (sets.empty() || argc % 2 == 0) {
    std::fprintf(
        stderr,
        "usage: bench_alloc --schema FILE --corpus FILE [--schema FILE --corpus FILE ...]\n");
    return 2;
  }
  // The counter itself: a block asked for through new must be seen.
  {
    Counts c = counted([] {
      auto p = std::make_unique<std::string>(100, 'x');
      asm volatile("" : : "r"(p.get()) : "memory");
    });
    if (c.blocks != 2 || c.bytes < 100) {
      std::fprintf(stderr, "the allocation counter does not see operator new (%zu blocks)\n",
                   c.blocks);
      return 1;
    }
    g_live = 0;
    g_counting = true;
    auto* kept = new std::string(100, 'x');
    g_counting = false;
    const long long live = g_live;
    delete kept;
    if (live < static_cast<long long>(100 + sizeof(std::string))) {
      std::fprintf(stderr, "the allocation counter misses blocks that are kept (%lld bytes)\n",
                   live);
      return 1;
    }
  }
  tovrel::bench::CorpusSets corpora;
  if (!tovrel::bench::load_corpus_sets(sets, corpora)) return 1;
  std::vector<Item>& items = corpora.items;
  struct Sum {
    std::size_t queries = 0;
    Counts validate, read;
    long long kept = 0;
  } sums[4];  // every query, then by path
  const char* const names[] = {"all", "direct", "grammar", "syntax"};
  for (const Item& it : items) {
    { auto warm = it.validator->validate(it.text); }
    const Counts v = counted([&] {
      auto r = it.validator->validate(it.text);
      asm volatile("" : : "r"(&r) : "memory");
    });
    const Counts r = counted([&] {
      auto t = tovrel::parser::parse_with_detail(it.text);
      asm volatile("" : : "r"(&t) : "memory");
    });
    // What a result keeps while it is held: its own block and every block
    // it owns.
    using Result = decltype(it.validator->validate(it.text));
    g_live = 0;
    g_counting = true;
    auto* held = new Result(it.validator->validate(it.text));
    g_counting = false;
    const long long kept = g_live;
    delete held;
    for (Sum* s : {&sums[0], &sums[1 + static_cast<int>(tovrel::bench::path_of(it.text))]}) {
      ++s->queries;
      s->validate.blocks += v.blocks, s->validate.bytes += v.bytes;
      s->read.blocks += r.blocks, s->read.bytes += r.bytes;
      s->kept += kept;
    }
  }
  for (int k = 0; k < 4; ++k) {
    const Sum& s = sums[k];
    std::printf("%s.queries %zu\n", names[k], s.queries);
    if (!s.queries) continue;
    const double n = double(s.queries);
    std::printf(
        "%s.validate_allocs %.2f\n%s.validate_bytes %.0f\n%s.read_allocs %.2f\n%s.read_bytes "
        "%.0f\n",
        names[k], double(s.validate.blocks) / n, names[k], double(s.validate.bytes) / n, names[k],
        double(s.read.blocks) / n, names[k], double(s.read.bytes) / n);
    std::printf("%s.kept_bytes %.1f\n", names[k], double(s.kept) / n);
  }
  return 0;
}

#endif  // TOVREL_BENCH_OWN_MALLOC
