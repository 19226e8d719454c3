#pragma once
// The process-wide worker pool behind batch validation, and its parallel map.
//
// One pool per process, created on the first call of WorkerPool::instance()
// (which reads the size from the environment then) and never shut down; its
// threads idle on a condition variable between jobs. A process forked after the
// pool exists inherits the pool's memory but none of its threads, so the child
// gets a new pool of its own on its first call.
//
// A job is a range of indices split into small chunks handed out through an
// atomic cursor, so a slow item only keeps its own worker busy while the others
// keep claiming chunks. The calling thread works on its own job too; a job
// never has more participants than the pool's configured size. Several threads
// may run jobs on one pool at the same time.
//
// Nothing here touches Python; callers release the interpreter lock around
// parallel_for themselves.

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace tovrel::pool {

// Sanitizer builds spend several times the stack per frame that a normal
// build does; their workers get room in proportion, so the parser's nesting
// bound keeps the same margin there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr std::size_t kSanitizerStackScale = 8;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr std::size_t kSanitizerStackScale = 8;
#else
inline constexpr std::size_t kSanitizerStackScale = 1;
#endif
#else
inline constexpr std::size_t kSanitizerStackScale = 1;
#endif

// Every worker gets this stack size, whatever the platform's default is.
inline constexpr std::size_t kWorkerStackBytes = (std::size_t{2} << 20) * kSanitizerStackScale;

// Starts one thread running entry(arg) with the given attributes; returns
// false when the system refuses. Replaceable so tests can refuse threads.
using ThreadStarter = bool (*)(pthread_t* thread, const pthread_attr_t* attr, void* (*entry)(void*),
                               void* arg);
bool start_system_thread(pthread_t* thread, const pthread_attr_t* attr, void* (*entry)(void*),
                         void* arg);

class WorkerPool {
 public:
  // The process's pool; creates it (reading the environment) on the first call
  // in this process. Call it where the environment cannot change meanwhile.
  static WorkerPool& instance();
  // The process's pool if it has been made in this process, else null.
  static WorkerPool* existing();

  // A pool of `size` workers (at least one participant). When the system
  // refuses a thread no further ones are tried; the pool keeps the workers that
  // started and runs jobs with them and the calling thread.
  explicit WorkerPool(std::uint64_t size, ThreadStarter start = start_system_thread);
  // Stops and joins the workers. The process-wide pool is never destroyed.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The size asked for at creation, and the workers actually running.
  std::uint64_t size() const { return size_; }
  std::size_t workers() const { return workers_; }

  // Calls body(begin, end) for consecutive chunks covering [0, n), on this
  // thread and on workers, and returns when every chunk has finished. The first
  // exception a chunk throws stops the handing out of further chunks; it is
  // rethrown here once every chunk already started has ended.
  template <class Body>
  void parallel_for(std::size_t n, Body&& body) {
    parallel_for(n, std::forward<Body>(body), [] {});
  }

  // As above, and meanwhile() runs once on this thread, after the workers have
  // been given the job and before this thread takes chunks itself: work of the
  // caller's own overlaps the job's. If it throws, no further chunk is handed
  // out and the exception is rethrown once every chunk already started has
  // ended.
  template <class Body, class Meanwhile>
  void parallel_for(std::size_t n, Body&& body, Meanwhile&& meanwhile) {
    parallel_for(n, std::forward<Body>(body), std::forward<Meanwhile>(meanwhile), SIZE_MAX);
  }

  // As above, with no more than `max_participants` threads taking part, this
  // one included (0 counts as 1): a job too small to repay waking workers
  // runs on fewer of them, or on this thread alone.
  template <class Body, class Meanwhile>
  void parallel_for(std::size_t n, Body&& body, Meanwhile&& meanwhile,
                    std::size_t max_participants) {
    using B = std::remove_reference_t<Body>;
    using M = std::remove_reference_t<Meanwhile>;
    run(
        n, [](void* ctx, std::size_t b, std::size_t e) { (*static_cast<B*>(ctx))(b, e); },
        static_cast<void*>(std::addressof(body)), [](void* ctx) { (*static_cast<M*>(ctx))(); },
        static_cast<void*>(std::addressof(meanwhile)), max_participants);
  }

 private:
  struct Job;
  using ChunkFn = void (*)(void* ctx, std::size_t begin, std::size_t end);
  using MeanwhileFn = void (*)(void* ctx);

  void run(std::size_t n, ChunkFn fn, void* ctx, MeanwhileFn meanwhile, void* meanwhile_ctx,
           std::size_t max_participants);
  static void* worker_entry(void* self);
  void worker_loop();
  Job* pick_job();  // under mutex_

  std::uint64_t size_;
  std::size_t workers_ = 0;
  std::vector<pthread_t> threads_;

  std::mutex mutex_;
  std::condition_variable work_cv_;  // a job was queued, or the pool stops
  std::condition_variable done_cv_;  // a job lost its last helper, or a worker is ready
  std::vector<Job*> queue_;          // jobs that may still have chunks to hand out
  std::size_t ready_ = 0;            // workers past their start-up; under mutex_
  bool stopping_ = false;
};

// out[i] = f(in[i]) for every i, computed on `pool`, written straight into its
// slot of a preallocated vector, so the output keeps the input's order.
template <class T, class In, class F>
std::vector<T> parallel_map(WorkerPool& pool, std::span<const In> in, F&& f) {
  std::vector<T> out(in.size());
  pool.parallel_for(in.size(), [&](std::size_t b, std::size_t e) {
    for (std::size_t i = b; i < e; ++i) out[i] = f(in[i]);
  });
  return out;
}

}  // namespace tovrel::pool
