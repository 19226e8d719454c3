// validate_batch: the texts split among the pool's threads, each result
// packed into its place by the thread that validated it.

#include "validator/batch.h"

namespace tovrel::validator {

std::size_t batch_participants(std::span<const std::string_view> queries) noexcept {
  // Validation takes time roughly in proportion to the text, and a worker
  // that is woken for less than a few kilobytes of it costs more in waking
  // than it saves; a small batch runs on fewer threads, or on this one.
  std::size_t bytes = 0;
  for (std::string_view q : queries) bytes += q.size();
  return bytes / kBatchBytesPerParticipant;
}

std::vector<PackedResult::Ptr> validate_batch(const Tovrel& tovrel,
                                              std::span<const std::string_view> queries,
                                              pool::WorkerPool& workers) {
  const std::size_t n = queries.size();
  const std::size_t participants = batch_participants(queries);
  // Each thread packs the findings of its queries into their places, so the
  // caller only has to wrap them. A large batch's places are fresh memory,
  // whose first touch costs the system a page fault every few hundred
  // places: they are made here, where the caller need not hold any lock.
  std::vector<PackedResult::Ptr> results(n);
  workers.parallel_for(
      n,
      [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
          results[i] = PackedResult::pack(tovrel.validate(queries[i]));
      },
      [] {}, participants);
  return results;
}

}  // namespace tovrel::validator
