// Every native test runs with an arena of its own current, so tests that
// build trees below the parse entry points (the builders, the direct reader)
// need no set-up; the entry points make their own arena as always.
#include <gtest/gtest.h>

#include <memory>

#include "syntax/arena.h"

namespace {

class ArenaPerTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    arena_ = std::make_unique<tovrel::ast::ScopedArena>();
  }
  void OnTestEnd(const ::testing::TestInfo&) override { arena_.reset(); }
  std::unique_ptr<tovrel::ast::ScopedArena> arena_;
};

[[maybe_unused]] const bool kRegistered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ArenaPerTest);
  return true;
}();

}  // namespace
