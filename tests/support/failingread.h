#pragma once
// A stand-in for the system's read behind FileReader (every user-named file
// is read through it): a medium whose reads fail past some byte, a file that
// goes on growing while it is read, and a count of the bytes handed out.
// Every read is first interrupted once (EINTR), as a signal would, so the
// readers are seen to carry an interrupted read on.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "app/textfile.h"

namespace failingread {

struct State {
  uint64_t given = 0;                  // bytes handed out so far, over every file
  uint64_t failAfter = UINT64_MAX;     // reads fail with EIO once this many were handed out
  bool grow = false;                   // past its end the file keeps giving growByte
  char growByte = '#';
  bool interrupted = false;
  uint64_t interruptions = 0;
};

inline State& Now() {
  static State state;
  return state;
}

inline ssize_t Read(int fd, void* into, size_t count) {
  State& s = Now();
  if (!s.interrupted) {
    s.interrupted = true;
    ++s.interruptions;
    errno = EINTR;
    return -1;
  }
  s.interrupted = false;
  if (s.given >= s.failAfter) {
    errno = EIO;
    return -1;
  }
  count = static_cast<size_t>(std::min<uint64_t>(count, s.failAfter - s.given));
  ssize_t n = ::read(fd, into, count);
  if (n == 0 && s.grow) {
    std::memset(into, s.growByte, count);
    n = static_cast<ssize_t>(count);
  }
  if (n > 0) s.given += static_cast<uint64_t>(n);
  return n;
}

// Put in place for its lifetime.
class Injected {
 public:
  explicit Injected(uint64_t failAfter = UINT64_MAX, bool grow = false) {
    Now() = State{};
    Now().failAfter = failAfter;
    Now().grow = grow;
    SetFileReadForTests(&Read);
  }
  ~Injected() { SetFileReadForTests(nullptr); }
  Injected(const Injected&) = delete;
  Injected& operator=(const Injected&) = delete;
  uint64_t Given() const { return Now().given; }
  uint64_t Interruptions() const { return Now().interruptions; }
};

}  // namespace failingread
