#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/editvalue.h"
#include "runtime/gnssintake.h"

namespace {

TEST(SurveyEditValue, KeepsLastValidValueAndReportsEachBadTextOnce) {
  EditValue draft("Offset A");
  std::string report;
  EXPECT_EQ(draft.Read("", &report), 0);  // empty at first start: 0
  EXPECT_EQ(report, "Offset A is empty; 0 is used.");
  EXPECT_EQ(draft.Read("", &report), 0);
  EXPECT_EQ(report, "");  // once
  EXPECT_EQ(draft.Read(" 0.50 ", &report), 0.5);
  EXPECT_TRUE(draft.LastGood());
  EXPECT_EQ(draft.Read("0.5x", &report), 0.5);
  EXPECT_FALSE(draft.LastGood());
  EXPECT_EQ(report, "Offset A: \"0.5x\" is not a number; 0.5 is used.");
  EXPECT_EQ(draft.Read("0.5x", &report), 0.5);
  EXPECT_EQ(report, "");
  EXPECT_EQ(draft.Read("0.5y", &report), 0.5);  // another bad text is told again
  EXPECT_FALSE(report.empty());
  EXPECT_EQ(draft.Read("0.7", &report), 0.7);
  EXPECT_EQ(draft.Read("0.5y", &report), 0.7);  // bad again after a good text: told again
  EXPECT_FALSE(report.empty());
}

TEST(SurveyEditValue, IntegerAndSilentEmpty) {
  EditValue amount("Amount", EditValue::Kind::Integer, EditValue::Empty::KeepsValue);
  std::string report;
  EXPECT_EQ(amount.ReadInt("3", &report), 3);
  EXPECT_EQ(amount.ReadInt("", &report), 3);
  EXPECT_EQ(report, "");
  EXPECT_EQ(amount.ReadInt("2.5", &report), 3);
  EXPECT_FALSE(report.empty());
  EXPECT_EQ(amount.ReadInt(std::string(500, 'x'), &report), 3);
  EXPECT_LT(report.size(), 100u);  // a long text is cut in the message
}

TEST(SurveyOnceReporter, TellsEachKeyOnceAndStaysBounded) {
  OnceReporter r;
  EXPECT_TRUE(r.First("a"));
  EXPECT_FALSE(r.First("a"));
  r.Forget("a");
  EXPECT_TRUE(r.First("a"));
  for (int i = 0; i < 1000; ++i) r.First(std::to_string(i));
  EXPECT_FALSE(r.First("new after the limit"));
}

TEST(SurveyGnssIntake, HeadingFromHDT) {
  Measured<double> heading;
  EXPECT_TRUE(gnss::TakeHDT("$HEHDT,274.07,T", 10, heading));
  EXPECT_TRUE(heading.Known);
  EXPECT_DOUBLE_EQ(heading.Value, 274.07);
  EXPECT_EQ(heading.MeasuredAt, 10u);
  EXPECT_TRUE(gnss::TakeHDT("$HEHDT,,T*01", 20, heading));  // empty heading keeps, with its date
  EXPECT_DOUBLE_EQ(heading.Value, 274.07);
  EXPECT_EQ(heading.MeasuredAt, 10u);
  EXPECT_TRUE(gnss::TakeHDT("$IIHDT,,T", 20, heading));
  EXPECT_DOUBLE_EQ(heading.Value, 274.07);
  EXPECT_TRUE(gnss::TakeHDT("$HEHDT,27", 20, heading));  // cut short by the receiver: keeps
  EXPECT_DOUBLE_EQ(heading.Value, 274.07);
  EXPECT_FALSE(gnss::TakeHDT("$GPGGA,1", 20, heading));
  EXPECT_FALSE(gnss::TakeHDT("$hehdt,12,T", 20, heading));  // case-sensitive
  EXPECT_EQ(heading.MeasuredAt, 10u);
}

TEST(SurveyGnssIntake, SpeedFromRMCAndVTG) {
  struct Row {
    const char* line;
    double before;
    double after;
  };
  const std::vector<Row> rows = {
      {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A", 0, 22.4},
      // Status V: the receiver says it has no fix; a speed it sends is not one.
      {"$GPRMC,123519,V,,,,,022.4,,230394,,*33", 5, 5},
      {"$GPRMC,123519,V,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W", 5, 5},
      // An empty speed field, or one that is not a number, is no speed of 0:
      // the last speed stays, as the serial component keeps it.
      {"$GPRMC,123519,V,,,,,,,230394,,*33", 5, 5},
      {"$GPRMC,123519,A,4807.038,N,01131.000,E,fast,084.4,230394,003.1,W", 5, 5},
      {"$GPRMC,123519,A,4807.038,N,01131.000", 5, 5},  // cut short before its speed
      {"$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*48", 0, 5.5},
      {"$GPVTG,054.7,T,,M,005.5,N,010.2,K", 0, 5.5},  // empty magnetic track
      {"$GPVTG,,T,,M,,N,,K,N*2C", 3, 3},
      {"$GPVTG,054.7,T,,M,005.5,N,010.2,K,N", 3, 3},  // mode N: not valid
      {"$GPVTG,054.7,T,,M,005.5,N,010.2,K,A", 3, 5.5},
      {"$GPVTG,054.7,T,,M,5.5*61", 3, 3},  // ends after the knots: not whole
      {"$GPVTG,054.7", 3, 3},
  };
  for (const Row& r : rows) {
    Measured<double> speed = Measured<double>::At(r.before, 10);
    const std::string line = r.line;
    const bool rmc = gnss::TakeRMCSpeed(line, 20, speed);
    const bool vtg = gnss::TakeVTGSpeed(line, 20, speed);
    EXPECT_TRUE(rmc || vtg) << line;
    EXPECT_TRUE(speed.Known);
    EXPECT_DOUBLE_EQ(speed.Value, r.after) << line;
    // A speed taken is dated by its line; one kept keeps its date.
    EXPECT_EQ(speed.MeasuredAt, r.after == r.before && r.before != 0 ? 10u : 20u) << line;
  }
  Measured<double> speed = Measured<double>::At(7, 1);
  EXPECT_FALSE(gnss::TakeVTGSpeed("$GPGGA,1", 2, speed));
  EXPECT_EQ(speed.Value, 7);
  EXPECT_EQ(gnss::SpeedText(Measured<double>()), "--.-");
  EXPECT_EQ(gnss::SpeedText(Measured<double>::At(0, 1)), "0.0");
}

TEST(SurveyGnssIntake, GGATimeCheckAndRtkHeight) {
  struct Row {
    const char* line;
    bool noValid;
    double antenna;  // the GGA's own; 0: none (starts with another epoch's)
    double tide;
  };
  const double offsetC = 1.2;
  const std::vector<Row> rows = {
      {"$GPGGA,120000.00,4100.0000,N,02900.0000,E,4,12,0.8,12.5,M,36.1,M,,*5D", false, 48.6, 47.4},
      {"$GPGGA,120000.00,4100.0000,N,02900.0000,E,4,12,0.8,12.5,M,,M,,*47", false, 12.5, 11.3},
      {"$GPGGA,120000.00,4100.0000,N,02900.0000,E,5,12,0.8,12.5,M,36.1,M,,*5C", false, 0, 0},
      {"$GPGGA,120000.00,4100.0000,N,02900.0000,E,2,12,0.8,12.5,M,36.1,M,,", false, 0, 0},
      // The fields the scan skips may be empty: no satellite count, no HDOP.
      {"$GPGGA,120000.00,4100.0000,N,02900.0000,E,4,,0.8,12.5,M,36.1,M,,*5E", false, 48.6, 47.4},
      {"$GPGGA,120000.00,4100.0000,N,02900.0000,E,4,12,,12.5,,36.1,,,", false, 48.6, 47.4},
      {"$GPGGA,120000.00,4100.0000,N,02900.0000,E,4,,,12.5,M,,M,,", false, 12.5, 11.3},
      {"$GPGGA,120000.00,4100.0000,N,02900.0000,E,4,12,0.8,,M,36.1,M,,", false, 0, 0},  // no altitude: n = 2
      {"$GPGGA,000000.00,4100.0000,N,02900.0000,E,1,12,0.8,12.5,M,36.1,M,,*5B", false, 0, 0},  // midnight
      {"$GPGGA,000000.00,4100.0000,N,02900.0000,E,4,12,0.8,12.5,M,36.1,M,,*5E", false, 48.6, 47.4},
      {"$GPGGA,120000.00,,,,,0,00,,,M,,M,,*4B", true, 0, 0},                                      // empty GGA
      {"$GPGGA,,,,,,0,,,,,,,,*66", true, 0, 0},
      // Quality 0 with the position fields filled (a receiver searching prints
      // its last position): no position, no RTK values, whatever the fields.
      {"$GPGGA,165642,4807.0380,N,01131.0000,E,0,10,1.0,545.4,M,46.9,M,,", true, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    bool noValid = !r.noValid;
    Measured<gnss::RtkValues> rtk = Measured<gnss::RtkValues>::At({1, 2}, 5);
    EXPECT_TRUE(gnss::TakeGGA(r.line, offsetC, 77, noValid, rtk));
    EXPECT_EQ(noValid, r.noValid);
    EXPECT_EQ(rtk.Known, r.antenna != 0);
    if (!rtk.Known) continue;
    EXPECT_EQ(rtk.MeasuredAt, 77u);
    EXPECT_NEAR(rtk.Value.antennaHeight, r.antenna, 1e-9);
    EXPECT_NEAR(rtk.Value.tide, r.tide, 1e-9);
  }
}

// A line is of a type only when its address ends in the type: lines that
// mention a type elsewhere neither judge the position nor set heading or speed.
TEST(SurveyGnssIntake, LinesThatOnlyMentionATypeAreNotOfIt) {
  for (const char* line : {"$GNTXT,01,01,02,GGA output rate changed*5C", "$PUBX,40,GGA,0,1,0,0,0,0*5A",
                           "$GNGSA,A,3,GGA,VTG,RMC,HDT,,,,,,,,,1.2,0.8,0.9", "$PXXX,GGA,1", "$GPGGA1,1,2,N,3,E,1",
                           "GGA,120000.00,4100.0000,N,02900.0000,E,4,12", "$HEHDTX,274.07,T", "$GPTXT,HDT 274.07",
                           "$GPTXT,RMC,1,A,,,,,022.4", "$GPTXT,VTG,054.7,T,034.4,M,005.5,N"}) {
    SCOPED_TRACE(line);
    bool noValid = false;
    Measured<double> heading = Measured<double>::At(3, 5);
    Measured<gnss::RtkValues> rtk = Measured<gnss::RtkValues>::At({1, 2}, 5);
    Measured<double> speed = Measured<double>::At(4, 5);
    EXPECT_FALSE(gnss::TakeGGA(line, 0, 9, noValid, rtk));
    EXPECT_FALSE(gnss::TakeHDT(line, 9, heading));
    EXPECT_FALSE(gnss::TakeRMCSpeed(line, 9, speed));
    EXPECT_FALSE(gnss::TakeVTGSpeed(line, 9, speed));
    EXPECT_FALSE(noValid);
    EXPECT_EQ(rtk.Value.antennaHeight, 1);
    EXPECT_EQ(rtk.MeasuredAt, 5u);
    EXPECT_EQ(heading.Value, 3);
    EXPECT_EQ(speed.Value, 4);
    EXPECT_EQ(speed.MeasuredAt, 5u);
  }
}

// A GGA that the receiver cut short but ended normally, or one that reports a
// fix without its time or position, is not whole: it neither dates nor judges
// the position, like the serial component, which takes nothing from it either.
// A whole GGA without a fix still judges it.
TEST(SurveyGnssIntake, AGGAThatIsNotWholeJudgesNothing) {
  for (const char* line : {"$GPGGA,120000.20,5100.6", "$GPGGA,120000.20,5100.6*3A", "$GPGGA,120000.20",
                           "$GPGGA,120000.00,4100.0000,N,02900.0000,E,4,12,0.8",
                           // whole in form, but a fix without its time, latitude, longitude or quality
                           "$GPGGA,,4100.0000,N,02900.0000,E,4,12,0.8,12.5,M,36.1,M,,*70",
                           "$GPGGA,120000.00,,N,02900.0000,E,4,12,0.8,12.5,M,36.1,M,,",
                           "$GPGGA,120000.00,4100.0000,N,,E,4,12,0.8,12.5,M,36.1,M,,",
                           "$GPGGA,120000.00,,,,,1,12,0.8,12.5,M,36.1,M,,",
                           "$GPGGA,120000.00,4100.0000,N,02900.0000,E,,12,0.8,12.5,M,36.1,M,,"}) {
    SCOPED_TRACE(line);
    bool noValid = false;
    Measured<gnss::RtkValues> rtk = Measured<gnss::RtkValues>::At({1, 2}, 5);
    EXPECT_FALSE(gnss::TakeGGA(line, 0, 9, noValid, rtk));
    EXPECT_FALSE(noValid);
    EXPECT_EQ(rtk.Value.antennaHeight, 1);
    EXPECT_EQ(rtk.Value.tide, 2);
  }
  bool noValid = false;
  Measured<gnss::RtkValues> rtk;
  EXPECT_TRUE(gnss::TakeGGA("$GPGGA,120000.20,,,,,0,00,,,M,,M,,", 0, 9, noValid, rtk));
  EXPECT_TRUE(noValid);
  EXPECT_TRUE(gnss::TakeGGA("$GPGGA,120000.00,4100.0000,N,02900.0000,E,4,12,0.8,12.5", 0, 9, noValid, rtk));
  EXPECT_FALSE(noValid);
  EXPECT_EQ(rtk.Value.antennaHeight, 12.5);
  // The fix quality it read, for a caller that also judges it.
  int quality = -1;
  EXPECT_TRUE(gnss::TakeGGA("$GPGGA,120000.00,4100.0000,N,02900.0000,E,4,12,0.8,12.5", 0, 9, noValid, rtk,
                            &quality));
  EXPECT_EQ(quality, 4);
  EXPECT_TRUE(gnss::TakeGGA("$GPGGA,120000.20,,,,,0,00,,,M,,M,,", 0, 9, noValid, rtk, &quality));
  EXPECT_EQ(quality, 0);
}

TEST(SurveyGnssIntake, OffsetsCopyKeepsLastValidValues) {
  gnss::OffsetsCopy copy;
  double a = -1, sv = -1, c = -1, tide = -1;
  auto reports = copy.Take({"", "", "", ""}, a, sv, c, tide);  // first start
  EXPECT_EQ(reports.size(), 4u);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(sv, 0);
  reports = copy.Take({"0.50", "1480", "1.50", "1.00"}, a, sv, c, tide);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(a, 0.5);
  EXPECT_EQ(sv, 1480);
  EXPECT_EQ(c, 1.5);
  EXPECT_EQ(tide, 1);
  reports = copy.Take({"0.50", "14x0", "1.50", "1.00"}, a, sv, c, tide);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(sv, 1480);
  EXPECT_TRUE(copy.Take({"0.50", "14x0", "1.50", "1.00"}, a, sv, c, tide).empty());
}

// With the sound-velocity profile in use the single SV is not read: an
// empty one is not reported, and the others are read as ever.
TEST(SurveyGnssIntake, OffsetsCopyWithProfileInUseLeavesSVAlone) {
  gnss::OffsetsCopy copy;
  double a = -1, sv = -1, c = -1, tide = -1;
  EXPECT_TRUE(copy.Take({"0.50", "", "1.50", "1.00"}, a, sv, c, tide, false).empty());
  EXPECT_EQ(a, 0.5);
  EXPECT_EQ(sv, -1);
  EXPECT_EQ(tide, 1);
  EXPECT_EQ(copy.Take({"0.50", "", "1.50", "1.00"}, a, sv, c, tide, true).size(), 1u);
}

TEST(SurveyGnssIntake, ColoursAndKnots) {
  EXPECT_EQ(gnss::FixQualityColor(0), 0x0000FFu);
  EXPECT_EQ(gnss::FixQualityColor(1), 0x0000FFu);
  EXPECT_EQ(gnss::FixQualityColor(2), 0xFFFF00u);
  EXPECT_EQ(gnss::FixQualityColor(4), 0x00FF00u);
  EXPECT_EQ(gnss::FixQualityColor(3), 0x00FFFFu);
  EXPECT_EQ(gnss::FixQualityColor(5), 0x00FFFFu);
  EXPECT_EQ(gnss::KnotsText(18.52), "10.0");
  EXPECT_EQ(gnss::KnotsText(0), "0.0");
}

// A position is current up to three of the receiver's own intervals, and
// at least 2 s; the interval is the median of the last five, so one outage
// or one burst does not stretch or shrink it.
TEST(SurveyPositionAge, CurrentForThreeIntervalsAndAtLeastTwoSeconds) {
  struct Case {
    const char* name;
    std::vector<uint32_t> stamps;
    int32_t age;  // ms after the last stamp (before it: a line that arrived first)
    bool current;
  };
  const std::vector<Case> cases = {
      {"no position yet", {}, 0, false},
      {"one stamp: the interval counts as 1 s", {1000}, 3000, true},
      {"one stamp, 3.001 s later", {1000}, 3001, false},
      {"10 Hz: 2 s at least", {0, 100, 200, 300}, 1999, true},
      {"10 Hz, 2 s later", {0, 100, 200, 300}, 2000, false},
      {"1 Hz: three intervals", {0, 1000, 2000, 3000}, 3000, true},
      {"1 Hz, just over", {0, 1000, 2000, 3000}, 3001, false},
      {"0.2 Hz: 15 s", {0, 5000, 10000}, 15000, true},
      {"1 Hz after a 10 s outage", {0, 1000, 2000, 3000, 13000}, 3500, false},
      {"1 Hz with a burst", {0, 1000, 1001, 2000, 3000, 4000}, 3000, true},
      {"a line that arrived just before the position", {0, 1000}, -5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gnss::PositionAge age;
    for (uint32_t s : c.stamps) age.Stamp(s + 1);
    const uint32_t last = c.stamps.empty() ? 1 : c.stamps.back() + 1;
    EXPECT_EQ(age.Stamped() && age.Current(last, last + c.age), c.current);
    EXPECT_EQ(age.Stamped(), !c.stamps.empty());
    age.Forget();
    EXPECT_FALSE(age.Stamped());
  }
}

// The receiver's interval is the one between the times it gave its epochs:
// a 1 Hz receiver's epochs held back and delivered in one burst keep its
// position current for 3 s, as before the burst; across midnight too.
TEST(SurveyPositionAge, IntervalFromTheEpochsTimesNotTheirArrivals) {
  gnss::PositionAge age;
  for (uint32_t i = 0; i < 5; ++i) age.Stamp(1000 + i * 1000, (86397000 + i * 1000) % 86400000);  // 23:59:57 .. 00:00:01
  EXPECT_EQ(age.IntervalMs(), 1000u);
  for (uint32_t i = 5; i < 15; ++i) age.Stamp(20000, (86397000 + i * 1000) % 86400000);  // one burst
  EXPECT_EQ(age.IntervalMs(), 1000u);
  EXPECT_TRUE(age.Current(20000, 23000));
  EXPECT_FALSE(age.Current(20000, 23001));
  gnss::PositionAge byArrival;  // without times: by arrival, as before
  for (uint32_t i = 0; i < 5; ++i) byArrival.Stamp(1000 + i * 1000);
  for (uint32_t i = 0; i < 10; ++i) byArrival.Stamp(20000);
  EXPECT_EQ(byArrival.IntervalMs(), 0u);
}

}  // namespace
