// The real program's own files while it runs: a package update or a rebuild
// renames a new executable over the running one, and the settings still go
// to the settings file beside it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <string>

#include "app/textfile.h"
#include "tests/support/packedpoints.h"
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

// A drawing of three million soundings (a few megabytes packed, well over
// 400 MB once read), named as the last drawing saved.
std::string BigDrawing(const std::string& path) {
  const std::string packed = PackedPoints(3000);
  return !packed.empty() && WriteFileAtomically(path, packed, 0644) ? path : std::string();
}

// The program started with the memory it may take held far below what the
// last drawing needs: the start refuses the drawing with a message naming
// the bound, and the program runs on without it. `hold` runs in the
// program's process before it starts.
void ExpectReloadRefused(const std::function<void()>& hold, const std::string& bound) {
  ProgramRunner run;
  const std::string drawing = BigDrawing(run.Home() + "survey.qvt");
  ASSERT_FALSE(drawing.empty());
  run.WriteSettings("[FILE]\nLast File Saved    =" + drawing + "\n");
  run.Process().setChildProcessModifier(hold);
  ASSERT_TRUE(run.Start());
  const std::string today = QDate::currentDate().toString("yyyy-MM-dd").toStdString();
  const std::string events = run.Home() + "QVT/" + today + "/LOG/" + today + " Events.log";
  const std::string refused = "Reload failed: " + drawing +
                              " could not be read (it needs more memory than the program may still take (about ";
  ASSERT_TRUE(run.WaitFor([&] { return ReadFile(events).find(refused) != std::string::npos; }, 60000))
      << ReadFile(events) << run.Output().toStdString();
  EXPECT_NE(ReadFile(events).find(bound), std::string::npos) << ReadFile(events);
  // Told on the screen too, and the program goes on.
  ASSERT_TRUE(run.WaitFor([&] {
    return run.Output().contains(QString::fromStdString("The last saved drawing " + drawing + " could not be reloaded"));
  })) << run.Output().toStdString();
  run.WaitFor([] { return false; }, 1000);
  EXPECT_EQ(run.Process().state(), QProcess::Running) << run.Output().toStdString();
  run.Process().terminate();
  ASSERT_TRUE(run.Process().waitForFinished(15000));
  EXPECT_EQ(run.Process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(run.Process().exitCode(), 0) << run.Output().toStdString();
}

TEST(ProgramFilesE2E, ADrawingPastTheDataLimitIsRefusedAtTheStart) {
  ExpectReloadRefused(
      [] {
        rlimit limit{};
        ::getrlimit(RLIMIT_DATA, &limit);
        limit.rlim_cur = 400ull << 20;
        ::setrlimit(RLIMIT_DATA, &limit);
      },
      "under the data size limit (RLIMIT_DATA) of 400 MB)");
}

// A session or a service holds the program to 400 MB in a memory cgroup:
// reading the drawing would pass it, and the kernel would end the program
// at every start, without a word.
TEST(ProgramFilesE2E, ADrawingPastTheMemoryCgroupIsRefusedAtTheStart) {
  const std::string name = "quarix-e2e-" + std::to_string(::getpid());
  std::string folder, limitFile = "memory.max";
  std::string controllers;
  std::getline(std::ifstream("/sys/fs/cgroup/cgroup.subtree_control"), controllers);
  if (controllers.find("memory") != std::string::npos) {
    folder = "/sys/fs/cgroup/" + name;
  } else {
    std::ifstream cgroups("/proc/self/cgroup");
    for (std::string line; std::getline(cgroups, line);) {
      const std::size_t a = line.find(':'), b = line.find(':', a + 1);
      if (b != std::string::npos && ("," + line.substr(a + 1, b - a - 1) + ",").find(",memory,") != std::string::npos &&
          QDir(QString::fromStdString("/sys/fs/cgroup/memory" + line.substr(b + 1))).exists())
        folder = "/sys/fs/cgroup/memory" + line.substr(b + 1) + "/" + name, limitFile = "memory.limit_in_bytes";
    }
  }
  if (folder.empty()) GTEST_SKIP() << "this system has no memory cgroup controller the test can use";
  if (::mkdir(folder.c_str(), 0755) != 0)
    GTEST_SKIP() << "no memory cgroup can be made here (mkdir " << folder << ": " << std::strerror(errno) << ")";
  {
    std::ofstream limit(folder + "/" + limitFile);
    limit << (400ull << 20) << "\n";
    limit.flush();
    if (!limit) {
      ::rmdir(folder.c_str());
      GTEST_SKIP() << "the memory limit of a new cgroup cannot be set here (" << folder << ")";
    }
  }
  std::ofstream(folder + "/memory.swap.max") << "0\n";
  const std::string procs = folder + "/cgroup.procs";
  // A process must be able to move into it (a container may refuse).
  const pid_t probe = ::fork();
  if (probe == 0) {
    const int fd = ::open(procs.c_str(), O_WRONLY | O_CLOEXEC);
    ::_exit(fd >= 0 && ::write(fd, "0\n", 2) == 2 ? 0 : 1);
  }
  int status = 1;
  if (probe < 0 || ::waitpid(probe, &status, 0) != probe || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ::rmdir(folder.c_str());
    GTEST_SKIP() << "no process can be moved into a new memory cgroup here (" << folder << ")";
  }
  ExpectReloadRefused(
      [procs] {
        // Only what a child about to start another program may call.
        const int fd = ::open(procs.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
          (void)!::write(fd, "0\n", 2);
          ::close(fd);
        }
      },
      " of the cgroup /");
  ::rmdir(folder.c_str());
}

}  // namespace
