// The drawing saved while the window goes on: on a slow folder the window
// answers (timers, a sounding recorded, the map growing, Save pressed again),
// the save shows its progress without taking the keyboard, and the file holds
// the drawing as it was when the save began, whole. And what saves stopped
// part-way left beside the drawings goes at the next start, nothing else.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>
#include <chrono>
#include <ctime>
#include <functional>
#include <thread>

#include "app/settingsfile.h"
#include "app/textfile.h"
#include "canvas/QuarixCanvas.h"
#include "devices/QuarixSerialGPS.h"
#include "drawingfiles/qvtfile.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "runtime/drawingsave.h"
#include "runtime/layoutfile.h"
#include "runtime/longtask.h"
#include "runtime/offsetscheck.h"
#include "tests/platform/ptypair.h"
#include "tests/support/canvasdescribe.h"
#include "tests/runtime/formsfixture.h"
#include "tests/runtime/soundersurvey.h"

namespace {

// A folder taking 20 ms for every write, as a USB stick or a share does.
ssize_t SlowWrite(int fd, const void* data, size_t size) {
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return ::write(fd, data, size);
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// Runs the event loop until the condition holds or `ms` passed.
bool RunUntil(const std::function<bool()>& condition, int ms = 60000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

class DrawingSave : public FormsTest {
 protected:
  void SetUp() override {
    prompts::CurrentScript() = {};
    ASSERT_TRUE(sounder.Ok());
    MapSounder(sounder);
    savedSpread_ = qvt::Spread();
    qvt::Spread().PieceBytes = 64 << 10;  // many parts, each its own slow write
  }
  void TearDown() override {
    SetWholeWriteForTests(nullptr);
    qvt::Spread() = savedSpread_;
    TLongTask::ShowAfterMs = 1000;
    FormsTest::TearDown();
  }
  // Starts the windows with saves that run on while Save returns, and a
  // survey with the echo sounder on its pseudo-terminal.
  void StartSurveying() {
    Start();
    TFNav::SaveEndsBeforeReturn = false;
    StartSounderSurvey();
    ASSERT_TRUE(FNav->ZSENSOR->Active);
  }
  // Soundings of a survey day on the map.
  void DrawSoundings(int n) {
    const int layer = FNav->fcad->LayerOpen("soundings");
    for (int i = 0; i < n; ++i) FNav->fcad->DrawPoint(450000 + i * 0.37, 4500000 + (i * 7919 % 10007) * 0.11, layer);
  }
  std::string Drawing(const char* hhmm) const { return DayLayoutFolder + "2026-01-30 " + hhmm + ".qvt"; }
  // Temporary files of saves beside the drawings.
  static int TemporaryFiles() {
    return QDir(QString::fromStdString(DayLayoutFolder)).entryList({"*.qvt.*"}, QDir::Files).size();
  }

  PtyPair sounder;
  qvt::PackSpread savedSpread_;
};

TEST_F(DrawingSave, OnASlowFolderTheWindowAnswersAndTheFileHoldsTheDrawingAsItWasWhenTheSaveBegan) {
  StartSurveying();
  if (HasFatalFailure()) return;
  DrawSoundings(80000);
  const int track = FNav->fcad->LayerFindByName("track_fix");
  ASSERT_GE(track, 0);
  FNav->fcad->DrawLine(0, 0, 1, 1, VesselLayer);  // never saved
  TLongTask::ShowAfterMs = 0;
  SetWholeWriteForTests(SlowWrite);

  // What the first save holds: the map as it stands at the press, the vessel
  // left out.
  TQuarixCanvasModel expected;
  QElapsedTimer pressed;
  pressed.start();
  FNav->Save1->trigger();
  const qint64 pressMs = pressed.elapsed();
  ASSERT_TRUE(FNav->DrawingSaves().Running()) << "the save ended before the window went on: nothing tested";
  const std::vector<std::string> atPress = Describe(*FNav->fcad);

  // Meanwhile: the track grows, a timer ticks, a sounding arrives and is
  // recorded, the surveyor presses Save again; the progress shows and never
  // takes the keyboard.
  int ticks = 0, maxTemporary = 0, shownValue = -1;
  bool progressShown = false, progressTookKeyboard = false;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++ticks;
    FNav->fcad->DrawLine(450000 + ticks, 4500000, 450001 + ticks, 4500001, track);
    maxTemporary = std::max(maxTemporary, TemporaryFiles());
    if (QWidget* p = FNav->DrawingSaves().ProgressWindow(); p && p->isVisible()) {
      progressShown = true;
      progressTookKeyboard |= !p->testAttribute(Qt::WA_ShowWithoutActivating) ||
                              !(p->windowFlags() & Qt::WindowDoesNotAcceptFocus) ||
                              (QApplication::focusWidget() && p->isAncestorOf(QApplication::focusWidget()));
      if (auto* bar = p->findChild<QProgressBar*>()) shownValue = std::max(shownValue, bar->value());
    }
  });
  timer.start(10);
  ASSERT_TRUE(sounder.Send("$SDDPT,12.34,0.5*56\r\n"));
  EXPECT_TRUE(RunUntil([&] { return Count(env.ReadFile(CoordinatesFileName), "NMEA DPT") == 1; }, 10000))
      << "the sounding was not recorded while the drawing was saved";
  EXPECT_TRUE(FNav->DrawingSaves().Running()) << "the save ended before the sounding came: nothing tested";
  env.SetNow(QDateTime(QDate(2026, 1, 30), QTime(14, 36, 5)));
  FNav->Save1->trigger();  // a second Save: it follows the first, never beside it
  EXPECT_TRUE(RunUntil([&] { return !FNav->DrawingSaves().Running(); }));
  timer.stop();

  EXPECT_LT(pressMs, 2000);
  EXPECT_GE(ticks, 20);
  EXPECT_TRUE(progressShown);
  EXPECT_FALSE(progressTookKeyboard);
  EXPECT_GT(shownValue, 0);
  EXPECT_LE(maxTemporary, 1) << "two saves wrote at once";
  EXPECT_EQ(TemporaryFiles(), 0);
  EXPECT_EQ(FNav->DrawingSaves().ProgressWindow(), nullptr);

  // The first file: the drawing as it was at the first press, whole.
  TQuarixCanvasModel first;
  ASSERT_EQ(first.CadLoad(Drawing("1435"), -1, -1, 0), 1);
  std::vector<std::string> savedAtPress = atPress;
  std::erase_if(savedAtPress, [&](const std::string& s) {
    return s.rfind("shape 3 on " + std::to_string(VesselLayer) + " ", 0) == 0;
  });
  EXPECT_EQ(Describe(first), savedAtPress);
  // The second: the map as it was when the first had ended, the track drawn
  // meanwhile included.
  TQuarixCanvasModel second;
  ASSERT_EQ(second.CadLoad(Drawing("1436"), -1, -1, 0), 1);
  EXPECT_GT(second.Shapes.size(), first.Shapes.size());
  EXPECT_LE(second.Shapes.size(), FNav->fcad->Shapes.size());
  const std::string events = EventsLog();
  EXPECT_EQ(Count(events, "\tAuto-saved: "), 2u) << events;
  const std::size_t firstSaved = events.find("\tAuto-saved: " + Drawing("1435"));
  EXPECT_NE(firstSaved, std::string::npos);
  EXPECT_NE(events.find("\tAuto-saved: " + Drawing("1436"), firstSaved), std::string::npos);
  EXPECT_EQ(IniFile().ReadString("FILE", "Last File Saved", ""), Drawing("1436"));
  EXPECT_EQ(FNav->windowTitle().toStdString(), "Quarix Depthmark - " + Drawing("1436"));
  std::printf("Save pressed: back in %lld ms; %d ticks of the window while it wrote\n",
              static_cast<long long>(pressMs), ticks);
}

// File > Exit while a save runs on a slow folder: the closing waits for it,
// saves the map once more as it then stands, and the program ends with both
// written and nothing left beside them.
TEST_F(DrawingSave, TheClosingFinishesASaveUnderWayAndSavesTheLastMap) {
  StartSurveying();
  if (HasFatalFailure()) return;
  DrawSoundings(30000);
  SetWholeWriteForTests(SlowWrite);
  FNav->Save1->trigger();
  ASSERT_TRUE(FNav->DrawingSaves().Running());
  FNav->fcad->DrawLine(1, 2, 3, 4, UserShapeLayer);
  const std::vector<std::string> last = Describe(*FNav->fcad);
  FNav->Exit1->trigger();
  EXPECT_FALSE(FNav->isVisible());
  EXPECT_FALSE(FNav->DrawingSaves().Running());
  EXPECT_EQ(TemporaryFiles(), 0);
  const std::string events = EventsLog();
  EXPECT_EQ(Count(events, "\tAuto-saved: " + Drawing("1435")), 2u) << events;
  TQuarixCanvasModel saved;
  ASSERT_EQ(saved.CadLoad(Drawing("1435"), -1, -1, 0), 1);
  EXPECT_EQ(Describe(saved), last);
}

// Save As is written beside the window too; its title and log line follow
// when the file is written, and the closing waits for it.
TEST_F(DrawingSave, SaveAsIsWrittenBesideTheWindowAndTheClosingWaitsForIt) {
  Start();
  TFNav::SaveEndsBeforeReturn = false;
  DrawSoundings(30000);
  const std::vector<std::string> atPress = Describe(*FNav->fcad);
  SetWholeWriteForTests(SlowWrite);
  const std::string file = env.Home() + "copy.qvt";
  prompts::CurrentScript().fileNames.push_back(QString::fromStdString(file));
  const QString title = FNav->windowTitle();
  FNav->SaveAs1->trigger();
  EXPECT_EQ(FNav->windowTitle(), title);
  EXPECT_EQ(EventsLog().find("\tSaved As: "), std::string::npos);
  FNav->fcad->DrawLine(1, 2, 3, 4, UserShapeLayer);
  EXPECT_TRUE(RunUntil([&] { return EventsLog().find("\tSaved As: " + file) != std::string::npos; })) << EventsLog();
  EXPECT_EQ(FNav->windowTitle().toStdString(), "Quarix Depthmark  <" + file + ">");
  TQuarixCanvasModel saved;
  ASSERT_EQ(saved.CadLoad(file, -1, -1, 0), 1);
  EXPECT_EQ(Describe(saved), atPress);

  const std::string other = env.Home() + "other.qvt";
  const std::vector<std::string> last = Describe(*FNav->fcad);
  prompts::CurrentScript().fileNames.push_back(QString::fromStdString(other));
  FNav->SaveAs1->trigger();
  FNav->close();
  TQuarixCanvasModel closed;
  ASSERT_EQ(closed.CadLoad(other, -1, -1, 0), 1);
  EXPECT_EQ(Describe(closed), last);
  EXPECT_NE(EventsLog().find("\tSaved As: " + other), std::string::npos) << EventsLog();
}

// The save that follows a Save pressed meanwhile does not start while an
// import lets the window go on (its shapes half drawn on a work layer), but
// once it has ended.
TEST_F(DrawingSave, TheSaveThatFollowsWaitsForAnImportUnderWay) {
  Start();
  TFNav::SaveEndsBeforeReturn = false;
  DrawSoundings(30000);
  SetWholeWriteForTests(SlowWrite);
  FNav->Save1->trigger();
  ASSERT_TRUE(FNav->DrawingSaves().Running());
  FNav->Save1->trigger();
  {
    const TLongTask import(FNav, "Importing plan.dxf");
    EXPECT_TRUE(RunUntil([] { return !FNav->DrawingSaves().Running(); }));
    RunUntil([] { return false; }, 500);
    EXPECT_FALSE(FNav->DrawingSaves().Running());
    EXPECT_EQ(Count(EventsLog(), "\tAuto-saved: "), 1u);
  }
  EXPECT_TRUE(RunUntil([this] { return Count(EventsLog(), "\tAuto-saved: ") == 2; })) << EventsLog();
  EXPECT_EQ(TemporaryFiles(), 0);
}

// Where the machine has no room for the drawing twice, the save takes no
// copy: it writes from the map itself before Save returns, as it did before.
TEST_F(DrawingSave, WithoutRoomForACopyTheSaveWritesFromTheMap) {
  Start();
  TFNav::SaveEndsBeforeReturn = false;
  DrawSoundings(100000);
  const std::size_t drawing = qvt::DrawingBytes(*FNav->fcad), reading = qvt::ReadingBytes(*FNav->fcad);
  // The reader takes the drawing and its file back, but the drawing does not
  // fit twice.
  ASSERT_LT(reading + (std::size_t{8} << 20), 2 * drawing - 1);
  const std::size_t memory = qvt::Bounds().MemoryBytes;
  qvt::Bounds().MemoryBytes = 2 * drawing - 1;
  EXPECT_EQ(qvt::SaveCopy(*FNav->fcad), nullptr);
  FNav->Save1->trigger();
  qvt::Bounds().MemoryBytes = memory;
  EXPECT_FALSE(FNav->DrawingSaves().Running());
  EXPECT_NE(EventsLog().find("\tAuto-saved: " + Drawing("1435")), std::string::npos) << EventsLog();
  TQuarixCanvasModel saved;
  ASSERT_EQ(saved.CadLoad(Drawing("1435"), -1, -1, 0), 1);
  EXPECT_EQ(Describe(saved), Describe(*FNav->fcad));
  EXPECT_NE(qvt::SaveCopy(*FNav->fcad), nullptr);
}

// A temporary file of a save, as a save stopped part-way leaves it: mode
// 0600, unchanged for a while.
void Leftover(const std::string& name, mode_t mode = 0600, int ageSeconds = 3600) {
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(name.substr(0, name.rfind('/')))));
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
  ASSERT_GE(fd, 0) << name;
  ASSERT_EQ(::write(fd, "QVT1\x78\x9c", 6), 6);
  ::fchmod(fd, mode);
  ::close(fd);
  const timespec times[2] = {{std::time(nullptr) - ageSeconds, 0}, {std::time(nullptr) - ageSeconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
}

TEST(SaveLeftovers, OnlyTheNamesOfTheProgramsOwnTemporaryFilesCount) {
  for (const char* name : {"2026-01-30 1435.qvt.a1B2c3", "2026-01-30 143512.qvt.XXXXXX",
                           "2026-01-30 143512 (2).qvt.000000", "2026-01-30 143512 (99).qvt.zZ9yY8"})
    EXPECT_TRUE(IsSaveLeftoverName(name)) << name;
  for (const char* name :
       {"2026-01-30 1435.qvt", "2026-01-30 1435.qvt.a1B2c", "2026-01-30 1435.qvt.a1B2c34", "2026-01-30 1435.qvt.a1-2c3",
        "2026-01-30 1435.qvt.tmp", "plan.qvt.a1B2c3", "2026-01-30 14351.qvt.a1B2c3", "2026-01-30 1435 (2).qvt.a1B2c3",
        "2026-01-30 143512 .qvt.a1B2c3", "2026-01-30 143512 (100).qvt.a1B2c3", "2026-01-30 1435.QVT.a1B2c3",
        "2026-01-30 1435.ini.a1B2c3", "x2026-01-30 1435.qvt.a1B2c3", "2026-1-30 1435.qvt.a1B2c3"})
    EXPECT_FALSE(IsSaveLeftoverName(name)) << name;
}

// At start, what killed saves left in the day drawing folders (of this day
// and of earlier ones) goes, told in the events log; a user's file that only
// looks like one stays: another mode, a link, a folder, a file of another
// folder, one written a moment ago or held by a save under way.
TEST_F(DrawingSave, WhatStoppedSavesLeftGoesAtStartAndNothingElse) {
  const std::string root = platform::DataRoot();
  const std::vector<std::string> gone = {root + "2026-01-29/QVT/2026-01-29 0910.qvt.Ab3dE9",
                                         root + "2026-01-29/QVT/2026-01-29 091011 (2).qvt.zzzzzz",
                                         root + "2026-01-30/QVT/2026-01-30 1420.qvt.k0Lp9Q"};
  for (const std::string& f : gone) Leftover(f);
  const std::string kept[] = {root + "2026-01-29/QVT/2026-01-29 0910.qvt.backup",  // the user's copy (0644)
                              root + "2026-01-29/QVT/2026-01-29 0911.qvt.a1b2c3",  // written a moment ago
                              root + "2026-01-29/QVT/2026-01-29 0912.qvt.h3ld00",  // held by a save under way
                              root + "2026-01-29/2026-01-29 0910.qvt.Ab3dE9",      // not in the drawing folder
                              root + "projects/QVT/2026-01-29 0910.qvt.Ab3dE9",    // not in a day folder
                              root + "2026-01-29/QVT/2026-01-29 0910.qvt"};        // a drawing
  Leftover(kept[0], 0644);
  Leftover(kept[1], 0600, 0);
  Leftover(kept[2]);
  Leftover(kept[3]);
  Leftover(kept[4]);
  Leftover(kept[5], 0644);
  const int held = ::open(kept[2].c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const std::string link = root + "2026-01-29/QVT/2026-01-29 0913.qvt.l1nk00";
  ASSERT_EQ(::symlink(kept[0].c_str(), link.c_str()), 0);
  const std::string folder = root + "2026-01-29/QVT/2026-01-29 0914.qvt.f0ld3r";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));

  Start();
  EXPECT_TRUE(RunUntil([&] {
    for (const std::string& f : gone)
      if (QFile::exists(QString::fromStdString(f))) return false;
    return EventsLog().find("temporary file") != std::string::npos;
  }, 10000)) << EventsLog();
  for (const std::string& f : kept) EXPECT_TRUE(QFile::exists(QString::fromStdString(f))) << f;
  EXPECT_TRUE(QFileInfo(QString::fromStdString(link)).isSymLink());
  EXPECT_TRUE(QFileInfo(QString::fromStdString(folder)).isDir());
  EXPECT_NE(EventsLog().find("\tRemoved 3 temporary file(s) (18 bytes) that saves stopped part-way left in the "
                             "drawing folders"),
            std::string::npos)
      << EventsLog();
  ::close(held);
}

}  // namespace
