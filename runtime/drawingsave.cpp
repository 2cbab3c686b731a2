/*
 * Runs one drawing save at a time. Start copies the drawing and hands the copy to a worker thread,
 * which writes it and publishes its result under mutex_ by setting done_ and notifying
 * doneChanged_. On the window's thread a 100 ms timer polls done_, shows a progress window once
 * the save has run TLongTask::ShowAfterMs, and moves the bar from the atomic part counters. End
 * joins the worker, takes the result and calls the stored callback, and Finish drives the same
 * path while the caller waits. RemoveLeftovers runs a detached thread whose end reaches the window
 * only while the shared Teller still points at the timer.
 */
#include "runtime/drawingsave.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <system_error>
#include <utility>

#include "canvas/canvasmodel.h"
#include "platform/threadpriority.h"
#include "runtime/longtask.h"

TDrawingSaves::TDrawingSaves(QWidget* Window) : window_(Window), poll_(new QTimer(Window)) {
  poll_->setInterval(100);
  // The timer is the context object, so Poll runs on the timer's thread and ends with the timer.
  QObject::connect(poll_, &QTimer::timeout, poll_, [this] { Poll(); });
}

TDrawingSaves::~TDrawingSaves() {
  // Clearing the target under the Teller's lock means a leftover-removal thread still running
  // posts nothing to a timer that is about to be deleted.
  if (teller_) {
    std::lock_guard<std::mutex> lock(teller_->mutex);
    teller_->to = nullptr;
  }
  // The file is finished (or its temporary file removed) before the program
  // goes on to its end.
  if (worker_.joinable()) worker_.join();
  delete poll_;
}

void TDrawingSaves::Start(const TQuarixCanvasModel& Drawing, std::vector<TLayoutName> Names,
                          const QDateTime& Created, Ended OnEnded) {
  // A Start while a save runs returns at once: its OnEnded is dropped and never called.
  if (running_) return;
  ended_ = std::move(OnEnded);
  shownName_ = Names.empty() ? std::string() : Names.front().file;
  // With total 0 the bar shows 0, so a new save starts empty and not at the last save's fill.
  partsDone_ = partsTotal_ = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = false;
    result_ = TDrawingSaveEnd();
  }
  running_ = true;
  clock_.start();
  // A null copy falls through to writing the map itself on this thread.
  if (std::unique_ptr<TQuarixCanvasModel> copy = qvt::SaveCopy(Drawing)) {
    try {
      // Names is copied, not moved, because the fallback below still needs it if the thread cannot
      // start (std::system_error).
      worker_ = std::thread(&TDrawingSaves::Run, this, std::move(copy), Names, Created);
      poll_->start();
      return;
    } catch (const std::system_error&) {  // no thread to be had: written as below
    }
  }
  // No room for a copy: the map itself is written, the window waiting.
  TDrawingSaveEnd end;
  // errno is read right after the failing write, before any other call can change it.
  end.saved = SaveLayoutFileUnderFreeName(Drawing, Names, Created, {}, end.fileName) == 1;
  end.error = end.saved ? 0 : errno;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = end;
    done_ = true;
  }
  // The callback runs before Start returns, since running_ is already true and End goes ahead.
  End();
}

void TDrawingSaves::Run(std::unique_ptr<TQuarixCanvasModel> copy, std::vector<TLayoutName> names,
                        QDateTime created) {
  // Below the port readers, as the packing's own threads are.
  platform::RunInBackground();
  TDrawingSaveEnd end;
  // Called on the worker; it stores total before done, and Poll reads them in the same order.
  const qvt::SaveProgress progress = [this](uint64_t done, uint64_t total) {
    partsTotal_ = total;
    partsDone_ = done;
  };
  end.saved = SaveLayoutFileUnderFreeName(*copy, names, created, progress, end.fileName) == 1;
  end.error = end.saved ? 0 : errno;
  // The copy's memory is given back before done_ is set, so a save started from the end's callback
  // does not hold two copies.
  copy.reset();
  std::lock_guard<std::mutex> lock(mutex_);
  result_ = end;
  done_ = true;
  // Wakes Finish, which may be waiting on done_.
  doneChanged_.notify_all();
}

void TDrawingSaves::Poll() {
  if (!running_) return;
  bool done;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done = done_;
  }
  if (done) {
    End();
    return;
  }
  // Shown once per save: progress_ stays set until End resets it.
  if (!progress_ && clock_.elapsed() >= TLongTask::ShowAfterMs) ShowProgress();
  if (bar_) {
    const uint64_t total = partsTotal_, done = partsDone_;
    // The bar runs 0..1000. For example, 3 of 8 parts gives 3*1000/8 = 375. std::min keeps a done
    // count read ahead of its total from passing 1000.
    bar_->setValue(total ? static_cast<int>(std::min(done, total) * 1000 / total) : 0);
  }
}

void TDrawingSaves::ShowProgress() {
  // A small window over the map that stays above the main window but never
  // takes the keyboard: the surveyor's keys (event marks, Realtime) work on.
  progress_ = std::make_unique<QWidget>(window_, Qt::Tool | Qt::WindowDoesNotAcceptFocus);
  progress_->setObjectName("DrawingSaveProgress");
  progress_->setAttribute(Qt::WA_ShowWithoutActivating);
  progress_->setFocusPolicy(Qt::NoFocus);
  progress_->setWindowTitle("Quarix DM");
  auto* layout = new QVBoxLayout(progress_.get());
  auto* label = new QLabel(QString::fromStdString("Saving " + shownName_), progress_.get());
  bar_ = new QProgressBar(progress_.get());
  bar_->setRange(0, 1000);
  bar_->setValue(0);
  layout->addWidget(label);
  layout->addWidget(bar_);
  progress_->adjustSize();
  if (window_) {
    const QRect area = window_->frameGeometry();
    progress_->move(area.center() - QPoint(progress_->width() / 2, progress_->height() / 2));
  }
  progress_->show();
}

QWidget* TDrawingSaves::ProgressWindow() const { return progress_.get(); }

void TDrawingSaves::End() {
  // ending_ stops a re-entry through events handled during the callback. running_ is cleared
  // before the callback, so a Start from inside it is accepted.
  if (ending_ || !running_) return;
  ending_ = true;
  poll_->stop();
  // The worker has already published its result, so the join does not wait on the write; the
  // synchronous path has no worker to join.
  if (worker_.joinable()) worker_.join();
  TDrawingSaveEnd end;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    end = result_;
  }
  bar_ = nullptr;
  progress_.reset();
  running_ = false;
  ending_ = false;
  // The end may start the next save.
  if (const Ended told = std::exchange(ended_, nullptr)) told(end);
}

void TDrawingSaves::Finish(bool Pump) {
  while (running_) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Waits in slices of 50 ms (Pump) or 1000 ms. The outer loop goes on while running_, so a
      // save the callback starts is waited for too.
      doneChanged_.wait_for(lock, std::chrono::milliseconds(Pump ? 50 : 1000), [this] { return done_; });
    }
    if (Pump) {
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      Poll();
    } else {
      bool done;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        done = done_;
      }
      // Without Pump no timer events are handled, so the end is taken here directly.
      if (done) End();
    }
  }
}

void TDrawingSaves::RemoveLeftovers(const std::string& Root, std::function<void(const TSaveLeftovers&)> Told) {
  // The Teller is made once and aims at poll_, whose thread the queued Told call then runs on.
  if (!teller_) {
    teller_ = std::make_shared<Teller>();
    teller_->to = poll_;
  }
  // Against the files' own times, the system's clock.
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  try {
    // The thread holds its own reference to the Teller and is detached, so the destructor never
    // waits for a slow folder. The lock held while posting stops the destructor from clearing the
    // target between the check and the post.
    std::thread([teller = teller_, Root, Told = std::move(Told), now] {
      platform::RunInBackground();
      const TSaveLeftovers removed = RemoveSaveLeftovers(Root, now);
      std::lock_guard<std::mutex> lock(teller->mutex);
      if (teller->to && Told)
        QMetaObject::invokeMethod(teller->to, [Told, removed] { Told(removed); }, Qt::QueuedConnection);
    }).detach();
  } catch (const std::system_error&) {  // no thread to be had: left for the next start
  }
}
