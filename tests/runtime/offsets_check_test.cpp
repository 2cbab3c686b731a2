/*
 * Exercises the window-free offsets checks. CheckEntries validates an Entries record and returns
 * ok, a focus field, a conversion-error flag and a message in English or Turkish.
 * WithStoredNumbers normalises the number texts, and ClockTextBad judges the clock text.
 * ReportText builds the report block, and WriteSection and ReadSection move the entries through
 * the settings file. Each test starts from Good() and changes only the fields it is about; rows
 * that break two fields show which check runs first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/helpers.h"
#include "app/settingsfile.h"
#include "runtime/offsetscheck.h"
#include "tests/support/tempenv.h"

namespace {

using offsets::Entries;
using offsets::Field;

// A record that passes every check: A + C equals B exactly (0.50 + 1.50 = 2.00), SV lies inside
// the band the SV rows mark out, and every text field is filled. The time text matches TempEnv's
// fixed clock.
Entries Good() {
  Entries e;
  e.offsetA = "0.50";
  e.offsetB = "2.00";
  e.offsetC = "1.50";
  e.sv = "1480";
  e.tideHt = "1.00";
  e.location = "Haliç";
  e.surveyBoat = "Martı";
  e.surveyor = "Ayşe";
  e.time = "2026-01-30 143512345";
  return e;
}

// The checks in their order, with their exact messages in both languages.
TEST(OffsetsCheck, ChecksInOrder) {
  // One failing case. change turns Good() into an entry that must fail, focus is the edit expected
  // to receive focus, and the two texts are the exact messages for each language.
  struct Row {
    std::string name;
    void (*change)(Entries&);
    Field focus;
    const char* english;
    const char* turkish;
  };
  // Rows that break two fields pin the order. The first row empties both A and the location yet
  // must report A, so number checks run before text checks. The location row also empties the
  // surveyor. The geometry row also sets SV to 2000, out of range, and must still report the
  // geometry, with focus on A.
  const std::vector<Row> rows = {
      {"A empty before the text checks", [](Entries& e) { e.offsetA = ""; e.location = ""; }, Field::OffsetA,
       "Failed! Recheck offset A", "Başarısız! A değerini yeniden kontrol ediniz."},
      {"B", [](Entries& e) { e.offsetB = "xy"; }, Field::OffsetB, "Failed! Recheck offset B",
       "Başarısız! B değerini yeniden kontrol ediniz."},
      {"C", [](Entries& e) { e.offsetC = "-."; }, Field::OffsetC, "Failed! Recheck offset C",
       "Başarısız! C değerini yeniden kontrol ediniz."},
      {"SV", [](Entries& e) { e.sv = ""; }, Field::SV, "Failed! Recheck SV value",
       "Başarısız! SV/SH değerini yeniden kontrol ediniz."},
      {"tide", [](Entries& e) { e.tideHt = "one"; }, Field::TideHt, "Failed! Recheck tide height",
       "Başarısız! Su kotunu kontrol ediniz."},
      {"location", [](Entries& e) { e.location = ""; e.surveyor = ""; }, Field::Location,
       "Failed! Location cannot be missing", "Başarısız! Yer adı boş olamaz"},
      {"boat", [](Entries& e) { e.surveyBoat = ""; }, Field::SurveyBoat,
       "Failed! Name/type of survey boat cannot be missing", "Başarısız! Ölçme aracının adı boş olamaz"},
      {"surveyor", [](Entries& e) { e.surveyor = ""; }, Field::Surveyor, "Failed! Name of surveyor cannot be missing",
       "Başarısız! Öçen kişinin adı boş olamaz"},
      {"geometry 0.03", [](Entries& e) { e.offsetC = "1.53"; e.sv = "2000"; }, Field::OffsetA,
       "Measurements contains error: A + C must be close enough to B.",
       "Ölçümlerde hata var: A + C toplamı B değerine yakın olması gerekir"},
      {"SV 1299.9", [](Entries& e) { e.sv = "1299.9"; }, Field::SV, "Error in Sound Velocity (SV) value",
       "SV/SE değerinde hata var"},
      {"SV 1700.1", [](Entries& e) { e.sv = "1700.1"; }, Field::SV, "Error in Sound Velocity (SV) value",
       "SV/SE değerinde hata var"},
  };
  // Each row starts from a fresh Good() and is checked in both languages. conversionError must
  // stay false: texts with no leading number, such as "xy" or "-.", fail as that field's own
  // check, with focus, and not as a conversion.
  for (const Row& r : rows) {
    Entries e = Good();
    r.change(e);
    for (bool english : {true, false}) {
      const offsets::CheckResult c = offsets::CheckEntries(e, english);
      EXPECT_FALSE(c.ok) << r.name;
      EXPECT_FALSE(c.conversionError) << r.name;
      EXPECT_EQ(c.focus, r.focus) << r.name;
      EXPECT_EQ(c.message, english ? r.english : r.turkish) << r.name;
    }
  }
}

TEST(OffsetsCheck, PassingEntries) {
  // Border cases that must still pass. SV at exactly 1300 and 1700 shows the band includes its
  // ends, C at 1.525 or 1.475 puts A + C 0.025 from B, and a leading space on A is accepted.
  const std::vector<void (*)(Entries&)> passing = {
      [](Entries&) {},
      [](Entries& e) { e.offsetC = "1.525"; },  // the difference comes out just below 0.025
      [](Entries& e) { e.offsetC = "1.475"; },
      [](Entries& e) { e.sv = "1300"; },
      [](Entries& e) { e.sv = "1700"; },
      [](Entries& e) { e.tideHt = "1.0abc"; },  // only the leading number is checked
      [](Entries& e) { e.offsetA = " 0.5"; },
  };
  for (std::size_t i = 0; i < passing.size(); ++i) {
    Entries e = Good();
    passing[i](e);
    EXPECT_TRUE(offsets::CheckEntries(e, true).ok) << i;
  }
}

// While the sound-velocity profile is in use the SV edit is disabled: no
// single SV is asked for, whatever the edit holds; the other checks stay.
TEST(OffsetsCheck, ProfileInUseAsksForNoSingleSV) {
  // With the profile flag set, each of these SV texts passes: empty, not a number, trailing text,
  // or out of range. With the flag cleared, each fails, so the flag alone decides whether SV is
  // checked.
  for (const char* sv : {"", "abc", "1500x", "1299.9", "2000"}) {
    Entries e = Good();
    e.sv = sv;
    EXPECT_TRUE(offsets::CheckEntries(e, true, true).ok) << sv;
    EXPECT_FALSE(offsets::CheckEntries(e, true, false).ok) << sv;
  }
  // SV and tide are both empty; the SV check is skipped, so the first failure is the tide height,
  // with focus there.
  Entries e = Good();
  e.sv = "";
  e.tideHt = "";
  const offsets::CheckResult c = offsets::CheckEntries(e, true, true);
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.focus, Field::TideHt);
}

// "2.00m" has a valid leading number, so the field check lets it through, but the later strict
// conversion rejects the whole text. conversionError is set, no edit gets focus, and the message
// quotes the text as typed.
TEST(OffsetsCheck, LeadingNumberFailsTheStrictConversion) {
  Entries e = Good();
  e.offsetB = "2.00m";
  for (bool english : {true, false}) {
    const offsets::CheckResult c = offsets::CheckEntries(e, english);
    EXPECT_FALSE(c.ok);
    EXPECT_TRUE(c.conversionError);
    EXPECT_EQ(c.focus, Field::None);
    EXPECT_EQ(c.message, english ? "'2.00m' is not a valid floating point value"
                                 : "'2.00m' geçerli bir ondalık sayı değil");
  }
}

// The surveyor's decimal comma is the decimal point: checked as the number it
// is and stored with the period.
TEST(OffsetsCheck, DecimalCommaIsTheDecimalPoint) {
  Entries e = Good();
  const std::string a = e.offsetA;
  // A keeps a leading space here; the stored form must give back the original text without it.
  e.offsetA = " " + a;
  e.tideHt = "1,5";
  e.sv = "1480,5";
  EXPECT_TRUE(offsets::CheckEntries(e, true).ok);
  // WithStoredNumbers rewrites only the number fields: "1,5" becomes "1.5" and A's leading space
  // is dropped. Text fields such as the location come back unchanged.
  const Entries stored = offsets::WithStoredNumbers(e);
  EXPECT_EQ(stored.tideHt, "1.5");
  EXPECT_EQ(stored.sv, "1480.5");
  EXPECT_EQ(stored.offsetA, a);
  EXPECT_EQ(stored.location, e.location);
  // Both separators are no number.
  e.offsetB = "1.000,5";
  // A text with both separators gets the conversion message, and the stored form keeps it exactly
  // as typed.
  const offsets::CheckResult c = offsets::CheckEntries(e, false);
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.message, "'1.000,5' geçerli bir ondalık sayı değil");
  EXPECT_EQ(offsets::WithStoredNumbers(e).offsetB, "1.000,5");
}

TEST(OffsetsCheck, ClockText) {
  // The text is accepted as the date, a space and nine digits of hours, minutes, seconds and
  // milliseconds with no separators; colons make it bad.
  EXPECT_FALSE(offsets::ClockTextBad("2026-01-30 143512345"));
  EXPECT_TRUE(offsets::ClockTextBad("2026-01-30 14:35:12"));
  EXPECT_EQ(offsets::TimeFormatMessage(true),
            "Time format does not fit requirements. The date and time fromat must be YYYY-DD-MM HHmmssfff");
  EXPECT_EQ(offsets::TimeFormatMessage(false),
            "Tarih ve saat formatı gereksinimleri karşılamıyor. Bilgisayar tarih ve zaman formatının YYYY-DD-MM "
            "HHmmssfff olduguna emin olunuz.");
}

TEST(OffsetsCheck, ReportTexts) {
  const Entries e = Good();
  // The arguments are (entries, profile in use, English); this call gives the English block with
  // the typed SV. The block opens with two newlines and pads labels with dots so the
  // tab-and-equals column lines up. UTC follows the time.
  EXPECT_EQ(offsets::ReportText(e, false, true),
            "\n\nQuarix Depthmark - offsets essential for post processing"
            "\nTime..............................\t=2026-01-30 143512345 UTC"
            "\nSurvey Location...................\t=Haliç"
            "\nSurvey Boat.......................\t=Martı"
            "\nTransducer Draft (A)..............\t=0.50"
            "\nTransducer - Antenna Offset (B)...\t=2.00"
            "\nAntenna Height Above Water (C)....\t=1.50"
            "\nSound Velocity....................\t=1480"
            "\nTide Height.......................\t=1.00"
            "\nSurveyor..........................\t=Ayşe");
  // Profile in use, in Turkish: the SV line names the profile instead of 1480, and every other
  // line keeps the entries. The Turkish labels are padded to their own wider column.
  EXPECT_EQ(offsets::ReportText(e, true, false),
            "\n\nQuarix Depthmark - veri işleme için gerekli değerler"
            "\nZaman.......................................\t=2026-01-30 143512345 UTC"
            "\nYer.........................................\t=Haliç"
            "\nÖlçme botu..................................\t=Martı"
            "\nTransduser su kesimi (A)....................\t=0.50"
            "\nTransduser ile GPS anteni arası mesafe (B)..\t=2.00"
            "\nSudan antene olan mesafe (C)................\t=1.50"
            "\nSes hızı....................................\t=Ses hızı profili kullanıldı"
            "\nSu kotu.....................................\t=1.00"
            "\nÖlçen.......................................\t=Ayşe");
  // The English profile text is searched for rather than compared whole; the trailing newline also
  // checks that it ends its line.
  EXPECT_NE(offsets::ReportText(e, true, true).find("\t=Sound velocity profile used\n"), std::string::npos);
}

TEST(OffsetsCheck, SettingsSectionWithPaddedKeys) {
  TempEnv env;
  IniFile ini(env.SettingsFile());
  offsets::WriteSection(ini, Good());
  ASSERT_TRUE(ini.UpdateFile());  // the section's keys in one write
  const std::string text = env.ReadFile(env.SettingsFile());
  // Keys are padded with trailing spaces to 13 characters, while the 14-character SurveyLocation
  // is written unpadded. Readers must use the same padded names. Lines end in CRLF, with time
  // written between tide and surveyor.
  EXPECT_EQ(text,
            "[ECHOSOUNDER_OFFSETS]\r\n"
            "Offset A     =0.50\r\n"
            "Offset B     =2.00\r\n"
            "Offset C     =1.50\r\n"
            "SV           =1480\r\n"
            "Tide Height  =1.00\r\n"
            "Time         =2026-01-30 143512345\r\n"
            "Surveyor     =Ayşe\r\n"
            "SurveyBoat   =Martı\r\n"
            "SurveyLocation=Haliç\r\n");
  // A fresh IniFile on the same path is used, so these values come from the file on disk, not from
  // the writer's memory.
  const Entries back = offsets::ReadSection(IniFile(env.SettingsFile()));
  EXPECT_EQ(back.offsetA, "0.50");
  EXPECT_EQ(back.sv, "1480");
  EXPECT_EQ(back.tideHt, "1.00");
  EXPECT_EQ(back.location, "Haliç");
  EXPECT_EQ(back.surveyBoat, "Martı");
  EXPECT_EQ(back.surveyor, "Ayşe");
  EXPECT_EQ(back.time, "");  // the clock is not read back
  // The report file name is built from the fixed clock's date inside the day log folder.
  EXPECT_EQ(offsets::ReportFileName(), DayLogFolder + "2026-01-30 Offsets.log");
}

}  // namespace
