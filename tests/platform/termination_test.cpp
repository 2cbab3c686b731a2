// Termination requests by signal, in this test process: a signal that whoever
// started the program ignored (SIGHUP under nohup) stays ignored, also during
// the closing sequence that a SIGTERM starts.
#include "platform/termination.h"

#include <gtest/gtest.h>
#include <functional>
#include <signal.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <thread>

namespace {

void (*ActionOf(int sig))(int) {
  struct sigaction sa {};
  ::sigaction(sig, nullptr, &sa);
  return sa.sa_handler;
}

}  // namespace

TEST(Termination, ASignalIgnoredAtStartStaysIgnoredWhileClosing) {
  // As a terminal starts a program in the foreground (a background job of
  // a shell has SIGINT ignored already), then as nohup starts it.
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGHUP, SIG_IGN);
  int requests = 0;
  platform::SetTerminationDeadline(0);  // the test process goes on after the request
  platform::OnTerminationRequest([&] { ++requests; });
  EXPECT_EQ(ActionOf(SIGHUP), SIG_IGN);
  EXPECT_NE(ActionOf(SIGTERM), SIG_DFL);

  ::raise(SIGTERM);  // the closing sequence starts on the event loop
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (requests == 0 && std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(requests, 1);
  // A second SIGTERM or SIGINT would end a closing that hangs; the ignored
  // SIGHUP still does nothing (were it back to its default, this process
  // would end here).
  EXPECT_EQ(ActionOf(SIGTERM), SIG_DFL);
  EXPECT_EQ(ActionOf(SIGINT), SIG_DFL);
  EXPECT_EQ(ActionOf(SIGHUP), SIG_IGN);
  ::raise(SIGHUP);
  QCoreApplication::processEvents();
  EXPECT_EQ(requests, 1);
  ::signal(SIGHUP, SIG_DFL);
}

namespace {

// Carries out a termination request in this process with the deadline given,
// the closing being `closing`; the closing ends the process itself.
[[noreturn]] void CloseWithDeadline(int deadlineMs, std::function<void()> closing) {
  platform::SetTerminationDeadline(deadlineMs);
  platform::OnTerminationDeadline([](const std::string& step) { std::fprintf(stderr, "told: %s\n", step.c_str()); });
  platform::OnTerminationRequest(std::move(closing));
  ::raise(SIGTERM);
  for (;;) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

// The deadline ends a closing that hangs, never one that progresses: work
// that goes on four times as long as the deadline and says so as it goes
// ends by itself; a step that makes no progress is ended at the deadline,
// after the step has been told.
TEST(TerminationDeadline, AProgressingClosingOutlastsItAndAHangingOneIsEnded) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CloseWithDeadline(200,
                                [] {
                                  platform::TerminationStep("saving the drawing");
                                  for (int i = 0; i < 16; ++i) {
                                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                    platform::TerminationProgress();
                                  }
                                  std::fprintf(stderr, "saved\n");
                                  std::_Exit(0);
                                }),
              ::testing::ExitedWithCode(0), "(^|\n)saved\n$");
  EXPECT_EXIT(CloseWithDeadline(200,
                                [] {
                                  platform::TerminationStep("closing the GNSS port");
                                  std::this_thread::sleep_for(std::chrono::seconds(30));
                                  std::_Exit(0);
                                }),
              ::testing::ExitedWithCode(1), "closing the GNSS port did not end.*\ntold: closing the GNSS port\n");
}

// A closing that hangs on a folder that does not answer (a hung share): the
// deadline's own end, whose events-log line would go into that folder, does
// not wait for it. The program ends a moment after the deadline, told on
// standard error, and the temporary file of a write that was under way is
// removed before the log line is tried.
TEST(TerminationDeadline, ItsEndNeverWaitsOnTheFolderThatHangs) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a process of its own: one request a process
  // The file is made once, by this process; the child started for the
  // request finds its name in the environment.
  const char* given = std::getenv("QUARIX_TEST_CUT_FILE");
  std::string temp = given ? given : "";
  if (!given) {
    char folder[] = "/tmp/termination_test-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    temp = std::string(folder) + "/drawing.qvt.a1b2c3";
    std::ofstream(temp) << "half a drawing";
    ::setenv("QUARIX_TEST_CUT_FILE", temp.c_str(), 1);
  }
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EXIT(
      {
        platform::SetTerminationDeadline(200);
        platform::RemoveWhenCut(temp);
        platform::OnTerminationDeadline([](const std::string&) {
          for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));  // the log's folder hangs
        });
        platform::OnTerminationRequest([] {
          platform::TerminationStep("saving the drawing");
          for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));  // so does the save
        });
        ::raise(SIGTERM);
        for (;;) {
          QCoreApplication::processEvents();
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      },
      ::testing::ExitedWithCode(1), "saving the drawing did not end");
  // The deadline and the moment given to the log line.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  EXPECT_NE(::access(temp.c_str(), F_OK), 0) << "the temporary file was left behind";
  ::unlink(temp.c_str());
  ::rmdir(temp.substr(0, temp.rfind('/')).c_str());
  ::unsetenv("QUARIX_TEST_CUT_FILE");
}
