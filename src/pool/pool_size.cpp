// Pool size from the environment, the affinity mask and the cgroup quota.

#include "pool_size.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "text/ascii.h"

namespace tovrel::pool {

namespace {

using text::trim_blanks;

// Whole-text integer with from_chars (no sign accepted for unsigned types).
template <class Int>
std::optional<Int> whole_number(std::string_view s) {
  // From_chars accepts no leading blanks and, for unsigned types, no sign; the end check rejects
  // trailing text such as "12x", and a value too large for Int gives an error code, so all of
  // these come back absent.
  Int v{};
  if (s.empty()) return std::nullopt;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Reads a small pseudo file; absent when it cannot be opened. The cap keeps a
// strange file from growing the read without bound.
std::optional<std::string> read_file(const std::string& path, std::size_t cap = 1 << 20) {
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  // The "e" in the mode asks the C library to open the file close-on-exec; the Closer closes it on
  // every return.
  std::unique_ptr<std::FILE, Closer> f(std::fopen(path.c_str(), "re"));
  if (!f) return std::nullopt;
  std::string out;
  char buf[4096];
  // The cap is checked before each 4096-byte read, so the result can pass the cap by up to 4095
  // bytes; a read error ends the loop like end of file and returns what was read so far.
  while (out.size() < cap) {
    std::size_t got = std::fread(buf, 1, sizeof buf, f.get());
    if (got == 0) break;
    out.append(buf, got);
  }
  return out;
}

// Always yields at least one part: an empty input gives one empty part, and "a,,b" gives "a", ""
// and "b".
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    std::size_t at = s.find(sep);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

// mountinfo writes blanks, tabs, newlines and backslashes in paths as \ooo.
std::string unescape_mount_path(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  auto oct = [](char c) { return c >= '0' && c <= '7'; };
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Three octal digits after a backslash make one byte: "\040" is 0*64 + 4*8 + 0 = 32, a blank.
    // A backslash without three octal digits after it is copied unchanged.
    if (s[i] == '\\' && i + 3 < s.size() && oct(s[i + 1]) && oct(s[i + 2]) && oct(s[i + 3])) {
      out.push_back(
          static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
      i += 3;
      continue;
    }
    out.push_back(s[i]);
  }
  return out;
}

struct Mount {
  std::string root;         // the path inside the hierarchy that is mounted
  std::string mount_point;  // where it is mounted
};

// The first mount of file-system type `fstype` (and, for v1, with `option` among
// its super options).
std::optional<Mount> find_mount(std::string_view mountinfo, std::string_view fstype,
                                std::string_view option) {
  // A mountinfo line has optional fields ending at a lone "-"; before it, field 3 is the root and
  // field 4 the mount point, and after it come the type, the source and the super options. Lines
  // too short for either part are skipped, and the first match wins.
  for (std::string_view line : split(mountinfo, '\n')) {
    std::vector<std::string_view> fields = split(line, ' ');
    std::size_t dash = 0;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    if (dash < 5 || dash + 3 > fields.size()) continue;
    if (fields[dash + 1] != fstype) continue;
    if (!option.empty()) {
      bool found = false;
      for (std::string_view o : split(fields[dash + 3], ',')) found = found || o == option;
      if (!found) continue;
    }
    return Mount{unescape_mount_path(fields[3]), unescape_mount_path(fields[4])};
  }
  return std::nullopt;
}

// The directory of `group` (a path from /proc/self/cgroup) under `mount`, and
// the walk up from it to the mount point, calling `read_limit(dir)` at each
// level and keeping the smallest limit.
template <class ReadLimit>
std::optional<std::uint64_t> smallest_on_path(const Mount& mount, std::string_view group,
                                              ReadLimit read_limit) {
  std::string_view rel;
  std::string_view root = mount.root;
  if (root == "/") root = "";
  // Root "/" becomes empty so any group matches. With root "/a", group "/a/b" gives rel "/b",
  // while "/ab" does not match because the next character is not '/'.
  if (group.substr(0, root.size()) == root &&
      (group.size() == root.size() || group[root.size()] == '/'))
    rel = group.substr(root.size());
  // A group outside the mounted part (another namespace's view) is read at the
  // mount point only.
  std::string dir = mount.mount_point;
  while (!dir.empty() && dir.back() == '/') dir.pop_back();
  // The walk up never goes shorter than this length, so nothing above the mount point is read.
  const std::size_t base = dir.size();
  for (std::string_view part : split(rel, '/')) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." component drops the whole relative path and reads the mount point alone.
      dir.resize(base);  // nothing sensible to climb to
      break;
    }
    dir += '/';
    dir += part;
  }
  std::optional<std::uint64_t> best;
  // Mount point "/sys/fs/cgroup" and rel "/a/b" read ".../a/b", then ".../a", then
  // "/sys/fs/cgroup". Levels that give no limit are skipped, and the smallest limit found is kept.
  for (;;) {
    if (std::optional<std::uint64_t> v = read_limit(dir); v && (!best || *v < *best)) best = v;
    if (dir.size() <= base) break;
    dir.resize(dir.rfind('/'));
    if (dir.size() < base) dir.resize(base);
  }
  return best;
}

}  // namespace

std::optional<std::uint64_t> parse_thread_count(std::string_view text) {
  // Digits are checked here because from_chars would stop at a blank or '-' without failing the
  // whole text; "+" alone leaves an empty text and comes back absent.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  return whole_number<std::uint64_t>(text);
}

std::optional<std::uint64_t> requested_size(const char* primary, const char* legacy) {
  if (primary) {
    if (std::optional<std::uint64_t> n = parse_thread_count(primary)) {
      // A primary of 0 ends the search without looking at the legacy variable. With primary "abc"
      // and legacy "4" the result is 4; with primary "0" and legacy "4" it is absent.
      if (*n == 0) return std::nullopt;
      return n;
    }
  }
  if (legacy) {
    if (std::optional<std::uint64_t> n = parse_thread_count(legacy); n && *n > 0) return n;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> parse_cpu_max(std::string_view content) {
  // "150000 100000" gives 1 (rounded down), "50000 100000" gives 0 raised to 1, and a lone quota
  // uses a period of 100000. A third field makes the text malformed.
  std::vector<std::string_view> fields = split(trim_blanks(content), ' ');
  if (fields.empty() || fields[0] == "max") return std::nullopt;
  std::optional<std::uint64_t> quota = whole_number<std::uint64_t>(fields[0]);
  std::optional<std::uint64_t> period = fields.size() > 1 ? whole_number<std::uint64_t>(fields[1])
                                                          : std::optional<std::uint64_t>(100000);
  if (!quota || !period || *period == 0 || fields.size() > 2) return std::nullopt;
  return std::max<std::uint64_t>(1, *quota / *period);
}

std::optional<std::uint64_t> parse_cfs_quota(std::string_view quota, std::string_view period) {
  // The values are parsed as signed numbers so that a quota of -1 parses; then the *q <= 0 check
  // treats it as unlimited.
  std::optional<std::int64_t> q = whole_number<std::int64_t>(trim_blanks(quota));
  std::optional<std::int64_t> p = whole_number<std::int64_t>(trim_blanks(period));
  if (!q || !p || *q <= 0 || *p <= 0) return std::nullopt;
  return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(*q / *p));
}

std::optional<std::uint64_t> cgroup_cpu_limit(std::string_view proc_cgroup,
                                              std::string_view mountinfo,
                                              const std::string& fs_prefix) {
  std::optional<std::string_view> v2_group, v1_group;
  // Each line is "id:controllers:path". A v2 line is "0::/path"; a v1 line names cpu among its
  // controllers, as in "4:cpu,cpuacct:/x". When several lines match, the last one wins, and colons
  // inside the path are kept.
  for (std::string_view line : split(proc_cgroup, '\n')) {
    std::size_t a = line.find(':');
    if (a == std::string_view::npos) continue;
    std::size_t b = line.find(':', a + 1);
    if (b == std::string_view::npos) continue;
    std::string_view id = line.substr(0, a), controllers = line.substr(a + 1, b - a - 1);
    std::string_view path = line.substr(b + 1);
    if (id == "0" && controllers.empty()) {
      v2_group = path;
    } else {
      for (std::string_view c : split(controllers, ','))
        if (c == "cpu") v1_group = path;
    }
  }
  if (v2_group) {
    if (std::optional<Mount> m = find_mount(mountinfo, "cgroup2", "")) {
      auto limit = smallest_on_path(*m, *v2_group, [&](const std::string& dir) {
        std::optional<std::string> text = read_file(fs_prefix + dir + "/cpu.max");
        return text ? parse_cpu_max(*text) : std::nullopt;
      });
      // A v2 limit wins; when v2 gives none, the v1 cpu hierarchy is tried.
      if (limit) return limit;
    }
  }
  if (v1_group) {
    if (std::optional<Mount> m = find_mount(mountinfo, "cgroup", "cpu")) {
      return smallest_on_path(*m, *v1_group, [&](const std::string& dir) {
        std::optional<std::string> q = read_file(fs_prefix + dir + "/cpu.cfs_quota_us");
        std::optional<std::string> p = read_file(fs_prefix + dir + "/cpu.cfs_period_us");
        return q && p ? parse_cfs_quota(*q, *p) : std::nullopt;
      });
    }
  }
  return std::nullopt;
}

std::optional<std::uint64_t> available_processors() {
  // Grow the mask until the kernel accepts its size (machines with more than
  // CPU_SETSIZE processors).
  std::uint64_t count = 0;
  // EINVAL means the mask was too small, so its size is doubled up to 1 << 22; any other error
  // gives absent. If no size is accepted, count stays 0 and the result is absent.
  for (int n = CPU_SETSIZE; n <= (1 << 22); n *= 2) {
    struct Free {
      void operator()(cpu_set_t* s) const { CPU_FREE(s); }
    };
    std::unique_ptr<cpu_set_t, Free> set(CPU_ALLOC(n));
    if (!set) return std::nullopt;
    std::size_t bytes = CPU_ALLOC_SIZE(n);
    CPU_ZERO_S(bytes, set.get());
    if (sched_getaffinity(0, bytes, set.get()) == 0) {
      count = static_cast<std::uint64_t>(CPU_COUNT_S(bytes, set.get()));
      break;
    }
    if (errno != EINVAL) return std::nullopt;
  }
  if (count == 0) return std::nullopt;
  std::optional<std::string> cgroup = read_file("/proc/self/cgroup");
  // Mountinfo gets a larger cap because a system with many mounts writes one line per mount.
  std::optional<std::string> mountinfo = read_file("/proc/self/mountinfo", 8 << 20);
  if (cgroup && mountinfo) {
    if (std::optional<std::uint64_t> quota = cgroup_cpu_limit(*cgroup, *mountinfo, ""))
      count = std::min(count, *quota);
  }
  return count;
}

std::uint64_t configured_pool_size() {
  // Never 0: requested_size never returns 0, available_processors is at least 1 whenever present,
  // and the fallback is 1.
  if (std::optional<std::uint64_t> n =
          requested_size(std::getenv(kThreadCountVar), std::getenv(kLegacyThreadCountVar)))
    return *n;
  return available_processors().value_or(1);
}

}  // namespace tovrel::pool
