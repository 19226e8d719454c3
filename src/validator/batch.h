#pragma once
// Batch validation on the worker pool: views of the texts in, one packed
// result per text out, in order.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "pool/pool.h"
#include "validator/packed_result.h"
#include "validator/tovrel.h"

namespace tovrel::validator {

// The least query text, in bytes, that a batch gives each thread taking part.
inline constexpr std::size_t kBatchBytesPerParticipant = 2048;

// How many threads at most take part in a batch of `queries`: one for each
// kBatchBytesPerParticipant bytes of text (0, like 1, leaves the batch to the
// calling thread alone).
std::size_t batch_participants(std::span<const std::string_view> queries) noexcept;

// Validates every text of `queries` on `workers`, the calling thread taking
// part, and returns the packed result of each in its place (null: no
// findings). The texts must stay alive and unchanged until it returns. The
// first exception a validation throws stops the batch and is rethrown here
// once every chunk already started has ended.
std::vector<PackedResult::Ptr> validate_batch(const Tovrel& tovrel,
                                              std::span<const std::string_view> queries,
                                              pool::WorkerPool& workers);

}  // namespace tovrel::validator
