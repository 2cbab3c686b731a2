// NMEA field rules of the serial device component's own decoding.
#include "devices/nmea.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/serialtext.h"

// A position field is read by its value: degrees are the whole part of the
// value / 100, whatever leading zeros a writer left out, and what lies out of
// range is refused, not read as another place.
TEST(Nmea, PositionFieldsAreReadByTheirValue) {
  using nmea::Axis;
  struct Case {
    const char* value;
    const char* hemisphere;
    Axis axis;
    bool ok;
    double degrees;
  };
  const double refused = 0;
  const Case cases[] = {
      {"4807.038", "N", Axis::Latitude, true, 48 + 7.038 / 60},
      {"4807.038", "S", Axis::Latitude, true, -(48 + 7.038 / 60)},
      {"01131.000", "E", Axis::Longitude, true, 11 + 31.0 / 60},
      {"01131.000", "W", Axis::Longitude, true, -(11 + 31.0 / 60)},
      {"1131.000", "E", Axis::Longitude, true, 11 + 31.0 / 60},       // without its leading zero
      {"12.3674", "N", Axis::Latitude, true, 12.3674 / 60},            // 0 degrees 12.3674 minutes
      {"0012.3674", "N", Axis::Latitude, true, 12.3674 / 60},
      {"30.1333", "E", Axis::Longitude, true, 30.1333 / 60},
      {"00030.13345", "E", Axis::Longitude, true, 30.13345 / 60},
      {"512.3674", "N", Axis::Latitude, true, 5 + 12.3674 / 60},       // 5 degrees, not 51
      {"0512.3674", "N", Axis::Latitude, true, 5 + 12.3674 / 60},
      {"4807.03", "N", Axis::Latitude, true, 48 + 7.03 / 60},          // 2 to 8 decimals
      {"4807.03812345", "N", Axis::Latitude, true, 48 + 7.03812345 / 60},
      {"4807", "N", Axis::Latitude, true, 48 + 7.0 / 60},
      {"0000.0000", "N", Axis::Latitude, true, 0},                     // the equator: a place
      {"00000.0000", "E", Axis::Longitude, true, 0},
      {"0", "S", Axis::Latitude, true, 0},
      {"4759.9999", "N", Axis::Latitude, true, 47 + 59.9999 / 60},
      {"4760.0000", "N", Axis::Latitude, false, refused},               // minutes of 60
      {"4765.0000", "N", Axis::Latitude, false, refused},
      {"4760.5", "N", Axis::Latitude, false, refused},
      {"9000.0000", "N", Axis::Latitude, true, 90},
      {"9000.0000", "S", Axis::Latitude, true, -90},
      {"9000.0001", "N", Axis::Latitude, false, refused},
      {"9100.0000", "N", Axis::Latitude, false, refused},
      {"18000.0000", "W", Axis::Longitude, true, -180},
      {"18000.0001", "E", Axis::Longitude, false, refused},
      {"25207.0000", "E", Axis::Longitude, false, refused},
      {"1234567890.0", "E", Axis::Longitude, false, refused},
      {"", "N", Axis::Latitude, false, refused},
      {"4807.038", "", Axis::Latitude, false, refused},                  // no hemisphere
      {"4807.038", "E", Axis::Latitude, false, refused},
      {"01131.000", "n", Axis::Longitude, false, refused},
      {"-4807.038", "N", Axis::Latitude, false, refused},
      {"48x7.038", "N", Axis::Latitude, false, refused},
      {"4807.0 38", "N", Axis::Latitude, false, refused},
      {".", "N", Axis::Latitude, false, refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " " + c.hemisphere);
    double degrees = 1234;
    std::string why;
    EXPECT_EQ(nmea::ReadPositionField(c.value, c.hemisphere, c.axis, degrees, &why), c.ok) << why;
    if (c.ok) EXPECT_NEAR(degrees, c.degrees, 1e-12);
    else EXPECT_FALSE(why.empty());
  }
}

// Every sentence that carries a position is judged by the same reader; empty
// position fields are no fault.
TEST(Nmea, SentencesWithAPositionThatIsNoneAreRefused) {
  const std::pair<const char*, bool> cases[] = {
      {"$GPGGA,120000,4765.0,N,01131.000,E,1,08,0.9,1,M,,M,,", true},
      {"$GPGGA,120000,4807.0,N,18100.000,E,1,08,0.9,1,M,,M,,", true},
      {"$GPRMC,120000,A,4807.0,N,01131.000,E,0.1,1,010126,,", false},
      {"$GPRMC,120000,A,9100.0,N,01131.000,E,0.1,1,010126,,", true},
      {"$GNGNS,120000,4807.0,N,01160.0,E,AA,10,0.9,1,1,,", true},
      {"$GPGLL,4807.0,N,01131.0,W,120000,A", false},
      {"$GPGLL,4807.0,N,1131.0,X,120000,A", false},  // no hemisphere: not whole, not refused
      {"$GPGLL,4807.0,N,1131.0E,W,120000,A", true},
      {"$GPGGA,120000,,,,,0,00,,,M,,M,,", false},
      {"$GPRMC,120000,V,,,,,,,010126,,", false},
      {"$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K", false},
  };
  for (const auto& [line, refused] : cases) {
    std::string why;
    EXPECT_EQ(nmea::RefusedPosition(line, why), refused) << line;
  }
}

// A position is one only when its sentence says it is valid: a GGA of
// quality 0, an RMC or GLL of status V and a GNS of mode N give none, whatever
// their position fields hold (a searching receiver prints its last or first
// position); qualities 1 to 8 give one, with their quality.
TEST(Nmea, APositionOnlyWhenItsSentenceSaysItIsValid) {
  struct Row {
    const char* line;
    bool valid;    // SaysValid
    int quality;   // 0: no position
  };
  const std::vector<Row> rows = {
      {"$GPGGA,165642,4807.0380,N,01131.0000,E,0,10,1.0,545.4,M,46.9,M,,", false, 0},
      {"$GPGGA,165642,4807.0380,N,01131.0000,E,00,10,1.0,545.4,M,46.9,M,,", false, 0},
      {"$GPGGA,165642,,,,,0,00,,,M,,M,,", false, 0},
      {"$GPGGA,165642,4807.0380,N,01131.0000,E,,10,1.0,545.4,M,46.9,M,,", false, 0},
      {"$GPGGA,165642,4807.0380,N,01131.0000,E,x,10,1.0,545.4,M,46.9,M,,", false, 0},
      {"$GPRMC,165642,V,4807.0380,N,01131.0000,E,0.0,0.0,120626,,,N", false, 0},
      {"$GPRMC,165642,V,4807.0380,N,01131.0000,E,0.0,0.0,120626,,", false, 0},
      {"$GPRMC,165642,,4807.0380,N,01131.0000,E,0.0,0.0,120626,,", false, 0},
      {"$GPRMC,165642,A,4807.0380,N,01131.0000,E,0.0,0.0,120626,,", true, 1},
      {"$GPRMC,165642,A,4807.0380,N,01131.0000,E,0.0,0.0,120626,,,D", true, 2},
      {"$GPGLL,4807.0380,N,01131.0000,E,165642,V,N", false, 0},
      {"$GPGLL,4807.0380,N,01131.0000,E,165642,V", false, 0},
      {"$GPGLL,4807.0380,N,01131.0000,E,165642,A", true, 1},
      {"$GPGLL,4807.0380,N,01131.0000,E,165642,A,A", true, 1},
      {"$GNGNS,165642,4807.0380,N,01131.0000,E,NN,10,1.0,545.4,46.9,,", false, 0},
      {"$GNGNS,165642,4807.0380,N,01131.0000,E,N,10,1.0,545.4,46.9,,", false, 0},
      {"$GNGNS,165642,4807.0380,N,01131.0000,E,,10,1.0,545.4,46.9,,", false, 0},
      {"$GNGNS,165642,4807.0380,N,01131.0000,E,AN,10,1.0,545.4,46.9,,", true, 1},
      {"$GNGNS,165642,4807.0380,N,01131.0000,E,NR,10,1.0,545.4,46.9,,", true, 4},
      {"$GNGNS,165642,4807.0380,N,01131.0000,E,FF,10,1.0,545.4,46.9,,", true, 5},
      // Valid, but without a position to give.
      {"$GPRMC,165642,A,,,,,0.0,0.0,120626,,", true, 0},
      // Other types say nothing of a position; a VTG's speed is valid unless its mode is N.
      {"$GPVTG,054.7,T,,M,005.5,N,010.2,K,N", false, 0},
      {"$GPVTG,054.7,T,,M,005.5,N,010.2,K,A", true, 0},
      {"$GPVTG,054.7,T,,M,005.5,N,010.2,K", true, 0},
      {"$HEHDT,274.07,T", false, 0},
  };
  std::vector<Row> all = rows;
  std::vector<std::string> ggas;  // the GGA of every quality 1 to 8
  for (int q = 1; q <= 8; ++q)
    ggas.push_back("$GNGGA,165642,4807.0380,N,01131.0000,E," + std::to_string(q) + ",10,1.0,545.4,M,46.9,M,,");
  for (int q = 1; q <= 8; ++q) all.push_back({ggas[size_t(q - 1)].c_str(), true, q});
  for (const Row& r : all) {
    SCOPED_TRACE(r.line);
    EXPECT_EQ(nmea::SaysValid(r.line), r.valid);
    const GeoPosition p = nmea::SentencePosition(r.line);
    EXPECT_EQ(p.Known, r.quality > 0);
    EXPECT_EQ(p.FixQuality, r.quality);
    if (!p.Known) continue;
    EXPECT_NEAR(p.Latitude, 48.1173, 1e-9);
    EXPECT_NEAR(p.Longitude, 11.5166666666667, 1e-9);
  }

  // The component's decoding takes the same decision: a searching receiver's
  // GGA leaves no position, and the fix that follows raises the event.
  nmea::NavValues v;
  nmea::Changes c = nmea::DecodeSentence(rows[0].line, v);
  EXPECT_TRUE(c.gga);
  EXPECT_FALSE(c.position);
  EXPECT_FALSE(v.Position.Known);
  c = nmea::DecodeSentence(ggas[3], v);
  EXPECT_TRUE(c.position);
  EXPECT_TRUE(v.Position.Known);
  EXPECT_EQ(v.Position.FixQuality, 4);
  // The same place with a fix of another quality is told too.
  c = nmea::DecodeSentence(ggas[1], v);
  EXPECT_TRUE(c.position);
  EXPECT_EQ(v.Position.FixQuality, 2);
  c = nmea::DecodeSentence(rows[0].line, v);
  EXPECT_TRUE(c.position);
  EXPECT_FALSE(v.Position.Known);
  // An RMC of status V or a VTG of mode N gives no speed either.
  v.Speed = 3;
  nmea::DecodeSentence("$GPRMC,165642,V,4807.0380,N,01131.0000,E,22.4,0.0,120626,,", v);
  nmea::DecodeSentence("$GPVTG,054.7,T,,M,005.5,N,010.2,K,N", v);
  EXPECT_EQ(v.Speed, 3);
}

TEST(Nmea, SentenceChecksum) {
  using nmea::Checksum;
  const std::pair<const char*, Checksum> cases[] = {
      {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", Checksum::Good},
      {"$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*48", Checksum::Good},
      {"$GPRMC,1,A*3b", Checksum::Good},  // lower-case digits
      {"$GPGGA,123519,4907.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", Checksum::Bad},
      {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*00", Checksum::Bad},
      {"$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*4", Checksum::Bad},   // cut short
      {"$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*", Checksum::Bad},
      {"$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*G8", Checksum::Bad},
      {"$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K", Checksum::None},
      {"$", Checksum::None},
  };
  for (const auto& [line, expected] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(nmea::SentenceChecksum(line), expected);
  }
}

TEST(Nmea, FieldsAndNumbers) {
  EXPECT_EQ(nmea::SplitFields("$GPGGA,,a,"), (std::vector<std::string>{"$GPGGA", "", "a", ""}));
  EXPECT_EQ(nmea::SplitFields(""), (std::vector<std::string>{""}));
  EXPECT_EQ(nmea::RealField("545.4"), 545.4);
  EXPECT_EQ(nmea::RealField("-3.5"), -3.5);
  EXPECT_EQ(nmea::RealField("5,5"), 0);
  EXPECT_EQ(nmea::RealField("abc"), 0);
  EXPECT_EQ(nmea::RealField("nan"), 0);
  EXPECT_EQ(nmea::IntField("08"), 8);
  EXPECT_EQ(nmea::IntField("1.5"), 0);
  EXPECT_EQ(nmea::IntField("99999999999"), 0);
}

TEST(Nmea, SentencesThatChangeNothing) {
  nmea::NavValues v;
  v.Position.Known = true;
  v.Position.Latitude = 1;
  v.Speed = 2;
  v.FixQuality = 3;
  for (const char* line : {"$GPG", "$GPGGA,1,2", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9",
                           "$GPGGA,120000.20,5100.6", "$GPRMC,1,A,2,N,3,E*3B",
                           "$GPGGA,123519,,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,",
                           "$GPGGA,,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,",
                           "$GPZDA,123519,30,01,2026,00,00*41", "$GPGSA,A,3,04,05,,,,,,,,,,,2.5,1.3,2.1",
                           "$GPGLL,4916.45,N,12311.12,W,225444,A", "$GPRMC,1,A,2,N,3,E,", "$GPVTG,1,T,2",
                           "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", "$GP*GGA,1,2,3",
                           "$GNTXT,01,01,02,GGA output rate changed", "$PUBX,40,GGA,0,1,0,0,0,0",
                           "$GPGGA1,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,",
                           "$PQGGA:,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,",
                           ""}) {
    SCOPED_TRACE(line);
    const nmea::Changes c = nmea::DecodeSentence(line, v);
    EXPECT_FALSE(c.position);
    EXPECT_FALSE(c.speed);
    EXPECT_TRUE(v.Position.Known);
    EXPECT_EQ(v.Position.Latitude, 1);
    EXPECT_EQ(v.Speed, 2);
    EXPECT_EQ(v.FixQuality, 3);
  }
}

// LF, CR LF and a CR alone each end a line; a CR ends it at once.
// A sentence is whole when it has the fields its decoding reads; one the
// receiver cut short but ended normally is not, checksum or not.
TEST(Nmea, WholeSentences) {
  const struct {
    const char* line;
    const char* type;
    bool whole;
  } rows[] = {
      {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", "GGA", true},
      {"$GPGGA,123519,,,,,0,00,,,M,,M,,*6B", "GGA", true},  // no fix: whole
      {"$GNGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4", "GGA", true},
      {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9", "GGA", false},
      {"$GPGGA,120000.20,5100.6", "GGA", false},
      {"$GPGGA,120000.20,5100.6*3A", "GGA", false},
      {"$GPGGA,1,2,3,4,5,6,7,8*9,10,11,12", "GGA", false},  // the fields after '*' are no fields
      {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4", "RMC", false},
      {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4", "RMC", true},
      {"$GPRMC,123519,A,4807.038,N,01131.000,E", "RMC", false},
      {"$GPVTG,054.7,T,034.4,M,005.5,N,010.2", "VTG", true},
      {"$GPVTG,054.7,T,034.4,M,005.5,N", "VTG", false},
      {"$HEHDT,274.07,T", "HDT", true},
      {"$HEHDT,27", "HDT", false},
      {"$GNTXT,01,01,02,GGA output rate changed", "GGA", false},
      // A GGA reporting a fix needs its time, latitude, longitude and their
      // hemispheres, each readable; one reporting no fix (quality 0) none.
      {"$GPGGA,123519,,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", "GGA", false},
      {"$GPGGA,123519,4807.038,N,,E,1,08,0.9,545.4,M,46.9,M,,", "GGA", false},
      {"$GPGGA,,4807.038,N,01131.000,E,4,08,0.9,545.4,M,46.9,M,,", "GGA", false},
      {"$GPGGA,123519,4807.038,,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", "GGA", false},
      {"$GPGGA,123519,4807.038,N,01131.000,X,1,08,0.9,545.4,M,46.9,M,,", "GGA", false},
      {"$GPGGA,123519,4807,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", "GGA", true},  // 48 degrees 7 minutes
      {"$GPGGA,12:35,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", "GGA", false},
      {"$GPGGA,123519,4807.038,N,01131.000,E,,08,0.9,545.4,M,46.9,M,,", "GGA", false},  // no quality
      {"$GPGGA,123519,4807.038,N,01131.000,E,x,08,0.9,545.4,M,46.9,M,,", "GGA", false},
      {"$GPGGA,,,,,,0,,,,,,,,", "GGA", true},
      {"$GPGGA,123519,4807.038,N,01131.000,E,0,08,0.9,545.4,M,46.9,M,,", "GGA", true},
      // Depth sentences: DBT with its three depths, DPT with its depth and
      // offset (an empty field is a field).
      {"$SDDBT,40.4,f,12.3,M,6.7,F", "DBT", true},
      {"$SDDBT,40.4,f,1", "DBT", false},
      {"$SDDPT,12.3,0.5", "DPT", true},
      {"$SDDPT,12.3,0.5,100.0*4C", "DPT", true},
      {"$SDDPT,12.3,", "DPT", true},
      {"$SDDPT,1", "DPT", false},
      {"$SDDPT,12.3*56", "DPT", false},
      // A DPT without its offset field, ended by a checksum that holds.
      {"$SDDPT,12.3*65", "DPT", true},
      {"$SDDPT*65", "DPT", false},
  };
  for (const auto& r : rows) EXPECT_EQ(nmea::IsWholeSentence(r.line, r.type), r.whole) << r.line << " " << r.type;
}

// The time of a GGA in milliseconds of the day; a leap second's 23:59:60 is
// the day's own last second, after 23:59:59.
TEST(Nmea, GGATimeOfDay) {
  const struct {
    const char* line;
    bool read;
    uint32_t ms;
  } rows[] = {
      {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", true, 45319000},
      {"$GPGGA,000000.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", true, 0},
      {"$GPGGA,235959.95,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", true, 86399950},
      {"$GPGGA,235960.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", true, 86400000},
      {"$GPGGA,235960.90,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", true, 86400900},
      {"$GPGGA,120060.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", false, 0},  // no leap second
      {"$GPGGA,,,,,,0,,,,,,,,", false, 0},
      {"$GPGGA,1235,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", false, 0},
      {"$GPGGA,250000,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", false, 0},
      {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9", false, 0},
  };
  for (const auto& r : rows) {
    uint32_t ms = 7;
    EXPECT_EQ(nmea::GGATimeOfDay(r.line, ms), r.read) << r.line;
    if (r.read) {
      EXPECT_EQ(ms, r.ms) << r.line;
    }
  }
}

// The difference between two epochs, across midnight and a leap second.
TEST(Nmea, EpochDifference) {
  const struct {
    uint32_t from, to;
    int32_t d;
  } rows[] = {
      {45319000, 45319200, 200},     {45319200, 45319000, -200},  {86399800, 200, 400},
      {200, 86399800, -400},         {86399900, 86400000, 100},   {86400900, 0, 100},
      {0, 86400900, -100},           {86400900, 86399900, -1000}, {43200200, 300, -43199900},
      {45319000, 45319000 - 18000, -18000},
  };
  for (const auto& r : rows) EXPECT_EQ(nmea::EpochDifference(r.from, r.to), r.d) << r.from << " -> " << r.to;
}

// Epochs are taken in the order the receiver made them: one a few of the
// receiver's intervals behind the newest that arrives with it, in one burst,
// is late and not taken; one that arrives on its own in its turn is the
// receiver's current epoch whatever its stamp; one far behind is a new time
// base, taken at once and ordered from.
TEST(Nmea, EpochOrder) {
  const auto gga = [](const char* time) {
    return std::string("$GPGGA,") + time + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
  };
  nmea::EpochOrder order;
  uint32_t tick = 5000;
  const auto inTurn = [&](const char* time) { return order.Take(gga(time), tick += 200); };
  const auto withTheLast = [&](const char* time) { return order.Take(gga(time), tick + 1); };
  EXPECT_EQ(order.IntervalMs(), 1000u);  // not known yet
  EXPECT_TRUE(inTurn("120000.00"));
  EXPECT_TRUE(withTheLast("120000.00"));  // the same epoch again (another talker)
  EXPECT_TRUE(inTurn("120000.20"));
  EXPECT_TRUE(inTurn("120000.40"));
  EXPECT_EQ(order.IntervalMs(), 200u);
  EXPECT_FALSE(withTheLast("120000.20"));  // late: one interval behind, in a burst
  EXPECT_FALSE(withTheLast("115959.80"));  // three behind
  EXPECT_TRUE(order.Take("$HEHDT,274.07,T", tick));  // other lines are no epochs
  EXPECT_TRUE(order.Take("$GPGGA,,,,,,0,,,,,,,,", tick));
  EXPECT_TRUE(order.Take("$GPGGA,000012.00,,,,,0,00,,,M,,M,,", tick));  // no fix: its clock may be unset
  EXPECT_TRUE(withTheLast("115959.60"));  // four behind: a new time base
  EXPECT_FALSE(withTheLast("115959.40"));  // ordered from it
  EXPECT_TRUE(inTurn("115959.20"));  // two behind, but alone in its turn: current
  EXPECT_TRUE(inTurn("115959.40"));
  EXPECT_TRUE(inTurn("115941.80"));  // 18 s back: GPS time to UTC
  EXPECT_TRUE(inTurn("115942.00"));
  EXPECT_TRUE(inTurn("235959.80"));  // 12 h ahead
  EXPECT_TRUE(inTurn("000000.20"));  // midnight
  EXPECT_FALSE(withTheLast("235959.80"));
  order.Reset();
  EXPECT_EQ(order.IntervalMs(), 1000u);
  EXPECT_TRUE(inTurn("000000.00"));
}

// A 1 Hz receiver whose clock steps back 3 s while the boat moves: each epoch
// arrives alone, a second after the one before, and each is followed. The
// same stamps in one burst behind a newer epoch are refused.
TEST(Nmea, AStepBackInASteadyStreamIsFollowedAndABurstIsNot) {
  const auto gga = [](int second) {
    return "$GPGGA,1941" + std::to_string(second) + ".00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
  };
  nmea::EpochOrder stream;
  uint32_t tick = 1000;
  for (int second : {20, 21, 22, 23, 24, 21, 22, 23, 24, 25}) EXPECT_TRUE(stream.Take(gga(second), tick += 1000)) << second;

  nmea::EpochOrder burst;
  tick = 1000;
  for (int second : {20, 21, 22, 23, 24}) ASSERT_TRUE(burst.Take(gga(second), tick += 1000));
  tick += 5000;  // five epochs held back, delivered in one read
  EXPECT_TRUE(burst.Take(gga(25), tick));
  EXPECT_FALSE(burst.Take(gga(22), tick));
  EXPECT_FALSE(burst.Take(gga(23), tick));
  EXPECT_TRUE(burst.Take(gga(26), tick + 1000));
}

// A leap second at 10 Hz: 23:59:60.0 to .9 follow 23:59:59.9 and precede the
// next day's 00:00:00.0; every epoch is taken, in order.
TEST(Nmea, EpochOrderThroughALeapSecond) {
  nmea::EpochOrder order;
  std::vector<std::string> times;
  for (int s : {58, 59, 60})
    for (int t = 0; t < 10; ++t) times.push_back("2359" + std::to_string(s) + "." + std::to_string(t));
  for (int s : {0, 1})
    for (int t = 0; t < 10; ++t) times.push_back("00000" + std::to_string(s) + "." + std::to_string(t));
  uint32_t tick = 1000;
  for (const std::string& t : times) {
    EXPECT_TRUE(order.Take("$GPGGA," + t + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", tick += 100)) << t;
  }
  EXPECT_EQ(order.IntervalMs(), 100u);
  EXPECT_FALSE(order.Take("$GPGGA,000001.7,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", tick));
}

TEST(SerialText, LinesAreTakenAndTrimmed) {
  std::string buffer = " \t$GPZDA,1 \r\n\r\n\x01 x\x7f\r\xc3\xa9\n12.3\r rest";
  std::string line;
  std::vector<std::string> lines;
  while (serialtext::TakeLine(buffer, line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"$GPZDA,1", "", "x\x7f", "\xc3\xa9", "12.3"}));
  EXPECT_EQ(buffer, " rest");
}

// On a stream of NMEA a "$" also ends the text before it; a sentence ended so,
// before its line end (LF, CR LF or a CR alone), lost its end.
TEST(SerialText, SentencesEndAtTheirLineEndOrAreCutShort) {
  std::string buffer = " $GPZDA,1\r$GPVTG,2 $GPRMC*3\r\nnoise$$GPHDT,4\n\n$GPGGA,5\r$GPZ";
  std::string line;
  bool cutShort = true;
  std::vector<std::pair<std::string, bool>> lines;
  while (serialtext::TakeSentence(buffer, line, cutShort)) lines.emplace_back(line, cutShort);
  const std::vector<std::pair<std::string, bool>> expected = {
      {"", false},      {"$GPZDA,1", false}, {"$GPVTG,2", true}, {"$GPRMC*3", false}, {"noise", false},
      {"$", true},      {"$GPHDT,4", false}, {"", false},       {"$GPGGA,5", false}};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(buffer, "$GPZ");  // waits for its end
}

TEST(SerialText, ZeroBytesAloneAreDropped) {
  std::string buffer = "a";
  const char chunk[] = {'$', 'G', '\0', 'P', '\r', '\n', '\0', '\0', '$', 'X'};
  serialtext::AppendChunk(buffer, chunk, sizeof chunk);
  EXPECT_EQ(buffer, "a$GP\r\n$X");
}

TEST(SerialText, UnfinishedRestIsBounded) {
  std::string text;
  for (int i = 0; i < 4097; ++i) text += static_cast<char>('a' + i % 26);
  std::string exactly(text, 0, 4096);
  serialtext::BoundRest(exactly);
  EXPECT_EQ(exactly.size(), 4096u);
  std::string over = text;
  serialtext::BoundRest(over);
  EXPECT_EQ(over, text.substr(4097 - 2048));
}

TEST(SerialText, RawLogEntry) {
  const QDateTime t(QDate(2026, 1, 30), QTime(9, 5, 7, 45));
  EXPECT_EQ(serialtext::RawLogEntry("$GPZDA", false, t), "$GPZDA\r\n");
  EXPECT_EQ(serialtext::RawLogEntry("$GPZDA", true, t), "2026-01-30 09:05:07.045 $GPZDA\r\n");
}
