// The worker pool: thread start-up, the job queue, chunk hand-out and the
// process-wide instance with its fork handling.

#include "pool.h"

#include <exception>

#include <signal.h>
#include <unistd.h>

#include <new>

#include "pool_size.h"

namespace tovrel::pool {

struct WorkerPool::Job {
  std::size_t n;
  std::size_t chunk;
  ChunkFn fn;
  void* ctx;
  std::size_t max_helpers;  // workers allowed in besides the calling thread
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr error;  // written once, by the thread that set `failed`
  std::size_t helpers = 0;   // workers inside work(); guarded by the pool's mutex

  bool exhausted() const { return next.load(std::memory_order_relaxed) >= n; }

  // Claims chunks until none is left. A throwing chunk records the exception
  // (the first one wins) and closes the cursor so nobody starts another chunk.
  void work() {
    for (;;) {
      std::size_t begin = next.fetch_add(chunk, std::memory_order_relaxed);
      if (begin >= n) return;
      std::size_t end = std::min(n, begin + chunk);
      try {
        fn(ctx, begin, end);
      } catch (...) {
        if (!failed.exchange(true, std::memory_order_acq_rel)) error = std::current_exception();
        next.store(n, std::memory_order_relaxed);
        return;
      }
    }
  }
};

bool start_system_thread(pthread_t* thread, const pthread_attr_t* attr, void* (*entry)(void*),
                         void* arg) {
  return pthread_create(thread, attr, entry, arg) == 0;
}

WorkerPool::WorkerPool(std::uint64_t size, ThreadStarter start)
    : size_(std::max<std::uint64_t>(1, size)) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return;  // no workers; jobs run on the caller
  pthread_attr_setstacksize(&attr, kWorkerStackBytes);
  // Workers block every signal they can, so the process's signal handlers run
  // on the application's own threads; the mask is inherited at creation.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  for (std::uint64_t i = 0; i < size_; ++i) {
    try {
      threads_.emplace_back();
    } catch (const std::bad_alloc&) {
      break;
    }
    if (!start(&threads_.back(), &attr, &WorkerPool::worker_entry, this)) {
      // The system refused: keep what started and stop asking.
      threads_.pop_back();
      break;
    }
  }
  workers_ = threads_.size();
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  pthread_attr_destroy(&attr);
  // The pool is up only when every worker has run its start-up: a worker
  // the system schedules late would otherwise claim its per-thread state
  // during a later batch, perhaps after memory has run short.
  std::unique_lock lock(mutex_);
  done_cv_.wait(lock, [&] { return ready_ == workers_; });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_cv_.notify_all();
  for (pthread_t t : threads_) pthread_join(t, nullptr);
}

// The C++ runtime keeps its per-thread exception state in thread-local
// storage that, in a module loaded at run time, the C library allocates on
// first use. If that first use is a std::bad_alloc thrown when memory is
// exhausted, the allocation fails and the C library aborts the process; so
// every thread that runs chunks claims that state before it needs it.
static void claim_exception_state() noexcept { (void)std::uncaught_exceptions(); }

void* WorkerPool::worker_entry(void* self) {
  claim_exception_state();
  auto* pool = static_cast<WorkerPool*>(self);
  {
    std::lock_guard lock(pool->mutex_);
    ++pool->ready_;
  }
  pool->done_cv_.notify_all();
  pool->worker_loop();
  return nullptr;
}

WorkerPool::Job* WorkerPool::pick_job() {
  for (auto it = queue_.begin(); it != queue_.end();) {
    Job* job = *it;
    if (job->exhausted()) {
      it = queue_.erase(it);
      continue;
    }
    if (job->helpers < job->max_helpers) return job;
    ++it;
  }
  return nullptr;
}

void WorkerPool::worker_loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    Job* job = pick_job();
    if (!job) {
      if (stopping_) return;
      work_cv_.wait(lock);
      continue;
    }
    ++job->helpers;
    lock.unlock();
    job->work();
    lock.lock();
    if (--job->helpers == 0) done_cv_.notify_all();
  }
}

void WorkerPool::run(std::size_t n, ChunkFn fn, void* ctx, MeanwhileFn meanwhile,
                     void* meanwhile_ctx, std::size_t max_participants) {
  claim_exception_state();
  const std::size_t participants = std::min(
      static_cast<std::size_t>(std::min<std::uint64_t>(size_, std::uint64_t{workers_} + 1)),
      std::max<std::size_t>(max_participants, 1));
  if (participants <= 1 || n <= 1) {
    meanwhile(meanwhile_ctx);
    if (n > 0) fn(ctx, 0, n);
    return;
  }
  // Small chunks: about sixteen per participant, at most 32 items each, so the
  // cursor stays cheap and a slow item delays only its own chunk.
  const std::size_t chunk = std::clamp<std::size_t>(n / (participants * 16), 1, 32);
  Job job{n, chunk, fn, ctx, participants - 1, {}, {}, {}, 0};
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(&job);
  }
  work_cv_.notify_all();
  // The job lives on this frame: whatever happens, this thread leaves only
  // once no worker is inside it.
  auto finish = [&] {
    std::unique_lock lock(mutex_);
    std::erase(queue_, &job);
    done_cv_.wait(lock, [&] { return job.helpers == 0; });
  };
  try {
    meanwhile(meanwhile_ctx);
  } catch (...) {
    job.next.store(n, std::memory_order_relaxed);
    finish();
    throw;
  }
  job.work();
  finish();
  if (job.error) std::rethrow_exception(job.error);
}

namespace {

// Storage whose object is built once and never destroyed: the pool's threads
// may still be waiting on its members while the process exits.
template <class T>
class NeverDestroyed {
 public:
  NeverDestroyed() { std::construct_at(reinterpret_cast<T*>(storage_)); }
  T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

struct Registry {
  std::mutex mutex;
  pid_t owner = 0;
  WorkerPool* current = nullptr;
  // Every pool this process's memory has held. Pools made before a fork are
  // kept, never touched again: their threads do not exist in the child and
  // their locks may have been held at the fork.
  std::vector<std::unique_ptr<WorkerPool>> pools;

  Registry();
};

Registry& registry() {
  static NeverDestroyed<Registry> r;
  return r.get();
}

// Holding the registry's lock across fork keeps a half-made pool out of the
// child and leaves the child with an unlocked mutex.
void before_fork() { registry().mutex.lock(); }
void after_fork() { registry().mutex.unlock(); }

Registry::Registry() { pthread_atfork(before_fork, after_fork, after_fork); }

}  // namespace

WorkerPool* WorkerPool::existing() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.owner == getpid() ? r.current : nullptr;
}

WorkerPool& WorkerPool::instance() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const pid_t self = getpid();
  if (r.current == nullptr || r.owner != self) {
    r.pools.push_back(std::make_unique<WorkerPool>(configured_pool_size()));
    r.current = r.pools.back().get();
    r.owner = self;
  }
  return *r.current;
}

}  // namespace tovrel::pool
