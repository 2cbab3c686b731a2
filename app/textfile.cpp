#include "app/textfile.h"

#include "platform/errortext.h"
#include "platform/interrupted.h"
#include "platform/termination.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>  // renameat2
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <new>
#include <vector>

#include "app/formats.h"
#include "app/textlines.h"
#include "app/utf8.h"

std::string ToTextMode(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

bool AppendTextFile(const std::string& fileName, const std::string& text) {
  const int fd = OpenFileToAppend(fileName);
  if (fd < 0) return false;
  const bool ok = AppendWhole(fd, ToTextMode(text));
  // An interrupted close has still closed the file (Linux): not a failure.
  return (::close(fd) == 0 || errno == EINTR) && ok;
}

namespace {

// The file a name stands for: a symbolic link (or a chain of them) is
// followed to its target, which need not exist yet; any other name is its
// own. False when the chain does not end (a loop).
bool LinkTarget(const std::string& fileName, std::string& target) {
  target = fileName;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(target.c_str(), buf.data(), buf.size());
    if (n < 0) return false;
    std::string link(buf.data(), static_cast<std::size_t>(n));
    if (!link.empty() && link.front() != '/') {
      const auto slash = target.rfind('/');
      link = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + link;
    }
    target = link;
  }
  errno = ELOOP;
  return false;
}

std::string FolderOf(const std::string& fileName) {
  const auto slash = fileName.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : fileName.substr(0, slash);
}

// The file-creation mask the program started with. It is read once, without
// changing it: setting the mask to read it back would give a file another
// thread creates meanwhile the mode 0666.
mode_t ReadUmask() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
  // Without /proc: still at start, before any other thread exists.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}
mode_t StartUmask() {
  static const mode_t mask = ReadUmask();
  return mask;
}
[[maybe_unused]] const mode_t umaskAtStart = StartUmask();

// A file system that keeps no permissions (FAT, exFAT) refuses or ignores a
// change of them: its files are written without.
bool SetPermissions(int fd, mode_t perms) {
  if (::fchmod(fd, perms) == 0) return true;
  return errno == EPERM || errno == ENOSYS || errno == EOPNOTSUPP;
}

ssize_t (*wholeWrite)(int, const void*, size_t) = ::write;

// A whole file is written in pieces small enough for the slowest medium (a
// stick or a share taking 640 KB/s writes a piece in 0.4 s, one ten times
// slower in 4 s): each piece that reaches the file is a sign of progress to
// a closing's deadline, and every kWriteOut bytes are handed to the disk as
// they go (the run before waited for), so the final sync finds little left
// and no wait of the write outlasts a piece's time by much.
constexpr size_t kPiece = size_t{256} << 10;
constexpr uint64_t kWriteOut = uint64_t{256} << 10;

// Writes the bytes at the end of what the open file holds (`written`
// bytes); false with errno when a write fails.
bool WritePieces(int fd, const char* p, size_t left, uint64_t& written, uint64_t& handedOut) {
  while (left > 0) {
    const size_t piece = std::min(left, kPiece);
    const ssize_t n = platform::RetryInterrupted([&] { return wholeWrite(fd, p, piece); });
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
    written += static_cast<uint64_t>(n);
    platform::TerminationProgress();
    if (written - handedOut >= kWriteOut) {
      // The run before this one is waited for, this one only started, so
      // the disk keeps busy while the next pieces are written.
      const uint64_t from = handedOut, size = written - handedOut;
      bool out = platform::RetryInterrupted([&] {
                   return ::sync_file_range(fd, static_cast<off_t>(from), static_cast<off_t>(size),
                                            SYNC_FILE_RANGE_WRITE);
                 }) == 0;
      if (out && from > 0)
        out = platform::RetryInterrupted([&] {
                return ::sync_file_range(fd, 0, static_cast<off_t>(from),
                                         SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                             SYNC_FILE_RANGE_WAIT_AFTER);
              }) == 0;
      // Where the file system cannot hand out a range, a closing's write
      // is synced whole as it goes.
      if (!out && platform::TerminationRequested()) platform::RetryInterrupted([&] { return ::fdatasync(fd); });
      handedOut = written;
      platform::TerminationProgress();
    }
  }
  return true;
}

// Sets the permissions of the written file, syncs and closes it; the
// descriptor is closed in every case. errno tells why on failure.
bool SyncAndClose(int fd, mode_t perms) {
  int err = 0;
  // The content is on the disk before a name points at it, so a power cut
  // leaves the old file or the new one, never an empty one.
  if (!SetPermissions(fd, perms)) err = errno;
  if (err == 0 && platform::RetryInterrupted([&] { return ::fsync(fd); }) != 0) err = errno;
  if (::close(fd) != 0 && errno != EINTR && err == 0) err = errno;
  platform::TerminationProgress();
  errno = err;
  return err == 0;
}

// The bytes of the file `from` written whole into the open file `fd`.
bool CopyInto(int fd, const char* from) {
  const int in = ::open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  // Held while it is copied, as while it was written.
  ::flock(in, LOCK_SH | LOCK_NB);
  std::vector<char> buf(kPiece);
  uint64_t written = 0, handedOut = 0;
  bool ok = true;
  for (;;) {
    const ssize_t n = platform::RetryInterrupted([&] { return ::read(in, buf.data(), buf.size()); });
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    if (!(ok = WritePieces(fd, buf.data(), static_cast<size_t>(n), written, handedOut))) break;
  }
  const int err = errno;
  ::close(in);
  errno = err;
  return ok;
}

// Gives the written temporary file the target's name without ever replacing
// a file of that name: a rename that refuses to replace where the file system
// has one, else a hard link, else (FAT, exFAT, some network shares have
// neither) the bytes copied into a file created exclusively under the name,
// removed again when that copy fails. The temporary file is gone afterwards
// only on success.
bool PublishNew(const char* temp, const std::string& target, mode_t perms) {
  if (::renameat2(AT_FDCWD, temp, AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
  if (::link(temp, target.c_str()) == 0) {
    ::unlink(temp);
    return true;
  }
  if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP) return false;
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // Half a copy under the name is never left, also when the closing's
  // deadline ends the program meanwhile.
  const int cut = platform::RemoveWhenCut(target);
  bool ok = CopyInto(fd, temp);
  if (!ok) {
    const int err = errno;
    ::close(fd);
    errno = err;
  } else {
    ok = SyncAndClose(fd, perms);
  }
  if (!ok) {
    const int err = errno;
    ::unlink(target.c_str());
    errno = err;
  }
  platform::KeepWhenCut(cut);
  if (ok) ::unlink(temp);
  return ok;
}

// A writer that is done (failed, committed or never opened) takes no more.
bool NotOpen(int fd) {
  if (fd >= 0) return false;
  errno = EBADF;
  return true;
}

}  // namespace

WholeFileWriter::~WholeFileWriter() { Abandon(); }

void WholeFileWriter::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) {
    const int err = errno;
    ::unlink(temp_.c_str());
    errno = err;
    temp_.clear();
  }
  if (cut_ != 0) platform::KeepWhenCut(cut_);
  cut_ = 0;
}

bool WholeFileWriter::Fail() {
  const int err = errno;
  Abandon();
  errno = err != 0 ? err : EIO;
  return false;
}

bool WholeFileWriter::Open(const std::string& fileName, int mode, bool replace, bool ownerOnly) {
  Abandon();
  written_ = handedOut_ = 0;
  replace_ = replace;
  // A link is written through: its target gets the new content and the link
  // stays.
  if (!LinkTarget(fileName, target_)) return false;
  const mode_t kept = ownerOnly ? 0700 : 07777;
  struct stat old {};
  if (::stat(target_.c_str(), &old) == 0) {
    // Only a file is replaced: never a FIFO, a device or a folder of that
    // name, nor what a link points at that is one of them.
    if (!S_ISREG(old.st_mode)) {
      errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
      return false;
    }
    if (!replace) {
      errno = EEXIST;
      return false;
    }
    perms_ = old.st_mode & kept;
  } else {
    perms_ = static_cast<mode_t>(mode) & ~StartUmask() & 07777;
  }
  // The temporary file is made anew beside the target under a unique name,
  // created exclusively, so no file or link already there is followed or
  // overwritten.
  std::vector<char> name(target_.begin(), target_.end());
  for (char ch : std::string(".XXXXXX")) name.push_back(ch);
  name.push_back('\0');
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) return false;
  // Locked until it has its name (or is removed): the start's removal of
  // what stopped saves left passes over it (a file system without locks
  // leaves it unlocked, as the removal then leaves it too).
  ::flock(fd_, LOCK_EX | LOCK_NB);
  temp_ = name.data();
  cut_ = platform::RemoveWhenCut(temp_);
  return true;
}

bool WholeFileWriter::Write(const char* data, std::size_t size) {
  if (NotOpen(fd_)) return false;
  return WritePieces(fd_, data, size, written_, handedOut_) || Fail();
}

bool WholeFileWriter::Restart() {
  if (NotOpen(fd_)) return false;
  if (platform::RetryInterrupted([&] { return ::ftruncate(fd_, 0); }) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)
    return Fail();
  written_ = handedOut_ = 0;
  return true;
}

bool WholeFileWriter::Commit() {
  if (NotOpen(fd_)) return false;
  const int fd = fd_;
  fd_ = -1;
  if (!SyncAndClose(fd, perms_)) return Fail();
  const bool published =
      replace_ ? std::rename(temp_.c_str(), target_.c_str()) == 0 : PublishNew(temp_.c_str(), target_, perms_);
  if (!published) return Fail();
  temp_.clear();
  platform::KeepWhenCut(cut_);
  cut_ = 0;
  // And the folder's entry too.
  const int dir = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    const int synced = platform::RetryInterrupted([&] { return ::fsync(dir); });
    const int err = errno;
    ::close(dir);
    if (synced != 0 && err != EINVAL && err != EROFS) {
      errno = err;
      return false;
    }
  }
  return true;
}

namespace {

// Both whole-file writes.
bool WriteWhole(const std::string& fileName, const std::string& bytes, int mode, bool replace, bool ownerOnly) {
  WholeFileWriter file;
  return file.Open(fileName, mode, replace, ownerOnly) && file.Write(bytes.data(), bytes.size()) && file.Commit();
}

}  // namespace

void SetWholeWriteForTests(ssize_t (*write)(int, const void*, size_t)) { wholeWrite = write ? write : ::write; }

bool WriteFileAtomically(const std::string& fileName, const std::string& bytes, int mode, bool replace) {
  return WriteWhole(fileName, bytes, mode, replace, false);
}

bool WriteOwnerOnlyFileAtomically(const std::string& fileName, const std::string& bytes) {
  return WriteWhole(fileName, bytes, 0600, true, true);
}

int OpenFileToRead(const std::string& FileName, uint64_t MaxBytes, std::string* Why, uint64_t* Size) {
  auto refuse = [Why](int err, const std::string& why) {
    if (Why) *Why = why;
    errno = err;
    return -1;
  };
  // Opened without waiting, so a FIFO cannot hold the window.
  const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int err = errno;
    return refuse(err, platform::ErrorText(err));
  }
  struct stat st {};
  int err = 0;
  std::string why;
  if (::fstat(fd, &st) != 0) {
    err = errno;
    why = platform::ErrorText(err);
  } else if (!S_ISREG(st.st_mode)) {
    err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    why = "it is not a regular file";
  } else if (static_cast<uint64_t>(st.st_size) > MaxBytes) {
    err = EFBIG;
    why = "it holds " + ByteCountText(static_cast<uint64_t>(st.st_size)) + ", more than the " +
          ByteCountText(MaxBytes) + " such a file may hold";
  }
  if (err != 0) {
    ::close(fd);
    return refuse(err, why);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (Size) *Size = static_cast<uint64_t>(st.st_size);
  return fd;
}

std::string FileReadProblem(const std::string& FileName, uint64_t MaxBytes) {
  std::string why;
  const int fd = OpenFileToRead(FileName, MaxBytes, &why);
  if (fd < 0) return why;
  ::close(fd);
  return {};
}

namespace {
ssize_t (*fileRead)(int, void*, size_t) = ::read;
}  // namespace

void SetFileReadForTests(ssize_t (*read)(int, void*, size_t)) { fileRead = read ? read : ::read; }

FileReader::~FileReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileReader::Open(const std::string& FileName, uint64_t MaxBytes) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = OpenFileToRead(FileName, MaxBytes, &why_, &size_);
  max_ = MaxBytes;
  position_ = 0;
  error_ = fd_ < 0 ? errno : 0;
  if (fd_ >= 0) why_.clear();
  return fd_ >= 0;
}

long FileReader::Fail(int err, const std::string& why) {
  error_ = err;
  why_ = why;
  errno = err;
  return -1;
}

long FileReader::Read(char* Into, std::size_t Count) {
  if (error_ != 0 || fd_ < 0) {
    errno = error_ != 0 ? error_ : EBADF;
    return -1;
  }
  if (Count == 0) return 0;
  // At the bound one byte more is asked for: one that comes means the file
  // grew past it.
  char probe;
  const uint64_t room = max_ - position_;
  char* into = room == 0 ? &probe : Into;
  const std::size_t want = room == 0 ? 1 : static_cast<std::size_t>(std::min<uint64_t>(Count, room));
  const ssize_t n = platform::RetryInterrupted([&] { return fileRead(fd_, into, want); });
  if (n < 0) {
    const int err = errno;
    return Fail(err, "it could not be read whole: " + platform::ErrorText(err) + " after " +
                         ByteCountText(position_) + " of it");
  }
  if (room == 0 && n > 0)
    return Fail(EFBIG, "it grew past the " + ByteCountText(max_) + " such a file may hold while it was read");
  position_ += static_cast<uint64_t>(n);
  return static_cast<long>(n);
}

bool FileReader::ReadUpTo(std::string& Bytes, uint64_t Count) {
  char chunk[64 * 1024];
  while (Count > 0) {
    const long n = Read(chunk, static_cast<std::size_t>(std::min<uint64_t>(Count, sizeof chunk)));
    if (n < 0) return false;
    if (n == 0) break;
    Bytes.append(chunk, static_cast<std::size_t>(n));
    Count -= static_cast<uint64_t>(n);
  }
  return true;
}

bool FileReader::Seek(uint64_t Offset) {
  if (error_ != 0 || fd_ < 0 || Offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return false;
  if (::lseek(fd_, static_cast<off_t>(Offset), SEEK_SET) < 0) return false;
  position_ = Offset;
  return true;
}

int64_t FileReader::CurrentSize() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool ReadWholeFile(const std::string& fileName, std::string& bytes, uint64_t maxBytes, std::string* why) {
  FileReader file;
  int err = 0;
  std::string text, problem;
  if (!file.Open(fileName, maxBytes)) {
    err = file.Error();
    problem = file.Why();
  } else {
    try {
      text.reserve(static_cast<std::size_t>(file.Size()));
      if (!file.ReadRest(text)) {
        err = file.Error();
        problem = file.Why();
      }
    } catch (const std::bad_alloc&) {
      err = ENOMEM;
      problem = platform::ErrorText(ENOMEM);
    }
  }
  if (err != 0) {
    if (why) *why = problem;
    errno = err;
    return false;
  }
  bytes.swap(text);
  return true;
}

bool ReadWholeFile(const std::string& fileName, std::string& bytes) {
  return ReadWholeFile(fileName, bytes, std::numeric_limits<uint64_t>::max());
}

FileReadBuffer::int_type FileReadBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  const long n = reader_.Read(buffer_, sizeof buffer_);
  if (n <= 0) return traits_type::eof();
  setg(buffer_, buffer_, buffer_ + n);
  return traits_type::to_int_type(*gptr());
}

FileReadBuffer::pos_type FileReadBuffer::seekoff(off_type off, std::ios_base::seekdir dir,
                                                 std::ios_base::openmode which) {
  if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
  // The reader stands at the end of what the buffer holds.
  const off_type here = static_cast<off_type>(reader_.Position()) - (egptr() - gptr());
  off_type target;
  if (dir == std::ios_base::beg) target = off;
  else if (dir == std::ios_base::cur) target = here + off;
  else if (const int64_t size = reader_.CurrentSize(); size >= 0) target = static_cast<off_type>(size) + off;
  else return pos_type(off_type(-1));
  if (target < 0) return pos_type(off_type(-1));
  if (dir == std::ios_base::cur && off == 0) return pos_type(here);  // where it stands: the buffer stays
  if (!reader_.Seek(static_cast<uint64_t>(target))) return pos_type(off_type(-1));
  setg(buffer_, buffer_, buffer_);
  return pos_type(target);
}

FileReadBuffer::pos_type FileReadBuffer::seekpos(pos_type pos, std::ios_base::openmode which) {
  return seekoff(off_type(pos), std::ios_base::beg, which);
}

std::vector<std::string> SplitTextLines(const std::string& bytes) {
  return textlines::Split(std::string_view(bytes).substr(ByteOrderMarkLength(bytes)));
}
