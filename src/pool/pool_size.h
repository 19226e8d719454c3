#pragma once
// How many workers the process-wide pool starts: the thread-count environment
// variables first, else the processors this process may use (its affinity mask,
// limited by the control group's processor quota), else 1.
//
// The parsing helpers are pure so that they can be tested without touching the
// environment or the real control-group files.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovrel::pool {

inline constexpr const char* kThreadCountVar = "TOVREL_NUM_THREADS";
inline constexpr const char* kLegacyThreadCountVar = "TOVREL_THREADS";

// An unsigned decimal count: one optional leading '+', then one or more ASCII
// digits, nothing else, no overflow of 64 bits. Absent for anything else.
std::optional<std::uint64_t> parse_thread_count(std::string_view text);

// The size the two variables ask for, given their values (nullptr when unset).
// Absent means "use the available processors": the primary variable is 0, or
// neither variable holds a count above 0. The legacy variable is consulted only
// when the primary one is unset or not a count.
std::optional<std::uint64_t> requested_size(const char* primary, const char* legacy);

// Processors allowed by a cgroup v2 "cpu.max" file ("max 100000" or
// "<quota> <period>"): quota / period rounded down, at least 1. Absent when
// unlimited or malformed.
std::optional<std::uint64_t> parse_cpu_max(std::string_view content);

// The same for cgroup v1 "cpu.cfs_quota_us" / "cpu.cfs_period_us" contents; a
// negative quota means unlimited.
std::optional<std::uint64_t> parse_cfs_quota(std::string_view quota, std::string_view period);

// The smallest processor quota on the way from this process's control group up
// to the root of its hierarchy, v2 first, then v1's cpu controller. `proc_cgroup`
// and `mountinfo` are the contents of /proc/self/cgroup and
// /proc/self/mountinfo; `fs_prefix` is prepended to every path read (empty for
// the real file system). Absent when no quota applies or nothing can be read.
std::optional<std::uint64_t> cgroup_cpu_limit(std::string_view proc_cgroup,
                                              std::string_view mountinfo,
                                              const std::string& fs_prefix);

// Processors this process may run on: the affinity mask limited by the cgroup
// quota; absent when the mask cannot be read.
std::optional<std::uint64_t> available_processors();

// The pool size read from the real environment and system; never 0.
std::uint64_t configured_pool_size();

}  // namespace tovrel::pool
