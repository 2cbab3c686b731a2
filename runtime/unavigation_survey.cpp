// The survey road of the main window: the GNSS receiver's line, position,
// speed and device events, the echo sounder's line, and the map timer's
// navigation loop. The decisions live in the logic units (gnssintake,
// depthintake, surveyrecord, navloop); these handlers read the windows,
// call them and show what they return.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <string>
#include <vector>

#include "app/color.h"
#include "app/themes.h"
#include "app/displaysettings.h"
#include "app/formats.h"
#include "app/helpers.h"
#include "app/settingsfile.h"
#include "app/stacking.h"
#include "canvas/QuarixCanvas.h"
#include "settings/UGPS.h"
#include "settings/unavset.h"
#include "ntrip/uNTRIPSettings.h"
#include "planning/UShape.h"
#include "planning/USoundVelocity.h"
#include "platform/clock.h"
#include "runtime/Bathymetry.h"
#include "runtime/Latency.h"
#include "devices/QuarixSerialGPS.h"
#include "devices/nmea.h"
#include "runtime/RealtimeData.h"
#include "runtime/UMsg.h"
#include "runtime/depthintake.h"
#include "runtime/editvalue.h"
#include "runtime/fixedlayers.h"
#include "runtime/geodesylog.h"
#include "runtime/gnssintake.h"
#include "runtime/gridconversion.h"
#include "runtime/lineyield.h"
#include "runtime/navloop.h"
#include "runtime/statuspanels.h"
#include "runtime/uCanvas.h"
#include "runtime/uJoystick.h"
#include "runtime/unavigation.h"

GeoPosition GNSSPosition;
Measured<double> GyroHeading;
Measured<double> SpeedKnots;
Measured<gnss::RtkValues> RTKValues;
double OffsetAValue = 0;
double SVValue = 0;
double OffsetCValue = 0;
double TideHtValue = 0;
int ShownFixQuality = 0;
double TrueDepthHi = 0;
double TrueDepthLo = 0;
Measured<double> SoundingDepth;
bool NewDepthAvailable = false;
double DepthAlarmValue = 0;
double GridEasting = 0;
double GridNorthing = 0;
bool GridPositionFailed = false;
double GridConvergence = 1e-9;
double GridHeading = 1e-9;
bool GridHeadingKnown = false;

// What the survey road keeps between lines and ticks of one main window.
struct TFNav::SurveyRoad {
  gnss::OffsetsCopy offsets;
  survey::DepthIntake depth;
  navloop::VesselGeometryEdits vesselEdits;
  navloop::VesselGeometry vessel;
  navloop::TrackSettingEdits trackEdits;
  navloop::TrackGate track;
  navloop::LatencyStats latency;
  OnceReporter reporter;
  // The geodetic parameters of the run and its last conversion.
  gridconv::GridConverter grid;
  // A run without grid positions has been told so (once per survey start).
  bool noGridTold = false;
  // When the receiver last gave a position.
  gnss::PositionAge positionAge;
  // The receiver's epoch order, as the receiver component keeps it: an
  // epoch delivered late judges and dates nothing.
  nmea::EpochOrder epochs;
  // Whether the receiver's lines give positions, and gyro headings while the
  // gyro is in use.
  survey::LineYield positionYield;
  survey::LineYield headingYield;

  // The receiver's offsets copy and the depth intake read the same OffsetA.
  // What the records' writer tells arrives later, on the window's thread.
  SurveyRoad() {
    depth.ShareDraft(offsets.OffsetA());
    depth.LateReports = [](const std::string& text) {
      if (FNav) FNav->SurveyReport(text);
    };
  }
};

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QLineEdit* e) { return e ? e->text().toStdString() : std::string(); }
bool Checked(const QCheckBox* c) { return c && c->isChecked(); }

// The tick at which the line now handed on arrived at its port; a line
// handed on by other means arrived now.
uint32_t ArrivalTick(const TQuarixSerialGPS* device) {
  return device && device->HandingOnLine ? device->LineTick : platform::TickCount();
}

// State colours come with a text colour that reads on them.
void SetWindowColour(QWidget* w, TColor c) { SetStateColour(w, ToQColor(c)); }
void SetMemoColour(QPlainTextEdit* m, TColor c) { SetStateBaseColour(m, ToQColor(c)); }

// The receiver gave the position the survey holds: the last GGA carried one
// and no idle report has taken it since.
bool PositionGiven() { return navloop::PositionUsable(NoValidPosition, GNSSPosition); }

// A device's port opened at the survey's start is noted in the message window
// and the events log; one found again after it was lost is told as loudly as
// the loss was.
void TellPortOpened(TFNav& nav, const TQuarixSerialGPS* device, const std::string& text) {
  if (device && device->Reopening) {
    nav.SurveyReport(text);
    return;
  }
  if (FMsg) FMsg->AddLine(Q(text));
  LogEvent(text);
}

// Latitude, longitude and fix do not depend on the grid: a position that
// gets no grid position is still recorded and shown, without Easting and
// Northing. The surveyor hears why once per survey start.
void TellNoGridPosition(TFNav& nav, TFNav::SurveyRoad& road, const std::string& why) {
  if (road.noGridTold) return;
  road.noGridTold = true;
  nav.SurveyReport(gridconv::NoGridPositionText(why));
}

// The offsets the survey corrects with: those of the last accepted Realtime
// press of the offsets dialog (or stored at start), never edits in progress.
void TakeAcceptedOffsets(TFNav& nav, TFNav::SurveyRoad& road) {
  if (!Offsets) return;
  const offsets::Entries& e = Offsets->AcceptedEntries();
  // With the sound-velocity profile in use the depth takes no single SV.
  const bool svNeeded = !(fSVP && Checked(fSVP->cUseSVP));
  for (const std::string& r : road.offsets.Take({e.offsetA, e.sv, e.offsetC, e.tideHt}, OffsetAValue, SVValue,
                                                OffsetCValue, TideHtValue, svNeeded))
    nav.SurveyReport(r);
}

}  // namespace

int TFNav::ReceiverFixQuality() const {
  return PositionGiven() && ZGPS1 ? ZGPS1->GetFixQuality() : 0;
}

// The realtime window's GNSS labels and the map's status box.
// Each shows what is current now: the fix only while its position is (a
// silent receiver's last fix is none, as the soundings record it), the RTK
// values only with an RTK fixed position they were measured with, the speed
// only while the receiver gives one, the depth only while the sounder does.
void TFNav::ShowReceiverStatus(uint32_t now) {
  const GeoPosition current = CurrentPosition(now);
  const int quality = current.FixQuality;
  // The count of satellites ages with the GGA that gave it.
  const Measured<int> satellites =
      ZGPS1 ? SurveyState().positionAge.CurrentOf(ZGPS1->GetSatellites(), now) : Measured<int>();
  const Measured<gnss::RtkValues> rtk = gnss::RtkForPosition(RTKValues, current);
  const navloop::RealtimeLabels labels =
      navloop::RealtimeLabelTexts(quality, rtk, Offsets && Offsets->isVisible(), satellites);
  const std::string speed = gnss::SpeedText(CurrentSpeed(now));
  if (fRealtime) {
    fRealtime->Fixed->setText(Q(labels.fixed));
    fRealtime->LAntennaH->setText(Q(labels.antennaHeight));
    fRealtime->LTideHt->setText(Q(labels.tide));
    fRealtime->SatelliteLabel->setText(Q(labels.satellites));
    fRealtime->Speed->setText(Q(speed));
  }

  GGAFixQuality = quality;
  const std::string status = navloop::StatusText(quality, speed, satellites, labels.antennaHeight, labels.tide);
  const bool sensorEnabled = FGPS && Checked(FGPS->SensorEnabled);
  GGAOverlayText =
      navloop::OverlayText(status, sensorEnabled, SounderWatch.CurrentDepth(SoundingDepth, now), NoValidPosition);
}

// Every restart of the navigation loop anchors the track afresh on its next
// usable position, so a pause (idle receiver, a drawing) never draws a jump.
void TFNav::StartMapTimer() {
  tMap->start();
  SurveyState().track.Restart();
}

devicesettings::GeodeticTexts TFNav::GeodesyInSettings() const {
  return FGPS ? FGPS->CurrentSettings().geodetic : StoredGeodesy(IniFile());
}

// Parameters that can give no grid position at all are told at once.
void TFNav::LoadGridParameters(const devicesettings::GeodeticTexts& g) {
  SurveyRoad& road = SurveyState();
  road.grid.Load(gridconv::ParametersFrom(g));
  road.noGridTold = false;
  DatumParams = road.grid.Parameters().datumParams;
  if (!road.grid.Parameters().unusable.empty()) TellNoGridPosition(*this, road, road.grid.Parameters().unusable);
}

// A conversion before any survey start takes the settings as they stand.
gridconv::GridConverter& TFNav::GridParameters() {
  SurveyRoad& road = SurveyState();
  if (!road.grid.Loaded()) LoadGridParameters(GeodesyInSettings());
  return road.grid;
}

void TFNav::SurveyStarts() {
  SurveyRoad& road = SurveyState();
  ReceiverStopped();
  SoundingDepth = {};
  road.positionYield.Restart();
  road.headingYield.Restart();
  road.depth.Restart();
  TakeAcceptedOffsets(*this, road);
}

// A receiver that went silent or away, or a new start, leaves no position and
// no gyro heading that could be taken for current.
void TFNav::ReceiverStopped() {
  SurveyState().positionAge.Forget();
  SurveyState().epochs.Reset();
  GyroHeading = {};
  SpeedKnots = {};
  RTKValues = {};
}

// The position ages by when it was measured (the arrival of the GGA that
// gave it or repeated it).
GeoPosition TFNav::CurrentPosition(uint32_t now) {
  const gnss::PositionAge& age = SurveyState().positionAge;
  if (ReceiverFixQuality() > 0 && age.Stamped() && age.Current(GNSSPosition.MeasuredAt, now)) return GNSSPosition;
  return GeoPosition();
}

Measured<double> TFNav::CurrentHeading(uint32_t now) { return SurveyState().positionAge.CurrentOf(GyroHeading, now); }

Measured<double> TFNav::CurrentSpeed(uint32_t now) { return SurveyState().positionAge.CurrentOf(SpeedKnots, now); }

void TFNav::NoteClockZone(const QDateTime& t, bool start) {
  if (start) ClockZone.Reset();
  if (!ClockZone.Changed(t)) return;
  const std::string zone = platform::UtcOffsetText(t);
  const std::string utc = t.toUTC().toString("yyyy-MM-dd HH:mm:ss").toStdString();
  if (start)
    LogEvent("Local time of this PC: " + zone + " (" + utc +
             " UTC); the survey records, event marks, raw logs and file names are dated in this local time.");
  else
    LogEvent("The PC's local time changed from " + ClockZoneText + " to " + zone + " (noticed at " + utc +
             " UTC); the survey records, event marks, raw logs and file names are dated in " + zone + " from now on.");
  ClockZoneText = zone;
}

TFNav::SurveyRoad& TFNav::SurveyState() {
  if (!Road) Road = std::make_shared<SurveyRoad>();
  return *Road;
}

void TFNav::SurveyReport(const std::string& Text) {
  if (FMsg) {
    ShowWithoutFocus(FMsg);
    FMsg->AddLine(Q(Text));
  }
  LogEvent(Text);
}

// ---------------------------------------------------------------------------
// GNSS receiver

void TFNav::ZGPS1NewCommand(QObject* Sender, const std::string& Line) {
  SurveyRoad& road = SurveyState();

  // The first line after the start (or after an idle stop) starts the map;
  // the track is anchored afresh on its next usable position.
  // A shape being drawn on the map keeps the map paused (the map would pan
  // under the user's clicks); the end of the drawing starts it again.
  const bool drawing = fcad && fcad->HasFirstPoint;
  if (!tMap->isActive() && GNSSOpenTick && !drawing) {
    StartMapTimer();
    if (fRealtime) SetWindowColour(fRealtime->GPSGroupBox, clLime);
    if (FGPS) SetMemoColour(FGPS->MemoGPS, clWhite);
  }

  if (FGPS && FGPS->isVisible() && EchoToMonitor && FGPS->MemoGPS)
    FGPS->MemoGPS->appendPlainText(QString::fromLatin1(Line.data(), static_cast<qsizetype>(Line.size())));

  const uint32_t now = ArrivalTick(ZGPS1);
  bool gaveHeading = false;
  gnss::TakeHDT(Line, now, GyroHeading, &gaveHeading);
  gnss::TakeRMCSpeed(Line, now, SpeedKnots);
  gnss::TakeVTGSpeed(Line, now, SpeedKnots);

  TakeAcceptedOffsets(*this, road);

  // Every whole GGA with a time and a fix quality dates the receiver's
  // position, also when the position repeats the last one; a GGA that is not
  // whole (cut short, or a fix without its time or position) neither dates
  // nor judges it, so the last whole fix stays current; nor does an epoch
  // delivered late, which the component does not decode either. The
  // position is dated by when its line arrived, not when it is handled here.
  bool gavePosition = false;
  int ggaQuality = 0;
  if (road.epochs.Take(Line, now) && gnss::TakeGGA(Line, OffsetCValue, now, NoValidPosition, RTKValues, &ggaQuality) &&
      !NoValidPosition) {
    uint32_t epoch = 0;
    if (nmea::GGATimeOfDay(Line, epoch))
      road.positionAge.Stamp(now, epoch);
    else
      road.positionAge.Stamp(now);
    // A place that repeats raises no position event: it is measured anew all the same.
    if (GNSSPosition.Known) GNSSPosition.MeasuredAt = now;
    gavePosition = ggaQuality > 0;
  }
  // Lines that arrive but give no position (no GGA, or none with a fix), or
  // no heading while the gyro is in use (no HDT), are told.
  const auto tell = [&](survey::LineYield& yield, bool gave, const char* what, const char* missing) {
    switch (yield.Line(Line, gave, now)) {
      case survey::LineYield::Tell::GivesNothing:
        SurveyReport(std::string("The GPS lines arrive but give no ") + what + " (" + missing +
                     "): " + yield.FirstLine());
        break;
      case survey::LineYield::Tell::GivesAgain:
        SurveyReport(std::string("The GPS lines give ") + what + "s again.");
        break;
      case survey::LineYield::Tell::None: break;
    }
  };
  tell(road.positionYield, gavePosition, "position", "no GGA with a fix");
  if (FGPS && Checked(FGPS->GyroEnabled)) tell(road.headingYield, gaveHeading, "gyro heading", "no HDT with a heading");

  const int quality = ZGPS1 ? ZGPS1->GetFixQuality() : 0;
  if (quality != ShownFixQuality) {
    if (fRealtime) SetWindowColour(fRealtime->GPSGroupBox, gnss::FixQualityColor(quality));
    ShownFixQuality = quality;
  }
}

void TFNav::ZGPS1Position3DChange(QObject* Sender, const GeoPosition& Position) { GNSSPosition = Position; }

void TFNav::ZGPS1SpeedChange(QObject* Sender, double Speed) {
  if (fRealtime) fRealtime->Speed->setText(Q(gnss::KnotsText(Speed)));
}

// The RTK corrections follow the receiver's port: every opening (the survey's
// start, a port found again) hands it to the NTRIP window, every closing
// takes it back.
void TFNav::ZGPS1Connect(QObject* Sender, int Port) {
  TellPortOpened(*this, ZGPS1, "Connected to GPS on " + TQuarixSerialGPS::PortName(Port));
  if (frmNTRIPSettings && ZGPS1) frmNTRIPSettings->SetGPSPort(ZGPS1->Handle, TQuarixSerialGPS::PortName(Port));
  Realtime->setChecked(true);
  if (fcad) {
    VesselLayer = fcad->LayerFindByName("~~Quarix Vessel");
    fcad->SetLayerAction(VesselLayer, 1);
  }
}

// The map stops with the receiver, so the status box is brought up to date
// here: without a receiver there is no fix.
void TFNav::ZGPS1Disconnect(QObject* Sender, int Port) {
  tMap->stop();
  if (frmNTRIPSettings) frmNTRIPSettings->SetGPSPort(nullptr, TQuarixSerialGPS::PortName(Port));
  ReceiverStopped();
  SurveyReport("Disconnected from GPS on " + TQuarixSerialGPS::PortName(Port));
  Realtime->setChecked(false);
  ShowReceiverStatus(platform::TickCount());
  if (fcad) fcad->update();
}

// A silent receiver no longer gives a position: nothing converts, draws or
// records one (see PositionGiven). The component forgets its position too,
// so that the receiver's next GGA is reported even when the boat has not
// moved meanwhile.
void TFNav::ZGPS1Idle(QObject* Sender) {
  tMap->stop();
  GNSSPosition.Known = false;
  if (ZGPS1) ZGPS1->ForgetPosition();
  ReceiverStopped();
  SurveyReport("GPS is idle!");
  if (fRealtime) SetWindowColour(fRealtime->GPSGroupBox, clRed);
  ShowReceiverStatus(platform::TickCount());
  if (fcad) fcad->update();
}

void TFNav::ZGPS1Timeout(QObject* Sender) {
  SurveyReport("GPS Timeout!");
  if (FGPS) SetMemoColour(FGPS->MemoGPS, clRed);
}

void TFNav::ZGPS1Send(QObject* Sender, const std::string& Text) {
  SurveyReport("Command sent to device: " + Text);
}

// A silent sounder's last depth is no depth any more: its frames show none
// (and so does an event mark, which states what they show), as do the
// status box and the map's depth panel (SounderWatchdog::CurrentDepth).
void TFNav::ZSENSORTimeout(QObject* Sender) {
  SurveyReport("Sensor TimeOut.");
  if (fRealtime) {
    SetWindowColour(fRealtime->DepthFrameHi, clRed);
    SetWindowColour(fRealtime->DepthFrameLo, clRed);
    fRealtime->lDepthHi->setText("--.-");
    fRealtime->lDepthLo->setText("--.-");
  }
}

// ---------------------------------------------------------------------------
// Echo sounder

// The sounder's port opened: at the survey's start, or found again after it
// was lost. Its sentence types of NMEA start every sentence with "$", which
// then also ends any line noise before it.
void TFNav::ZSENSORConnect(QObject* Sender, int Port) {
  const std::string messageType = FGPS ? FGPS->cSBESMessage->currentText().toStdString() : std::string();
  if (ZSENSOR)
    ZSENSOR->CarriesNMEA = messageType.rfind("NMEA ", 0) == 0 || messageType.rfind("Quarix XDR ", 0) == 0;
  TellPortOpened(*this, ZSENSOR, "Connected to NMEA Sensor on " + TQuarixSerialGPS::PortName(Port));
}

// The survey goes on without soundings; the component tries the port again.
void TFNav::ZSENSORDisconnect(QObject* Sender, int Port) {
  SurveyReport("Disconnected from NMEA Sensor on " + TQuarixSerialGPS::PortName(Port));
}

void TFNav::ZSENSORNewCommand(QObject* Sender, const std::string& Line) {
  SurveyRoad& road = SurveyState();
  const std::string messageType = FGPS ? FGPS->cSBESMessage->currentText().toStdString() : std::string();

  // The sounding is judged by when it arrived at the port, however late it is
  // handled here: it gets the position that was newest then.
  const uint32_t arrived = ArrivalTick(ZSENSOR);

  // The watchdog hears the line; the first line of a run shows the echogram
  // and the depth frames.
  if (SounderWatch.DepthLine(arrived)) {
    ShowWithoutFocus(fWaterfal);
    if (fRealtime) {
      fRealtime->DepthFrameHi->show();
      if (messageType == "Quarix XDR LO" || messageType == "Quarix XDR H/L") fRealtime->DepthFrameLo->show();
    }
  }

  if (FGPS && FGPS->isVisible() && EchoToMonitor && FGPS->MemoSensor)
    FGPS->MemoSensor->appendPlainText(QString::fromLatin1(Line.data(), static_cast<qsizetype>(Line.size())));

  if (fRealtime) {
    SetWindowColour(fRealtime->DepthFrameHi, clLime);
    SetWindowColour(fRealtime->DepthFrameLo, clLime);
  }

  TakeAcceptedOffsets(*this, road);

  survey::DepthLineInput in;
  in.line = Line;
  in.messageType = messageType;
  in.scanFormat = FGPS ? S(FGPS->eSBESFormat) : std::string();
  in.draftText = Offsets ? Offsets->AcceptedEntries().offsetA : std::string();
  in.depthAlarmText = Navset ? S(Navset->edDepthAlert1) : std::string();
  in.useSVP = fSVP && Checked(fSVP->cUseSVP);
  if (in.useSVP) {
    // A final line break opens no further line of the column.
    in.svColumn = ListLines(fSVP->mSVPColumn);
    if (!in.svColumn.empty() && in.svColumn.back().empty()) in.svColumn.pop_back();
  }
  in.svValue = SVValue;
  in.tideHt = TideHtValue;
  // The sounding stands where the receiver's current position is: that
  // position and its own grid conversion go into the record. Without a
  // current position (none given, fix quality 0, or older than the receiver's
  // rhythm allows) the record says so by fix quality 0 and has no position.
  // A position that gets no grid position keeps its latitude, longitude and
  // fix; only Easting and Northing stay empty.
  if (ZSENSOR) in.arrivedAt = ZSENSOR->LineTime;  // invalid unless a line is handed on
  const GeoPosition position = CurrentPosition(arrived);
  if (position.Known) {
    in.position = position;
    in.fixQuality = position.FixQuality;
    // The RTK height and tide of this sounding's own position, when it is RTK fixed.
    const Measured<gnss::RtkValues> rtk = gnss::RtkForPosition(RTKValues, position);
    if (rtk.Known) {
      in.rtkAntennaHeight = rtk.Value.antennaHeight;
      in.rtkTide = rtk.Value.tide;
    }
    const gridconv::GridPosition grid = GridParameters().Convert(position);
    in.hasGrid = grid.ok;
    if (grid.ok) {
      in.gridEasting = grid.easting;
      in.gridNorthing = grid.northing;
    } else {
      TellNoGridPosition(*this, road, grid.failure);
    }
  }

  if (RealtimeActive) NoteClockZone(in.arrivedAt.isValid() ? in.arrivedAt : platform::Now());
  const survey::DepthLineResult r = road.depth.TakeLine(in);
  DepthAlarmValue = r.depthAlarmValue;
  for (const std::string& text : r.reports) SurveyReport(text);
  if (!r.knownType) return;

  TrueDepthHi = r.trueHi;
  TrueDepthLo = r.trueLo;
  SoundingDepth = r.taken ? Measured<double>::At(r.depth, arrived) : Measured<double>();
  if (fRealtime) {
    fRealtime->lDepthHi->setText(Q(r.labelHi));
    fRealtime->lDepthLo->setText(Q(r.labelLo));
  }
  if (!r.taken) return;

  NewDepthAvailable = true;
  // The depth label belongs to a recorded sounding, at its own position: a
  // sounding without a grid position gets none, and a silent sounder adds
  // none. (The map's tick keeps the label settings; the canvas spaces them.)
  if (ShowDepthLabels && fcad && r.recorded && in.position.Known && in.hasGrid)
    fcad->AddDepthLabel(in.gridEasting, in.gridNorthing, r.depth);
  if (r.battery && fJoystick) fJoystick->pBattery->setText(Q(r.batteryText));
  if (Realtime->isChecked() && fcad) {
    const TColor normal = Navset ? Navset->fcadColor->Selected() : clWhite;
    const TColor wanted = r.alarm ? clRed : normal;
    if (fcad->BackColor != wanted) fcad->SetBackColor(wanted);
    fcad->update();
  }
}

// ---------------------------------------------------------------------------
// Navigation loop

void TFNav::tMapTimer(QObject* Sender) {
  SurveyRoad& road = SurveyState();
  const bool measure = fLatency && fLatency->isVisible();
  // Every value of the tick is judged current or not at its start.
  const uint32_t now = platform::TickCount();
  const uint32_t start = now;

  // Only a position the receiver gave is handed on, converted, followed,
  // drawn and labelled; otherwise the grid position keeps its last value.
  // The caster is told the receiver's current position only (never a
  // stale one, nor one its sentence did not vouch for).
  const bool given = PositionGiven();
  const GeoPosition current = CurrentPosition(now);
  if (current.Known && frmNTRIPSettings) frmNTRIPSettings->SetGPSPosition(current);

  if (RealtimeActive) NoteClockZone(platform::Now());
  ShowReceiverStatus(now);
  const bool sensorEnabled = FGPS && Checked(FGPS->SensorEnabled);

  gridconv::GridConverter& grid = GridParameters();
  std::vector<std::string> reports;
  if (FShape)
    road.vessel = road.vesselEdits.Read(
        {S(FShape->edAmount), S(FShape->edInterval), S(FShape->edRadious), S(FShape->edLArrow), S(FShape->edBArrow)},
        reports);
  navloop::TrackSettings track;
  if (Navset)
    track = road.trackEdits.Read({S(Navset->VesselWidth), S(Navset->TrackWidth), S(Navset->TrackDistance)}, reports);
  for (const std::string& r : reports) SurveyReport(r);

  // The geographic position in the status bar; it does not depend on the grid.
  auto showPosition = [&](const QString& gridText) {
    if (sStatusBar->PanelCount() < 3) return;
    const QString dms = Q(navloop::DmsPanelText(GNSSPosition.Latitude, GNSSPosition.Longitude));
    sStatusBar->SetPanelText(0, dms);
    sStatusBar->SetPanelWidth(0, sStatusBar->TextWidth(dms) + 20);
    sStatusBar->SetPanelText(1, gridText);
    sStatusBar->SetPanelWidth(1, sStatusBar->TextWidth(gridText) + 20);
  };

  // A position without a grid position: the vessel is nowhere on the map
  // (not at an old place), nothing is panned, tracked or labelled, and the
  // status bar shows the position without grid coordinates. The grid
  // position keeps its last value.
  auto noGridPosition = [&](const std::string& why) {
    GridPositionFailed = true;
    TellNoGridPosition(*this, road, why);
    if (VesselLayer >= 0 && fcad->FindLayer(VesselLayer)) fcad->CadClearShapes(VesselLayer);
    fcad->Refresh();
    showPosition("No grid position");
  };

  // The position steps.
  auto placeVessel = [&]() {
    const gridconv::GridPosition g = grid.Convert(GNSSPosition);
    if (!g.ok) {
      noGridPosition(g.failure);
      return;
    }
    GridPositionFailed = false;
    const double convergence = g.convergence, easting = g.easting, northing = g.northing;
    GridConvergence = convergence;
    GridEasting = easting;
    GridNorthing = northing;

    const bool gyro = FGPS && Checked(FGPS->GyroEnabled);
    // A gyro that fell silent while the receiver goes on gives no heading.
    const Measured<double> gyroHeading = CurrentHeading(now);
    const double heading = gyro ? gyroHeading.Value : ZGPS1->GetCourse();
    GridHeading = heading + GridConvergence;
    GridHeadingKnown = gyro ? gyroHeading.Known
                            : ZGPS1->GetCourseKnown() &&
                                  SurveyState().positionAge.Current(ZGPS1->CourseMeasuredAt, now);

    if (FollowVesselActive)
      fcad->WorldPan(GridEasting - (fcad->WorldLeft + fcad->WorldRight) / 2,
                     GridNorthing - (fcad->WorldTop + fcad->WorldBottom) / 2);
    else
      fcad->Refresh();

    // Vessel symbol: only on the vessel layer (shapes drawn on a missing layer
    // would land on "Default" and pile up, one symbol per tick).
    const bool vesselLayer = VesselLayer >= 0 && fcad->FindLayer(VesselLayer);
    if (vesselLayer) fcad->CadClearShapes(VesselLayer);
    const navloop::VesselSymbol symbol = navloop::VesselSymbolAt(GridEasting, GridNorthing, GridHeading, road.vessel);
    if (vesselLayer && !symbol.lines.empty()) {
      fcad->SetLayerPenFg(VesselLayer, Navset ? Navset->VesselColor->Selected() : clBlack);
      fcad->SetLayerPenWidth(VesselLayer, track.vesselWidth);
      for (const navloop::Segment& s : symbol.lines) fcad->DrawLine(s.from.x, s.from.y, s.to.x, s.to.y, VesselLayer);
      for (const navloop::Circle& c : symbol.circles) fcad->DrawCircle(c.centre.x, c.centre.y, c.radius, VesselLayer);
    }

    showPosition(Q(navloop::GridPanelText(GridEasting, GridNorthing)));

    // Track point on the layer of its position's own fix quality.
    const navloop::TrackGate::Decision d = road.track.Offer(GridEasting, GridNorthing, track.trackDistance, true);
    if (d.step == navloop::TrackGate::Step::Accepted && Navset) {
      const navloop::TrackStyle style =
          navloop::TrackStyleFor(GNSSPosition.FixQuality, Navset->ColorTracklines1->Selected(),
                                 Navset->ColorTracklines0->Selected());
      const int layer = fcad->LayerFindByName(style.layer);
      if (layer >= 0) {
        fcad->SetLayerPenFg(layer, style.color);
        fcad->SetLayerPenWidth(layer, track.trackWidth);
        if (Checked(Navset->cLineOrDot))
          fcad->DrawLine(GridEasting, GridNorthing, d.reference.x, d.reference.y, layer);
        else
          fcad->DrawPoint(GridEasting, GridNorthing, layer);
      }
    }
  };
  fcad->SetDepthLabelSettings(ShowDepthLabels, DepthLabelSpacing, DepthLabelFontName, DepthLabelFontSize,
                              DepthLabelColor);
  if (!given) fcad->Refresh();  // the status box changed; the vessel stays where the receiver last put it
  else placeVessel();

  if (sensorEnabled) {
    // The panel's two slots show what the realtime window's depth frames do,
    // while the sounder gives depths; a silent sounder's last depth is none.
    const bool lowInUse = fRealtime && !fRealtime->DepthFrameLo->isHidden();
    const bool current = SounderWatch.CurrentDepth(SoundingDepth, now).Known;
    fcad->SetCurrentDepth(current ? TrueDepthHi : 0.0, current && lowInUse ? TrueDepthLo : 0.0, true);
  }
  const Measured<double> speed = CurrentSpeed(now);
  fcad->SetCurrentSpeed(speed.Known ? std::optional<double>(speed.Value) : std::nullopt, true);

  if (measure) {
    road.latency.Add(static_cast<int>(platform::TickCount() - start));
    fLatency->eCurrentLatency->setText(Q(road.latency.CurrentText()));
    fLatency->eLatencyAveraged->setText(Q(road.latency.AverageText()));
  }
}
