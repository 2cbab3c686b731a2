#pragma once
// A position as the receiver gave it: latitude, longitude and altitude, and
// whether there is one at all. No number stands for "no position": 0 N 0 E is
// a place like any other, and a position that is not Known is none, whatever
// its numbers hold.
#include <cstdint>

struct GeoPosition {
  double Latitude = 0;   // degrees, north positive (only when Known)
  double Longitude = 0;  // degrees, east positive (only when Known)
  double Altitude = 0;   // m above mean sea level (only when AltitudeKnown)
  bool Known = false;          // latitude and longitude are a position
  bool AltitudeKnown = false;  // the altitude was given (a typed position has none)
  // When it was measured: the tick (platform::TickCount, ms) at which the
  // line that gave it arrived.
  uint32_t MeasuredAt = 0;

  // The same place and height (or both none); the tick is not compared.
  bool SamePlace(const GeoPosition& o) const {
    if (Known != o.Known || AltitudeKnown != o.AltitudeKnown) return false;
    return (!Known || (Latitude == o.Latitude && Longitude == o.Longitude)) &&
           (!AltitudeKnown || Altitude == o.Altitude);
  }
};
