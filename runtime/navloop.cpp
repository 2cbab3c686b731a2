/*
 * Builds the navigation loop's texts and small decisions: labels, position and parameter texts,
 * the Lambert convergence and the vessel symbol's geometry. Most functions are stateless.
 * TrackGate keeps an anchor and a jump count between offers, which decide whether a position
 * extends the track. LatencyStats keeps a running count and mean.
 */
#include "runtime/navloop.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/formats.h"

namespace navloop {

// Codes not listed, 3 among them, show as "Fix:" with the number, though TrackStyleFor draws 3 as
// float.
std::string FixName(int quality) {
  switch (quality) {
    case 0: return "No Fix";
    case 1: return "GPS";
    case 2: return "DGPS";
    case 4: return "RTK Fix";
    case 5: return "RTK Float";
    default: return "Fix:" + std::to_string(quality);
  }
}

namespace {
std::string SatellitesText(const Measured<int>& satellites) {
  return satellites.Known ? std::to_string(satellites.Value) : "-";
}
}  // namespace

// Tide shows "-" while the offsets are visible or no RTK values are known.
RealtimeLabels RealtimeLabelTexts(int quality, const Measured<gnss::RtkValues>& rtk, bool offsetsVisible,
                                  const Measured<int>& satellites) {
  RealtimeLabels l;
  l.fixed = std::to_string(quality);
  l.antennaHeight = rtk.Known ? FormatFixed(rtk.Value.antennaHeight, 2) : "-";
  l.tide = offsetsVisible || !rtk.Known ? "-" : FormatFixed(rtk.Value.tide, 2);
  l.satellites = SatellitesText(satellites);
  return l;
}

std::string StatusText(int quality, const std::string& speedText, const Measured<int>& satellites,
                       const std::string& antennaText,
                       const std::string& tideText) {
  return FixName(quality) + " | Spd: " + speedText + " kn | SV: " + SatellitesText(satellites) + " | Ant: " +
         antennaText + " m | Tide: " + tideText + " m";
}

// A missing position overrides everything; depth is appended only when the sensor is enabled and a
// depth is known.
std::string OverlayText(const std::string& status, bool sensorEnabled, const Measured<double>& currentDepth,
                        bool noValidPosition) {
  if (noValidPosition) return "*** EMPTY GGA - NO POSITION ***";
  if (sensorEnabled && currentDepth.Known) return status + " | Depth: " + FormatFixed(currentDepth.Value, 2) + " m";
  return status;
}

std::string PositionText(double latitude, double longitude) {
  return FloatToStr(latitude) + " " + FloatToStr(longitude);
}

std::string PositionText(double latitude, double longitude, double altitude) {
  return PositionText(latitude, longitude) + " " + FloatToStr(altitude);
}

namespace {

// Works on the absolute value; the caller adds the hemisphere letter. For example, -12.5 gives 12
// degrees, 30 minutes and 0.000 seconds.
std::string Dms(double value) {
  const double a = std::fabs(value);
  const double degrees = std::trunc(a);
  const double minutesExact = (a - degrees) * 60;
  const double minutes = std::trunc(minutesExact);
  const double seconds = (minutesExact - minutes) * 60;
  return FloatToStr(degrees) + "\u00B0" + FloatToStr(minutes) + "'" + FormatFixed(seconds, 3) + "\"";
}

}  // namespace

// Zero counts as north or east.
std::string DmsPanelText(double latitude, double longitude) {
  return Dms(latitude) + (latitude < 0 ? "S" : "N") + ", " + Dms(longitude) + (longitude < 0 ? "W" : "E");
}

std::string GridPanelText(double easting, double northing) {
  std::string s(1, 'E');
  s += FormatFixed(easting, 2);
  s += ", N";
  s += FormatFixed(northing, 2);
  return s;
}

// The first nine fields are fixed: WGS-84 axis and flattening followed by seven zero
// transformation values. The user's nine texts then follow in the same order: axis, flattening,
// ppm, three rotations, three shifts.
std::string DatumParamsText(const DatumEditTexts& t) {
  return "6378137.0  0.0033528106647474  0.0  0.0  0.0  0.0  0.0  0.0  0.0 " + t.sma + " " + t.flattening +
         " " + t.ppm + " " + t.rx + " " + t.ry + " " + t.rz + " " + t.sx + " " + t.sy + " " + t.sz;
}

// WGS-84 axis and flattening first, then the user's ellipsoid.
std::string TMEllipsoidText(const std::string& sma, const std::string& flattening) {
  return "6378137.0 0.0033528106647474 " + sma + " " + flattening;
}

std::string TMParameterText(const std::string& cm, const std::string& rl, const std::string& sf,
                            const std::string& fe, const std::string& fn) {
  return cm + " " + rl + " " + sf + " " + fe + " " + fn;
}

// Convergence is minus the cone constant times the longitude difference, wrapped into -180 .. 180,
// with -180 taken as 180 so the edge has one value. For example, n 0.6, longitude 350 and meridian
// 10 give remainder(340, 360) = -20, so 12 degrees.
double LambertConvergence(double coneConstant, double longitudeDeg, double centralMeridianDeg) {
  double d = std::remainder(longitudeDeg - centralMeridianDeg, 360.0);  // -180 .. 180
  if (d == -180) d = 180;
  return -coneConstant * d;
}

// After each edit is read, `note` adds its report to reports when it is not empty.
VesselGeometry VesselGeometryEdits::Read(const Texts& t, std::vector<std::string>& reports) {
  std::string report;
  const auto note = [&] {
    if (!report.empty()) reports.push_back(report);
  };
  VesselGeometry g;
  g.circles = amount_.ReadInt(t.amount, &report);
  note();
  g.interval = interval_.Read(t.interval, &report);
  note();
  g.firstRadius = radius_.Read(t.radius, &report);
  note();
  g.halfWidth = lArrow_.Read(t.lArrow, &report);
  note();
  g.bowLength = bArrow_.Read(t.bArrow, &report);
  note();
  return g;
}

// Heading is clockwise from north, so sine moves easting and cosine moves northing. At heading 90
// the bow lies bowLength east, and the right point lies halfWidth south (cos of pi is -1). The
// five lines join the position to bow and both sides, and the bow to both sides. Circles are
// capped at kMaxRangeCircles, with radius firstRadius + i * interval; a zero or negative count
// draws none.
VesselSymbol VesselSymbolAt(double easting, double northing, double headingDeg, const VesselGeometry& g) {
  VesselSymbol s;
  const double t = headingDeg * std::numbers::pi / 180;
  const double half = std::numbers::pi / 2;
  const Point p{easting, northing};
  const Point b{easting + g.bowLength * std::sin(t), northing + g.bowLength * std::cos(t)};
  const Point r{easting + g.halfWidth * std::sin(t + half), northing + g.halfWidth * std::cos(t + half)};
  const Point l{easting + g.halfWidth * std::sin(t - half), northing + g.halfWidth * std::cos(t - half)};
  s.lines = {{p, b}, {p, r}, {p, l}, {b, r}, {b, l}};
  const int count = std::min(g.circles, kMaxRangeCircles);
  for (int i = 0; i < count; ++i) s.circles.push_back({p, g.firstRadius + i * g.interval});
  return s;
}

// Each report is added when it is non-empty, in the order of the edits.
TrackSettings TrackSettingEdits::Read(const Texts& t, std::vector<std::string>& reports) {
  std::string report;
  TrackSettings s;
  s.vesselWidth = vesselWidth_.ReadInt(t.vesselWidth, &report);
  if (!report.empty()) reports.push_back(report);
  s.trackWidth = trackWidth_.ReadInt(t.trackWidth, &report);
  if (!report.empty()) reports.push_back(report);
  s.trackDistance = trackDistance_.Read(t.trackDistance, &report);
  if (!report.empty()) reports.push_back(report);
  return s;
}

bool PositionUsable(bool noValidPosition, const GeoPosition& position) {
  return !noValidPosition && position.Known;
}

// The decision carries the reference as it stood before this offer, and an unusable offer changes
// nothing. With trackDistance 1, a move of 0.5 is TooShort, 3 is Accepted and 12 is a Jump. Only
// kJumpsToReanchor jumps in a row move the anchor, since Accepted and TooShort reset the count.
// The move > 0 guard sends a zero move with trackDistance 0 to TooShort.
TrackGate::Decision TrackGate::Offer(double easting, double northing, double trackDistance, bool usable) {
  Decision d;
  d.reference = reference_;
  if (!usable) {
    d.step = Step::Unusable;
    return d;
  }
  const Point here{easting, northing};
  if (!anchored_) {
    anchored_ = true;
    reference_ = here;
    jumps_ = 0;
    d.step = Step::Anchored;
    return d;
  }
  const double move = std::hypot(easting - reference_.x, northing - reference_.y);
  if (trackDistance <= move && move < 10 * trackDistance) {
    reference_ = here;
    jumps_ = 0;
    d.step = Step::Accepted;
    return d;
  }
  if (move >= 10 * trackDistance && move > 0) {
    if (++jumps_ >= kJumpsToReanchor) {
      reference_ = here;
      jumps_ = 0;
      d.step = Step::Reanchored;
    } else {
      d.step = Step::Jump;
    }
    return d;
  }
  jumps_ = 0;
  d.step = Step::TooShort;
  return d;
}

// The next usable offer anchors afresh.
void TrackGate::Restart() {
  anchored_ = false;
  jumps_ = 0;
}

// Fix quality 4 draws on the fixed layer, 2, 3 and 5 on the float layer, and any other quality in
// red on the no-fix layer.
TrackStyle TrackStyleFor(int quality, TColor fixColor, TColor floatColor) {
  switch (quality) {
    case 4: return {"track_fix", fixColor};
    case 5:
    case 2:
    case 3: return {"track_float", floatColor};
    default: return {"track_nofix", clRed};
  }
}

// Running mean without storing samples: with 10 then 20, the second call gives (1 * 10 + 20) / 2 =
// 15.
void LatencyStats::Add(int milliseconds) {
  ++count_;
  current_ = milliseconds;
  average_ = ((count_ - 1) * average_ + current_) / count_;
}

std::string LatencyStats::CurrentText() const { return std::to_string(current_); }

std::string LatencyStats::AverageText() const { return FormatFixed(average_, 1); }

}  // namespace navloop
