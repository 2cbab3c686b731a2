#include "platform/appendfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/interrupted.h"

int OpenFileToAppend(const std::string& fileName, bool* created) {
  // Opened without waiting: a FIFO at the name cannot hold the program.
  // Readable too where the file allows it, so a cut last line can be found.
  constexpr int kFlags = O_APPEND | O_CLOEXEC | O_NONBLOCK;
  const auto open = [&fileName](int flags) {
    const int fd = ::open(fileName.c_str(), kFlags | O_RDWR | flags, 0666);
    return fd >= 0 || errno != EACCES ? fd : ::open(fileName.c_str(), kFlags | O_WRONLY | flags, 0666);
  };
  bool made = false;
  int fd = open(0);
  if (fd < 0 && errno == ENOENT) {
    fd = open(O_CREAT | O_EXCL);
    made = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = open(0);  // made meanwhile by another
    if (fd < 0 && errno == ENOENT) {              // a link to a file still to be made
      fd = open(O_CREAT);
      made = fd >= 0;
    }
  }
  if (fd < 0) return -1;
  struct stat st {};
  const int err = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
  if (err != 0) {
    ::close(fd);
    errno = err;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (created) *created = made;
  return fd;
}

namespace {
ssize_t (*appendWrite)(int, const void*, size_t) = ::write;
}  // namespace

void SetAppendWriteForTests(ssize_t (*write)(int, const void*, size_t)) {
  appendWrite = write ? write : ::write;
}

bool AppendWhole(int fd, const std::string& bytes) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = platform::RetryInterrupted([&] { return appendWrite(fd, p, left); });
    if (n <= 0) {
      const int err = n < 0 ? errno : ENOSPC;
      if (platform::RetryInterrupted([&] { return ::ftruncate(fd, st.st_size); }) != 0) {
        // The failure is what the caller reports.
      }
      errno = err;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

bool EndCutLastLine(int fd, bool onlyNul) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // The last byte that is no NUL, read backwards a block at a time.
  off_t end = st.st_size;
  char buf[4096];
  char last = 0;
  while (end > 0) {
    const off_t from = end > static_cast<off_t>(sizeof buf) ? end - static_cast<off_t>(sizeof buf) : 0;
    const size_t want = static_cast<size_t>(end - from);
    const ssize_t n = platform::RetryInterrupted([&] { return ::pread(fd, buf, want, from); });
    if (n != static_cast<ssize_t>(want)) {
      if (n >= 0) errno = EIO;
      return false;
    }
    size_t i = want;
    while (i > 0 && buf[i - 1] == '\0') --i;
    if (i > 0) {
      end = from + static_cast<off_t>(i);
      last = buf[i - 1];
      break;
    }
    end = from;
  }
  bool changed = false;
  if (end < st.st_size) {
    if (platform::RetryInterrupted([&] { return ::ftruncate(fd, end); }) != 0) return false;
    changed = true;
  }
  if (!onlyNul && end > 0 && last != '\n') {
    if (!AppendWhole(fd, last == '\r' ? "\n" : "\r\n")) return false;
    changed = true;
  }
  return changed;
}
