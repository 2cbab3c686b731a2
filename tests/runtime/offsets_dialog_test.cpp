/*
 * Drives the TOffsets dialog through its handlers. Fill() types a valid set, BitBtn1Click is the
 * accepting press, BitBtn3Click cancels, TideHtExit and mouse clicks leave an edit, and
 * Timer1Timer updates the clock. Results come from the messages recorded by the prompts script,
 * the day's offsets log, the settings file, focus and visibility. The fixture sets the global
 * Offsets and clears it and the global Translation afterwards, so each test starts in English.
 * OffsetsWithMainWindow runs the press inside the whole window to see the map saved and the survey
 * started.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <QTimeZone>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <memory>

#include "app/helpers.h"
#include "app/settingsfile.h"
#include "planning/USoundVelocity.h"
#include "platform/clock.h"
#include "platform/prompts.h"
#include "program/windowlinks.h"
#include "runtime/Bathymetry.h"
#include "tests/runtime/formsfixture.h"
#include "tests/support/inzone.h"
#include "tests/support/tempenv.h"
#include "ui/QuarixTranslation.h"

namespace {

// The block one accepted press appends to the day's log, for Fill()'s values at the fixed clock,
// with CRLF line ends.
const char* const kEnglishReport =
    "\r\n\r\nQuarix Depthmark - offsets essential for post processing"
    "\r\nTime..............................\t=2026-01-30 143512345 UTC"
    "\r\nSurvey Location...................\t=Golden Horn"
    "\r\nSurvey Boat.......................\t=Marti"
    "\r\nTransducer Draft (A)..............\t=0.50"
    "\r\nTransducer - Antenna Offset (B)...\t=2.00"
    "\r\nAntenna Height Above Water (C)....\t=1.50"
    "\r\nSound Velocity....................\t=1480"
    "\r\nTide Height.......................\t=1.00"
    "\r\nSurveyor..........................\t=Ayse";

class OffsetsDialog : public ::testing::Test {
 protected:
  // The global Offsets points at this dialog so code that reaches the dialog through it, such as
  // the main window, finds the one under test.
  void SetUp() override {
    dialog = std::make_unique<TOffsets>();
    Offsets = dialog.get();
  }
  // TearDown runs before the fixture's members are destroyed, so Offsets is cleared while the
  // dialog still exists. Translation is deleted and nulled so a language set by one test does not
  // carry into the next.
  void TearDown() override {
    Offsets = nullptr;
    delete Translation;
    Translation = nullptr;
  }
  // Valid entries: A + C equals B, SV is inside its band and every text field is filled, so any
  // failure comes from the single change a test makes.
  void Fill() {
    dialog->OffsetA->setText("0.50");
    dialog->OffsetB->setText("2.00");
    dialog->OffsetC->setText("1.50");
    dialog->SV->setText("1480");
    dialog->TideHt->setText("1.00");
    dialog->Location->setText("Golden Horn");
    dialog->SurveyBoat->setText("Marti");
    dialog->Surveyor->setText("Ayse");
  }
  std::string Report() const { return env.ReadFile(DayLogFolder + "2026-01-30 Offsets.log"); }
  // Messages the dialog shows are recorded here instead of on screen; tests clear or count them.
  std::vector<QString>& Shown() { return prompts::CurrentScript().shown; }

  TempEnv env;
  std::unique_ptr<TOffsets> dialog;
};

TEST_F(OffsetsDialog, AcceptedPressWritesReportAndSettings) {
  dialog->show();
  Fill();
  // The clock edit already shows the fixed time once the dialog is shown, before any timer tick.
  EXPECT_EQ(dialog->time->text(), "2026-01-30 143512345");
  dialog->BitBtn1Click();
  EXPECT_TRUE(Shown().empty());
  // No prompt and a full report together show the press passed every check; the dialog then hides.
  EXPECT_EQ(Report(), kEnglishReport);
  EXPECT_FALSE(dialog->isVisible());
  const std::string ini = env.ReadFile(env.SettingsFile());
  EXPECT_NE(ini.find("[ECHOSOUNDER_OFFSETS]\r\nOffset A     =0.50\r\nOffset B     =2.00\r\n"), std::string::npos);
  EXPECT_NE(ini.find("Time         =2026-01-30 143512345\r\n"), std::string::npos);
  EXPECT_NE(ini.find("SurveyLocation=Golden Horn\r\n"), std::string::npos);

  // A second accepted press appends a second report.
  dialog->show();
  // show reloads the edits from the settings just written, so a second press without Fill() writes
  // an identical block.
  EXPECT_EQ(dialog->OffsetA->text(), "0.50");  // reloaded on show
  dialog->BitBtn1Click();
  EXPECT_EQ(Report(), std::string(kEnglishReport) + kEnglishReport);
}

// A surveyor's decimal commas: the press takes them, and the report, the
// settings file and the edits hold the period.
TEST_F(OffsetsDialog, DecimalCommasAreStoredWithThePeriod) {
  dialog->show();
  Fill();
  // The press accepts these commas and writes periods in the report, in the settings and back into
  // the edit.
  dialog->OffsetA->setText("0,50");
  dialog->OffsetB->setText("2,00");
  dialog->OffsetC->setText("1,50");
  dialog->TideHt->setText("1,00");
  dialog->BitBtn1Click();
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(Report(), kEnglishReport);
  EXPECT_NE(env.ReadFile(env.SettingsFile()).find("Offset A     =0.50\r\nOffset B     =2.00\r\nOffset C     =1.50\r\n"),
            std::string::npos);
  EXPECT_EQ(dialog->OffsetA->text(), "0.50");
}

TEST_F(OffsetsDialog, ShowReloadsTheLastAcceptedValues) {
  IniFile ini;
  // The padded key the dialog uses is written directly; a key spelled without the padding would
  // not match.
  ini.WriteString("ECHOSOUNDER_OFFSETS", "Offset A     ", "0.75");
  ini.WriteString("ECHOSOUNDER_OFFSETS", "SurveyLocation", "Bay");
  // Text typed before show does not survive: OffsetB has no stored key and comes back empty.
  dialog->OffsetA->setText("9");
  dialog->OffsetB->setText("cancelled");
  dialog->show();
  EXPECT_EQ(dialog->OffsetA->text(), "0.75");
  EXPECT_EQ(dialog->OffsetB->text(), "");
  EXPECT_EQ(dialog->Location->text(), "Bay");
}

TEST_F(OffsetsDialog, FailedCheckStopsWithMessageAndFocus) {
  struct Row {
    const char* language;
    void (*change)(TOffsets&);
    const char* message;
    // Pointer to the edit member that must hold focus after the failure; it is read through the
    // dialog at the end of each row.
    QLineEdit* TOffsets::*focus;
  };
  const std::vector<Row> rows = {
      {"en", [](TOffsets& d) { d.OffsetA->setText(""); }, "Failed! Recheck offset A", &TOffsets::OffsetA},
      {"tr", [](TOffsets& d) { d.Surveyor->setText(""); }, "Başarısız! Öçen kişinin adı boş olamaz", &TOffsets::Surveyor},
      {"en", [](TOffsets& d) { d.OffsetC->setText("1.53"); },
       "Measurements contains error: A + C must be close enough to B.", &TOffsets::OffsetA},
      {"tr", [](TOffsets& d) { d.SV->setText("1700.1"); }, "SV/SE değerinde hata var", &TOffsets::SV},
  };
  // Created once and switched per row, so one dialog gives each row's message in that row's
  // language.
  Translation = new TQuarixTranslation();
  for (const Row& r : rows) {
    Translation->CurrentLanguage = r.language;
    // Each row reshows and refills the dialog, then clears the recorded messages so exactly one is
    // expected from the press.
    dialog->show();
    Fill();
    r.change(*dialog);
    Shown().clear();
    dialog->BitBtn1Click();
    ASSERT_EQ(Shown().size(), 1u) << r.message;
    EXPECT_EQ(Shown()[0].toStdString(), r.message);
    // The geometry failure gives focus to A even though C was the field changed.
    EXPECT_EQ(dialog->focusWidget(), (*dialog).*r.focus) << r.message;
    EXPECT_TRUE(dialog->isVisible());
  }
  // Nothing written, but the day folders were made.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(DayLogFolder + "2026-01-30 Offsets.log")));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(DayLogFolder)));
  EXPECT_EQ(env.ReadFile(env.SettingsFile()).find("ECHOSOUNDER_OFFSETS"), std::string::npos);
}

TEST_F(OffsetsDialog, TurkishReportAndClockMessage) {
  Translation = new TQuarixTranslation();
  Translation->CurrentLanguage = "tr";
  dialog->show();
  Fill();
  // A clock text with colons brings the time-format warning once, yet the press still writes the
  // report with that text as its time.
  dialog->time->setText("2026-01-30 14:35:12");
  dialog->BitBtn1Click();
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].toStdString(),
            "Tarih ve saat formatı gereksinimleri karşılamıyor. Bilgisayar tarih ve zaman formatının YYYY-DD-MM "
            "HHmmssfff olduguna emin olunuz.");
  EXPECT_EQ(Report(),
            "\r\n\r\nQuarix Depthmark - veri işleme için gerekli değerler"
            "\r\nZaman.......................................\t=2026-01-30 14:35:12 UTC"
            "\r\nYer.........................................\t=Golden Horn"
            "\r\nÖlçme botu..................................\t=Marti"
            "\r\nTransduser su kesimi (A)....................\t=0.50"
            "\r\nTransduser ile GPS anteni arası mesafe (B)..\t=2.00"
            "\r\nSudan antene olan mesafe (C)................\t=1.50"
            "\r\nSes hızı....................................\t=1480"
            "\r\nSu kotu.....................................\t=1.00"
            "\r\nÖlçen.......................................\t=Ayse");
}

TEST_F(OffsetsDialog, ProfileInUseShowsInReportButSettingsKeepTheNumber) {
  // Creating the profile window with a column of values and ticking its use box disables the SV
  // edit and changes the bSVP caption, even before the dialog is shown.
  fSVP = new TfSVP(windowlinks::SoundVelocity());
  fSVP->mSVPColumn->setPlainText("1500.00\n1499.00");
  fSVP->cUseSVP->setChecked(true);
  EXPECT_FALSE(dialog->SV->isEnabled());
  EXPECT_EQ(dialog->bSVP->text(), "SVP Profile Used");
  dialog->show();
  Fill();
  dialog->BitBtn1Click();
  // The report names the profile while the settings still store the typed number.
  EXPECT_NE(Report().find("Sound Velocity....................\t=Sound velocity profile used\r\n"), std::string::npos);
  EXPECT_NE(env.ReadFile(env.SettingsFile()).find("SV           =1480\r\n"), std::string::npos);
  // fSVP is a global; deleting and nulling it keeps later tests from seeing a profile in use.
  delete fSVP;
  fSVP = nullptr;
}

TEST_F(OffsetsDialog, LeadingNumberEndsWithConversionError) {
  dialog->show();
  Fill();
  // Trailing letters pass the field check but fail the strict conversion; its message ends the
  // press and the dialog stays open.
  dialog->OffsetB->setText("2.00m");
  dialog->BitBtn1Click();
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].toStdString(), "'2.00m' is not a valid floating point value");
  EXPECT_TRUE(dialog->isVisible());
}

// A first start shows the dialog with empty edits: the user can click from
// edit to edit and cancel; a text that is not a number is still refused when
// leaving for another edit, but not when leaving for Cancel.
TEST_F(OffsetsDialog, FirstStartCanBeCancelled) {
  dialog->show();
  dialog->activateWindow();
  // The window must be active for setFocus and the clicks to produce the focus changes that run
  // the exit checks.
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  for (QLineEdit* e : {dialog->OffsetA, dialog->OffsetB, dialog->OffsetC, dialog->SV, dialog->TideHt})
    ASSERT_TRUE(e->text().isEmpty());
  dialog->OffsetA->setFocus();
  // Leaving an empty A for another edit is allowed, so a first start with nothing stored can move
  // between edits.
  QTest::mouseClick(dialog->SV, Qt::LeftButton);
  EXPECT_EQ(QApplication::focusWidget(), dialog->SV);
  QTest::mouseClick(dialog->BitBtn3, Qt::LeftButton);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_TRUE(Shown().empty());

  dialog->show();
  dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  dialog->OffsetA->setFocus();
  dialog->OffsetA->setText("abc");
  // Leaving A with text that is not a number shows the conversion message and returns focus to A.
  QTest::mouseClick(dialog->SV, Qt::LeftButton);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].toStdString(), "'abc' is not a valid floating point value");
  EXPECT_EQ(QApplication::focusWidget(), dialog->OffsetA);
  // Clicking Cancel still closes the dialog with the bad text in A and adds no second message.
  QTest::mouseClick(dialog->BitBtn3, Qt::LeftButton);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(Shown().size(), 1u);
}

TEST_F(OffsetsDialog, ExitChecksClockAndHeight) {
  dialog->show();
  // The decimal comma is taken and shown as the period that is stored.
  dialog->TideHt->setText("1,5");
  // TideHtExit accepts a decimal comma and rewrites the edit with the period.
  dialog->TideHtExit();
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(dialog->TideHt->text(), "1.5");
  dialog->TideHt->setText("1.000,5");
  dialog->TideHtExit();
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].toStdString(), "'1.000,5' is not a valid floating point value");
  EXPECT_EQ(dialog->focusWidget(), dialog->TideHt);
  // In the current language.
  Translation = new TQuarixTranslation();
  Translation->CurrentLanguage = "tr";
  // The same bad text is run again after switching the language; the message follows the current
  // Translation.
  dialog->TideHtExit();
  ASSERT_EQ(Shown().size(), 2u);
  EXPECT_EQ(Shown()[1].toStdString(), "'1.000,5' geçerli bir ondalık sayı değil");
  dialog->TideHt->setText("1.5");
  dialog->TideHtExit();
  EXPECT_EQ(Shown().size(), 2u);

  // Milliseconds are zero-padded to three digits: 13 s and 7 ms appear as 13007 in the clock text.
  env.SetNow(QDateTime(QDate(2026, 1, 30), QTime(14, 35, 13, 7)));
  EXPECT_TRUE(dialog->Timer1->isActive());
  EXPECT_EQ(dialog->Timer1->interval(), 1000);
  // The dialog starts the timer with a one-second interval; its handler is called directly here
  // instead of waiting.
  dialog->Timer1Timer();
  EXPECT_EQ(dialog->time->text(), "2026-01-30 143513007");

  dialog->FormDblClick();
  EXPECT_EQ(dialog->height(), 410);

  // Cancel stores no offsets but saves the window placement under its own Offsets section.
  dialog->BitBtn3Click();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(env.ReadFile(env.SettingsFile()).find("ECHOSOUNDER_OFFSETS"), std::string::npos);
  EXPECT_NE(env.ReadFile(env.SettingsFile()).find("[Offsets]"), std::string::npos);  // placement saved
}

// With the whole window set: the press saves the map first, starts the
// survey through the main window's Realtime button and never stops it.
class OffsetsWithMainWindow : public FormsTest {};

TEST_F(OffsetsWithMainWindow, RealtimePressSavesTheMapAndStartsTheSurvey) {
  Start();
  FGPS->Port->setCurrentText("COM200");
  FGPS->SensorEnabled->setChecked(false);
  Offsets->show();
  Offsets->OffsetA->setText("");
  Offsets->BitBtn1Click();  // stops at the first check, after saving the map
  EXPECT_EQ(RealtimeActive, 0);
  // The map is saved before the first check, so even a failing press leaves an auto-save in the
  // events log while the survey stays off.
  EXPECT_NE(EventsLog().find("\tAuto-saved: "), std::string::npos);

  Offsets->OffsetA->setText("0.50");
  Offsets->OffsetB->setText("2.00");
  Offsets->OffsetC->setText("1.50");
  Offsets->SV->setText("1480");
  Offsets->TideHt->setText("1.00");
  Offsets->Location->setText("Bay");
  Offsets->SurveyBoat->setText("Boat");
  Offsets->Surveyor->setText("Me");
  Offsets->BitBtn1Click();
  // RealtimeActive and the checked Realtime button show the survey was started through the main
  // window.
  EXPECT_EQ(RealtimeActive, 1);
  EXPECT_TRUE(FNav->Realtime->isChecked());
  EXPECT_FALSE(Offsets->isVisible());
  std::string log = EventsLog();
  // The last auto-save line comes before the start line, so the map is saved before the survey
  // starts.
  EXPECT_LT(log.rfind("\tAuto-saved: "), log.find("\tRealtime STARTED"));

  // Pressed again while the survey runs: a new report, the survey goes on.
  Offsets->show();
  // A second press while the survey runs must not stop it. The report gains a second block, seen
  // as two different positions of the surveyor line.
  Offsets->BitBtn1Click();
  EXPECT_EQ(RealtimeActive, 1);
  log = EventsLog();
  EXPECT_EQ(log.find("\tRealtime STOPPED"), std::string::npos);
  const std::string report = env.ReadFile(DayLogFolder + "2026-01-30 Offsets.log");
  EXPECT_NE(report.find("Surveyor..........................\t=Me"), report.rfind("Surveyor..........................\t=Me"));
}

// A first day with the profile in use: no single SV was ever stored and its
// edit is disabled, so the press starts the survey without one, the report
// names the profile and the survey reports no bad SV.
TEST_F(OffsetsWithMainWindow, ProfileInUseWithoutSingleSVStartsTheSurvey) {
  Start();
  FGPS->Port->setCurrentText("COM200");
  FGPS->SensorEnabled->setChecked(false);
  fSVP->mSVPColumn->setPlainText("1500.00\n1500.40");
  fSVP->cUseSVP->setChecked(true);
  // With the profile in use from the start, the SV edit is disabled and stays empty because no SV
  // was ever stored.
  ASSERT_FALSE(Offsets->SV->isEnabled());
  Offsets->show();
  ASSERT_EQ(Offsets->SV->text(), "");
  Offsets->OffsetA->setText("0.50");
  Offsets->OffsetB->setText("2.00");
  Offsets->OffsetC->setText("1.50");
  Offsets->TideHt->setText("1.00");
  Offsets->Location->setText("Bay");
  Offsets->SurveyBoat->setText("Boat");
  Offsets->Surveyor->setText("Me");
  Offsets->BitBtn1Click();
  // No prompt at all: the press raises no message about the missing SV.
  EXPECT_TRUE(prompts::CurrentScript().shown.empty());
  EXPECT_EQ(RealtimeActive, 1);
  EXPECT_TRUE(FNav->Realtime->isChecked());
  const std::string report = env.ReadFile(DayLogFolder + "2026-01-30 Offsets.log");
  EXPECT_NE(report.find("Sound Velocity....................\t=Sound velocity profile used"), std::string::npos);
}

}  // namespace

// The clock captioned "Date and Time (UTC)" shows UTC whatever the PC's zone
// (14 h ahead of it on Kiritimati, where the local date is already the next
// day; 3 h 30 min behind in St. John's in winter), and the report says which
// clock its time is of.
TEST_F(OffsetsDialog, TheClockShowsUtcWhateverThePcsZone) {
  struct Row {
    // The zone's name and its offset from UTC on the test day, in seconds.
    const char* zone;
    int offset;  // s, as the zone has it on the day
  };
  // The UTC instant the clock must display; the 250 ms checks the millisecond digits.
  const QDateTime utc(QDate(2026, 1, 30), QTime(12, 0, 0, 250), Qt::UTC);
  for (const Row& row : {Row{"Pacific/Kiritimati", 14 * 3600}, Row{"America/St_Johns", -(3 * 3600 + 1800)},
                         Row{"UTC", 0}}) {
    SCOPED_TRACE(row.zone);
    InZone zone(row.zone);
    const QDateTime local = utc.toLocalTime();
    ASSERT_EQ(local.offsetFromUtc(), row.offset);  // the zone is in force
    // The fake clock is given the local time, and the edit must still show UTC. In Kiritimati,
    // local 02:00 of the next day still shows 12:00:00.250 of this day.
    env.SetNow(local);
    dialog->Timer1Timer();
    EXPECT_EQ(dialog->time->text(), "2026-01-30 120000250");

    // The real clock against the system's UTC.
    platform::SetNowSource({});
    dialog->Timer1Timer();
    QDateTime shown = QDateTime::fromString(dialog->time->text(), "yyyy-MM-dd HHmmsszzz");
    shown.setTimeZone(QTimeZone::utc());
    EXPECT_LE(std::abs(shown.secsTo(QDateTime::currentDateTimeUtc())), 5) << dialog->time->text().toStdString();
    platform::SetNowSource([this] { return env.Now(); });
  }
  // Back at the fixed UTC instant, an accepted press writes that time to the report followed by
  // UTC.
  env.SetNow(utc.toLocalTime());
  dialog->Timer1Timer();
  Fill();
  dialog->BitBtn1Click();
  EXPECT_NE(Report().find("\r\nTime..............................\t=2026-01-30 120000250 UTC\r\n"), std::string::npos);
}
