/*
 * Checks event marks: the number kept under EVENTS in the settings file, the label callback with
 * the grid position, the line added to the day's events log, the reset prompt, and how a settings
 * file or log that cannot be written is reported. Each test builds its own TempEnv and day
 * folders, so numbering starts with nothing stored. Expected log text depends on the environment's
 * fixed clock, which SetNow moves. Prompts come from prompts::CurrentScript, whose answers a test
 * sets before the call and whose shown list records each message.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <vector>

#include "app/helpers.h"
#include "app/settingsfile.h"
#include "platform/prompts.h"
#include "runtime/eventmarks.h"
#include "tests/support/tempenv.h"

namespace {

// A mark with a known position, grid coordinates, a known heading and two depth texts. hasGrid
// keeps its default here, and the first test expects that default to give a label.
EventMarkValues Values() {
  EventMarkValues v;
  v.position.Known = true;
  v.gridEasting = 500123.455;
  v.gridNorthing = 4400000.0;
  v.gridHeading = 87.5;
  v.headingKnown = true;
  v.depthHiText = "12.34";
  v.depthLoText = "--.-";
  return v;
}
// Built once; tests that vary a field copy it first.
const EventMarkValues kValues = Values();

// Shared by all tests that pass AddLabel, so each of them clears it before its mark.
std::vector<EventLabelPlacement> gLabels;
void AddLabel(const EventLabelPlacement& l) { gLabels.push_back(l); }

TEST(EventMarks, FirstMarkIsNumberOneAndLoggedExactly) {
  TempEnv env;
  MakeDayFolders();
  gLabels.clear();
  // With no number stored yet, the first mark gets 1.
  EXPECT_EQ(AddEventMark(kValues, AddLabel), 1);
  ASSERT_EQ(gLabels.size(), 1u);
  // The label sits at the unrounded grid easting and northing; rounding is only for the log text.
  EXPECT_EQ(gLabels[0].x, 500123.455);
  EXPECT_EQ(gLabels[0].y, 4400000.0);
  EXPECT_EQ(gLabels[0].number, 1);
  // The new number is stored as text right after the mark.
  EXPECT_EQ(IniFile().ReadString("EVENTS", "Event Number", ""), "1");

  // Rounding to two decimals in the log: 500123.455 gives 500123.46, -12.005 gives -12.01 and
  // 359.999 gives 360.00. Depth texts are written exactly as given.
  EventMarkValues next = kValues;
  next.gridEasting = -12.005;
  next.gridHeading = 359.999;
  next.depthLoText = "---";
  // Moves the clock so the second line has its own stamp; 7 milliseconds is written as three
  // digits, 007.
  env.SetNow(QDateTime(QDate(2026, 1, 30), QTime(14, 36, 0, 7)));
  EXPECT_EQ(AddEventMark(next, AddLabel), 2);
  // Each entry starts with CRLF rather than ending with one, so the file begins with an empty line
  // and has no trailing line break.
  EXPECT_EQ(env.ReadFile(DayLogFolder + "2026-01-30 Events.log"),
            "\r\nEvent No:1,Date & Time:2026-01-30 143512345,Easting:500123.46,Northing:4400000.00,"
            "True Depth:12.34,True Depth:--.-,Heading:87.50"
            "\r\nEvent No:2,Date & Time:2026-01-30 143600007,Easting:-12.01,Northing:4400000.00,"
            "True Depth:12.34,True Depth:---,Heading:360.00");
  // A mark that succeeds shows no message.
  EXPECT_TRUE(prompts::CurrentScript().shown.empty());
}

// A mark while the vessel's position gets no grid position: no label at an
// old place, and the log line leaves Easting and Northing empty.
TEST(EventMarks, WithoutAGridPositionNoLabelAndNoEastingNorthing) {
  TempEnv env;
  MakeDayFolders();
  gLabels.clear();
  EventMarkValues values = kValues;
  // Only the grid flag is cleared; gridEasting and gridNorthing still hold values, yet nothing of
  // them may appear.
  values.hasGrid = false;
  EXPECT_EQ(AddEventMark(values, AddLabel), 1);
  EXPECT_TRUE(gLabels.empty());
  EXPECT_EQ(env.ReadFile(DayLogFolder + "2026-01-30 Events.log"),
            "\r\nEvent No:1,Date & Time:2026-01-30 143512345,Easting:,Northing:,"
            "True Depth:12.34,True Depth:--.-,Heading:87.50");
}

// A mark without a current position (before any fix, a receiver gone
// silent) states none and has no place on the map; a heading that is not
// known is left empty, not written as 0.
TEST(EventMarks, WithoutACurrentPositionNothingIsStatedAsOne) {
  TempEnv env;
  MakeDayFolders();
  gLabels.clear();
  EventMarkValues values = kValues;
  // A default-constructed GeoPosition stands for no position, while the grid values stay set.
  values.position = GeoPosition();
  values.headingKnown = false;
  EXPECT_EQ(AddEventMark(values, AddLabel), 1);
  EXPECT_TRUE(gLabels.empty());
  EXPECT_EQ(env.ReadFile(DayLogFolder + "2026-01-30 Events.log"),
            "\r\nEvent No:1,Date & Time:2026-01-30 143512345,Easting:,Northing:,"
            "True Depth:12.34,True Depth:--.-,Heading:");
}

TEST(EventMarks, ResetAnsweredNoChangesNothing) {
  TempEnv env;
  MakeDayFolders();
  // A stored 7 makes it visible whether the declined reset touched the number.
  IniFile().WriteInteger("EVENTS", "Event Number", 7);
  // The single scripted answer meets the one confirmation question.
  prompts::CurrentScript().answers = {prompts::Answer::No};
  EXPECT_FALSE(ResetEventNumbers());
  ASSERT_EQ(prompts::CurrentScript().shown.size(), 1u);
  EXPECT_EQ(prompts::CurrentScript().shown[0], "Event ID will restart from 1 again. Continue?");
  EXPECT_EQ(LastEventNumber(), 7);
  // A declined reset does not even create the events log.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(EventsLogFileName())));
}

TEST(EventMarks, ResetAnsweredYesRestartsAtOne) {
  TempEnv env;
  MakeDayFolders();
  IniFile().WriteInteger("EVENTS", "Event Number", 7);
  prompts::CurrentScript().answers = {prompts::Answer::Yes};
  EXPECT_TRUE(ResetEventNumbers());
  // The reset stores 0, so the next mark gets 1.
  EXPECT_EQ(IniFile().ReadString("EVENTS", "Event Number", ""), "0");
  // A null label callback is accepted; the mark is still numbered and logged.
  EXPECT_EQ(AddEventMark(kValues, nullptr), 1);
  const std::string log = env.ReadFile(EventsLogFileName());
  // rfind at position 0 tests a prefix: the reset adds a tab-separated Auto Event line just before
  // the first new event.
  EXPECT_EQ(log.rfind("\r\nAuto Event:\t2026-01-30 143512345\tEvent number was reset.\r\nEvent No:1,", 0),
            0u)
      << log;
}

TEST(EventMarks, StoredNumberThatCannotBeFollowedCountsAsZero) {
  TempEnv env;
  MakeDayFolders();
  struct Case {
    const char* stored;
    int next;
  };
  // Only a plain number is followed ("41" gives 42). Text, empty, negative and decimal values
  // count as 0, and 2147483647 cannot be raised within an int, so it also counts as 0 and the next
  // mark is 1.
  const Case cases[] = {{"41", 42}, {"abc", 1}, {"", 1}, {"-5", 1}, {"2147483647", 1}, {"3.5", 1}};
  for (const auto& c : cases) {
    // Each case overwrites the number that the previous case's mark stored.
    IniFile().WriteString("EVENTS", "Event Number", c.stored);
    EXPECT_EQ(AddEventMark(kValues, nullptr), c.next) << c.stored;
  }
}

TEST(EventMarks, UnwritableLogIsReportedAndTheNumberKept) {
  TempEnv env;
  MakeDayFolders();
  // A folder in the events log's place: it cannot be opened (a missing log
  // folder is made again).
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(EventsLogFileName())));
  gLabels.clear();
  // The log failure does not stop the mark: it is numbered, labelled and its number stored.
  EXPECT_EQ(AddEventMark(kValues, AddLabel), 1);
  EXPECT_EQ(gLabels.size(), 1u);
  EXPECT_EQ(LastEventNumber(), 1);
  ASSERT_EQ(prompts::CurrentScript().shown.size(), 1u);
  // The message names both the event number and the log path.
  EXPECT_EQ(prompts::CurrentScript().shown[0].toStdString(),
            "Event No:1 could not be written to " + EventsLogFileName() + ".");
}

TEST(EventMarks, ASettingsFileThatCannotBeWrittenIsToldAndNoNumberIsGivenTwice) {
  TempEnv env;
  MakeDayFolders();
  // With a folder at the settings file's path every write of the number fails.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(env.SettingsFile())));  // a folder in its place
  const std::string told = "could not be stored in the settings file " + env.SettingsFile();
  // Numbers still rise 1, 2, 3 while none can be stored, so no number is handed out twice.
  for (int expected : {1, 2, 3}) {
    prompts::CurrentScript().shown.clear();
    EXPECT_EQ(AddEventMark(kValues, nullptr), expected);
    ASSERT_EQ(prompts::CurrentScript().shown.size(), 1u);
    // Only the start of the message is fixed; the text may continue.
    EXPECT_EQ(prompts::CurrentScript().shown[0].toStdString().rfind("Event No:" + std::to_string(expected) + " " + told, 0),
              0u)
        << prompts::CurrentScript().shown[0].toStdString();
  }
  // A reset that cannot be stored is told and not logged as done.
  prompts::CurrentScript().shown.clear();
  prompts::CurrentScript().answers = {prompts::Answer::Yes};
  // The question is shown and answered Yes, then the failed store is told, so two messages in all.
  EXPECT_FALSE(ResetEventNumbers());
  ASSERT_EQ(prompts::CurrentScript().shown.size(), 2u);
  EXPECT_EQ(prompts::CurrentScript().shown[1].toStdString(),
            "The event number could not be reset: the settings file " + env.SettingsFile() + " could not be written.");
  EXPECT_EQ(env.ReadFile(EventsLogFileName()).find("Event number was reset."), std::string::npos);
  // After the failed reset, numbering goes on at 4 rather than restarting.
  EXPECT_EQ(AddEventMark(kValues, nullptr), 4);
}

}  // namespace
