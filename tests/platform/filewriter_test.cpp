// The survey's file writer: jobs in order on a thread of their own, a bounded
// wait for them, and what they tell brought back to the window's thread.
#include "platform/filewriter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <condition_variable>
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

}  // namespace
