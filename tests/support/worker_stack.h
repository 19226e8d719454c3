#pragma once
// Runs test code on a thread with the stack size the batch workers get, to
// show that deep input stays within it. Like every test, the code runs with
// an arena of its own current, for the trees it builds.

#include <pthread.h>

#include <functional>

#include <gtest/gtest.h>

#include "pool/pool.h"
#include "syntax/arena.h"

namespace tovrel::testing {

inline void on_worker_stack(const std::function<void()>& fn) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, tovrel::pool::kWorkerStackBytes), 0);
  pthread_t thread;
  auto trampoline = [](void* arg) -> void* {
    tovrel::ast::ScopedArena arena;
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&fn)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

}  // namespace tovrel::testing
