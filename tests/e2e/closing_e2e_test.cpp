// The real program closed by a logout (SIGTERM) with its survey folder on the
// storage of a helm computer: a slow stick or share, and a share that stops
// answering. The storage is the system's own calls made slow or made to hang
// for files below the survey folder (tests/support/slowstorage.cpp, put under
// the program by LD_PRELOAD); the program itself is the one users run.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "tests/support/programrunner.h"
#include "tests/support/qvtrecords.h"

namespace {

// The CPU time the process has had so far, in clock ticks.
long long CpuTicks(qint64 pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  // After the name: state, then fields 4 to 13, then utime and stime.
  long long utime = 0, stime = 0;
  std::string field;
  std::size_t n = 0;
  std::size_t at = close + 2;
  while (at < stat.size() && n < 13) {
    const std::size_t end = stat.find(' ', at);
    field = stat.substr(at, end - at);
    ++n;
    if (n == 12) utime = std::stoll(field);
    if (n == 13) stime = std::stoll(field);
    at = end == std::string::npos ? stat.size() : end + 1;
  }
  return utime + stime;
}

// Waits until the program has had no CPU time for half a second: its start,
// the reload of the last drawing included, is done.
bool WaitIdle(ProgramRunner& run) {
  long long last = -1;
  int still = 0;
  return run.WaitFor(
      [&] {
        const long long now = CpuTicks(run.Process().processId());
        still = now == last ? still + 1 : 0;
        last = now;
        return still >= 10;
      },
      60000);
}

std::string DayFolder(ProgramRunner& run) {
  return run.Home() + "QVT/" + QDate::currentDate().toString("yyyy-MM-dd").toStdString() + "/";
}

std::string ReadFile(const std::string& name) {
  QFile f(QString::fromStdString(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// The storage below the survey folder, and how it behaves.
QProcessEnvironment Storage(ProgramRunner& run, const std::map<QString, QString>& how) {
  QProcessEnvironment env;
  env.insert("LD_PRELOAD", QUARIX_SLOWSTORAGE);
  env.insert("QUARIX_STORAGE_FOLDER", QString::fromStdString(run.Home() + "QVT/"));
  for (const auto& [key, value] : how) env.insert(key, value);
  return env;
}

// A logout on a medium of 640 KB/s (20 ms a write, 300 ms a sync) with a
// map of some MB of soundings: the save at the closing writes for longer
// than the termination deadline (10 s), steadily, so it is finished: the
// drawing is saved, no temporary file stays beside it, and the program ends
// with status 0.
TEST(ClosingE2E, ASaveThatWritesSlowlyButSteadilyBeyondTheDeadlineIsFinished) {
  ProgramRunner run;
  // The last drawing, reloaded at start: soundings whose coordinates pack
  // poorly, as plain text (read as the reader reads any drawing).
  const std::string last = run.Home() + "soundings.qvt";
  WriteScatteredSoundings(last, 640000);
  run.WriteSettings("[FILE]\nLast File Saved=" + last + "\n");
  ASSERT_TRUE(run.Start(Storage(run, {{"QUARIX_STORAGE_RATE", "655360"},
                                      {"QUARIX_STORAGE_WRITE_MS", "20"},
                                      {"QUARIX_STORAGE_SYNC_MS", "300"}})));
  ASSERT_TRUE(WaitIdle(run)) << run.Output().toStdString();

  QElapsedTimer closing;
  closing.start();
  run.Process().terminate();
  ASSERT_TRUE(run.Process().waitForFinished(180000)) << run.Output().toStdString();
  const std::string output = run.Output().toStdString();
  EXPECT_EQ(run.Process().exitStatus(), QProcess::NormalExit) << output;
  EXPECT_EQ(run.Process().exitCode(), 0) << output;
  EXPECT_GT(closing.elapsed(), 10000) << "the save did not outlast the deadline: no test of it";

  const std::string events =
      ReadFile(DayFolder(run) + "LOG/" + QDate::currentDate().toString("yyyy-MM-dd").toStdString() + " Events.log");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(events, m, std::regex("Auto-saved: ([^\\r\\n]+\\.qvt)"))) << events << output;
  const std::string saved = m[1];
  EXPECT_EQ(ReadFile(saved).substr(0, 4), "QVT1");
  EXPECT_EQ(QDir(QString::fromStdString(DayFolder(run) + "QVT")).entryList(QDir::Files),
            QStringList{QString::fromStdString(saved.substr(saved.rfind('/') + 1))});
  EXPECT_EQ(events.find("termination deadline"), std::string::npos) << events;
}

// A logout while the share that holds the survey folder has stopped
// answering: the closing's save waits on it for ever, and so would the
// deadline's own events-log line. The program ends at the deadline all the
// same, a moment after it, and says why on standard error.
TEST(ClosingE2E, AClosingWhoseFolderStopsAnsweringEndsAtTheDeadline) {
  ProgramRunner run;
  const std::string hung = run.Home() + "share-hung";
  ASSERT_TRUE(run.Start(Storage(run, {{"QUARIX_STORAGE_HANG_WHEN", QString::fromStdString(hung)}})));
  ASSERT_TRUE(WaitIdle(run)) << run.Output().toStdString();
  std::ofstream(hung) << "";

  QElapsedTimer closing;
  closing.start();
  run.Process().terminate();
  ASSERT_TRUE(run.Process().waitForFinished(60000)) << run.Output().toStdString();
  EXPECT_LT(closing.elapsed(), 10000 + 4000);
  const std::string output = run.Output().toStdString();
  EXPECT_EQ(run.Process().exitStatus(), QProcess::NormalExit) << output;
  EXPECT_EQ(run.Process().exitCode(), 1) << output;
  EXPECT_NE(output.find("did not end); the program ends now."), std::string::npos) << output;
}

// A save killed part-way (the out-of-memory killer during the closing's save
// on a slow stick) leaves its temporary file beside the drawings; the next
// start removes it, and only it: a copy the user made under a name of the
// same form stays.
TEST(ClosingE2E, WhatAKilledSaveLeftGoesAtTheNextStart) {
  ProgramRunner run;
  const std::string last = run.Home() + "soundings.qvt";
  WriteScatteredSoundings(last, 640000);
  run.WriteSettings("[FILE]\nLast File Saved=" + last + "\n");
  ASSERT_TRUE(run.Start(Storage(run, {{"QUARIX_STORAGE_RATE", "655360"}, {"QUARIX_STORAGE_WRITE_MS", "20"}})));
  ASSERT_TRUE(WaitIdle(run)) << run.Output().toStdString();
  const QString drawings = QString::fromStdString(DayFolder(run) + "QVT");
  const auto temporary = [&] { return QDir(drawings).entryList({"*.qvt.??????"}, QDir::Files); };
  run.Process().terminate();
  ASSERT_TRUE(run.WaitFor([&] { return !temporary().isEmpty(); }, 60000)) << run.Output().toStdString();
  run.Process().kill();
  ASSERT_TRUE(run.Process().waitForFinished(10000));
  const QStringList left = temporary();
  ASSERT_EQ(left.size(), 1);
  const std::string leftover = drawings.toStdString() + "/" + left.front().toStdString();
  struct stat st {};
  ASSERT_EQ(::stat(leftover.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // The user's copy of a drawing under a name of that form, as cp makes it.
  const std::string copy = drawings.toStdString() + "/" + left.front().left(left.front().size() - 6).toStdString() + "backup";
  {
    std::ofstream out(copy);
    out << "QVT1 a copy";
  }
  ASSERT_EQ(::chmod(copy.c_str(), 0644), 0);
  // The kill was a while ago.
  const timespec before[2] = {{std::time(nullptr) - 120, 0}, {std::time(nullptr) - 120, 0}};
  for (const std::string& f : {leftover, copy}) ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), before, 0), 0);

  // The next start, on a medium as quick as any.
  ASSERT_TRUE(run.Start());
  const std::string events =
      DayFolder(run) + "LOG/" + QDate::currentDate().toString("yyyy-MM-dd").toStdString() + " Events.log";
  EXPECT_TRUE(run.WaitFor([&] { return ReadFile(events).find("Removed 1 temporary file(s)") != std::string::npos; }))
      << ReadFile(events) << run.Output().toStdString();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(leftover)));
  EXPECT_EQ(ReadFile(copy), "QVT1 a copy");
  run.Stop();
}

}  // namespace
