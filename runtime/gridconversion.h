#pragma once
// Conversion of a WGS-84 position to the grid of the device settings: datum
// shift and transverse Mercator, or datum shift and Lambert conformal conic
// with one or two standard parallels. The parameters are taken from the
// device settings' texts once per survey run (at its start), so every
// position of a run - the vessel on the map and each sounding's record - is
// converted with the parameters the geodesy log names for that run.
#include <string>
#include <vector>

#include "devices/position.h"
#include "settings/devicesettings.h"

namespace gridconv {

struct GridParameters {
  bool lambert = false;   // cbUseLCCProjection
  bool lambert1 = false;  // cLambert1: one standard parallel
  std::string datumParams, tmEllipsoid, tmParameters;  // texts of the geodetic routines
  double a = 0, f = 0, centralMeridian = 0, referenceLatitude = 0, scaleFactor = 0, falseEasting = 0,
         falseNorthing = 0;
  // Lambert: parallels, origin and central meridian in radians.
  double lccSP1 = 0, lccSP2 = 0, lccOrigin = 0, lccMeridian = 0, lccMeridianDeg = 0, lccScale = 0,
         lccFalseEasting = 0, lccFalseNorthing = 0;
  // Why no position can be put on this grid, in words for the surveyor; empty
  // when the parameters are usable. Latitude and longitude do not depend on it.
  std::string unusable;
};

// The parameters of the device settings' texts. The texts the chosen
// projection uses (the datum shift's and the projection's own) must be numbers
// the conversion can use; otherwise `unusable` says which one and why.
GridParameters ParametersFrom(const devicesettings::GeodeticTexts& g);

// A refused Lambert set-up's error bits in words.
std::string LambertSetupText(int bits, bool oneParallel);

struct GridPosition {
  bool ok = false;          // the conversion gave its numbers
  double easting = 0, northing = 0;
  double convergence = 0;   // degrees, added to a true heading gives the grid heading
  int lambertSetup = 0;     // error bits of a refused Lambert set-up (then ok is false)
  std::string failure;      // when not ok: why there is no grid position
};

// One position (degrees, altitude in m) on the grid; never a position when
// the parameters are unusable.
GridPosition ToGrid(const GridParameters& p, double latitude, double longitude, double altitude);

// The one text that tells the surveyor a grid failure.
std::string NoGridPositionText(const std::string& why);

// The parameters of the run and the last conversion: a position converted
// again (the map's tick and the soundings between two fixes) is not
// computed twice.
class GridConverter {
 public:
  void Load(const GridParameters& p);
  bool Loaded() const { return loaded_; }
  const GridParameters& Parameters() const { return p_; }
  GridPosition Convert(double latitude, double longitude, double altitude);
  // A position the receiver gave (Known): no position has no grid position.
  GridPosition Convert(const GeoPosition& position);

 private:
  bool loaded_ = false;
  GridParameters p_;
  bool cached_ = false;
  double latitude_ = 0, longitude_ = 0, altitude_ = 0;
  GridPosition last_;
};

}  // namespace gridconv
