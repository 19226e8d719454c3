// The pool size from the thread-count variables and the control-group quota.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "pool/pool_size.h"

namespace fs = std::filesystem;
using tovrel::pool::cgroup_cpu_limit;
using tovrel::pool::parse_cfs_quota;
using tovrel::pool::parse_cpu_max;
using tovrel::pool::parse_thread_count;
using tovrel::pool::requested_size;
using Count = std::optional<std::uint64_t>;

// Each case feeds one raw text to parse_thread_count. The accepted form is at most one leading
// plus followed only by ASCII decimal digits, with leading zeros allowed and the full 64-bit range
// kept. Any minus (even "-0"), surrounding blanks, a trailing newline, hex or exponent forms and
// non-ASCII digits give no value.
TEST(PoolSize, ThreadCountText) {
  const struct {
    const char* text;
    // std::nullopt marks a rejected text, which is different from a parsed zero.
    Count want;
  } cases[] = {
      {"3", 3},
      {"+2", 2},
      {"0", 0},
      {"007", 7},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},  // overflow
      {"", std::nullopt},
      {"+", std::nullopt},
      {"++1", std::nullopt},
      {"-1", std::nullopt},
      {"-0", std::nullopt},
      {" 3", std::nullopt},
      {"3 ", std::nullopt},
      {"3\n", std::nullopt},
      {"0x10", std::nullopt},
      {"1e3", std::nullopt},
      {"four", std::nullopt},
      {"\xd9\xa3", std::nullopt},  // ARABIC-INDIC DIGIT THREE
  };
  // The text is printed between quotes so that the blank and newline cases can be told apart in a
  // failure message.
  for (const auto& c : cases) EXPECT_EQ(parse_thread_count(c.text), c.want) << '"' << c.text << '"';
}

// A primary value that parses decides the result by itself, and "0" gives no value. A primary that
// is unset, empty, unparseable or not UTF-8 falls through to the legacy value, which follows the
// same rules.
TEST(PoolSize, PrimaryThenLegacyVariable) {
  const struct {
    const char* primary;
    const char* legacy;
    Count want;
  } cases[] = {
      {"3", nullptr, 3},
      {"3", "5", 3},
      {"+2", "9", 2},
      {"0", "5", std::nullopt},  // 0 asks for the default; the legacy one is not read
      {"many", "5", 5},
      {"", "6", 6},
      {"\xff\xfe", "2", 2},  // not UTF-8: as if unset
      {nullptr, "4", 4},
      {nullptr, "0", std::nullopt},
      {nullptr, "x", std::nullopt},
      {"x", "y", std::nullopt},
      {nullptr, nullptr, std::nullopt},
  };
  // nullptr stands for an unset variable and is printed as "(unset)", because streaming a null
  // char pointer is undefined.
  for (const auto& c : cases)
    EXPECT_EQ(requested_size(c.primary, c.legacy), c.want)
        << (c.primary ? c.primary : "(unset)") << " / " << (c.legacy ? c.legacy : "(unset)");
}

// Both parsers compute quota divided by period, rounded down, with a floor of one. For example,
// 250000/100000 gives 2 and 50000/100000 gives 1. parse_cpu_max reads the v2 "quota period" line,
// where "max" means no quota. parse_cfs_quota takes the v1 quota and period as two texts, where -1
// means no quota.
TEST(PoolSize, QuotaFiles) {
  EXPECT_EQ(parse_cpu_max("max 100000\n"), std::nullopt);
  EXPECT_EQ(parse_cpu_max("max"), std::nullopt);
  EXPECT_EQ(parse_cpu_max("200000 100000\n"), Count(2));
  EXPECT_EQ(parse_cpu_max("250000 100000"), Count(2));  // rounded down
  EXPECT_EQ(parse_cpu_max("50000 100000"), Count(1));   // never below one
  // A zero period gives no value instead of a division by zero.
  EXPECT_EQ(parse_cpu_max("100000 0"), std::nullopt);
  EXPECT_EQ(parse_cpu_max("-5 100000"), std::nullopt);
  EXPECT_EQ(parse_cpu_max(""), std::nullopt);
  // A third field makes the whole line invalid.
  EXPECT_EQ(parse_cpu_max("1 2 3"), std::nullopt);

  EXPECT_EQ(parse_cfs_quota("-1\n", "100000\n"), std::nullopt);
  EXPECT_EQ(parse_cfs_quota("300000\n", "100000\n"), Count(3));
  EXPECT_EQ(parse_cfs_quota("50000", "100000"), Count(1));
  EXPECT_EQ(parse_cfs_quota("100000", "0"), std::nullopt);
  EXPECT_EQ(parse_cfs_quota("", "100000"), std::nullopt);
}

// Each test builds a fake filesystem under its own temporary root, named by process id and test
// name, and cgroup_cpu_limit reads every path under that root prefix.
class CgroupTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("tovrel-cgroup-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // This clears leftovers from an earlier run that ended before TearDown.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  void write(const std::string& path, const std::string& text) {
    // The paths are joined as strings because the path starts with '/', and operator/ would then
    // discard root_ entirely.
    fs::path p = root_.string() + path;
    fs::create_directories(p.parent_path());
    // The temporary stream is flushed and closed at the end of this statement, so the text is on
    // disk before the next limit call.
    std::ofstream(p) << text;
  }
  Count limit(const std::string& proc_cgroup, const std::string& mountinfo) {
    return cgroup_cpu_limit(proc_cgroup, mountinfo, root_.string());
  }

  fs::path root_;
};

// Only the second line has filesystem type cgroup2, so the proc entry must be passed over. Its
// mount root "/" maps a group path directly below /sys/fs/cgroup.
constexpr const char* kV2Mount =
    "22 1 0:21 / /proc rw - proc proc rw\n"
    "30 23 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n";

// Every cpu.max from the group up to the root is read, and the smallest quota is taken. The first
// call sees max, 3 and max, giving 3. Then job's 150000/100000 rounds to 1, and min(3,1) gives 1.
TEST_F(CgroupTree, V2TakesTheSmallestQuotaUpTheTree) {
  write("/sys/fs/cgroup/cpu.max", "max 100000\n");
  write("/sys/fs/cgroup/app/cpu.max", "300000 100000\n");
  write("/sys/fs/cgroup/app/job/cpu.max", "max 100000\n");
  EXPECT_EQ(limit("0::/app/job\n", kV2Mount), Count(3));
  write("/sys/fs/cgroup/app/job/cpu.max", "150000 100000\n");
  EXPECT_EQ(limit("0::/app/job\n", kV2Mount), Count(1));
}

TEST_F(CgroupTree, V2WithoutQuotaGivesNothing) {
  write("/sys/fs/cgroup/cpu.max", "max 100000\n");
  write("/sys/fs/cgroup/app/cpu.max", "max 100000\n");
  EXPECT_EQ(limit("0::/app\n", kV2Mount), std::nullopt);
  EXPECT_EQ(limit("0::/\n", kV2Mount), std::nullopt);
  EXPECT_EQ(limit("0::/missing/dir\n", kV2Mount), std::nullopt);
  EXPECT_EQ(limit("", kV2Mount), std::nullopt);
  EXPECT_EQ(limit("0::/app\n", ""), std::nullopt);
}

TEST_F(CgroupTree, V1CpuControllerUnderAMountedSubtree) {
  // A container that sees its own group mounted as the hierarchy's root, at a
  // mount point holding an escaped blank.
  const std::string mountinfo =
      "30 23 0:26 /docker/abc /sys/fs/cgroup/cpu\\040acct rw - cgroup cgroup rw,cpu,cpuacct\n"
      "31 23 0:27 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n";
  // The mountinfo escape \040 is decoded to a space, so the files are written under "cpu acct".
  write("/sys/fs/cgroup/cpu acct/cpu.cfs_quota_us", "200000\n");
  write("/sys/fs/cgroup/cpu acct/cpu.cfs_period_us", "100000\n");
  // The mount root /docker/abc is stripped from the group path, which leaves the mount point
  // itself. The memory entries are ignored, and 200000/100000 gives 2.
  EXPECT_EQ(limit("5:memory:/docker/abc\n4:cpu,cpuacct:/docker/abc\n", mountinfo), Count(2));
  write("/sys/fs/cgroup/cpu acct/cpu.cfs_quota_us", "-1\n");
  EXPECT_EQ(limit("4:cpu,cpuacct:/docker/abc\n", mountinfo), std::nullopt);
}

// The cpu controller is found among the comma-separated options in any order. Group b has -1, but
// its parent a has 400000/100000, so walking up gives 4.
TEST_F(CgroupTree, V1NestedGroupSeesParentQuota) {
  const std::string mountinfo = "30 23 0:26 / /cg/cpu rw - cgroup cgroup rw,cpuacct,cpu\n";
  write("/cg/cpu/a/cpu.cfs_quota_us", "400000");
  write("/cg/cpu/a/cpu.cfs_period_us", "100000");
  write("/cg/cpu/a/b/cpu.cfs_quota_us", "-1");
  write("/cg/cpu/a/b/cpu.cfs_period_us", "100000");
  EXPECT_EQ(limit("1:cpu,cpuacct:/a/b\n", mountinfo), Count(4));
  // "cpuacct" alone is not the cpu controller.
  EXPECT_EQ(limit("1:cpuacct:/a/b\n", mountinfo), std::nullopt);
}

// With both hierarchies mounted, a v1 quota is used only when the v2 tree has none. Once v2
// reports 7, that value wins even though v1's 5 is smaller, so the two are not combined by
// minimum.
TEST_F(CgroupTree, V2QuotaWinsOverV1AndV1FillsIn) {
  const std::string mountinfo = std::string(kV2Mount) +
                                "40 23 0:30 / /cg1 rw - cgroup cgroup rw,cpu\n";
  write("/cg1/cpu.cfs_quota_us", "500000");
  write("/cg1/cpu.cfs_period_us", "100000");
  write("/sys/fs/cgroup/cpu.max", "max 100000");
  // Hybrid layout: the v2 tree has no quota, so the v1 cpu controller's applies.
  EXPECT_EQ(limit("1:cpu:/\n0::/\n", mountinfo), Count(5));
  write("/sys/fs/cgroup/cpu.max", "700000 100000");
  EXPECT_EQ(limit("1:cpu:/\n0::/\n", mountinfo), Count(7));
}

// The test changes the process environment, so the old value is saved first and restored at the
// end. "0" falls back to available_processors, which must be at least one.
TEST(PoolSize, EnvironmentDecidesTheConfiguredSize) {
  const char* saved = std::getenv(tovrel::pool::kThreadCountVar);
  // The value is copied because setenv may overwrite the storage behind the pointer that getenv
  // returned.
  std::optional<std::string> keep = saved ? std::optional<std::string>(saved) : std::nullopt;
  ::setenv(tovrel::pool::kThreadCountVar, "3", 1);
  EXPECT_EQ(tovrel::pool::configured_pool_size(), 3u);
  ::setenv(tovrel::pool::kThreadCountVar, "0", 1);
  Count procs = tovrel::pool::available_processors();
  ASSERT_TRUE(procs.has_value());
  EXPECT_GE(*procs, 1u);
  EXPECT_EQ(tovrel::pool::configured_pool_size(), *procs);
  if (keep)
    ::setenv(tovrel::pool::kThreadCountVar, keep->c_str(), 1);
  else
    ::unsetenv(tovrel::pool::kThreadCountVar);
}
