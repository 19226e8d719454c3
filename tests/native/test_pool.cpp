// The worker pool: slots, thread limits, failures and the caller's own work.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <new>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "pool/pool.h"

using tovrel::pool::parallel_map;
using tovrel::pool::WorkerPool;
using namespace std::chrono_literals;

#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif
#else
constexpr bool kThreadSanitizer = false;
#endif

namespace {

// Waits until `done` holds, giving up after a generous time so a broken pool
// fails the test instead of hanging it.
template <class Pred>
bool wait_for(Pred done, std::chrono::seconds limit = 20s) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(100us);
  }
  return true;
}

}  // namespace

TEST(WorkerPool, EveryIndexOnceInItsSlot) {
  for (std::uint64_t size : {1, 2, 4, 8}) {
    WorkerPool pool(size);
    EXPECT_EQ(pool.workers(), size);
    for (std::size_t n : {0, 1, 2, 31, 1000, 100003}) {
      std::vector<std::uint64_t> in(n);
      std::iota(in.begin(), in.end(), 0);
      std::vector<std::atomic<int>> calls(n);
      auto out = parallel_map<std::uint64_t>(pool, std::span<const std::uint64_t>(in),
                                             [&](std::uint64_t v) {
                                               calls[v].fetch_add(1, std::memory_order_relaxed);
                                               return v * 3 + 1;
                                             });
      ASSERT_EQ(out.size(), n);
      for (std::size_t i = 0; i < n; ++i) {
        ASSERT_EQ(out[i], i * 3 + 1) << "size " << size << " n " << n << " i " << i;
        ASSERT_EQ(calls[i].load(), 1) << "size " << size << " n " << n << " i " << i;
      }
    }
  }
}

TEST(WorkerPool, SlowItemDoesNotHoldBackTheRest) {
  // Item 0 finishes only once nearly all other items are done (all but the few
  // that may share its small chunk). With a split into one part per thread, a
  // quarter of the items would wait behind item 0 and the wait would fail.
  WorkerPool pool(4);
  const std::size_t n = 400;
  std::atomic<std::size_t> finished{0};
  std::atomic<bool> starved{false};
  pool.parallel_for(n, [&](std::size_t b, std::size_t e) {
    for (std::size_t i = b; i < e; ++i) {
      if (i == 0 && !wait_for([&] { return finished.load() >= n - n / 8; })) starved = true;
      finished.fetch_add(1);
    }
  });
  EXPECT_FALSE(starved.load());
  EXPECT_EQ(finished.load(), n);
}

TEST(WorkerPool, JobUsesNoMoreThreadsThanTheSize) {
  for (std::uint64_t size : {1, 2, 3}) {
    WorkerPool pool(size);
    std::atomic<int> inside{0}, peak{0};
    pool.parallel_for(600, [&](std::size_t b, std::size_t e) {
      int now = inside.fetch_add(1) + 1;
      int seen = peak.load();
      while (now > seen && !peak.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::sleep_for(std::chrono::microseconds(20 * (e - b)));
      inside.fetch_sub(1);
    });
    EXPECT_LE(peak.load(), static_cast<int>(size)) << "size " << size;
    EXPECT_GE(peak.load(), 1);
  }
}

TEST(WorkerPool, JobKeepsToItsParticipantLimit) {
  WorkerPool pool(4);
  const auto caller = std::this_thread::get_id();
  for (std::size_t limit : {0, 1, 2, 3, 9}) {
    std::mutex m;
    std::vector<std::thread::id> threads;
    std::vector<int> done(300, 0);
    int meanwhile = 0;
    pool.parallel_for(
        done.size(),
        [&](std::size_t b, std::size_t e) {
          {
            std::lock_guard lock(m);
            if (std::find(threads.begin(), threads.end(), std::this_thread::get_id()) == threads.end())
              threads.push_back(std::this_thread::get_id());
          }
          for (std::size_t i = b; i < e; ++i) ++done[i];
          std::this_thread::sleep_for(std::chrono::microseconds(50));
        },
        [&] { ++meanwhile; }, limit);
    EXPECT_EQ(meanwhile, 1) << "limit " << limit;
    EXPECT_EQ(std::count(done.begin(), done.end(), 1), 300) << "limit " << limit;
    EXPECT_LE(threads.size(), std::clamp<std::size_t>(limit, 1, 4)) << "limit " << limit;
    if (limit <= 1) {
      EXPECT_EQ(threads, std::vector<std::thread::id>{caller});
    }
  }
}

TEST(WorkerPool, WorkerFailureReachesTheCaller) {
  WorkerPool pool(4);
  const pthread_t caller = pthread_self();
  struct Case {
    const char* name;
    void (*raise)();
  };
  const Case cases[] = {
      {"runtime_error", [] { throw std::runtime_error("invariant broken"); }},
      {"bad_alloc", [] { throw std::bad_alloc(); }},
  };
  for (const Case& c : cases) {
    std::atomic<bool> thrown{false};
    std::atomic<std::size_t> processed{0};
    auto body = [&](std::size_t b, std::size_t e) {
      for (std::size_t i = b; i < e; ++i) {
        processed.fetch_add(1);
        if (pthread_equal(pthread_self(), caller)) {
          // Fail on a worker, never here: hold the calling thread until one has.
          wait_for([&] { return thrown.load(); });
        } else if (!thrown.exchange(true)) {
          c.raise();
        }
        std::this_thread::sleep_for(20us);
      }
    };
    if (std::string(c.name) == "bad_alloc") {
      EXPECT_THROW(pool.parallel_for(20000, body), std::bad_alloc);
    } else {
      try {
        pool.parallel_for(20000, body);
        ADD_FAILURE() << "no exception";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "invariant broken");
      }
    }
    EXPECT_TRUE(thrown.load()) << c.name;
    // The cursor closes at the failure: only chunks already claimed go on.
    EXPECT_LT(processed.load(), 20000u) << c.name;
  }
  // The pool is still fine afterwards.
  std::vector<int> in(777, 2);
  auto out = parallel_map<int>(pool, std::span<const int>(in), [](int v) { return v * v; });
  EXPECT_EQ(std::accumulate(out.begin(), out.end(), 0), 777 * 4);
}

TEST(WorkerPool, FailureOnTheCallerIsRethrownAfterWorkersStop) {
  WorkerPool pool(3);
  const pthread_t caller = pthread_self();
  std::atomic<int> inside{0};
  bool raised = false;
  try {
    pool.parallel_for(3000, [&](std::size_t b, std::size_t e) {
      inside.fetch_add(1);
      if (pthread_equal(pthread_self(), caller)) {
        // Throw while workers are busy with chunks of their own.
        wait_for([&] { return inside.load() > 1; });
        inside.fetch_sub(1);
        throw std::logic_error("caller side");
      }
      for (std::size_t i = b; i < e; ++i) std::this_thread::sleep_for(10us);
      inside.fetch_sub(1);
    });
  } catch (const std::logic_error&) {
    raised = true;
    // The job's memory lives on the caller's stack: nobody may still be inside.
    EXPECT_EQ(inside.load(), 0);
  }
  EXPECT_TRUE(raised);
}

// The caller's own work runs while the workers already take chunks, once,
// and the caller joins the job afterwards; every index is still done once.
TEST(WorkerPool, MeanwhileOverlapsTheWorkers) {
  for (std::uint64_t size : {1, 4}) {
    WorkerPool pool(size);
    std::vector<std::atomic<int>> hits(4000);
    std::atomic<std::size_t> done{0};
    int calls = 0;
    std::size_t done_while_caller_waited = 0;
    pool.parallel_for(
        hits.size(),
        [&](std::size_t b, std::size_t e) {
          for (std::size_t i = b; i < e; ++i) {
            hits[i].fetch_add(1);
            done.fetch_add(1);
          }
        },
        [&] {
          ++calls;
          if (size > 1) {
            wait_for([&] { return done.load() > 0; });
            done_while_caller_waited = done.load();
          }
        });
    EXPECT_EQ(calls, 1);
    for (auto& h : hits) EXPECT_EQ(h.load(), 1);
    if (size > 1) {
      EXPECT_GT(done_while_caller_waited, 0u);
    }
  }
  WorkerPool pool(4);
  int calls = 0;
  pool.parallel_for(0, [](std::size_t, std::size_t) { FAIL(); }, [&] { ++calls; });
  EXPECT_EQ(calls, 1);
}

// An exception from the caller's own work stops the hand-out of chunks and is
// rethrown only once no worker is inside the job.
TEST(WorkerPool, MeanwhileFailureStopsTheJob) {
  WorkerPool pool(4);
  std::atomic<int> inside{0};
  std::atomic<std::size_t> started{0};
  constexpr std::size_t kItems = 100000;
  bool raised = false;
  try {
    pool.parallel_for(
        kItems,
        [&](std::size_t b, std::size_t e) {
          inside.fetch_add(1);
          started.fetch_add(e - b);
          for (std::size_t i = b; i < e; ++i) std::this_thread::sleep_for(1us);
          inside.fetch_sub(1);
        },
        [&] {
          wait_for([&] { return started.load() > 0; });
          throw std::logic_error("meanwhile");
        });
  } catch (const std::logic_error&) {
    raised = true;
    EXPECT_EQ(inside.load(), 0);
  }
  EXPECT_TRUE(raised);
  EXPECT_LT(started.load(), kItems);
}

namespace {

std::atomic<int> allowed_starts{0};

bool refusing_starter(pthread_t* t, const pthread_attr_t* attr, void* (*entry)(void*), void* arg) {
  if (allowed_starts.fetch_sub(1) <= 0) return false;
  return tovrel::pool::start_system_thread(t, attr, entry, arg);
}

}  // namespace

TEST(WorkerPool, RefusedThreadsLeaveAWorkingPool) {
  for (int allow : {0, 1, 2}) {
    allowed_starts = allow;
    WorkerPool pool(8, refusing_starter);
    EXPECT_EQ(pool.size(), 8u);
    EXPECT_EQ(pool.workers(), static_cast<std::size_t>(allow));
    std::vector<int> in(5000);
    std::iota(in.begin(), in.end(), 0);
    std::atomic<int> callers_items{0};
    const pthread_t caller = pthread_self();
    auto out = parallel_map<long>(pool, std::span<const int>(in), [&](int v) {
      if (pthread_equal(pthread_self(), caller)) callers_items.fetch_add(1);
      return long{v} * 2;
    });
    for (int i = 0; i < 5000; ++i) {
      ASSERT_EQ(out[i], i * 2L) << "allow " << allow;
    }
    if (allow == 0) {
      EXPECT_EQ(callers_items.load(), 5000);
    }
  }
}

namespace {

// Threads whose start the system delays: each sleeps before entering the pool.
struct LateStart {
  void* (*entry)(void*);
  void* arg;
};
LateStart late_starts[4];
std::atomic<int> late_started{0};
std::atomic<int> late_entered{0};

void* late_trampoline(void* p) {
  std::this_thread::sleep_for(30ms);
  late_entered.fetch_add(1);
  const LateStart* s = static_cast<const LateStart*>(p);
  return s->entry(s->arg);
}

bool late_starter(pthread_t* t, const pthread_attr_t* attr, void* (*entry)(void*), void* arg) {
  const int i = late_started.fetch_add(1);
  late_starts[i] = {entry, arg};
  return pthread_create(t, attr, late_trampoline, &late_starts[i]) == 0;
}

}  // namespace

// A pool is returned only once every worker has gone through its start-up,
// so no worker first touches its per-thread state during a later batch.
TEST(WorkerPool, ConstructionWaitsForEveryWorkerToStart) {
  {
    WorkerPool pool(4, late_starter);
    EXPECT_EQ(pool.workers(), 4u);
    EXPECT_EQ(late_entered.load(), 4);
  }
  late_started = 0;
  late_entered = 0;
}

TEST(WorkerPool, WorkersHaveTwoMebibyteStacks) {
  WorkerPool pool(2);
  const pthread_t caller = pthread_self();
  std::atomic<std::size_t> worker_stack{0};
  pool.parallel_for(2000, [&](std::size_t, std::size_t) {
    if (pthread_equal(pthread_self(), caller)) {
      wait_for([&] { return worker_stack.load() != 0; });
      return;
    }
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
    std::size_t bytes = 0;
    pthread_attr_getstacksize(&attr, &bytes);
    pthread_attr_destroy(&attr);
    worker_stack = bytes;
  });
  ASSERT_NE(worker_stack.load(), 0u) << "no worker took part";
  EXPECT_GE(worker_stack.load(), tovrel::pool::kWorkerStackBytes);
  EXPECT_LT(worker_stack.load(), tovrel::pool::kWorkerStackBytes + (256u << 10));
}

// Every chunk waits until each of the pool's participants has entered the
// job; true when they all did.
static bool all_participants_join(WorkerPool& pool) {
  const std::size_t want = pool.size();
  std::mutex m;
  std::vector<pthread_t> seen;
  std::atomic<bool> missing{false};
  pool.parallel_for(want * 16, [&](std::size_t, std::size_t) {
    {
      std::lock_guard lock(m);
      const pthread_t self = pthread_self();
      if (std::none_of(seen.begin(), seen.end(), [&](pthread_t t) { return pthread_equal(t, self); }))
        seen.push_back(self);
    }
    if (!missing && !wait_for([&] {
          std::lock_guard lock(m);
          return seen.size() >= want;
        }))
      missing = true;
  });
  return !missing.load();
}

TEST(WorkerPool, SleepingWorkersAllTakePartInEachJob) {
  WorkerPool pool(3);
  // Jobs back to back, and after the workers have long gone to sleep.
  EXPECT_TRUE(all_participants_join(pool));
  EXPECT_TRUE(all_participants_join(pool));
  std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(all_participants_join(pool));
}

TEST(WorkerPool, ConcurrentJobsFromManyThreads) {
  WorkerPool pool(4);
  std::vector<std::thread> callers;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 8; ++t) {
    callers.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        std::vector<int> in(static_cast<std::size_t>(50 + 97 * t + round));
        std::iota(in.begin(), in.end(), t * 1000);
        auto out = parallel_map<int>(pool, std::span<const int>(in), [](int v) { return v + 1; });
        for (std::size_t i = 0; i < in.size(); ++i)
          if (out[i] != in[i] + 1) wrong.fetch_add(1);
      }
    });
  }
  for (auto& c : callers) c.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(WorkerPool, InstanceIsOnePerProcessAndRenewedAfterFork) {
  if (kThreadSanitizer) GTEST_SKIP() << "ThreadSanitizer cannot follow a multithreaded fork";
  WorkerPool& a = WorkerPool::instance();
  EXPECT_EQ(&a, &WorkerPool::instance());
  EXPECT_EQ(WorkerPool::existing(), &a);
  // Run a job so the parent's workers have been busy when the fork comes.
  std::vector<int> in(4000, 1);
  auto out = parallel_map<int>(a, std::span<const int>(in), [](int v) { return v + 1; });
  ASSERT_EQ(out.back(), 2);

  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    alarm(20);  // a pool without threads would hang here
    if (WorkerPool::existing() != nullptr) _exit(7);  // the parent's pool is not the child's
    WorkerPool& b = WorkerPool::instance();
    if (WorkerPool::existing() != &b) _exit(8);
    if (&b == &a) _exit(3);
    if (&b != &WorkerPool::instance()) _exit(4);
    const pthread_t self = pthread_self();
    std::atomic<int> others{0};
    std::atomic<bool> alone{false};
    const bool expect_help = b.size() > 1 && b.workers() > 0;
    std::vector<int> items(2000, 1);
    auto res = parallel_map<int>(b, std::span<const int>(items), [&](int v) {
      if (!pthread_equal(pthread_self(), self)) {
        others.fetch_add(1);
      } else if (expect_help && !wait_for([&] { return others.load() > 0; })) {
        alone = true;  // the child's own workers never took part
      }
      return v * 5;
    });
    for (int r : res) {
      if (r != 5) _exit(5);
    }
    if (alone.load()) _exit(6);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "child killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The parent's pool is untouched.
  EXPECT_EQ(&a, &WorkerPool::instance());
}

TEST(WorkerPool, FirstUseFromManyThreadsMakesOnePool) {
  std::vector<std::thread> threads;
  std::vector<WorkerPool*> seen(8, nullptr);
  std::atomic<int> bad{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      WorkerPool& p = WorkerPool::instance();
      seen[t] = &p;
      std::vector<int> in(300, t);
      auto out = parallel_map<int>(p, std::span<const int>(in), [](int v) { return v + 1; });
      for (int r : out) {
        if (r != t + 1) bad.fetch_add(1);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(bad.load(), 0);
  for (WorkerPool* p : seen) EXPECT_EQ(p, seen[0]);
  EXPECT_GE(seen[0]->size(), 1u);
}
