/*
 * Turns the device settings' geodetic texts into checked grid parameters and converts positions
 * with them. ParametersFrom reads every text through Numbers readers. Those tied to the chosen
 * projection write the first failure into `unusable`; the others write into discarded strings. It
 * then tries the ellipsoid rules and, for Lambert, a trial set-up. ToGrid refuses any position
 * while `unusable` is set; otherwise it shifts the datum and projects with Lambert (one or two
 * parallels) or transverse Mercator. GridConverter holds loaded parameters plus the last result,
 * so an unchanged position returns the stored result.
 */
#include "runtime/gridconversion.h"

#include <numbers>
#include <span>

#include "app/formats.h"
#include "app/typednumber.h"
#include "app/scanformat.h"
#include "geodesy/geodetic.h"
#include "geodesy/lambert.h"
#include "runtime/navloop.h"

namespace gridconv {

namespace {

// The Lambert parallels, origin and meridian are kept in radians, so their degree texts are
// multiplied by this after reading.
constexpr double kDegToRad = std::numbers::pi / 180;

// Reads the numbers of one parameter set; the first text that is not a number
// makes the set unusable (the conversion would stop at it).
class Numbers {
 public:
  // Holds a reference to the caller's string, which must outlive the reader; several readers may
  // share one string.
  explicit Numbers(std::string& unusable) : unusable_(unusable) {}
  double operator()(const std::string& text, const char* name) {
    double v = 0;
    // A text that cannot be read yields 0, so later checks and conversions always have a number to
    // work with.
    if (ReadTypedNumber(text, v)) return v;  // as the parameters' edits take it
    // The text is cut to 40 characters so a long entry cannot swamp the message.
    Fail(std::string("the ") + name + " \"" + text.substr(0, 40) + "\" is not a number");
    return 0;
  }
  // Only the first failure is kept: when several readers share one string, the earliest reading or
  // check that fails names the reason.
  void Fail(const std::string& why) {
    if (unusable_.empty()) unusable_ = why;
  }

 private:
  std::string& unusable_;
};

// The ellipsoid's own rules: a length above 0 and a flattening in [0, 1).
void CheckEllipsoid(double a, double f, const devicesettings::GeodeticTexts& g, Numbers& numbers) {
  // Written as !(a > 0) so a NaN axis is refused along with 0 and negatives.
  if (!(a > 0)) numbers.Fail("the semi-major axis " + g.semiMajorAxis + " is not above 0");
  if (f >= 1)
    numbers.Fail("the flattening " + g.flattening +
                 " is 1 or more: the flattening itself is asked for, not its inverse (WGS 84: "
                 "0.0033528106647474, not 298.257223563)");
  else if (f < 0)
    numbers.Fail("the flattening " + g.flattening + " is below 0");
}

}  // namespace

// Lists the wording of every set bit in table order, joined by "; ", and also gives the whole
// code. For example, bits 0x30 on the one-parallel table give code 48 with the latitude-of-origin
// and central-meridian texts. Bits that are not in the table appear only in the code.
std::string LambertSetupText(int bits, bool oneParallel) {
  struct Bit {
    int bit;
    const char* text;
  };
  static const Bit one[] = {
      {0x10, "the latitude of origin is 0 or beyond 89d59'59\""},
      {0x20, "the central meridian lies outside -180 .. 360 degrees"},
      {0x40, "the scale factor lies outside 0.3 .. 3.0"},
      {0x80, "the semi-major axis is not above 0"},
      {0x100, "the inverse flattening 1/f lies outside 250 .. 350"},
  };
  static const Bit two[] = {
      {0x10, "standard parallel 1 lies beyond 89d59'59\""},
      {0x20, "standard parallel 2 lies beyond 89d59'59\""},
      {0x40, "the latitude of origin lies beyond 89d59'59\""},
      {0x80, "the central meridian lies outside -180 .. 360 degrees"},
      {0x100, "the semi-major axis is not above 0"},
      {0x200, "the inverse flattening 1/f lies outside 250 .. 350"},
      {0x400, "the standard parallels lie opposite each other (one is minus the other)"},
      {0x800, "both standard parallels are 0"},
      {kLcc2DerivedRejected, "the standard parallels give no usable cone"},
  };
  std::string text;
  // The one- and two-parallel set-ups use different bit layouts, so the table is chosen by
  // oneParallel.
  for (const Bit& b : oneParallel ? std::span<const Bit>(one) : std::span<const Bit>(two)) {
    if (!(bits & b.bit)) continue;
    text += text.empty() ? "" : "; ";
    text += b.text;
  }
  return "the Lambert parameters are not accepted (code " + std::to_string(bits) + ": " + text + ")";
}

GridParameters ParametersFrom(const devicesettings::GeodeticTexts& g) {
  GridParameters p;
  p.lambert = g.useLCC;
  p.lambert1 = g.lambert1;
  p.datumParams = navloop::DatumParamsText({g.semiMajorAxis, g.flattening, g.scalePpm, g.rotX, g.rotY, g.rotZ,
                                            g.shiftX, g.shiftY, g.shiftZ});
  p.tmEllipsoid = navloop::TMEllipsoidText(g.semiMajorAxis, g.flattening);
  p.tmParameters = navloop::TMParameterText(g.centralMeridian, g.referenceLatitude, g.scaleFactor,
                                            g.falseEasting, g.falseNorthing);

  // Every set is read; only the texts of the chosen projection decide.
  std::string unusedTM, unusedLCC;
  // `numbers` (datum and ellipsoid) always reports into p.unusable. `tm` reports there only for
  // transverse Mercator and `lcc` only for Lambert, so a bad text of the projection not chosen
  // never makes the parameters unusable. Because the first failure wins, datum errors are named
  // before projection errors.
  Numbers numbers(p.unusable), tm(p.lambert ? unusedTM : p.unusable), lcc(p.lambert ? p.unusable : unusedLCC);
  p.a = numbers(g.semiMajorAxis, "semi-major axis");
  p.f = numbers(g.flattening, "flattening");
  numbers(g.scalePpm, "datum scale (ppm)");
  numbers(g.rotX, "X rotation");
  numbers(g.rotY, "Y rotation");
  numbers(g.rotZ, "Z rotation");
  numbers(g.shiftX, "X shift");
  numbers(g.shiftY, "Y shift");
  numbers(g.shiftZ, "Z shift");
  // Only numbers that were actually read are checked; a failed read has already given the reason.
  if (p.unusable.empty()) CheckEllipsoid(p.a, p.f, g, numbers);

  p.centralMeridian = tm(g.centralMeridian, "TM central meridian");
  p.referenceLatitude = tm(g.referenceLatitude, "TM reference latitude");
  p.scaleFactor = tm(g.scaleFactor, "TM scale factor");
  p.falseEasting = tm(g.falseEasting, "TM false easting");
  p.falseNorthing = tm(g.falseNorthing, "TM false northing");
  // A scale factor of 0 or below would put every position on the false origin.
  if (!p.lambert && p.unusable.empty() && !(p.scaleFactor > 0))
    tm.Fail("the TM scale factor " + g.scaleFactor + " is not above 0");

  // The parallels decide only for a two-parallel Lambert and the scale factor only for a
  // one-parallel one; otherwise their failures go to the discarded string.
  Numbers parallels(p.lambert && !p.lambert1 ? p.unusable : unusedLCC);
  p.lccSP1 = parallels(g.lccSP1, "Lambert standard parallel 1") * kDegToRad;
  p.lccSP2 = parallels(g.lccSP2, "Lambert standard parallel 2") * kDegToRad;
  Numbers scale(p.lambert && p.lambert1 ? p.unusable : unusedLCC);
  p.lccScale = scale(g.lccSF, "Lambert scale factor");
  p.lccOrigin = lcc(g.lccCP, "Lambert latitude of origin") * kDegToRad;
  p.lccMeridianDeg = lcc(g.lccM, "Lambert central meridian");
  p.lccMeridian = p.lccMeridianDeg * kDegToRad;
  p.lccFalseEasting = lcc(g.lccFE, "Lambert false easting");
  p.lccFalseNorthing = lcc(g.lccFN, "Lambert false northing");
  // A trial set-up with the read values catches parameters the Lambert routines refuse when they
  // are loaded, before any position arrives; its bits replace the still-empty `unusable` with
  // their wording.
  if (p.lambert && p.unusable.empty()) {
    int setup = 0;
    if (p.lambert1)
      SetLCC1Parameters(p.a, p.f, p.lccOrigin, p.lccMeridian, p.lccFalseEasting, p.lccFalseNorthing, p.lccScale,
                        &setup);
    else
      SetLCC2Parameters(p.a, p.f, p.lccOrigin, p.lccMeridian, p.lccSP1, p.lccSP2, p.lccFalseEasting,
                        p.lccFalseNorthing, &setup);
    if (setup != 0) p.unusable = LambertSetupText(setup, p.lambert1);
  }
  return p;
}

std::string NoGridPositionText(const std::string& why) {
  return "No grid position is computed: " + why +
         ". Latitude, longitude and fix are recorded; Easting and Northing stay empty.";
}

// Returns ok only after the chosen chain has given its numbers; every early return leaves ok false
// with `failure` filled.
GridPosition ToGrid(const GridParameters& p, double latitude, double longitude, double altitude) {
  GridPosition r;
  if (!p.unusable.empty()) {
    r.failure = p.unusable;
    return r;
  }
  // A position the chain cannot take (beyond a pole, a point the cone does
  // not reach) is told with the position itself.
  const auto noPosition = [&] {
    r.failure = "the conversion gives no grid position for latitude " + FloatToStr(latitude) + ", longitude " +
                FloatToStr(longitude);
    return r;
  };
  std::vector<double> v;
  if (p.lambert) {
    // Lambert works on the datum-shifted position: latitude, longitude and altitude go in, and the
    // first two numbers read back are the shifted latitude and longitude in degrees.
    const std::string shifted =
        DatumTransform("BLH", navloop::PositionText(latitude, longitude, altitude), p.datumParams);
    if (scanformat::Scan("%lf %lf %lf", shifted, v) < 3) return noPosition();
    const double lat = v[0], lon = v[1];
    int setup = 0, result = 0;
    double n = 0;
    // The set-up is run for each position right before the conversion it configures. Its return
    // value is the cone constant that the convergence uses below.
    if (p.lambert1) {
      n = SetLCC1Parameters(p.a, p.f, p.lccOrigin, p.lccMeridian, p.lccFalseEasting, p.lccFalseNorthing,
                            p.lccScale, &setup);
      if (setup == 0) result = GeodeticToLCC1(lat * kDegToRad, lon * kDegToRad, r.easting, r.northing);
    } else {
      n = SetLCC2Parameters(p.a, p.f, p.lccOrigin, p.lccMeridian, p.lccSP1, p.lccSP2, p.lccFalseEasting,
                            p.lccFalseNorthing, &setup);
      if (setup == 0) result = GeodeticToLCC2(lat * kDegToRad, lon * kDegToRad, r.easting, r.northing);
    }
    r.lambertSetup = setup;
    // A refused set-up keeps its bits in lambertSetup so callers can tell it apart from a point
    // the cone does not reach (result != 0).
    if (setup != 0) {
      r.failure = LambertSetupText(setup, p.lambert1);
      return r;
    }
    if (result != 0) return noPosition();
    // Uses the shifted longitude, in degrees, against the central meridian in degrees.
    r.convergence = navloop::LambertConvergence(n, lon, p.lccMeridianDeg);
  } else {
    // Transverse Mercator takes the convergence from the unshifted latitude and longitude, and its
    // chain ignores altitude.
    r.convergence = static_cast<double>(TMScaleOrConvergence("GrdConv", p.a, p.f, latitude, longitude,
                                                             p.centralMeridian, p.referenceLatitude,
                                                             p.scaleFactor, p.falseEasting, p.falseNorthing));
    const std::string grid =
        GeographicToGrid(navloop::PositionText(latitude, longitude), p.datumParams, p.tmParameters, p.tmEllipsoid);
    // Fewer than two numbers read back from the grid text means the chain gave no position.
    if (scanformat::Scan("%lf %lf", grid, v) < 2) return noPosition();
    r.easting = v[0];
    r.northing = v[1];
  }
  r.ok = true;
  return r;
}

// Clearing cached_ makes the next Convert recompute even for the same position, since the
// parameters may have changed.
void GridConverter::Load(const GridParameters& p) {
  p_ = p;
  loaded_ = true;
  cached_ = false;
}

// An unknown position gives a failure without touching the cached result.
GridPosition GridConverter::Convert(const GeoPosition& position) {
  if (!position.Known) {
    GridPosition none;
    none.failure = "no position";
    return none;
  }
  return Convert(position.Latitude, position.Longitude, position.Altitude);
}

GridPosition GridConverter::Convert(double latitude, double longitude, double altitude) {
  // The transverse Mercator chain does not use the altitude.
  const bool sameAltitude = !p_.lambert || altitude == altitude_;
  // Exact equality: any change recomputes. A stored failure is returned again as well, and a NaN
  // coordinate never matches, so it always recomputes.
  if (cached_ && latitude == latitude_ && longitude == longitude_ && sameAltitude) return last_;
  last_ = ToGrid(p_, latitude, longitude, altitude);
  cached_ = true;
  latitude_ = latitude;
  longitude_ = longitude;
  altitude_ = altitude;
  return last_;
}

}  // namespace gridconv
