#pragma once
// A tree of the system's files for platform::SetSystemFilesRoot, as cgroup v2
// shows a process held by a memory cgroup: the process in /survey.scope,
// whose limit leaves Room bytes of it free. No machine memory is given, so
// the cgroup and the process limits alone bound what the process may take.
#include <QTemporaryDir>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

class FakeCgroup {
 public:
  explicit FakeCgroup(uint64_t Limit, uint64_t Room) {
    Write("/proc/self/cgroup", "0::/survey.scope\n");
    Write("/proc/self/mountinfo", "36 32 0:33 / /sys/fs/cgroup rw,relatime - cgroup2 cgroup2 rw\n");
    Write("/sys/fs/cgroup/survey.scope/memory.max", std::to_string(Limit) + "\n");
    Write("/sys/fs/cgroup/survey.scope/memory.current", std::to_string(Limit - Room) + "\n");
  }
  std::string Root() const { return dir_.path().toStdString(); }

 private:
  void Write(const std::string& path, const std::string& text) {
    const std::filesystem::path p = Root() + path;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  QTemporaryDir dir_;
};
