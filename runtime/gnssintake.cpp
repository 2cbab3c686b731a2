#include "runtime/gnssintake.h"

#include <algorithm>

#include "app/formats.h"
#include "app/scanformat.h"
#include "devices/nmea.h"

namespace gnss {

namespace {

// The line split at every comma, empty fields kept, text from '*' on dropped.
std::vector<std::string> Fields(const std::string& line) {
  const std::string body = line.substr(0, line.find('*'));
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = body.find(',', start);
    out.push_back(body.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

}  // namespace

bool TakeHDT(const std::string& line, uint32_t tick, Measured<double>& heading, bool* read) {
  if (read) *read = false;
  if (!nmea::IsSentence(line, "HDT")) return false;
  if (!nmea::IsWholeSentence(line, "HDT")) return true;  // cut short: "$HEHDT,27" may have been 271.5
  static const scanformat::Format format("%*7s %lf");
  std::vector<double> v;
  if (format.Scan(line, v) == 1) {
    heading = Measured<double>::At(v[0], tick);
    if (read) *read = true;
  }
  return true;
}

namespace {

// The speed in knots of field index of a whole sentence of the type; an
// empty speed field or one that is not a number is no speed, and the last
// one stays (the serial component keeps its speed the same way).
bool TakeKnots(const std::string& line, const char* type, std::size_t index, uint32_t tick,
               Measured<double>& speedKnots) {
  if (!nmea::IsSentence(line, type)) return false;
  if (!nmea::IsWholeSentence(line, type) || !nmea::SaysValid(line)) return true;
  const std::vector<std::string> f = Fields(line);
  double knots = 0;
  if (TryStrToFloat(f[index], knots)) speedKnots = Measured<double>::At(knots, tick);
  return true;
}

}  // namespace

bool TakeRMCSpeed(const std::string& line, uint32_t tick, Measured<double>& speedKnots) {
  return TakeKnots(line, "RMC", 7, tick, speedKnots);
}

bool TakeVTGSpeed(const std::string& line, uint32_t tick, Measured<double>& speedKnots) {
  return TakeKnots(line, "VTG", 5, tick, speedKnots);
}

GGAScan ScanGGA(const std::string& line) {
  static const scanformat::Format format("%*6s,%lf,%*lf,%*1s,%*lf,%*1s,%d,%*d,%*lf,%lf,%*1s,%lf");
  std::vector<double> v;
  GGAScan s;
  s.count = format.Scan(line, v);
  if (s.count > 0) s.time = v[0];
  if (s.count > 1) s.quality = static_cast<int>(v[1]);
  if (s.count > 2) s.altitude = v[2];
  if (s.count > 3) s.geoidSeparation = v[3];
  return s;
}

bool TakeGGA(const std::string& line, double offsetC, uint32_t tick, bool& noValidPosition,
             Measured<RtkValues>& rtk, int* fixQuality) {
  if (!nmea::IsWholeSentence(line, "GGA")) return false;
  const GGAScan s = ScanGGA(line);
  if (fixQuality) *fixQuality = s.quality;
  // The time is the first value: it was read when anything was. An empty
  // time field does not scan; 000000.00 is midnight, a time like any other.
  // Whether the GGA gives a position is decided where the receiver's
  // position is (quality 0 gives none, whatever its fields hold).
  const bool position = nmea::SentencePosition(line).Known;
  noValidPosition = s.count < 2 || !position;
  rtk = Measured<RtkValues>();
  if (position && s.quality == 4 && s.count >= 3) {
    RtkValues v;
    v.antennaHeight = s.count == 4 ? s.altitude + s.geoidSeparation : s.altitude;
    v.tide = v.antennaHeight - offsetC;
    rtk = Measured<RtkValues>::At(v, tick);
  }
  return true;
}

Measured<RtkValues> RtkForPosition(const Measured<RtkValues>& rtk, const GeoPosition& position) {
  if (rtk.Known && position.Known && position.FixQuality == 4 && rtk.MeasuredAt == position.MeasuredAt) return rtk;
  return {};
}

std::vector<std::string> OffsetsCopy::Take(const Texts& t, double& offsetAValue, double& svValue,
                                           double& offsetCValue, double& tideHtValue, bool svNeeded) {
  std::vector<std::string> reports;
  std::string report;
  const auto read = [&](EditValue& e, const std::string& text, double& target) {
    target = e.Read(text, &report);
    if (!report.empty()) reports.push_back(report);
  };
  read(a_, t.offsetA, offsetAValue);
  if (svNeeded) read(sv_, t.sv, svValue);
  read(c_, t.offsetC, offsetCValue);
  read(tide_, t.tideHt, tideHtValue);
  return reports;
}

TColor FixQualityColor(int quality) {
  switch (quality) {
    case 0:
    case 1: return clRed;
    case 2: return clAqua;
    case 4: return clLime;
    default: return clYellow;
  }
}

std::string KnotsText(double speedKmh) { return FormatFixed(speedKmh / 1.852, 1); }

std::string SpeedText(const Measured<double>& knots) { return knots.Known ? FormatFixed(knots.Value, 1) : "--.-"; }

void PositionAge::Stamp(uint32_t now) {
  if (stamped_) intervals_.Add(now - last_);
  stamped_ = true;
  epochKnown_ = false;
  last_ = now;
}

void PositionAge::Stamp(uint32_t now, uint32_t epochMs) {
  // The receiver's own interval; an epoch that repeats the last one or lies
  // before it tells nothing about it.
  const int32_t made = nmea::EpochDifference(lastEpoch_, epochMs);
  if (stamped_ && epochKnown_ && made > 0)
    intervals_.Add(uint32_t(made));
  else if (stamped_)
    intervals_.Add(now - last_);
  stamped_ = true;
  epochKnown_ = true;
  lastEpoch_ = epochMs;
  last_ = now;
}

uint32_t PositionAge::IntervalMs() const { return intervals_.Median(kUnknownIntervalMs); }

bool PositionAge::Current(uint32_t measuredAt, uint32_t now) const {
  // A line that arrived before the value's own (handed on after it) finds
  // it as new as can be.
  if (int32_t(now - measuredAt) < 0) return true;
  const uint64_t age = now - measuredAt;
  return age < kMinimumMs || age <= 3ull * IntervalMs();
}

}  // namespace gnss
