// The main window's echogram timer with the echo-sounder watchdog, the
// echogram command, event marks and the screenshot timer, on Qt's offscreen
// platform with the echo sounder on a pseudo-terminal and an injected tick clock.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/color.h"
#include "app/settingsfile.h"
#include "canvas/QuarixCanvas.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "devices/QuarixSerialGPS.h"
#include "tests/platform/ptypair.h"
#include "tests/runtime/formsfixture.h"
#include "tests/runtime/soundersurvey.h"

namespace {

// Counts occurrences that may overlap, since each search resumes one character after the last hit:
// "aa" occurs twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

class EchogramAndMarks : public FormsTest {
 protected:
  // The prompt script is emptied and the sounder's pseudo-terminal mapped before Start, so the
  // window starts with no leftover answers and finds the port; the tick source reads the member
  // now, so every time the window asks for is set by the test.
  void SetUp() override {
    prompts::CurrentScript() = {};
    ASSERT_TRUE(sounder.Ok());
    MapSounder(sounder);
    platform::SetTickSource([this] { return now; });
    Start();
  }
  void TearDown() override {
    // The clock lambda captures this, so it is reset before the fixture is torn down.
    platform::SetTickSource({});
    FormsTest::TearDown();
  }

  // Starts the survey with the echo sounder (NMEA DPT) at the current tick.
  void StartWithSounder() {
    StartSounderSurvey();
    ASSERT_TRUE(FNav->ZSENSOR->Active);
    // The watchdog measures silence from this open tick, 1000 here.
    ASSERT_EQ(SounderOpenTick, now);
  }
  void DepthLine(const char* line = "$SDDPT,12.34,0.5*56") { FNav->ZSENSORNewCommand(FNav->ZSENSOR, line); }
  // Runs the echogram timer's handler directly at a chosen tick instead of waiting for the QTimer,
  // so each call is one deterministic pass.
  void Tick(uint32_t at) {
    now = at;
    FNav->tEchogramTimer(FNav->tEchogram);
  }
  static TColor FrameColour(QGroupBox* frame) { return FromQColor(frame->palette().color(QPalette::Window)); }
  // Counts reports in the message window, where a repeated report would show up as a second
  // occurrence.
  size_t TimeoutReports() const { return Count(FMsg->Msg->toPlainText().toStdString(), "Sensor TimeOut."); }

  PtyPair sounder;
  uint32_t now = 1000;
};

TEST_F(EchogramAndMarks, WatchdogReportsASilentSounderOncePerSilence) {
  StartWithSounder();
  // Opened at 1000: at 6000 the sounder has been silent exactly 5000 ticks, which is not yet a
  // time-out.
  Tick(6000);
  EXPECT_EQ(TimeoutReports(), 0u);
  Tick(6001);  // more than 5 s after opening without a line
  EXPECT_EQ(TimeoutReports(), 1u);
  EXPECT_TRUE(SounderTimeoutReported);
  EXPECT_FALSE(fWaterfal->isVisible());
  EXPECT_EQ(FrameColour(fRealtime->DepthFrameHi), clRed);
  EXPECT_EQ(FrameColour(fRealtime->DepthFrameLo), clRed);
  EXPECT_EQ(Count(EventsLog(), "\tSensor TimeOut."), 1u);
  // Still the same silence, so no second report.
  Tick(20000);
  EXPECT_EQ(TimeoutReports(), 1u);

  now = 21000;
  DepthLine();
  EXPECT_FALSE(SounderTimeoutReported);
  EXPECT_TRUE(SounderDataSeen);
  EXPECT_EQ(FrameColour(fRealtime->DepthFrameHi), clLime);
  EXPECT_TRUE(fWaterfal->isVisible());
  // A line at 21000 restarts the count: 26000 is still within it, 26001 starts a new time-out.
  Tick(26000);
  EXPECT_EQ(TimeoutReports(), 1u);
  Tick(26001);  // the next silence is reported again
  EXPECT_EQ(TimeoutReports(), 2u);
  EXPECT_EQ(FrameColour(fRealtime->DepthFrameHi), clRed);

  // Stopping the survey disarms it.
  FNav->RealtimeClick();
  // Far past any deadline, yet nothing is reported once the survey is stopped.
  Tick(90000);
  EXPECT_EQ(TimeoutReports(), 2u);
}

TEST_F(EchogramAndMarks, TheTimerDrawsOneSamplePerNewDepthWhileTheEchogramShows) {
  FNav->Echogram1->trigger();  // sounder not connected
  ASSERT_FALSE(prompts::CurrentScript().shown.empty());
  EXPECT_EQ(prompts::CurrentScript().shown.back(), "Sensor is not connected. Connect sensor to view waterfall.");
  EXPECT_FALSE(fWaterfal->isVisible());

  StartWithSounder();
  FNav->Echogram1->trigger();
  ASSERT_TRUE(fWaterfal->isVisible());
  EXPECT_EQ(FNav->tEchogram->interval(), fWaterfal->Interval);
  // Index of the newest sample in the history; older ones lie below it.
  const int last = fWaterfal->DataWidth - 1;

  DepthLine("$SDDPT,12.34,0.5*56");
  EXPECT_TRUE(NewDepthAvailable);
  const double depth = TrueDepthHi;
  EXPECT_GT(depth, 0);
  Tick(1200);
  EXPECT_FALSE(NewDepthAvailable);
  // One new depth gives one sample at the newest slot and clears the flag.
  EXPECT_EQ(fWaterfal->History.Depths()[last], depth);
  Tick(1400);  // no new depth: nothing moves
  EXPECT_EQ(fWaterfal->History.Depths()[last], depth);
  // A zero one slot back shows the history did not shift on the idle tick.
  EXPECT_EQ(fWaterfal->History.Depths()[last - 1], 0.0);

  fWaterfal->hide();  // hidden: not sampled
  DepthLine("$SDDPT,20.00,0.5*50");
  Tick(1600);
  // The flag is consumed while the window is hidden, but the history keeps the old depth.
  EXPECT_FALSE(NewDepthAvailable);
  EXPECT_EQ(fWaterfal->History.Depths()[last], depth);
}

TEST_F(EchogramAndMarks, F12AfterASoundingMarksAnEventAndResetRestartsTheNumbering) {
  StartWithSounder();
  DepthLine();
  const std::string hi = fRealtime->lDepthHi->text().toStdString();
  const std::string lo = fRealtime->lDepthLo->text().toStdString();
  EXPECT_NE(hi, "---");
  // The last map tick's grid position is no position of this moment: without
  // a receiver there is none to state, and no place on the map.
  GridEasting = 500123.456;
  GridNorthing = 4400123.0;
  GridHeading = 87.5;

  // The F12 shortcut only reaches the window once it is active.
  FNav->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(FNav));
  QTest::keyClick(FNav, Qt::Key_F12);
  EXPECT_EQ(IniFile().ReadInteger("EVENTS", "Event Number", 0), 1);
  // Easting, Northing and Heading stay empty although grid values were set above.
  const std::string line = "\r\nEvent No:1,Date & Time:2026-01-30 143512345,Easting:,Northing:,"
                           "True Depth:" + hi + ",True Depth:" + lo + ",Heading:";
  EXPECT_NE(EventsLog().find(line), std::string::npos) << EventsLog();
  EXPECT_TRUE(FNav->fcad->EventLabels.empty());

  FNav->btEventAdd->click();
  EXPECT_EQ(IniFile().ReadInteger("EVENTS", "Event Number", 0), 2);

  // The first reset is answered No and leaves the number at 2; Yes sets it to 0, so the next mark
  // is numbered 1 again and "Event No:1," appears twice in the log.
  prompts::CurrentScript().answers = {prompts::Answer::No};
  FNav->btEventReset->click();
  EXPECT_EQ(IniFile().ReadInteger("EVENTS", "Event Number", 0), 2);
  prompts::CurrentScript().answers = {prompts::Answer::Yes};
  FNav->btEventReset->click();
  EXPECT_EQ(prompts::CurrentScript().shown.back(), "Event ID will restart from 1 again. Continue?");
  EXPECT_EQ(IniFile().ReadInteger("EVENTS", "Event Number", -1), 0);
  EXPECT_EQ(Count(EventsLog(), "\tEvent number was reset."), 1u);
  FNav->MarkEvent1->trigger();
  EXPECT_EQ(IniFile().ReadInteger("EVENTS", "Event Number", 0), 1);
  EXPECT_EQ(Count(EventsLog(), "Event No:1,"), 2u);
  EXPECT_TRUE(FNav->fcad->EventLabels.empty());
}

TEST_F(EchogramAndMarks, ScreenshotTimerSavesEveryScreen) {
  // Calls the screenshot handler directly and waits for the pictures before checking that the
  // primary screen's file was written under the day folder.
  FNav->tScreenshotTimer(FNav->tScreenshot);
  FNav->Screenshots.WaitForPictures();
  const std::string file = DayFolder + "PNG/QDM 2026-01-30 143512 Primary.png";
  EXPECT_TRUE(platform::FileExists(file)) << file;
}

}  // namespace
