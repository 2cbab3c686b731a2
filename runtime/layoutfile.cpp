#include "runtime/layoutfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>

#include "canvas/QuarixCanvas.h"
#include "drawingfiles/qvtfile.h"
#include "platform/paths.h"
#include "runtime/longtask.h"

int LoadLayoutFile(TQuarixCanvas* map, const std::string& fileName, int mode) {
  if (!map) return 0;
  // A long load shows its progress and may be cancelled.
  TLongTask task(map->window(), QString::fromStdString("Loading " + fileName));
  qvt::Progress() = [&task](uint64_t done, uint64_t total) { return task.Step(done, total); };
  const int result = map->CadLoad(fileName, -1, -1, mode);
  const int err = result != 1 && task.Interrupted() ? EINTR : errno;
  qvt::Progress() = nullptr;
  errno = err;
  return result;
}


int SaveLayoutFileUnderFreeName(const TQuarixCanvasModel& drawing, const std::vector<TLayoutName>& names,
                                const QDateTime& created, const qvt::SaveProgress& progress, std::string& taken) {
  errno = 0;
  int saved = 0;
  for (const TLayoutName& name : names) {
    taken = name.file;
    if (!name.ours && platform::FileExists(name.file)) continue;
    errno = 0;
    saved = qvt::SaveDrawingFile(drawing, name.file, name.ours, created, progress);
    if (saved == 1 || errno != EEXIST) break;
  }
  return saved;
}

namespace {

// Reads what `at` stands on when it matches: Digits(n, m) n to m digits, Is
// one character.
struct NameCursor {
  const std::string& s;
  std::size_t at = 0;
  bool Digits(std::size_t least, std::size_t most) {
    std::size_t n = 0;
    while (at + n < s.size() && n < most && s[at + n] >= '0' && s[at + n] <= '9') ++n;
    at += n;
    return n >= least;
  }
  bool Is(char ch) { return at < s.size() && s[at] == ch && ++at; }
  bool Is(const char* text) {
    for (; *text; ++text)
      if (!Is(*text)) return false;
    return true;
  }
  bool End() const { return at == s.size(); }
};

// YYYY-MM-DD, as DateText writes it.
bool DateName(NameCursor& c) { return c.Digits(4, 9) && c.Is('-') && c.Digits(2, 2) && c.Is('-') && c.Digits(2, 2); }

}  // namespace

bool IsSaveLeftoverName(const std::string& name) {
  NameCursor c{name};
  if (!DateName(c) || !c.Is(' ')) return false;
  // HHMM, HHMMSS, or HHMMSS (n).
  const std::size_t time = c.at;
  if (!c.Digits(4, 6) || (c.at - time != 4 && c.at - time != 6)) return false;
  if (c.at - time == 6 && c.at < name.size() && name[c.at] == ' ' && !(c.Is(" (") && c.Digits(1, 2) && c.Is(')')))
    return false;
  if (!c.Is(".qvt.")) return false;
  for (int i = 0; i < 6; ++i, ++c.at)
    if (c.End() || !std::isalnum(static_cast<unsigned char>(name[c.at]))) return false;
  return c.End();
}

namespace {

// The names in a folder, none when it cannot be read.
std::vector<std::string> FolderNames(int dir) {
  std::vector<std::string> names;
  const int own = ::dup(dir);
  DIR* d = own >= 0 ? ::fdopendir(own) : nullptr;
  if (!d) {
    if (own >= 0) ::close(own);
    return names;
  }
  while (const dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
  ::closedir(d);
  return names;
}

// Removes the file when it is a leftover no save holds; its size, or -1.
int64_t RemoveIfLeftover(int dir, const std::string& name, int64_t now) {
  // Open for writing: where locks are those of the file server (NFS), only
  // such a descriptor takes an exclusive one.
  const int fd = ::openat(dir, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  int64_t size = -1;
  struct stat st {}, again {};
  // The temporary file of a save is made with mode 0600 and keeps it until
  // the save gives it the drawing's mode and name (a user's copy of a drawing
  // has the drawing's mode). A save under way holds it locked until then,
  // and writes into it as it goes.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777) == 0600 && st.st_uid == ::geteuid() &&
      st.st_nlink == 1 &&
      now - static_cast<int64_t>(st.st_mtime) >= 60 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::fstatat(dir, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) == 0 && again.st_ino == st.st_ino &&
      again.st_dev == st.st_dev && ::unlinkat(dir, name.c_str(), 0) == 0)
    size = static_cast<int64_t>(st.st_size);
  ::close(fd);
  return size;
}

}  // namespace

TSaveLeftovers RemoveSaveLeftovers(const std::string& root, int64_t now) {
  TSaveLeftovers removed;
  const int top = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (top < 0) return removed;
  for (const std::string& date : FolderNames(top)) {
    NameCursor c{date};
    if (!DateName(c) || !c.End()) continue;
    const int dir = ::openat(top, (date + "/QVT").c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) continue;
    for (const std::string& name : FolderNames(dir)) {
      if (!IsSaveLeftoverName(name)) continue;
      const int64_t size = RemoveIfLeftover(dir, name, now);
      if (size < 0) continue;
      ++removed.files;
      removed.bytes += static_cast<uint64_t>(size);
    }
    ::close(dir);
  }
  ::close(top);
  return removed;
}
