// What the process may still take: the memory cgroups read from the system's
// files (v1, v2, hybrid, inside a container), each level's limit, the file
// cache a cgroup may drop, and the process's own data limit.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/memoryroom.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t MB = 1ull << 20;

// A tree of the files the helper reads: /proc/self/cgroup,
// /proc/self/mountinfo, /proc/meminfo and the cgroup folders.
class FakeSystem {
 public:
  FakeSystem() { EXPECT_TRUE(dir_.isValid()); }
  std::string Root() const { return dir_.path().toStdString(); }
  void Write(const std::string& path, const std::string& text) const {
    const fs::path p = Root() + path;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  void Folder(const std::string& path) const { fs::create_directories(Root() + path); }

 private:
  QTemporaryDir dir_;
};

// A mountinfo line of a cgroup mount.
std::string Mount(const std::string& root, const std::string& point, const std::string& type,
                  const std::string& options) {
  return "36 32 0:33 " + root + " " + point + " rw,nosuid,nodev,noexec,relatime shared:9 - " + type + " " + type +
         " " + options + "\n";
}

const std::string kOtherMounts =
    "22 1 259:1 / / rw,relatime shared:1 - ext4 /dev/root rw\n"
    "24 22 0:5 / /proc rw,nosuid,nodev,noexec,relatime shared:13 - proc proc rw\n";

TEST(CgroupMemory, V2TakesTheTightestLevelAndLeavesTheDroppableCacheOut) {
  // A desktop session: the scope itself is unlimited, its slice holds it to
  // 400 MB, the user's slice to 2 GB; the slice uses 300 MB, 20 MB of it
  // inactive file cache the kernel drops before it kills.
  FakeSystem sys;
  sys.Write("/proc/self/cgroup", "0::/user.slice/app.slice/survey.scope\n");
  sys.Write("/proc/self/mountinfo", kOtherMounts + Mount("/", "/sys/fs/cgroup", "cgroup2", "rw,nsdelegate"));
  const std::string base = "/sys/fs/cgroup";
  sys.Write(base + "/user.slice/memory.max", std::to_string(2048 * MB) + "\n");
  sys.Write(base + "/user.slice/memory.current", std::to_string(1900 * MB) + "\n");
  sys.Write(base + "/user.slice/app.slice/memory.max", std::to_string(400 * MB) + "\n");
  sys.Write(base + "/user.slice/app.slice/memory.current", std::to_string(300 * MB) + "\n");
  sys.Write(base + "/user.slice/app.slice/memory.stat",
            "anon 250000000\nfile 52428800\ninactive_anon 0\nactive_file 10\ninactive_file " +
                std::to_string(20 * MB) + "\n");
  sys.Write(base + "/user.slice/app.slice/survey.scope/memory.max", "max\n");
  sys.Write(base + "/user.slice/app.slice/survey.scope/memory.current", std::to_string(280 * MB) + "\n");
  const platform::CgroupMemory m = platform::ReadCgroupMemory(sys.Root());
  EXPECT_TRUE(m.Limited);
  EXPECT_EQ(m.Limit, 400 * MB);
  EXPECT_EQ(m.Room, 120 * MB);
  EXPECT_EQ(m.RoomLimit, 400 * MB);
  EXPECT_EQ(m.Path, "/user.slice/app.slice");

  // The user's slice nearly full: its room is the least, though its limit
  // is not the tightest.
  sys.Write(base + "/user.slice/memory.current", std::to_string(2000 * MB) + "\n");
  const platform::CgroupMemory full = platform::ReadCgroupMemory(sys.Root());
  EXPECT_EQ(full.Limit, 400 * MB);
  EXPECT_EQ(full.Room, 48 * MB);
  EXPECT_EQ(full.Path, "/user.slice");
}

TEST(CgroupMemory, V1InsideAContainerAndOnAHybridSystem) {
  struct Case {
    const char* what;
    std::string cgroupFile, mounts, folder, limit, usage, stat;
    bool limited;
    uint64_t room;
    std::string path;
  };
  const std::string v1 = Mount("/docker/abc", "/sys/fs/cgroup/memory", "cgroup", "rw,memory");
  const std::string v1Root = Mount("/", "/sys/fs/cgroup/memory", "cgroup", "rw,memory");
  const std::string v2 = Mount("/", "/sys/fs/cgroup/unified", "cgroup2", "rw,nsdelegate");
  const Case cases[] = {
      // A container: the mount's root is the container's cgroup.
      {"container", "12:memory:/docker/abc\n11:pids:/docker/abc\n", v1, "/sys/fs/cgroup/memory",
       std::to_string(500 * MB), std::to_string(450 * MB), "cache 1\ntotal_inactive_file " + std::to_string(10 * MB),
       true, 60 * MB, "/docker/abc"},
      // v1's "unlimited".
      {"unlimited", "12:memory:/docker/abc\n", v1, "/sys/fs/cgroup/memory", "9223372036854771712",
       std::to_string(450 * MB), "", false, UINT64_MAX, ""},
      // Hybrid: the memory controller in v1, the v2 hierarchy without it.
      {"hybrid", "4:memory:/process_api/x\n1:cpu:/\n0::/\n", v1Root + v2, "/sys/fs/cgroup/memory/process_api/x",
       std::to_string(300 * MB), std::to_string(100 * MB), "", true, 200 * MB, "/process_api/x"},
      // Several controllers on one line, the cgroup's own folder not there
      // (a cgroup namespace): the mount is the process's cgroup.
      {"namespace", "7:cpu,memory:/somewhere/else\n", v1Root, "/sys/fs/cgroup/memory", std::to_string(64 * MB),
       std::to_string(60 * MB), "", true, 4 * MB, "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSystem sys;
    sys.Write("/proc/self/cgroup", c.cgroupFile);
    sys.Write("/proc/self/mountinfo", kOtherMounts + c.mounts);
    // The hierarchy's root is unlimited, as v1 shows it.
    sys.Write("/sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n");
    sys.Write(c.folder + "/memory.limit_in_bytes", c.limit + "\n");
    sys.Write(c.folder + "/memory.usage_in_bytes", c.usage + "\n");
    if (!c.stat.empty()) sys.Write(c.folder + "/memory.stat", c.stat + "\n");
    const platform::CgroupMemory m = platform::ReadCgroupMemory(sys.Root());
    EXPECT_EQ(m.Limited, c.limited);
    EXPECT_EQ(m.Room, c.room);
    EXPECT_EQ(m.Path, c.path);
  }
}

TEST(CgroupMemory, NothingToReadLimitsNothing) {
  FakeSystem sys;
  EXPECT_FALSE(platform::ReadCgroupMemory(sys.Root()).Limited);
  // A mount point with a blank, as mountinfo escapes it.
  sys.Write("/proc/self/cgroup", "0::/a\n");
  sys.Write("/proc/self/mountinfo", Mount("/", "/cg\\040root", "cgroup2", "rw"));
  sys.Write("/cg root/a/memory.max", std::to_string(32 * MB) + "\n");
  sys.Write("/cg root/a/memory.current", std::to_string(2 * MB) + "\n");
  const platform::CgroupMemory m = platform::ReadCgroupMemory(sys.Root());
  EXPECT_TRUE(m.Limited);
  EXPECT_EQ(m.Room, 30 * MB);
}

// FreeMemory takes the least of the machine's free memory and the cgroup's
// room, and names it.
TEST(FreeMemory, NamesWhatBoundsIt) {
  FakeSystem sys;
  sys.Write("/proc/self/cgroup", "0::/survey.scope\n");
  sys.Write("/proc/self/mountinfo", Mount("/", "/sys/fs/cgroup", "cgroup2", "rw"));
  sys.Write("/sys/fs/cgroup/survey.scope/memory.max", std::to_string(400 * MB) + "\n");
  sys.Write("/sys/fs/cgroup/survey.scope/memory.current", std::to_string(310 * MB) + "\n");
  sys.Write("/proc/meminfo", "MemTotal:       16000000 kB\nMemFree:  100 kB\nMemAvailable:    8000000 kB\n");
  platform::SetSystemFilesRoot(sys.Root());
  platform::MemoryRoom room = platform::FreeMemory();
  EXPECT_EQ(room.Bytes, 90 * MB);
  EXPECT_EQ(room.Bound, "the memory limit of 400 MB of the cgroup /survey.scope");
  EXPECT_EQ(platform::NoRoomText(room),
            "it needs more memory than the program may still take (about 90 MB under the memory limit of 400 MB "
            "of the cgroup /survey.scope)");
  const platform::MemoryRoom ceiling = platform::MemoryCeiling();
  EXPECT_EQ(ceiling.Bytes, 400 * MB);

  sys.Write("/proc/meminfo", "MemTotal:       16000000 kB\nMemAvailable:    51200 kB\n");
  room = platform::FreeMemory();
  EXPECT_EQ(room.Bytes, 50 * MB);
  EXPECT_EQ(room.Bound, "the machine's free memory");
  platform::SetSystemFilesRoot("");
  EXPECT_NE(platform::FreeMemory().Bytes, UINT64_MAX);
}

// Under a real data limit the room is the limit less what the process maps
// already, and the limit is named.
TEST(FreeMemory, TheDataLimitLessWhatTheProcessMaps) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const uint64_t before = platform::FreeMemory().Bytes;
    rlimit limit{};
    ::getrlimit(RLIMIT_DATA, &limit);
    std::ifstream status("/proc/self/status");
    std::string line;
    uint64_t dataKb = 0;
    while (std::getline(status, line))
      if (line.rfind("VmData:", 0) == 0) dataKb = std::stoull(line.substr(7));
    limit.rlim_cur = dataKb * 1024 + 100 * MB;
    if (::setrlimit(RLIMIT_DATA, &limit) != 0) ::_exit(3);
    const platform::MemoryRoom room = platform::FreeMemory();
    // 100 MB, and what the allocator holds free besides.
    const bool near = room.Bytes >= 96 * MB && room.Bytes <= 100 * MB + 64 * MB;
    const bool named = room.Bound.find("data size limit (RLIMIT_DATA) of ") != std::string::npos;
    const bool less = room.Bytes < before;
    ::_exit(near && named && less ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
