// The device settings dialog and the navigation settings window on the
// offscreen platform: loading, saving and the lock through the real settings
// file and events log, the handlers, and what they do to the main window, its
// map, its timers and serial devices.
#include <gtest/gtest.h>

#include <QFile>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QValidator>
#include <QGroupBox>

#include "app/displaysettings.h"
#include "app/helpers.h"
#include "app/settingsfile.h"
#include "app/textfile.h"
#include "canvas/QuarixCanvas.h"
#include "settings/UGPS.h"
#include "settings/unavset.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "devices/QuarixSerialGPS.h"
#include "program/windowlinks.h"
#include "runtime/RealtimeData.h"
#include "runtime/unavigation.h"
#include "tests/support/tempenv.h"
#include "ui/QuarixTranslation.h"

namespace {

// Converts a QString to std::string so expectations can compare against plain string literals and
// stream the value into gtest failure messages.
std::string S(const QString& q) { return q.toStdString(); }

// A temporary program folder and HOME with an optional settings file, and the
// windows a test asks for, created in the program's order and freed after it.
class SettingsWindows : public ::testing::Test {
 protected:
  // Resets the prompt script so the shown messages each test counts start empty and never carry
  // over from an earlier test.
  void SetUp() override {
    prompts::CurrentScript() = prompts::Script();
    MakeDayFolders();
  }
  // Frees the windows in the reverse of their creation order, with the device settings dialog
  // first and the main window last. Each global is nulled so the next test starts clean. Deleting
  // a null pointer does nothing, so tests that created only some windows are covered too.
  void TearDown() override {
    delete FGPS;
    FGPS = nullptr;
    delete Navset;
    Navset = nullptr;
    delete fRealtime;
    fRealtime = nullptr;
    delete FNav;
    FNav = nullptr;
  }
  // An ASSERT inside a helper returns only from the helper, so a failed write is reported but the
  // calling test keeps running.
  void WriteSettings(const std::string& text) {
    ASSERT_TRUE(WriteFileAtomically(env.SettingsFile(), text));
  }
  // Both files are read as raw text, so tests can look for exact key lines including their "\r\n"
  // endings and any padding before the "=".
  std::string Settings() const { return env.ReadFile(env.SettingsFile()); }
  std::string EventsLog() const { return env.ReadFile(EventsLogFileName()); }
  // The main window comes before the realtime window. Tests that check the map, the timers, the
  // serial devices or the depth frame call this before creating the dialog, because the dialog's
  // handlers act on FNav and fRealtime.
  void CreateMainWindow() {
    FNav = new TFNav();
    fRealtime = new TfRealtime();
  }
  // The pointer is kept in FGPS so TearDown frees it, and so a test that rebuilds the dialog can
  // delete it itself first.
  TFGPS* CreateDeviceSettings() {
    FGPS = new TFGPS(windowlinks::DeviceSettings());  // as the window set does
    return FGPS;
  }
  // True only when all four settings tabs match the expected state. A locked dialog disables all
  // four, and an unlocked one enables all four.
  bool SettingsTabsEnabled(TFGPS* g, bool expected) {
    return g->GPSTabSheet->isEnabled() == expected && g->SensorTabSheet->isEnabled() == expected &&
           g->ParametersTabSheet->isEnabled() == expected && g->tGlobalSetting->isEnabled() == expected;
  }
  // A substring match over every message shown since SetUp, for checks that need only part of a
  // longer text.
  bool Shown(const char* text) const {
    for (const QString& s : prompts::CurrentScript().shown)
      if (s.contains(text)) return true;
    return false;
  }

  TempEnv env;
};

// ---------------------------------------------------------------------------
// Device settings: loading
// ---------------------------------------------------------------------------

TEST_F(SettingsWindows, FirstStartWithoutSettingsFile) {
  // No settings file is written, so every control falls back to the default it is created with.
  TFGPS* g = CreateDeviceSettings();
  // Every port box shows its default: what the port gets when the
  // surveyor leaves it.
  const std::pair<QComboBox*, const char*> boxes[] = {
      {g->Port, "COM1"},  {g->BaudRate, "9600"}, {g->DataWidth, "8"},    {g->Delay, "5"},
      {g->NMEALog, "False"}, {g->EnableRTS, "True"}, {g->SPort, "COM1"}, {g->SStopBits, "1"},
      {g->SLogTime, "False"}, {g->SEnableDTR, "True"}};
  // The box's accessible name goes into the failure message, so a wrong default names its box.
  for (const auto& [box, text] : boxes) EXPECT_EQ(box->currentText(), text) << S(box->accessibleName());
  EXPECT_EQ(g->cSBESMessage->currentText(), "Quarix SMT");
  // The format is already the default of the default sentence type when the dialog opens.
  EXPECT_EQ(g->eSBESFormat->text(), "%*8s,%lf,%lf") << "the type's own default, from the start";
  EXPECT_TRUE(g->SensorEnabled->isChecked());
  EXPECT_TRUE(g->GyroEnabled->isChecked());
  EXPECT_EQ(g->edSMA->text(), "");
  EXPECT_EQ(g->edCM->text(), "");
  EXPECT_EQ(g->eLCCSP1->text(), "");
  EXPECT_TRUE(g->cbUseTMProjection->isChecked());
  EXPECT_FALSE(g->cbUseLCCProjection->isChecked());
  EXPECT_TRUE(g->cbUseDTP->isChecked());
  // The DTP box is ticked but disabled, so the user cannot untick it.
  EXPECT_FALSE(g->cbUseDTP->isEnabled());
  EXPECT_EQ(g->edGridSpacingX->text(), "100");
  EXPECT_EQ(g->edDepthLabelFontName->text(), "Arial");
  EXPECT_EQ(g->cbGridColor->Selected(), clSilver);
  EXPECT_EQ(g->cbEventLabelColor->Selected(), clRed);
  EXPECT_EQ(g->eScreenshotInterval->text(), "60");
  EXPECT_EQ(g->MemoGPS->toPlainText(), "NMEA POSITION DATA");
  EXPECT_EQ(g->MemoSensor->toPlainText(), "NMEA SENSOR DATA");
  EXPECT_EQ(g->PageControl1->currentWidget(), g->tGlobalSetting);
  // In Qt button text "&&" shows a single ampersand, so the button reads "SAVE & LOCK SETTINGS".
  EXPECT_EQ(g->LockStateCheck1->text(), "SAVE && LOCK SETTINGS");
  EXPECT_FALSE(g->LockStateCheck1->isChecked());
  EXPECT_TRUE(SettingsTabsEnabled(g, true));
  EXPECT_EQ(GridSpacingX, 100.0);
  EXPECT_EQ(DepthLabelFontSize, 12);
  EXPECT_EQ(EventLabelFontSize, 24);
  // Opening the dialog writes nothing. The file first appears when the lock box is ticked.
  EXPECT_FALSE(platform::FileExists(env.SettingsFile())) << "nothing is written until the user locks";
}

TEST_F(SettingsWindows, LoadingFillsEveryTab) {
  // Keys carry padding before "=" as the dialog writes them. The EVENT_LABEL FontSize of "abc" is
  // not a number, so that size keeps its default of 24, as checked further down.
  WriteSettings(
      "[GPS1 COMUNICATION SETTINGS]\r\nPort No        =COM3\r\nBaud Rate      =4800\r\n"
      "[SENSOR COMUNICATION SETTINGS]\r\nPort No         =COM4\r\nStop Bits      =2\r\n"
      "Sensor Enabled     =0\r\ncSBESMessage=NMEA DBT\r\neSBESFormat=%*6s,%lf,custom\r\n"
      "[GYRO]\r\nGyro Enabled     =0\r\n"
      "[GEODETIC_PARAMETERS]\r\nSemiMajorAxis=6378137\r\nName of Datum=ED50\r\neLCCFN=2000\r\n"
      "[GRID_SETTINGS]\r\nGridVisible=0\r\nAutoGrid=1\r\nGridSpacingX=250\r\nGridColor=255\r\n"
      "[DEPTH_LABEL_SETTINGS]\r\nFontName=Tahoma\r\nFontSize=9\r\n"
      "[EVENT_LABEL_SETTINGS]\r\nFontSize=abc\r\n"
      "[OVERLAY_SETTINGS]\r\nFontSize=30\r\nDepthColor=65280\r\n");
  TFGPS* g = CreateDeviceSettings();
  EXPECT_EQ(g->Port->currentText(), "COM3");
  EXPECT_EQ(g->BaudRate->currentText(), "4800");
  EXPECT_EQ(g->SPort->currentText(), "COM4");
  EXPECT_EQ(g->SStopBits->currentText(), "2");
  EXPECT_FALSE(g->SensorEnabled->isChecked());
  EXPECT_EQ(g->cSBESMessage->currentText(), "NMEA DBT");
  // The stored custom format survives because loading the sentence type does not reset the format
  // to the type's default.
  EXPECT_EQ(g->eSBESFormat->text(), "%*6s,%lf,custom") << "setting the type runs no handler";
  EXPECT_FALSE(g->GyroEnabled->isChecked());
  EXPECT_EQ(g->edSMA->text(), "6378137");
  EXPECT_EQ(g->edNameOfDatum->text(), "ED50");
  EXPECT_EQ(g->eLCCFN->text(), "2000");
  EXPECT_FALSE(g->cbGridVisible->isChecked());
  EXPECT_TRUE(g->cbAutoGrid->isChecked());
  // AutoGrid=1 disables both spacing edits, since the map then chooses its own spacing.
  EXPECT_FALSE(g->edGridSpacingX->isEnabled());
  EXPECT_FALSE(g->edGridSpacingY->isEnabled());
  // The stored number 255 comes back as clRed, as the GridColor global shows below.
  EXPECT_EQ(g->cbGridColor->Selected(), clRed);
  // The display globals follow the loaded controls.
  EXPECT_FALSE(GridVisible);
  EXPECT_TRUE(GridAutoSpacing);
  EXPECT_EQ(GridSpacingX, 250.0);
  EXPECT_EQ(GridColor, clRed);
  EXPECT_EQ(DepthLabelFontName, "Tahoma");
  EXPECT_EQ(DepthLabelFontSize, 9);
  EXPECT_EQ(EventLabelFontSize, 24);
  EXPECT_EQ(OverlayFontSize, 30);
  EXPECT_EQ(OverlayDepthColor, clLime);
}

// Each row stores the TM and LCC flags with cLambert1=1. Both set gives LCC alone, both clear
// gives TM alone, and a single set flag wins.
TEST_F(SettingsWindows, StoredProjectionFlagsLeaveExactlyOneSelected) {
  struct Row {
    const char* tm;
    const char* lcc;
    bool tmChecked, lccChecked;
  };
  const Row rows[] = {{"1", "1", false, true}, {"0", "0", true, false},
                      {"1", "0", true, false}, {"0", "1", false, true}};
  for (const Row& r : rows) {
    WriteSettings(std::string("[GEODETIC_PARAMETERS]\r\nUse Projection=") + r.tm +
                  "\r\ncbUseLCCProjection=" + r.lcc + "\r\ncLambert1=1\r\n");
    TFGPS* g = CreateDeviceSettings();
    EXPECT_EQ(g->cbUseTMProjection->isChecked(), r.tmChecked) << r.tm << r.lcc;
    EXPECT_EQ(g->cbUseLCCProjection->isChecked(), r.lccChecked) << r.tm << r.lcc;
    // The stored cLambert1=1 disables both standard parallel edits in every row.
    EXPECT_FALSE(g->eLCCSP1->isEnabled());
    EXPECT_FALSE(g->eLCCSP2->isEnabled());
    // The dialog is deleted inside the loop so each row builds a fresh one from the newly written
    // file. Nulling FGPS keeps TearDown from deleting it a second time.
    delete FGPS;
    FGPS = nullptr;
  }
}

// The two projection boxes act as a pair: unticking one ticks the other, and ticking one unticks
// the other.
TEST_F(SettingsWindows, ProjectionAndLambertBoxes) {
  TFGPS* g = CreateDeviceSettings();
  g->cbUseTMProjection->setChecked(false);
  EXPECT_TRUE(g->cbUseLCCProjection->isChecked());
  g->cbUseTMProjection->setChecked(true);
  EXPECT_FALSE(g->cbUseLCCProjection->isChecked());
  g->cbUseLCCProjection->setChecked(true);
  EXPECT_FALSE(g->cbUseTMProjection->isChecked());
  g->cbUseLCCProjection->setChecked(false);
  EXPECT_TRUE(g->cbUseTMProjection->isChecked());
  // Lambert 1 disables both standard parallels but leaves eLCCCP enabled. Unticking it enables the
  // parallels again.
  g->cLambert1->setChecked(true);
  EXPECT_FALSE(g->eLCCSP1->isEnabled());
  EXPECT_FALSE(g->eLCCSP2->isEnabled());
  EXPECT_TRUE(g->eLCCCP->isEnabled());
  g->cLambert1->setChecked(false);
  EXPECT_TRUE(g->eLCCSP1->isEnabled());
  EXPECT_TRUE(g->eLCCSP2->isEnabled());
}

// ---------------------------------------------------------------------------
// Device settings: saving and the lock
// ---------------------------------------------------------------------------

TEST_F(SettingsWindows, LockSavesLogsTheSummaryAndDisablesTheSettingsTabs) {
  TFGPS* g = CreateDeviceSettings();
  g->Port->setCurrentText("COM3");
  g->BaudRate->setCurrentText("4800");
  g->SPort->setCurrentText("COM4");
  g->SBaudRate->setCurrentText("9600");
  g->SensorEnabled->setChecked(false);
  g->edNameOfDatum->setText("ED50");
  g->edCM->setText("30");
  g->edSF->setText("0.9996");
  g->cbUseLCCProjection->setChecked(true);
  g->eLCCSP1->setText("40");
  g->edGridSpacingX->setText("250");
  g->eScreenshotInterval->setText("45");

  // Ticking the lock box saves every tab, writes the summary to the events log and then locks the
  // tabs.
  g->LockStateCheck1->setChecked(true);
  const std::string file = Settings();
  // Each listed piece must appear somewhere in the file. Sections are not checked for order, only
  // the lines inside each piece. GridColor holds the default colour's stored number, since the
  // grid colour was not changed.
  for (const char* line : {"[LOCK SETTINGS]\r\nLock Settings=1\r\n",
                           "[GPS1 COMUNICATION SETTINGS]\r\nPort No        =COM3\r\nBaud Rate      =4800\r\n",
                           "Port No         =COM4\r\n", "Sensor Enabled     =0\r\n",
                           "cSBESMessage=Quarix SMT\r\n", "[GYRO]\r\nGyro Enabled     =1\r\n",
                           "Name of Datum=ED50\r\n", "Use Projection=0\r\n", "cbUseLCCProjection=1\r\n",
                           "GridSpacingX=250\r\n", "GridColor=12632256\r\n", "[SCREENSHOT]\r\nInterval=45\r\n"})
    EXPECT_NE(file.find(line), std::string::npos) << line;
  // The hand-written "Settings Locked" key is read (see HandWrittenSettingsLockedKey) but the
  // dialog writes only "Lock Settings".
  EXPECT_EQ(file.find("Settings Locked"), std::string::npos) << "that key is never written";

  // Each summary line in the events log starts with "\r\n", the "Auto Event:" label, a tab, the
  // stamp and another tab.
  const std::string stamp = "\r\nAuto Event:\t2026-01-30 143512345\t";
  // The log holds only the summary, in this order: banner, GPS, sensor, datum, TM, LCC and the
  // closing rule. Fields the user left empty, such as RefLat, FE and FN, appear with nothing after
  // "=".
  EXPECT_EQ(EventsLog(), stamp + "=== SETTINGS SAVED ===" + stamp + "GPS: Port=COM3, Baud=4800" + stamp +
                             "Sensor: Port=COM4, Baud=9600, Enabled=No" + stamp + "Datum: ED50, DTP=Yes" +
                             stamp + "TM: CM=30, RefLat=, SF=0.9996, FE=, FN=" + stamp +
                             "LCC: Enabled, SP1=40, SP2=" + stamp + "======================");

  EXPECT_TRUE(SettingsTabsEnabled(g, false));
  // Locking leaves TabSheet1, BitBtn2 and the lock box itself enabled, so the user can still
  // unlock.
  EXPECT_TRUE(g->TabSheet1->isEnabled());
  EXPECT_TRUE(g->BitBtn2->isEnabled());
  EXPECT_TRUE(g->LockStateCheck1->isEnabled());

  // Unlocking writes the lock key alone.
  g->LockStateCheck1->setChecked(false);
  std::string expected = file;
  // 15 is the length of "Lock Settings=1". After unlocking, the file must equal the locked file
  // with only that value changed to 0.
  expected.replace(expected.find("Lock Settings=1"), 15, "Lock Settings=0");
  EXPECT_EQ(Settings(), expected);
  EXPECT_TRUE(SettingsTabsEnabled(g, true));
}

// The surveyor's decimal comma is the decimal point; a text that is no number
// is refused at the lock, never stored to read back as a default.
TEST_F(SettingsWindows, TypedNumbersAreTakenWithTheirDecimalCommaOrRefused) {
  TFGPS* g = CreateDeviceSettings();
  // The dialog is shown so the refused edit can take the focus, which focusWidget then reports.
  g->show();
  g->edGridSpacingX->setText("1,5");
  g->edDepthLabelSpacing->setText("2,5");
  g->edSF->setText("0,9996");
  g->edGridSpacingY->setText("abc");
  g->LockStateCheck1->setChecked(true);
  // The three comma values are accepted. Only the Y spacing is refused, with one message, and the
  // lock box goes back to unticked.
  ASSERT_EQ(prompts::CurrentScript().shown.size(), 1u);
  EXPECT_EQ(prompts::CurrentScript().shown[0], "Grid Spacing Y: \"abc\" is not a number.");
  EXPECT_FALSE(g->LockStateCheck1->isChecked());
  EXPECT_EQ(g->focusWidget(), g->edGridSpacingY);
  EXPECT_EQ(g->PageControl1->currentWidget(), g->tGlobalSetting);
  // After a refusal no grid spacing reaches the file, so nothing wrong can be read back later as a
  // default.
  EXPECT_EQ(Settings().find("GridSpacing"), std::string::npos);

  // An empty spacing is refused with its own message rather than being stored.
  g->edGridSpacingY->setText("");  // an empty spacing would be the default too
  g->LockStateCheck1->setChecked(true);
  ASSERT_EQ(prompts::CurrentScript().shown.size(), 2u);
  EXPECT_EQ(prompts::CurrentScript().shown[1], "Grid Spacing Y is empty.");

  g->edGridSpacingY->setText("2");
  g->LockStateCheck1->setChecked(true);
  // A successful lock adds no message, so the count stays at the two refusals.
  EXPECT_EQ(prompts::CurrentScript().shown.size(), 2u);
  EXPECT_TRUE(g->LockStateCheck1->isChecked());
  const std::string file = Settings();
  for (const char* line : {"GridSpacingX=1.5\r\n", "GridSpacingY=2\r\n", "LabelSpacing=2.5\r\n", "Scale_Factor=0.9996\r\n"})
    EXPECT_NE(file.find(line), std::string::npos) << line;
  // The accepted value is rewritten in the edit with a period, the same form the file and the
  // global get.
  EXPECT_EQ(g->edGridSpacingX->text(), "1.5");
  EXPECT_EQ(GridSpacingX, 1.5);
  EXPECT_EQ(DepthLabelSpacing, 2.5);
  EXPECT_NE(EventsLog().find("SF=0.9996"), std::string::npos);
}

TEST_F(SettingsWindows, StoredLockRewritesAtStartAndKeepsTheScreenshotInterval) {
  // A file that is already locked, naming one GPS port key without padding and a screenshot
  // interval.
  WriteSettings(
      "[LOCK SETTINGS]\r\nLock Settings=1\r\n"
      "[GPS1 COMUNICATION SETTINGS]\r\nPort No=COM5\r\n"
      "[SCREENSHOT]\r\nInterval=30\r\n");
  // A stored lock makes the constructor save again straight away: the box is ticked, the tabs are
  // disabled and the summary is logged.
  TFGPS* g = CreateDeviceSettings();
  EXPECT_TRUE(g->LockStateCheck1->isChecked());
  EXPECT_TRUE(SettingsTabsEnabled(g, false));
  EXPECT_EQ(g->eScreenshotInterval->text(), "30");
  const std::string file = Settings();
  EXPECT_NE(file.find("[SCREENSHOT]\r\nInterval=30\r\n"), std::string::npos) << file;
  // The unpadded key stays as it was because the existing key is replaced in place. Sections the
  // file lacked, such as GRID_SETTINGS, are added.
  EXPECT_NE(file.find("Port No=COM5\r\n"), std::string::npos) << "a key is replaced in place";
  EXPECT_NE(file.find("[GRID_SETTINGS]"), std::string::npos);
  EXPECT_NE(EventsLog().find("GPS: Port=COM5, Baud="), std::string::npos);
}

TEST_F(SettingsWindows, HandWrittenSettingsLockedKey) {
  // The hand-written key holds "true", which is not a number.
  WriteSettings("[LOCK SETTINGS]\r\nSettings Locked (true/false)=true\r\n");
  TFGPS* g = CreateDeviceSettings();
  // At construction this key disables the tabs but leaves the lock box unticked.
  EXPECT_TRUE(SettingsTabsEnabled(g, false));
  EXPECT_FALSE(g->LockStateCheck1->isChecked());
  // At a showing the text is not a number: the lock box keeps its state and
  // the "Global Setting" tab follows it.
  g->FormShow();
  EXPECT_FALSE(g->LockStateCheck1->isChecked());
  EXPECT_TRUE(g->tGlobalSetting->isEnabled());
  EXPECT_FALSE(g->GPSTabSheet->isEnabled());

  // A number locks at the showing, which saves like a click.
  WriteSettings("[LOCK SETTINGS]\r\nSettings Locked (true/false)=1\r\n");
  g->FormShow();
  EXPECT_TRUE(g->LockStateCheck1->isChecked());
  EXPECT_FALSE(g->tGlobalSetting->isEnabled());
  EXPECT_NE(Settings().find("Lock Settings=1"), std::string::npos);
}

// The lock box shows what was done: a save that could not be stored leaves
// it unticked, an unlock that could not be stored ticked.
TEST_F(SettingsWindows, SaveThatCannotBeWrittenReportsAndKeepsTheTabs) {
  // A folder at the settings file's path makes the write fail.
  ASSERT_TRUE(platform::MakeFolder(env.SettingsFile()));  // a folder where the file belongs
  TFGPS* g = CreateDeviceSettings();
  g->LockStateCheck1->setChecked(true);
  EXPECT_TRUE(Shown("Unable to write to"));
  EXPECT_FALSE(g->LockStateCheck1->isChecked());
  EXPECT_TRUE(SettingsTabsEnabled(g, true));
  // The events log stays empty, showing that the failed write stopped the save before any summary
  // line.
  EXPECT_EQ(EventsLog(), "") << "the save ended before the summary";
}

TEST_F(SettingsWindows, UnlockThatCannotBeWrittenStaysLocked) {
  TFGPS* g = CreateDeviceSettings();
  g->LockStateCheck1->setChecked(true);
  ASSERT_TRUE(SettingsTabsEnabled(g, false));
  // The file written by the lock is replaced by a folder, so the unlock's write of the lock key
  // fails.
  ASSERT_TRUE(QFile::remove(QString::fromStdString(env.SettingsFile())));
  ASSERT_TRUE(platform::MakeFolder(env.SettingsFile()));
  g->LockStateCheck1->setChecked(false);
  EXPECT_TRUE(Shown("Unable to write to"));
  // The failed unlock leaves the box ticked and the tabs disabled, matching what is actually
  // stored.
  EXPECT_TRUE(g->LockStateCheck1->isChecked());
  EXPECT_TRUE(SettingsTabsEnabled(g, false));
}

// ---------------------------------------------------------------------------
// Device settings: sentence type and monitors
// ---------------------------------------------------------------------------

TEST_F(SettingsWindows, SentenceTypeHandler) {
  // The main window is needed because the sentence type handler shows or hides fRealtime's
  // low-frequency depth frame.
  CreateMainWindow();
  TFGPS* g = CreateDeviceSettings();
  struct Row {
    const char* type;
    const char* format;
    bool lowFreqShown;
  };
  // Each known type maps to its default scanf-style format. Only the two types that read a
  // low-frequency value, XDR H/L and XDR LO, show the low-frequency frame.
  const Row rows[] = {
      {"Quarix XDR H/L", "%*8s,%lf,%*8s,%lf", true}, {"Quarix SMT", "%*8s,%lf,%lf", false},
      {"Quarix XDR LO", "%*8s,%*lf,%*8s,%lf", true}, {"NMEA DPT", "%*6s,%lf", false},
      {"NMEA DBT", "%*6s,%*lf,%*1s,%lf", false},    {"Quarix XDR HI", "%*8s,%lf", false},
      {"ODC HI", "%*42s,%lf", false},
  };
  for (const Row& r : rows) {
    g->cSBESMessage->setCurrentText(r.type);
    // setCurrentText alone does not run the handler here, so the test calls it directly.
    g->cSBESMessageChange();
    EXPECT_EQ(S(g->eSBESFormat->text()), r.format) << r.type;
    EXPECT_EQ(!fRealtime->DepthFrameLo->isHidden(), r.lowFreqShown) << r.type;
  }
  // XDR LO first shows the low-frequency frame, so the next step can check that OTHER leaves it as
  // it is.
  g->cSBESMessage->setCurrentText("Quarix XDR LO");
  g->cSBESMessageChange();
  g->cSBESMessage->setCurrentText("OTHER");
  g->cSBESMessageChange();
  // OTHER clears the format for the user to type one.
  EXPECT_EQ(g->eSBESFormat->text(), "");
  EXPECT_FALSE(fRealtime->DepthFrameLo->isHidden()) << "OTHER keeps the layout";
  g->eSBESFormat->setText("%lf");
  // Unknown texts leave a hand-typed format untouched. These include a known type in the wrong
  // letter case, a near match of OTHER and an empty text.
  for (const char* unknown : {"quarix smt", "Other", ""}) {
    g->cSBESMessage->setCurrentText(unknown);
    g->cSBESMessageChange();
    EXPECT_EQ(g->eSBESFormat->text(), "%lf") << unknown;
  }
  // Only another type than the one the format belongs to puts its default in.
  g->cSBESMessage->setCurrentText("OTHER");
  g->cSBESMessageChange();
  EXPECT_EQ(g->eSBESFormat->text(), "%lf") << "the same type again keeps the format";
}

// The monitor starts with its one heading line, so 99 appended lines make 100 blocks.
TEST_F(SettingsWindows, MonitorIsClearedPastOneHundredLinesAndWhenClosing) {
  TFGPS* g = CreateDeviceSettings();
  for (int i = 2; i <= 100; ++i) g->MemoGPS->appendPlainText(QString("$GPGGA,%1").arg(i));
  EXPECT_EQ(g->MemoGPS->document()->blockCount(), 100);
  g->MemoGPS->appendPlainText("$GPGGA,101");
  EXPECT_EQ(g->MemoGPS->toPlainText(), "");
  g->MemoGPS->appendPlainText("$GPGGA,102");
  EXPECT_EQ(g->MemoGPS->toPlainText(), "$GPGGA,102");

  bool canClose = false;
  // Closing is allowed and empties both monitors.
  g->FormCloseQuery(canClose);
  EXPECT_TRUE(canClose);
  EXPECT_EQ(g->MemoGPS->toPlainText(), "");
  EXPECT_EQ(g->MemoSensor->toPlainText(), "");
}

// ---------------------------------------------------------------------------
// Device settings and the main window
// ---------------------------------------------------------------------------

TEST_F(SettingsWindows, PortSettingsIntoTheSerialDevices) {
  CreateMainWindow();
  // Padding-free keys with non-default values for every GPS port setting. For the sensor, Delay is
  // empty and Log Time is missing, to test the defaults.
  WriteSettings(
      "[GPS1 COMUNICATION SETTINGS]\r\nPort No=COM7\r\nBaud Rate=19200\r\nData Width=7\r\n"
      "Stop Bits=1.5\r\nParity=Odd\r\nPriority=Idle\r\nDelay=100\r\nNMEA LOG=True\r\n"
      "Log Time=False\r\nEnable DTR=False\r\nEnable RTS=True\r\n"
      "[SENSOR COMUNICATION SETTINGS]\r\nPort No=COM2\r\nBaud Rate=4800\r\nData Width=8\r\n"
      "Stop Bits=2\r\nDelay=\r\nNMEA LOG=True\r\n");
  TFGPS* g = CreateDeviceSettings();
  // GPSSetClick copies the GPS tab into FNav->ZGPS1. Box texts become the device's numeric fields
  // as asserted: Data Width 7 gives 3, Stop Bits 1.5 gives 2, Priority Idle gives 3.
  g->GPSSetClick();
  const TQuarixSerialGPS* gps = FNav->ZGPS1;
  EXPECT_EQ(gps->Port, 7);
  EXPECT_EQ(gps->BaudRate, 19200);
  EXPECT_EQ(gps->DataWidth, 3);
  EXPECT_EQ(gps->StopBits, 2);
  EXPECT_EQ(gps->Parity, 0);
  EXPECT_EQ(gps->Priority, 3);
  EXPECT_EQ(gps->Delay, 100);
  EXPECT_TRUE(gps->NMEALog);
  EXPECT_FALSE(gps->LogTime);
  EXPECT_FALSE(gps->EnableDTR);
  EXPECT_TRUE(gps->EnableRTS);
  // The raw NMEA log goes into DayLogFolder under the GNSS file name; the sensor uses its own SBES
  // name.
  EXPECT_EQ(gps->LogFileName, DayLogFolder + "2026-01-30 QDM_GNSS_V3.log");

  // The empty Delay and the missing keys take their defaults, which the
  // dialog shows: the raw log is set as the surveyor asked.
  EXPECT_EQ(g->SDelay->currentText(), "5");
  EXPECT_EQ(g->SLogTime->currentText(), "False");
  g->SensorSetClick();
  const TQuarixSerialGPS* snd = FNav->ZSENSOR;
  EXPECT_EQ(snd->Port, 2);
  EXPECT_EQ(snd->BaudRate, 4800);
  // A sensor Data Width of 8 gives 4, and Stop Bits 2 gives 3. Compare the GPS mapping above.
  EXPECT_EQ(snd->DataWidth, 4);
  EXPECT_EQ(snd->StopBits, 3);
  EXPECT_EQ(snd->Delay, 5);
  EXPECT_TRUE(snd->NMEALog);
  EXPECT_FALSE(snd->LogTime);
  EXPECT_EQ(snd->LogFileName, DayLogFolder + "2026-01-30 QDM_SBES_V3.log");
  EXPECT_TRUE(prompts::CurrentScript().shown.empty()) << "no message";
}

// A box the surveyor leaves empty takes its default, which the dialog then
// shows; a box the port cannot take applies nothing of its tab, and says so.
TEST_F(SettingsWindows, EmptyPortBoxesTakeTheirDefaultsAndAnUnusableOneIsNamed) {
  CreateMainWindow();
  TFGPS* g = CreateDeviceSettings();
  TQuarixSerialGPS* gps = FNav->ZGPS1;
  g->Port->setCurrentText("COM5");
  g->NMEALog->setCurrentText("True");
  // Empty boxes are filled with their defaults by the set click, and those defaults are what the
  // device receives.
  for (QComboBox* box : {g->BaudRate, g->DataWidth, g->Delay, g->LogTime}) box->setCurrentText("");
  g->GPSSetClick();
  EXPECT_EQ(g->BaudRate->currentText(), "9600");
  EXPECT_EQ(g->DataWidth->currentText(), "8");
  EXPECT_EQ(g->Delay->currentText(), "5");
  EXPECT_EQ(g->LogTime->currentText(), "False");
  EXPECT_EQ(gps->Port, 5);
  EXPECT_EQ(gps->BaudRate, 9600);
  EXPECT_EQ(gps->DataWidth, 4);
  EXPECT_EQ(gps->Delay, 5);
  EXPECT_TRUE(gps->NMEALog);
  EXPECT_EQ(gps->LogFileName, DayLogFolder + "2026-01-30 QDM_GNSS_V3.log");
  EXPECT_TRUE(prompts::CurrentScript().shown.empty());

  struct Row {
    QComboBox* box;
    const char* text;
    const char* message;
  };
  // Each row puts one unusable text into one box. The message names the box and its text, and it
  // also goes into the events log.
  const Row rows[] = {
      {g->BaudRate, "fast", "The GPS port settings were not applied: \"Baud Rate\" holds \"fast\", which is not a "
                            "valid value."},
      {g->DataWidth, "9", "The GPS port settings were not applied: \"Data Width\" holds \"9\", which is not a valid "
                          "value."},
      {g->Delay, "ten", "The GPS port settings were not applied: \"Delay\" holds \"ten\", which is not a valid "
                        "value."},
      {g->NMEALog, "yes", "The GPS port settings were not applied: \"NMEA Log\" holds \"yes\", which is not a "
                          "valid value."},
  };
  for (const Row& r : rows) {
    // The box's text is restored after each row, so only one box is ever unusable at a time.
    const QString before = r.box->currentText();
    prompts::CurrentScript().shown.clear();
    // Port 7 is a marker: with COM9 typed, a refused tab must leave it at 7, which proves nothing
    // of the tab was applied.
    gps->Port = 7;
    r.box->setCurrentText(r.text);
    g->Port->setCurrentText("COM9");
    g->GPSSetClick();
    EXPECT_EQ(gps->Port, 7) << r.text << ": nothing of the tab is applied";
    ASSERT_EQ(prompts::CurrentScript().shown.size(), 1u) << r.text;
    EXPECT_EQ(S(prompts::CurrentScript().shown[0]), r.message);
    EXPECT_NE(EventsLog().find(r.message), std::string::npos) << r.text;
    r.box->setCurrentText(before);
  }
  prompts::CurrentScript().shown.clear();
  // The sensor tab follows the same rule, so an empty Delay becomes 5 on the box and on ZSENSOR.
  g->SDelay->setCurrentText("");
  g->SensorSetClick();
  EXPECT_EQ(g->SDelay->currentText(), "5");
  EXPECT_EQ(FNav->ZSENSOR->Delay, 5);
  EXPECT_EQ(FNav->ZSENSOR->LogFileName, DayLogFolder + "2026-01-30 QDM_SBES_V3.log");
  EXPECT_TRUE(prompts::CurrentScript().shown.empty());
}

// The lock saves what the ports get: empty boxes are saved with the
// defaults they show; a box the port cannot take is named and neither
// saved nor locked.
TEST_F(SettingsWindows, LockSavesDefaultsOfEmptyBoxesAndRefusesAnUnusableOne) {
  // A first-day file as the dialog stored it with empty boxes.
  WriteSettings(
      "[GPS1 COMUNICATION SETTINGS]\r\nPort No        =COM3\r\nBaud Rate      =4800\r\nData Width     =\r\n"
      "Delay          =\r\nNMEA LOG       =True\r\nLog Time       =\r\n"
      "[SENSOR COMUNICATION SETTINGS]\r\nPort No         =COM4\r\nBaud Rate      =9600\r\n"
      "NMEA LOG       =True\r\n");
  // Loading fills the empty stored boxes with their defaults, and missing keys such as the
  // sensor's Log Time do the same.
  TFGPS* g = CreateDeviceSettings();
  EXPECT_EQ(g->DataWidth->currentText(), "8");
  EXPECT_EQ(g->Delay->currentText(), "5");
  EXPECT_EQ(g->SLogTime->currentText(), "False");

  // An unusable sensor Delay refuses the whole lock. The box stays unticked, the tabs stay
  // enabled, the message names the box and its tab, the file is left as it was, and the dialog
  // switches to that tab.
  g->SDelay->setCurrentText("soon");
  g->LockStateCheck1->setChecked(true);
  EXPECT_FALSE(g->LockStateCheck1->isChecked());
  EXPECT_TRUE(SettingsTabsEnabled(g, true));
  const std::string refused = "The settings were not saved and locked: \"Delay\" of the tab \"Sensor (SBES) "
                              "Settings\" holds \"soon\", which is not a valid value.";
  ASSERT_EQ(prompts::CurrentScript().shown.size(), 1u);
  EXPECT_EQ(S(prompts::CurrentScript().shown[0]), refused);
  EXPECT_NE(EventsLog().find(refused), std::string::npos);
  EXPECT_EQ(Settings().find("[LOCK SETTINGS]"), std::string::npos);
  EXPECT_NE(Settings().find("Delay          =\r\n"), std::string::npos) << "nothing saved";
  EXPECT_EQ(g->PageControl1->currentWidget(), g->SensorTabSheet) << "the box's tab is shown";

  // The surveyor reads it in the interface language; the events log keeps English.
  Translation = new TQuarixTranslation();
  Translation->CurrentLanguage = "tr";
  Translation->Dictionary = {
      {"The settings were not saved and locked: \"%1\" of the tab \"%2\" holds \"%3\", which is not a valid value.",
       "Ayarlar kaydedilmedi ve kilitlenmedi: \"%2\" sekmesindeki \"%1\" kutusunda \"%3\" ge\xC3\xA7" "erli bir "
       "de\xC4\x9F" "er de\xC4\x9Fil."},
      {"Delay", "Gecikme"},
      {"Sensor (SBES) Settings", "Sens\xC3\xB6r (SBES) Ayarlar\xC4\xB1"}};
  prompts::CurrentScript().shown.clear();
  g->LockStateCheck1->setChecked(true);
  EXPECT_FALSE(g->LockStateCheck1->isChecked());
  ASSERT_EQ(prompts::CurrentScript().shown.size(), 1u);
  EXPECT_EQ(S(prompts::CurrentScript().shown[0]),
            "Ayarlar kaydedilmedi ve kilitlenmedi: \"Sens\xC3\xB6r (SBES) Ayarlar\xC4\xB1\" sekmesindeki "
            "\"Gecikme\" kutusunda \"soon\" ge\xC3\xA7" "erli bir de\xC4\x9F" "er de\xC4\x9Fil.");
  EXPECT_NE(EventsLog().find(refused), std::string::npos);
  // std::exchange deletes the translation and nulls the global, so later steps and tests run
  // untranslated.
  delete std::exchange(Translation, nullptr);

  // With the Delay empty again the lock goes through. Empty boxes are saved with the defaults they
  // show, keeping each key's padding.
  g->SDelay->setCurrentText("");
  g->LockStateCheck1->setChecked(true);
  EXPECT_TRUE(g->LockStateCheck1->isChecked());
  const std::string file = Settings();
  for (const char* line : {"Data Width     =8\r\n", "Delay          =5\r\n", "NMEA LOG       =True\r\n",
                           "Log Time       =False\r\n", "[LOCK SETTINGS]\r\nLock Settings=1\r\n"})
    EXPECT_NE(file.find(line), std::string::npos) << line;
  EXPECT_EQ(file.find("Delay          =\r\n"), std::string::npos);
}

TEST_F(SettingsWindows, GridGoesIntoTheMap) {
  CreateMainWindow();
  // A tiny X spacing and a non-numeric Y spacing test what the constructor passes to FNav->fcad.
  WriteSettings("[GRID_SETTINGS]\r\nGridVisible=1\r\nAutoGrid=0\r\nGridSpacingX=0.0001\r\n"
                "GridSpacingY=abc\r\nGridColor=255\r\n");
  TFGPS* g = CreateDeviceSettings();
  TQuarixCanvas* map = FNav->fcad;
  EXPECT_TRUE(map->GridVisible);
  EXPECT_EQ(map->GridSpacingX, 0.0001) << "a tiny spacing is passed on; the map bounds its grid";
  // The non-numeric Y spacing reaches the map as the default of 100.
  EXPECT_EQ(map->GridSpacingY, 100.0);
  EXPECT_EQ(map->GridColor, clRed);

  // Auto grid passes zero spacings to the map and disables the edits, while the GridSpacingX
  // global keeps its last value.
  g->cbAutoGrid->setChecked(true);
  EXPECT_EQ(map->GridSpacingX, 0.0);
  EXPECT_EQ(map->GridSpacingY, 0.0);
  EXPECT_FALSE(g->edGridSpacingX->isEnabled());
  EXPECT_EQ(GridSpacingX, 0.0001) << "the global keeps its value";
  g->edGridSpacingX->setText("abc");
  g->edGridSpacingY->setText("20");
  // Turning auto grid off reads the edits again: "abc" gives the default 100 and "20" gives 20.
  g->cbAutoGrid->setChecked(false);
  EXPECT_EQ(map->GridSpacingX, 100.0);
  EXPECT_EQ(map->GridSpacingY, 20.0);

  g->cbGridVisible->setChecked(false);
  EXPECT_FALSE(map->GridVisible);
  EXPECT_FALSE(GridVisible);
  // SetSelected does not run the colour handler, so the test calls cbGridColorChange itself.
  g->cbGridColor->SetSelected(clLime);
  g->cbGridColorChange();
  EXPECT_EQ(map->GridColor, clLime);
  EXPECT_EQ(GridColor, clLime);

  // A showing copies the globals back into the map.
  map->GridSpacingX = 7;
  map->GridVisible = true;
  g->FormShow();
  EXPECT_EQ(map->GridSpacingX, 0.0001);
  EXPECT_FALSE(map->GridVisible);
}

TEST_F(SettingsWindows, LabelAndOverlayHandlers) {
  TFGPS* g = CreateDeviceSettings();
  // The font size edits update their globals as the user types. A non-number gives the defaults,
  // 24 for event labels and 40 for the overlay.
  g->edEventLabelFontSize->setText("18");
  EXPECT_EQ(EventLabelFontSize, 18);
  g->edEventLabelFontSize->setText("big");
  EXPECT_EQ(EventLabelFontSize, 24);
  g->edOverlayFontSize->setText("x");
  EXPECT_EQ(OverlayFontSize, 40);
  g->edOverlayFontSize->setText("55");
  EXPECT_EQ(OverlayFontSize, 55);
  g->cbShowDepthLabels->setChecked(false);
  EXPECT_FALSE(ShowDepthLabels);
  g->cbOverlaySpeedColor->SetSelected(clTeal);
  g->cbOverlaySpeedColorChange();
  EXPECT_EQ(OverlaySpeedColor, clTeal);
  // A colour with a high byte set is passed to the global unchanged.
  g->cbEventLabelColor->SetSelected(0xFF00000F);
  g->cbEventLabelColorChange();
  EXPECT_EQ(EventLabelColor, 0xFF00000Fu);
  // Label spacing and font have no handler of their own.
  g->edDepthLabelFontSize->setText("20");
  EXPECT_EQ(DepthLabelFontSize, 12);
  g->ApplyDisplaySettings();
  EXPECT_EQ(DepthLabelFontSize, 20);
}

TEST_F(SettingsWindows, ScreenshotIntervalDrivesTheTimer) {
  CreateMainWindow();
  TFGPS* g = CreateDeviceSettings();
  QTimer* timer = FNav->tScreenshot;
  struct Row {
    const char* text;
    bool active;
    int interval;
  };
  // The interval is in seconds and the timer in milliseconds, so 30 gives 30000. Zero or a
  // negative value stops the timer. A non-number uses the 60-second default, giving 60000.
  const Row rows[] = {{"30", true, 30000}, {"0", false, 0}, {"abc", true, 60000}, {"-5", false, 0}, {"1", true, 1000}};
  for (const Row& r : rows) {
    g->eScreenshotInterval->setText(r.text);
    EXPECT_EQ(timer->isActive(), r.active) << r.text;
    if (r.active) {
      EXPECT_EQ(timer->interval(), r.interval) << r.text;
    }
  }
  timer->stop();
  // The handler acts only when the sender is the interval edit, so a call with another sender
  // leaves the stopped timer stopped.
  g->eScreenshotIntervalChange(g->edOverlayFontSize);  // another sender does nothing
  EXPECT_FALSE(timer->isActive());
}

TEST_F(SettingsWindows, MemoMouseHoldsTheEcho) {
  CreateMainWindow();
  TFGPS* g = CreateDeviceSettings();
  // Pressing the mouse on the GPS monitor pauses the echo so the text holds still, and releasing
  // it turns the echo back on.
  FNav->EchoToMonitor = true;
  g->MemoGPSMouseDown();
  EXPECT_FALSE(FNav->EchoToMonitor);
  g->MemoGPSMouseUp();
  EXPECT_TRUE(FNav->EchoToMonitor);
}

// ---------------------------------------------------------------------------
// Navigation settings
// ---------------------------------------------------------------------------

TEST_F(SettingsWindows, NavigationSettingsWithoutSettingsFile) {
  // Creating the window shows it, and with no settings file every field has its default.
  Navset = new TNavset(windowlinks::NavSettings());
  EXPECT_TRUE(Navset->isVisible());
  EXPECT_EQ(Navset->VesselWidth->text(), "3");
  EXPECT_EQ(Navset->TrackWidth->text(), "3");
  EXPECT_EQ(Navset->TrackDistance->text(), "20");
  EXPECT_EQ(Navset->edDepthAlert1->text(), "1");
  EXPECT_TRUE(Navset->cLineOrDot->isChecked());
  // Missing colour keys keep the boxes' colours of creation.
  EXPECT_EQ(Navset->VesselColor->Selected(), clNavy);
  EXPECT_EQ(Navset->fcadColor->Selected(), clWhite);
  EXPECT_EQ(Navset->ColorTracklines1->Selected(), clGreen);
  EXPECT_EQ(Navset->ColorTracklines0->Selected(), clYellow);
  EXPECT_EQ(Navset->eVesselUpdateRate->text(), "500");
}

TEST_F(SettingsWindows, NavigationSettingsCloseStoresAndShowLoads) {
  // Closing the window stores its fields and WindowState. The stored colours are the numbers of
  // the selected colour constants.
  Navset = new TNavset(windowlinks::NavSettings());
  Navset->VesselColor->SetSelected(clNavy);
  Navset->fcadColor->SetSelected(clWhite);
  Navset->TrackWidth->setText("5");
  Navset->TrackDistance->setText("35");
  Navset->cLineOrDot->setChecked(false);
  Navset->edDepthAlert1->setText("2.5");
  Navset->close();
  EXPECT_FALSE(Navset->isVisible());
  const std::string file = Settings();
  // The NAVIGATION_SETTINGS keys are written in this fixed order, so the whole block is matched as
  // one piece.
  EXPECT_NE(file.find("[NAVIGATION_SETTINGS]\r\nVesselWidth=3\r\nTrackWidth=5\r\nTrackDistance=35\r\n"
                      "VesselColor=8388608\r\nColorTracklines1=32768\r\nColorTracklines0=65535\r\n"
                      "BackgroundColor=16777215\r\ncLineOrDot=0\r\nedDepthAlert=2.5\r\n"),
            std::string::npos)
      << file;
  EXPECT_NE(file.find("[Navset]\r\nWindowState=0\r\n"), std::string::npos);

  // Edits made after closing are dropped: showing the window loads the stored values again.
  Navset->TrackWidth->setText("9");
  Navset->VesselColor->SetSelected(clRed);
  Navset->show();
  EXPECT_EQ(Navset->TrackWidth->text(), "5");
  EXPECT_EQ(Navset->VesselColor->Selected(), clNavy);
  EXPECT_FALSE(Navset->cLineOrDot->isChecked());
}

TEST_F(SettingsWindows, NavigationSettingsEditsRefillWhenCleared) {
  Navset = new TNavset(windowlinks::NavSettings());
  // Clearing an edit refills it with its lowest value at once: 2 for the widths, 1 for the
  // distance and 0 for the depth alert.
  Navset->VesselWidth->setText("");
  EXPECT_EQ(Navset->VesselWidth->text(), "2");
  Navset->TrackWidth->setText("");
  EXPECT_EQ(Navset->TrackWidth->text(), "2");
  Navset->TrackDistance->setText("");
  EXPECT_EQ(Navset->TrackDistance->text(), "1");
  Navset->edDepthAlert1->setText("");
  EXPECT_EQ(Navset->edDepthAlert1->text(), "0");

  // The width and distance edits take digits only.
  for (QLineEdit* edit : {Navset->VesselWidth, Navset->TrackWidth, Navset->TrackDistance}) {
    for (const char* text : {"1a", "-1", "2.5"}) {
      QString s = text;
      int pos = 0;
      EXPECT_EQ(edit->validator()->validate(s, pos), QValidator::Invalid) << text;
    }
  }
  // A three-digit width is refused as well.
  QString tooLong = "123";
  int pos = 0;
  EXPECT_EQ(Navset->TrackWidth->validator()->validate(tooLong, pos), QValidator::Invalid);
}

// The depth alert as typed: a decimal comma is taken and shown with the
// period; a text that is no number is refused with a message when the edit
// is left, never kept in silence.
TEST_F(SettingsWindows, NavigationSettingsDepthAlertIsTakenOrRefused) {
  // Each case gives the typed text, the edit's text afterwards and the expected message, which is
  // empty when the value is taken.
  Navset = new TNavset(windowlinks::NavSettings());
  struct Case {
    const char* typed;
    const char* shown;    // the edit's text afterwards
    const char* refusal;  // the message; empty when taken
  } cases[] = {
      {"0,5", "0.5", ""},
      {" 2.5 ", "2.5", ""},
      {"abc", "abc", "Shallow Water: \"abc\" is not a number."},
      {"1.510,5", "1.510,5", "Shallow Water: \"1.510,5\" is not a number."},
  };
  for (const Case& c : cases) {
    prompts::CurrentScript().shown.clear();
    Navset->edDepthAlert1->setText(c.typed);
    // setText does not emit editingFinished, so the test emits it to act as the user leaving the
    // edit.
    emit Navset->edDepthAlert1->editingFinished();
    EXPECT_EQ(Navset->edDepthAlert1->text(), c.shown) << c.typed;
    // A non-empty refusal string means a message is expected. "1.510,5" is refused because it
    // mixes both separators.
    if (*c.refusal) {
      ASSERT_EQ(prompts::CurrentScript().shown.size(), 1u) << c.typed;
      EXPECT_EQ(prompts::CurrentScript().shown[0], c.refusal);
    } else {
      EXPECT_TRUE(prompts::CurrentScript().shown.empty()) << c.typed;
    }
  }
}

TEST_F(SettingsWindows, NavigationSettingsIgnoreStoredWidthsTheEditsWouldReject) {
  // A stored width the validator would refuse is skipped without a message, so TrackWidth keeps
  // its default of 3.
  WriteSettings("[NAVIGATION_SETTINGS]\r\nTrackWidth=ab\r\nVesselWidth=4\r\n");
  Navset = new TNavset(windowlinks::NavSettings());
  EXPECT_EQ(Navset->TrackWidth->text(), "3");
  EXPECT_EQ(Navset->VesselWidth->text(), "4");
  EXPECT_TRUE(prompts::CurrentScript().shown.empty());
}

TEST_F(SettingsWindows, NavigationSettingsOnTheMap) {
  CreateMainWindow();
  TQuarixCanvas* map = FNav->fcad;
  // The layers are opened before the window is created, so the widths loaded at construction have
  // layers to reach.
  const int vessel = map->LayerOpen("~~Quarix Vessel");
  const int fix = map->LayerOpen("track_fix");
  const int flt = map->LayerOpen("track_float");
  const int nofix = map->LayerOpen("track_nofix");
  WriteSettings("[NAVIGATION_SETTINGS]\r\nVesselWidth=6\r\nTrackWidth=4\r\nBackgroundColor=255\r\n"
                "VesselColor=65280\r\n");
  // The background and vessel pen are taken before loading, to prove that loading the colour boxes
  // leaves the map alone.
  const TColor back = map->BackColor;
  const TColor vesselPen = map->GetLayerPenFg(vessel);
  Navset = new TNavset(windowlinks::NavSettings());
  EXPECT_EQ(map->GetLayerPenWidth(vessel), 6) << "loaded widths reach the layers";
  for (int layer : {fix, flt, nofix}) EXPECT_EQ(map->GetLayerPenWidth(layer), 4);
  EXPECT_EQ(map->BackColor, back) << "loading a colour box runs no handler";
  EXPECT_EQ(map->GetLayerPenFg(vessel), vesselPen);

  // The refilled width of 2 reaches all three track layers.
  Navset->TrackWidth->setText("");
  for (int layer : {fix, flt, nofix}) EXPECT_EQ(map->GetLayerPenWidth(layer), 2);
  // SetSelected does not run the colour handler, so the test calls it. The handlers set the map
  // background and the vessel pen.
  Navset->fcadColor->SetSelected(clAqua);
  Navset->fcadColorChange();
  EXPECT_EQ(map->BackColor, clAqua);
  Navset->VesselColor->SetSelected(clFuchsia);
  Navset->VesselColorChange();
  EXPECT_EQ(map->GetLayerPenFg(vessel), clFuchsia);

  // The map timer's interval.
  struct Row {
    const char* text;
    int interval;
  };
  // An empty rate gives the default of 500 ms, rates below 50 are raised to 50, and larger rates
  // are used as typed.
  for (const Row& r : {Row{"", 500}, Row{"20", 50}, Row{"7000", 7000}, Row{"50", 50}}) {
    Navset->eVesselUpdateRate->setText(r.text);
    EXPECT_EQ(FNav->tMap->interval(), r.interval) << r.text;
  }
  // A non-numeric rate leaves the timer's interval unchanged and shows an error naming the text.
  Navset->eVesselUpdateRate->setText("abc");
  EXPECT_EQ(FNav->tMap->interval(), 50) << "the interval stays";
  EXPECT_TRUE(Shown("'abc' is not a valid integer value"));
}

}  // namespace
