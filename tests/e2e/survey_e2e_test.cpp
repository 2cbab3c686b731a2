// One sounding on the survey road of the real program: started from a
// temporary program folder with a prepared settings file, its GNSS receiver
// and echo sounder on pseudo-terminals, its screen on Qt's VNC platform where
// the test closes the offsets dialog and presses Realtime as a user would.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <regex>
#include <string>

#include "tests/e2e/vncclient.h"
#include "tests/platform/ptypair.h"
#include "tests/support/programrunner.h"
#include "tests/support/qvtrecords.h"
#include "tests/support/surveyfeed.h"
#include "tests/support/tempenv.h"

namespace {

constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 900;
constexpr int kOffsetsLeft = 1000;  // where the settings put the offsets dialog
constexpr int kOffsetsTop = 100;
constexpr uint32_t kTrackColour = 0xFF00FF;  // magenta (the same in TColor and on the screen)

std::string PortSection(const char* section, const char* port) {
  return std::string("[") + section + "]\nPort No=" + port +
         "\nBaud Rate=9600\nData Width=8\nStop Bits=1\nParity=None\nPriority=Normal\nDelay=10\n"
         "NMEA LOG=True\nLog Time=False\nEnable DTR=False\nEnable RTS=False\n";
}

std::string Settings(const std::string& gnssDevice, const std::string& sounderDevice,
                     const std::string& sounderType = "NMEA DPT", const std::string& sounderFormat = "%*6s,%lf") {
  return "[SERIAL_PORT_MAP]\nCOM5=" + gnssDevice + "\nCOM6=" + sounderDevice + "\n" +
         PortSection("GPS1 COMUNICATION SETTINGS", "COM5") +
         PortSection("SENSOR COMUNICATION SETTINGS", "COM6") +
         "Sensor Enabled=1\ncSBESMessage=" + sounderType + "\neSBESFormat=" + sounderFormat + "\n"
         "[GYRO]\nGyro Enabled=1\n"
         "[GEODETIC_PARAMETERS]\nSemiMajorAxis=6378137.0\nInverseFlattening=0.0033528106647474\n"
         "X_Rotation=0\nY_Rotation=0\nZ_Rotation=0\nX_Shift=0\nY_Shift=0\nZ_Shift=0\nScale_PPM=0\n"
         "Central_Meridian=9\nReference_Latitude=0\nScale_Factor=0.9996\nFalse_Easting=500000\n"
         "False_Northing=1000\ncbUseLCCProjection=0\n"
         "[ECHOSOUNDER_OFFSETS]\nOffset A=0.50\nOffset B=2.00\nOffset C=1.50\nSV=1480\nTide Height=1.00\n"
         "Surveyor=A. Surveyor\nSurveyBoat=Survey One\nSurveyLocation=North Harbour\n"
         "[NAVIGATION_SETTINGS]\nColorTracklines1=" + std::to_string(kTrackColour) +
         "\nVesselColor=0\nTrackWidth=5\nTrackDistance=10\ncLineOrDot=1\n"
         "[FNav]\nLeft=0\nTop=0\n"
         "[Offsets]\nLeft=" + std::to_string(kOffsetsLeft) + "\nTop=" + std::to_string(kOffsetsTop) + "\n";
}

// The settings with every section name in lower case, as another editor may
// have written them.
std::string LowerCaseSectionNames(std::string settings) {
  bool inName = false;
  for (char& c : settings) {
    if (c == '[') inName = true;
    else if (c == ']') inName = false;
    else if (inName && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return settings;
}

std::string ReadFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

class SurveyE2E : public ::testing::Test {
 protected:
  // Starts the program on a VNC screen of its own.
  bool StartOnScreen() {
    port_ = VncClient::FreePort();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(run.Home()));
    env.insert("QT_QPA_PLATFORM",
               QString("vnc:size=%1x%2:port=%3").arg(kScreenWidth).arg(kScreenHeight).arg(port_));
    env.insert("QT_LOGGING_RULES", "quarix.prompts=true");
    env.insert("QT_MESSAGE_PATTERN", "%{category}: %{message}");
    for (const QString& name : extraEnv.keys()) env.insert(name, extraEnv.value(name));
    if (!locale.isEmpty()) {
      env.insert("LANG", locale);
      env.insert("LC_ALL", locale);
    }
    run.Process().setProcessEnvironment(env);
    run.Process().setProcessChannelMode(QProcess::MergedChannels);
    run.Process().setWorkingDirectory(QString::fromStdString(run.Home()));
    run.Process().start(QString::fromStdString(run.ProgramFolder() + "QuarixDM"), {});
    return run.Process().waitForStarted(10000) && screen.Connect(port_);
  }

  uint32_t Pixel(int x, int y) {
    return x >= 0 && y >= 0 && x < screen.Width() && y < screen.Height()
               ? pixels_[static_cast<size_t>(y) * screen.Width() + x]
               : 0;
  }
  // Screen pixels in the colour of the RTK fixed track.
  int TrackPixels() {
    if (!screen.Capture(pixels_)) return -1;
    return static_cast<int>(std::count(pixels_.begin(), pixels_.end(), kTrackColour));
  }
  bool OffsetsShown() {
    return screen.Capture(pixels_) && Pixel(kOffsetsLeft + 5, kOffsetsTop + 5) != 0;
  }

  // Starts the program with the receiver on the given pseudo-terminal and
  // starts the survey as a user does.
  void StartSurvey(const std::string& receiverDevice) {
    ASSERT_TRUE(sounder.Ok());
    const std::string settings = Settings(receiverDevice, sounder.DevicePath());
    run.WriteSettings(lowerCaseSections ? LowerCaseSectionNames(settings) : settings);
    ASSERT_TRUE(StartOnScreen()) << run.Output().toStdString();
    CancelOffsetsAndPressRealtime();
  }
  void StartSurvey() {
    ASSERT_TRUE(gnss.Ok());
    StartSurvey(gnss.DevicePath());
  }

  QString Day() const {
    return QString::fromStdString(run.Home()) + "QVT/" + QDate::currentDate().toString("yyyy-MM-dd") + "/";
  }
  std::string LogFile(const char* suffix) const {
    return ReadFile(Day() + "LOG/" + QDate::currentDate().toString("yyyy-MM-dd") + suffix);
  }

  // The survey started as a user does it: the offsets dialog shown at start
  // closed with its Cancel button, then Realtime pressed.
  void CancelOffsetsAndPressRealtime() {
    // The offsets dialog is shown at start: close it with its Cancel button,
    // the right-most of its bottom row.
    ASSERT_TRUE(run.WaitFor([&] { return OffsetsShown(); })) << run.Output().toStdString();
    int right = kOffsetsLeft + 5, bottom = kOffsetsTop + 5;
    while (Pixel(right, kOffsetsTop + 5) != 0) ++right;
    while (Pixel(kOffsetsLeft + 5, bottom) != 0) ++bottom;
    ASSERT_TRUE(screen.Click(right - 30, bottom - 20));
    ASSERT_TRUE(run.WaitFor([&] { return !OffsetsShown(); })) << "the offsets dialog stayed open";

    // Realtime: the first button of the main window's survey tool bar, under the menu.
    ASSERT_TRUE(screen.Click(38, 36));
    ASSERT_TRUE(run.WaitFor([&] { return LogFile(" Events.log").find("\tRealtime STARTED") != std::string::npos; }))
        << LogFile(" Events.log") << run.Output().toStdString();
  }

  // One sounding with its fix, from the receiver and the sounder to the
  // survey records, the raw logs, the events log and the track on the map.
  void ExpectOneSoundingInTheRecords();

  // Set before the start: the program's locale (empty: the test's own) and
  // the case of the section names of its settings file.
  QString locale;
  bool lowerCaseSections = false;
  QProcessEnvironment extraEnv;  // added to the program's environment

  ProgramRunner run;
  VncClient screen;
  PtyPair gnss, sounder;
  std::vector<uint32_t> pixels_;
  int port_ = 0;
};

TEST_F(SurveyE2E, OneSoundingReachesTheSurveyRecords) {
  StartSurvey();
  if (HasFatalFailure()) return;
  ExpectOneSoundingInTheRecords();
}

// Under the Turkish locale the C library folds "I" to a dotless i: a settings
// file whose section names are in lower case still opens the ports, gives
// the grid and records the sounding, as under any other locale.
TEST_F(SurveyE2E, LowerCaseSectionNamesGiveTheSameSurveyUnderTheTurkishLocale) {
  const char* turkish = "tr_TR.ISO-8859-9";
  const char* was = std::setlocale(LC_CTYPE, nullptr);
  const std::string previous = was ? was : "C";
  const bool installed = std::setlocale(LC_CTYPE, turkish) != nullptr;
  std::setlocale(LC_CTYPE, previous.c_str());
  if (!installed) GTEST_SKIP() << turkish << " is not installed (scripts/test.sh generates it)";
  locale = turkish;
  lowerCaseSections = true;
  StartSurvey();
  if (HasFatalFailure()) return;
  ExpectOneSoundingInTheRecords();
}

void SurveyE2E::ExpectOneSoundingInTheRecords() {
  const std::string gga = "$GPGGA,120000.00,0000.0000,N,00900.0000,E,4,12,0.8,12.5,M,36.1,M,,*5A";
  const std::string hdt = "$HEHDT,274.07,T";
  ASSERT_TRUE(gnss.Send(gga + "\r\n" + hdt + "\r\n"));
  ASSERT_TRUE(run.WaitFor([&] { return LogFile(" QDM_GNSS_V3.log").size() >= gga.size() + hdt.size() + 4; }));
  run.WaitFor([] { return false; }, 1000);  // a few map ticks (200 ms each)
  const std::string dpt = "$SDDPT,12.34,0.5*56";
  ASSERT_TRUE(sounder.Send(dpt + "\r\n"));
  const QString day = QDate::currentDate().toString("yyyy-MM-dd");
  const QString coordinates = Day() + "LOG/" + day + " Coordinates.csv";
  ASSERT_TRUE(run.WaitFor([&] { return ReadFile(coordinates).find("NMEA DPT") != std::string::npos; }))
      << run.Output().toStdString();

  const std::string csv = ReadFile(coordinates);
  const std::regex expected(
      "Date,Lat,Lon,Easting,Northing,Elevation \\(Hi\\),Elevation \\(Lo\\),True Depth \\(Hi\\),True Depth \\(Lo\\),"
      "Raw Depth \\(Hi\\),Raw Depth \\(Lo\\),Message Format,Sound Velocity,Transducer Draft,GPS, RTK Antenna "
      "Height,Manual Tide,RTK Tide\r\n" +
      day.toStdString() +
      " [0-9]{9},0,9,500000\\.00,1000\\.00,-11\\.68,,12\\.68,,12\\.34,,NMEA DPT,1480\\.00,0\\.50,4,"
      "48\\.60,1\\.00,47\\.10\r\n");
  EXPECT_TRUE(std::regex_match(csv, expected)) << csv;
  EXPECT_EQ(ReadFile(Day() + "XYZ/" + day + " Simple XYZ.csv"),
            "Easting,Northing,Elevation\r\n500000.00,1000.00,-11.68\r\n");

  // The raw logs hold the lines as received; the events log the survey's start.
  EXPECT_EQ(LogFile(" QDM_GNSS_V3.log"), gga + "\r\n" + hdt + "\r\n");
  EXPECT_EQ(LogFile(" QDM_SBES_V3.log"), dpt + "\r\n");
  const std::string events = LogFile(" Events.log");
  const size_t connected = events.find("\tConnected to GPS on COM5");
  EXPECT_NE(connected, std::string::npos) << events;
  EXPECT_LT(connected, events.find("\tRealtime STARTED")) << events;
  EXPECT_EQ(events.find("Could not open"), std::string::npos) << events;
  EXPECT_EQ(events.substr(0, 14), "\r\nAuto Event:\t") << events;
  EXPECT_FALSE(run.Output().contains("quarix.prompts")) << run.Output().toStdString();

  // 12 m north on the RTK fix (track distance 10 m): a track line appears in
  // the colour that only the layer "track_fix" is given.
  EXPECT_EQ(TrackPixels(), 0);
  ASSERT_TRUE(gnss.Send("$GPGGA,120001.00,0000.0065,N,00900.0000,E,4,12,0.8,12.5,M,36.1,M,,*58\r\n"));
  EXPECT_TRUE(run.WaitFor([&] { return TrackPixels() > 0; })) << run.Output().toStdString();
}

// A first day: the port sections as the dialog stored them with the boxes
// the surveyor never touched left empty (and a hand-written one without its
// "Data Width"); "NMEA Log" set to True still writes both raw logs.
TEST_F(SurveyE2E, EmptyPortBoxesOfAFirstDayStillWriteTheRawLogs) {
  ASSERT_TRUE(gnss.Ok() && sounder.Ok());
  std::string settings = Settings(gnss.DevicePath(), sounder.DevicePath());
  settings = std::regex_replace(settings, std::regex("\nDelay=10\n"), "\nDelay=\n");
  settings = std::regex_replace(settings, std::regex("\nLog Time=False\n"), "\nLog Time=\n");
  settings = std::regex_replace(settings, std::regex("\nData Width=8\n"), "\n");
  ASSERT_EQ(settings.find("Data Width"), std::string::npos);
  run.WriteSettings(settings);
  ASSERT_TRUE(StartOnScreen()) << run.Output().toStdString();
  CancelOffsetsAndPressRealtime();
  if (HasFatalFailure()) return;

  const std::string gga = "$GPGGA,120000.00,0000.0000,N,00900.0000,E,4,12,0.8,12.5,M,36.1,M,,*5A";
  ASSERT_TRUE(gnss.Send(gga + "\r\n"));
  EXPECT_TRUE(run.WaitFor([&] { return LogFile(" QDM_GNSS_V3.log") == gga + "\r\n"; }))
      << LogFile(" QDM_GNSS_V3.log") << LogFile(" Events.log");
  const std::string dpt = "$SDDPT,12.34,0.5*56";
  ASSERT_TRUE(sounder.Send(dpt + "\r\n"));
  EXPECT_TRUE(run.WaitFor([&] { return LogFile(" QDM_SBES_V3.log") == dpt + "\r\n"; }))
      << LogFile(" QDM_SBES_V3.log") << LogFile(" Events.log");
  EXPECT_EQ(LogFile(" Events.log").find("Could not open"), std::string::npos) << LogFile(" Events.log");
  EXPECT_FALSE(run.Output().contains("quarix.prompts")) << run.Output().toStdString();
}

// Every receiver line is judged by what it is, with a sounder that gives only
// the low-frequency depth: a GGA at midnight is a position, lines that merely
// mention GGA do not judge it, and a GGA that lost its end on the line (cut in
// its altitude, glued to the next sentence) is logged and told but not taken.
// Each sounding is recorded with its position and its low-frequency depth.
TEST_F(SurveyE2E, EveryReceiverLineIsJudgedByWhatItIs) {
  ASSERT_TRUE(gnss.Ok() && sounder.Ok());
  run.WriteSettings(Settings(gnss.DevicePath(), sounder.DevicePath(), "Quarix XDR LO", "%*8s,%*lf,%*8s,%lf"));
  ASSERT_TRUE(StartOnScreen()) << run.Output().toStdString();
  CancelOffsetsAndPressRealtime();
  if (HasFatalFailure()) return;

  const std::string gga = "$GPGGA,000001.00,0000.0000,N,00900.0000,E,4,12,0.8,12.5,M,36.1,M,,*58";
  const std::string cut = "$GPGGA,000002.00,0000.0100,N,00900.0000,E,4,12,0.8,12";  // 18 m north, 36 m lower
  struct Case {
    const char* name;
    std::string receiver;
    const char* sounding;  // the sounder's line: a raw low-frequency depth
    const char* depths;    // its elevation, true depth and raw depth, high and low
  };
  const std::vector<Case> cases = {
      {"a GGA at midnight", "$GPGGA,000000.00,0000.0000,N,00900.0000,E,4,12,0.8,12.5,M,36.1,M,,*59\r\n",
       "$SDXDR,D,7.50,M,XDHI,D,8.25,M,XDLO*56", ",,-7.64,,8.64,,8.25,"},
      {"lines mentioning GGA after a GGA",
       gga + "\r\n$GNTXT,01,01,02,GGA output rate changed*4D\r\n$PUBX,40,GGA,0,1,0,0,0,0*5B\r\n",
       "$SDXDR,D,7.50,M,XDHI,D,9.25,M,XDLO*57", ",,-8.63,,9.63,,9.25,"},
      {"a GGA cut in its altitude, glued to the next sentence", gga + "\r\n" + cut + "$GPHDT,274.07,T*03\r\n",
       "$SDXDR,D,7.50,M,XDHI,D,10.25,M,XDLO*6F", ",,-9.61,,10.61,,10.25,"},
  };
  const QString day = QDate::currentDate().toString("yyyy-MM-dd");
  const QString coordinates = Day() + "LOG/" + day + " Coordinates.csv";
  std::string receiverLog;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    receiverLog += c.receiver;
    if (const size_t at = receiverLog.find(cut + "$"); at != std::string::npos)
      receiverLog.insert(at + cut.size(), "\r\n");  // logged as a line of its own
    ASSERT_TRUE(gnss.Send(c.receiver));
    ASSERT_TRUE(run.WaitFor([&] { return LogFile(" QDM_GNSS_V3.log") == receiverLog; })) << LogFile(" QDM_GNSS_V3.log");
    ASSERT_TRUE(sounder.Send(std::string(c.sounding) + "\r\n"));
    const std::string record = std::string(",0,9,500000.00,1000.00") + c.depths +
                               "Quarix XDR LO,1480.00,0.50,4,48.60,1.00,47.10\r\n";
    EXPECT_TRUE(run.WaitFor([&] { return ReadFile(coordinates).find(record) != std::string::npos; }))
        << record << "\n" << ReadFile(coordinates);
  }
  EXPECT_EQ(ReadFile(Day() + "XYZ/" + day + " Simple XYZ.csv"),
            "Easting,Northing,Elevation\r\n500000.00,1000.00,-7.64\r\n500000.00,1000.00,-8.63\r\n"
            "500000.00,1000.00,-9.61\r\n");
  EXPECT_NE(LogFile(" Events.log").find("\tCOM5: A sentence cut short (its end was lost on the line) was not taken: " +
                                        cut),
            std::string::npos)
      << LogFile(" Events.log");
}

// An NMEA sentence with its checksum.
std::string Sentence(const std::string& body) {
  unsigned sum = 0;
  for (unsigned char c : body) sum ^= c;
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X", sum);
  return "$" + body + tail + "\r\n";
}

// Epoch i of a 5 Hz receiver: a GGA at i x 0.01 minutes of latitude.
std::string Epoch(int i) {
  char body[128];
  std::snprintf(body, sizeof body, "GPGGA,1200%02d.%02d,0000.%04d,N,00900.0000,E,4,12,0.8,12.5,M,36.1,M,,",
                (i / 5) % 60, (i % 5) * 20, i * 100);
  return Sentence(body);
}

// The real program, its receiver sending GGAs that report a fix but leave the
// latitude, longitude or time empty between whole ones: the soundings keep the
// last whole fix. Then the receiver falls silent and delivers the epochs it
// held back in one burst: the next sounding carries the newest of them.
TEST_F(SurveyE2E, FixesWithoutAPositionAndABurstOfHeldBackEpochs) {
  StartSurvey();
  if (HasFatalFailure()) return;
  const QString day = QDate::currentDate().toString("yyyy-MM-dd");
  const QString coordinates = Day() + "LOG/" + day + " Coordinates.csv";
  const auto lastRecord = [&] {
    const QStringList lines = QString::fromStdString(ReadFile(coordinates)).trimmed().split('\n');
    return lines.last().trimmed().split(',');
  };
  const auto soundings = [&] { return QString::fromStdString(ReadFile(coordinates)).count("NMEA DPT"); };
  const auto sound = [&] {
    const int before = soundings();
    return sounder.Send("$SDDPT,12.34,0.5*56\r\n") && run.WaitFor([&] { return soundings() == before + 1; });
  };

  ASSERT_TRUE(gnss.Send(Epoch(1)));
  ASSERT_TRUE(run.WaitFor([&] { return LogFile(" QDM_GNSS_V3.log").find("0000.0100") != std::string::npos; }));
  for (const std::string& line : {Sentence("GPGGA,120000.40,,N,00900.0100,E,4,12,0.8,12.5,M,36.1,M,,"),
                                  Sentence("GPGGA,120000.60,0000.0300,N,,E,4,12,0.8,12.5,M,36.1,M,,"),
                                  Sentence("GPGGA,,0000.0300,N,00900.0100,E,4,12,0.8,12.5,M,36.1,M,,")}) {
    SCOPED_TRACE(line);
    ASSERT_TRUE(gnss.Send(line));
    ASSERT_TRUE(run.WaitFor([&] { return LogFile(" QDM_GNSS_V3.log").find(line) != std::string::npos; }));
    ASSERT_TRUE(sound());
    const QStringList r = lastRecord();
    ASSERT_EQ(r.size(), 18) << r.join(',').toStdString();
    EXPECT_NEAR(r[1].toDouble(), 0.01 / 60, 1e-12) << r.join(',').toStdString();
    EXPECT_EQ(r[2], "9");
    EXPECT_EQ(r[14], "4");
  }

  // Silent for 3 s: the position is no longer current.
  QThread::msleep(3000);
  ASSERT_TRUE(sound());
  EXPECT_EQ(lastRecord()[14], "0");
  std::string burst;
  for (int i = 10; i < 60; ++i) burst += Epoch(i);
  ASSERT_TRUE(gnss.Send(burst));
  // Soundings right behind the burst: each carries no position yet (its port
  // was read before the receiver's) or the newest epoch (one of slack).
  for (int n = 0; n < 5; ++n) {
    ASSERT_TRUE(sound());
    const QStringList r = lastRecord();
    if (r[14] == "0") continue;
    EXPECT_GE(r[1].toDouble(), 0.58 / 60 - 1e-12) << n << ": " << r.join(',').toStdString();
    EXPECT_EQ(r[14], "4");
  }
  ASSERT_TRUE(run.WaitFor([&] { return LogFile(" QDM_GNSS_V3.log").find(Epoch(59)) != std::string::npos; }));
  ASSERT_TRUE(sound());
  EXPECT_NEAR(lastRecord()[1].toDouble(), 0.59 / 60, 1e-12);
}

// The real program, its receiver's NMEA written without leading zeros (a
// converter) while the boat crosses the equator at Greenwich, its clock once
// stepping back two intervals in its steady 5 Hz stream: every sounding carries the
// position the receiver sent last, 0 N 0 E included; a field with minutes of
// 65 drops its sentence, told in the events log.
TEST_F(SurveyE2E, UnpaddedPositionFieldsAcrossTheEquatorAtGreenwich) {
  StartSurvey();
  if (HasFatalFailure()) return;
  const QString day = QDate::currentDate().toString("yyyy-MM-dd");
  const QString coordinates = Day() + "LOG/" + day + " Coordinates.csv";
  const auto soundings = [&] { return QString::fromStdString(ReadFile(coordinates)).count("NMEA DPT"); };
  const struct {
    const char* time;
    const char* fields;
    double latitude, longitude;
  } steps[] = {
      {"120000.00", "0.0120,S,0.0120,W", -0.0002, -0.0002},
      {"120000.20", "0.0060,S,0.0060,W", -0.0001, -0.0001},
      {"120000.40", "0,N,0,E", 0, 0},
      {"120000.00", "0.0060,N,0.0060,E", 0.0001, 0.0001},  // the clock stepped back 0.4 s
      {"120000.20", "12.3674,N,30.1333,E", 12.3674 / 60, 30.1333 / 60},
      {"120000.40", "512.3674,N,30.1333,E", 5 + 12.3674 / 60, 30.1333 / 60},
  };
  std::string log;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.fields);
    const std::string gga = Sentence(std::string("GPGGA,") + step.time + "," + step.fields +
                                     ",4,12,0.8,12.5,M,36.1,M,,");
    log += gga;
    ASSERT_TRUE(gnss.Send(gga));
    ASSERT_TRUE(run.WaitFor([&] { return LogFile(" QDM_GNSS_V3.log") == log; }));
    QThread::msleep(150);  // the receiver's next line comes in its turn, not in a burst
    const int before = soundings();
    ASSERT_TRUE(sounder.Send("$SDDPT,12.34,0.5*56\r\n") && run.WaitFor([&] { return soundings() == before + 1; }));
    const QStringList r = QString::fromStdString(ReadFile(coordinates)).trimmed().split('\n').last().trimmed().split(',');
    ASSERT_EQ(r.size(), 18);
    ASSERT_FALSE(r[1].isEmpty()) << r.join(',').toStdString();
    EXPECT_NEAR(r[1].toDouble(), step.latitude, 1e-12);
    EXPECT_NEAR(r[2].toDouble(), step.longitude, 1e-12);
    EXPECT_EQ(r[14], "4");
  }
  const std::string bad = Sentence("GPGGA,120000.60,4765.0000,N,0.0060,E,4,12,0.8,12.5,M,36.1,M,,");
  ASSERT_TRUE(gnss.Send(bad));
  EXPECT_TRUE(run.WaitFor([&] {
    return LogFile(" Events.log").find("was not taken: " + bad.substr(0, bad.size() - 2)) != std::string::npos;
  })) << LogFile(" Events.log");
}

// The survey folder on a slow medium (a USB stick, an SD card, a busy share:
// every write into it 20 ms longer) under the real program, its receiver
// sending a fix every 100 ms and its sounder a depth every 50 ms: each
// record's position is as old as in the quiet run before, give or take one
// receiver interval, and every sounding is recorded once.
TEST_F(SurveyE2E, OnASlowFolderEachRecordsPositionIsAsOldAsOnAQuietOne) {
  const QString slow = QString::fromStdString(run.Home()) + "slow-medium";
  extraEnv.insert("LD_PRELOAD", QUARIX_SLOW_WRITES);
  extraEnv.insert("SLOW_WRITES_ROOT", QString::fromStdString(run.Home()) + "QVT/");
  extraEnv.insert("SLOW_WRITES_FLAG", slow);
  extraEnv.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":verify_asan_link_order=0");
  StartSurvey();
  if (HasFatalFailure()) return;
  const QString coordinates = Day() + "LOG/" + QDate::currentDate().toString("yyyy-MM-dd") + " Coordinates.csv";
  const auto survey = [&](int first) {
    SurveyFeed feed(gnss, sounder, first);
    feed.Start(3000);
    feed.Join();
    EXPECT_TRUE(run.WaitFor([&] { return feed.PositionAges(ReadFile(coordinates)).records >= feed.Soundings(); }));
    const SurveyFeed::Ages ages = feed.PositionAges(ReadFile(coordinates));
    EXPECT_EQ(ages.records, feed.Soundings()) << "a sounding was lost or doubled";
    return ages;
  };
  const SurveyFeed::Ages quiet = survey(0);
  ASSERT_GE(quiet.ms.size(), 50u);
  ASSERT_TRUE(QFile(slow).open(QIODevice::WriteOnly));
  const SurveyFeed::Ages slowed = survey(10000);
  QFile::remove(slow);
  EXPECT_EQ(slowed.NotAsQuiet(quiet, 100), "");
  std::printf("slow folder: position age %.0f..%.0f ms (quiet %.0f..%.0f ms)\n", slowed.Min(), slowed.Max(),
              quiet.Min(), quiet.Max());
}

// The lines of a real log (file in tests/data) whose address ends in the type.
std::vector<std::string> LogSentences(const std::string& file, const std::string& type) {
  std::vector<std::string> out;
  const QStringList lines = QString::fromStdString(ReadFile(QString::fromStdString(TestData(file)))).split('\n');
  for (QString line : lines) {
    line = line.trimmed();
    if (line.startsWith('$') && line.section(',', 0, 0).endsWith(QString::fromStdString(type)))
      out.push_back(line.toStdString());
  }
  return out;
}

// The sentence with the given fields emptied and its checksum made anew.
std::string Emptied(const std::string& sentence, std::initializer_list<int> fields) {
  QStringList f = QString::fromStdString(sentence.substr(1, sentence.find('*') - 1)).split(',');
  for (int i : fields) f[i].clear();
  return Sentence(f.join(',').toStdString());
}

// A real sounder's depths (SignalK's plaka.log, Apache-2.0) through the real
// program with the DBT type's own format: sent as a sounder that measures in
// metres only sends them, with an empty feet field, every one is recorded.
// Then the sounder gives its depth in feet only and the receiver (gpsd's
// saab-r4.log, BSD-2-Clause) sends RMC but no GGA: the survey looks alive,
// and the events log tells each once, with the first line that gave nothing.
TEST_F(SurveyE2E, EmptyFieldsAreReadAndLinesThatGiveNothingAreTold) {
  ASSERT_TRUE(gnss.Ok() && sounder.Ok());
  run.WriteSettings(Settings(gnss.DevicePath(), sounder.DevicePath(), "NMEA DBT", "%*6s,%*lf,%*1s,%lf"));
  ASSERT_TRUE(StartOnScreen()) << run.Output().toStdString();
  CancelOffsetsAndPressRealtime();
  if (HasFatalFailure()) return;

  const std::vector<std::string> dbt = LogSentences("plaka-first1500.log", "DBT");
  const std::vector<std::string> rmc = LogSentences("saab-r4.log", "RMC");
  ASSERT_GE(dbt.size(), 60u);
  ASSERT_GE(rmc.size(), 40u);
  const QString coordinates = Day() + "LOG/" + QDate::currentDate().toString("yyyy-MM-dd") + " Coordinates.csv";
  const auto records = [&] { return QString::fromStdString(ReadFile(coordinates)).count("NMEA DBT"); };
  std::string metresOnly;
  for (int i = 0; i < 30; ++i) metresOnly += Emptied(dbt[i], {1});
  ASSERT_TRUE(sounder.Send(metresOnly));
  ASSERT_TRUE(run.WaitFor([&] { return records() == 30; })) << ReadFile(coordinates);
  const QStringList lines = QString::fromStdString(ReadFile(coordinates)).trimmed().split('\n');
  for (int i = 0; i < 30; ++i) {
    const QStringList r = lines[i + 1].trimmed().split(',');
    ASSERT_EQ(r.size(), 18);
    EXPECT_DOUBLE_EQ(r[9].toDouble(), QString::fromStdString(dbt[i]).section(',', 3, 3).toDouble()) << dbt[i];
  }

  // 6 s of lines that give nothing, 10 of each a second.
  const std::string firstFeetOnly = Emptied(dbt[30], {3, 5});
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(sounder.Send(Emptied(dbt[30 + i % 30], {3, 5})));
    ASSERT_TRUE(gnss.Send(rmc[i % rmc.size()] + "\r\n"));
    QThread::msleep(100);
  }
  const auto told = [&](const std::string& text) {
    const std::string events = LogFile(" Events.log");
    size_t n = 0;
    for (size_t p = events.find("\t" + text); p != std::string::npos; p = events.find("\t" + text, p + 1)) ++n;
    return n;
  };
  const std::string noDepth = "The echo sounder's lines arrive but give no depth by the type NMEA DBT and the format "
                              "\"%*6s,%*lf,%*1s,%lf\": " + firstFeetOnly.substr(0, firstFeetOnly.size() - 2);
  const std::string noPosition = "The GPS lines arrive but give no position (no GGA with a fix): " + rmc[0];
  ASSERT_TRUE(run.WaitFor([&] { return told(noDepth) == 1 && told(noPosition) == 1; })) << LogFile(" Events.log");
  EXPECT_EQ(records(), 30);
  EXPECT_EQ(told("The echo sounder's lines give depths again."), 0u);
}

// A receiver and a sounder that end their lines with a carriage return alone:
// each line is taken when it arrives, so the sounding that the sounder sends
// before it pauses is recorded at once, with the position and fix of the last
// whole GGA; a GGA the receiver cut short after it judges nothing. The raw
// logs keep one line per line received.
TEST_F(SurveyE2E, LinesEndedByACarriageReturnAloneAreTakenWhenTheyArrive) {
  StartSurvey();
  if (HasFatalFailure()) return;

  const std::string gga = "$GPGGA,120000.00,0000.0000,N,00900.0000,E,4,12,0.8,12.5,M,36.1,M,,*5A";
  const std::string cut = "$GPGGA,120000.20,0000.0";
  ASSERT_TRUE(gnss.Send(gga + "\r" + cut + "\r"));
  ASSERT_TRUE(run.WaitFor([&] { return LogFile(" QDM_GNSS_V3.log") == gga + "\r\n" + cut + "\r\n"; }))
      << LogFile(" QDM_GNSS_V3.log");
  const std::string dpt = "$SDDPT,12.34,0.5*56";
  ASSERT_TRUE(sounder.Send(dpt + "\r"));
  const QString day = QDate::currentDate().toString("yyyy-MM-dd");
  const QString coordinates = Day() + "LOG/" + day + " Coordinates.csv";
  const std::string record =
      ",0,9,500000.00,1000.00,-11.68,,12.68,,12.34,,NMEA DPT,1480.00,0.50,4,48.60,1.00,47.10\r\n";
  EXPECT_TRUE(run.WaitFor([&] { return ReadFile(coordinates).find(record) != std::string::npos; }))
      << ReadFile(coordinates) << run.Output().toStdString();
  EXPECT_EQ(LogFile(" QDM_SBES_V3.log"), dpt + "\r\n");
}

// A logout or a service stop sends SIGTERM: the program closes as File > Exit
// does, saving the drawing, the placements and the map settings.
TEST_F(SurveyE2E, SigtermDuringASurveyClosesAsFileExitDoes) {
  StartSurvey();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(gnss.Send("$GPGGA,120000.00,0000.0000,N,00900.0000,E,4,12,0.8,12.5,M,36.1,M,,*5A\r\n"));
  const QString coordinates = Day() + "LOG/" + QDate::currentDate().toString("yyyy-MM-dd") + " Coordinates.csv";
  ASSERT_TRUE(sounder.Send("$SDDPT,12.34,0.5*56\r\n"));
  ASSERT_TRUE(run.WaitFor([&] { return ReadFile(coordinates).find("NMEA DPT") != std::string::npos; }));

  run.Process().terminate();
  ASSERT_TRUE(run.Process().waitForFinished(15000));
  EXPECT_EQ(run.Process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(run.Process().exitCode(), 0) << run.Output().toStdString();

  const std::string events = LogFile(" Events.log");
  const std::regex saved("Auto-saved: ([^\\r\\n]+\\.qvt)");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(events, m, saved)) << events << run.Output().toStdString();
  const std::string drawing = m[1];
  EXPECT_FALSE(ReadFile(QString::fromStdString(drawing)).empty()) << drawing;
  const std::string ini = ReadFile(QString::fromStdString(run.SettingsFile()));
  EXPECT_NE(ini.find("Last File Saved    =" + drawing), std::string::npos) << ini;
  EXPECT_NE(ini.find("PlanWorldLeft="), std::string::npos) << ini;
  EXPECT_NE(ini.find("[Offsets]"), std::string::npos) << ini;
}

// The receiver's USB adapter pulled out during a survey (its pseudo-terminal
// closed under the port): the disconnection is told in the events log, and
// the soundings after it carry fix quality 0.
TEST_F(SurveyE2E, AnUnpluggedReceiverIsToldAndLaterSoundingsCarryNoFix) {
  PtyPair receiver;
  ASSERT_TRUE(receiver.Ok());
  StartSurvey(receiver.DevicePath());
  if (HasFatalFailure()) return;

  const QString day = QDate::currentDate().toString("yyyy-MM-dd");
  const QString coordinates = Day() + "LOG/" + day + " Coordinates.csv";
  auto lastRecord = [&] {
    const std::string csv = ReadFile(coordinates);
    const size_t end = csv.rfind("\r\n");
    const size_t begin = end == std::string::npos || end == 0 ? std::string::npos : csv.rfind("\r\n", end - 1);
    return begin == std::string::npos ? std::string() : csv.substr(begin + 2, end - begin - 2);
  };
  auto fixOf = [](const std::string& record) {  // the 15th column
    size_t p = 0;
    for (int i = 0; i < 14 && p != std::string::npos; ++i) p = record.find(',', p + 1);
    return p == std::string::npos ? std::string() : record.substr(p + 1, record.find(',', p + 1) - p - 1);
  };

  ASSERT_TRUE(receiver.Send("$GPGGA,120000.00,0000.0000,N,00900.0000,E,4,12,0.8,12.5,M,36.1,M,,*5A\r\n"));
  ASSERT_TRUE(run.WaitFor([&] { return !LogFile(" QDM_GNSS_V3.log").empty(); }));
  ASSERT_TRUE(sounder.Send("$SDDPT,12.34,0.5*56\r\n"));
  ASSERT_TRUE(run.WaitFor([&] { return lastRecord().find("12.34") != std::string::npos; }))
      << run.Output().toStdString();
  EXPECT_EQ(fixOf(lastRecord()), "4") << lastRecord();

  receiver.Unplug();
  ASSERT_TRUE(run.WaitFor([&] { return LogFile(" Events.log").find("\tDisconnected from GPS on COM5") != std::string::npos; },
                          5000))
      << LogFile(" Events.log");

  ASSERT_TRUE(sounder.Send("$SDDPT,13.50,0.5*55\r\n"));
  ASSERT_TRUE(run.WaitFor([&] { return lastRecord().find("13.5") != std::string::npos; }))
      << run.Output().toStdString();
  EXPECT_EQ(fixOf(lastRecord()), "0") << lastRecord();
}

// A cable blip under both devices during a survey: each pseudo-terminal is
// closed (the device gone) and another one appears under the same name (the
// device back). Both losses and both returns are told in the events log, and
// soundings with their positions are recorded again without Stop/Realtime.
TEST_F(SurveyE2E, UnpluggedDevicesAreOpenedAgainWhenTheyComeBack) {
  const std::string receiverLink = run.Home() + "receiver", sounderLink = run.Home() + "sounder";
  auto plugIn = [](const std::string& link, const PtyPair& device) {
    std::filesystem::remove(link);
    std::filesystem::create_symlink(device.DevicePath(), link);
  };
  auto receiver = std::make_unique<PtyPair>(), echo = std::make_unique<PtyPair>();
  ASSERT_TRUE(receiver->Ok() && echo->Ok());
  plugIn(receiverLink, *receiver);
  plugIn(sounderLink, *echo);
  run.WriteSettings(Settings(receiverLink, sounderLink));
  ASSERT_TRUE(StartOnScreen()) << run.Output().toStdString();
  CancelOffsetsAndPressRealtime();
  if (HasFatalFailure()) return;

  const QString coordinates =
      Day() + "LOG/" + QDate::currentDate().toString("yyyy-MM-dd") + " Coordinates.csv";
  auto recorded = [&](const std::string& fields) {
    return run.WaitFor([&] { return ReadFile(coordinates).find(fields) != std::string::npos; });
  };
  auto told = [&](const std::string& text, size_t times) {
    return run.WaitFor([&] {
      const std::string events = LogFile(" Events.log");
      size_t n = 0;
      for (size_t p = events.find("\t" + text); p != std::string::npos; p = events.find("\t" + text, p + 1)) ++n;
      return n >= times;
    });
  };
  ASSERT_TRUE(told("Connected to NMEA Sensor on COM6", 1)) << LogFile(" Events.log");
  ASSERT_TRUE(receiver->Send("$GPGGA,120000.00,0000.0000,N,00900.0000,E,4,12,0.8,12.5,M,36.1,M,,*5A\r\n"));
  ASSERT_TRUE(run.WaitFor([&] { return !LogFile(" QDM_GNSS_V3.log").empty(); }));
  ASSERT_TRUE(echo->Send("$SDDPT,12.34,0.5*56\r\n"));
  ASSERT_TRUE(recorded(",0,9,500000.00,1000.00,-11.68,")) << ReadFile(coordinates);

  receiver.reset();
  echo.reset();
  EXPECT_TRUE(told("Disconnected from GPS on COM5", 1)) << LogFile(" Events.log");
  EXPECT_TRUE(told("Disconnected from NMEA Sensor on COM6", 1)) << LogFile(" Events.log");

  receiver = std::make_unique<PtyPair>();
  echo = std::make_unique<PtyPair>();
  ASSERT_TRUE(receiver->Ok() && echo->Ok());
  plugIn(receiverLink, *receiver);
  plugIn(sounderLink, *echo);
  ASSERT_TRUE(told("Connected to GPS on COM5", 2)) << LogFile(" Events.log");
  ASSERT_TRUE(told("Connected to NMEA Sensor on COM6", 2)) << LogFile(" Events.log");

  // 0.01' north: 18.42 m on the grid.
  ASSERT_TRUE(receiver->Send("$GPGGA,120010.00,0000.0100,N,00900.0000,E,4,12,0.8,12.5,M,36.1,M,,*5A\r\n"));
  ASSERT_TRUE(run.WaitFor([&] { return LogFile(" QDM_GNSS_V3.log").find("120010.00") != std::string::npos; }));
  ASSERT_TRUE(echo->Send("$SDDPT,13.50,0.5*55\r\n"));
  EXPECT_TRUE(recorded(",500000.00,1018.42,-12.82,")) << ReadFile(coordinates);
  const std::string events = LogFile(" Events.log");
  EXPECT_EQ(events.find("Realtime STOPPED"), std::string::npos) << events;
}

// The offsets dialog's Realtime saves the drawing, then starts the survey. On
// a folder taking 200 ms for every write (a slow share) and with a drawing of
// some MB, the survey starts at once and records its soundings while the
// save goes on beside the window, and the drawing is then saved whole, with
// nothing left beside it.
TEST_F(SurveyE2E, TheSaveAtRealtimeOnASlowFolderHoldsNeitherTheWindowNorTheSurvey) {
  const QString slow = QString::fromStdString(run.Home()) + "slow-medium";
  extraEnv.insert("LD_PRELOAD", QUARIX_SLOW_WRITES);
  extraEnv.insert("SLOW_WRITES_ROOT", QString::fromStdString(run.Home()) + "QVT/");
  extraEnv.insert("SLOW_WRITES_FLAG", slow);
  extraEnv.insert("SLOW_WRITES_MS", "200");
  extraEnv.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":verify_asan_link_order=0");
  // The last drawing, reloaded at start: soundings whose coordinates pack
  // poorly, as plain text.
  const std::string last = run.Home() + "soundings.qvt";
  WriteScatteredSoundings(last, 400000);
  ASSERT_TRUE(gnss.Ok() && sounder.Ok());
  run.WriteSettings(Settings(gnss.DevicePath(), sounder.DevicePath()) + "[FILE]\nLast File Saved=" + last + "\n");
  ASSERT_TRUE(StartOnScreen()) << run.Output().toStdString();
  ASSERT_TRUE(run.WaitFor([&] { return OffsetsShown(); }, 60000)) << run.Output().toStdString();
  int right = kOffsetsLeft + 5, bottom = kOffsetsTop + 5;
  while (Pixel(right, kOffsetsTop + 5) != 0) ++right;
  while (Pixel(kOffsetsLeft + 5, bottom) != 0) ++bottom;
  ASSERT_TRUE(QFile(slow).open(QIODevice::WriteOnly));

  // Realtime: the button left of Cancel at the dialog's bottom right.
  QElapsedTimer pressed;
  pressed.start();
  ASSERT_TRUE(screen.Click(right - 137, bottom - 20));
  ASSERT_TRUE(run.WaitFor([&] { return LogFile(" Events.log").find("\tRealtime STARTED") != std::string::npos; },
                          60000))
      << LogFile(" Events.log") << run.Output().toStdString();
  const qint64 started = pressed.elapsed();
  const QString coordinates = Day() + "LOG/" + QDate::currentDate().toString("yyyy-MM-dd") + " Coordinates.csv";
  ASSERT_TRUE(sounder.Send("$SDDPT,12.34,0.5*56\r\n"));
  EXPECT_TRUE(run.WaitFor([&] { return ReadFile(coordinates).find("NMEA DPT") != std::string::npos; }))
      << ReadFile(coordinates);
  const qint64 recorded = pressed.elapsed();
  ASSERT_EQ(LogFile(" Events.log").find("Auto-saved"), std::string::npos)
      << "the save had ended before the sounding was recorded: nothing tested";
  EXPECT_LT(started, 5000);

  ASSERT_TRUE(run.WaitFor([&] { return LogFile(" Events.log").find("Auto-saved") != std::string::npos; }, 300000))
      << LogFile(" Events.log") << run.Output().toStdString();
  const qint64 saved = pressed.elapsed();
  QFile::remove(slow);
  const std::string events = LogFile(" Events.log");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(events, m, std::regex("Auto-saved: ([^\\r\\n]+\\.qvt)"))) << events;
  const std::string drawing = m[1];
  EXPECT_EQ(ReadFile(QString::fromStdString(drawing)).substr(0, 4), "QVT1");
  EXPECT_EQ(QDir(Day() + "QVT").entryList(QDir::Files),
            QStringList{QString::fromStdString(drawing.substr(drawing.rfind('/') + 1))});
  std::printf("Realtime with a save on a slow folder: survey started after %lld ms, a sounding recorded after %lld "
              "ms, the drawing saved after %lld ms\n",
              static_cast<long long>(started), static_cast<long long>(recorded), static_cast<long long>(saved));
}

// The receiver's and the sounder's adapters plugged in only after Realtime
// was pressed (their names in the port map point at nothing yet): both are
// told missing, the survey starts, and a few seconds after the devices
// appear both are taken, told, and soundings with their positions recorded,
// without Stop and Realtime.
TEST_F(SurveyE2E, DevicesMissingAtTheStartAreTakenWhenTheyAppear) {
  const std::string receiverLink = run.Home() + "receiver", sounderLink = run.Home() + "sounder";
  run.WriteSettings(Settings(receiverLink, sounderLink));
  ASSERT_TRUE(StartOnScreen()) << run.Output().toStdString();
  CancelOffsetsAndPressRealtime();
  if (HasFatalFailure()) return;
  std::string events = LogFile(" Events.log");
  EXPECT_NE(events.find("\tCould not open GPS port COM5 - it is opened as soon as the device is there"),
            std::string::npos) << events;
  EXPECT_NE(events.find("\tCould not open sensor port COM6 - it is opened as soon as the device is there"),
            std::string::npos) << events;

  PtyPair receiver, echo;
  ASSERT_TRUE(receiver.Ok() && echo.Ok());
  std::filesystem::create_symlink(receiver.DevicePath(), receiverLink);
  std::filesystem::create_symlink(echo.DevicePath(), sounderLink);
  // Taken within a few seconds of appearing.
  auto told = [&](const std::string& text) {
    return run.WaitFor([&] { return LogFile(" Events.log").find("\t" + text) != std::string::npos; }, 8000);
  };
  ASSERT_TRUE(told("Connected to GPS on COM5")) << LogFile(" Events.log");
  ASSERT_TRUE(told("Connected to NMEA Sensor on COM6")) << LogFile(" Events.log");

  const QString coordinates =
      Day() + "LOG/" + QDate::currentDate().toString("yyyy-MM-dd") + " Coordinates.csv";
  ASSERT_TRUE(receiver.Send("$GPGGA,120000.00,0000.0000,N,00900.0000,E,4,12,0.8,12.5,M,36.1,M,,*5A\r\n"));
  ASSERT_TRUE(run.WaitFor([&] { return !LogFile(" QDM_GNSS_V3.log").empty(); }));
  ASSERT_TRUE(echo.Send("$SDDPT,12.34,0.5*56\r\n"));
  ASSERT_TRUE(run.WaitFor([&] { return ReadFile(coordinates).find(",0,9,500000.00,1000.00,-11.68,") != std::string::npos; }))
      << ReadFile(coordinates) << LogFile(" Events.log");
  events = LogFile(" Events.log");
  EXPECT_LT(events.find("\tRealtime STARTED"), events.find("\tConnected to GPS on COM5")) << events;
  EXPECT_EQ(events.find("Realtime STOPPED"), std::string::npos) << events;
}

}  // namespace
