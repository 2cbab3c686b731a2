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
#include <thread>

namespace {

void (*ActionOf(int sig))(int) {
  struct sigaction sa {};
  ::sigaction(sig, nullptr, &sa);
  return sa.sa_handler;
}

}  // namespace

TEST(Termination, ASignalIgnoredAtStartStaysIgnoredWhileClosing) {
  ::signal(SIGHUP, SIG_IGN);  // as nohup starts the program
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
              ::testing::ExitedWithCode(1), "told: closing the GNSS port\n.*closing the GNSS port did not end");
}
