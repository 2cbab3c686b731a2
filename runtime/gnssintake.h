#pragma once
// What the main window takes from each GNSS receiver line besides what the
// serial device component decodes: the gyro heading (HDT), the speed in knots
// (RMC, VTG), the GGA time check and the RTK antenna height and tide; and its
// copies of the offsets dialog's values.
//
// A line is of a type when it is a sentence whose address ends in the type's
// three letters ($GPGGA, $GNGGA; see nmea::IsSentence): a line that mentions
// a type elsewhere ("$GNTXT,01,01,02,GGA output rate changed") is not of it.
// A GGA counts only when whole, as the serial component decodes it
// (nmea::IsWholeSentence): one the receiver cut short but ended normally
// ("$GPGGA,120000.20,5100.6") neither dates nor judges the position.
//
//   HDT  $HEHDT,274.07,T              "%*7s %lf": heading; an empty field keeps the last one
//   RMC  $GPRMC,hhmmss,A,llll.ll,a,yyyyy.yy,a,speed,course,...
//        field 7: knots
//   VTG  $GPVTG,054.7,T,034.4,M,005.5,N,010.2,K
//        field 5: knots
//        (by comma splitting; a speed field that is empty or not a number
//        keeps the last speed: it is no speed of 0)
//   GGA  $GPGGA,time,lat,N,lon,E,quality,sats,hdop,alt,M,geoid,M,...
//        "%*6s,%lf,%*lf,%*1s,%*lf,%*1s,%d,%*d,%*lf,%lf,%*1s,%lf": n values of
//        time, quality, altitude, geoid separation; the fields it skips may
//        be empty (no satellite count or HDOP: the heights are still read)
// Each is read only from a whole sentence (nmea::IsWholeSentence): a GGA that
// reports a fix without its time or position is not one.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/color.h"
#include "devices/nmea.h"
#include "devices/position.h"
#include "runtime/editvalue.h"

namespace gnss {

// HDT: the heading, dated at tick, when the line is an HDT sentence and its
// heading reads; heading is unchanged otherwise. True when the line is of type
// HDT; read, when given, tells whether a heading was taken.
bool TakeHDT(const std::string& line, uint32_t tick, Measured<double>& heading, bool* read = nullptr);
// RMC and VTG: speed over ground in knots; unchanged when the sentence is not
// whole or its speed field does not read. True when the line is of the type.
// A sentence that says it is not valid (RMC status V, VTG mode N) gives no
// speed (nmea::SaysValid). The speed taken is dated at tick.
bool TakeRMCSpeed(const std::string& line, uint32_t tick, Measured<double>& speedKnots);
bool TakeVTGSpeed(const std::string& line, uint32_t tick, Measured<double>& speedKnots);

// The GGA scan: count of values read, in the order time, quality, altitude,
// geoid separation (later values are 0 when not read).
struct GGAScan {
  int count = 0;
  double time = 0;
  int quality = 0;
  double altitude = 0;
  double geoidSeparation = 0;
};
GGAScan ScanGGA(const std::string& line);

// The RTK antenna height and tide of one GGA: the ellipsoidal height of the
// antenna (altitude plus geoid separation, the altitude alone when the
// separation is missing) and the water level it gives (height - offset C).
struct RtkValues {
  double antennaHeight = 0;
  double tide = 0;
};

// GGA: noValidPosition = fewer than two values read (no time or no fix
// quality; a time of 000000.00 is midnight, not a missing time), or the GGA
// gives no position (nmea::SentencePosition: quality 0, whatever its
// position fields hold, or empty fields). rtk is that GGA's own: measured at
// tick with quality 4 (RTK fixed), a position and the altitude read, and
// none for every other GGA: the values of an earlier RTK fix never stand for
// a later epoch.
// True when the line is a whole GGA; any other line changes nothing: a GGA
// that reports a fix but lacks its time, latitude or longitude neither judges
// the position nor sets the RTK values. fixQuality, when given, receives the
// fix quality of a whole GGA (0 when it did not read).
bool TakeGGA(const std::string& line, double offsetC, uint32_t tick, bool& noValidPosition,
             Measured<RtkValues>& rtk, int* fixQuality = nullptr);

// The RTK values a sounding (or the status box) may show with a position:
// those measured with that very position, when it is RTK fixed (quality 4);
// none otherwise (no position, another fix, RTK values of another epoch).
Measured<RtkValues> RtkForPosition(const Measured<RtkValues>& rtk, const GeoPosition& position);

// The offsets dialog's edits as the receiver line handler copies them while
// the dialog is hidden. A text that is not a number keeps the last valid
// value (0 before any) and is reported once.
class OffsetsCopy {
 public:
  struct Texts {
    std::string offsetA, sv, offsetC, tideHt;
  };
  // Writes the four values in effect; returns the messages to report. While
  // the sound-velocity profile is in use (svNeeded false) the single SV is
  // not read: svValue keeps its value and an empty SV is not reported.
  std::vector<std::string> Take(const Texts& t, double& offsetAValue, double& svValue, double& offsetCValue,
                                double& tideHtValue, bool svNeeded = true);
  // The reading of OffsetA, which the depth intake shares (DepthIntake::ShareDraft)
  // so that a bad draft is told once, not once by each reader.
  EditValue& OffsetA() { return a_; }

 private:
  EditValue a_{"Offset A (transducer draft)"};
  EditValue sv_{"SV (sound velocity)"};
  EditValue c_{"Offset C (antenna height above water)"};
  EditValue tide_{"Tide Ht (tide height)"};
};

// How old the receiver's position is. The receiver stamps every GGA that
// carries a time and a fix quality; a position older than three of the
// receiver's own intervals, and 2 s old at least, is no longer current (a
// 10 Hz receiver's position stays current for 2 s, a 1 Hz one's for 3 s). The
// interval is the median of the last few between stamps, so one lost sentence
// or an outage does not stretch it; before two stamps it counts as 1 s. The
// interval between two GGAs is the one between the times the receiver gave
// them (when both have one, across midnight and a leap second too), not
// between their arrivals: epochs held back and delivered in one burst arrive
// together but were made an interval apart. A receiver whose clock stepped
// back gives no interval by its times; the arrivals give that one.
class PositionAge {
 public:
  static constexpr uint32_t kMinimumMs = 2000;
  static constexpr uint32_t kUnknownIntervalMs = 1000;
  // Ticks are those at which the lines arrived at the port (the port's reader
  // stamps them), not when they were handled: a sounding handled late is
  // judged by the position that was newest when it arrived.
  // A GGA with a position at tick now (ms); epochMs, when known, is its UTC
  // time in ms of the day (nmea::GGATimeOfDay).
  void Stamp(uint32_t now);
  void Stamp(uint32_t now, uint32_t epochMs);
  // No position from now on until the next stamp (start, stop, idle, disconnect).
  void Forget() { stamped_ = false; }
  // The receiver's value measured at tick measuredAt (its position, speed,
  // heading) is current at now, the tick at which the line asking arrived
  // (which may precede the value's own, handed on before that line): within
  // three of the receiver's intervals and at least kMinimumMs. The one rule
  // for the receiver's values.
  bool Current(uint32_t measuredAt, uint32_t now) const;
  // The value when it is known and current at now; none otherwise.
  template <class T>
  Measured<T> CurrentOf(const Measured<T>& value, uint32_t now) const {
    return value.Known && Current(value.MeasuredAt, now) ? value : Measured<T>();
  }
  // A position has been stamped since the last Forget.
  bool Stamped() const { return stamped_; }
  uint32_t IntervalMs() const;

 private:
  bool stamped_ = false;
  uint32_t last_ = 0;
  bool epochKnown_ = false;  // the last stamp came with its epoch
  uint32_t lastEpoch_ = 0;
  nmea::IntervalMedian intervals_;
};

// Colour of the realtime window's GNSS box for a fix quality: 0 and 1 red,
// 2 aqua, 4 lime, any other yellow.
TColor FixQualityColor(int quality);

// The speed label of the realtime window: km/h as knots with 1 decimal.
std::string KnotsText(double speedKmh);
// A speed in knots with 1 decimal, "--.-" when there is none.
std::string SpeedText(const Measured<double>& knots);

}  // namespace gnss
