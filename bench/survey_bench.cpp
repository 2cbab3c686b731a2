// The survey road of the program's windows on pseudo-terminals, fed by a
// 10 Hz receiver and a 20 Hz echo sounder, as the program runs it (ports
// read by threads of their own, files written by the file writer):
//  (a) on a survey folder that takes 20 ms for every write (and 300 ms for
//      every sync);
//  (b) while the tool bar's Save writes a four-day drawing.
// Each prints the 99th percentile of the records' position age (when the
// sounding was sent less when the receiver sent the position the record
// carries) beside the same figure of a quiet run in the same process, and
// the ratio against the target 1.5.
//  (c) a 40 Hz echo sounder and the 10 Hz receiver, raw logs on, on that
//      slow folder and on a quiet one: the 99th percentile
//      of the writer's durable lag (from a line's coming in until it is
//      synced to the disk; target <= 1.5 s), the most it had waiting, and
//      how long the closing then waits for the writer (target <= 5 s).
// Usage: survey_bench [seconds per run, default 10] [window]
#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "app/helpers.h"
#include "app/textfile.h"
#include "canvas/QuarixCanvas.h"
#include "devices/QuarixSerialGPS.h"
#include "platform/filewriter.h"
#include "platform/paths.h"
#include "program/forms.h"
#include "runtime/Bathymetry.h"
#include "runtime/unavigation.h"
#include "tests/support/surveyfeed.h"
#include "tests/support/tempenv.h"

namespace {

// The slow folder: every write into a regular file under the data root
// takes 20 ms more while it is on, and every sync of one 300 ms.
std::atomic<bool> slowFolder{false};
std::string slowRoot;

bool UnderSlowRoot(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  char link[64], target[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  return std::string(target, static_cast<size_t>(n)).rfind(slowRoot, 0) == 0;
}

}  // namespace

// Every write of the process passes here (the program's, Qt's, the C library's).
extern "C" ssize_t write(int fd, const void* data, size_t length) {
  using Write = ssize_t (*)(int, const void*, size_t);
  static const Write real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
  if (slowFolder && UnderSlowRoot(fd)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return real(fd, data, length);
}

// And every sync of a file there takes 300 ms.
extern "C" int fdatasync(int fd) {
  using Sync = int (*)(int);
  static const Sync real = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, "fdatasync"));
  if (slowFolder && UnderSlowRoot(fd)) std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return real(fd);
}

namespace {

std::string PortSection(const char* section, const char* port) {
  return std::string("[") + section + "]\nPort No=" + port +
         "\nBaud Rate=9600\nData Width=8\nStop Bits=1\nParity=None\nPriority=Normal\nDelay=10\n"
         "NMEA LOG=True\nLog Time=False\nEnable DTR=False\nEnable RTS=False\n";
}

void WriteSettings(const std::string& file, const PtyPair& gnss, const PtyPair& sounder) {
  std::ofstream(file) << "[SERIAL_PORT_MAP]\nCOM5=" << gnss.DevicePath() << "\nCOM6=" << sounder.DevicePath() << "\n"
                      << PortSection("GPS1 COMUNICATION SETTINGS", "COM5")
                      << PortSection("SENSOR COMUNICATION SETTINGS", "COM6")
                      << "Sensor Enabled=1\ncSBESMessage=NMEA DPT\neSBESFormat=%*6s,%lf\n"
                         "[GEODETIC_PARAMETERS]\nSemiMajorAxis=6378137.0\nInverseFlattening=0.0033528106647474\n"
                         "X_Rotation=0\nY_Rotation=0\nZ_Rotation=0\nX_Shift=0\nY_Shift=0\nZ_Shift=0\nScale_PPM=0\n"
                         "Central_Meridian=9\nReference_Latitude=0\nScale_Factor=0.9996\nFalse_Easting=500000\n"
                         "False_Northing=1000\ncbUseLCCProjection=0\n"
                         "[ECHOSOUNDER_OFFSETS]\nOffset A=0.50\nOffset B=2.00\nOffset C=1.50\nSV=1480\n"
                         "Tide Height=1.00\n";
}

// A survey day as the map holds it at its end, four times over: track lines
// coloured by fix, a label every 20 lines, and polylines of a chart.
void FourSurveyDays(TQuarixCanvas& c) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> d(-5, 5);
  const int fix = c.LayerOpen("track_fix"), flt = c.LayerOpen("track_float"), labels = c.LayerOpen("event_number");
  double x = 450000, y = 4500000;
  for (int day = 0; day < 4; ++day)
    for (int i = 0; i < 400000; ++i) {
      const double nx = x + d(rng), ny = y + d(rng);
      c.DrawLine(x, y, nx, ny, i % 10 ? fix : flt);
      x = nx, y = ny;
      if (i % 20 == 0) c.TextAdd(labels, std::to_string(i / 20), x, y, 0);
    }
}

struct Run {
  PtyPair& gnss;
  PtyPair& sounder;
  int next = 0;
  // Feeds the survey for durationMs; hold runs on the window's thread at holdAtMs.
  SurveyFeed::Ages Survey(int durationMs, const std::function<void()>& hold = {}, int holdAtMs = 0) {
    SurveyFeed feed(gnss, sounder, next);
    next += 10000;
    feed.RunWhileHandling(durationMs, hold, holdAtMs);
    for (int i = 0; i < 600 && filewriter::Pending() > 0; ++i) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    QCoreApplication::processEvents();
    std::string records;
    ReadWholeFile(CoordinatesFileName, records);
    return feed.PositionAges(records);
  }
};

// The writer's lag and the closing's wait for it, for one feed.
struct Durability {
  double p99 = 0, maxMs = 0, closingMs = 0;
  std::size_t mostWaiting = 0;  // bytes queued and not yet written, at most
  bool closed = false;
};

Durability DurableRun(Run& run, int durationMs) {
  filewriter::ResetMeasures();
  SurveyFeed feed(run.gnss, run.sounder, run.next, 10, 40);
  run.next += 10000;
  Durability d;
  QTimer sample;
  QObject::connect(&sample, &QTimer::timeout,
                   [&] { d.mostWaiting = std::max(d.mostWaiting, filewriter::Measured().bytesWaiting); });
  sample.start(100);
  feed.RunWhileHandling(durationMs);
  sample.stop();
  // The closing's last step, as File > Exit runs it right after the survey.
  QElapsedTimer closing;
  closing.start();
  d.closed = filewriter::FlushWhileProgressing(2000);
  d.closingMs = static_cast<double>(closing.elapsed());
  d.p99 = filewriter::DurableLagQuantileMs(0.99);
  d.maxMs = static_cast<double>(filewriter::Measured().maxLagMs);
  return d;
}

void ReportDurability(const Durability& slow, const Durability& quiet) {
  std::printf("(c) 40 Hz + 10 Hz, raw logs, slow folder: durable lag p99 %7.1f ms (quiet %6.1f ms), max %7.1f ms "
              "(quiet %6.1f ms): target <= 1500 ms %s; at most %zu bytes waiting (quiet %zu)\n",
              slow.p99, quiet.p99, slow.maxMs, quiet.maxMs, slow.p99 <= 1500 ? "met" : "NOT MET", slow.mostWaiting,
              quiet.mostWaiting);
  std::printf("%-34s the closing waited %7.1f ms for the writer (quiet %6.1f ms): target <= 5000 ms %s\n", "",
              slow.closingMs, quiet.closingMs, slow.closed && slow.closingMs <= 5000 ? "met" : "NOT MET");
}

void Report(const char* what, const SurveyFeed::Ages& quiet, const SurveyFeed::Ages& busy, double extraMs) {
  const double ratio = busy.P99() / quiet.P99();
  // A position the receiver sent after the sounding was sent is no age at all.
  const auto later = [](const SurveyFeed::Ages& a) { return std::count_if(a.most.begin(), a.most.end(), [](double m) { return m < 0; }); };
  std::printf("%-34s p99 position age %7.1f ms, quiet %6.1f ms: ratio %5.2f (target <= 1.5) %s; records %d, "
              "without position %d (quiet %d), with a position sent after the sounding %ld (quiet %ld)\n",
              what, busy.P99(), quiet.P99(), ratio, ratio <= 1.5 ? "met" : "NOT MET", busy.records,
              busy.withoutPosition, quiet.withoutPosition, static_cast<long>(later(busy)), static_cast<long>(later(quiet)));
  if (extraMs > 0) std::printf("%-34s the save held the window's thread %.1f s\n", "", extraMs / 1000);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // "window": the ports polled and the files written on the window's thread,
  // for comparison.
  const bool onTheWindowsThread = argc > 2 && std::string(argv[2]) == "window";
  if (!onTheWindowsThread) {
    filewriter::Start();
    TQuarixSerialGPS::SetReadersOfTheirOwn(true);
  }
  TempEnv env(QDateTime::currentDateTime());
  slowRoot = platform::DataRoot();
  PtyPair gnss, sounder;
  if (!gnss.Ok() || !sounder.Ok()) {
    std::fprintf(stderr, "no pseudo-terminals\n");
    return 1;
  }
  WriteSettings(env.SettingsFile(), gnss, sounder);
  CreateForms();
  FNav->show();
  if (Offsets) Offsets->hide();
  FNav->RealtimeClick();
  if (!FNav->ZGPS1->Active || !FNav->ZSENSOR->Active) {
    std::fprintf(stderr, "the survey's ports did not open\n");
    return 1;
  }
  Run run{gnss, sounder};
  const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;

  const SurveyFeed::Ages quiet = run.Survey(seconds * 1000);
  slowFolder = true;
  const SurveyFeed::Ages slow = run.Survey(seconds * 1000);
  slowFolder = false;
  Report("(a) folder sleeping 20 ms a write:", quiet, slow, 0);

  const Durability quietDurable = DurableRun(run, seconds * 1000);
  slowFolder = true;
  const Durability slowDurable = DurableRun(run, seconds * 1000);
  slowFolder = false;
  ReportDurability(slowDurable, quietDurable);

  FourSurveyDays(*FNav->fcad);
  const SurveyFeed::Ages quietAgain = run.Survey(seconds * 1000);
  QElapsedTimer held;
  double heldMs = 0;
  const SurveyFeed::Ages saving = run.Survey(seconds * 1000, [&] {
    held.start();
    FNav->Save1Click();
    heldMs = static_cast<double>(held.elapsed());
  }, 1000);
  Report("(b) four-day drawing saved:", quietAgain, saving, heldMs);

  FNav->ZGPS1->Close();
  FNav->ZSENSOR->Close();
  filewriter::Flush(10000);
  std::fflush(stdout);
  std::_Exit(0);  // the windows are not torn down one by one
}
