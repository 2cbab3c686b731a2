#pragma once
// How much memory this process may still take, and the most it may ever
// hold. Three things bound it: the machine's memory, the limits the process
// is held to (RLIMIT_AS, RLIMIT_DATA), and the memory cgroup it runs in,
// with every cgroup above it (memory.max under cgroup v2,
// memory.limit_in_bytes under v1), as a desktop session, a service or a
// container gives it. Passing a cgroup's limit gets the process killed by
// the kernel without a word; passing a process limit makes an allocation
// fail. Readers of the user's files ask here before they build what a file
// holds, and refuse what does not fit.
#include <cstdint>
#include <string>

namespace platform {

struct MemoryRoom {
  // Bytes; UINT64_MAX when nothing could be measured.
  uint64_t Bytes = UINT64_MAX;
  // What sets it, for messages: "the machine's free memory", "the data
  // size limit (RLIMIT_DATA) of 1000 MB", "the memory limit of 400 MB of
  // the cgroup /user.slice/survey".
  std::string Bound;
};

// What the process may still take now: the least of the machine's
// available memory, what RLIMIT_AS and RLIMIT_DATA leave beside what the
// process maps already, and what its memory cgroup and each one above it
// leave below their limits (their use less the file cache they may drop).
// What the allocator holds free is given back to the system first.
MemoryRoom FreeMemory();
// The most the process may hold in all: the least of the machine's
// physical memory, RLIMIT_AS, RLIMIT_DATA and the limits of its cgroups.
MemoryRoom MemoryCeiling();

// The process's memory cgroups as the system's files tell them: the
// tightest limit on the way from its cgroup up to the hierarchy's root, and
// the least room below a limit on that way (the cgroup that has it named).
struct CgroupMemory {
  bool Limited = false;          // some cgroup on the way has a limit
  uint64_t Limit = UINT64_MAX;   // the tightest limit
  uint64_t Room = UINT64_MAX;    // the least of limit less use
  uint64_t RoomLimit = 0;        // the limit of the cgroup with the least room
  std::string Path;              // that cgroup, as /proc/self/cgroup names it
};
// Read from /proc/self/cgroup, /proc/self/mountinfo and the cgroup files
// below Root ("" for the system's own; tests give a tree of their own).
CgroupMemory ReadCgroupMemory(const std::string& Root);

// Where FreeMemory and MemoryCeiling read the system's files (/proc and the
// cgroup mounts): "" for the system's own. Tests point it at a tree of
// their own; the process limits are always the real ones.
void SetSystemFilesRoot(const std::string& Root);

// "12 MB", whole megabytes (2^20 bytes) rounded down, "0 MB" below one.
std::string MegabyteText(uint64_t Bytes);
// Why a reader refused what it was given: "it needs more memory than the
// program may still take (about 75 MB under the memory limit of 400 MB of
// the cgroup /survey)".
std::string NoRoomText(const MemoryRoom& Room);

}  // namespace platform
