// The sound-velocity window: start state from files and settings, the
// reduction through its buttons, Save & Close, and the profile graph hand-over.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <cerrno>
#include <functional>
#include <memory>
#include <stdexcept>

#include "app/helpers.h"
#include "app/settingsfile.h"
#include "app/textfile.h"
#include "planning/USoundVelocity.h"
#include "planning/svplists.h"
#include "planning/uSVPGraph.h"
#include "platform/errortext.h"
#include "platform/prompts.h"
#include "tests/support/tempenv.h"
#include "ui/QuarixTranslation.h"

using Lines = std::vector<std::string>;

// SetUp makes the day folders before each test. The window is built only by Create, after a test
// has written its list files and settings, since the constructor reads both. fSVP, fSVPGraph and
// Translation are not fixture members, so the lambdas below use them without capturing. TearDown
// deletes each and sets it to null, so no test meets a window or language left by another.
class SvpWindow : public ::testing::Test {
 protected:
  void SetUp() override { MakeDayFolders(); }
  void TearDown() override {
    delete fSVP;
    fSVP = nullptr;
    delete fSVPGraph;
    fSVPGraph = nullptr;
    delete Translation;
    Translation = nullptr;
  }
  void Create() { fSVP = new TfSVP(); }
  // Returns the texts the prompt script recorded, in the order they appeared; tests read its last
  // entry for the newest message.
  static std::vector<QString>& Shown() { return prompts::CurrentScript().shown; }
  // Builds the path of a list's dated copy in DaySVPFolder from its file stem.
  std::string Dated(const char* stem) const { return DaySVPFolder + "2026-01-30 " + stem + ".ini"; }

  TempEnv env;
};

// At start the dated column beats the one in the program folder, and raw data comes from the
// program folder. A list with neither file stays empty, and the SVP settings are read back. Save &
// Close starts disabled even though a column was loaded.
TEST_F(SvpWindow, StartsFromTheListFilesWithTheDatedCopyWinning) {
  ASSERT_TRUE(WriteFileAtomically(env.ProgramFolder() + "mRawSVData.ini", "raw a\r\nraw b\r\n"));
  ASSERT_TRUE(WriteFileAtomically(env.ProgramFolder() + "mSVPColumn.ini", "1400.00\r\n"));
  ASSERT_TRUE(WriteFileAtomically(Dated("mSVPColumn"), "1500.00\r\n1500.50\r\n"));
  IniFile ini;
  ini.WriteString("SVP", "eSearchString", "%lf %lf");
  ini.WriteString("SVP", "eMaxDepth", "50");
  ini.WriteBool("SVP", "rSVFirst", false);
  ini.WriteBool("SVP", "rDFirst", true);
  ini.WriteBool("SVP", "cUseSVP", true);
  Create();
  EXPECT_EQ(ListLines(fSVP->mRawSVData), (Lines{"raw a", "raw b"}));
  EXPECT_EQ(ListLines(fSVP->mSVPColumn), (Lines{"1500.00", "1500.50"}));
  EXPECT_TRUE(ListLines(fSVP->mRawSVExtracted).empty());
  EXPECT_EQ(fSVP->eSearchString->text(), "%lf %lf");
  EXPECT_EQ(fSVP->eMaxDepth->text(), "50");
  EXPECT_TRUE(fSVP->rDFirst->isChecked());
  EXPECT_TRUE(fSVP->cUseSVP->isChecked());
  EXPECT_FALSE(fSVP->bSaveClose->isEnabled());
}

// A column of only spaces and empty lines counts as empty. The stored switch is then ignored
// without a message, and the format, Max Depth and SV-first choice take their defaults because
// none are stored.
TEST_F(SvpWindow, SwitchStaysOffWithABlankColumnAndNoMessage) {
  ASSERT_TRUE(WriteFileAtomically(env.ProgramFolder() + "mSVPColumn.ini", " \r\n\r\n"));
  IniFile().WriteBool("SVP", "cUseSVP", true);
  Create();
  EXPECT_FALSE(fSVP->cUseSVP->isChecked());
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(fSVP->eSearchString->text(), "%*23s %lf,%lf");
  EXPECT_EQ(fSVP->eMaxDepth->text(), "200");
  EXPECT_TRUE(fSVP->rSVFirst->isChecked());
  // Told in the events log, and the stored choice outlives the closing until
  // the surveyor turns the switch.
  EXPECT_NE(env.ReadFile(EventsLogFileName()).find("stored as in use but its column is empty"), std::string::npos);
  // Closing without touching the switch keeps the stored 1. A refused attempt to turn it on is
  // what makes the next close store 0.
  bool canClose = false;
  fSVP->FormCloseQuery(fSVP, canClose);
  EXPECT_EQ(IniFile().ReadString("SVP", "cUseSVP", ""), "1");
  fSVP->cUseSVP->setChecked(true);  // refused: the column is still empty
  fSVP->FormCloseQuery(fSVP, canClose);
  EXPECT_EQ(IniFile().ReadString("SVP", "cUseSVP", ""), "0");
}

// BitBtn1Click takes its file name from the prompt script's queue as the chosen file. The stages
// must run in order, each reading the list the one before filled. Save & Close is enabled only
// once stage 3 has made a column.
TEST_F(SvpWindow, ProbeFileToColumnThenSaveAndClose) {
  Create();
  fSVP->show();
  prompts::CurrentScript().fileNames.push_back(QString::fromStdString(TestData("svp/11E101663_20120821_122817.csv")));
  fSVP->BitBtn1Click();
  EXPECT_EQ(ListLines(fSVP->mRawSVData).size(), 104u);

  fSVP->AutoDedetct1Click();
  EXPECT_EQ(fSVP->eSearchString->text(), "%*[^,],%lf,%*[^,],%*[^,],%*[^,],%*[^,],%lf");
  EXPECT_TRUE(fSVP->rDFirst->isChecked());
  ASSERT_FALSE(Shown().empty());
  // The report counts the header line from 1, so index 28 shows as 29.
  EXPECT_TRUE(Shown().back().startsWith("Auto-detected format:\n- Header at line: 29\n- Delimiter: ,\n"));

  fSVP->bRawToSVVClick();
  EXPECT_EQ(ListLines(fSVP->mRawSVExtracted).size(), 75u);
  fSVP->eMaxDepth->setText("30");
  fSVP->bSVVtoAveragedSVClick();
  EXPECT_EQ(ListLines(fSVP->mSortedAveragedSV).size(), 31u);
  EXPECT_FALSE(fSVP->bSaveClose->isEnabled());
  fSVP->bAveragedSVtoSVPClick();
  const Lines column = ListLines(fSVP->mSVPColumn);
  ASSERT_EQ(column.size(), 31u);
  EXPECT_EQ(column[30], "1498.73");
  EXPECT_TRUE(fSVP->bSaveClose->isEnabled());

  fSVP->cUseSVP->setChecked(true);
  // BitBtn2Click writes each list both as a dated copy and beside the program, then hides the
  // window. The raw data is saved as the probe file's lines joined with CRLF.
  fSVP->BitBtn2Click();
  EXPECT_FALSE(fSVP->isVisible());
  const std::string columnText = env.ReadFile(Dated("mSVPColumn"));
  // These 18 characters are the first two metres, each seven characters plus CRLF.
  EXPECT_EQ(columnText.substr(0, 18), "1512.64\r\n1512.65\r\n");
  EXPECT_EQ(env.ReadFile(env.ProgramFolder() + "mSVPColumn.ini"), columnText);
  EXPECT_TRUE(env.ReadFile(env.ProgramFolder() + "mRawSVData.ini") ==
              svp::JoinListText(SplitTextLines(env.ReadFile(TestData("svp/11E101663_20120821_122817.csv")))));
  for (const char* stem : {"mRawSVExtracted", "mSortedAveragedSV"})
    EXPECT_EQ(env.ReadFile(Dated(stem)), env.ReadFile(env.ProgramFolder() + stem + ".ini")) << stem;

  // The close wrote the settings.
  IniFile ini;
  EXPECT_EQ(ini.ReadString("SVP", "eMaxDepth", ""), "30");
  EXPECT_EQ(ini.ReadString("SVP", "rDFirst", ""), "1");
  EXPECT_EQ(ini.ReadString("SVP", "rSVFirst", ""), "0");
  EXPECT_EQ(ini.ReadString("SVP", "cUseSVP", ""), "1");

  // The next start shows what was saved.
  delete fSVP;
  fSVP = new TfSVP();
  EXPECT_EQ(ListLines(fSVP->mSVPColumn), column);
  EXPECT_TRUE(fSVP->cUseSVP->isChecked());
}

TEST_F(SvpWindow, LoadingEmptiesTheOtherListsAndCancelChangesNothing) {
  Create();
  for (QPlainTextEdit* m : {fSVP->mRawSVData, fSVP->mRawSVExtracted, fSVP->mSortedAveragedSV, fSVP->mSVPColumn})
    m->setPlainText("old");
  // With no file name queued, the load acts as a cancel and every list keeps its text.
  fSVP->BitBtn1Click();  // no file chosen
  EXPECT_EQ(ListLines(fSVP->mSVPColumn), Lines{"old"});
  prompts::CurrentScript().fileNames.push_back(QString::fromStdString(TestData("svp/_V000056.TXT")));
  fSVP->BitBtn1Click();
  // Loading replaces the raw list and empties the three lists built from it, so no stage output
  // from an older file stays.
  EXPECT_EQ(ListLines(fSVP->mRawSVData).size(), 638u);
  for (QPlainTextEdit* m : {fSVP->mRawSVExtracted, fSVP->mSortedAveragedSV, fSVP->mSVPColumn})
    EXPECT_TRUE(ListLines(m).empty());

  // Auto-detect on a file without a header line ends with this message, leaving the format to the
  // surveyor.
  fSVP->AutoDedetct1Click();
  EXPECT_EQ(Shown().back(), "Could not find header line with SV and Pressure/Depth columns.\n"
                            "Please set search string manually.");
}

TEST_F(SvpWindow, StagesStopOnBadParametersAndOutOfRangeValues) {
  Create();
  fSVP->mRawSVData->setPlainText("1 1500\n2 1800\n3 1501");
  fSVP->eSearchString->setText("%s %lf");
  fSVP->mSVPColumn->setPlainText("x");
  // A format extraction cannot use stops stage 1 with a message, yet the extracted list and the
  // column are still emptied.
  fSVP->bRawToSVVClick();
  EXPECT_TRUE(ListLines(fSVP->mSVPColumn).empty());
  EXPECT_TRUE(ListLines(fSVP->mRawSVExtracted).empty());
  EXPECT_TRUE(Shown().back().startsWith("The format \"%s %lf\" cannot be used"));

  fSVP->eSearchString->setText("%lf %lf");
  fSVP->rDFirst->setChecked(true);
  prompts::CurrentScript().answers.push_back(prompts::Answer::Cancel);
  fSVP->bRawToSVVClick();
  EXPECT_EQ(Shown().back(), "Value exceeds SV range! Please correct 1800 value at line 2 in source file. "
                            "This line will be skipped.");
  EXPECT_EQ(ListLines(fSVP->mRawSVExtracted), Lines{"1,1500.000"});

  fSVP->eMaxDepth->setText("ten");
  // A Max Depth that is no number leaves the click handler as ParseMaxDepth's runtime_error; the
  // handler does not catch it.
  EXPECT_THROW(fSVP->bSVVtoAveragedSVClick(), std::runtime_error);

  fSVP->eMaxDepth->setText("2");
  fSVP->mSortedAveragedSV->setPlainText("\n1,1500.00,1\n2,1500.00,1");
  // A blank first averaged line gives BlankTop: the message, Save & Close disabled and no value in
  // the column.
  fSVP->bAveragedSVtoSVPClick();
  EXPECT_TRUE(Shown().back().startsWith("SV value at 0 depth cannot be blank."));
  EXPECT_FALSE(fSVP->bSaveClose->isEnabled());
  EXPECT_FALSE(svp::HasValue(ListLines(fSVP->mSVPColumn)));

  fSVP->mSortedAveragedSV->setPlainText("0,1500.00,1\n1,1250.00,1");
  fSVP->bAveragedSVtoSVPClick();
  // 1250 at 1 m is below 1350, and the message names that metre.
  EXPECT_EQ(Shown().back(), "SV value at 1 is out of range. Please check, correct retry.");
}

// With CurrentLanguage set to de, the window shows its Turkish texts. Turning the switch on with
// an empty column is refused, and the refusal is shown.
TEST_F(SvpWindow, OtherLanguagesShowTheTurkishTexts) {
  Translation = new TQuarixTranslation();
  Translation->CurrentLanguage = "de";
  Create();
  fSVP->cUseSVP->setChecked(true);
  EXPECT_FALSE(fSVP->cUseSVP->isChecked());
  EXPECT_EQ(Shown().back(), "SVP Sütunu boş. Lütfen önce bir SVP profili yükleyin veya oluşturun.");
  fSVP->mSortedAveragedSV->setPlainText("0,1500.00,1\n1,1250.00,1");
  fSVP->eMaxDepth->setText("1");
  fSVP->bAveragedSVtoSVPClick();
  EXPECT_EQ(Shown().back(), "Sıra 1 ses hızı değeri hatalı. Lütfen kontrol edin, düzeltin ve tekrar deneyin");
}

TEST_F(SvpWindow, DefaultsAndDoubleClick) {
  Create();
  fSVP->eSearchString->setText("x");
  fSVP->eMaxDepth->setText("7");
  fSVP->rDFirst->setChecked(true);
  // Double-click restores only the format, and Max Depth stays 7. Defaults1Click then brings back
  // Max Depth 200 and the SV-first choice.
  fSVP->eSearchStringDblClick();
  EXPECT_EQ(fSVP->eSearchString->text(), "%*23s %lf,%lf");
  EXPECT_EQ(fSVP->eMaxDepth->text(), "7");
  fSVP->Defaults1Click();
  EXPECT_EQ(fSVP->eMaxDepth->text(), "200");
  EXPECT_TRUE(fSVP->rSVFirst->isChecked());
}

// Stopped at the dated copy (its folder is gone) or at the copy beside the
// program (its name is taken by a folder): the message names the file and
// the cause.
TEST_F(SvpWindow, SaveAndCloseStopsAtAFileThatCannotBeWritten) {
  // The first file written is the dated raw-data copy, so removing DaySVPFolder makes it fail
  // there with ENOENT. The runtime_error leaves the handler, the window stays open, and the
  // program-folder column is never written. The failure lambda needs no capture since fSVP is not
  // local.
  Create();
  fSVP->mSVPColumn->setPlainText("1500.00");
  fSVP->show();
  QDir(QString::fromStdString(DaySVPFolder)).removeRecursively();
  const auto failure = [] {
    try {
      fSVP->BitBtn2Click();
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string("no failure");
  };
  EXPECT_EQ(failure(), "Cannot create file \"" + DaySVPFolder + DateText() + " mRawSVData.ini\". (" +
                           platform::ErrorText(ENOENT) + ")");
  EXPECT_TRUE(fSVP->isVisible());
  EXPECT_FALSE(QFile::exists(QString::fromStdString(env.ProgramFolder() + "mSVPColumn.ini")));

  // With the folder back, a directory under the program folder's raw-data name makes that copy
  // fail with EISDIR.
  QDir().mkpath(QString::fromStdString(DaySVPFolder));
  QDir().mkpath(QString::fromStdString(env.ProgramFolder() + "mRawSVData.ini"));
  EXPECT_EQ(failure(), "Cannot create file \"" + env.ProgramFolder() + "mRawSVData.ini\". (" +
                           platform::ErrorText(EISDIR) + ")");
  EXPECT_TRUE(fSVP->isVisible());
}

TEST_F(SvpWindow, GraphHandsBackItsPointsOnlyAfterOk) {
  Create();
  fSVP->bGraphClick();
  EXPECT_EQ(Shown().back(), "No data to graph. Please process SVP data first.");

  fSVP->mSortedAveragedSV->setPlainText("0,1500.125,1\n\n2,1502.00,3");
  fSVP->mSVPColumn->setPlainText("1500.13");
  fSVP->bSaveClose->setEnabled(true);
  fSVP->cUseSVP->setChecked(true);
  fSVPGraph = new TfSVPGraph();
  // bGraphClick waits on the graph, so a zero timer queues the button press to run inside it.
  // Cancel hands nothing back.
  QTimer::singleShot(0, [] { fSVPGraph->bCancelClick(); });
  fSVP->bGraphClick();
  EXPECT_EQ(ListLines(fSVP->mSVPColumn), Lines{"1500.13"});
  EXPECT_TRUE(fSVP->bSaveClose->isEnabled());

  QTimer::singleShot(0, [] { fSVPGraph->bSaveAndCloseClick(); });
  // OK replaces the averaged list with the graph's points: the empty line is gone, and 1500.125
  // comes back at two decimals. The old column is emptied, which disables Save & Close and turns
  // the switch off.
  fSVP->bGraphClick();
  EXPECT_EQ(ListLines(fSVP->mSortedAveragedSV), (Lines{"0,1500.13,1", "2,1502.00,3"}));
  EXPECT_TRUE(ListLines(fSVP->mSVPColumn).empty());
  EXPECT_FALSE(fSVP->bSaveClose->isEnabled());
  EXPECT_FALSE(fSVP->cUseSVP->isChecked());  // the column was emptied
  EXPECT_EQ(Shown().back(), "Data updated. Please regenerate SVP Column.");
}

// Each case starts from a filled column with the switch on, then empties the column its own way.
// The switch must go off without the message used for a refused switch.
TEST_F(SvpWindow, EveryWayOfEmptyingTheColumnEndsTheProfile) {
  Create();
  fSVP->mRawSVData->setPlainText("0 1500\n1 1501");
  fSVP->eSearchString->setText("%lf %lf");
  fSVP->rDFirst->setChecked(true);
  fSVP->eMaxDepth->setText("1");
  const struct {
    const char* what;
    std::function<void()> act;
  } cases[] = {
      {"the column cleared by hand", [] { fSVP->mSVPColumn->setPlainText(" \n"); }},
      {"stage 1", [] { fSVP->bRawToSVVClick(); }},
      {"stage 2", [] { fSVP->bSVVtoAveragedSVClick(); }},
      {"stage 3 without a value at 0 m",
       [] {
         fSVP->mSortedAveragedSV->setPlainText("\n1,1500.00,1");
         fSVP->bAveragedSVtoSVPClick();
       }},
      {"stage 3 out of range",
       [] {
         fSVP->mSortedAveragedSV->setPlainText("0,1500.00,1\n1,1250.00,1");
         fSVP->bAveragedSVtoSVPClick();
       }},
      {"stage 3 with a Max Depth that is no number",
       [] {
         fSVP->eMaxDepth->setText("ten");
         // Even when stage 3 throws on Max Depth, the column ends up empty; Max Depth is set back
         // to 1 afterwards.
         EXPECT_THROW(fSVP->bAveragedSVtoSVPClick(), std::runtime_error);
         fSVP->eMaxDepth->setText("1");
       }},
  };
  for (const auto& c : cases) {
    fSVP->mSVPColumn->setPlainText("1500.00\n1500.50");
    fSVP->cUseSVP->setChecked(true);
    ASSERT_TRUE(fSVP->cUseSVP->isChecked()) << c.what;
    Shown().clear();
    c.act();
    EXPECT_FALSE(svp::HasValue(ListLines(fSVP->mSVPColumn))) << c.what;
    EXPECT_FALSE(fSVP->cUseSVP->isChecked()) << c.what;
    for (const QString& text : Shown()) EXPECT_FALSE(text.startsWith("SVP Column is empty")) << c.what;
  }

  // A new column from stage 3 keeps the profile in use.
  fSVP->mSortedAveragedSV->setPlainText("0,1500.00,1\n1,1502.00,1");
  fSVP->mSVPColumn->setPlainText("1400.00");
  fSVP->cUseSVP->setChecked(true);
  // 1500 at 0 m and 1502 at 1 m give running means of 1500.00 and 1501.00. The switch stays on
  // because the new column has values.
  fSVP->bAveragedSVtoSVPClick();
  EXPECT_EQ(ListLines(fSVP->mSVPColumn), (Lines{"1500.00", "1501.00"}));
  EXPECT_TRUE(fSVP->cUseSVP->isChecked());
}

TEST_F(SvpWindow, DeletingGraphPointsKeepsEveryOtherMetre) {
  Create();
  prompts::CurrentScript().fileNames.push_back(QString::fromStdString(TestData("svp/11E101663_20120821_122817.csv")));
  // The chain runs on the real CSV probe file with Max Depth 30, giving 31 column lines.
  fSVP->BitBtn1Click();
  fSVP->AutoDedetct1Click();
  fSVP->eMaxDepth->setText("30");
  fSVP->bRawToSVVClick();
  fSVP->bSVVtoAveragedSVClick();
  fSVP->bAveragedSVtoSVPClick();
  const Lines before = ListLines(fSVP->mSVPColumn);
  ASSERT_EQ(before.size(), 31u);
  ASSERT_EQ(before[10], "1508.50");

  // The editor hands back its points less the one in table row `row`.
  fSVPGraph = new TfSVPGraph();
  // The timer queued first runs while bGraphClick waits on the graph. It selects the table row,
  // deletes that point and presses Save & Close, handing back the points without it.
  const auto deleteRow = [](int row) {
    QTimer::singleShot(0, [row] {
      fSVPGraph->StringGrid1->setCurrentCell(row, 0);
      fSVPGraph->StringGrid1Click();
      fSVPGraph->bDeleteSelectedClick();
      fSVPGraph->bSaveAndCloseClick();
    });
    fSVP->bGraphClick();
  };

  deleteRow(5);  // the 5 m point
  // The 31 averaged lines less the deleted 5 m point.
  EXPECT_EQ(ListLines(fSVP->mSortedAveragedSV).size(), 30u);
  fSVP->bAveragedSVtoSVPClick();
  const Lines after = ListLines(fSVP->mSVPColumn);
  ASSERT_EQ(after.size(), 31u);
  // Metres above the deleted point keep their exact values.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(after[i], before[i]) << i;
  // Metre 5 now lies between its neighbours: the deeper means move by a few
  // hundredths at most, never by a metre's worth of profile.
  for (int i = 5; i <= 30; ++i) EXPECT_NEAR(std::stod(after[i]), std::stod(before[i]), 0.05) << i;
  EXPECT_NEAR(std::stod(after[10]), 1508.50, 0.05);
  EXPECT_TRUE(fSVP->bSaveClose->isEnabled());

  // Without the 0 m point, line 0 takes the 1 m value.
  const std::string oneMetre = ListLines(fSVP->mSortedAveragedSV)[1];
  deleteRow(0);
  Shown().clear();
  fSVP->bAveragedSVtoSVPClick();
  EXPECT_TRUE(Shown().empty());
  const Lines top = ListLines(fSVP->mSVPColumn);
  ASSERT_EQ(top.size(), 31u);
  EXPECT_EQ("1," + top[0] + ",3", oneMetre);
  EXPECT_EQ(top[1], top[0]);
}

TEST_F(SvpWindow, ProbeDialogShowsItsOneFilterByNameForEveryFile) {
  QFileDialog dialog;
  // ConfigureProbeDialog must leave one filter. Its pattern, taken between the last '(' and the
  // closing ')', matches names with and without an extension.
  TfSVP::ConfigureProbeDialog(dialog);
  const auto* filters = dialog.findChild<QComboBox*>("fileTypeCombo");
  ASSERT_TRUE(filters);
  ASSERT_EQ(filters->count(), 1);
  EXPECT_EQ(filters->itemText(0), "Sound Velocity File [*.*]");
  // The pattern behind the name matches names without an extension too.
  const QString filter = dialog.nameFilters().value(0);
  const QString pattern = filter.mid(filter.lastIndexOf('(') + 1).chopped(1);
  for (const char* name : {"cast.csv", "PROBE", "_V000056.TXT"}) EXPECT_TRUE(QDir::match(pattern, name)) << name;
}

// A probe file that cannot be taken is told with its reason and changes
// nothing: a FIFO (never waited on: the window answers), a link to
// /dev/zero (never read: memory stays where it was), a file too large, one
// gone since it was chosen. The window then loads a real probe file.
TEST_F(SvpWindow, AProbeFileThatIsNoRegularFileOrTooLargeIsToldAndChangesNothing) {
  // Each bad file is queued as the chosen name in turn. The message names it with its cause, and
  // every list keeps its text. The oversized file is one byte past kMaxProbeFileBytes, and
  // probe-gone.csv is never created.
  Create();
  fSVP->show();
  const std::string home = env.Home();
  ASSERT_EQ(::mkfifo((home + "probe-fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", (home + "probe-zero").c_str()), 0);
  const int big = ::open((home + "probe-big.csv").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(big, 0);
  ASSERT_EQ(::ftruncate(big, static_cast<off_t>(svp::kMaxProbeFileBytes) + 1), 0);  // sparse
  ::close(big);
  // Small, but a line for every two bytes: too many for the lists.
  ASSERT_TRUE(WriteFileAtomically(home + "probe-lines.csv", std::string(2 * (svp::kMaxProbeFileLines + 1), '\n')));
  const struct {
    const char* name;
    const char* why;
  } cases[] = {
      {"probe-fifo", "it is not a regular file"},
      {"probe-zero", "it is not a regular file"},
      {"probe-big.csv", "it holds 64.0 MB, more than the 64 MB such a file may hold"},
      {"probe-lines.csv", "it holds more than the 200000 lines such a file may hold"},
      {"probe-gone.csv", "No such file or directory"},
  };
  for (QPlainTextEdit* m : {fSVP->mRawSVData, fSVP->mRawSVExtracted, fSVP->mSortedAveragedSV, fSVP->mSVPColumn})
    m->setPlainText("kept");
  for (const auto& c : cases) {
    Shown().clear();
    prompts::CurrentScript().fileNames.push_back(QString::fromStdString(home + c.name));
    fSVP->BitBtn1Click();
    ASSERT_EQ(Shown().size(), 2u) << c.name;  // the dialog's caption, then the message
    EXPECT_EQ(Shown().back().toStdString(),
              "The file \"" + home + c.name + "\" cannot be read as a sound velocity file: " + c.why + ".");
    for (QPlainTextEdit* m : {fSVP->mRawSVData, fSVP->mRawSVExtracted, fSVP->mSortedAveragedSV, fSVP->mSVPColumn})
      EXPECT_EQ(ListLines(m), Lines{"kept"}) << c.name;
  }
  // After all the refusals, a real probe file still loads whole.
  prompts::CurrentScript().fileNames.push_back(QString::fromStdString(TestData("svp/_V000056.TXT")));
  fSVP->BitBtn1Click();
  EXPECT_EQ(ListLines(fSVP->mRawSVData).size(), 638u);
}

// The list files read at start are never waited on either: a FIFO or a link
// to a device in their place leaves the list as the other file gives it.
// A list file that is there but cannot be read gives an empty list, never
// an older list in its place (today's column copy a FIFO: not the program
// folder's column), and the events log says why; nothing waits.
TEST_F(SvpWindow, ListFilesThatAreNoRegularFilesAreLeftOutAtStart) {
  // This uses a FIFO as the dated column, a FIFO as the program folder's raw data and a link to
  // /dev/zero as the dated extracted list. Each gives an empty list, and the column does not fall
  // back to the program folder's 1400.00. No message is shown, and the events log names every file
  // with its cause.
  ASSERT_TRUE(WriteFileAtomically(env.ProgramFolder() + "mSVPColumn.ini", "1400.00\r\n"));
  ASSERT_EQ(::mkfifo(Dated("mSVPColumn").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((env.ProgramFolder() + "mRawSVData.ini").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", Dated("mRawSVExtracted").c_str()), 0);
  Create();
  EXPECT_TRUE(ListLines(fSVP->mSVPColumn).empty());
  EXPECT_TRUE(ListLines(fSVP->mRawSVData).empty());
  EXPECT_TRUE(ListLines(fSVP->mRawSVExtracted).empty());
  EXPECT_TRUE(Shown().empty());
  const std::string log = env.ReadFile(EventsLogFileName());
  for (const std::string& file :
       {Dated("mSVPColumn"), env.ProgramFolder() + "mRawSVData.ini", Dated("mRawSVExtracted")})
    EXPECT_NE(log.find("Sound velocity list not loaded: " + file + " cannot be read: it is not a regular file"),
              std::string::npos)
        << file;
}
