#pragma once
// A position as a receiver gives it, for tests.
#include <cstdint>

#include "devices/position.h"

inline GeoPosition Fix(double latitude, double longitude, double altitude, uint32_t measuredAt = 0, int quality = 1) {
  GeoPosition p;
  p.Latitude = latitude;
  p.Longitude = longitude;
  p.Altitude = altitude;
  p.Known = true;
  p.AltitudeKnown = true;
  p.MeasuredAt = measuredAt;
  p.FixQuality = quality;
  return p;
}
