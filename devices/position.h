#pragma once
// What a device measured, and whether it measured it at all. No number stands
// for "none": 0 N 0 E is a place like any other, a depth or a speed of 0 is a
// value, and a value that is not Known is none, whatever its numbers hold.
// Every measured value carries the tick (platform::TickCount, ms) at which the
// line that gave it arrived, so that whoever shows or records it can judge
// whether it is still current for the moment in question: each kind of value
// has one rule for that (see gnss::ReceiverValueCurrent, survey::DepthCurrent,
// survey::RtkForPosition).
#include <cstdint>

// A measured value of any kind: a speed, a depth, a heading.
template <class T>
struct Measured {
  T Value{};
  bool Known = false;
  uint32_t MeasuredAt = 0;  // tick of the line that gave it (only when Known)

  static Measured At(const T& value, uint32_t tick) { return Measured{value, true, tick}; }
};

// A position as the receiver gave it: latitude, longitude and altitude, the
// fix quality of the sentence that gave it, and whether there is one at all.
struct GeoPosition {
  double Latitude = 0;   // degrees, north positive (only when Known)
  double Longitude = 0;  // degrees, east positive (only when Known)
  double Altitude = 0;   // m above mean sea level (only when AltitudeKnown)
  bool Known = false;          // latitude and longitude are a position
  bool AltitudeKnown = false;  // the altitude was given (a typed position has none)
  // The fix quality of the GGA that gave the position (1 GPS, 2 DGPS, 4 RTK
  // fixed, 5 RTK float, ...); 0 for a position that is not Known or that no
  // fix report came with (a typed one).
  int FixQuality = 0;
  // When it was measured: the tick (platform::TickCount, ms) at which the
  // line that gave it arrived. The receiver's position ages by it.
  uint32_t MeasuredAt = 0;

  // The same place and height (or both none); the tick is not compared.
  bool SamePlace(const GeoPosition& o) const {
    if (Known != o.Known || AltitudeKnown != o.AltitudeKnown) return false;
    return (!Known || (Latitude == o.Latitude && Longitude == o.Longitude)) &&
           (!AltitudeKnown || Altitude == o.Altitude);
  }
};
