#include "platform/memoryroom.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace platform {

namespace {

// A limit this large stands for none (cgroup v1 writes its "unlimited" as
// 9223372036854771712).
constexpr uint64_t kNoLimit = uint64_t{1} << 60;

std::mutex& RootMutex() {
  static std::mutex m;
  return m;
}
std::string& FilesRoot() {
  static std::string root;
  return root;
}
std::string CurrentRoot() {
  std::lock_guard<std::mutex> lock(RootMutex());
  return FilesRoot();
}

// A small system file whole; empty when it cannot be read.
std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(sep, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

bool ParseNumber(const std::string& text, uint64_t& value) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i == text.size() || text[i] < '0' || text[i] > '9') return false;
  uint64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
    if (v > (UINT64_MAX - digit) / 10) return false;
    v = v * 10 + digit;
  }
  value = v;
  return true;
}

// The number a one-value file holds ("max" and anything else: none).
bool ReadNumberFile(const std::string& path, uint64_t& value) {
  return ParseNumber(ReadSmallFile(path), value);
}

// The value of a "key value" line (memory.stat) or "Key: value kB" line
// (/proc/meminfo, /proc/self/status); the unit is the caller's.
bool ReadKeyed(const std::string& text, const std::string& key, uint64_t& value) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.compare(0, key.size(), key) != 0 || line.size() == key.size()) continue;
    const char after = line[key.size()];
    if (after != ' ' && after != ':' && after != '\t') continue;
    std::size_t i = key.size() + (after == ':' ? 1 : 0);
    if (ParseNumber(line.substr(i), value)) return true;
  }
  return false;
}

// A mount point as mountinfo writes it: blanks, tabs, line feeds and
// backslashes as three-digit octal escapes.
std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto octal = [&s](std::size_t at, char high) { return s[at] >= '0' && s[at] <= high; };
    if (s[i] == '\\' && i + 3 < s.size() && octal(i + 1, '3') && octal(i + 2, '7') && octal(i + 3, '7')) {
      out.push_back(static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

struct CgroupMount {
  std::string root, point;
  bool found = false;
};

std::string MB(uint64_t bytes) { return MegabyteText(bytes); }

}  // namespace

std::string MegabyteText(uint64_t Bytes) { return std::to_string(Bytes >> 20) + " MB"; }

CgroupMemory ReadCgroupMemory(const std::string& Root) {
  CgroupMemory result;
  // The process's cgroup in the v1 memory hierarchy, or in the v2 one.
  std::string v1Path, v2Path;
  bool haveV1 = false, haveV2 = false;
  for (const std::string& line : Split(ReadSmallFile(Root + "/proc/self/cgroup"), '\n')) {
    const std::size_t a = line.find(':');
    const std::size_t b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos) continue;
    const std::string id = line.substr(0, a), controllers = line.substr(a + 1, b - a - 1), path = line.substr(b + 1);
    if (id == "0" && controllers.empty()) {
      v2Path = path, haveV2 = true;
    } else {
      for (const std::string& c : Split(controllers, ','))
        if (c == "memory") v1Path = path, haveV1 = true;
    }
  }
  CgroupMount v1, v2;
  for (const std::string& line : Split(ReadSmallFile(Root + "/proc/self/mountinfo"), '\n')) {
    const std::vector<std::string> f = Split(line, ' ');
    const auto dash = std::find(f.begin(), f.end(), "-");
    if (f.size() < 5 || dash == f.end() || f.end() - dash < 4) continue;
    const std::string& type = *(dash + 1);
    const std::string& options = *(dash + 3);
    CgroupMount m{Unescape(f[3]), Unescape(f[4]), true};
    if (type == "cgroup2" && !v2.found) v2 = m;
    if (type == "cgroup" && !v1.found)
      for (const std::string& o : Split(options, ','))
        if (o == "memory") v1 = m;
  }
  // A hybrid system keeps the memory controller in v1; the v2 hierarchy
  // then limits nothing.
  const bool useV1 = haveV1 && v1.found;
  if (!useV1 && !(haveV2 && v2.found)) return result;
  const CgroupMount& mount = useV1 ? v1 : v2;
  const std::string path = useV1 ? v1Path : v2Path;
  const char* const limitFile = useV1 ? "memory.limit_in_bytes" : "memory.max";
  const char* const usageFile = useV1 ? "memory.usage_in_bytes" : "memory.current";
  const char* const cacheKey = useV1 ? "total_inactive_file" : "inactive_file";

  // The cgroup's folder below the mount: its path less the mount's own
  // root. In a cgroup namespace (a container) the path may name nothing
  // below the mount: the mount is then the process's cgroup itself.
  std::string relative = path;
  if (mount.root != "/" && relative.compare(0, mount.root.size(), mount.root) == 0 &&
      (relative.size() == mount.root.size() || relative[mount.root.size()] == '/'))
    relative = relative.substr(mount.root.size());
  std::vector<std::string> levels;
  for (const std::string& part : Split(relative, '/'))
    if (!part.empty() && part != ".") levels.push_back(part);
  const std::string base = Root + mount.point;
  auto folderOf = [&base, &levels](std::size_t depth) {
    std::string folder = base;
    for (std::size_t i = 0; i < depth; ++i) folder += "/" + levels[i];
    return folder;
  };
  if (!IsFolder(folderOf(levels.size()))) levels.clear();
  // Every level from the process's cgroup up to the mount limits it.
  for (std::size_t depth = levels.size() + 1; depth-- > 0;) {
    const std::string folder = folderOf(depth);
    uint64_t limit = 0;
    if (!ReadNumberFile(folder + "/" + limitFile, limit) || limit >= kNoLimit) continue;
    uint64_t used = 0, cache = 0;
    ReadNumberFile(folder + "/" + usageFile, used);
    // Inactive file cache is dropped before the limit is enforced.
    if (ReadKeyed(ReadSmallFile(folder + "/memory.stat"), cacheKey, cache)) used -= std::min(cache, used);
    const uint64_t room = limit - std::min(used, limit);
    result.Limited = true;
    result.Limit = std::min(result.Limit, limit);
    if (room < result.Room) {
      std::string name;
      for (std::size_t i = 0; i < depth; ++i) name += "/" + levels[i];
      // Named as /proc/self/cgroup names it, from the hierarchy's root.
      const std::string mountRoot = mount.root == "/" ? std::string() : mount.root;
      result.Room = room;
      result.RoomLimit = limit;
      result.Path = name.empty() && mountRoot.empty() ? std::string("/") : mountRoot + name;
    }
  }
  return result;
}

void SetSystemFilesRoot(const std::string& Root) {
  std::lock_guard<std::mutex> lock(RootMutex());
  FilesRoot() = Root;
}

namespace {

struct ProcessLimit {
  int resource;
  const char* name;
  const char* statusKey;  // what /proc/self/status says the process maps against it
};
constexpr ProcessLimit kLimits[] = {{RLIMIT_DATA, "data size limit (RLIMIT_DATA)", "VmData"},
                                    {RLIMIT_AS, "address space limit (RLIMIT_AS)", "VmSize"}};

void Least(MemoryRoom& room, uint64_t bytes, const std::string& bound) {
  if (bytes < room.Bytes) {
    room.Bytes = bytes;
    room.Bound = bound;
  }
}

// The machine's memory as /proc/meminfo gives it under Key (kB), else (the
// system's own files only) as sysconf counts its pages.
void Machine(MemoryRoom& room, const std::string& root, const char* key, int pagesName, const std::string& bound) {
  uint64_t kb = 0;
  if (ReadKeyed(ReadSmallFile(root + "/proc/meminfo"), key, kb)) {
    Least(room, kb * 1024, bound);
  } else if (root.empty()) {
    const long pages = ::sysconf(pagesName), page = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0) Least(room, static_cast<uint64_t>(pages) * static_cast<uint64_t>(page), bound);
  }
}

}  // namespace

MemoryRoom FreeMemory() {
  const std::string root = CurrentRoot();
  // What the allocator holds free is given back where it can be. What it
  // keeps (small pieces between used ones) is no room for a large block, so
  // it is not counted.
  ::malloc_trim(0);
  MemoryRoom room;
  Machine(room, root, "MemAvailable", _SC_AVPHYS_PAGES, "the machine's free memory");
  const std::string status = ReadSmallFile(root + "/proc/self/status");
  for (const ProcessLimit& l : kLimits) {
    rlimit limit{};
    if (::getrlimit(l.resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) continue;
    uint64_t mappedKb = 0;
    const uint64_t mapped = ReadKeyed(status, l.statusKey, mappedKb) ? mappedKb * 1024 : 0;
    const uint64_t cur = limit.rlim_cur;
    const uint64_t left = cur - std::min<uint64_t>(mapped, cur);
    Least(room, left, std::string("the ") + l.name + " of " + MB(cur));
  }
  const CgroupMemory cgroup = ReadCgroupMemory(root);
  if (cgroup.Limited)
    Least(room, cgroup.Room, "the memory limit of " + MB(cgroup.RoomLimit) + " of the cgroup " + cgroup.Path);
  return room;
}

MemoryRoom MemoryCeiling() {
  const std::string root = CurrentRoot();
  MemoryRoom room;
  Machine(room, root, "MemTotal", _SC_PHYS_PAGES, "the machine's memory");
  for (const ProcessLimit& l : kLimits) {
    rlimit limit{};
    if (::getrlimit(l.resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
      Least(room, limit.rlim_cur, std::string("the ") + l.name + " of " + MB(limit.rlim_cur));
  }
  const CgroupMemory cgroup = ReadCgroupMemory(root);
  if (cgroup.Limited) Least(room, cgroup.Limit, "the memory limit of " + MB(cgroup.Limit) + " of the cgroup");
  return room;
}

std::string NoRoomText(const MemoryRoom& Room) {
  std::string text = "it needs more memory than the program may still take";
  if (Room.Bytes != UINT64_MAX) text += " (about " + MB(Room.Bytes) + " under " + Room.Bound + ")";
  return text;
}

}  // namespace platform
