#include "platform/filewriter.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

namespace filewriter {
namespace {

// How long the end of the program waits for writes still queued (the closing
// has flushed already; this covers an end without the main window's closing).
constexpr int kExitFlushMs = 2000;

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
    std::lock_guard lock(mutex_);
    started_ = false;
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
    jobs_.push_back(std::move(job));
    ++queued_;
    wake_.notify_all();
    return true;
  }
  bool Flush(int timeoutMs) {
    std::unique_lock lock(mutex_);
    if (!running_ || std::this_thread::get_id() == writerId_) return true;
    const uint64_t target = queued_;
    return done_.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                          [&] { return finished_ >= target; });
  }
  bool FlushWhileProgressing(int stallMs, const std::function<void()>& progressed) {
    std::unique_lock lock(mutex_);
    if (!running_ || std::this_thread::get_id() == writerId_) return true;
    const uint64_t target = queued_;
    for (;;) {
      const uint64_t seen = finished_;
      if (seen >= target) return true;
      if (!done_.wait_for(lock, std::chrono::milliseconds(stallMs < 0 ? 0 : stallMs),
                          [&] { return finished_ != seen; }))
        return false;
      if (progressed) {
        lock.unlock();
        progressed();
        lock.lock();
      }
    }
  }
  std::size_t Pending() {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(queued_ - finished_);
  }
  void SetHook(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    writerId_ = std::this_thread::get_id();
    for (;;) {
      wake_.wait(lock, [&] { return !jobs_.empty(); });
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      const std::function<void()> hook = hook_;
      lock.unlock();
      if (hook) hook();
      try {
        job();
      } catch (...) {
        // A job tells its own failures; one that throws (out of memory) loses only itself.
      }
      job = nullptr;
      lock.lock();
      ++finished_;
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<std::function<void()>> jobs_;
  std::function<void()> hook_;
  uint64_t queued_ = 0, finished_ = 0;
  bool started_ = false;  // jobs go to the thread
  bool running_ = false;  // the thread runs (it stays, idle, after Stop)
  std::thread::id writerId_;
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
  if (!TheWriter().Queue(job)) job();
}

bool Flush(int timeoutMs) { return TheWriter().Flush(timeoutMs); }
bool FlushWhileProgressing(int stallMs, const std::function<void()>& progressed) {
  return TheWriter().FlushWhileProgressing(stallMs, progressed);
}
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

void SetBeforeEachJobForTests(std::function<void()> hook) { TheWriter().SetHook(std::move(hook)); }

}  // namespace filewriter
