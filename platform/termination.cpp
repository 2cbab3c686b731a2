#include "platform/termination.h"

#include "platform/filewriter.h"
#include "platform/interrupted.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QGuiApplication>
#include <QMetaObject>
#include <QSessionManager>
#include <QSocketNotifier>

namespace platform {
namespace {

int wakePipe[2] = {-1, -1};
std::atomic<bool> requested{false};
std::atomic<int> deadlineMs{kTerminationDeadlineMs};

// Milliseconds on the steady clock of the last sign of progress, and the
// step of the closing under way.
std::atomic<long long> lastProgressMs{0};
std::atomic<const char*> currentStep{nullptr};
std::function<void(const std::string&)> deadlineTell;  // set before any request

long long SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Temporary files that work under way holds (a whole file written beside
// its name before the rename): a cut leaves none of them behind.
std::mutex cutFilesMutex;
std::map<int, std::string> cutFiles;
int nextCutFile = 0;

// How long the deadline's end gives its helper (the events-log line, the
// temporary files removed) before the program ends all the same: both go
// into the survey folder, which may be the very thing that hangs.
constexpr int kEndHelperMs = 1000;

// The end at the deadline: told on standard error first (it never waits on
// the survey folder), then the rest is handed to a helper of its own and
// waited for a moment only.
[[noreturn]] void EndAtDeadline() {
  const char* step = currentStep.load();
  const std::string what = step ? step : "closing";
  const std::string text = "Quarix DM: the closing made no progress within the time allowed (" + what +
                           " did not end); the program ends now.\n";
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
  std::vector<std::string> files;
  {
    std::lock_guard<std::mutex> lock(cutFilesMutex);
    for (const auto& f : cutFiles) files.push_back(f.second);
  }
  auto done = std::make_shared<std::atomic<bool>>(false);
  try {
    std::thread([what, files, done] {
      for (const std::string& f : files) ::unlink(f.c_str());
      if (deadlineTell) {
        try {
          deadlineTell(what);
        } catch (...) {
        }
      }
      *done = true;
    }).detach();
  } catch (...) {  // no thread to be had: the end does not wait for one
  }
  const long long until = SteadyMs() + kEndHelperMs;
  while (!*done && SteadyMs() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ::_exit(1);
}

// From the first request on, the program ends within the deadline of the
// last progress whatever its closing meets.
void StartDeadline() {
  if (requested.exchange(true)) return;
  lastProgressMs = SteadyMs();
  // What the survey wrote is on the disk at once, whatever the closing then meets.
  filewriter::SyncSoon();
  if (deadlineMs <= 0) return;
  std::thread([] {
    for (;;) {
      const int ms = deadlineMs;  // turned off meanwhile: no end
      if (ms <= 0) return;
      const long long left = lastProgressMs.load() + ms - SteadyMs();
      if (left <= 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, 250)));
    }
    EndAtDeadline();
  }).detach();
}
// Termination holds alive, and the request that waits for them to end (GUI
// thread only).
int holds = 0;
std::function<void()> waiting;

// Carries out the request now, or once the last hold has ended.
void Deliver(const std::function<void()>& request) {
  if (holds > 0) {
    waiting = request;
    return;
  }
  request();
}
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// The signals whose handler is ours; the others were ignored by whoever
// started us and stay ignored to the end. Written before any handler is set.
volatile sig_atomic_t handled[std::size(kSignals)] = {};

// Only the signals we handle go back to their default action: a signal
// ignored at start (SIGHUP under nohup) never ends the program.
void RestoreDefaultActions() {
  for (size_t i = 0; i < std::size(kSignals); ++i)
    if (handled[i]) ::signal(kSignals[i], SIG_DFL);
}

// Only async-signal-safe calls here: the rest runs on the event loop.
extern "C" void OnSignal(int sig) {
  const int saved = errno;
  RestoreDefaultActions();
  const unsigned char byte = static_cast<unsigned char>(sig);
  [[maybe_unused]] const ssize_t n = RetryInterrupted([&] { return ::write(wakePipe[1], &byte, 1); });
  errno = saved;
}

}  // namespace

void OnTerminationRequest(std::function<void()> onRequest) {
  auto request = std::make_shared<std::function<void()>>(std::move(onRequest));
  auto once = [request] {
    if (!*request) return;
    auto f = std::move(*request);
    *request = nullptr;
    RestoreDefaultActions();
    f();
  };

  if (wakePipe[0] < 0 && ::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [once] {
    unsigned char buf[16];
    while (RetryInterrupted([&] { return ::read(wakePipe[0], buf, sizeof buf); }) > 0) {
    }
    StartDeadline();
    Deliver(once);
  });

  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    // A signal ignored by whoever started us (nohup, a background job) stays ignored.
    struct sigaction old {};
    if (::sigaction(kSignals[i], nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    handled[i] = 1;
    ::sigaction(kSignals[i], &sa, nullptr);
  }

  // The desktop session ends: save now, as the session manager expects the
  // application's data to be safe once this returns.
  if (auto* gui = qobject_cast<QGuiApplication*>(qApp))
    QObject::connect(gui, &QGuiApplication::commitDataRequest, gui, [once](QSessionManager&) {
                       StartDeadline();
                       Deliver(once);
                     },
                     Qt::DirectConnection);
}

TerminationHold::TerminationHold() { ++holds; }

TerminationHold::~TerminationHold() {
  if (--holds > 0 || !waiting) return;
  // From the event loop, after the held work has unwound.
  std::function<void()> request = std::move(waiting);
  waiting = nullptr;
  QMetaObject::invokeMethod(qApp, [request] { Deliver(request); }, Qt::QueuedConnection);
}

bool TerminationPending() { return static_cast<bool>(waiting); }

bool TerminationRequested() { return requested; }

void SetTerminationDeadline(int ms) { deadlineMs = ms; }

void TerminationProgress() { lastProgressMs = SteadyMs(); }

void TerminationStep(const char* what) {
  currentStep = what;
  TerminationProgress();
}

void OnTerminationDeadline(std::function<void(const std::string& step)> tell) { deadlineTell = std::move(tell); }

int RemoveWhenCut(const std::string& fileName) {
  std::lock_guard<std::mutex> lock(cutFilesMutex);
  cutFiles[++nextCutFile] = fileName;
  return nextCutFile;
}

void KeepWhenCut(int id) {
  std::lock_guard<std::mutex> lock(cutFilesMutex);
  cutFiles.erase(id);
}

}  // namespace platform
