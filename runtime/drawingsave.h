#pragma once
// The map saved as a drawing file while the window goes on answering: the
// drawing as it stood when the save began (a copy of what is saved) is packed
// and written on a thread of its own, so a slow medium holds neither the
// window nor the survey, and the map may change meanwhile. A save that takes
// longer than a moment shows its progress in a small window that never takes
// the keyboard. Its end is handed to the window's thread.
#include <QDateTime>
#include <QElapsedTimer>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/layoutfile.h"

class QProgressBar;
class QTimer;
class QWidget;
class TQuarixCanvasModel;

// How a save ended: the file written (or the last name tried) and, when it
// was not written, why (errno).
struct TDrawingSaveEnd {
  bool saved = false;
  std::string fileName;
  int error = 0;
};

class TDrawingSaves {
 public:
  using Ended = std::function<void(const TDrawingSaveEnd&)>;
  // Window: the window the progress stands over.
  explicit TDrawingSaves(QWidget* Window);
  // Waits for a save under way; its end is no longer told.
  ~TDrawingSaves();
  TDrawingSaves(const TDrawingSaves&) = delete;
  TDrawingSaves& operator=(const TDrawingSaves&) = delete;

  // Saves the drawing under the first name it may take (as
  // SaveLayoutFileUnderFreeName does), the header naming Created. The
  // drawing is copied first and written from the copy on a thread of its
  // own; where the machine has no room for the copy, it is written from the
  // map before Start returns. Ended is called on the window's thread once
  // the file is written or has failed. Not while Running().
  void Start(const TQuarixCanvasModel& Drawing, std::vector<TLayoutName> Names, const QDateTime& Created,
             Ended OnEnded);
  bool Running() const { return running_; }
  // Returns once no save runs any more, a save that an end starts included,
  // each end told on the way. With Pump, the window's events but the user's
  // input are handled meanwhile, so the windows and the progress are painted
  // and timers run.
  void Finish(bool Pump);
  // Done of Total parts of the running save written (0 of 0 before the
  // first part).
  uint64_t PartsDone() const { return partsDone_; }
  uint64_t PartsTotal() const { return partsTotal_; }
  // The progress window while it shows, else none.
  QWidget* ProgressWindow() const;

  // Removes what saves stopped part-way left in the day drawing folders under
  // Root (RemoveSaveLeftovers), on a thread of its own so that a slow survey
  // folder holds no start; Told hears on the window's thread what was
  // removed. A folder that does not answer is not waited for at the end.
  void RemoveLeftovers(const std::string& Root, std::function<void(const TSaveLeftovers&)> Told);

 private:
  void Run(std::unique_ptr<TQuarixCanvasModel> copy, std::vector<TLayoutName> names, QDateTime created);
  void Poll();
  // Takes the ended save's result and tells it.
  void End();
  void ShowProgress();

  QWidget* window_;
  QTimer* poll_;
  std::unique_ptr<QWidget> progress_;
  QProgressBar* bar_ = nullptr;
  QElapsedTimer clock_;
  std::thread worker_;
  bool running_ = false;
  bool ending_ = false;
  Ended ended_;
  std::string shownName_;

  std::mutex mutex_;
  std::condition_variable doneChanged_;
  bool done_ = false;  // under mutex_
  TDrawingSaveEnd result_;  // the worker's, under mutex_
  std::atomic<uint64_t> partsDone_{0}, partsTotal_{0};

  // Where the removal of leftovers tells its end: none once this is gone.
  struct Teller {
    std::mutex mutex;
    QObject* to = nullptr;
  };
  std::shared_ptr<Teller> teller_;
};
