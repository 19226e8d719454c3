// The native batch: texts validated on the worker pool and packed in place.
// Every packed result must read exactly as the one-by-one result, for any
// number of workers and any batch size (run under ThreadSanitizer this also
// looks for races between the workers and the packing).

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "pool/pool.h"
#include "support/corpus_reader.h"
#include "support/corpus_schema.h"
#include "validator/batch.h"
#include "validator/packed_result.h"
#include "validator/result_forms.h"
#include "validator/tovrel.h"

using tovrel::pool::WorkerPool;
using tovrel::validator::batch_participants;
using tovrel::validator::BatchResults;
using tovrel::validator::kBatchBytesPerParticipant;
using tovrel::validator::PackedResult;
using tovrel::validator::result_json;
using tovrel::validator::SharedBlock;
using tovrel::validator::Tovrel;
using tovrel::validator::validate_batch;

namespace {

// Valid queries, queries with findings of every kind and texts that do not
// parse, interleaved.
std::vector<std::string> mixed_texts() {
  std::vector<std::string> valid = tovrel::corpus::read_entries("valid.cypher");
  std::vector<std::string> out;
  std::size_t i = 0;
  for (auto& b : tovrel::corpus::read_broken()) {
    out.push_back(std::move(b.query));
    if (i < valid.size()) out.push_back(valid[i++]);
  }
  for (; i < valid.size(); ++i) out.push_back(valid[i]);
  out.push_back("");
  out.push_back("MATCH (p:Persn)-[:ACTD_IN]->(m:Movie) RETURN p.nme");
  out.push_back("MATCH (p:Person), (m:Movie) RETURN p, m");
  return out;
}

// The texts of `texts`, `rounds` times over.
std::vector<std::string_view> rounds_of(const std::vector<std::string>& texts, int rounds) {
  std::vector<std::string_view> out;
  for (int round = 0; round < rounds; ++round)
    for (const std::string& t : texts) out.push_back(t);
  return out;
}

// A text whose findings fill more than a block on their own.
std::string over_a_block() {
  return "MATCH (p:Persn) RETURN " +
         std::string(2 * tovrel::validator::kBatchPackBlockBytes, 'x') + ".nme";
}

// What the packed result of `batch[i]` must read as.
void expect_one_by_one(const Tovrel& v, const std::vector<std::string_view>& batch,
                       const BatchResults& got) {
  ASSERT_EQ(got.size(), batch.size());
  std::size_t with_findings = 0, without = 0;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const tovrel::validator::ValidationResult want = v.validate(batch[i]);
    if (want.diagnostics.empty()) {
      ASSERT_EQ(got[i], nullptr) << batch[i];
      ++without;
    } else {
      ASSERT_NE(got[i], nullptr) << batch[i];
      ASSERT_EQ(result_json(*got[i]), result_json(want)) << batch[i];
      ++with_findings;
    }
  }
  // The texts cover both kinds of result, so neither branch is vacuous.
  if (batch.size() > 100) {
    EXPECT_GT(with_findings, 0u);
    EXPECT_GT(without, 0u);
  }
}

TEST(NativeBatch, EqualsOneByOneForEachWorkerCount) {
  const Tovrel v(tovrel::corpus::movies_and_users_schema());
  const std::vector<std::string> texts = mixed_texts();
  ASSERT_GT(texts.size(), 100u);
  // Each text several times over, so that the same texts run side by side
  // and the batch spans many more items than a chunk holds.
  std::vector<std::string_view> batch;
  for (int round = 0; round < 4; ++round)
    for (const std::string& t : texts) batch.push_back(t);
  std::size_t bytes = 0;
  for (std::string_view t : batch) bytes += t.size();
  // Enough text for every worker of the largest pool to take part.
  ASSERT_GT(bytes, 8 * kBatchBytesPerParticipant);
  for (std::uint64_t workers : {1u, 2u, 3u, 8u}) {
    SCOPED_TRACE(workers);
    WorkerPool pool(workers);
    expect_one_by_one(v, batch, validate_batch(v, batch, pool));
  }
}

TEST(NativeBatch, EmptyAndSmallBatches) {
  const Tovrel v(tovrel::corpus::movies_and_users_schema());
  WorkerPool pool(4);
  EXPECT_TRUE(validate_batch(v, {}, pool).empty());
  // Too little text to wake a worker: the calling thread runs it alone.
  const std::vector<std::string_view> small = {"MATCH (p:Person) RETURN p.name", "MATCH (p:Persn",
                                               "MATCH (p:Persn) RETURN p"};
  expect_one_by_one(v, small, validate_batch(v, small, pool));
  const std::vector<std::string_view> one = {"MATCH (p:Person) RETURN p.nme"};
  expect_one_by_one(v, one, validate_batch(v, one, pool));
}

TEST(NativeBatch, SeveralBatchesAtOnceOnOnePool) {
  const Tovrel v(tovrel::corpus::movies_and_users_schema());
  const std::vector<std::string> texts = mixed_texts();
  std::vector<std::string_view> batch(texts.begin(), texts.end());
  WorkerPool pool(4);
  // Batches from several threads (as from several Python threads) share the
  // pool and the validator.
  std::vector<BatchResults> got(4);
  std::vector<std::thread> callers;
  for (auto& results : got)
    callers.emplace_back([&] { results = validate_batch(v, batch, pool); });
  for (std::thread& t : callers) t.join();
  for (const auto& results : got) expect_one_by_one(v, batch, results);
}

// The results are packed into blocks shared by many: a result whose share is
// taken stays readable after the batch is gone, the batch gives up the
// shares not taken, and the last share frees the block (ASan reports a read
// of a freed block, and the leak check a block that is never freed).
TEST(NativeBatch, TakenSharesKeepResultsAfterTheBatch) {
  const Tovrel v(tovrel::corpus::movies_and_users_schema());
  const std::vector<std::string> texts = mixed_texts();
  std::vector<std::string_view> batch = rounds_of(texts, 8);
  const std::string huge = over_a_block();
  const std::size_t huge_at = batch.size() / 2;  // an even place: its share is taken
  batch.insert(batch.begin() + static_cast<std::ptrdiff_t>(huge_at), huge);
  WorkerPool pool(3);
  std::vector<std::pair<const PackedResult*, SharedBlock*>> kept(batch.size());
  std::size_t packed_bytes = 0;
  {
    BatchResults got = validate_batch(v, batch, pool);
    ASSERT_EQ(got.size(), batch.size());
    // The first three quarters are handed over, the rest left to the batch.
    for (std::size_t i = 0; i < got.size() * 3 / 4; ++i) {
      ASSERT_EQ(got.handed_over(), i);
      SharedBlock* share = got.take_next_share();
      ASSERT_EQ(got[i] == nullptr, share == nullptr);
      if (!share) continue;
      // Every other result kept, so that some blocks lose all their
      // holders with the batch and others keep some.
      if (i % 2 != 0) {
        share->unshare();
        continue;
      }
      kept[i] = {got[i], share};
      packed_bytes += got[i]->size();
    }
  }
  ASSERT_TRUE(huge_at % 2 == 0 && kept[huge_at].first);
  EXPECT_GT(kept[huge_at].first->size(), tovrel::validator::kBatchPackBlockBytes);
  // Far more than a block's worth, so that results share blocks.
  ASSERT_GT(packed_bytes, 4 * tovrel::validator::kBatchPackBlockBytes);
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (!kept[i].first) continue;
    ASSERT_EQ(result_json(*kept[i].first), result_json(v.validate(batch[i]))) << batch[i];
    kept[i].second->unshare();
  }
}

// With room asked for ahead of each result, every result has a place and a
// share, valid ones too; the room is aligned, and what the taker writes
// there (as the bindings make an object there) overwrites no packed finding
// and no other result's room.
TEST(NativeBatch, RoomAheadOfEveryResultIsTheTakersOwn) {
  const Tovrel v(tovrel::corpus::movies_and_users_schema());
  const std::vector<std::string> texts = mixed_texts();
  std::vector<std::string_view> batch = rounds_of(texts, 4);
  const std::string huge = over_a_block();
  batch.push_back(huge);
  WorkerPool pool(3);
  for (const std::size_t ahead : {std::size_t{8}, std::size_t{44}, std::size_t{48}}) {
    const std::size_t rounded = tovrel::validator::packed_aligned(ahead);
    BatchResults got = validate_batch(v, batch, pool, ahead);
    ASSERT_EQ(got.size(), batch.size());
    std::vector<SharedBlock*> shares;
    for (std::size_t i = 0; i < got.size(); ++i) {
      std::byte* room = got.room_ahead(i);
      ASSERT_NE(room, nullptr) << batch[i];
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(room) % alignof(PackedResult), 0u);
      if (got[i]) {
        ASSERT_EQ(reinterpret_cast<const std::byte*>(got[i]), room + rounded) << batch[i];
      }
      std::memset(room, static_cast<int>(i & 0xff), rounded);
      SharedBlock* share = got.take_next_share();
      ASSERT_NE(share, nullptr) << batch[i];
      shares.push_back(share);
    }
    expect_one_by_one(v, batch, got);
    for (std::size_t i = 0; i < got.size(); ++i) {
      const std::byte* room = got.room_ahead(i);
      for (std::size_t k = 0; k < rounded; ++k)
        ASSERT_EQ(room[k], static_cast<std::byte>(i & 0xff)) << "room of " << batch[i];
    }
    for (SharedBlock* b : shares) b->unshare();
  }
}

// A thread that lets the last result of a block go keeps the block for the
// blocks it packs next, up to the bound, so that batch after batch does not
// hand its memory back to the system and fault it in again.
TEST(NativeBatch, FreedBlocksAreKeptUpToTheBoundAndReused) {
  using tovrel::validator::kSpareBatchBlocks;
  using tovrel::validator::spare_batch_blocks;
  const Tovrel v(tovrel::corpus::movies_and_users_schema());
  // Each result with findings of its own block's worth: the batch makes
  // more blocks than the bound.
  const std::string big = "MATCH (p:Persn) RETURN " +
                          std::string(tovrel::validator::kBatchPackBlockBytes / 2 + 64, 'x') + ".nme";
  const std::vector<std::string_view> batch(kSpareBatchBlocks + 40, big);
  // A pool whose thread is refused: every block is made and freed on this
  // thread.
  WorkerPool pool(1, [](pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return false; });
  ASSERT_EQ(pool.workers(), 0u);
  validate_batch(v, batch, pool);
  EXPECT_EQ(spare_batch_blocks(), kSpareBatchBlocks);
  // The next batch packs into the kept blocks first.
  {
    BatchResults again = validate_batch(v, std::span(batch).first(10), pool);
    EXPECT_EQ(spare_batch_blocks(), kSpareBatchBlocks - 10);
  }
  EXPECT_EQ(spare_batch_blocks(), kSpareBatchBlocks);

  // A thread that only drops results keeps none: it would never use them.
  BatchResults handed = validate_batch(v, batch, pool);
  std::thread([&] {
    std::vector<SharedBlock*> shares;
    for (std::size_t i = 0; i < handed.size(); ++i) shares.push_back(handed.take_next_share());
    for (SharedBlock* b : shares)
      if (b) b->unshare();
    EXPECT_EQ(spare_batch_blocks(), 0u);
  }).join();
}

TEST(NativeBatch, ParticipantsGrowByOneForEachStepOfText) {
  const std::string step(kBatchBytesPerParticipant, 'x');
  const std::string_view whole(step), short_one = whole.substr(1);
  struct Row {
    std::vector<std::string_view> texts;
    std::size_t participants;
  };
  const Row rows[] = {
      {{}, 0},
      {{short_one}, 0},
      {{whole}, 1},
      {{short_one, "x"}, 1},
      {{whole, short_one}, 1},
      {{whole, whole}, 2},
      {{short_one, short_one, "xx"}, 2},
  };
  for (const Row& row : rows) EXPECT_EQ(batch_participants(row.texts), row.participants);
}

}  // namespace
