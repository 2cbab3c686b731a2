// A survey folder on a slow medium, for the real program: preloaded into
// it (LD_PRELOAD), this makes every write into a regular file under
// SLOW_WRITES_ROOT take SLOW_WRITES_MS (default 20) ms longer while the file
// SLOW_WRITES_FLAG exists, as a USB stick, an SD card or a busy share does.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool Slowed(int fd) {
  static const char* root = std::getenv("SLOW_WRITES_ROOT");
  static const char* flag = std::getenv("SLOW_WRITES_FLAG");
  if (!root || !flag || ::access(flag, F_OK) != 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  char link[64], target[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  return n > 0 && std::strncmp(target, root, std::strlen(root)) == 0;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t length) {
  using Write = ssize_t (*)(int, const void*, size_t);
  static const Write real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
  if (Slowed(fd)) {
    static const char* ms = std::getenv("SLOW_WRITES_MS");
    const long wait = ms ? std::atol(ms) : 20;
    timespec t{wait / 1000, (wait % 1000) * 1000000};
    while (::nanosleep(&t, &t) != 0) {
    }
  }
  return real(fd, data, length);
}
