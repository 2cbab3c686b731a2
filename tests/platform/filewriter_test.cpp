// The survey's file writer: jobs in order on a thread of their own, a bounded
// wait for them, and what they tell brought back to the window's thread.
#include "platform/filewriter.h"

#include "platform/appendfile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

namespace {

class FileWriter : public ::testing::Test {
 protected:
  void TearDown() override {
    Release();
    EXPECT_TRUE(filewriter::StopForTests(5000));
  }
  // A job that stands for a folder that does not answer until released.
  std::function<void()> Hung() {
    return [this] {
      std::unique_lock lock(m);
      released.wait(lock, [&] { return open; });
    };
  }
  void Release() {
    std::lock_guard lock(m);
    open = true;
    released.notify_all();
  }
  std::mutex m;
  std::condition_variable released;
  bool open = false;
};

TEST_F(FileWriter, NotStartedEveryJobRunsAtOnceOnTheCaller) {
  ASSERT_FALSE(filewriter::Started());
  QThread* ran = nullptr;
  filewriter::Write([&] { ran = QThread::currentThread(); });
  EXPECT_EQ(ran, QThread::currentThread());
  bool told = false;
  filewriter::Tell([&] { told = true; });
  EXPECT_TRUE(told);
}

// Jobs run one after the other in the order given, off the caller's thread;
// what they tell reaches the caller's thread in order too.
TEST_F(FileWriter, JobsRunInOrderOnTheWritersThreadAndTellOnTheWindowsThread) {
  filewriter::Start();
  std::vector<int> order;  // written by the jobs only
  std::atomic<bool> offCaller{true};
  std::vector<int> told;
  QThread* const caller = QThread::currentThread();
  for (int i = 0; i < 200; ++i)
    filewriter::Write([&, i] {
      if (QThread::currentThread() == caller) offCaller = false;
      order.push_back(i);
      if (i % 50 == 0) filewriter::Tell([&told, i, caller] {
          EXPECT_EQ(QThread::currentThread(), caller);
          told.push_back(i);
        });
    });
  ASSERT_TRUE(filewriter::Flush(5000));
  EXPECT_TRUE(offCaller);
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
  EXPECT_TRUE(told.empty());  // not before the window's thread takes its events
  QCoreApplication::processEvents();
  EXPECT_EQ(told, (std::vector<int>{0, 50, 100, 150}));
}

// A folder that does not answer holds the writer, never the caller: Write
// returns at once and Flush gives up after its time, telling that it did.
TEST_F(FileWriter, AHungFolderHoldsOnlyTheWriterAndAFlushGivesUpInTime) {
  filewriter::Start();
  filewriter::Write(Hung());
  bool after = false;
  filewriter::Write([&] { after = true; });
  EXPECT_EQ(filewriter::Pending(), 2u);
  EXPECT_FALSE(filewriter::Flush(100));
  EXPECT_FALSE(filewriter::FlushWhileProgressing(100));
  EXPECT_FALSE(after);
  Release();
  EXPECT_TRUE(filewriter::Flush(5000));
  EXPECT_TRUE(after);
  EXPECT_EQ(filewriter::Pending(), 0u);
}

// A slow folder that takes every write in the end is waited for as long as
// it takes, each write a sign of progress; a flush gives up only on a stall.
TEST_F(FileWriter, AFlushWaitsForAFolderThatIsSlowButProgresses) {
  filewriter::Start();
  filewriter::SetBeforeEachJobForTests([] { QThread::msleep(40); });
  int written = 0, progress = 0;
  for (int i = 0; i < 10; ++i) filewriter::Write([&] { ++written; });
  EXPECT_TRUE(filewriter::FlushWhileProgressing(300, [&] { ++progress; }));  // 400 ms in all
  filewriter::SetBeforeEachJobForTests({});
  EXPECT_EQ(written, 10);
  EXPECT_GE(progress, 1);
}

// A job that throws (out of memory) loses only itself.
TEST_F(FileWriter, AJobThatThrowsLosesOnlyItself) {
  filewriter::Start();
  filewriter::Write([] { throw std::bad_alloc(); });
  bool after = false;
  filewriter::Write([&] { after = true; });
  ASSERT_TRUE(filewriter::Flush(5000));
  EXPECT_TRUE(after);
}


// --- Appended files ----------------------------------------------------------

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

filewriter::Entry Line(const std::string& text, std::function<void(bool, int)> written = {},
                       std::function<void(bool)> durable = {}) {
  filewriter::Entry e;
  e.bytes = text;
  e.written = std::move(written);
  e.durable = std::move(durable);
  return e;
}

// A folder whose first write is held until the test lets it go, and which
// counts the writes it takes.
std::atomic<int> writes{0};
std::atomic<bool> gateOpen{true};
ssize_t GatedWrite(int fd, const void* data, size_t size) {
  if (writes++ == 0)
    while (!gateOpen) QThread::msleep(1);
  return ::write(fd, data, size);
}

// What the disk holds for sure: a file's length at its last sync, and the
// folders synced.
std::mutex syncMutex;
std::map<std::string, off_t> syncedLength;
std::set<std::string> syncedFolders;
int ModelSync(int fd) {
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, path, sizeof path - 1);
  struct stat st {};
  if (n <= 0 || ::fstat(fd, &st) != 0) return -1;
  std::lock_guard lock(syncMutex);
  const std::string name(path, static_cast<std::size_t>(n));
  if (S_ISDIR(st.st_mode)) syncedFolders.insert(name);
  else syncedLength[name] = st.st_size;
  return 0;
}

class AppendedFiles : public FileWriter {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    folder = dir.path().toStdString() + "/";
    filewriter::ResetMeasures();
    std::lock_guard lock(syncMutex);
    syncedLength.clear();
    syncedFolders.clear();
  }
  void TearDown() override {
    gateOpen = true;
    FileWriter::TearDown();
    filewriter::SetLagToldForTests(0);
    SetAppendWriteForTests(nullptr);
    filewriter::SetSyncForTests(nullptr);
    filewriter::SetNoticeHandler({});
  }
  // Starts the writer with a line for records.csv whose write is under way
  // and held (until gateOpen); the file's name.
  std::string HoldTheFirstWrite() {
    filewriter::Start();
    writes = 0;
    gateOpen = false;
    SetAppendWriteForTests(GatedWrite);
    const std::string file = folder + "records.csv";
    filewriter::Append(file, Line("0\r\n"));
    while (writes == 0) QThread::msleep(1);
    return file;
  }
  QTemporaryDir dir;
  std::string folder;
};

// Lines queued behind a write that takes long (a slow stick) go out together
// in the next write, in order: the writer's rate grows with what waits, so
// it never falls behind for good, and the closing has no backlog to wait out.
TEST_F(AppendedFiles, EverythingQueuedBehindASlowWriteGoesOutInOneWrite) {
  const std::string file = HoldTheFirstWrite();
  for (int i = 1; i < 500; ++i) filewriter::Append(file, Line(std::to_string(i) + "\r\n"));
  gateOpen = true;
  ASSERT_TRUE(filewriter::Flush(5000));
  EXPECT_EQ(writes.load(), 2);
  std::string expected;
  for (int i = 0; i < 500; ++i) expected += std::to_string(i) + "\r\n";
  EXPECT_EQ(Slurp(file), expected);
  EXPECT_EQ(filewriter::Measured().bytesWaiting, 0u);
}

// What is written is synced: at a flush at once, else within the interval,
// and only then is an entry told durable. A file the writer creates is made
// durable with its folder and the folders above it (a new day folder).
TEST_F(AppendedFiles, AnEntryIsToldDurableOnlyOnceItsFileAndANewFilesFoldersAreSynced) {
  filewriter::SetSyncForTests(ModelSync);
  filewriter::Start();
  const std::string day = folder + "2026-01-30";
  ASSERT_EQ(::mkdir(day.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((day + "/LOG").c_str(), 0755), 0);
  const std::string file = day + "/LOG/records.csv";
  std::atomic<int> written{0}, durable{0};
  filewriter::Append(file, Line("a\r\n", [&](bool ok, int) { written += ok; }, [&](bool ok) { durable += ok; }));
  // Not waited for: the interval makes it durable.
  for (int i = 0; i < 400 && durable == 0; ++i) QThread::msleep(5);
  EXPECT_EQ(written.load(), 1);
  EXPECT_EQ(durable.load(), 1);
  {
    std::lock_guard lock(syncMutex);
    EXPECT_EQ(syncedLength[file], 3);
    EXPECT_EQ(syncedFolders, (std::set<std::string>{day + "/LOG", day, folder.substr(0, folder.size() - 1)}));
  }
  filewriter::Append(file, Line("b\r\n", {}, [&](bool ok) { durable += ok; }));
  ASSERT_TRUE(filewriter::Flush(5000));
  EXPECT_EQ(durable.load(), 2);
  std::lock_guard lock(syncMutex);
  EXPECT_EQ(syncedLength[file], 6);
}

// A file that a power cut or a crash left with a cut last line (no line end,
// or NUL bytes where its last writes were to go) gets its line ended before
// the first new entry, once, and that is told; a whole file is left alone. A
// file whose entries lead with their line end (the events log) loses only
// the NUL bytes.
TEST_F(AppendedFiles, ACutLastLineIsEndedBeforeTheFirstNewEntryAndTold) {
  struct Case {
    const char* what;
    std::string before;
    filewriter::LineEnds ends;
    std::string after;  // after the entry "new\r\n" (or "\r\nnew" when leading)
    bool told;
  };
  using filewriter::LineEnds;
  const std::vector<Case> cases = {
      {"whole", "a,b\r\n", LineEnds::Trail, "a,b\r\nnew\r\n", false},
      {"empty", "", LineEnds::Trail, "new\r\n", false},
      {"cut line", "a,b\r\n2026-01-30 1435", LineEnds::Trail, "a,b\r\n2026-01-30 1435\r\nnew\r\n", true},
      {"cut after CR", "a,b\r", LineEnds::Trail, "a,b\r\nnew\r\n", true},
      {"NUL bytes", "a,b\r\n" + std::string(4096 + 17, '\0'), LineEnds::Trail, "a,b\r\nnew\r\n", true},
      {"cut line and NUL bytes", "a,b\r\nc," + std::string(300, '\0'), LineEnds::Trail, "a,b\r\nc,\r\nnew\r\n", true},
      {"only NUL bytes", std::string(5000, '\0'), LineEnds::Trail, "new\r\n", true},
      {"log, whole", "\r\nAuto Event:\tx", LineEnds::Lead, "\r\nAuto Event:\tx\r\nnew", false},
      {"log, NUL bytes", "\r\nAuto Event:\tx" + std::string(100, '\0'), LineEnds::Lead, "\r\nAuto Event:\tx\r\nnew",
       true},
  };
  std::vector<std::string> told;
  filewriter::SetNoticeHandler([&](const std::string& text) { told.push_back(text); });
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string file = folder + "file" + std::to_string(i);
    Put(file, c.before);
    told.clear();
    const std::string entry = c.ends == LineEnds::Lead ? "\r\nnew" : "new\r\n";
    filewriter::Write([&] {
      filewriter::AppendToFile(file, Line(entry), {}, c.ends);
      filewriter::AppendToFile(file, Line(""), {}, c.ends);  // the same run: ended once only
    });
    EXPECT_EQ(Slurp(file), c.after) << c.what;
    ASSERT_EQ(told.size(), c.told ? 1u : 0u) << c.what;
    if (c.told) EXPECT_NE(told[0].find(file), std::string::npos) << told[0];
  }
}

// A write that fails part-way (a full disk) leaves nothing of the lines it
// carried, is told for each of them, and the next lines go on whole.
TEST_F(AppendedFiles, AFailedWriteIsCutBackAndEveryEntryInItIsToldLost) {
  static std::atomic<bool> full{false};
  SetAppendWriteForTests([](int fd, const void* data, size_t size) -> ssize_t {
    if (!full) return ::write(fd, data, size);
    if (size > 1) return ::write(fd, data, size / 2);
    errno = ENOSPC;
    return -1;
  });
  filewriter::Start();
  const std::string file = folder + "records.csv";
  std::vector<int> failed;
  std::mutex m;
  filewriter::Append(file, Line("first\r\n"));
  ASSERT_TRUE(filewriter::Flush(5000));
  full = true;
  filewriter::Write([&] {
    for (int i = 0; i < 3; ++i)
      filewriter::AppendToFile(file, Line("lost " + std::to_string(i) + "\r\n", [&, i](bool ok, int err) {
        std::lock_guard lock(m);
        if (!ok && err == ENOSPC) failed.push_back(i);
      }));
  });
  ASSERT_TRUE(filewriter::Flush(5000));
  full = false;
  filewriter::Append(file, Line("after\r\n"));
  ASSERT_TRUE(filewriter::Flush(5000));
  EXPECT_EQ(failed, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Slurp(file), "first\r\nafter\r\n");
  EXPECT_EQ(filewriter::Measured().entriesFailed, 3u);
}

// A folder that holds the writer (a write that does not come back for long)
// is told once the oldest line waiting passes the lag that is told, even
// while the writer is held, and told again once it has caught up.
TEST_F(AppendedFiles, TheWritersLagIsToldOnceWhenItPassesItsBoundAndAgainWhenCaughtUp) {
  std::vector<std::string> told;
  filewriter::SetNoticeHandler([&](const std::string& text) { told.push_back(text); });
  filewriter::SetLagToldForTests(200);
  const std::string file = HoldTheFirstWrite();
  for (int i = 1; i <= 30; ++i) {  // a line every 20 ms, while the write is held
    QThread::msleep(20);
    filewriter::Append(file, Line(std::to_string(i) + "\r\n"));
  }
  QCoreApplication::processEvents();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].rfind("The survey folder is behind: ", 0), 0u) << told[0];
  EXPECT_GE(filewriter::Measured().lagMs, 500);
  gateOpen = true;
  ASSERT_TRUE(filewriter::Flush(5000));
  QCoreApplication::processEvents();
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[1], "The survey folder has caught up: soundings and log lines reach the disk within a second again.");
  EXPECT_EQ(filewriter::Measured().lagMs, 0);
  EXPECT_GE(filewriter::Measured().maxLagMs, 500);
}

// A medium that takes the writes but cannot keep them (a stick pulled, an
// I/O error) fails the sync: the lines are not told durable, the failure is
// told once, and the return once the syncs work again.
TEST_F(AppendedFiles, ASyncThatFailsIsToldOnceAndItsLinesAreNotDurable) {
  static std::atomic<bool> failing{true};
  filewriter::SetSyncForTests([](int fd) {
    if (!failing) return ::fdatasync(fd);
    errno = EIO;
    return -1;
  });
  std::vector<std::string> told;
  filewriter::SetNoticeHandler([&](const std::string& text) { told.push_back(text); });
  filewriter::Start();
  const std::string file = folder + "records.csv";
  std::atomic<int> durable{0}, notDurable{0};
  const auto line = [&](const char* text) {
    return Line(text, {}, [&](bool ok) { ++(ok ? durable : notDurable); });
  };
  filewriter::Append(file, line("a\r\n"));
  ASSERT_TRUE(filewriter::Flush(5000));
  filewriter::Append(file, line("b\r\n"));
  ASSERT_TRUE(filewriter::Flush(5000));
  failing = false;
  filewriter::Append(file, line("c\r\n"));
  ASSERT_TRUE(filewriter::Flush(5000));
  QCoreApplication::processEvents();
  EXPECT_EQ(notDurable.load(), 2);
  EXPECT_EQ(durable.load(), 1);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0], "The survey file " + file + " cannot be made durable on the disk (Input/output error): its latest "
                     "lines may be lost.");
  EXPECT_EQ(told[1], "The survey file " + file + " reaches the disk again.");
}

}  // namespace
