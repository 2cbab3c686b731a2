// The survey road through the main window: the GNSS receiver's handlers, the
// echo sounder's line handler and the navigation loop, on the whole window set
// (Qt's offscreen platform), with the serial devices on pseudo-terminals where
// the road runs from port to file.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <thread>
#include <string>
#include <vector>

#include "app/color.h"
#include "app/displaysettings.h"
#include "app/formats.h"
#include "app/settingsfile.h"
#include "canvas/QuarixCanvas.h"
#include "platform/clock.h"
#include "tests/support/fix.h"
#include "tests/support/inzone.h"
#include "devices/QuarixSerialGPS.h"
#include "platform/filewriter.h"
#include "platform/paths.h"
#include "runtime/statuspanels.h"
#include "settings/devicesettings.h"
#include "ntrip/QuarixNTRIPClient.h"
#include "ntrip/uNTRIPSettings.h"
#include "runtime/surveyrecord.h"
#include "tests/geodesy/oracle.h"
#include "tests/platform/ptypair.h"
#include "tests/runtime/formsfixture.h"
#include "tests/support/surveyfeed.h"

namespace {

const std::string kHeader =
    "Date,Lat,Lon,Easting,Northing,Elevation (Hi),Elevation (Lo),True Depth (Hi),True Depth (Lo),"
    "Raw Depth (Hi),Raw Depth (Lo),Message Format,Sound Velocity,Transducer Draft,GPS, RTK Antenna "
    "Height,Manual Tide,RTK Tide\r\n";

// Metres of grid easting per degree of longitude on the equator at the central
// meridian of a transverse Mercator with scale 0.9996.
constexpr double kMetresPerDegree = 111319.490793 * 0.9996;

TColor WindowColour(const QWidget* w) { return FromQColor(w->palette().color(QPalette::Window)); }
TColor MemoColour(const QPlainTextEdit* m) { return FromQColor(m->palette().color(QPalette::Base)); }

std::string LastLine(const QPlainTextEdit* memo) {
  const QStringList lines = memo->toPlainText().split('\n');
  return lines.isEmpty() ? std::string() : lines.last().toStdString();
}

// An NMEA sentence with its checksum.
std::string Nmea(const std::string& body) {
  unsigned sum = 0;
  for (unsigned char c : body) sum ^= c;
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X", sum);
  return "$" + body + tail;
}

// A GGA sentence of a position north and east of (0, 0), with its checksum.
std::string GGA(double latitude, double longitude, int quality, const char* time = "120000.00") {
  const double lat = std::fabs(latitude), lon = std::fabs(longitude);
  char body[128];
  std::snprintf(body, sizeof body, "GPGGA,%s,%02d%07.4f,%c,%03d%07.4f,%c,%d,12,0.8,12.5,M,36.1,M,,", time, int(lat),
                (lat - int(lat)) * 60, latitude < 0 ? 'S' : 'N', int(lon), (lon - int(lon)) * 60,
                longitude < 0 ? 'W' : 'E', quality);
  return Nmea(body);
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

std::vector<TQShape*> ShapesOn(TQuarixCanvas* map, const std::string& layerName) {
  const int layer = map->LayerFindByName(layerName);
  std::vector<TQShape*> out;
  for (TQShape* s : map->Shapes)
    if (s->Layer == layer) out.push_back(s);
  return out;
}

class SurveyRoadWindow : public FormsTest {
 protected:
  void TearDown() override {
    platform::SetTickSource({});
    FormsTest::TearDown();
  }

  // The window set with a transverse Mercator on central meridian 9 (false
  // easting 500000, false northing 1000), the offsets of the survey and the
  // offsets dialog closed, a vessel arrow of 10 m by 2 x 4 m and two circles.
  // The survey windows with the receiver on COM5 and the sounder on COM6, and
  // the survey started: true when both ports opened.
  bool StartSurveyOnPorts() {
    StartSurveyWindows();
    FGPS->Port->setCurrentText("COM5");
    FGPS->SPort->setCurrentText("COM6");
    FNav->RealtimeClick();
    return FNav->ZGPS1->Active && FNav->ZSENSOR->Active;
  }
  void StartSurveyWindows() {
    // The survey state of the unit as a fresh program has it.
    GNSSPosition = GeoPosition();
    SpeedKnots = {};
    RTKValues = {};
    GyroHeading = {};
    GridHeadingKnown = false;
    OffsetAValue = SVValue = OffsetCValue = TideHtValue = 0;
    GridConvergence = GridHeading = 1e-9;
    SoundingDepth = {};
    TrueDepthHi = TrueDepthLo = DepthAlarmValue = GridEasting = GridNorthing = 0;
    ShownFixQuality = 0;
    NewDepthAvailable = NoValidPosition = false;
    FollowVesselActive = true;
    StoreAcceptedOffsets();
    Start();
    const std::vector<std::pair<QLineEdit*, const char*>> geodesy = {
        {FGPS->edSMA, "6378137.0"}, {FGPS->edIF, "0.0033528106647474"},
        {FGPS->edPPM, "0"}, {FGPS->edRX, "0"}, {FGPS->edRY, "0"}, {FGPS->edRZ, "0"},
        {FGPS->edSX, "0"}, {FGPS->edSY, "0"}, {FGPS->edSZ, "0"},
        {FGPS->edCM, "9"}, {FGPS->edRL, "0"}, {FGPS->edSF, "0.9996"},
        {FGPS->edFE, "500000"}, {FGPS->edFN, "1000"}};
    for (const auto& [edit, text] : geodesy) edit->setText(text);
    FGPS->cbUseLCCProjection->setChecked(false);
    FGPS->GyroEnabled->setChecked(true);
    FGPS->SensorEnabled->setChecked(true);
    FGPS->cSBESMessage->setCurrentText("NMEA DPT");
    FGPS->eSBESFormat->setText("%*6s,%lf");
    Offsets->hide();
    Navset->VesselWidth->setText("2");
    Navset->TrackWidth->setText("3");
    Navset->TrackDistance->setText("10");
    Navset->edDepthAlert1->setText("5");
    Navset->VesselColor->SetSelected(clBlue);
    Navset->ColorTracklines1->SetSelected(clLime);
    Navset->ColorTracklines0->SetSelected(clYellow);
    Navset->fcadColor->SetSelected(clWhite);
    Navset->cLineOrDot->setChecked(false);
    FShape->edAmount->setText("2");
    FShape->edInterval->setText("5");
    FShape->edRadious->setText("5");
    FShape->edLArrow->setText("4");
    FShape->edBArrow->setText("10");
    FMsg->hide();
    FMsg->Msg->clear();
    fRealtime->DepthFrameHi->hide();  // as the survey start leaves them
    fRealtime->DepthFrameLo->hide();
  }

  // The offsets of the last accepted Realtime press, as the settings file
  // holds them when the program starts.
  void StoreAcceptedOffsets() {
    IniFile ini;
    offsets::WriteSection(ini, accepted);
  }
  offsets::Entries accepted{"0.50", "2.00", "1.50", "1480", "1.00", "Harbour", "Launch", "Surveyor", ""};

  // The last line of the survey record, split into its columns.
  QStringList LastRecord() const {
    return QString::fromStdString(env.ReadFile(CoordinatesFileName)).trimmed().split('\n').last().trimmed().split(',');
  }

  // The grid position PROJ gives for a WGS-84 position on the fixture's grid.
  static oracle::Row Proj(double latitude, double longitude) {
    const std::vector<oracle::Row> rows =
        oracle::Cct("+proj=tmerc +lat_0=0 +lon_0=9 +k_0=0.9996 +x_0=500000 +y_0=1000 +ellps=WGS84",
                    {{longitude, latitude, 0, 0}});
    return rows.empty() ? oracle::Row{0, 0} : rows[0];
  }

  // A line handed on as the component hands it: arrived now.
  void Gnss(const std::string& line) {
    FNav->ZGPS1->LineTick = platform::TickCount();
    FNav->ZGPS1NewCommand(FNav->ZGPS1, line);
  }
  void Sounder(const std::string& line) {
    FNav->ZSENSOR->LineTick = platform::TickCount();
    FNav->ZSENSORNewCommand(FNav->ZSENSOR, line);
  }
  void Tick() { FNav->tMapTimer(FNav->tMap); }
  // The receiver's decoded fix and position, as its GGA line and position
  // event leave them.
  // The GGA carries altitude 12.5 and geoid separation 36.1: with quality 4
  // an RTK antenna height of 48.6 m.
  void At(double latitude, double longitude, int quality = 4, double altitude = 12.5) {
    Gnss(GGA(latitude, longitude, quality));
    FNav->ZGPS1->FixQuality = quality;
    FNav->ZGPS1->Satellites = Measured<int>::At(12, FNav->ZGPS1->LineTick);
    FNav->ZGPS1Position3DChange(FNav->ZGPS1, Fix(latitude, longitude, altitude, FNav->ZGPS1->LineTick, quality));
  }
  // A GGA without a fix, and the component's position event that follows it.
  void NoFix() {
    Gnss("$GPGGA,120000.00,,,,,0,00,,,M,,M,,");
    FNav->ZGPS1->FixQuality = 0;
    FNav->ZGPS1Position3DChange(FNav->ZGPS1, GeoPosition());
  }
  // The offsets copies, as the first receiver line with the dialog closed takes them.
  void TakeOffsets() { Gnss("$GPZDA,120000.00,30,01,2026,00,00*61"); }
};

// ---------------------------------------------------------------------------
// GNSS receiver

TEST_F(SurveyRoadWindow, FirstReceiverLineOfASurveyStartsTheMap) {
  StartSurveyWindows();
  GNSSOpenTick.reset();  // no survey: the map stays off
  Gnss("$HEHDT,274.07,T");
  EXPECT_FALSE(FNav->tMap->isActive());
  EXPECT_DOUBLE_EQ(GyroHeading.Value, 274.07);

  GNSSOpenTick = 1234;
  FNav->ZGPS1Timeout(FNav->ZGPS1);  // the monitor red, as a report leaves it
  Gnss("$HEHDT,,T");                // an empty heading keeps the last one
  EXPECT_TRUE(FNav->tMap->isActive());
  EXPECT_DOUBLE_EQ(GyroHeading.Value, 274.07);
  EXPECT_EQ(WindowColour(fRealtime->GPSGroupBox), clLime);
  EXPECT_EQ(MemoColour(FGPS->MemoGPS), clWhite);

  // While a shape is being drawn the map stays paused; afterwards a line starts it.
  FNav->tMap->stop();
  FNav->fcad->HasFirstPoint = true;
  Gnss("$HEHDT,270.00,T");
  EXPECT_FALSE(FNav->tMap->isActive());
  FNav->fcad->HasFirstPoint = false;
  Gnss("$HEHDT,270.00,T");
  EXPECT_TRUE(FNav->tMap->isActive());
  FNav->tMap->stop();
}

TEST_F(SurveyRoadWindow, ReceiverSentencesSetHeadingSpeedAndRtkValues) {
  StartSurveyWindows();
  struct Row {
    const char* line;
    double heading, knots, antenna, tide;
    bool noPosition;
  };
  // Each row starts from heading 10, speed 3, antenna 1, tide 1 and a valid position.
  const std::vector<Row> rows = {
      {"$HEHDT,274.07,T", 274.07, 3, 1, 1, false},
      {"$HEHDT,,T", 10, 3, 1, 1, false},
      {"$GPVTG,054.7,T,,M,005.5,N,010.2,K", 10, 5.5, 1, 1, false},  // empty magnetic track
      {"$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*48", 10, 5.5, 1, 1, false},
      {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A", 10, 22.4, 1, 1, false},
      {"$GPRMC,123519,V,,,,,,,230394,,*33", 10, 3, 1, 1, false},  // no speed: the last one stays
      {"$GPGGA,120000.00,0000.0000,N,00900.0000,E,4,12,0.8,12.5,M,36.1,M,,*5A", 10, 3, 48.6, 47.1, false},
      {"$GPGGA,120000.00,0000.0000,N,00900.0000,E,4,12,0.8,12.5,M,,M,,*40", 10, 3, 12.5, 11.0, false},
      // Any other GGA has no RTK values of its own: none (0 here), not the last ones.
      {"$GPGGA,120000.00,0000.0000,N,00900.0000,E,5,12,0.8,12.5,M,36.1,M,,*5B", 10, 3, 0, 0, false},
      {"$GPGGA,000000.00,0000.0000,N,00900.0000,E,1,12,0.8,12.5,M,36.1,M,,*5C", 10, 3, 0, 0, false},  // midnight
      {"$GPGGA,,,,,,0,00,,,M,,M,,*66", 10, 3, 0, 0, true},
      // Quality 0 with the fields filled: no position, no RTK values.
      {"$GPGGA,165642,4807.0380,N,01131.0000,E,0,10,1.0,545.4,M,46.9,M,,", 10, 3, 0, 0, true},
      // Lines that only mention a type are not of it.
      {"$GNTXT,01,01,02,GGA output rate changed*5C", 10, 3, 1, 1, false},
      {"$PUBX,40,GGA,0,1,0,0,0,0*5A", 10, 3, 1, 1, false},
      {"$GPTXT,01,01,02,HDT RMC VTG off", 10, 3, 1, 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    GyroHeading = Measured<double>::At(10, 1);
    SpeedKnots = Measured<double>::At(3, 1);
    RTKValues = Measured<gnss::RtkValues>::At({1, 1}, 1);
    NoValidPosition = false;
    Gnss(row.line);
    EXPECT_NEAR(GyroHeading.Value, row.heading, 1e-9);
    EXPECT_NEAR(SpeedKnots.Value, row.knots, 1e-9);
    EXPECT_EQ(RTKValues.Known, row.antenna != 0);
    if (RTKValues.Known) {
      EXPECT_NEAR(RTKValues.Value.antennaHeight, row.antenna, 1e-9);
      EXPECT_NEAR(RTKValues.Value.tide, row.tide, 1e-9);
    }
    EXPECT_EQ(NoValidPosition, row.noPosition);
  }
  EXPECT_TRUE(FMsg->Msg->toPlainText().isEmpty());
}

// The survey corrects every sounding with the offsets of the last accepted
// Realtime press (here those stored at start), also soundings that come
// before the first receiver line of a survey the main window started. Texts
// typed in the dialog, half typed or cancelled, change no record; Cancel puts
// the accepted texts back, and only the next accepted press changes the
// offsets.
TEST_F(SurveyRoadWindow, OffsetsTypedAndCancelledDuringASurveyChangeNoRecord) {
  StartSurveyWindows();
  Offsets->show();
  Offsets->OffsetA->setText("5.0");
  Offsets->SV->setText("1490");
  FNav->Realtime->click();
  ASSERT_EQ(RealtimeActive, 1);
  EXPECT_EQ(SVValue, 1480);
  EXPECT_EQ(OffsetAValue, 0.5);
  EXPECT_EQ(TideHtValue, 1.0);

  auto sounding = [&](const char* line) {
    Sounder(line);
    const QStringList r = LastRecord();
    EXPECT_EQ(r.size(), 18);
    return r.mid(7, 1) + r.mid(12, 2);  // true depth, sound velocity, draft
  };
  const QStringList accepted = {"10.37", "1480.00", "0.50"};  // 10 x 1480 / 1500 + 0.50
  EXPECT_EQ(sounding("$SDDPT,10.00,0.5*7D"), accepted);  // before any receiver line
  Offsets->OffsetA->setText("2");  // half typed
  EXPECT_EQ(sounding("$SDDPT,10.00,0.5*7D"), accepted);
  Offsets->OffsetA->setText("");
  EXPECT_EQ(sounding("$SDDPT,10.00,0.5*7D"), accepted);
  TakeOffsets();
  EXPECT_EQ(OffsetAValue, 0.5);

  Offsets->BitBtn3->click();  // Cancel
  EXPECT_FALSE(Offsets->isVisible());
  EXPECT_EQ(Offsets->OffsetA->text(), "0.50");
  EXPECT_EQ(Offsets->SV->text(), "1480");
  TakeOffsets();
  EXPECT_EQ(sounding("$SDDPT,10.00,0.5*7D"), accepted);
  EXPECT_EQ(offsets::ReadSection(IniFile()).offsetA, "0.50");
  EXPECT_FALSE(platform::FileExists(offsets::ReportFileName()));

  // An accepted press during the survey: the next soundings use its offsets.
  Offsets->show();
  Offsets->OffsetA->setText("0.60");
  Offsets->OffsetB->setText("2.10");
  Offsets->BitBtn1->click();
  EXPECT_FALSE(Offsets->isVisible());
  EXPECT_EQ(RealtimeActive, 1);  // the survey keeps running
  EXPECT_EQ(sounding("$SDDPT,10.00,0.5*7D"), (QStringList{"10.47", "1480.00", "0.60"}));
  EXPECT_EQ(OffsetAValue, 0.6);
  FNav->Realtime->click();
}

// Offsets stored by hand that are no numbers: the last valid value (0 before
// any) is used and each bad text is told once, not on every line.
TEST_F(SurveyRoadWindow, BadStoredOffsetsAreToldOnce) {
  accepted.offsetA = "";
  accepted.sv = "15OO";
  StartSurveyWindows();
  for (int i = 0; i < 3; ++i) TakeOffsets();
  Sounder("$SDDPT,10.00,0.5*7D");
  EXPECT_EQ(OffsetAValue, 0);
  EXPECT_EQ(SVValue, 0);
  EXPECT_EQ(OffsetCValue, 1.5);
  const std::string msg = FMsg->Msg->toPlainText().toStdString();
  EXPECT_EQ(Count(msg, "Offset A (transducer draft) is empty; 0 is used."), 1u) << msg;
  EXPECT_EQ(Count(msg, "SV (sound velocity): \"15OO\" is not a number; 0 is used."), 1u) << msg;
  EXPECT_TRUE(FMsg->isVisible());
  EXPECT_EQ(Count(EventsLog(), "\tOffset A (transducer draft) is empty; 0 is used."), 1u);
}

TEST_F(SurveyRoadWindow, FixQualityColourChangesOnlyWithTheQuality) {
  StartSurveyWindows();
  struct Row {
    int quality;
    TColor colour;
  };
  for (const Row& row : std::vector<Row>{{4, clLime}, {2, clAqua}, {5, clYellow}, {3, clYellow}, {1, clRed},
                                         {0, clRed}, {4, clLime}}) {
    FNav->ZGPS1->FixQuality = row.quality;
    TakeOffsets();
    EXPECT_EQ(WindowColour(fRealtime->GPSGroupBox), row.colour) << row.quality;
    EXPECT_EQ(ShownFixQuality, row.quality);
  }
  // After an idle report the box stays red while the quality stays the same.
  FNav->ZGPS1Idle(FNav->ZGPS1);
  TakeOffsets();
  EXPECT_EQ(WindowColour(fRealtime->GPSGroupBox), clRed);
}

TEST_F(SurveyRoadWindow, ReceivedLinesEchoIntoTheShownMonitor) {
  StartSurveyWindows();
  Gnss("$HEHDT,1.0,T");  // monitor hidden
  EXPECT_EQ(FGPS->MemoGPS->toPlainText(), "NMEA POSITION DATA");
  FGPS->show();
  Gnss("$HEHDT,2.0,T");
  EXPECT_EQ(LastLine(FGPS->MemoGPS), "$HEHDT,2.0,T");
  Sounder("$SDDPT,12.34,0.5*56");
  EXPECT_EQ(LastLine(FGPS->MemoSensor), "$SDDPT,12.34,0.5*56");
  FNav->EchoToMonitor = false;  // a mouse button held in a monitor
  Gnss("$HEHDT,3.0,T");
  EXPECT_EQ(LastLine(FGPS->MemoGPS), "$HEHDT,2.0,T");
}

TEST_F(SurveyRoadWindow, DeviceEventsAreShownLoggedAndActOnTheWindows) {
  StartSurveyWindows();
  struct Row {
    const char* text;
    bool showsMessages;
    std::function<void()> raise;
    std::function<void()> check;
  };
  const std::vector<Row> rows = {
      {"Connected to GPS on COM5", false, [] { FNav->ZGPS1Connect(FNav->ZGPS1, 5); },
       [] {
         EXPECT_TRUE(FNav->Realtime->isChecked());
         EXPECT_EQ(VesselLayer, FNav->fcad->LayerFindByName("~~Quarix Vessel"));
         EXPECT_EQ(FNav->fcad->GetLayerAction(VesselLayer), 1);
       }},
      {"Disconnected from GPS on COM5", true,
       [] {
         FNav->tMap->start();
         FNav->ZGPS1Disconnect(FNav->ZGPS1, 5);
       },
       [] {
         EXPECT_FALSE(FNav->tMap->isActive());
         EXPECT_FALSE(FNav->Realtime->isChecked());
       }},
      {"GPS is idle!", true,
       [] {
         FNav->tMap->start();
         FNav->ZGPS1Position3DChange(FNav->ZGPS1, Fix(41.5, 29.1, 12.5));
         FNav->ZGPS1Idle(FNav->ZGPS1);
       },
       [] {
         EXPECT_FALSE(FNav->tMap->isActive());
         EXPECT_FALSE(GNSSPosition.Known);
         EXPECT_EQ(GNSSPosition.Altitude, 12.5);
         EXPECT_EQ(WindowColour(fRealtime->GPSGroupBox), clRed);
       }},
      {"GPS Timeout!", true, [] { FNav->ZGPS1Timeout(FNav->ZGPS1); },
       [] { EXPECT_EQ(MemoColour(FGPS->MemoGPS), clRed); }},
      {"Command sent to device: $PASHS,RST", true, [] { FNav->ZGPS1Send(FNav->ZGPS1, "$PASHS,RST"); }, [] {}},
      {"Sensor TimeOut.", true, [] { FNav->ZSENSORTimeout(); },
       [] {
         EXPECT_EQ(WindowColour(fRealtime->DepthFrameHi), clRed);
         EXPECT_EQ(WindowColour(fRealtime->DepthFrameLo), clRed);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    FMsg->hide();
    row.raise();
    EXPECT_EQ(FMsg->isVisible(), row.showsMessages);
    EXPECT_EQ(LastLine(FMsg->Msg), row.text);
    EXPECT_EQ(Count(EventsLog(), std::string("Auto Event:\t2026-01-30 143512345\t") + row.text), 1u);
    row.check();
  }
  FNav->tMap->stop();
}

TEST_F(SurveyRoadWindow, SpeedEventShowsKnotsWithOneDecimal) {
  StartSurveyWindows();
  FNav->ZGPS1SpeedChange(FNav->ZGPS1, 18.52);
  EXPECT_EQ(fRealtime->Speed->text(), "10.0");
  FNav->ZGPS1SpeedChange(FNav->ZGPS1, 1.0);
  EXPECT_EQ(fRealtime->Speed->text(), "0.5");
}

// ---------------------------------------------------------------------------
// Echo sounder

TEST_F(SurveyRoadWindow, DepthLineIsCorrectedShownAndRecordedWithTheLastGridPosition) {
  StartSurveyWindows();
  TakeOffsets();
  Gnss("$GPGGA,120000.00,0000.0000,N,00900.0000,E,4,12,0.8,12.5,M,36.1,M,,*5A");
  At(0, 9);
  Tick();
  ASSERT_NEAR(GridEasting, 500000, 1e-6);
  ASSERT_NEAR(GridNorthing, 1000, 1e-6);
  EXPECT_FALSE(fWaterfal->isVisible());

  Sounder("$SDDPT,12.34,0.5*56");
  EXPECT_TRUE(fWaterfal->isVisible());
  EXPECT_FALSE(fRealtime->DepthFrameHi->isHidden());
  EXPECT_TRUE(fRealtime->DepthFrameLo->isHidden());
  EXPECT_TRUE(SounderDataSeen);
  EXPECT_TRUE(LastDepthTick.has_value());
  EXPECT_EQ(WindowColour(fRealtime->DepthFrameHi), clLime);
  EXPECT_EQ(fRealtime->lDepthHi->text(), "12.68");
  EXPECT_EQ(fRealtime->lDepthLo->text(), "--.-");
  EXPECT_NEAR(TrueDepthHi, 12.34 * 1480 / 1500 + 0.5, 1e-12);
  EXPECT_TRUE(NewDepthAvailable);
  EXPECT_EQ(DepthAlarmValue, 5);
  EXPECT_EQ(env.ReadFile(CoordinatesFileName),
            kHeader + "2026-01-30 143512345,0,9,500000.00,1000.00,-11.68,,12.68,,12.34,,NMEA DPT,"
                      "1480.00,0.50,4,48.60,1.00,47.10\r\n");
  EXPECT_EQ(env.ReadFile(DayXYZFolder + "2026-01-30 Simple XYZ.csv"),
            "Easting,Northing,Elevation\r\n500000.00,1000.00,-11.68\r\n");

  // A line of another type gives no depth and no record line.
  NewDepthAvailable = false;
  Sounder("$SDDBT,40.5,f,12.3,M,6.7,F*06");
  EXPECT_EQ(fRealtime->lDepthHi->text(), "--.-");
  EXPECT_EQ(fRealtime->lDepthLo->text(), "--.-");
  EXPECT_EQ(TrueDepthHi, 0);
  EXPECT_FALSE(NewDepthAvailable);
  EXPECT_EQ(Count(env.ReadFile(CoordinatesFileName), "\n"), 2u);
  EXPECT_TRUE(FMsg->Msg->toPlainText().isEmpty());
}

TEST_F(SurveyRoadWindow, DepthAlarmColoursTheMapOnlyWhileTheSurveyButtonIsDown) {
  StartSurveyWindows();
  TakeOffsets();
  const TColor start = FNav->fcad->BackColor;
  Sounder("$SDDPT,3.0,0.5*51");  // 3.46 m, alarm at 5 m, button up
  EXPECT_EQ(FNav->fcad->BackColor, start);
  FNav->Realtime->setChecked(true);
  Sounder("$SDDPT,3.0,0.5*51");
  EXPECT_EQ(FNav->fcad->BackColor, clRed);
  FNav->Realtime->setChecked(false);
  Sounder("$SDDPT,30.0,0.5*61");
  EXPECT_EQ(FNav->fcad->BackColor, clRed);  // kept while the button is up
  FNav->Realtime->setChecked(true);
  Navset->fcadColor->SetSelected(clSilver);
  Sounder("$SDDPT,30.0,0.5*61");
  EXPECT_EQ(FNav->fcad->BackColor, clSilver);
}

// A first start has no navigation settings: the map's colour outside an
// alarm is the background box's colour of creation, white.
TEST_F(SurveyRoadWindow, AFirstStartsMapStaysWhiteAfterDepthLines) {
  accepted.sv = "1500";
  StoreAcceptedOffsets();
  Start();
  FGPS->SensorEnabled->setChecked(true);
  FGPS->cSBESMessage->setCurrentText("NMEA DPT");
  FGPS->eSBESFormat->setText("%*6s,%lf");
  Offsets->hide();
  TakeOffsets();
  FNav->Realtime->setChecked(true);
  ASSERT_EQ(Navset->edDepthAlert1->text(), "1");
  for (const char* line : {"$SDDPT,12.34,0.5*56", "$SDDPT,0.40,0.5*66", "$SDDPT,8.00,0.5*6A"}) {
    Sounder(line);
    EXPECT_EQ(FNav->fcad->BackColor, std::string(line) == "$SDDPT,0.40,0.5*66" ? clRed : clWhite) << line;
  }
}

TEST_F(SurveyRoadWindow, SentenceTypesShowTheirFramesAndBattery) {
  StartSurveyWindows();
  TakeOffsets();
  FGPS->cSBESMessage->setCurrentText("Quarix XDR H/L");
  FGPS->eSBESFormat->setText("%*8s,%lf,%*8s,%lf");
  Sounder("$SDXDR,D,7.50,M,XDHI,D,8.25,M,XDLO");
  EXPECT_FALSE(fRealtime->DepthFrameLo->isHidden());  // first line of the run
  EXPECT_EQ(fRealtime->lDepthHi->text(), "7.90");
  EXPECT_EQ(fRealtime->lDepthLo->text(), "8.64");
  // A line whose low frequency lost the bottom is a sounding of the high one.
  Sounder("$SDXDR,D,7.50,M,XDHI,D,,M,XDLO");
  EXPECT_EQ(fRealtime->lDepthHi->text(), "7.90");
  EXPECT_EQ(fRealtime->lDepthLo->text(), "--.-");
  EXPECT_EQ(Count(env.ReadFile(CoordinatesFileName), "\n"), 3u);

  FGPS->cSBESMessage->setCurrentText("Quarix SMT");
  FGPS->eSBESFormat->setText("%*8s,%lf,%lf");
  Sounder("$PQSMT01,7.25,12.6");
  EXPECT_EQ(fJoystick->pBattery->text(), "12.60");
  Sounder("$PQSMT01,7.25");  // one value: no depth, the battery caption stays
  EXPECT_EQ(fJoystick->pBattery->text(), "12.60");
  EXPECT_EQ(fRealtime->lDepthHi->text(), "--.-");

  // A type that is none of the eight leaves everything as it was.
  FGPS->cSBESMessage->setCurrentText("NMEA DPT");
  FGPS->eSBESFormat->setText("%*6s,%lf");
  Sounder("$SDDPT,5.0,0.5*57");
  FGPS->cSBESMessage->addItem("Something else");
  FGPS->cSBESMessage->setCurrentText("Something else");
  Sounder("$SDDPT,9.0,0.5*5B");
  EXPECT_EQ(fRealtime->lDepthHi->text(), "5.43");
  EXPECT_NEAR(TrueDepthHi, 5.0 * 1480 / 1500 + 0.5, 1e-12);
  EXPECT_EQ(Count(env.ReadFile(CoordinatesFileName), "\n"), 5u);
}

TEST_F(SurveyRoadWindow, UnsafeScanFormatTakesNoDepthAndIsToldOnce) {
  StartSurveyWindows();
  TakeOffsets();
  for (const char* format : {"%s", "%*6s,%lf%n", "%*6s,%lf,%lf"}) {
    SCOPED_TRACE(format);
    FMsg->Msg->clear();
    FGPS->eSBESFormat->setText(format);
    Sounder("$SDDPT,12.34,0.5*56");
    Sounder("$SDDPT,12.34,0.5*56");
    EXPECT_EQ(fRealtime->lDepthHi->text(), "--.-");
    EXPECT_EQ(Count(FMsg->Msg->toPlainText().toStdString(), "cannot be used for NMEA DPT"), 1u);
  }
  EXPECT_EQ(Count(env.ReadFile(CoordinatesFileName), "\n"), 1u);  // the header alone
}

TEST_F(SurveyRoadWindow, SoundVelocityColumnOfTheProfile) {
  StartSurveyWindows();
  TakeOffsets();
  QStringList column;
  for (int i = 0; i <= 14; ++i) column << QString::number(1400 + i);
  fSVP->mSVPColumn->setPlainText(column.join('\n') + '\n');
  fSVP->cUseSVP->setChecked(true);
  ASSERT_TRUE(fSVP->cUseSVP->isChecked());
  Sounder("$SDDPT,12.5,0.5*64");  // line 13
  EXPECT_NEAR(TrueDepthHi, 12.5 * 1413 / 1500 + 0.5, 1e-12);
  EXPECT_EQ(fRealtime->lDepthHi->text().toStdString(), FormatFixed(TrueDepthHi, 2));
  EXPECT_NE(env.ReadFile(CoordinatesFileName).find(",1413.00,0.50,"), std::string::npos);
  Sounder("$SDDPT,12.49,0.5*5C");  // line 12
  EXPECT_NEAR(TrueDepthHi, 12.49 * 1412 / 1500 + 0.5, 1e-12);
  EXPECT_TRUE(FMsg->Msg->toPlainText().isEmpty());

  // Deeper than the column: its last line, told once.
  Sounder("$SDDPT,40,0.5*78");
  Sounder("$SDDPT,41,0.5*79");
  EXPECT_NEAR(TrueDepthHi, 41.0 * 1414 / 1500 + 0.5, 1e-12);
  EXPECT_EQ(Count(FMsg->Msg->toPlainText().toStdString(), "The SV column ends at line 14"), 1u);
}

// ---------------------------------------------------------------------------
// Navigation loop

// The status box and the realtime labels show what is current: the RTK
// values only with an RTK fixed position they came with, the speed while the
// receiver gives one, the depth while the sounder does.
TEST_F(SurveyRoadWindow, StatusTextsOfTheTick) {
  uint32_t now = 100000;
  platform::SetTickSource([&now] { return now; });
  StartSurveyWindows();
  TakeOffsets();  // offset C 1.50: the RTK tide is 48.60 - 1.50
  struct Row {
    int quality;
    const char* vtg;  // a VTG line before the tick, or none
    bool offsetsShown, sensor, depth, noPosition;
    const char* overlay;
  };
  const std::vector<Row> rows = {
      {4, "$GPVTG,054.7,T,,M,005.5,N,010.2,K", false, true, true, false,
       "RTK Fix | Spd: 5.5 kn | SV: 12 | Ant: 48.60 m | Tide: 47.10 m | Depth: 12.50 m"},
      {5, nullptr, false, true, false, false, "RTK Float | Spd: 5.5 kn | SV: 12 | Ant: - m | Tide: - m"},
      {4, "$GPVTG,054.7,T,,M,001.25,N,010.2,K", true, true, true, false,
       "RTK Fix | Spd: 1.3 kn | SV: 12 | Ant: 48.60 m | Tide: - m | Depth: 12.50 m"},
      {2, "$GPVTG,054.7,T,,M,2,N,010.2,K", false, false, true, false, "DGPS | Spd: 2.0 kn | SV: 12 | Ant: - m | Tide: - m"},
      {0, nullptr, false, true, true, true, "*** EMPTY GGA - NO POSITION ***"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.overlay);
    now += 1000;
    At(0, 9, row.quality);
    if (row.vtg) Gnss(row.vtg);
    Offsets->setVisible(row.offsetsShown);
    FGPS->SensorEnabled->setChecked(row.sensor);
    if (row.depth) Sounder(Nmea("SDDPT,12.16,0.5"));  // 12.16 x 1480 / 1500 + 0.50
    else Sounder(Nmea("SDDPT,,0.5"));                 // a line without a depth
    Tick();
    EXPECT_EQ(GGAOverlayText, row.overlay);
    EXPECT_EQ(GGAFixQuality, row.quality);
    EXPECT_EQ(fRealtime->Fixed->text().toStdString(), std::to_string(row.quality));
    EXPECT_EQ(fRealtime->SatelliteLabel->text(), "12");
    EXPECT_EQ(fRealtime->LAntennaH->text(), row.quality == 4 ? "48.60" : "-");
    EXPECT_EQ(fRealtime->LTideHt->text(), row.offsetsShown || row.quality != 4 ? "-" : "47.10");
  }
  // No speed for 3 s (the receiver's 1 s interval x 3): none, not 0.0.
  now += 1000;
  At(0, 9, 4);
  now += 3000;
  At(0, 9, 4);
  Tick();
  EXPECT_EQ(GGAOverlayText.substr(0, 25), "RTK Fix | Spd: --.- kn | ");
  EXPECT_EQ(fRealtime->Speed->text(), "--.-");
  EXPECT_FALSE(FNav->fcad->CurrentSpeed.has_value());
}

TEST_F(SurveyRoadWindow, TickConvertsFollowsAndFillsStatusBarAndNtripWindow) {
  StartSurveyWindows();
  At(0.001, 9.002);
  GyroHeading = Measured<double>::At(90, platform::TickCount());
  Tick();
  EXPECT_EQ(FNav->DatumParams,
            "6378137.0  0.0033528106647474  0.0  0.0  0.0  0.0  0.0  0.0  0.0 6378137.0 0.0033528106647474 "
            "0 0 0 0 0 0 0");
  EXPECT_NEAR(GridEasting, 500000 + 0.002 * kMetresPerDegree, 0.5);
  EXPECT_NEAR(GridNorthing, 1000 + 110.6, 0.5);
  EXPECT_LT(GridConvergence, 0);  // east of the central meridian
  EXPECT_NEAR(GridHeading, 90 + GridConvergence, 1e-12);
  EXPECT_NEAR((FNav->fcad->WorldLeft + FNav->fcad->WorldRight) / 2, GridEasting, 1e-6);
  EXPECT_NEAR((FNav->fcad->WorldTop + FNav->fcad->WorldBottom) / 2, GridNorthing, 1e-6);
  EXPECT_EQ(FNav->sStatusBar->PanelText(0), QString::fromUtf8("0°0'3.600\"N, 9°0'7.200\"E"));
  EXPECT_EQ(FNav->sStatusBar->PanelText(1).toStdString(),
            "E" + FormatFixed(GridEasting, 2) + ", N" + FormatFixed(GridNorthing, 2));
  for (int i : {0, 1})
    EXPECT_EQ(FNav->sStatusBar->PanelWidth(i), FNav->sStatusBar->TextWidth(FNav->sStatusBar->PanelText(i)) + 20);
  EXPECT_EQ(frmNTRIPSettings->edtLatitude->text(), "0.00100000");
  EXPECT_EQ(frmNTRIPSettings->edtLongitude->text(), "9.00200000");

  // Not following: the view stays; parameters changed later do not count.
  FollowVesselActive = false;
  const double left = FNav->fcad->WorldLeft;
  FGPS->edFE->setText("0");
  At(0.002, 9.002);
  Tick();
  EXPECT_EQ(FNav->fcad->WorldLeft, left);
  EXPECT_NEAR(GridEasting, 500000 + 0.002 * kMetresPerDegree, 0.5);
  FollowVesselActive = true;

  // Without the gyro the heading is the course over ground.
  FGPS->GyroEnabled->setChecked(false);
  FNav->ZGPS1->Course = 45;
  FNav->ZGPS1->CourseKnown = true;
  FNav->ZGPS1->CourseMeasuredAt = platform::TickCount();
  Tick();
  EXPECT_NEAR(GridHeading, 45 + GridConvergence, 1e-12);
  EXPECT_TRUE(GridHeadingKnown);
  // A course of an RMC long gone is no heading.
  FNav->ZGPS1->CourseMeasuredAt = platform::TickCount() - 60000;
  Tick();
  EXPECT_FALSE(GridHeadingKnown);

  // A position that does not convert keeps the grid position's last value but
  // shows the vessel nowhere rather than at an old place; the status bar shows
  // the position without grid coordinates, and the surveyor is told once.
  const double easting = GridEasting;
  ASSERT_FALSE(ShapesOn(FNav->fcad, "~~Quarix Vessel").empty());
  At(95, 9.5);
  Tick();
  Tick();
  EXPECT_EQ(GridEasting, easting);
  EXPECT_TRUE(ShapesOn(FNav->fcad, "~~Quarix Vessel").empty());
  EXPECT_EQ(FNav->sStatusBar->PanelText(1), "No grid position");
  EXPECT_EQ(Count(EventsLog(), "No grid position is computed: the conversion gives no grid position for latitude 95, "
                               "longitude 9.5."),
            1u);
}

TEST_F(SurveyRoadWindow, LambertConvergenceAndRejectedSetUp) {
  StartSurveyWindows();
  FGPS->cbUseLCCProjection->setChecked(true);
  FGPS->cLambert1->setChecked(true);
  const std::vector<std::pair<QLineEdit*, const char*>> lambert = {
      {FGPS->eLCCCP, "45"}, {FGPS->eLCCM, "0"}, {FGPS->eLCCSF, "1"}, {FGPS->eLCCFE, "600000"},
      {FGPS->eLCCFN, "200000"}, {FGPS->eLCCSP1, "44"}, {FGPS->eLCCSP2, "46"}};
  for (const auto& [edit, text] : lambert) edit->setText(text);
  GyroHeading = Measured<double>::At(90, platform::TickCount());
  At(45, 3);
  Tick();
  EXPECT_NEAR(GridConvergence, -std::sin(45 * std::numbers::pi / 180) * 3, 1e-9);
  EXPECT_NEAR(GridHeading, 90 - std::sin(45 * std::numbers::pi / 180) * 3, 1e-9);
  EXPECT_GT(GridEasting, 600000);
  EXPECT_GT(GridNorthing, 200000);
  EXPECT_LT(GridNorthing, 210000);
  At(45, -3);
  Tick();
  EXPECT_NEAR(GridConvergence, std::sin(45 * std::numbers::pi / 180) * 3, 1e-9);
  EXPECT_TRUE(FMsg->Msg->toPlainText().isEmpty());
}

TEST_F(SurveyRoadWindow, RejectedLambertSetUpPlacesNoVesselAndIsToldOnce) {
  StartSurveyWindows();
  FGPS->cbUseLCCProjection->setChecked(true);
  FGPS->cLambert1->setChecked(true);
  FGPS->eLCCCP->setText("45");
  FGPS->eLCCM->setText("0");
  FGPS->eLCCSF->setText("0.1");  // outside 0.3 .. 3
  FGPS->eLCCFE->setText("600000");
  FGPS->eLCCFN->setText("200000");
  GridEasting = 123;
  GridNorthing = 456;
  At(45, 3);
  Tick();
  Tick();
  EXPECT_EQ(GridEasting, 123);
  EXPECT_EQ(GridNorthing, 456);
  EXPECT_TRUE(ShapesOn(FNav->fcad, "~~Quarix Vessel").empty());
  EXPECT_EQ(FNav->sStatusBar->PanelText(1), "No grid position");
  EXPECT_EQ(FNav->sStatusBar->PanelText(0), QString::fromUtf8("45°0'0.000\"N, 3°0'0.000\"E"));
  EXPECT_EQ(Count(FMsg->Msg->toPlainText().toStdString(),
                  "No grid position is computed: the Lambert parameters are not accepted (code 64: the scale "
                  "factor lies outside 0.3 .. 3.0)."),
            1u);
}

TEST_F(SurveyRoadWindow, VesselSymbolFromTheGeometryEdits) {
  StartSurveyWindows();
  GyroHeading = Measured<double>::At(90, platform::TickCount());  // bow to grid east (the convergence is 0 on the central meridian)
  At(0, 9);
  Tick();
  Tick();
  std::vector<TQShape*> shapes = ShapesOn(FNav->fcad, "~~Quarix Vessel");
  ASSERT_EQ(shapes.size(), 7u);  // five lines, two circles: one symbol however many ticks
  const double e = 500000, n = 1000;
  const double expected[5][4] = {{e, n, e + 10, n}, {e, n, e, n - 4}, {e, n, e, n + 4},
                                 {e + 10, n, e, n - 4}, {e + 10, n, e, n + 4}};
  for (int i = 0; i < 5; ++i) {
    auto* l = dynamic_cast<TQLine*>(shapes[i]);
    ASSERT_NE(l, nullptr);
    EXPECT_NEAR(l->X1, expected[i][0], 1e-6);
    EXPECT_NEAR(l->Y1, expected[i][1], 1e-6);
    EXPECT_NEAR(l->X2, expected[i][2], 1e-6);
    EXPECT_NEAR(l->Y2, expected[i][3], 1e-6);
    EXPECT_EQ(l->PenFg, clBlue);
    EXPECT_EQ(l->PenWidth, 2);
  }
  for (int i = 0; i < 2; ++i) {
    auto* c = dynamic_cast<TQCircle*>(shapes[5 + i]);
    ASSERT_NE(c, nullptr);
    EXPECT_NEAR(c->Radius, 5 + 5 * i, 1e-12);
  }

  // An empty edit keeps its value; a bad one keeps it and is told once.
  FShape->edAmount->setText("");
  FShape->edBArrow->setText("x");
  Tick();
  Tick();
  shapes = ShapesOn(FNav->fcad, "~~Quarix Vessel");
  ASSERT_EQ(shapes.size(), 7u);
  EXPECT_NEAR(dynamic_cast<TQLine*>(shapes[0])->X2, e + 10, 1e-6);
  EXPECT_EQ(Count(FMsg->Msg->toPlainText().toStdString(), "Arrow bow length: \"x\" is not a number; 10 is used."),
            1u);
}

TEST_F(SurveyRoadWindow, WithoutTheVesselLayerNoSymbolPilesUpElsewhere) {
  StartSurveyWindows();
  At(0, 9);
  Tick();
  const size_t shapes = FNav->fcad->Shapes.size();
  FNav->fcad->LayerClear(VesselLayer);
  VesselLayer = -1;
  Tick();
  Tick();
  EXPECT_EQ(FNav->fcad->Shapes.size(), shapes - 7);
}

TEST_F(SurveyRoadWindow, EmptyGeometryFromTheStartCollapsesTheArrow) {
  StartSurveyWindows();
  for (QLineEdit* e : {FShape->edAmount, FShape->edInterval, FShape->edRadious, FShape->edLArrow, FShape->edBArrow})
    e->setText("");
  At(0, 9);
  Tick();
  const std::vector<TQShape*> shapes = ShapesOn(FNav->fcad, "~~Quarix Vessel");
  ASSERT_EQ(shapes.size(), 5u);
  for (TQShape* s : shapes) {
    auto* l = dynamic_cast<TQLine*>(s);
    ASSERT_NE(l, nullptr);
    EXPECT_NEAR(l->X1, l->X2, 1e-9);
    EXPECT_NEAR(l->Y1, l->Y2, 1e-9);
  }
  EXPECT_TRUE(FMsg->Msg->toPlainText().isEmpty());
}

TEST_F(SurveyRoadWindow, TrackPointsFollowTheGateOnTheLayerOfTheFix) {
  StartSurveyWindows();
  const double step = 1.0 / kMetresPerDegree;  // one metre east
  struct Row {
    double metres;  // east of the central meridian
    int quality;
    bool noPosition;
    const char* layer;  // where a point lands, "" for none
  };
  const std::vector<Row> rows = {
      {0, 4, false, ""},              // the first tick anchors
      {5, 4, false, ""},              // too short
      {12, 4, false, "track_fix"},    // 12 m from the anchor
      {20, 5, false, ""},             // 8 m: too short
      {24, 5, false, "track_float"},  // 12 m
      {36, 3, false, "track_float"},
      {48, 1, false, "track_nofix"},
      {300, 4, false, ""},            // a jump
      {60, 4, true, ""},              // no usable position
      {60, 4, false, "track_fix"},
  };
  int points = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.metres);
    At(0, 9 + row.metres * step, row.quality);
    NoValidPosition = row.noPosition;
    Tick();
    for (const char* layer : {"track_fix", "track_float", "track_nofix"}) {
      const std::vector<TQShape*> on = ShapesOn(FNav->fcad, layer);
      if (row.layer == std::string(layer)) {
        ASSERT_FALSE(on.empty());
        auto* p = dynamic_cast<TQPoint*>(on.back());
        ASSERT_NE(p, nullptr);
        EXPECT_NEAR(p->X, GridEasting, 1e-6);
        EXPECT_EQ(p->PenWidth, 3);
      }
    }
    const int now = static_cast<int>(ShapesOn(FNav->fcad, "track_fix").size() +
                                     ShapesOn(FNav->fcad, "track_float").size() +
                                     ShapesOn(FNav->fcad, "track_nofix").size());
    EXPECT_EQ(now, points + (*row.layer ? 1 : 0));
    points = now;
  }
  EXPECT_EQ(ShapesOn(FNav->fcad, "track_fix").front()->PenFg, clLime);
  EXPECT_EQ(ShapesOn(FNav->fcad, "track_float").front()->PenFg, clYellow);
  EXPECT_EQ(ShapesOn(FNav->fcad, "track_nofix").front()->PenFg, clRed);

  // As a line: from the position to the last point.
  Navset->cLineOrDot->setChecked(true);
  At(0, 9 + 72 * step, 4);
  Tick();
  auto* line = dynamic_cast<TQLine*>(ShapesOn(FNav->fcad, "track_fix").back());
  ASSERT_NE(line, nullptr);
  EXPECT_NEAR(line->X1 - line->X2, 12, 0.01);
}

TEST_F(SurveyRoadWindow, TrackIsAnchoredAfreshWhenTheMapStartsAgainAndAfterRepeatedJumps) {
  StartSurveyWindows();
  const double step = 1.0 / kMetresPerDegree;
  auto points = [&] { return ShapesOn(FNav->fcad, "track_fix").size(); };
  // Anchored on a usable position only: an empty GGA's (0, 0) does not count.
  At(0, 0);
  NoValidPosition = true;
  Tick();
  NoValidPosition = false;
  At(0, 9);
  Tick();  // anchors here
  At(0, 9 + 12 * step);
  Tick();
  EXPECT_EQ(points(), 1u);

  // Three jumps in a row: the third becomes the new reference, without a point.
  for (int i = 0; i < 3; ++i) {
    At(0, 9 + (1000 + i) * step);
    Tick();
  }
  EXPECT_EQ(points(), 1u);
  At(0, 9 + 1014 * step);
  Tick();
  EXPECT_EQ(points(), 2u);

  // The map timer stopped (idle) and started again by a receiver line: the
  // next position anchors, even 12 m on.
  GNSSOpenTick = 1;
  FNav->ZGPS1Idle(FNav->ZGPS1);
  TakeOffsets();
  EXPECT_TRUE(FNav->tMap->isActive());
  FNav->tMap->stop();
  At(0, 9 + 1026 * step);
  Tick();
  EXPECT_EQ(points(), 2u);
  At(0, 9 + 1038 * step);
  Tick();
  EXPECT_EQ(points(), 3u);

  // A drawing on the map pauses the loop; when it ends the track anchors afresh.
  FNav->fcadDrawBegin(FNav->fcad, 17, 0, 0);
  EXPECT_FALSE(FNav->tMap->isActive());
  FNav->fcadDrawEnd(FNav->fcad, 17, 0, 0);
  EXPECT_TRUE(FNav->tMap->isActive());
  FNav->tMap->stop();
  At(0, 9 + 1050 * step);
  Tick();
  EXPECT_EQ(points(), 3u);
  At(0, 9 + 1062 * step);
  Tick();
  EXPECT_EQ(points(), 4u);
}

TEST_F(SurveyRoadWindow, BadTrackDistanceKeepsTheLastValueAndTheTickGoesOn) {
  StartSurveyWindows();
  const double step = 1.0 / kMetresPerDegree;
  At(0, 9);
  Tick();
  Navset->TrackDistance->setText("ten");
  At(0, 9 + 12 * step);
  Tick();
  Tick();
  EXPECT_EQ(ShapesOn(FNav->fcad, "track_fix").size(), 1u);
  EXPECT_EQ(ShapesOn(FNav->fcad, "~~Quarix Vessel").size(), 7u);
  EXPECT_EQ(Count(FMsg->Msg->toPlainText().toStdString(), "Track distance (Dist): \"ten\" is not a number; 10 is used."),
            1u);
}

// A depth label belongs to a sounding, at that sounding's own position; the
// tick of the map adds none.
TEST_F(SurveyRoadWindow, DepthLabelAndDepthAndSpeedPanel) {
  uint32_t now = 100000;
  platform::SetTickSource([&now] { return now; });
  StartSurveyWindows();
  TakeOffsets();
  ShowDepthLabels = true;
  DepthLabelSpacing = 10;
  At(0, 9);
  Gnss("$GPVTG,054.7,T,,M,005.5,N,010.2,K");
  Sounder(Nmea("SDDPT,12.16,0.5"));
  Tick();
  Tick();
  Sounder(Nmea("SDDPT,12.16,0.5"));  // the same place: the canvas refuses a second label
  ASSERT_EQ(FNav->fcad->DepthLabels.size(), 1u);
  EXPECT_NEAR(FNav->fcad->DepthLabels[0].X, 500000, 1e-6);
  EXPECT_EQ(FormatFixed(FNav->fcad->DepthLabels[0].Depth, 2), "12.50");
  EXPECT_EQ(FormatFixed(FNav->fcad->CurrentDepth, 2), "12.50");
  EXPECT_EQ(FNav->fcad->CurrentDepthLo, 0.0);  // the low-frequency frame is hidden
  EXPECT_TRUE(FNav->fcad->ShowCurrentDepth);
  EXPECT_EQ(FNav->fcad->CurrentSpeed, 5.5);
  EXPECT_TRUE(FNav->fcad->ShowCurrentSpeed);

  // Without the echo sounder the depth panel keeps its values; the speed goes on.
  FGPS->SensorEnabled->setChecked(false);
  Gnss("$GPVTG,054.7,T,,M,001.0,N,010.2,K");
  Tick();
  EXPECT_EQ(FormatFixed(FNav->fcad->CurrentDepth, 2), "12.50");
  EXPECT_EQ(FNav->fcad->CurrentSpeed, 1);
}

// An event mark states the position as a sounding would: before any fix
// none, with the receiver's current position its grid position and a label,
// and once the receiver has gone silent none again (no label at the old
// place); a heading only when one is known.
TEST_F(SurveyRoadWindow, AnEventMarkStatesOnlyACurrentPosition) {
  uint32_t now = 100000;
  platform::SetTickSource([&now] { return now; });
  StartSurveyWindows();
  TakeOffsets();
  const auto lastEvent = [&] {
    const std::string log = EventsLog();
    return log.substr(log.rfind("Event No:"));
  };
  const auto fields = [](const std::string& line) { return QString::fromStdString(line).split(','); };

  FNav->btEventAddClick(nullptr);  // before any fix
  QStringList f = fields(lastEvent());
  EXPECT_EQ(f[2], "Easting:");
  EXPECT_EQ(f[3], "Northing:");
  EXPECT_EQ(f[6], "Heading:");
  EXPECT_TRUE(FNav->fcad->EventLabels.empty());

  Gnss("$HEHDT,274.07,T");
  At(0.001, 9.002);
  Tick();
  FNav->btEventAddClick(nullptr);
  f = fields(lastEvent());
  EXPECT_EQ(f[2], QString::fromStdString("Easting:" + FormatFixed(GridEasting, 2)));
  EXPECT_EQ(f[3], QString::fromStdString("Northing:" + FormatFixed(GridNorthing, 2)));
  EXPECT_EQ(f[6], QString::fromStdString("Heading:" + FormatFixed(GridHeading, 2)));
  ASSERT_EQ(FNav->fcad->EventLabels.size(), 1u);

  now += 13000;  // the receiver has gone silent; the soundings have no position
  Sounder("$SDDPT,12.34,0.5*56");
  EXPECT_EQ(LastRecord()[1], "");
  FNav->btEventAddClick(nullptr);
  f = fields(lastEvent());
  EXPECT_EQ(f[2], "Easting:");
  EXPECT_EQ(f[3], "Northing:");
  EXPECT_EQ(f[6], "Heading:");
  EXPECT_EQ(FNav->fcad->EventLabels.size(), 1u);
}

// A position the receiver did not give (zeroed by the idle report, or a GGA
// without one) is neither handed on, converted, followed, drawn nor labelled,
// and the soundings taken meanwhile say so by fix quality 0.
TEST_F(SurveyRoadWindow, APositionTheReceiverDidNotGiveLeavesNoTrace) {
  struct Row {
    const char* name;
    std::function<void()> lose;
    const char* status;  // the status box's text begins so
    bool toldAtOnce;     // before the next tick
  };
  const std::vector<Row> rows = {
      {"idle report", [] { FNav->ZGPS1Idle(FNav->ZGPS1); }, "No Fix | ", true},
      {"GGA without a position", [this] { NoFix(); }, "*** EMPTY GGA - NO POSITION ***", false},
      {"GGA without a time", [] { NoValidPosition = true; }, "*** EMPTY GGA - NO POSITION ***", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StartSurveyWindows();
    ShowDepthLabels = true;
    DepthLabelSpacing = 1;
    TakeOffsets();
    At(0.001, 9.002);
    Sounder(Nmea("SDDPT,12.16,0.5"));
    Tick();
    const double easting = GridEasting, northing = GridNorthing;
    const double left = FNav->fcad->WorldLeft, top = FNav->fcad->WorldTop;
    const size_t labels = FNav->fcad->DepthLabels.size();
    ASSERT_EQ(labels, 1u);
    std::vector<double> vessel;
    for (TQShape* s : ShapesOn(FNav->fcad, "~~Quarix Vessel"))
      if (auto* line = dynamic_cast<TQLine*>(s)) vessel.push_back(line->X1);
    ASSERT_FALSE(vessel.empty());
    const QString panel = FNav->sStatusBar->PanelText(1);

    row.lose();
    // The idle report stops the map, so it tells the status box itself; the
    // map goes on ticking all the same once a finished drawing restarts it.
    if (row.toldAtOnce) { EXPECT_EQ(GGAOverlayText.rfind(row.status, 0), 0u) << GGAOverlayText; }
    Sounder(Nmea("SDDPT,7.5,0.5"));  // no position: no label
    Tick();
    Tick();
    EXPECT_EQ(GGAOverlayText.rfind(row.status, 0), 0u) << GGAOverlayText;
    EXPECT_EQ(GGAFixQuality, 0);
    EXPECT_EQ(fRealtime->Fixed->text(), "0");
    EXPECT_EQ(GridEasting, easting);
    EXPECT_EQ(GridNorthing, northing);
    EXPECT_EQ(FNav->fcad->WorldLeft, left);
    EXPECT_EQ(FNav->fcad->WorldTop, top);
    EXPECT_EQ(FNav->fcad->DepthLabels.size(), labels);
    std::vector<double> after;
    for (TQShape* s : ShapesOn(FNav->fcad, "~~Quarix Vessel"))
      if (auto* line = dynamic_cast<TQLine*>(s)) after.push_back(line->X1);
    EXPECT_EQ(after, vessel);
    EXPECT_EQ(FNav->sStatusBar->PanelText(1), panel);
    EXPECT_EQ(frmNTRIPSettings->edtLatitude->text(), "0.00100000");

    // A sounding meanwhile: no position and fix quality 0, and no simple XYZ line.
    const std::string xyz = env.ReadFile(survey::SimpleXYZFileName());
    Sounder("$SDDPT,12.34,0.5*56");
    const QStringList fields = LastRecord();
    ASSERT_EQ(fields.size(), 18);
    EXPECT_EQ(fields.mid(1, 4), (QStringList{"", "", "", ""}));
    EXPECT_EQ(fields[14], "0");
    EXPECT_EQ(env.ReadFile(survey::SimpleXYZFileName()), xyz);

    // A position given again counts again.
    NoValidPosition = false;
    At(0.002, 9.002);
    Tick();
    EXPECT_EQ(GGAFixQuality, 4);
    EXPECT_GT(GridNorthing, northing);
    Sounder("$SDDPT,12.34,0.5*56");
    EXPECT_EQ(QString::fromStdString(env.ReadFile(CoordinatesFileName)).trimmed().split('\n').last().split(',')[14],
              "4");
    TearDown();
  }
}

TEST_F(SurveyRoadWindow, LatencyOfTheTickWhileItsWindowIsShown) {
  StartSurveyWindows();
  uint32_t tick = 1000;
  platform::SetTickSource([&tick] { return tick += 4; });
  At(0, 9);
  const QString before = fLatency->eCurrentLatency->text();
  Tick();
  EXPECT_EQ(fLatency->eCurrentLatency->text(), before);  // not measured while hidden
  fLatency->show();
  Tick();
  EXPECT_EQ(fLatency->eCurrentLatency->text(), "4");
  EXPECT_EQ(fLatency->eLatencyAveraged->text(), "4.0");
}

// ---------------------------------------------------------------------------
// From the ports to the files

class SurveyRoadPorts : public SurveyRoadWindow {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gnss.Ok() && sounder.Ok());
    IniFile ini;
    ini.WriteString("SERIAL_PORT_MAP", "COM5", gnss.DevicePath());
    ini.WriteString("SERIAL_PORT_MAP", "COM6", sounder.DevicePath());
  }
  // Sends lines and polls the device until its last line has been handled.
  static bool Feed(PtyPair& pty, TQuarixSerialGPS* device, const std::string& lines,
                   const std::function<bool()>& handled) {
    if (!pty.Send(lines)) return false;
    return WaitFor([&] {
      device->PollTimerTimer();
      return handled();
    });
  }
  PtyPair gnss, sounder;
};

TEST_F(SurveyRoadPorts, SoundingTravelsFromThePortsIntoTheRecordsAndTheTrack) {
  ASSERT_TRUE(StartSurveyOnPorts());
  EXPECT_NE(EventsLog().find("\tConnected to GPS on COM5"), std::string::npos);

  ASSERT_TRUE(Feed(gnss, FNav->ZGPS1,
                   "$GPGGA,120000.00,0000.0000,N,00900.0000,E,4,12,0.8,12.5,M,36.1,M,,*5A\r\n$HEHDT,274.07,T\r\n",
                   [] { return GyroHeading.Value == 274.07; }));
  EXPECT_TRUE(FNav->tMap->isActive());  // runs on (no event loop here: the test ticks itself)
  EXPECT_EQ(GNSSPosition.Longitude, 9);
  EXPECT_EQ(FNav->ZGPS1->GetFixQuality(), 4);
  Tick();
  Tick();
  ASSERT_TRUE(Feed(sounder, FNav->ZSENSOR, "$SDDPT,12.34,0.5*56\r\n", [] { return NewDepthAvailable; }));
  EXPECT_EQ(env.ReadFile(CoordinatesFileName),
            kHeader + "2026-01-30 143512345,0,9,500000.00,1000.00,-11.68,,12.68,,12.34,,NMEA DPT,"
                      "1480.00,0.50,4,48.60,1.00,47.10\r\n");
  EXPECT_EQ(env.ReadFile(DayXYZFolder + "2026-01-30 Simple XYZ.csv"),
            "Easting,Northing,Elevation\r\n500000.00,1000.00,-11.68\r\n");

  // 12 m further east on the RTK fix: a point on "track_fix".
  const std::string moved = "$GPGGA,120001.00,0000.0000,N,00900.0065,E,4,12,0.8,12.5,M,36.1,M,,*58\r\n";
  ASSERT_TRUE(Feed(gnss, FNav->ZGPS1, moved, [] { return GNSSPosition.Longitude > 9; }));
  Tick();
  ASSERT_EQ(ShapesOn(FNav->fcad, "track_fix").size(), 1u);
  EXPECT_NEAR(dynamic_cast<TQPoint*>(ShapesOn(FNav->fcad, "track_fix")[0])->X, GridEasting, 1e-6);
  EXPECT_TRUE(FMsg->Msg->toPlainText().contains("Connected to GPS on COM5"));
}

// Each sounding's record stands where it was measured: its grid position is
// PROJ's conversion of the Lat/Lon written in the same record, whatever the
// map's last tick converted; a sounding without a current position (none
// yet, quality 0, an outage, a stale or idle receiver) has fix 0, no position
// and no simple XYZ line. A GGA whose checksum does not match is not taken,
// nor one that lost its end on the line; a GGA at midnight is a position like
// any other, and lines that merely mention GGA do not judge the position.
TEST_F(SurveyRoadPorts, EverySoundingStandsWhereItWasMeasured) {
  uint32_t now = 100000;
  platform::SetTickSource([&now] { return now; });
  ASSERT_TRUE(StartSurveyOnPorts());

  const std::string corrupted = [] {  // one digit off: 0.0062 N read as 0.0229 N, 1.85 km north
    std::string s = GGA(0.0062, 9.0023, 4);
    s[20] = '1';
    return s;
  }();
  ASSERT_EQ(corrupted.substr(0, 28), "$GPGGA,120000.00,0001.3720,N");
  const std::string cut = [] {  // lost its end in the altitude: 12 m for 12.5 m, 36 m off the RTK tide
    const std::string s = GGA(0.0070, 9.0030, 4);
    return s.substr(0, s.find(",12.5,") + 3);
  }();
  const std::string mentions = Nmea("GNTXT,01,01,02,GGA output rate changed") + "\r\n" +
                               Nmea("PUBX,40,GGA,0,1,0,0,0,0") + "\r\n" + Nmea("GNGSA,A,3,GGA,,,,,,,,,,,,1.2,0.8,0.9");
  struct Step {
    const char* name;
    std::function<void()> before;    // what happens first
    std::vector<std::string> gnss;   // the receiver's lines, one second apart
    uint32_t silence;                // ms without a receiver line before the sounding
    bool hasPosition;
    double latitude, longitude;
  };
  const auto none = [] {};
  const auto tick = [this] { Tick(); };
  const auto restart = [] {
    FNav->RealtimeClick();  // stop
    FNav->RealtimeClick();  // and start again, 532 m further north
    ASSERT_TRUE(FNav->ZGPS1->Active && FNav->ZSENSOR->Active);
  };
  const std::vector<Step> steps = {
      {"first sounding after the first GGA, before any tick", none, {GGA(0.001, 9.002, 4)}, 0, true, 0.001, 9.002},
      {"after a tick and a jump, before the next tick", tick, {GGA(0.0013, 9.0025, 4)}, 0, true, 0.0013, 9.0025},
      {"after Stop and Realtime, before a GGA", restart, {}, 0, false, 0, 0},
      {"at the new place", none, {GGA(0.0061, 9.002, 4)}, 0, true, 0.0061, 9.002},
      {"stale position", tick, {GGA(0.0061, 9.002, 4)}, 3500, false, 0, 0},
      {"first after a 10 s outage", none, {GGA(0.0063, 9.0022, 4)}, 0, true, 0.0063, 9.0022},
      {"GGA without a position", none, {Nmea("GPGGA,120000.00,,,,,0,00,,,M,,M,,")}, 0, false, 0, 0},
      {"position with quality 0", none, {GGA(0.0064, 9.0022, 0)}, 0, false, 0, 0},
      {"a GGA with a wrong checksum", none, {GGA(0.0062, 9.0023, 4), corrupted}, 0, true, 0.0062, 9.0023},
      {"a GGA at midnight", none, {GGA(0.0066, 9.0026, 4, "000000.00")}, 0, true, 0.0066, 9.0026},
      {"lines mentioning GGA after a GGA", none, {GGA(0.0067, 9.0027, 4), mentions}, 0, true, 0.0067, 9.0027},
      {"a GGA cut before its checksum, then another sentence", none,
       {GGA(0.0068, 9.0028, 4), cut + Nmea("GPRMC,000001.00,A,0000.4200,N,00900.1800,E,0.1,0.0,301226,,,A")}, 0,
       true, 0.0068, 9.0028},
      {"idle receiver", [] { FNav->ZGPS1Idle(FNav->ZGPS1); }, {}, 0, false, 0, 0},
  };
  int marker = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.before();
    now += step.name == std::string("first after a 10 s outage") ? 10000 : 0;
    for (const std::string& line : step.gnss) {
      now += 1000;
      const double heading = ++marker;  // a last line to wait for
      ASSERT_TRUE(Feed(gnss, FNav->ZGPS1, line + "\r\n" + Nmea("HEHDT," + std::to_string(marker) + ".0,T") + "\r\n",
                       [heading] { return GyroHeading.Value == heading; }));
    }
    now += step.silence;
    const std::string xyzBefore = env.ReadFile(survey::SimpleXYZFileName());
    NewDepthAvailable = false;
    ASSERT_TRUE(Feed(sounder, FNav->ZSENSOR, "$SDDPT,12.34,0.5*56\r\n", [] { return NewDepthAvailable; }));
    const QStringList r = LastRecord();
    ASSERT_EQ(r.size(), 18);
    const std::string xyz = env.ReadFile(survey::SimpleXYZFileName());
    if (!step.hasPosition) {
      EXPECT_EQ(r.mid(1, 4), (QStringList{"", "", "", ""}));
      EXPECT_EQ(r[14], "0");
      EXPECT_EQ(xyz, xyzBefore);
      continue;
    }
    EXPECT_NEAR(r[1].toDouble(), step.latitude, 1e-9);
    EXPECT_NEAR(r[2].toDouble(), step.longitude, 1e-9);
    const oracle::Row grid = Proj(r[1].toDouble(), r[2].toDouble());
    EXPECT_NEAR(r[3].toDouble(), grid[0], 0.006);
    EXPECT_NEAR(r[4].toDouble(), grid[1], 0.006);
    EXPECT_EQ(r[14], "4");
    EXPECT_EQ(r.mid(15), (QStringList{"48.60", "1.00", "47.10"}));  // RTK antenna height and tide
    EXPECT_EQ(xyz.substr(0, xyzBefore.size()), xyzBefore);
    EXPECT_EQ(xyz.substr(xyzBefore.size()), (xyzBefore.empty() ? "Easting,Northing,Elevation\r\n" : "") +
                                                (r[3] + "," + r[4] + ",-11.68\r\n").toStdString());
  }
  EXPECT_NE(EventsLog().find("\tCOM5: A sentence with a wrong checksum was not taken: " + corrupted),
            std::string::npos);
  FNav->RealtimeClick();  // the closing port tells the damaged sentences it has not told yet
  EXPECT_NE(EventsLog().find("\tCOM5: 1 more damaged sentence (wrong checksum or cut short) was not taken (2 since "
                             "the port was opened)."),
            std::string::npos);
}

// A GGA whole in form (all its fields, a good checksum, a fix quality of 1 or
// more) that leaves its latitude, longitude or time empty is no fix: the
// receiver component's position does not move, and the soundings keep the
// last whole fix (its position and quality) while it is current. A GGA with
// quality 0 still gives fix 0.
TEST_F(SurveyRoadPorts, AFixWithoutItsTimeOrPositionLeavesTheLastWholeFixCurrent) {
  uint32_t now = 100000;
  platform::SetTickSource([&now] { return now; });
  ASSERT_TRUE(StartSurveyOnPorts());

  struct Step {
    const char* name;
    std::string gga;
    bool hasPosition;
    double latitude, longitude;  // of the sounding after the GGA
  };
  const std::vector<Step> steps = {
      {"whole", GGA(0.0010, 9.0010, 4, "120000.00"), true, 0.0010, 9.0010},
      {"empty latitude", Nmea("GPGGA,120000.10,,N,00900.0700,E,4,12,0.8,12.5,M,36.1,M,,"), true, 0.0010, 9.0010},
      {"empty longitude", Nmea("GPGGA,120000.20,0000.0700,N,,E,4,12,0.8,12.5,M,36.1,M,,"), true, 0.0010, 9.0010},
      {"empty time", Nmea("GPGGA,,0000.0700,N,00900.0700,E,4,12,0.8,12.5,M,36.1,M,,"), true, 0.0010, 9.0010},
      {"empty position", Nmea("GPGGA,120000.40,,,,,1,12,0.8,12.5,M,36.1,M,,"), true, 0.0010, 9.0010},
      {"whole again", GGA(0.0012, 9.0012, 4, "120000.50"), true, 0.0012, 9.0012},
      {"no fix", Nmea("GPGGA,120000.60,,,,,0,00,,,M,,M,,"), false, 0, 0},
      {"whole after the no-fix", GGA(0.0013, 9.0013, 4, "120000.70"), true, 0.0013, 9.0013},
  };
  int marker = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    now += 70;
    const double heading = ++marker;
    ASSERT_TRUE(Feed(gnss, FNav->ZGPS1, step.gga + "\r\n" + Nmea("HEHDT," + std::to_string(marker) + ".0,T") + "\r\n",
                     [heading] { return GyroHeading.Value == heading; }));
    if (step.hasPosition) {
      EXPECT_NEAR(FNav->ZGPS1->GetPosition().Latitude, step.latitude, 1e-9);  // the component did not move
      EXPECT_NEAR(FNav->ZGPS1->GetPosition().Longitude, step.longitude, 1e-9);
      EXPECT_EQ(FNav->ZGPS1->GetFixQuality(), 4);
    }
    for (int sounding = 0; sounding < 3; ++sounding) {
      now += 20;
      NewDepthAvailable = false;
      ASSERT_TRUE(Feed(sounder, FNav->ZSENSOR, "$SDDPT,12.34,0.5*56\r\n", [] { return NewDepthAvailable; }));
      const QStringList r = LastRecord();
      ASSERT_EQ(r.size(), 18);
      if (!step.hasPosition) {
        EXPECT_EQ(r.mid(1, 4), (QStringList{"", "", "", ""}));
        EXPECT_EQ(r[14], "0");
        continue;
      }
      EXPECT_NEAR(r[1].toDouble(), step.latitude, 1e-9);
      EXPECT_NEAR(r[2].toDouble(), step.longitude, 1e-9);
      const oracle::Row grid = Proj(r[1].toDouble(), r[2].toDouble());
      EXPECT_NEAR(r[3].toDouble(), grid[0], 0.006);
      EXPECT_EQ(r[14], "4");
    }
  }
  EXPECT_FALSE(NoValidPosition);
}

// A receiver that falls silent and then delivers the epochs it held back in
// one burst: once the burst has been delivered, no sounding carries an epoch
// older than the newest one delivered before it (one epoch of slack); during
// the silence the soundings carry no position, and an epoch a few intervals
// older than the newest one taken, delivered later, moves nothing.
TEST_F(SurveyRoadPorts, EpochsHeldBackAndDeliveredInOneBurstGiveTheNewestPosition) {
  uint32_t now = 100000;
  platform::SetTickSource([&now] { return now; });
  ASSERT_TRUE(StartSurveyOnPorts());

  // Epoch i, 5 a second: its GGA, and its latitude.
  const auto latitudeOf = [](int i) { return 0.001 + 0.0001 * i; };
  const auto epoch = [&](int i) {
    char time[32];
    std::snprintf(time, sizeof time, "1200%02d.%02d", (i / 5) % 60, (i % 5) * 20);
    return GGA(latitudeOf(i), 9.001, 4, time) + "\r\n";
  };
  const auto epochOfRecord = [&](const QStringList& r) {
    return r[1].isEmpty() ? -1 : int(std::lround((r[1].toDouble() - 0.001) / 0.0001));
  };
  const auto sounding = [&]() -> QStringList {
    NewDepthAvailable = false;
    if (!Feed(sounder, FNav->ZSENSOR, "$SDDPT,12.34,0.5*56\r\n", [] { return NewDepthAvailable; })) return {};
    return LastRecord();
  };

  int marker = 0;
  for (int i = 0; i < 10; ++i) {
    now += 200;
    const double heading = ++marker;
    ASSERT_TRUE(Feed(gnss, FNav->ZGPS1, epoch(i) + Nmea("HEHDT," + std::to_string(marker) + ".0,T") + "\r\n",
                     [heading] { return GyroHeading.Value == heading; }));
    EXPECT_EQ(epochOfRecord(sounding()), i);
  }
  now += 10000;  // silent: the receiver holds its epochs back
  EXPECT_EQ(epochOfRecord(sounding()), -1);

  std::string burst;
  for (int i = 10; i < 60; ++i) burst += epoch(i);
  // More than a thousand bytes, all passed on by the line at once (a terminal
  // line holds 4095 bytes for its reader).
  ASSERT_GT(burst.size(), 3 * 1024u);
  ASSERT_LT(burst.size(), 4095u);
  ASSERT_TRUE(gnss.Send(burst));
  ASSERT_TRUE(WaitFor([&] { return FNav->ZGPS1->Handle->QueuedBytes() == int(burst.size()); }));
  // The two ports' ticks take turns, as the window's timers do.
  int carried = 0;
  for (int turn = 0; turn < 6; ++turn) {
    now += 50;
    FNav->ZGPS1->PollTimerTimer();
    now += 20;
    const QStringList r = sounding();
    ASSERT_EQ(r.size(), 18);
    const int e = epochOfRecord(r);
    EXPECT_TRUE(e == -1 || e >= 58) << "turn " << turn << ": epoch " << e;
    if (e == 59) ++carried;
  }
  EXPECT_EQ(carried, 6);

  // An epoch a few intervals older, delivered behind a newer one in the same
  // read, moves and dates nothing (one much older is a new time base:
  // EpochOrder).
  now += 200;
  ASSERT_TRUE(Feed(gnss, FNav->ZGPS1, epoch(60) + epoch(57) + Nmea("HEHDT,99.0,T") + "\r\n",
                   [] { return GyroHeading.Value == 99; }));
  EXPECT_NEAR(FNav->ZGPS1->GetPosition().Latitude, latitudeOf(60), 1e-9);
  EXPECT_EQ(epochOfRecord(sounding()), 60);
  now += 2000;  // and does not keep the newest one current beyond its age
  EXPECT_EQ(epochOfRecord(sounding()), -1);
}

// A 10 Hz receiver whose clock steps: it changes from GPS time to UTC (18 s
// back), is set 2 s back, passes midnight and a leap second, and holds back
// epochs that it then sends in one burst, one of them again behind a newer
// one. Each sounding carries the newest position the receiver sent before
// it; only an epoch a few intervals older than a newer one that came with it
// is not taken; one that arrives alone in its turn is followed.
TEST_F(SurveyRoadPorts, EachSoundingGetsTheNewestPositionWhateverTheReceiversClockDoes) {
  uint32_t now = 100000;
  platform::SetTickSource([&now] { return now; });
  ASSERT_TRUE(StartSurveyOnPorts());

  // Epoch k: a GGA of time hhmmss.t whose latitude tells k.
  const auto latitudeOf = [](int k) { return 0.001 + 0.0001 * k; };
  const auto epochOfRecord = [&](const QStringList& r) {
    return r.size() < 2 || r[1].isEmpty() ? -1 : int(std::lround((r[1].toDouble() - 0.001) / 0.0001));
  };
  const auto gga = [&](int k, int h, int m, int sec, int tenth) {
    char time[16];
    std::snprintf(time, sizeof time, "%02d%02d%02d.%d", h, m, sec, tenth);
    return GGA(latitudeOf(k), 9.001, 4, time) + "\r\n";
  };
  int marker = 0;
  int k = 0;
  int newest = -1;
  const auto sounding = [&]() {
    now += 20;
    NewDepthAvailable = false;
    EXPECT_TRUE(Feed(sounder, FNav->ZSENSOR, "$SDDPT,12.34,0.5*56\r\n", [] { return NewDepthAvailable; }));
    return epochOfRecord(LastRecord());
  };
  // Epochs sent one by one, each followed by a sounding; late: not taken.
  const auto send = [&](const std::string& lines, bool late = false) {
    now += 80;
    const double heading = ++marker;
    EXPECT_TRUE(Feed(gnss, FNav->ZGPS1, lines + Nmea("HEHDT," + std::to_string(marker) + ".0,T") + "\r\n",
                     [heading] { return GyroHeading.Value == heading; }));
    if (!late) newest = k;
    ++k;
    EXPECT_EQ(sounding(), newest) << lines;
  };
  // Seconds of the day as h, m, s for the GGA times.
  const auto at = [&](int secondOfDay, int tenth, bool late = false) {
    send(gga(k, secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60, tenth), late);
  };
  // A newer epoch and, in the same write behind it, an older one: late.
  const auto newerThenLate = [&](int newerSecond, int newerTenth, int lateSecond, int lateTenth) {
    const auto text = [&](int index, int s, int tenth) { return gga(index, s / 3600, s / 60 % 60, s % 60, tenth); };
    send(text(k, newerSecond, newerTenth) + text(k + 1, lateSecond, lateTenth));
    ++k;
  };

  int t = 12 * 3600;
  for (int i = 0; i < 20; ++i) at(t + i / 10, i % 10);  // 12:00:00.0 .. 12:00:01.9
  t = t + 2 - 18;                                        // GPS time to UTC: 18 s back
  for (int i = 0; i < 20; ++i) at(t + i / 10, i % 10);
  t = t + 2 - 2;                                         // set 2 s back
  for (int i = 0; i < 20; ++i) at(t + i / 10, i % 10);
  at(t + 1, 8);                                          // two intervals back, alone: followed
  newerThenLate(t + 2, 0, t + 1, 7);                     // behind a newer one in one write: late
  // Midnight.
  t = 23 * 3600 + 59 * 60 + 59;
  for (int i = 5; i < 10; ++i) at(t, i);
  for (int i = 0; i < 10; ++i) at(0, i);
  // Midnight with a leap second: 23:59:59.5 .. 23:59:60.9, 00:00:00.0 .. 00:00:00.9.
  for (int i = 5; i < 10; ++i) at(t, i);
  for (int i = 0; i < 10; ++i) send(gga(k, 23, 59, 60, i));
  for (int i = 0; i < 10; ++i) at(0, i);
  // A burst of ten held-back epochs in one write, then one of them again.
  std::string burst;
  for (int i = 0; i < 10; ++i) burst += gga(k++, 0, 0, 1, i);
  --k;
  send(burst);
  newerThenLate(2, 0, 1, 7);
  EXPECT_EQ(newest, k - 2);
}

// Lines that arrive but give nothing are told once per survey start, with the
// first of them, and once when they give again: a sounder that sends its DBT
// depth in feet only, a receiver that sends RMC but no GGA, and no HDT while
// the gyro is in use.
TEST_F(SurveyRoadWindow, LinesThatGiveNoDepthOrNoPositionAreToldOnce) {
  uint32_t now = 100000;
  platform::SetTickSource([&now] { return now; });
  StartSurveyWindows();
  FGPS->cSBESMessage->setCurrentText("NMEA DBT");
  FGPS->eSBESFormat->setText("%*6s,%*lf,%*1s,%lf");
  const std::string feetOnly = Nmea("SDDBT,40.5,f,,M,,F");
  const std::string rmc = Nmea("GPRMC,120000.00,A,0000.0600,N,00900.0600,E,5.0,90.0,300126,,,A");
  for (int i = 0; i < 100; ++i) {  // 10 s at 10 Hz
    now += 100;
    Gnss(rmc);
    Sounder(feetOnly);
  }
  const std::string noDepth = "The echo sounder's lines arrive but give no depth by the type NMEA DBT and the format "
                              "\"%*6s,%*lf,%*1s,%lf\": " + feetOnly;
  const std::string noPosition = "The GPS lines arrive but give no position (no GGA with a fix): " + rmc;
  const std::string noHeading = "The GPS lines arrive but give no gyro heading (no HDT with a heading): " + rmc;
  ASSERT_TRUE(FGPS->GyroEnabled->isChecked());
  EXPECT_EQ(Count(EventsLog(), "\t" + noHeading), 1u) << EventsLog();
  EXPECT_EQ(Count(EventsLog(), "\t" + noDepth), 1u) << EventsLog();
  EXPECT_EQ(Count(EventsLog(), "\t" + noPosition), 1u) << EventsLog();
  EXPECT_TRUE(FMsg->Msg->toPlainText().contains(QString::fromStdString(noDepth)));
  EXPECT_EQ(Count(env.ReadFile(CoordinatesFileName), "\n"), 1u);  // the header alone

  for (int i = 0; i < 20; ++i) {
    now += 100;
    Gnss(GGA(0.001, 9.001, 4, "120010.00"));
    Gnss(Nmea("HEHDT,274.07,T"));
    Sounder(Nmea("SDDBT,40.5,f,12.3,M,6.7,F"));
    Gnss(rmc);
    Sounder(feetOnly);
  }
  EXPECT_EQ(Count(EventsLog(), "\tThe echo sounder's lines give depths again."), 1u) << EventsLog();
  EXPECT_EQ(Count(EventsLog(), "\tThe GPS lines give positions again."), 1u) << EventsLog();
  EXPECT_EQ(Count(EventsLog(), "\tThe GPS lines give gyro headings again."), 1u) << EventsLog();
  EXPECT_EQ(Count(EventsLog(), noDepth), 1u);
  EXPECT_EQ(Count(EventsLog(), noPosition), 1u);
}

// A receiver crossing the equator at Greenwich, its position fields written
// with and without leading zeros: every sounding has its position, the one at
// 0 N 0 E too, with its fix.
TEST_F(SurveyRoadPorts, ACrossingOfTheEquatorAtGreenwichKeepsEveryPosition) {
  uint32_t now = 100000;
  platform::SetTickSource([&now] { return now; });
  ASSERT_TRUE(StartSurveyOnPorts());
  const struct {
    const char* fields;
    double latitude, longitude;
  } steps[] = {
      {"0000.0060,S,00000.0060,W", -0.0001, -0.0001},
      {"0.0030,S,0.0030,W", -0.00005, -0.00005},
      {"0000.0000,N,00000.0000,E", 0, 0},
      {"0,N,0,E", 0, 0},
      {"0.0060,N,0.0060,E", 0.0001, 0.0001},
      {"012.3674,N,0030.1333,E", 12.3674 / 60, 30.1333 / 60},
  };
  int second = 0, marker = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.fields);
    now += 1000;
    char time[16];
    std::snprintf(time, sizeof time, "1200%02d.00", second++);
    const std::string gga = Nmea(std::string("GPGGA,") + time + "," + step.fields + ",4,12,0.8,12.5,M,36.1,M,,");
    const double heading = ++marker;
    ASSERT_TRUE(Feed(gnss, FNav->ZGPS1, gga + "\r\n" + Nmea("HEHDT," + std::to_string(marker) + ".0,T") + "\r\n",
                     [heading] { return GyroHeading.Value == heading; }));
    now += 20;
    NewDepthAvailable = false;
    ASSERT_TRUE(Feed(sounder, FNav->ZSENSOR, "$SDDPT,12.34,0.5*56\r\n", [] { return NewDepthAvailable; }));
    const QStringList r = LastRecord();
    ASSERT_EQ(r.size(), 18);
    ASSERT_FALSE(r[1].isEmpty());
    EXPECT_NEAR(r[1].toDouble(), step.latitude, 1e-12);
    EXPECT_NEAR(r[2].toDouble(), step.longitude, 1e-12);
    EXPECT_FALSE(r[3].isEmpty());
    EXPECT_FALSE(r[4].isEmpty());
    EXPECT_EQ(r[14], "4");
  }
}

// Each sounder type records and shows the depths it gives: a sounding of the
// type that gives only the low-frequency depth is recorded too, with its
// low-frequency columns, empty high-frequency ones and its low-frequency
// elevation in the simple XYZ file; the status box, the depth label and the
// echogram show the depth the sounding stands for (never the draft alone),
// and the depth panel's two slots show what the realtime window's frames do.
TEST_F(SurveyRoadPorts, EachSounderTypeRecordsAndShowsTheDepthsItGives) {
  StartSurveyWindows();
  FGPS->Port->setCurrentText("COM5");
  FGPS->SPort->setCurrentText("COM6");
  ShowDepthLabels = true;
  DepthLabelSpacing = 0;  // every tick drops a label, all at the same place
  struct Row {
    const char* type;
    const char* format;
    std::string line;
    QStringList depths;  // elevations, true depths and raw depths, high then low
    std::string xyzElevation;
    std::string shown;   // the sounding's depth on the map and the echogram
    QStringList frames;  // lDepthHi, lDepthLo
    std::string panel;   // the depth panel's texts
  };
  const std::vector<Row> rows = {
      {"NMEA DPT", "%*6s,%lf", "$SDDPT,12.34,0.5*56", {"-11.68", "", "12.68", "", "12.34", ""}, "-11.68",
       "12.68", {"12.68", "--.-"}, "12.68m"},
      {"Quarix XDR HI", "%*8s,%lf", Nmea("SDXDR,D,7.50,M,XDHI"), {"-6.90", "", "7.90", "", "7.5", ""},
       "-6.90", "7.90", {"7.90", "--.-"}, "7.90m"},
      {"Quarix XDR LO", "%*8s,%*lf,%*8s,%lf", Nmea("SDXDR,D,7.50,M,XDHI,D,8.25,M,XDLO"),
       {"", "-7.64", "", "8.64", "", "8.25"}, "-7.64", "8.64", {"--.-", "8.64"}, "--.-m / 8.64m"},
      {"Quarix XDR H/L", "%*8s,%lf,%*8s,%lf", Nmea("SDXDR,D,7.50,M,XDHI,D,8.25,M,XDLO"),
       {"-6.90", "-7.64", "7.90", "8.64", "7.5", "8.25"}, "-6.90", "7.90", {"7.90", "8.64"}, "7.90m / 8.64m"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    FGPS->cSBESMessage->setCurrentText(row.type);
    FGPS->eSBESFormat->setText(row.format);
    FNav->RealtimeClick();
    ASSERT_TRUE(FNav->ZGPS1->Active && FNav->ZSENSOR->Active);
    GNSSPosition = GeoPosition();
    ASSERT_TRUE(Feed(gnss, FNav->ZGPS1, GGA(0.001, 9.002, 4) + "\r\n", [] { return GNSSPosition.Longitude > 9; }));
    NewDepthAvailable = false;
    ASSERT_TRUE(Feed(sounder, FNav->ZSENSOR, row.line + "\r\n", [] { return NewDepthAvailable; }));
    const QStringList r = LastRecord();
    ASSERT_EQ(r.size(), 18);
    EXPECT_NEAR(r[1].toDouble(), 0.001, 1e-9);
    EXPECT_EQ(r.mid(5, 6), row.depths);
    EXPECT_EQ(r[11].toStdString(), row.type);
    const QStringList xyz = QString::fromStdString(env.ReadFile(survey::SimpleXYZFileName())).trimmed().split("\r\n");
    EXPECT_EQ(xyz.last(), r[3] + "," + r[4] + "," + QString::fromStdString(row.xyzElevation));

    EXPECT_EQ((QStringList{fRealtime->lDepthHi->text(), fRealtime->lDepthLo->text()}), row.frames);
    Tick();
    const std::string suffix = " | Depth: " + row.shown + " m";
    EXPECT_EQ(GGAOverlayText.substr(GGAOverlayText.size() - std::min(GGAOverlayText.size(), suffix.size())), suffix)
        << GGAOverlayText;
    ASSERT_FALSE(FNav->fcad->DepthLabels.empty());
    EXPECT_EQ(FormatFixed(FNav->fcad->DepthLabels.back().Depth, 2), row.shown);
    const TDepthPanelTexts panel = FNav->fcad->DepthPanelTexts();
    EXPECT_EQ(panel.Line1 + panel.Line1Small, row.panel);
    ASSERT_TRUE(fWaterfal->isVisible());
    FNav->tEchogramTimer(FNav->tEchogram);
    EXPECT_EQ(FormatFixed(fWaterfal->History.Depths()[fWaterfal->DataWidth - 1], 2), row.shown);
    FNav->RealtimeClick();  // stop
  }
  EXPECT_EQ(FNav->fcad->DepthLabels.size(), rows.size());
  EXPECT_EQ(Count(env.ReadFile(survey::SimpleXYZFileName()), "\r\n"), rows.size() + 1);
}

// A receiver and a sounder that end their lines with a carriage return alone:
// each line is taken when its CR arrives, not when the next line begins, so
// every sounding is recorded with the time and the position of its own
// arrival, the last one before the sounder pauses included (every sounding
// here is the last line sent before the test looks). A CR whose LF comes in
// a later read ends its line once. A GGA that the receiver cut short between
// whole ones keeps the last fix and position; a whole GGA without a fix gives
// fix 0 and no position.
TEST_F(SurveyRoadPorts, LinesEndedByACarriageReturnAloneAreTakenWhenTheyArrive) {
  uint32_t tick = 100000;
  platform::SetTickSource([&tick] { return tick; });
  QDateTime clock(QDate(2026, 1, 30), QTime(14, 35, 12, 0));
  env.SetNow(clock);
  ASSERT_TRUE(StartSurveyOnPorts());

  const std::string noFix = Nmea("GPGGA,120003.00,,,,,0,00,,,M,,M,,");
  struct Step {
    const char* name;
    std::string gnss;  // the receiver's bytes, ended by a CR alone
    bool hasPosition;
    double latitude, longitude;
  };
  const std::vector<Step> steps = {
      {"a GGA", GGA(0.001, 9.002, 4, "120000.00") + "\r", true, 0.001, 9.002},
      {"the next GGA, with the LF of the last CR in front", "\n" + GGA(0.0012, 9.0021, 4, "120001.00") + "\r", true,
       0.0012, 9.0021},
      {"a GGA cut short between whole ones", GGA(0.0013, 9.0022, 4, "120002.00") + "\r$GPGGA,120002.20,0000.1\r",
       true, 0.0013, 9.0022},
      {"a whole GGA without a fix", noFix + "\r", false, 0, 0},
      {"a fix again", GGA(0.0015, 9.0024, 4, "120004.00") + "\r", true, 0.0015, 9.0024},
  };
  int marker = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    tick += 1000;
    clock = clock.addMSecs(1000);
    env.SetNow(clock);
    // A heading line, the last the receiver sends, is taken without a line
    // after it and shows that the lines before it have been handled.
    const double heading = ++marker;
    const std::string headingLine = Nmea("HEHDT," + std::to_string(marker) + ".0,T") + "\r";
    ASSERT_TRUE(Feed(gnss, FNav->ZGPS1, step.gnss + headingLine, [heading] { return GyroHeading.Value == heading; }));
    EXPECT_EQ(NoValidPosition, !step.hasPosition);

    // The sounding 300 ms later, the last line the sounder sends for now.
    tick += 300;
    clock = clock.addMSecs(300);
    env.SetNow(clock);
    NewDepthAvailable = false;
    ASSERT_TRUE(Feed(sounder, FNav->ZSENSOR, "$SDDPT,12.34,0.5*56\r", [] { return NewDepthAvailable; }));
    const QStringList r = LastRecord();
    ASSERT_EQ(r.size(), 18);
    EXPECT_EQ(r[0], clock.toString("yyyy-MM-dd hhmmsszzz"));
    if (!step.hasPosition) {
      EXPECT_EQ(r.mid(1, 4), (QStringList{"", "", "", ""}));
      EXPECT_EQ(r[14], "0");
      continue;
    }
    EXPECT_NEAR(r[1].toDouble(), step.latitude, 1e-9);
    EXPECT_NEAR(r[2].toDouble(), step.longitude, 1e-9);
    EXPECT_EQ(r[14], "4");
  }
  // One record per sounding, and a simple XYZ line (after its header) for
  // each one with a position.
  EXPECT_EQ(Count(env.ReadFile(CoordinatesFileName), "NMEA DPT"), steps.size());
  const size_t positioned = std::count_if(steps.begin(), steps.end(), [](const Step& s) { return s.hasPosition; });
  EXPECT_EQ(Count(env.ReadFile(survey::SimpleXYZFileName()), "\r\n"), 1 + positioned);
}

// The geodetic parameters are taken at each Realtime start: a central meridian
// changed between two runs applies to the next run, and each run's block in
// the geodesy log names the parameters its records were converted with.
TEST_F(SurveyRoadWindow, EachRunsGeodesyBlockNamesWhatItsRecordsWereConvertedWith) {
  StartSurveyWindows();
  auto run = [&](const char* centralMeridian) {
    FGPS->edCM->setText(centralMeridian);
    FNav->RealtimeClick();
    EXPECT_EQ(RealtimeActive, 1);
    FGPS->edCM->setText("27");  // a change during the run waits for the next start
    At(0.001, 9.002);
    Tick();
    Sounder("$SDDPT,12.34,0.5*56");
    FNav->RealtimeClick();
    return LastRecord();
  };
  const QStringList first = run("9");
  const QStringList second = run("8");

  const std::string log = env.ReadFile(DayLogFolder + "2026-01-30 Geodesy.txt");
  const size_t secondBlock = log.rfind("=== SESSION START: ");
  ASSERT_NE(secondBlock, log.find("=== SESSION START: "));
  EXPECT_NE(log.substr(0, secondBlock).find("\r\nCM: 9, Ref Lat: 0, SF: 0.9996\r\n"), std::string::npos) << log;
  EXPECT_NE(log.substr(secondBlock).find("\r\nCM: 8, Ref Lat: 0, SF: 0.9996\r\n"), std::string::npos) << log;
  for (const auto& [record, meridian] : {std::pair{first, 9}, std::pair{second, 8}}) {
    const std::vector<oracle::Row> grid = oracle::Cct(
        "+proj=tmerc +lat_0=0 +lon_0=" + std::to_string(meridian) + " +k_0=0.9996 +x_0=500000 +y_0=1000 +ellps=WGS84",
        {{9.002, 0.001, 0, 0}});
    ASSERT_EQ(grid.size(), 1u);
    EXPECT_NEAR(record[3].toDouble(), grid[0][0], 0.006) << meridian;
    EXPECT_NEAR(record[4].toDouble(), grid[0][1], 0.006) << meridian;
  }
  EXPECT_NEAR(GridEasting, second[3].toDouble(), 0.006);  // the map converts with the run's parameters too
}

// The scan format the surveyor stored is in force from the start on and
// stays so when every timer of the first 30 s has run (the realtime window's
// start-up timer among them); picking the stored type again keeps it, and
// only picking another type by hand puts in that type's default.
TEST_F(SurveyRoadWindow, StoredSounderFormatStaysInForceAfterTheStartUpTimers) {
  struct Row {
    const char* type;
    const char* format;
    std::string line;
    const char* raw;
  };
  const Row rows[] = {
      {"OTHER", "%lf", "12.34", "12.34"},
      // The default "%*8s,%lf,%lf" reads no depth out of this line.
      {"Quarix SMT", "%*4s,%lf,%lf", "$SMT,8.75,12.6", "8.75"},
      {"ODC HI", "%*4s,%lf", "DB,B,23.5", "23.5"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.type);
    {
      IniFile ini;
      ini.WriteString(devicesettings::kSensorSection, "cSBESMessage", r.type);
      ini.WriteString(devicesettings::kSensorSection, "eSBESFormat", r.format);
    }
    StoreAcceptedOffsets();
    Start();
    EXPECT_EQ(FGPS->eSBESFormat->text(), r.format);
    for (int second = 0; second < 30; ++second) {
      if (second == 10) fRealtime->Timer1Timer();
      fJoystick->Timer1Timer();
      Offsets->Timer1Timer();
      frmNTRIPSettings->tmrUpdateTimer();
      for (int tick = 0; tick < 5; ++tick) FNav->tEchogramTimer();
    }
    FMsg->Timer1Timer();
    EXPECT_EQ(FGPS->eSBESFormat->text(), r.format);
    Sounder(r.line);
    QStringList record = LastRecord();
    ASSERT_EQ(record.size(), 18);
    EXPECT_EQ(record[9], r.raw);
    EXPECT_EQ(record[11], r.type);

    // Picked again by hand: the same type keeps the format.
    emit FGPS->cSBESMessage->textActivated(r.type);
    EXPECT_EQ(FGPS->eSBESFormat->text(), r.format);
    Stop();
    EXPECT_EQ(IniFile().ReadString(devicesettings::kSensorSection, "eSBESFormat", ""), r.format);
  }

  // Another type picked by hand puts in its default, and the sounding is read
  // with it; typing a type's name does the same once the name is whole.
  Start();
  FGPS->cSBESMessage->setCurrentText("NMEA DPT");
  emit FGPS->cSBESMessage->textActivated("NMEA DPT");
  EXPECT_EQ(FGPS->eSBESFormat->text(), "%*6s,%lf");
  Sounder("$SDDPT,7.25,0.5*62");
  EXPECT_EQ(LastRecord()[9], "7.25");
  for (const char* typed : {"ODC H", "ODC HI"}) {
    FGPS->cSBESMessage->setEditText(typed);
    emit FGPS->cSBESMessage->lineEdit()->textEdited(typed);
  }
  EXPECT_EQ(FGPS->eSBESFormat->text(), "%*42s,%lf");
}

// Geodetic parameters the conversion cannot use cost no position: every
// sounding keeps its latitude, longitude and fix, only Easting and Northing
// stay empty, and it stays out of the simple XYZ file (which holds grid
// positions). Each survey start tells once why no grid position is computed;
// the map shows no vessel rather than one at an old place.
TEST_F(SurveyRoadWindow, UnusableGeodeticParametersLeaveOnlyTheGridEmptyAndAreToldOncePerStart) {
  StartSurveyWindows();
  const std::string xyzFile = DayXYZFolder + "2026-01-30 Simple XYZ.csv";
  auto run = [&] {
    FNav->RealtimeClick();
    EXPECT_EQ(RealtimeActive, 1);
    At(0.001, 9.002);
    Tick();
    Sounder("$SDDPT,12.34,0.5*56");
    Tick();
    Sounder("$SDDPT,12.40,0.5*53");
    FNav->RealtimeClick();
    return LastRecord();
  };
  // A run with usable parameters puts the vessel on the map.
  run();
  ASSERT_FALSE(ShapesOn(FNav->fcad, "~~Quarix Vessel").empty());
  const std::string xyzBefore = env.ReadFile(xyzFile);
  ASSERT_EQ(Count(xyzBefore, "\n"), 3u);

  struct Row {
    const char* name;
    std::vector<std::pair<QLineEdit*, const char*>> texts;
    bool lambert, lambert1;
    const char* why;
  };
  const Row rows[] = {
      {"TM, inverse flattening typed as the flattening", {{FGPS->edIF, "298.257223563"}}, false, false,
       "the flattening 298.257223563 is 1 or more: the flattening itself is asked for, not its inverse"},
      {"TM, semi-major axis 0", {{FGPS->edSMA, "0"}}, false, false, "the semi-major axis 0 is not above 0"},
      {"TM, a projection text that is no number", {{FGPS->edSF, ""}}, false, false,
       "the TM scale factor \"\" is not a number"},
      {"LCC with two parallels 50 / -50",
       {{FGPS->eLCCSP1, "50"}, {FGPS->eLCCSP2, "-50"}, {FGPS->eLCCCP, "0"}, {FGPS->eLCCM, "9"},
        {FGPS->eLCCFE, "500000"}, {FGPS->eLCCFN, "0"}},
       true, false, "the Lambert parameters are not accepted (code 1024: the standard parallels lie opposite"},
      {"LCC with one parallel, inverse flattening typed as the flattening",
       {{FGPS->edIF, "298.257223563"}, {FGPS->eLCCCP, "45"}, {FGPS->eLCCM, "9"}, {FGPS->eLCCSF, "1"},
        {FGPS->eLCCFE, "500000"}, {FGPS->eLCCFN, "0"}},
       true, true, "the flattening 298.257223563 is 1 or more"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    FGPS->edSMA->setText("6378137.0");
    FGPS->edIF->setText("0.0033528106647474");
    FGPS->edSF->setText("0.9996");
    for (const auto& [edit, text] : r.texts) edit->setText(text);
    FGPS->cbUseLCCProjection->setChecked(r.lambert);
    FGPS->cLambert1->setChecked(r.lambert1);
    const std::string told = "No grid position is computed: " + std::string(r.why);
    const size_t toldBefore = Count(EventsLog(), told);

    const QStringList record = run();
    ASSERT_EQ(record.size(), 18);
    EXPECT_EQ(record[1], "0.001");
    EXPECT_EQ(record[2], "9.002");
    EXPECT_EQ(record[3], "");
    EXPECT_EQ(record[4], "");
    EXPECT_EQ(record[9], "12.4");
    EXPECT_EQ(record[14], "4") << "the receiver's fix";
    EXPECT_EQ(env.ReadFile(xyzFile), xyzBefore) << "no grid position, no simple XYZ line";
    EXPECT_EQ(Count(EventsLog(), told), toldBefore + 1) << EventsLog();
    EXPECT_TRUE(ShapesOn(FNav->fcad, "~~Quarix Vessel").empty());
    EXPECT_EQ(FNav->sStatusBar->PanelText(1), "No grid position");
    // An event mark has no old place either.
    const size_t labels = FNav->fcad->EventLabels.size();
    FNav->btEventAddClick(nullptr);
    EXPECT_NE(EventsLog().rfind(",Easting:,Northing:,"), std::string::npos);
    EXPECT_EQ(FNav->fcad->EventLabels.size(), labels);

    // The next start tells it again, once.
    run();
    EXPECT_EQ(Count(EventsLog(), told), toldBefore + 2);
  }
}

// The receiver's USB adapter pulled out during a survey (the pseudo-terminal
// closed under the port): told as a disconnection by the port's own timer;
// the soundings after it carry fix quality 0 until the receiver gives a
// position again.
TEST_F(SurveyRoadWindow, AnUnpluggedReceiverIsToldAndLaterSoundingsCarryNoFix) {
  PtyPair gnss;
  PtyPair sounder;
  ASSERT_TRUE(gnss.Ok() && sounder.Ok());
  {
    IniFile ini;
    ini.WriteString("SERIAL_PORT_MAP", "COM5", gnss.DevicePath());
    ini.WriteString("SERIAL_PORT_MAP", "COM6", sounder.DevicePath());
  }
  ASSERT_TRUE(StartSurveyOnPorts());
  ASSERT_TRUE(FNav->ZGPS1->PollTimer->isActive());

  auto sounding = [&](const std::string& line) {
    NewDepthAvailable = false;
    EXPECT_TRUE(sounder.Send(line + "\r\n"));
    EXPECT_TRUE(WaitFor([] {
      FNav->ZSENSOR->PollTimerTimer();
      return NewDepthAvailable;
    }));
    const std::string record = env.ReadFile(CoordinatesFileName);
    return QString::fromStdString(record).trimmed().split('\n').last().split(',');
  };

  ASSERT_TRUE(gnss.Send("$GPGGA,120000.00,0000.0000,N,00900.0000,E,4,12,0.8,12.5,M,36.1,M,,*5A\r\n"));
  ASSERT_TRUE(WaitFor([] {
    FNav->ZGPS1->PollTimerTimer();
    return GNSSPosition.Known && GNSSPosition.Longitude == 9;
  }));
  Tick();
  EXPECT_EQ(sounding("$SDDPT,12.34,0.5*56")[14], "4");
  FMsg->hide();

  gnss.Unplug();
  // The event loop runs the port's poll timer until it has found the hang-up.
  QElapsedTimer clock;
  clock.start();
  while (FNav->ZGPS1->Active && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_FALSE(FNav->ZGPS1->Active);
  EXPECT_TRUE(FMsg->isVisible());
  EXPECT_EQ(LastLine(FMsg->Msg), "Disconnected from GPS on COM5");
  EXPECT_EQ(Count(EventsLog(), "\tDisconnected from GPS on COM5"), 1u);
  EXPECT_FALSE(FNav->tMap->isActive());
  EXPECT_EQ(GGAOverlayText.rfind("No Fix | ", 0), 0u) << GGAOverlayText;

  const QStringList later = sounding("$SDDPT,13.00,0.5*50");
  EXPECT_EQ(later[9], "13");
  EXPECT_EQ(later[14], "0");
  FNav->RealtimeClick();  // stop
}

// The survey as the program runs it: its ports read by threads of their own,
// its records and logs written by the file writer.
class SurveyOnItsOwnThreads : public SurveyRoadPorts {
 protected:
  void SetUp() override {
    SurveyRoadPorts::SetUp();
    TQuarixSerialGPS::SetReadersOfTheirOwn(true);
    filewriter::Start();
  }
  void TearDown() override {
    if (FNav) {
      FNav->ZGPS1->Close();
      FNav->ZSENSOR->Close();
    }
    filewriter::SetBeforeEachJobForTests({});
    EXPECT_TRUE(filewriter::StopForTests(30000));
    QCoreApplication::processEvents();  // what the writer told
    TQuarixSerialGPS::SetReadersOfTheirOwn(false);
    SurveyRoadPorts::TearDown();
  }
  // Feeds the survey for durationMs while the window's thread takes its
  // events as usual, but runs hold (when given) at holdAtMs; the ages of the
  // feed's records once the writer has written them.
  SurveyFeed::Ages Survey(int first, int durationMs, const std::function<void()>& hold = {}, int holdAtMs = 0) {
    SurveyFeed feed(gnss, sounder, first);
    feed.RunWhileHandling(durationMs, hold, holdAtMs);
    EXPECT_TRUE(Handled([&] { return filewriter::Pending() == 0 && NoLinesOnTheirWay(); }));
    const SurveyFeed::Ages ages = feed.PositionAges(env.ReadFile(CoordinatesFileName));
    EXPECT_EQ(ages.records, feed.Soundings()) << "a sounding was lost or doubled";
    return ages;
  }
  static bool Handled(const std::function<bool()>& cond) {
    return WaitFor([&] {
      QCoreApplication::processEvents();
      return cond();
    });
  }
  bool NoLinesOnTheirWay() {
    QCoreApplication::processEvents();
    return FNav->ZGPS1->Handle->QueuedBytes() == 0 && FNav->ZSENSOR->Handle->QueuedBytes() == 0;
  }
  // Each record's position is as old as in the quiet run, give or take one
  // of the receiver's intervals (100 ms): never older, never from the future.
  static void ExpectAgesAsQuiet(const SurveyFeed::Ages& quiet, const SurveyFeed::Ages& busy, const char* what) {
    EXPECT_EQ(busy.NotAsQuiet(quiet, 100), "") << what;
    std::printf("%s: position age %.0f..%.0f ms (quiet %.0f..%.0f ms)\n", what, busy.Min(), busy.Max(), quiet.Min(),
                quiet.Max());
  }
};

// A sounding gets the position that was newest when it arrived, whatever
// holds the window's thread or the disk meanwhile: a survey folder that
// takes 20 ms for every write, and saves of a large drawing that hold the
// window's thread for a second, leave each record's position as old as in a
// quiet run, and every sounding is recorded once.
TEST_F(SurveyOnItsOwnThreads, ASlowFolderOrAHeldWindowChangesNoSoundingsPosition) {
  ASSERT_TRUE(StartSurveyOnPorts());
  const SurveyFeed::Ages quiet = Survey(0, 3000);
  ASSERT_EQ(quiet.withoutPosition, 0);
  ASSERT_GE(quiet.ms.size(), 50u);

  filewriter::SetBeforeEachJobForTests([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
  ExpectAgesAsQuiet(quiet, Survey(10000, 3000), "slow folder");
  filewriter::SetBeforeEachJobForTests({});

  // A drawing of 300,000 track lines, saved by the tool bar's Save over and
  // over for a second: the window's thread is held all that time.
  const int layer = FNav->fcad->LayerOpen("track_fix");
  for (int i = 0; i < 300000; ++i)
    FNav->fcad->DrawLine(450000 + i % 1000, 4500000 + i / 1000, 450001 + i % 1000, 4500001 + i / 1000, layer);
  int saves = 0;
  const SurveyFeed::Ages saving = Survey(20000, 3000, [&] {
    QElapsedTimer held;
    held.start();
    for (; held.elapsed() < 1000; ++saves) FNav->Save1Click();
  }, 500);
  EXPECT_GE(saves, 1);
  ExpectAgesAsQuiet(quiet, saving, "drawing saved");
}

// A 40 Hz echo sounder and a 10 Hz receiver, both logged raw, on a folder
// that takes 20 ms for every write: what waits for a file goes out in one
// write, so the records and logs reach the disk within a second and a half
// of their coming in all the time, nothing piles up in memory, and the
// closing finds next to nothing to wait for.
TEST_F(SurveyOnItsOwnThreads, A40HzSurveyWithRawLogsOnASlowFolderKeepsUpWithTheDisk) {
  StartSurveyWindows();
  FGPS->Port->setCurrentText("COM5");
  FGPS->SPort->setCurrentText("COM6");
  FGPS->NMEALog->setCurrentText("True");
  FGPS->SNMEALog->setCurrentText("True");
  FNav->RealtimeClick();
  ASSERT_TRUE(FNav->ZGPS1->Active && FNav->ZSENSOR->Active);
  filewriter::SetBeforeEachWriteForTests([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
  filewriter::ResetMeasures();
  std::size_t mostWaiting = 0;
  QTimer sample;
  QObject::connect(&sample, &QTimer::timeout,
                   [&] { mostWaiting = std::max(mostWaiting, filewriter::Measured().bytesWaiting); });
  sample.start(50);
  SurveyFeed feed(gnss, sounder, 0, 10, 40);
  feed.RunWhileHandling(8000);
  sample.stop();
  EXPECT_TRUE(Handled([&] { return NoLinesOnTheirWay(); }));  // a busy machine may hold the last lines a moment
  QElapsedTimer closing;
  closing.start();
  EXPECT_TRUE(filewriter::FlushWhileProgressing(3000)  /* as the closing waits */);
  const qint64 closingMs = closing.elapsed();
  filewriter::SetBeforeEachWriteForTests({});
  const filewriter::Measures m = filewriter::Measured();
  std::printf("durable lag at most %lld ms, p99 %.0f ms; at most %zu bytes waiting; the closing waited %lld ms\n",
              static_cast<long long>(m.maxLagMs), filewriter::DurableLagQuantileMs(0.99), mostWaiting,
              static_cast<long long>(closingMs));
  EXPECT_LE(m.maxLagMs, 1500);
  EXPECT_LE(closingMs, 5000);
  EXPECT_LE(mostWaiting, 64u * 1024);  // a second of lines at most, never a growing queue
  EXPECT_TRUE(Handled([&] { return filewriter::Pending() == 0 && NoLinesOnTheirWay(); }));
  ASSERT_TRUE(filewriter::Flush(5000));
  EXPECT_EQ(feed.PositionAges(env.ReadFile(CoordinatesFileName)).records, feed.Soundings());
  const std::string sounderLog = env.ReadFile(devicesettings::SounderLogFileName());
  EXPECT_GE(std::count(sounderLog.begin(), sounderLog.end(), '\n'), feed.Soundings());
}

}  // namespace

namespace {

// The record's columns of every data line of the survey record.
std::vector<QStringList> Records(const std::string& csv) {
  std::vector<QStringList> out;
  const QStringList lines = QString::fromStdString(csv).split("\r\n", Qt::SkipEmptyParts);
  for (qsizetype i = 1; i < lines.size(); ++i) out.push_back(lines[i].split(','));
  return out;
}

}  // namespace

// A receiver that searches for a fix may fill the position fields all the
// same (its last position, the one it was started with): a GGA of quality 0,
// an RMC or a GLL of status V, a GNS of mode N gives no position anywhere -
// not to the record, the map, the NTRIP window and its client, nor the
// settings it stores. The receiver's qualities 1 to 8 are positions.
TEST_F(SurveyRoadPorts, ASentenceThatSaysItIsNotValidGivesNoPositionAnywhere) {
  uint32_t now = 100000;
  platform::SetTickSource([&now] { return now; });
  ASSERT_TRUE(StartSurveyOnPorts());
  ASSERT_NE(frmNTRIPSettings, nullptr);
  const QString storedLatitude = frmNTRIPSettings->edtLatitude->text();
  const std::vector<std::string> searching = {
      Nmea("GPGGA,165642,4807.0380,N,01131.0000,E,0,10,1.0,545.4,M,46.9,M,,"),
      Nmea("GPRMC,165642,V,4807.0380,N,01131.0000,E,0.0,0.0,120626,,,N"),
      Nmea("GPGLL,4807.0380,N,01131.0000,E,165642,V,N"),
      Nmea("GNGNS,165642,4807.0380,N,01131.0000,E,NN,10,1.0,545.4,46.9,,"),
  };
  int marker = 1;
  for (const std::string& line : searching) {
    SCOPED_TRACE(line);
    now += 1000;
    ++marker;
    ASSERT_TRUE(Feed(gnss, FNav->ZGPS1, line + "\r\n" + Nmea("HEHDT," + std::to_string(marker) + ".0,T") + "\r\n",
                     [&] { return GyroHeading.Value == marker; }));
    Tick();
    NewDepthAvailable = false;
    ASSERT_TRUE(Feed(sounder, FNav->ZSENSOR, "$SDDPT,12.34,0.5*56\r\n", [] { return NewDepthAvailable; }));
    EXPECT_FALSE(GNSSPosition.Known);
    EXPECT_FALSE(FNav->ZGPS1->GetPosition().Known);
    EXPECT_EQ(GGAFixQuality, 0);
    const QStringList record = LastRecord();
    ASSERT_EQ(record.size(), 18);
    EXPECT_EQ(record.mid(1, 4), (QStringList{"", "", "", ""}));
    EXPECT_EQ(record[14], "0");
    EXPECT_TRUE(ShapesOn(FNav->fcad, "~~Quarix Vessel").empty());
    EXPECT_EQ(GridEasting, 0);
    EXPECT_EQ(frmNTRIPSettings->edtLatitude->text(), storedLatitude);
    EXPECT_FALSE(frmNTRIPSettings->Client && frmNTRIPSettings->Client->GetPosition().Known);
  }
  EXPECT_EQ(FNav->fcad->GGABoxText(), "NO VALID POSITION RECEIVED");  // the last GGA gave none
  frmNTRIPSettings->SaveSettings();
  EXPECT_NE(IniFile().ReadString("NTRIP", "Latitude", "none"), "48.11730000");
  EXPECT_EQ(env.ReadFile(DayXYZFolder + "2026-01-30 Simple XYZ.csv").find("\r\n5"), std::string::npos);

  // Every quality the receiver reports from 1 to 8 is a position, recorded
  // with it and handed to the NTRIP window.
  for (int quality = 1; quality <= 8; ++quality) {
    SCOPED_TRACE(quality);
    now += 1000;
    char time[16];
    std::snprintf(time, sizeof time, "1200%02d.00", quality);
    ASSERT_TRUE(Feed(gnss, FNav->ZGPS1, GGA(0.001 * quality, 9, quality, time) + "\r\n",
                     [&] { return FNav->ZGPS1->GetPosition().FixQuality == quality; }));
    Tick();
    NewDepthAvailable = false;
    ASSERT_TRUE(Feed(sounder, FNav->ZSENSOR, "$SDDPT,12.34,0.5*56\r\n", [] { return NewDepthAvailable; }));
    const QStringList record = LastRecord();
    EXPECT_EQ(record[1].toDouble(), 0.001 * quality);
    EXPECT_EQ(record[14], QString::number(quality));
    EXPECT_EQ(frmNTRIPSettings->edtLatitude->text().toStdString(), FormatFixed(0.001 * quality, 8));
  }
}

// The RTK antenna height and tide are recorded only for a sounding whose own
// position is RTK fixed (quality 4), with that epoch's values: empty before
// any fix 4, after the fix drops to DGPS (not the last fixed epoch's), and
// after the receiver has gone silent; the status box shows none then.
TEST_F(SurveyRoadPorts, RtkValuesOnlyWithTheRtkFixedPositionTheyCameWith) {
  uint32_t now = 100000;
  platform::SetTickSource([&now] { return now; });
  ASSERT_TRUE(StartSurveyOnPorts());
  TakeOffsets();  // offset C 1.50
  const auto sounding = [&] {
    NewDepthAvailable = false;
    EXPECT_TRUE(Feed(sounder, FNav->ZSENSOR, "$SDDPT,12.34,0.5*56\r\n", [] { return NewDepthAvailable; }));
    const QStringList r = LastRecord();
    return QStringList{r[14], r[15], r[17]};  // GPS, RTK Antenna Height, RTK Tide
  };
  const auto epoch = [&](int second, int quality, const char* altitude) {
    now += 1000;
    char body[128];
    std::snprintf(body, sizeof body, "GPGGA,1200%02d.00,0000.0600,N,00900.0000,E,%d,12,0.8,%s,M,36.1,M,,", second,
                  quality, altitude);
    EXPECT_TRUE(Feed(gnss, FNav->ZGPS1, Nmea(body) + "\r\n" + Nmea("HEHDT," + std::to_string(second) + ".0,T") + "\r\n",
                     [&] { return GyroHeading.Value == second; }));
    Tick();
  };
  epoch(1, 2, "12.5");  // DGPS before any RTK fix: nothing to record, not 0.00
  EXPECT_EQ(sounding(), (QStringList{"2", "", ""}));
  EXPECT_EQ(fRealtime->LAntennaH->text(), "-");
  EXPECT_NE(GGAOverlayText.find("| Ant: - m | Tide: - m"), std::string::npos) << GGAOverlayText;
  epoch(2, 4, "12.5");
  EXPECT_EQ(sounding(), (QStringList{"4", "48.60", "47.10"}));
  EXPECT_NE(GGAOverlayText.find("| Ant: 48.60 m | Tide: 47.10 m"), std::string::npos) << GGAOverlayText;
  epoch(3, 4, "13.0");
  EXPECT_EQ(sounding(), (QStringList{"4", "49.10", "47.60"}));
  epoch(4, 2, "13.5");  // the fix drops to DGPS: the last fixed epoch's values stay out
  EXPECT_EQ(sounding(), (QStringList{"2", "", ""}));
  EXPECT_EQ(fRealtime->LAntennaH->text(), "-");
  EXPECT_EQ(fRealtime->LTideHt->text(), "-");
  epoch(5, 4, "13.0");
  EXPECT_EQ(sounding(), (QStringList{"4", "49.10", "47.60"}));
  now += 6000;  // the receiver falls silent: no position, no RTK values
  EXPECT_EQ(sounding(), (QStringList{"0", "", ""}));
  Tick();
  EXPECT_NE(GGAOverlayText.find("| Ant: - m | Tide: - m"), std::string::npos) << GGAOverlayText;
  EXPECT_EQ(fRealtime->LAntennaH->text(), "-");
}

// A receiver that falls silent, before its idle report (10 s): once its last
// RTK fix is no longer current the soundings are recorded without a fix, and
// the status box, its colour and the realtime window say no fix too, not the
// last fix; the receiver's next GGA shows its fix again.
TEST_F(SurveyRoadPorts, TheStatusBoxShowsNoFixOnceTheSilentReceiversPositionIsNotCurrent) {
  uint32_t now = 100000;
  platform::SetTickSource([&now] { return now; });
  ASSERT_TRUE(StartSurveyOnPorts());
  TakeOffsets();
  const auto sounding = [&] {
    NewDepthAvailable = false;
    EXPECT_TRUE(Feed(sounder, FNav->ZSENSOR, "$SDDPT,12.34,0.5*56\r\n", [] { return NewDepthAvailable; }));
    return LastRecord()[14];
  };
  const auto epoch = [&](int second) {
    now += 1000;
    char body[128];
    std::snprintf(body, sizeof body, "GPGGA,1200%02d.00,0000.0600,N,00900.0000,E,4,12,0.8,12.5,M,36.1,M,,", second);
    EXPECT_TRUE(Feed(gnss, FNav->ZGPS1, Nmea(body) + "\r\n" + Nmea("HEHDT," + std::to_string(second) + ".0,T") + "\r\n",
                     [&] { return GyroHeading.Value == second; }));
    Tick();
  };
  epoch(1);
  epoch(2);
  EXPECT_EQ(sounding(), "4");
  EXPECT_EQ(GGAOverlayText.rfind("RTK Fix | ", 0), 0u) << GGAOverlayText;
  EXPECT_NE(GGAOverlayText.find(" | SV: 12 | "), std::string::npos) << GGAOverlayText;
  EXPECT_EQ(GGAFixQuality, 4);

  // Silent for 5 s, no idle report yet: neither the fix nor the count of
  // satellites of its last GGA is shown any more.
  now += 5000;
  EXPECT_EQ(sounding(), "0");
  Tick();
  EXPECT_EQ(GGAOverlayText.rfind("No Fix | ", 0), 0u) << GGAOverlayText;
  EXPECT_NE(GGAOverlayText.find(" | SV: - | "), std::string::npos) << GGAOverlayText;
  EXPECT_EQ(GGAFixQuality, 0);
  EXPECT_EQ(fRealtime->Fixed->text().toStdString(), "0");
  EXPECT_EQ(fRealtime->SatelliteLabel->text().toStdString(), "-");

  epoch(3);
  EXPECT_EQ(sounding(), "4");
  EXPECT_EQ(GGAOverlayText.rfind("RTK Fix | ", 0), 0u) << GGAOverlayText;
  EXPECT_EQ(GGAFixQuality, 4);
  EXPECT_EQ(fRealtime->Fixed->text().toStdString(), "4");
}

// A sounder falling silent for 30 s while the vessel moves at 5 m/s: the
// labels belong to the soundings, at their own positions, and none is added
// after the last one; once "Sensor TimeOut." is told, the status box, the
// depth panel and the realtime labels show no depth.
TEST_F(SurveyRoadPorts, ASilentSounderLeavesNoDepthBehindTheVessel) {
  uint32_t now = 100000;
  platform::SetTickSource([&now] { return now; });
  ASSERT_TRUE(StartSurveyOnPorts());
  TakeOffsets();
  ShowDepthLabels = true;
  DepthLabelSpacing = 1;
  FNav->tEchogram->stop();  // ticked by the test
  // 5 m/s east along the equator.
  const auto epoch = [&](int second) {
    now += 1000;
    const double minutes = second * 5.0 / 111319.490793 * 60;
    char body[128];
    std::snprintf(body, sizeof body, "GPGGA,12%02d%02d.00,0000.0000,N,009%07.4f,E,4,12,0.8,12.5,M,36.1,M,,",
                  second / 60, second % 60, minutes);
    EXPECT_TRUE(Feed(gnss, FNav->ZGPS1, Nmea(body) + "\r\n" + Nmea("HEHDT," + std::to_string(second) + ".0,T") + "\r\n",
                     [&] { return GyroHeading.Value == second; }));
    Tick();
    FNav->tEchogramTimer(nullptr);
  };
  for (int second = 1; second <= 5; ++second) {
    epoch(second);
    NewDepthAvailable = false;
    ASSERT_TRUE(Feed(sounder, FNav->ZSENSOR, "$SDDPT,12.34,0.5*56\r\n", [] { return NewDepthAvailable; }));
  }
  const std::vector<QStringList> records = Records(env.ReadFile(CoordinatesFileName));
  ASSERT_EQ(records.size(), 5u);
  ASSERT_EQ(FNav->fcad->DepthLabels.size(), 5u);
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(FormatFixed(FNav->fcad->DepthLabels[i].X, 2), records[i][3].toStdString());
    EXPECT_EQ(FormatFixed(FNav->fcad->DepthLabels[i].Y, 2), records[i][4].toStdString());
  }
  EXPECT_NE(GGAOverlayText.find("| Depth: 12.68 m"), std::string::npos) << GGAOverlayText;
  EXPECT_EQ(FormatFixed(FNav->fcad->CurrentDepth, 2), "12.68");
  const double lastEasting = FNav->fcad->DepthLabels.back().X;

  for (int second = 6; second <= 35; ++second) epoch(second);  // 30 s without a sounding
  EXPECT_GT(GridEasting - lastEasting, 140);
  EXPECT_EQ(FNav->fcad->DepthLabels.size(), 5u);
  EXPECT_NE(EventsLog().find("Sensor TimeOut."), std::string::npos);
  EXPECT_EQ(GGAOverlayText.find("Depth:"), std::string::npos) << GGAOverlayText;
  EXPECT_EQ(FNav->fcad->DepthPanelTexts().Line1, "--.-");
  EXPECT_EQ(fRealtime->lDepthHi->text(), "--.-");
  EXPECT_EQ(Records(env.ReadFile(CoordinatesFileName)).size(), 5u);
}

// A survey through the autumn switch on a PC in Berlin: 02:00-03:00 local
// happens twice, and the records (kept as they are, local time without an
// offset) carry the same date for both passes. The events log states the
// offset at the start and its change, so the office can tell the hour.
TEST_F(SurveyRoadWindow, ASurveyThroughTheAutumnSwitchStatesTheOffsetBeforeAndAfter) {
  InZone berlin("Europe/Berlin");
  const QDateTime firstPass(QDate(2026, 10, 25), QTime(0, 30, 0), Qt::UTC);  // 02:30 CEST
  env.SetNow(firstPass.toLocalTime());
  ASSERT_EQ(env.Now().offsetFromUtc(), 7200);
  StartSurveyWindows();
  FNav->Realtime->click();
  ASSERT_EQ(RealtimeActive, 1);
  Sounder("$SDDPT,12.34,0.5*56");
  Tick();
  env.SetNow(firstPass.addSecs(3600).toLocalTime());  // 02:30 CET, the second pass
  ASSERT_EQ(env.Now().offsetFromUtc(), 3600);
  Sounder("$SDDPT,12.34,0.5*56");
  Tick();
  Sounder("$SDDPT,12.34,0.5*56");

  const std::string log = EventsLog();
  const size_t start = log.find("\tLocal time of this PC: UTC+02:00 (CEST) (2026-10-25 00:30:00 UTC)");
  const size_t change = log.find("\tThe PC's local time changed from UTC+02:00 (CEST) to UTC+01:00 (CET) "
                                 "(noticed at 2026-10-25 01:30:00 UTC)");
  ASSERT_NE(start, std::string::npos) << log;
  ASSERT_NE(change, std::string::npos) << log;
  EXPECT_LT(log.find("Realtime STARTED"), start);
  EXPECT_LT(start, change);
  EXPECT_EQ(Count(log, "The PC's local time changed"), 1u);  // told once, not per sounding
  // The records keep their format: both passes are dated 02:30 local.
  const std::vector<QStringList> records = Records(env.ReadFile(CoordinatesFileName));
  ASSERT_EQ(records.size(), 3u);
  for (const QStringList& r : records) {
    EXPECT_EQ(r.size(), 18);
    EXPECT_EQ(r[0], "2026-10-25 023000000");
  }
  FNav->Realtime->click();  // stop
  // A new start states the offset again.
  env.SetNow(firstPass.addSecs(7200).toLocalTime());
  FNav->Realtime->click();
  EXPECT_NE(EventsLog().find("\tLocal time of this PC: UTC+01:00 (CET) (2026-10-25 02:30:00 UTC)"), std::string::npos);
  FNav->Realtime->click();
}

// A gyro that falls silent while the receiver goes on gives no heading: its
// last one is no longer the vessel's (the vessel symbol's and an event mark's
// heading is none).
TEST_F(SurveyRoadWindow, AGyroThatFellSilentGivesNoHeading) {
  uint32_t now = 100000;
  platform::SetTickSource([&now] { return now; });
  StartSurveyWindows();
  At(0.001, 9.002);
  Gnss("$HEHDT,274.07,T");
  Tick();
  EXPECT_TRUE(GridHeadingKnown);
  for (int second = 1; second <= 4; ++second) {
    now += 1000;
    At(0.001, 9.002);
  }
  Tick();
  EXPECT_FALSE(GridHeadingKnown);
  Gnss("$HEHDT,275.00,T");
  Tick();
  EXPECT_TRUE(GridHeadingKnown);
}
