// The real program's own files while it runs: a package update or a rebuild
// renames a new executable over the running one, and the settings still go
// to the settings file beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <regex>
#include <string>

#include "app/textfile.h"
#include "tests/support/programrunner.h"

namespace {

std::string ReadFile(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

mode_t Mode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(ProgramFilesE2E, AfterTheExecutableIsReplacedTheSettingsStillReachTheirFile) {
  ProgramRunner run;
  // A settings file the user left readable by everyone, with a caster login
  // the NTRIP window connects to by itself once the program runs (nothing
  // listens there), and a program started under a stricter umask than the
  // usual one.
  run.WriteSettings("[NAVIGATION_SETTINGS]\nTrackWidth=5\n"
                    "[NTRIP]\nServer=127.0.0.1\nPort=1\nUsername=bob\nPassword=secret\nMountPoint=MP\nAutoConnect=1\n");
  ASSERT_EQ(::chmod(run.SettingsFile().c_str(), 0644), 0);
  run.Process().setChildProcessModifier([] { ::umask(027); });
  ASSERT_TRUE(run.Start());
  // Connecting stores the window's settings, caster password included: the
  // file is its owner's alone from then on.
  ASSERT_TRUE(run.WaitFor([&] { return ReadFile(run.SettingsFile()).find("UseManualPosition=") != std::string::npos; }))
      << run.Output().toStdString();
  EXPECT_EQ(Mode(run.SettingsFile()), 0600u);
  const std::string today = QDate::currentDate().toString("yyyy-MM-dd").toStdString();
  const std::string events = run.Home() + "QVT/" + today + "/LOG/" + today + " Events.log";

  // The update: a new executable renamed over the running one.
  const std::string exe = run.ProgramFolder() + "QuarixDM";
  ASSERT_TRUE(QFile::copy(QString::fromStdString(exe), QString::fromStdString(exe + ".new")));
  ASSERT_EQ(::rename((exe + ".new").c_str(), exe.c_str()), 0);

  run.Process().terminate();
  ASSERT_TRUE(run.Process().waitForFinished(15000));
  EXPECT_EQ(run.Process().exitCode(), 0) << run.Output().toStdString();

  // The closing sequence's stores reached the settings file: the last drawing,
  // the placements and the map's settings, beside what was there.
  const std::string ini = ReadFile(run.SettingsFile());
  const std::regex saved("Auto-saved: ([^\\r\\n]+\\.qvt)");
  std::smatch m;
  const std::string log = ReadFile(events);
  ASSERT_TRUE(std::regex_search(log, m, saved)) << log << run.Output().toStdString();
  const std::string drawing = m[1];
  EXPECT_NE(ini.find("Last File Saved    =" + drawing), std::string::npos) << ini;
  EXPECT_NE(ini.find("[FNav]"), std::string::npos) << ini;
  EXPECT_NE(ini.find("PlanWorldLeft="), std::string::npos) << ini;
  EXPECT_NE(ini.find("TrackWidth=5"), std::string::npos) << ini;
  EXPECT_EQ(QDir(QString::fromStdString(run.ProgramFolder())).entryList(QDir::Files, QDir::Name).join(", "),
            "QuarixDM, QuarixDM.INI");
  EXPECT_NE(ini.find("Password=secret"), std::string::npos) << ini;
  EXPECT_EQ(Mode(run.SettingsFile()), 0600u);
  // The drawing, a new file, follows the umask the program was started with.
  EXPECT_EQ(Mode(drawing), 0640u);
}

// The settings file cannot be read when the program starts (a FIFO here, as
// another user's file fixed by chmod while the program runs) and is readable
// by the closing: the program ran on defaults that only stood in for it, and
// the closing stores none of them over it.
TEST(ProgramFilesE2E, ClosingAfterAnUnreadableStartKeepsEveryStoredValue) {
  ProgramRunner run;
  ASSERT_EQ(::mkfifo(run.SettingsFile().c_str(), 0600), 0);
  ASSERT_TRUE(run.Start());
  const std::string today = QDate::currentDate().toString("yyyy-MM-dd").toStdString();
  const std::string events = run.Home() + "QVT/" + today + "/LOG/" + today + " Events.log";
  ASSERT_TRUE(run.WaitFor([&] { return ReadFile(events).find("could not be read") != std::string::npos; }))
      << ReadFile(events) << run.Output().toStdString();
  ASSERT_EQ(::unlink(run.SettingsFile().c_str()), 0);
  const std::string stored =
      "[NTRIP]\r\nServer=caster.example\r\nPort=2102\r\nUsername=ann\r\nPassword=secret\r\nMountPoint=MP1\r\n"
      "OutputPort=COM3\r\nOutputBaud=2\r\n\r\n"
      "[NAVIGATION_SETTINGS]\r\nVesselWidth=4\r\nTrackWidth=5\r\nTrackDistance=15\r\ncLineOrDot=0\r\n"
      "edDepthAlert=2\r\n\r\n"
      "[GPS1 COMUNICATION SETTINGS]\r\nPort No        =COM5\r\nBaud Rate      =19200\r\nDelay          =100\r\n"
      "NMEA LOG       =True\r\n\r\n"
      "[ECHOSOUNDER_OFFSETS]\r\nOffset A     =0.50\r\nSV           =1480\r\nSurveyLocation=Bay\r\n\r\n"
      "[SVP]\r\neSearchString=$SV\r\neMaxDepth=40\r\nrSVFirst=0\r\nrDFirst=1\r\n\r\n"
      "[RUNLINE]\r\nSpacing=25\r\nLength=400\r\nPerpendicular=1\r\n\r\n"
      "[VESSEL_SHAPE]\r\nRadius=7\r\n\r\n"
      "[LATENCY]\r\neLatencyTol=300\r\n\r\n"
      "[SETTINGS]\r\nLanguage=tr\r\n\r\n"
      "[APPLICATION]\r\nThemeStyle=Dark\r\n\r\n"
      "[FNav]\r\nWindowState=0\r\nLeft=40\r\nTop=30\r\nWidth=900\r\nHeight=700\r\n\r\n"
      "[ECHOGRAM]\r\nDataWidth=80\r\nInterval=200\r\n\r\n"
      "[CANVAS]\r\nPlanWorldLeft=100\r\nPlanWorldRight=300\r\nPlanWorldTop=400\r\nPlanWorldBottom=200\r\n"
      "GridAutoScale=0\r\n";
  ASSERT_TRUE(WriteFileAtomically(run.SettingsFile(), stored, 0600));
  run.Process().terminate();
  ASSERT_TRUE(run.Process().waitForFinished(15000));
  EXPECT_EQ(run.Process().exitCode(), 0) << run.Output().toStdString();
  // Every stored value stays where it was; what the file did not hold (the
  // drawing the closing saved, a placement it never had) may follow it.
  const std::string after = ReadFile(run.SettingsFile());
  EXPECT_EQ(after.substr(0, stored.size()), stored) << after;
}

}  // namespace
