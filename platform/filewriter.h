#pragma once
// The writer of the survey's files. The records, the events log and the raw
// device logs are written by a thread of their own, in the order they were
// handed over, so that nothing on the window's thread waits on the survey
// folder (a slow stick, a busy share). A job tells what went wrong through
// Tell, which runs its function on the window's thread.
//
// The survey's files are appended through it (AppendToFile): each file is
// kept open while it is written, everything queued for a file since its last
// write goes out in one write (so the writer keeps up however slow a write
// is: the more that waits, the more each write takes), and what was written
// is made durable (fdatasync) at least every kSyncIntervalMs, at a Flush and
// at SyncSoon. A file it creates is made durable with its folder and the two
// folders above it (a day folder made for it). A sounding counts as recorded
// once it is on the disk: Durable() and the entries' done functions tell
// what was written and synced, never what was only queued.
//
// Until Start (in tools and tests that do not start it) a job runs at once on
// the caller's thread and Tell calls at once: the same work, in the same
// order, only waited for; each entry is written when its job ends and the
// file closed again.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace filewriter {

// How often at least what was written is made durable.
inline constexpr int kSyncIntervalMs = 500;
// A file not written for this long is closed (it is opened again when it is
// written again).
inline constexpr int kIdleCloseMs = 5000;
// The writer's lag (the age of the oldest entry not yet durable) beyond which
// it is told, once, and told again when it has caught up.
inline constexpr int kLagToldMs = 3000;

// Starts the writer thread (once; later calls do nothing). The program does
// this before its windows are made.
void Start();
bool Started();
// Tests that started the writer: waits as Flush does, then closes every file
// and jobs run at once again. False when the writer was still behind.
bool StopForTests(int timeoutMs);

// Queues a write; jobs run one after the other in the order queued.
void Write(std::function<void()> job);

// Waits at most timeoutMs until every job queued before this call has run
// and what it wrote is durable; false when the writer is still behind (a
// folder that does not answer). Called on the writer thread itself it
// returns true at once.
bool Flush(int timeoutMs);

// The same, for as long as the writer progresses (a slow folder), calling
// progressed after each step; false when no step ended within stallMs (a
// folder that does not answer).
bool FlushWhileProgressing(int stallMs, const std::function<void()>& progressed = {});

// Asks for what was queued so far to be made durable as soon as it is
// written, without waiting (a survey that stops).
void SyncSoon();

// Jobs queued and not yet run.
std::size_t Pending();

// Runs fn on the thread of the application's event loop (the window's
// thread), after what was queued there before; at once when the writer is not
// started, or from a job when there is no application.
void Tell(std::function<void()> fn);

// What the writer itself tells the surveyor (its lag, a cut line it ended),
// on the window's thread; empty: printed on standard error.
void SetNoticeHandler(std::function<void(const std::string&)> handler);

// --- Appended files ----------------------------------------------------------

// One entry for the end of a file: bytes as they are to be stored (line ends
// already as the file keeps them), made when its content arrived (left
// empty: when its job was queued).
struct Entry {
  std::string bytes;
  std::chrono::steady_clock::time_point made{};
  // On the writer's thread: once the entry is written (ok false: the write
  // failed and nothing of it is in the file, error telling why; the entry is
  // then lost), and once a written entry is on the disk (ok false: the sync
  // failed).
  std::function<void(bool ok, int error)> written;
  std::function<void(bool ok)> durable;
};

// Where a file's entries put their line ends: after their lines (records,
// raw logs), or before them (the events log and the offsets report, whose
// every entry starts with a line end, so their last line never has one).
enum class LineEnds { Trail, Lead };

// Makes the folder a file goes into again when it is missing (the day folder
// removed during the survey); true when it exists afterwards.
using RemakeFolder = std::function<bool()>;

// In a job (on the writer's thread), or anywhere while the writer is not
// started. Opens the file for appending (created when missing), unless it is
// open already: false with errno when it cannot be opened (or is no regular
// file). A file found removed or with its folder missing is made again
// (remake). Before the first entry goes into an existing file, a last line
// that was cut (no line end, or NUL bytes at the end: a power cut or a crash
// while it was written) is ended, and that is told; a file whose entries lead
// with their line end only loses NUL bytes at its end.
bool OpenToAppend(const std::string& fileName, const RemakeFolder& remake = {}, LineEnds ends = LineEnds::Trail);
// The file's length once what is queued for it is written; -1 when it is not
// open.
int64_t AppendedLength(const std::string& fileName);
// Queues an entry for the file, opening it first as OpenToAppend does; when
// it cannot be opened, done is told so at once.
void AppendToFile(const std::string& fileName, Entry entry, const RemakeFolder& remake = {},
                  LineEnds ends = LineEnds::Trail);

// From any thread: queues a job appending bytes to a file.
void Append(const std::string& fileName, Entry entry, RemakeFolder remake = {}, LineEnds ends = LineEnds::Trail);

// Makes a file written by other means (the geodesy log, written at a start)
// durable with its folders, on the writer's thread.
void SyncFile(const std::string& fileName, bool created);

// --- Measures ----------------------------------------------------------------

struct Measures {
  uint64_t entriesDurable = 0;  // entries written and synced
  uint64_t entriesFailed = 0;   // entries whose write failed
  int64_t lagMs = 0;            // age of the oldest entry not yet durable; 0 when none waits
  int64_t maxLagMs = 0;         // the largest durable lag since the last reset
  std::size_t bytesWaiting = 0; // bytes queued and not yet written
  int openFiles = 0;
};
Measures Measured();
// The durable lag (from an entry's making until it was synced) that the
// given share (0..1) of the entries since the last reset stayed within, ms.
double DurableLagQuantileMs(double share);
void ResetMeasures();

// --- Test seams ---------------------------------------------------------------

// Run before every job on the writer's thread; empty: none.
void SetBeforeEachJobForTests(std::function<void()> hook);
// Run before every write of a file and every sync on the writer's thread (a
// slow folder); empty: none.
void SetBeforeEachWriteForTests(std::function<void()> hook);
// The lag that is told (ms; <= 0: kLagToldMs again).
void SetLagToldForTests(int ms);
// Replaces the system's fdatasync and fsync of the writer (nullptr: the
// system's again), so a test can keep track of what a power cut would keep.
void SetSyncForTests(int (*sync)(int fd));

}  // namespace filewriter
