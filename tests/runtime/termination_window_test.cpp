// A termination request (a logout, Ctrl+C, a closed terminal) ends the
// program whatever is open: here the offsets dialog with its keypad, the
// device settings and a question whose box has no Cancel button (such a box
// refuses to be closed, which used to keep the whole program alive), each
// with its own event loop running. The closing still saves as File > Exit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTimer>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <cstdio>
#include <cstdlib>

#include "app/helpers.h"
#include "app/settingsfile.h"
#include "app/textfile.h"
#include "canvas/QuarixCanvas.h"
#include "drawingfiles/qvtfile.h"
#include "platform/prompts.h"
#include "platform/termination.h"
#include "tests/runtime/formsfixture.h"

namespace {

using TerminationWindows = FormsTest;

// A termination request comes once in a program's life, and what it leaves
// (the closing done, message boxes that no longer wait) stays: each test
// runs in a process started afresh for it, alone or with the others.
template <class Body>
void InProcessOfItsOwn(Body body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        body();
        std::fflush(nullptr);
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(TerminationWindows, ASignalEndsTheProgramWithDialogsAKeypadAndAQuestionOpen) {
  InProcessOfItsOwn([&] {
    // Ctrl+C in the terminal the program was started from (a background job
    // of a shell has SIGINT ignored, and so the program leaves it).
    ::signal(SIGINT, SIG_DFL);
    Start();
    platform::SetTerminationDeadline(0);  // the test process goes on after the request
    CloseOnTerminationRequest();
    prompts::StopScript();  // real message boxes from here on

    prompts::Answer answer = prompts::Answer::None;
    bool asked = false, answered = false;
    QTimer::singleShot(100, [&] {
      Offsets->show();
      FNav->ShowNumericKeypad(Offsets->OffsetA);
      FGPS->show();
      QTimer::singleShot(300, [] { ::raise(SIGINT); });
      asked = true;
      answer = prompts::AskYesNo("Delete the selected tracks?");
      answered = true;
    });
    // A request that is not carried out ends this loop with another code.
    QTimer::singleShot(20000, [] { QCoreApplication::exit(99); });
    const int result = QApplication::exec();
    prompts::StartScript();

    EXPECT_EQ(result, 0) << "the termination request did not end the program";
    EXPECT_TRUE(asked);
    EXPECT_TRUE(answered);
    EXPECT_NE(answer, prompts::Answer::Yes);  // nobody said yes
    EXPECT_TRUE(platform::TerminationRequested());
    // A box asked after the request does not wait for an answer.
    prompts::StopScript();
    EXPECT_EQ(prompts::AskYesNo("Another question?"), prompts::Answer::No);
    prompts::StartScript();

    // Saved as File > Exit saves: the drawing, the map settings, the placements.
    const std::string saved = IniFile().ReadString("FILE", "Last File Saved", "");
    EXPECT_FALSE(saved.empty());
    EXPECT_FALSE(env.ReadFile(saved).empty());
    EXPECT_TRUE(IniFile().ValueExists("CANVAS", "PlanWorldLeft"));
    EXPECT_TRUE(IniFile().ValueExists("Offsets", "Left"));
  });
}

// A request that comes while a message box of the start waits (before the
// main loop runs) closes the program, and the main loop is then not entered.
TEST_F(TerminationWindows, ASignalDuringAMessageBoxAtStartEndsTheProgram) {
  InProcessOfItsOwn([&] {
    platform::SetTerminationDeadline(0);
    CloseOnTerminationRequest();
    Start();
    prompts::StopScript();
    QTimer::singleShot(300, [] { ::raise(SIGTERM); });
    prompts::ShowMessage("The last saved drawing could not be reloaded.");
    prompts::StartScript();
    QTimer::singleShot(20000, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(RunUntilClosed(), 0) << "the main loop ran on after the closing";
    EXPECT_FALSE(IniFile().ReadString("FILE", "Last File Saved", "").empty());
  });
}

// The same during the start's own message (the last drawing is missing),
// shown before the windows are put at their places: they stand where nobody
// put them, and the placements stored stay as they were.
TEST_F(TerminationWindows, ASignalDuringTheStartsMessageKeepsTheStoredPlacements) {
  InProcessOfItsOwn([&] {
    {
      IniFile ini;
      ini.WriteString("FILE", "Last File Saved", env.Home() + "gone.qvt");
      for (const char* section : {"FNav", "Navset"}) {
        ini.WriteInteger(section, "Left", 30);
        ini.WriteInteger(section, "Top", 40);
      }
      ASSERT_TRUE(ini.UpdateFile());
    }
    platform::SetTerminationDeadline(0);
    CloseOnTerminationRequest();
    prompts::StopScript();
    QTimer::singleShot(300, [] { ::raise(SIGTERM); });
    Start();  // the message waits inside the first showing
    prompts::StartScript();
    QTimer::singleShot(20000, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(RunUntilClosed(), 0);
    EXPECT_TRUE(platform::TerminationRequested());

    IniFile ini;
    for (const char* section : {"FNav", "Navset"}) {
      EXPECT_EQ(ini.ReadInteger(section, "Left", -1), 30) << section;
      EXPECT_EQ(ini.ReadInteger(section, "Top", -1), 40) << section;
    }
    EXPECT_FALSE(ini.SectionExists("fJoystick"));
  });
}

// A medium that takes 640 KB a second (a stick, an SD card, a busy share),
// as the system's write into it behaves.
ssize_t WriteAt640KBps(int fd, const void* data, size_t size) {
  std::this_thread::sleep_for(std::chrono::microseconds(size * 1000000 / (640 * 1024)));
  return ::write(fd, data, size);
}

// A logout with a large map: the closing's save takes many times the
// termination deadline but progresses all along, so it finishes, the drawing
// is saved whole, no temporary file stays and the program ends normally (a
// deadline that cut it would end this process with status 1): a save whose
// packing takes long, and one whose file goes to a slow medium.
TEST_F(TerminationWindows, ASaveLongerThanTheDeadlineThatProgressesIsFinished) {
  const struct {
    const char* name;
    int lines;
    unsigned threads;
    std::size_t pieceBytes;
    ssize_t (*write)(int, const void*, size_t);
  } cases[] = {
      // One thread in small pieces: packing of well over a second.
      {"slow packing", 1000000, 1, 32 * 1024, nullptr},
      // A file of some MB at 640 KB/s.
      {"slow medium", 150000, qvt::Spread().Threads, qvt::Spread().PieceBytes, WriteAt640KBps},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InProcessOfItsOwn([&] {
      Start();
      for (int i = 0; i < c.lines; ++i)
        FNav->fcad->DrawLine(450000 + i * 0.25, 4500000 + i % 977, 450000 + i * 0.25 + 1, 4500000, 0);
      const std::size_t shapes = FNav->fcad->Shapes.size();
      qvt::Spread().Threads = c.threads;
      qvt::Spread().PieceBytes = c.pieceBytes;
      SetWholeWriteForTests(c.write);
      platform::SetTerminationDeadline(500);
      CloseOnTerminationRequest();
      QTimer::singleShot(100, [] { ::raise(SIGTERM); });
      QTimer::singleShot(60000, [] { QCoreApplication::exit(99); });
      const int result = QApplication::exec();
      platform::SetTerminationDeadline(0);  // this test goes on after the closing
      SetWholeWriteForTests(nullptr);

      EXPECT_EQ(result, 0);
      const std::string saved = IniFile().ReadString("FILE", "Last File Saved", "");
      ASSERT_FALSE(saved.empty());
      EXPECT_NE(EventsLog().find("\tAuto-saved: " + saved), std::string::npos) << EventsLog();
      const QStringList files = QDir(QString::fromStdString(DayLayoutFolder)).entryList(QDir::Files);
      EXPECT_EQ(files, QStringList{QString::fromStdString(saved.substr(saved.rfind('/') + 1))});
      TQuarixCanvasModel back;
      ASSERT_EQ(back.CadLoad(saved, -1, -1, 0), 1);
      EXPECT_EQ(back.Shapes.size(), shapes);
      EXPECT_TRUE(IniFile().ValueExists("CANVAS", "PlanWorldLeft"));
    });
  }
}

// A medium whose writes never come back.
ssize_t WriteThatHangs(int, const void*, size_t) {
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

// A closing whose save stops progressing is ended at the deadline with
// status 1; its events-log line, in a folder that answers, says which step
// did not end and ends its line, as nothing comes after it.
TEST_F(TerminationWindows, TheDeadlinesEventsLogLineEndsItsLine) {
  Start();
  GTEST_FLAG_SET(death_test_style, "fast");  // the child writes into this test's folders
  EXPECT_EXIT(
      {
        SetWholeWriteForTests(WriteThatHangs);
        platform::SetTerminationDeadline(300);
        CloseOnTerminationRequest();
        QTimer::singleShot(0, [] { ::raise(SIGTERM); });
        QApplication::exec();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(1), "did not end");
  const std::string log = EventsLog();
  const std::string told = "\tClosing ended by the termination deadline: saving the drawing made no progress; the "
                           "rest of the closing was not done\r\n";
  ASSERT_GE(log.size(), told.size()) << log;
  EXPECT_EQ(log.substr(log.size() - told.size()), told) << log;
}

}  // namespace
