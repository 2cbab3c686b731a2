#include "platform/filewriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/appendfile.h"
#include "platform/errortext.h"
#include "platform/interrupted.h"

namespace filewriter {
namespace {

using Clock = std::chrono::steady_clock;

// How long the end of the program waits for writes still queued (the closing
// has flushed already; this covers an end without the main window's closing).
constexpr int kExitFlushMs = 2000;

int SystemSync(int fd) { return ::fdatasync(fd); }
int (*syncFile)(int) = SystemSync;

int64_t Ms(Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

std::string Parent(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const std::size_t slash = p.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : p.substr(0, slash);
}

// A new file's name is on the disk once its folder is synced; a folder made
// for it (a day folder, its LOG folder) once the folder above it is.
void SyncFoldersOf(const std::string& fileName) {
  std::string folder = fileName;
  for (int level = 0; level < 3; ++level) {
    const std::string up = Parent(folder);
    if (up == folder) break;
    folder = up;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) break;
    platform::RetryInterrupted([&] { return syncFile(fd); });
    ::close(fd);
  }
}

// An appended file of the survey, kept open while it is written.
struct File {
  struct Waiting {
    Clock::time_point made;
    std::function<void(bool, int)> written;
    std::function<void(bool)> durable;
  };
  int fd = -1;
  int64_t length = 0;         // on the disk (written), as far as this writer knows
  bool newName = false;       // made here: its folders are synced with it
  std::string pending;        // queued, not yet written
  std::vector<Waiting> queued;    // the entries in pending
  std::vector<Waiting> unsynced;  // written, not yet durable
  bool dirty = false;             // written since its last sync
  bool syncFailed = false;        // a failed sync was told; told again when one works
  Clock::time_point lastUse = Clock::now();
};

class Writer {
 public:
  void Start() {
    std::lock_guard lock(mutex_);
    if (started_) return;
    started_ = true;
    if (running_) return;
    running_ = true;
    // Never joined: a job that hangs on a folder that does not answer must not
    // hold the end of the program; the end waits a bounded time instead.
    std::thread([this] { Run(); }).detach();
    std::atexit([] { filewriter::Flush(kExitFlushMs); });
  }
  bool Stop(int timeoutMs) {
    const bool flushed = Flush(timeoutMs);
    {
      std::lock_guard lock(mutex_);
      started_ = false;
    }
    if (flushed) {
      std::lock_guard files(filesMutex_);
      for (auto& [name, f] : files_) ::close(f.fd);
      files_.clear();
      PublishFiles();
    }
    return flushed;
  }
  bool Started() {
    std::lock_guard lock(mutex_);
    return started_;
  }
  // False when the job is to be run by the caller (no writer thread).
  bool Queue(std::function<void()>& job) {
    std::lock_guard lock(mutex_);
    if (!started_) return false;
    jobs_.push_back({std::move(job), Clock::now()});
    ++queued_;
    wake_.notify_all();
    return true;
  }
  // Not started: the job runs here, and what it appended is written when the
  // outermost job ends.
  void RunHere(const std::function<void()>& job) {
    std::lock_guard files(filesMutex_);
    ++depth_;
    try {
      job();
    } catch (...) {
      --depth_;
      if (depth_ == 0) EndHere();
      throw;
    }
    --depth_;
    if (depth_ == 0) EndHere();
  }
  bool Flush(int timeoutMs) {
    std::unique_lock lock(mutex_);
    if (!running_ || std::this_thread::get_id() == writerId_) return true;
    const uint64_t target = WantSynced();
    return done_.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                          [&] { return synced_ >= target; });
  }
  bool FlushWhileProgressing(int stallMs, const std::function<void()>& progressed) {
    std::unique_lock lock(mutex_);
    if (!running_ || std::this_thread::get_id() == writerId_) return true;
    const uint64_t target = WantSynced();
    for (;;) {
      const uint64_t seenRun = finished_, seenSynced = synced_, seenSteps = steps_;
      if (seenSynced >= target) return true;
      if (!done_.wait_for(lock, std::chrono::milliseconds(stallMs < 0 ? 0 : stallMs), [&] {
            return finished_ != seenRun || synced_ != seenSynced || steps_ != seenSteps;
          }))
        return false;
      if (progressed) {
        lock.unlock();
        progressed();
        lock.lock();
      }
    }
  }
  void SyncSoon() {
    std::lock_guard lock(mutex_);
    if (!running_) return;
    WantSynced();
  }
  std::size_t Pending() {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(queued_ - finished_);
  }
  void SetHook(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
  }
  void SetWriteHook(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    writeHook_ = std::move(hook);
  }
  void SetNotice(std::function<void(const std::string&)> handler) {
    std::lock_guard lock(mutex_);
    notice_ = std::make_shared<std::function<void(const std::string&)>>(std::move(handler));
  }
  void Notice(const std::string& text) {
    std::shared_ptr<std::function<void(const std::string&)>> handler;
    {
      std::lock_guard lock(mutex_);
      handler = notice_;
    }
    filewriter::Tell([handler, text] {
      if (handler && *handler) (*handler)(text);
      else std::fprintf(stderr, "%s\n", text.c_str());
    });
  }

  // --- Files (the writer's thread, or the caller's while not started) ---

  File* Open(const std::string& name, const RemakeFolder& remake, LineEnds ends) {
    std::lock_guard files(filesMutex_);
    auto it = files_.find(name);
    // A file removed meanwhile (its folder removed during the survey) is made
    // again: what it had on the disk and not yet synced went with it, what
    // still waits to be written goes into the new one.
    File gone;
    if (it != files_.end()) {
      struct stat st {};
      if (::fstat(it->second.fd, &st) == 0 && st.st_nlink > 0) {
        it->second.lastUse = Clock::now();
        return &it->second;
      }
      gone = std::move(it->second);
      files_.erase(it);
      ::close(gone.fd);
      Settle(gone, false);
    }
    bool created = false;
    int fd = OpenFileToAppend(name, &created);
    if (fd < 0 && errno == ENOENT && remake && remake()) fd = OpenFileToAppend(name, &created);
    if (fd < 0) {
      const int err = errno;
      Drop(gone, err);
      errno = err;
      return nullptr;
    }
    bool ended = false;
    if (!created) ended = EndCutLastLine(fd, ends == LineEnds::Lead);
    struct stat st {};
    File f;
    f.fd = fd;
    f.newName = created;
    f.dirty = ended;
    f.length = ::fstat(fd, &st) == 0 ? st.st_size : 0;
    f.pending = std::move(gone.pending);
    f.queued = std::move(gone.queued);
    File& placed = files_.emplace(name, std::move(f)).first->second;
    PublishFiles();
    // A handler that logs the notice at once (the writer not started) adds to
    // the files: they stay open meanwhile.
    ++depth_;
    if (ended)
      Notice("The end of " + name +
             " was cut (a power cut or a crash while it was written): its last line was ended, and the new lines "
             "start on a line of their own.");
    --depth_;
    return &placed;
  }
  int64_t Length(const std::string& name) {
    std::lock_guard files(filesMutex_);
    auto it = files_.find(name);
    return it == files_.end() ? -1 : it->second.length + static_cast<int64_t>(it->second.pending.size());
  }
  void Add(const std::string& name, Entry entry, const RemakeFolder& remake, LineEnds ends) {
    std::lock_guard files(filesMutex_);
    ++depth_;
    File* f = Open(name, remake, ends);
    if (!f) {
      const int err = errno;
      if (entry.written) entry.written(false, err);
    } else {
      if (entry.made == Clock::time_point{}) entry.made = jobQueued_ ? *jobQueued_ : Clock::now();
      f->pending += entry.bytes;
      f->queued.push_back({entry.made, std::move(entry.written), std::move(entry.durable)});
      {
        std::lock_guard lock(mutex_);
        bytesWaiting_ += entry.bytes.size();
      }
    }
    --depth_;
    if (depth_ == 0 && !Started()) EndHere();
  }

  void SetLagTold(int ms) {
    std::lock_guard lock(mutex_);
    lagToldMs_ = ms > 0 ? ms : kLagToldMs;
  }
  void Measure(Measures& m) {
    std::lock_guard lock(mutex_);
    m.entriesDurable = entriesDurable_;
    m.entriesFailed = entriesFailed_;
    m.lagMs = LagLocked(Clock::now());
    m.maxLagMs = maxLag_;
    m.bytesWaiting = bytesWaiting_;
    m.openFiles = openFiles_;
  }
  double Quantile(double share) {
    std::lock_guard lock(mutex_);
    uint64_t total = 0;
    for (uint64_t n : lags_) total += n;
    if (total == 0) return 0;
    const double want = share * static_cast<double>(total);
    uint64_t seen = 0;
    for (std::size_t i = 0; i < lags_.size(); ++i) {
      seen += lags_[i];
      if (static_cast<double>(seen) >= want) return static_cast<double>((i + 1) * kLagBucketMs);
    }
    return static_cast<double>(lags_.size() * kLagBucketMs);
  }
  void Reset() {
    std::lock_guard lock(mutex_);
    lags_.fill(0);
    maxLag_ = 0;
    entriesDurable_ = entriesFailed_ = 0;
  }

 private:
  struct Job {
    std::function<void()> fn;
    Clock::time_point queued;
  };
  static constexpr int kLagBucketMs = 10;
  static constexpr std::size_t kLagBuckets = 6000;  // a minute; longer lags count in the last

  uint64_t WantSynced() {
    if (syncWanted_ < queued_) syncWanted_ = queued_;
    wake_.notify_all();
    return queued_;
  }
  bool SyncWantedLocked() const { return syncWanted_ > synced_; }

  int64_t LagLocked(Clock::time_point now) const {
    Clock::time_point oldest = now;
    if (!jobs_.empty()) oldest = std::min(oldest, jobs_.front().queued);
    if (oldestUndurable_) oldest = std::min(oldest, *oldestUndurable_);
    return Ms(now - oldest);
  }

  void PublishFiles() {
    std::lock_guard lock(mutex_);
    openFiles_ = static_cast<int>(files_.size());
  }

  // Writes what is queued for the file, all of it in one write, whole or not
  // at all.
  void WriteFile(File& f) {
    if (f.pending.empty()) return;
    std::function<void()> hook;
    {
      std::lock_guard lock(mutex_);
      hook = writeHook_;
    }
    if (hook) hook();
    const bool ok = AppendWhole(f.fd, f.pending);
    const int err = ok ? 0 : errno;
    {
      std::lock_guard lock(mutex_);
      bytesWaiting_ -= std::min(bytesWaiting_, f.pending.size());
      if (!ok) entriesFailed_ += f.queued.size();
    }
    if (ok) {
      f.length += static_cast<int64_t>(f.pending.size());
      f.dirty = true;
    }
    f.pending.clear();
    f.lastUse = Clock::now();
    std::vector<File::Waiting> queued;
    queued.swap(f.queued);
    for (File::Waiting& w : queued) {
      if (w.written) {
        try {
          w.written(ok, err);
        } catch (...) {
        }
      }
      if (ok) f.unsynced.push_back(std::move(w));
    }
  }
  // What was written is durable (durable false: the sync failed).
  // Entries that wait to be written into a file that cannot be had: lost,
  // and told so.
  void Drop(File& f, int err) {
    {
      std::lock_guard lock(mutex_);
      bytesWaiting_ -= std::min(bytesWaiting_, f.pending.size());
      entriesFailed_ += f.queued.size();
    }
    f.pending.clear();
    std::vector<File::Waiting> queued;
    queued.swap(f.queued);
    for (File::Waiting& w : queued)
      if (w.written) {
        try {
          w.written(false, err);
        } catch (...) {
        }
      }
  }
  void Settle(File& f, bool ok) {
    const Clock::time_point now = Clock::now();
    std::vector<File::Waiting> unsynced;
    unsynced.swap(f.unsynced);
    {
      std::lock_guard lock(mutex_);
      for (const File::Waiting& w : unsynced) {
        const int64_t lag = Ms(now - w.made);
        maxLag_ = std::max(maxLag_, lag);
        ++lags_[std::min<std::size_t>(static_cast<std::size_t>(std::max<int64_t>(lag, 0)) / kLagBucketMs,
                                      kLagBuckets - 1)];
      }
      entriesDurable_ += unsynced.size();
    }
    for (File::Waiting& w : unsynced)
      if (w.durable) {
        try {
          w.durable(ok);
        } catch (...) {
        }
      }
  }
  // Makes the file's written lines (and a new file's name) durable; false
  // when the sync failed. Safe on several files at once.
  bool SyncFile(const std::string& name, File& f) {
    std::function<void()> hook;
    {
      std::lock_guard lock(mutex_);
      hook = writeHook_;
    }
    if (hook) hook();
    const bool ok = !f.dirty || platform::RetryInterrupted([&] { return syncFile(f.fd); }) == 0;
    const int err = errno;
    if (f.newName) SyncFoldersOf(name);
    // A medium that takes the writes but cannot keep them (a stick pulled, an
    // I/O error) is told once, and again when it keeps them.
    if (ok == f.syncFailed) {
      f.syncFailed = !ok;
      Notice(ok ? "The survey file " + name + " reaches the disk again."
                : "The survey file " + name + " cannot be made durable on the disk (" + platform::ErrorText(err) +
                      "): its latest lines may be lost.");
    }
    return ok;
  }
  void WriteAll() {
    for (auto& entry : files_) WriteFile(entry.second);
  }
  // The files are synced side by side: a medium that takes long for each
  // sync (a stick, a share) takes about as long for all of them as for one.
  void SyncAll() {
    std::vector<std::pair<const std::string*, File*>> due;
    for (auto& [name, f] : files_)
      if (f.dirty || !f.unsynced.empty() || f.newName) due.emplace_back(&name, &f);
    std::vector<char> ok(due.size(), 0);
    std::vector<std::thread> helpers;
    for (std::size_t i = 1; i < due.size(); ++i) {
      try {
        helpers.emplace_back([this, &due, &ok, i] { ok[i] = SyncFile(*due[i].first, *due[i].second); });
      } catch (...) {  // no thread to be had: synced here, after the first
        ok[i] = 2;
      }
    }
    if (!due.empty()) ok[0] = SyncFile(*due[0].first, *due[0].second);
    for (std::size_t i = 1; i < due.size(); ++i)
      if (ok[i] == 2) ok[i] = SyncFile(*due[i].first, *due[i].second);
    for (std::thread& t : helpers) t.join();
    for (std::size_t i = 0; i < due.size(); ++i) {
      File& f = *due[i].second;
      f.newName = false;
      f.dirty = false;
      Settle(f, ok[i] != 0);
    }
  }
  bool AnyUnsynced() const {
    for (const auto& [name, f] : files_)
      if (f.dirty || !f.unsynced.empty() || f.newName) return true;
    return false;
  }
  std::optional<Clock::time_point> OldestUnsynced() const {
    std::optional<Clock::time_point> oldest;
    for (const auto& [name, f] : files_)
      for (const auto* list : {&f.unsynced, &f.queued})
        for (const File::Waiting& w : *list)
          if (!oldest || w.made < *oldest) oldest = w.made;
    return oldest;
  }
  void CloseIdle(bool all) {
    const Clock::time_point now = Clock::now();
    for (auto it = files_.begin(); it != files_.end();) {
      File& f = it->second;
      const bool idle = f.pending.empty() && f.unsynced.empty() && !f.dirty && !f.newName &&
                        (all || now - f.lastUse >= std::chrono::milliseconds(kIdleCloseMs));
      if (idle) {
        ::close(f.fd);
        it = files_.erase(it);
      } else {
        ++it;
      }
    }
    PublishFiles();
  }
  // Not started: what the job appended is written (the sync left to the
  // system, as tools and tests have no power cut to fear) and the files
  // closed, as if each entry opened, appended and closed its file.
  void EndHere() {
    WriteAll();
    for (auto& [name, f] : files_) {
      f.dirty = false;
      f.newName = false;
      Settle(f, true);
    }
    CloseIdle(true);
  }


 public:
  // The writer's lag, told once when it passes lagToldMs_ and again when it
  // is caught up (below a third of it). Looked at as entries come (the writer may be held in a
  // write meanwhile) and after every step of the writer.
  void TellLag() {
    std::string text;
    {
      std::lock_guard lock(mutex_);
      const int64_t lag = LagLocked(Clock::now());
      if (!lagTold_ && lag >= lagToldMs_) {
        lagTold_ = true;
        text = "The survey folder is behind: soundings and log lines reach the disk " + std::to_string(lag / 1000) +
               " s after they came in.";
      } else if (lagTold_ && lag < lagToldMs_ / 3) {
        lagTold_ = false;
        text = "The survey folder has caught up: soundings and log lines reach the disk within a second again.";
      }
    }
    if (!text.empty()) Notice(text);
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    writerId_ = std::this_thread::get_id();
    Clock::time_point lastSync = Clock::now();
    bool unsynced = false, anyOpen = false;
    for (;;) {
      const auto interval = std::chrono::milliseconds(kSyncIntervalMs);
      if (jobs_.empty() && !SyncWantedLocked()) {
        const Clock::time_point until = unsynced  ? lastSync + interval
                                        : anyOpen ? Clock::now() + std::chrono::milliseconds(kIdleCloseMs)
                                                  : Clock::now() + std::chrono::hours(1);
        wake_.wait_until(lock, until, [&] { return !jobs_.empty() || SyncWantedLocked(); });
      }
      std::deque<Job> batch;
      batch.swap(jobs_);
      const std::function<void()> hook = hook_;
      lock.unlock();

      std::unique_lock files(filesMutex_);
      for (Job& job : batch) {
        if (hook) hook();
        jobQueued_ = job.queued;
        try {
          job.fn();
        } catch (...) {
          // A job tells its own failures; one that throws (out of memory) loses only itself.
        }
        job.fn = nullptr;
        jobQueued_.reset();
        std::lock_guard step(mutex_);  // each job is a sign of progress to a waiting closing
        ++steps_;
        done_.notify_all();
      }
      WriteAll();
      std::optional<Clock::time_point> oldest = OldestUnsynced();
      lock.lock();
      finished_ += batch.size();
      const uint64_t written = finished_;
      oldestUndurable_ = oldest;
      ++steps_;
      done_.notify_all();
      const Clock::time_point now = Clock::now();
      const bool syncDue = now - lastSync >= interval || SyncWantedLocked();
      lock.unlock();

      unsynced = AnyUnsynced();
      if (unsynced && syncDue) {
        lastSync = Clock::now();  // the next counts from this one's start: a slow sync adds no wait
        SyncAll();
        unsynced = false;
      }
      if (!unsynced) {
        CloseIdle(false);
        oldest = OldestUnsynced();
      }
      anyOpen = !files_.empty();
      files.unlock();
      lock.lock();
      oldestUndurable_ = oldest;
      lock.unlock();
      TellLag();

      lock.lock();
      if (!unsynced) synced_ = std::max(synced_, written);
      ++steps_;
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<Job> jobs_;
  std::function<void()> hook_, writeHook_;
  std::shared_ptr<std::function<void(const std::string&)>> notice_;
  uint64_t queued_ = 0, finished_ = 0, synced_ = 0, syncWanted_ = 0, steps_ = 0;
  bool started_ = false;  // jobs go to the thread
  bool running_ = false;  // the thread runs (it stays, idle, after Stop)
  std::thread::id writerId_;
  // Measures.
  std::optional<Clock::time_point> oldestUndurable_;
  uint64_t entriesDurable_ = 0, entriesFailed_ = 0;
  std::size_t bytesWaiting_ = 0;
  int64_t maxLag_ = 0;
  int openFiles_ = 0;
  bool lagTold_ = false;
  int64_t lagToldMs_ = kLagToldMs;
  std::array<uint64_t, kLagBuckets> lags_{};

  // The open files: the writer's thread's, or the caller's while not started.
  std::recursive_mutex filesMutex_;
  std::map<std::string, File> files_;
  int depth_ = 0;
  std::optional<Clock::time_point> jobQueued_;  // of the job that runs
};

// Lives to the end of the process: its thread may still be in a job then.
Writer& TheWriter() {
  static Writer* writer = new Writer;
  return *writer;
}

}  // namespace

void Start() { TheWriter().Start(); }
bool Started() { return TheWriter().Started(); }
bool StopForTests(int timeoutMs) { return TheWriter().Stop(timeoutMs); }

void Write(std::function<void()> job) {
  if (!job) return;
  if (!TheWriter().Queue(job)) TheWriter().RunHere(job);
  else TheWriter().TellLag();
}

bool Flush(int timeoutMs) { return TheWriter().Flush(timeoutMs); }
bool FlushWhileProgressing(int stallMs, const std::function<void()>& progressed) {
  return TheWriter().FlushWhileProgressing(stallMs, progressed);
}
void SyncSoon() { TheWriter().SyncSoon(); }
std::size_t Pending() { return TheWriter().Pending(); }

void Tell(std::function<void()> fn) {
  if (!fn) return;
  QCoreApplication* app = QCoreApplication::instance();
  if (!Started() || !app) {
    fn();
    return;
  }
  QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void SetNoticeHandler(std::function<void(const std::string&)> handler) { TheWriter().SetNotice(std::move(handler)); }

bool OpenToAppend(const std::string& fileName, const RemakeFolder& remake, LineEnds ends) {
  return TheWriter().Open(fileName, remake, ends) != nullptr;
}
int64_t AppendedLength(const std::string& fileName) { return TheWriter().Length(fileName); }
void AppendToFile(const std::string& fileName, Entry entry, const RemakeFolder& remake, LineEnds ends) {
  TheWriter().Add(fileName, std::move(entry), remake, ends);
}

void Append(const std::string& fileName, Entry entry, RemakeFolder remake, LineEnds ends) {
  Write([fileName, entry = std::move(entry), remake = std::move(remake), ends]() mutable {
    AppendToFile(fileName, std::move(entry), remake, ends);
  });
}

void SyncFile(const std::string& fileName, bool created) {
  Write([fileName, created] {
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
      platform::RetryInterrupted([&] { return syncFile(fd); });
      ::close(fd);
    }
    if (created) SyncFoldersOf(fileName);
  });
}

Measures Measured() {
  Measures m;
  TheWriter().Measure(m);
  return m;
}
double DurableLagQuantileMs(double share) { return TheWriter().Quantile(share); }
void ResetMeasures() { TheWriter().Reset(); }

void SetBeforeEachJobForTests(std::function<void()> hook) { TheWriter().SetHook(std::move(hook)); }
void SetBeforeEachWriteForTests(std::function<void()> hook) { TheWriter().SetWriteHook(std::move(hook)); }
void SetLagToldForTests(int ms) { TheWriter().SetLagTold(ms); }
void SetSyncForTests(int (*sync)(int fd)) { syncFile = sync ? sync : SystemSync; }

}  // namespace filewriter
