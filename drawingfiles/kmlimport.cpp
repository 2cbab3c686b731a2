/*
 * Puts a loaded KML/KMZ onto the map and prepares what an import needs around it.
 * DrawKMLPlacemarks draws converted points, polylines and name labels on one layer, charging
 * Memory for each copy before it is made and giving the room back after. KMLLeftOut reports what
 * was dropped. KMLGridTexts joins the grid settings into the conversion texts, which
 * TKMLGridConverter parses once. ImportKindOf and ChooseImportLayerName pick the import branch and
 * a layer that no program layer or foreign import holds.
 */
#include "drawingfiles/kmlimport.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include "canvas/canvasmodel.h"
#include "drawingfiles/QuarixKMZLoader.h"
#include "drawingfiles/importrecord.h"
#include "drawingfiles/importstage.h"
#include "geodesy/geodetic.h"

namespace {

// General format with up to 15 significant digits, "." as decimal point.
std::string AngleText(double v) {
  char buf[64];
  // Fifteen significant digits: 52.123456789012345 becomes "52.1234567890123".
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

// Only A-Z change; bytes of UTF-8 sequences stay as they are.
std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

void DrawKMLPlacemarks(TQuarixCanvasModel& Canvas, const TQuarixKMZLoader& Loader, int Layer,
                       TImportMemory* Memory) {
  // The copies of the points the loader hands out are counted before they
  // are made, each shape as it is made, with the map's list's growth.
  std::size_t points = 0, linePoints = 0, lines = 0;
  // Point geometries add all their points; any other geometry counts only with two or more points.
  for (const TKMLPlacemark& placemark : Loader.Placemarks)
    for (const TKMLGeometry& geometry : placemark.Geometries) {
      if (geometry.Type == kmlPoint) points += geometry.Points.size();
      else if (geometry.Points.size() > 1) linePoints += geometry.Points.size(), ++lines;
    }
  // A positive number from a draw call means a shape was made, so the last shape in the list is
  // charged.
  const auto drawn = [&Canvas, Memory](int32_t number) {
    if (Memory && number > 0 && !Canvas.Shapes.empty()) Memory->Shape(*Canvas.Shapes.back());
  };
  // Point copies are charged before GetAllPoints makes them and given back once they are drawn.
  if (Memory) Memory->Take(points * sizeof(TKMLPoint));
  for (const TKMLPoint& p : Loader.GetAllPoints())
    if (p.Converted) {
      if (Memory) Memory->Grow(Canvas.Shapes, 1);
      drawn(Canvas.DrawPoint(p.X, p.Y, Layer));
    }
  if (Memory) Memory->Give(points * sizeof(TKMLPoint));
  // Three lines of 10 points give 30 point copies plus three vectors.
  const uint64_t lineCopies = linePoints * sizeof(TKMLPoint) + lines * sizeof(std::vector<TKMLPoint>);
  if (Memory) Memory->Take(lineCopies);
  for (const std::vector<TKMLPoint>& line : Loader.GetAllLines()) {
    // The pair buffer is charged at the whole line's size, even when some points are unconverted.
    if (Memory) Memory->Take(line.size() * sizeof(std::pair<double, double>));
    std::vector<std::pair<double, double>> pairs;
    pairs.reserve(line.size());
    for (const TKMLPoint& p : line)
      if (p.Converted) pairs.emplace_back(p.X, p.Y);
    // A line with fewer than two converted points draws nothing.
    if (pairs.size() >= 2) {
      if (Memory) Memory->Grow(Canvas.Shapes, 1);
      drawn(Canvas.DrawPolyline(pairs, Layer, false));
    }
    if (Memory) Memory->Give(line.size() * sizeof(std::pair<double, double>));
  }
  if (Memory) Memory->Give(lineCopies);
  // Unnamed placemarks get no label, and a geometry gets none when its first point is unconverted.
  for (const TKMLPlacemark& placemark : Loader.Placemarks) {
    if (placemark.Name.empty()) continue;
    for (const TKMLGeometry& geometry : placemark.Geometries) {
      if (geometry.Points.empty()) continue;
      const TKMLPoint& first = geometry.Points.front();
      if (!first.Converted) continue;
      if (Memory) Memory->Grow(Canvas.Shapes, 1);
      drawn(Canvas.TextAdd(Layer, placemark.Name, first.X, first.Y, 0));
    }
  }
}

std::string KMLLeftOut(const TQuarixKMZLoader& Loader) {
  std::size_t unconverted = 0;
  for (const TKMLPlacemark& placemark : Loader.Placemarks)
    for (const TKMLGeometry& geometry : placemark.Geometries)
      for (const TKMLPoint& p : geometry.Points)
        if (!p.Converted) ++unconverted;
  std::string text;
  if (Loader.UnreadableTuples > 0) text = UnreadableTuplesText(Loader.UnreadableTuples);
  // With 2 unreadable tuples and 1 unconverted point, the clause is the tuple text, then " and 1
  // position that could not be converted into the grid".
  if (unconverted > 0)
    text += (text.empty() ? "" : " and ") + std::to_string(unconverted) +
            (unconverted == 1 ? " position" : " positions") + " that could not be converted into the grid";
  return text;
}

TKMLGridTexts KMLGridTexts(const TKMLGridSettings& s, double Latitude, double Longitude) {
  TKMLGridTexts t;
  t.Position = AngleText(Latitude) + " " + AngleText(Longitude);
  // Settings are joined as typed and not checked; an empty one still adds its separating space.
  t.Datum = "6378137.0  0.0033528106647474  0.0  0.0  0.0  0.0  0.0  0.0  0.0 " + s.SemiMajorAxis +
            " " + s.Flattening + " " + s.Scale + " " + s.RX + " " + s.RY + " " + s.RZ + " " + s.SX +
            " " + s.SY + " " + s.SZ;
  t.Projection = s.CentralMeridian + " " + s.ReferenceLatitude + " " + s.ScaleFactor + " " +
                 s.FalseEasting + " " + s.FalseNorthing;
  t.Ellipsoid = "6378137.0 0.0033528106647474 " + s.SemiMajorAxis + " " + s.Flattening;
  return t;
}

TKMLGridConverter::TKMLGridConverter(const TKMLGridSettings& Settings) {
  // The position does not matter here; only the datum, projection and ellipsoid texts go to Setup.
  const TKMLGridTexts t = KMLGridTexts(Settings, 0, 0);
  conversion_.Setup(t.Datum, t.Projection, t.Ellipsoid);
}

bool TKMLGridConverter::operator()(double& X, double& Y, double Latitude, double Longitude) const {
  double e, n;
  // The result goes into temporaries first, so X and Y keep their values when the conversion
  // fails.
  if (!conversion_.Convert(Latitude, Longitude, e, n)) return false;
  X = e, Y = n;
  return true;
}

bool ConvertKMLPosition(const TKMLGridSettings& Settings, double& X, double& Y, double Latitude,
                        double Longitude) {
  // The settings are parsed again on every call; converting many positions through one
  // TKMLGridConverter avoids this.
  const TKMLGridConverter convert(Settings);
  return convert(X, Y, Latitude, Longitude);
}

int ImportKindOf(const std::string& Path) {
  // "map.KMZ" gives ".kmz", which is 0. A path without an extension gives "", which is 2.
  const std::string ext = LowerAscii(std::filesystem::path(Path).extension().string());
  if (ext == ".kml" || ext == ".kmz") return 0;
  if (ext == ".xyz" || ext == ".txt" || ext == ".csv") return 1;
  return 2;
}

std::string ImportLayerName(const std::string& Path) {
  return std::filesystem::path(Path).stem().string();
}

bool IsProgramLayerName(const std::string& Name) {
  static const char* const kNames[] = {
      "Default",          "track_fix",        "track_float",     "track_nofix",
      "Quarix Grid",      "~~Quarix Vessel",  "quarix_tempshape", "quarix_usershape",
      "event_number",     "Quarix_Route",     "Quarix_Runlines", "Quarix_SelectPoly"};
  for (const char* n : kNames)
    if (Name == n) return true;
  // rfind from position 0 only tests for the prefix.
  return Name.rfind("_dxf_", 0) == 0;
}

std::string ChooseImportLayerName(const TQuarixCanvasModel& Canvas, const std::string& Path,
                                  const std::map<std::string, std::string>& Owned) {
  const auto owned = Owned.find(TImportRecord::ImportFileKey(Path));
  // An earlier import's layer is taken again only while the canvas still has it.
  if (owned != Owned.end() && Canvas.LayerFindByName(owned->second) >= 0) return owned->second;
  auto free = [&Canvas](const std::string& name) {
    return !name.empty() && !IsProgramLayerName(name) && Canvas.LayerFindByName(name) < 0;
  };
  const std::string stem = ImportLayerName(Path);
  if (free(stem)) return stem;
  std::string base = std::filesystem::path(Path).filename().string();
  // A path ending in a folder separator has no filename and no stem, so "import" is used.
  if (base.empty()) base = stem.empty() ? std::string("import") : stem;
  if (free(base)) return base;
  // If "a" and "a.kml" are both taken, "a.kml (2)" is tried next.
  for (int n = 2;; ++n) {
    const std::string name = base + " (" + std::to_string(n) + ")";
    if (free(name)) return name;
  }
}
