/*
 * Checks the day's geodesy log: each call appends a session block listing the GEODETIC_PARAMETERS
 * settings, and a file not yet present starts with a header line and a rule. The file name follows
 * the current day, and TempEnv's clock supplies the stamp of each block. Lines and Block rebuild
 * the expected text in the written layout, and SetUp makes the day's log folder that
 * WriteGeodesyLog writes into.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "app/helpers.h"
#include "app/settingsfile.h"
#include "app/textfile.h"
#include "runtime/geodesylog.h"
#include "tests/support/tempenv.h"

namespace {

// Every line ends with CRLF, the last one included.
std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

// Entries 8, 9 and 11 to 13 are whole lines already formatted by the caller; the block ends with a
// 40-dash rule and an empty line.
std::string Block(const std::string& time, const std::vector<std::string>& values) {
  // values: SMA, IF, name, DTP, rot, shift, ppm, TM, cm line, fe line, LCC, sp, cp, fe
  return Lines({"=== SESSION START: " + time + " ===", "", "--- ELLIPSOID ---",
                "Semi-Major Axis: " + values[0], "Inverse Flattening: " + values[1], "",
                "--- DATUM TRANSFORMATION ---", "Name of Datum: " + values[2], "Use DTP: " + values[3],
                "X/Y/Z Rotation: " + values[4], "X/Y/Z Shift: " + values[5], "Scale PPM: " + values[6], "",
                "--- TRANSVERSE MERCATOR ---", "Use TM: " + values[7], values[8], values[9], "",
                "--- LAMBERT CONFORMAL CONIC ---", "Use LCC: " + values[10], values[11], values[12], values[13],
                "", std::string(40, '-'), ""});
}

class GeodesyLog : public ::testing::Test {
 protected:
  // The last test removes this folder itself to check that it is made again.
  void SetUp() override { QDir().mkpath(QString::fromStdString(DayLogFolder)); }
  TempEnv env;
};

TEST_F(GeodesyLog, FirstStartWritesHeaderAndBlockSecondStartOnlyABlock) {
  IniFile ini;
  const char* s = "GEODETIC_PARAMETERS";
  ini.WriteString(s, "SemiMajorAxis", "6378137");
  // The stored text is copied to the log as is, without being checked.
  ini.WriteString(s, "InverseFlattening", "0.0033528106647474");
  ini.WriteString(s, "Name of Datum", "ED50 Turkey");
  // A true bool is logged as "Yes".
  ini.WriteBool(s, "Use DTP", true);
  ini.WriteString(s, "X_Rotation", "0.1");
  ini.WriteString(s, "Y_Rotation", "-0.2");
  ini.WriteString(s, "Z_Rotation", "0.3");
  ini.WriteString(s, "X_Shift", "-84");
  ini.WriteString(s, "Y_Shift", "-107");
  ini.WriteString(s, "Z_Shift", "-120");
  ini.WriteString(s, "Scale_PPM", "1.5");
  ini.WriteString(s, "Use Projection   ", "1");  // padded key names are found too
  ini.WriteString(s, "Central_Meridian", "33");
  ini.WriteString(s, "Reference_Latitude", "0");
  ini.WriteString(s, "Scale_Factor", "0.9996");
  ini.WriteString(s, "False_Easting", "500000");
  ini.WriteString(s, "False_Northing", "0");
  // A stored "0" is logged as "No".
  ini.WriteString(s, "cbUseLCCProjection", "0");
  ini.WriteString(s, "eLCCSP1", "40");
  ini.WriteString(s, "eLCCSP2", "42");
  ini.WriteString(s, "eLCCCP", "41");
  ini.WriteString(s, "eLCCM", "35");
  ini.WriteString(s, "eLCCFE", "1000");
  ini.WriteString(s, "eLCCFN", "2000");

  WriteGeodesyLog();
  env.SetNow(QDateTime(QDate(2026, 1, 30), QTime(15, 0, 1, 2)));
  // The second call after SetNow must add only a block stamped with the new time, not a second
  // header.
  WriteGeodesyLog();

  // Rotations and shifts are each joined with ", " in X, Y, Z order.
  const std::vector<std::string> v = {"6378137", "0.0033528106647474", "ED50 Turkey", "Yes",
                                      "0.1, -0.2, 0.3", "-84, -107, -120", "1.5", "Yes",
                                      "CM: 33, Ref Lat: 0, SF: 0.9996", "FE: 500000, FN: 0", "No",
                                      "SP1: 40, SP2: 42", "CP: 41, CM: 35", "FE: 1000, FN: 2000"};
  // Header once, then one block per call; the stamp is hours, minutes, seconds and milliseconds
  // run together.
  const std::string expected = Lines({"GEODETIC PARAMETERS LOG - 2026-01-30", std::string(40, '='), ""}) +
                               Block("143512345", v) + Block("150001002", v);
  EXPECT_EQ(env.ReadFile(DayLogFolder + "2026-01-30 Geodesy.txt"), expected);
}

// The log is appended to, never written anew: what is in it stays byte for
// byte (a log the surveyor edited, a last line cut short) and the block
// starts on a line of its own.
TEST_F(GeodesyLog, ABlockIsAppendedAndTheFileIsNotWrittenAnew) {
  const std::string file = DayLogFolder + "2026-01-30 Geodesy.txt";
  // Mixed line endings and no final line break; the block must follow an inserted CRLF with the
  // earlier text left untouched.
  const std::string earlier = "GEODETIC PARAMETERS LOG - 2026-01-30\nedited by hand\r\ncut short";
  ASSERT_TRUE(WriteFileAtomically(file, earlier));
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  WriteGeodesyLog();
  const std::string text = env.ReadFile(file);
  EXPECT_EQ(text.rfind(earlier + "\r\n=== SESSION START: 143512345 ===\r\n", 0), 0u) << text;
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  // An append keeps the inode, while a file written anew and put in place would show another one.
  EXPECT_EQ(after.st_ino, before.st_ino);  // the same file, appended to
}

TEST_F(GeodesyLog, MissingSectionGivesEmptyValuesAndNo) {
  WriteGeodesyLog();
  // With no section, strings are empty, bools are "No", and the joined lists keep their
  // separators, giving ", , ".
  const std::vector<std::string> v = {"", "", "", "No", ", , ", ", , ", "", "No", "CM: , Ref Lat: , SF: ",
                                      "FE: , FN: ", "No", "SP1: , SP2: ", "CP: , CM: ", "FE: , FN: "};
  EXPECT_EQ(env.ReadFile(DayLogFolder + "2026-01-30 Geodesy.txt"),
            Lines({"GEODETIC PARAMETERS LOG - 2026-01-30", std::string(40, '='), ""}) + Block("143512345", v));
}

TEST_F(GeodesyLog, AfterMidnightANewFileWithItsHeaderInTheStartDaysFolder) {
  WriteGeodesyLog();
  // Five past midnight: the file takes the new day's name and its own header, still under
  // DayLogFolder.
  env.SetNow(QDateTime(QDate(2026, 1, 31), QTime(0, 5, 0, 0)));
  WriteGeodesyLog();
  const std::string next = env.ReadFile(DayLogFolder + "2026-01-31 Geodesy.txt");
  EXPECT_EQ(next.rfind("GEODETIC PARAMETERS LOG - 2026-01-31\r\n", 0), 0u);
  EXPECT_NE(next.find("=== SESSION START: 000500000 ==="), std::string::npos);
  // The previous day's file gets nothing from the call after midnight.
  EXPECT_EQ(env.ReadFile(DayLogFolder + "2026-01-30 Geodesy.txt").find("000500000"), std::string::npos);
}

TEST_F(GeodesyLog, AVanishedLogFolderIsMadeAgainAndAnUnwritableOneRaises) {
  const QString folder = QString::fromStdString(DayLogFolder);
  QDir(folder).removeRecursively();  // deleted during the survey
  WriteGeodesyLog();
  EXPECT_EQ(env.ReadFile(DayLogFolder + "2026-01-30 Geodesy.txt").rfind("GEODETIC PARAMETERS LOG", 0), 0u);

  QDir(folder).removeRecursively();
  QFile blocker(folder.endsWith('/') ? folder.chopped(1) : folder);  // a file where the folder should be
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // With a plain file where the folder should be, the folder cannot be made, and the call throws
  // instead of writing nothing silently.
  EXPECT_THROW(WriteGeodesyLog(), std::runtime_error);
}

}  // namespace
