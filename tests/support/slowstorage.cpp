// A storage medium as a helm computer meets it, put under the real program
// by LD_PRELOAD: the calls that reach files below one folder behave as on a
// slow stick or share, or as on a share that stops answering.
//
//   QUARIX_STORAGE_FOLDER   the folder (a path prefix, e.g. $HOME/QVT/)
//   QUARIX_STORAGE_RATE     bytes a second a write into it takes, plus
//   QUARIX_STORAGE_WRITE_MS per write, and
//   QUARIX_STORAGE_SYNC_MS  per fsync or fdatasync
//   QUARIX_STORAGE_HANG_WHEN a file whose existence makes every call that
//                           reaches the folder wait for ever from then on
//
// Everything else passes to the system unchanged.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

extern "C" {

static const char* Env(const char* name) {
  const char* v = getenv(name);
  return v && *v ? v : NULL;
}

static void SleepMs(double ms) {
  if (ms <= 0) return;
  struct timespec ts;
  ts.tv_sec = (time_t)(ms / 1000);
  ts.tv_nsec = (long)((ms - (double)ts.tv_sec * 1000) * 1e6);
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

static int Below(const char* path) {
  const char* folder = Env("QUARIX_STORAGE_FOLDER");
  return folder && path && strncmp(path, folder, strlen(folder)) == 0;
}

static int FdBelow(int fd) {
  char link[64], path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return 0;
  path[n] = '\0';
  return Below(path);
}

// A share that stops answering: the call never comes back.
static void HangWhenAsked(void) {
  const char* marker = Env("QUARIX_STORAGE_HANG_WHEN");
  if (!marker || access(marker, F_OK) != 0) return;
  for (;;) SleepMs(1000);
}

static void Delay(size_t bytes) {
  const char* rate = Env("QUARIX_STORAGE_RATE");
  const char* per = Env("QUARIX_STORAGE_WRITE_MS");
  double ms = per ? atof(per) : 0;
  if (rate && atof(rate) > 0) ms += (double)bytes * 1000.0 / atof(rate);
  SleepMs(ms);
}

#define REAL(name) (reinterpret_cast<decltype(&::name)>(dlsym(RTLD_NEXT, #name)))

ssize_t write(int fd, const void* data, size_t size) {
  if (FdBelow(fd)) {
    HangWhenAsked();
    Delay(size);
  }
  return REAL(write)(fd, data, size);
}

static void SyncDelay(int fd) {
  if (!FdBelow(fd)) return;
  HangWhenAsked();
  const char* ms = Env("QUARIX_STORAGE_SYNC_MS");
  SleepMs(ms ? atof(ms) : 0);
}

int fsync(int fd) {
  SyncDelay(fd);
  return REAL(fsync)(fd);
}

int fdatasync(int fd) {
  SyncDelay(fd);
  return REAL(fdatasync)(fd);
}

static int OpenMode(int flags, va_list ap) { return (flags & (O_CREAT | O_TMPFILE)) ? va_arg(ap, int) : 0; }

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const int mode = OpenMode(flags, ap);
  va_end(ap);
  if (Below(path)) HangWhenAsked();
  return REAL(open)(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const int mode = OpenMode(flags, ap);
  va_end(ap);
  if (Below(path)) HangWhenAsked();
  return REAL(open64)(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const int mode = OpenMode(flags, ap);
  va_end(ap);
  if (Below(path)) HangWhenAsked();
  return REAL(openat)(dir, path, flags, mode);
}

int mkdir(const char* path, mode_t mode) {
  if (Below(path)) HangWhenAsked();
  return REAL(mkdir)(path, mode);
}

int mkostemp(char* pattern, int flags) {
  if (Below(pattern)) HangWhenAsked();
  return REAL(mkostemp)(pattern, flags);
}

int rename(const char* from, const char* to) {
  if (Below(from) || Below(to)) HangWhenAsked();
  return REAL(rename)(from, to);
}

int stat(const char* path, struct stat* st) {
  if (Below(path)) HangWhenAsked();
  return REAL(stat)(path, st);
}

}  // extern "C"
