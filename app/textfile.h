#pragma once
// Text-mode appending as the survey records and logs are written: every line
// feed is stored as CR LF, and the file is opened and closed for each entry.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <streambuf>
#include <string>
#include <vector>

#include "platform/appendfile.h"

// Appends text (with "\n" stored as "\r\n") to the file, creating it when
// missing. False when the file could not be opened or written.
bool AppendTextFile(const std::string& fileName, const std::string& text);

// "\n" -> "\r\n" (a "\r\n" already present is kept as it is).
std::string ToTextMode(const std::string& text);

// Whole-document write: a temporary file made exclusively beside the target,
// synced, then renamed over it and the folder synced, so a failed write or a
// power cut never destroys the previous file and no link planted beside it is
// followed; the temporary file is removed on every failure. A name that is a
// symbolic link is written through to the link's target, the link staying;
// a name (or a link's target) that is no regular file (a FIFO, a device, a
// folder) is never replaced (EINVAL, EISDIR).
// An existing file keeps its permissions; a new one gets `mode` less the
// umask the program started with. With `replace` false an existing file is
// never replaced (EEXIST), also on file systems without hard links or
// no-replace renames (FAT, exFAT, some network shares), where the new file is
// then created exclusively under its name and written there. File systems
// that keep no permissions are written without them. Bytes are written as
// given; errno tells why on failure.
bool WriteFileAtomically(const std::string& fileName, const std::string& bytes, int mode = 0666,
                         bool replace = true);
// The same for a file that holds a secret (a caster password): it is left
// readable and writable by its owner only, whatever mode it had; an existing
// file keeps its owner's bits, a new one gets 0600.
bool WriteOwnerOnlyFileAtomically(const std::string& fileName, const std::string& bytes);

// The same written piece by piece, for a document made as it is written
// (a drawing packed in pieces): Open makes the temporary file beside the
// name (its errors as above), Write appends to it, Commit syncs it and gives
// it the name. Pieces reach the file as they come, each a sign of progress
// to a closing's deadline, and are handed to the disk as they go, so even a
// slow medium never keeps a write or the final sync without progress for
// long. The temporary file is removed on every failure, when the writer is
// dropped without Commit, and when the closing's deadline ends the program
// meanwhile; while it is written it is held locked (flock), so that a
// program removing what stopped writes left can tell it from them. False
// with errno on failure; the writer is then done.
class WholeFileWriter {
 public:
  WholeFileWriter() = default;
  ~WholeFileWriter();
  WholeFileWriter(const WholeFileWriter&) = delete;
  WholeFileWriter& operator=(const WholeFileWriter&) = delete;

  // ownerOnly: as WriteOwnerOnlyFileAtomically.
  bool Open(const std::string& fileName, int mode = 0666, bool replace = true, bool ownerOnly = false);
  bool Write(const char* data, std::size_t size);
  // Empties the file to write it again from its start.
  bool Restart();
  bool Commit();
  // Drops what was written; the temporary file goes.
  void Abandon();
  uint64_t Written() const { return written_; }

 private:
  bool Fail();
  int fd_ = -1;
  int cut_ = 0;
  bool replace_ = true;
  mode_t perms_ = 0;
  uint64_t written_ = 0, handedOut_ = 0;
  std::string target_, temp_;
};
// Replaces the system's write inside the whole-file writes (nullptr: the
// system's again), so tests can make a medium slow.
void SetWholeWriteForTests(ssize_t (*write)(int, const void*, size_t));

// Every file the user names (chosen in a file dialog, or edited by hand and
// read by name) is opened through OpenFileToRead, never waiting: a FIFO or a
// device cannot hold the window, and the file is judged on the descriptor
// that is then read, so a name swapped meanwhile is no way round the check.
// Refused, with Why (when given) saying why in words for the user, when it
// cannot be opened (the system's reason: "No such file or directory"), when
// it is no regular file ("it is not a regular file": a FIFO, a device, a
// folder, a link to one of them), or when it holds more than MaxBytes, the
// most its reader can use ("it holds 80 MB, more than the 64 MB such a file
// may hold"). errno tells the same: the open's error, EISDIR for a folder,
// EINVAL for another file that is not regular, EFBIG for one too large.
// Returns the descriptor (blocking from then on; the caller closes it) and
// the file's Size, or -1.
int OpenFileToRead(const std::string& FileName, uint64_t MaxBytes, std::string* Why = nullptr,
                   uint64_t* Size = nullptr);
// Why OpenFileToRead refuses the file; empty when it would open it.
std::string FileReadProblem(const std::string& FileName, uint64_t MaxBytes);
// A user-named file read in pieces, for readers that take it a piece at a
// time or pass over it more than once. It is opened through OpenFileToRead
// and hands on only what was truly read: a read that fails (an interrupted
// one is carried on) and a file that grows past MaxBytes while it is read
// are failures, never the file's end, and a failure stays: every later Read
// and Seek fails too, so a reader cannot take what it has as the whole file.
class FileReader {
 public:
  FileReader() = default;
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Opens the file as OpenFileToRead does; false, with Why() and errno
  // telling why, when it is refused.
  bool Open(const std::string& FileName, uint64_t MaxBytes);
  // Up to Count bytes from the reading position into Into: the number read,
  // 0 at the file's end, -1 on failure (Why(), Error() and errno tell it).
  // Never a byte past MaxBytes: a file holding more by then is a failure.
  long Read(char* Into, std::size_t Count);
  // Appends up to Count bytes to Bytes, fewer only at the file's end. False on
  // failure; what was appended then is no part of anything whole.
  bool ReadUpTo(std::string& Bytes, uint64_t Count);
  // Appends the rest of the file.
  bool ReadRest(std::string& Bytes) { return ReadUpTo(Bytes, UINT64_MAX); }
  // Moves the reading position (a reader passing over the file again);
  // false after a failure or when the system refuses.
  bool Seek(uint64_t Offset);
  // Where the next Read starts, and the file's size when it was opened.
  uint64_t Position() const { return position_; }
  uint64_t Size() const { return size_; }
  // The file's size now (a reader seeking from its end), or -1.
  int64_t CurrentSize() const;
  bool Failed() const { return error_ != 0; }
  int Error() const { return error_; }
  // Why the file was refused or could not be read whole, in words for the user.
  const std::string& Why() const { return why_; }

 private:
  long Fail(int err, const std::string& why);
  int fd_ = -1;
  uint64_t max_ = 0, size_ = 0, position_ = 0;
  int error_ = 0;
  std::string why_;
};
// Replaces the system's read inside FileReader (nullptr: the system's
// again), so tests can make a read fail part-way or a file grow.
void SetFileReadForTests(ssize_t (*read)(int, void*, size_t));

// Reads a whole file through FileReader; never more than maxBytes, also when
// the file grows while it is read (then refused as too large). False, with
// why and errno set, when it is refused or a read fails; bytes is then
// untouched.
bool ReadWholeFile(const std::string& fileName, std::string& bytes, uint64_t maxBytes,
                   std::string* why = nullptr);
// The same for files the program wrote itself, bounded by memory only.
bool ReadWholeFile(const std::string& fileName, std::string& bytes);

// A stream over a FileReader, for readers that take a stream and seek in it.
// At a failure the stream ends; Reader().Failed() then tells that it ended
// short of the file's end, and why.
class FileReadBuffer : public std::streambuf {
 public:
  FileReadBuffer() { setg(buffer_, buffer_, buffer_); }
  FileReadBuffer(const FileReadBuffer&) = delete;
  FileReadBuffer& operator=(const FileReadBuffer&) = delete;
  // FileReader::Open.
  bool Open(const std::string& FileName, uint64_t MaxBytes) { return reader_.Open(FileName, MaxBytes); }
  const FileReader& Reader() const { return reader_; }

 protected:
  int_type underflow() override;
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

 private:
  FileReader reader_;
  char buffer_[64 * 1024];
};

// A file's text as a text list loads it: a UTF-8 byte-order mark at the start
// is dropped; CR LF, LF or CR end a line; a line end at the very end adds no
// line.
std::vector<std::string> SplitTextLines(const std::string& bytes);
