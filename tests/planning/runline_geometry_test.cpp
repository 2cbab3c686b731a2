// Runline geometry and the runline layers of the map model.
#include <gtest/gtest.h>

#include <cmath>

#include "app/settingsfile.h"
#include "canvas/canvasmodel.h"
#include "canvas/shapes.h"
#include "planning/runlines.h"
#include "tests/support/tempenv.h"

using namespace runlines;

namespace {

// Only the two ends are measured, as a straight line. For the two-point cross lines that is their
// whole width.
double Length(const Polyline& l) {
  return std::hypot(l.back().first - l.front().first, l.back().second - l.front().second);
}

void ExpectPoint(const Point& p, double x, double y) {
  EXPECT_NEAR(p.first, x, 1e-9);
  EXPECT_NEAR(p.second, y, 1e-9);
}

// ReadDistance returns true and sets the value only when the text is accepted. A comma counts as a
// decimal point and surrounding spaces are ignored. Text holding both separators is refused, as
// are NaN and values that overflow a double such as 1e400, each as "not a number". Zero and
// negatives get their own message. The label begins each message.
TEST(RunlineEdits, NumbersAboveZeroOrRefused) {
  struct Case {
    const char* text;
    bool taken;
    double value;
    const char* message;
  } cases[] = {
      {"2.5", true, 2.5, ""},
      {"25,5", true, 25.5, ""},
      {" 20 ", true, 20, ""},
      {"0", false, 0, "Spacing must be greater than 0."},
      {"-3", false, 0, "Spacing must be greater than 0."},
      {"", false, 0, "Spacing is empty."},
      {"abc", false, 0, "Spacing: \"abc\" is not a number."},
      {"1.510,5", false, 0, "Spacing: \"1.510,5\" is not a number."},
      {"nan", false, 0, "Spacing: \"nan\" is not a number."},
      {"1e400", false, 0, "Spacing: \"1e400\" is not a number."},
  };
  for (const Case& c : cases) {
    // Starting at -1 shows whether a refused read still wrote to the value.
    double v = -1;
    std::string message;
    EXPECT_EQ(ReadDistance("Spacing", c.text, v, &message), c.taken) << c.text;
    if (c.taken) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    } else {
      EXPECT_EQ(v, -1) << c.text;
      EXPECT_EQ(message, c.message) << c.text;
    }
  }
}

// A 100 m route with spacing 10 gives stations t = 0, 10, ... 100, both ends included, so 11
// lines. Each line reaches the length argument to each side, so 100 here gives a 200 m line.
TEST(RunlineGeometry, CrossLinesAlongAStraightRoute) {
  std::vector<Polyline> lines;
  ASSERT_TRUE(PerpendicularLines({{0, 0}, {100, 0}}, 10, 100, lines));
  ASSERT_EQ(lines.size(), 11u);  // t = 0 .. 100
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].size(), 2u);
    // From the left of the direction of travel to its right, centred on the route.
    ExpectPoint(lines[i][0], 10.0 * i, 100);
    ExpectPoint(lines[i][1], 10.0 * i, -100);
  }
}

// Stations restart at t = 0 on each segment. The 25 m leg gives 3 lines, the 0.0005 m step gives
// none, and the 10 m leg gives 2, so 5 in all. lines[3] is the first line of the northward leg.
TEST(RunlineGeometry, CrossLinesRestartOnEverySegmentAndSkipTinyOnes) {
  std::vector<Polyline> lines;
  // 25 m east (t = 0, 10, 20), a 0.0005 m step, 10 m north (t = 0, 10).
  ASSERT_TRUE(PerpendicularLines({{0, 0}, {25, 0}, {25.0005, 0}, {25.0005, 10}}, 10, 5, lines));
  ASSERT_EQ(lines.size(), 5u);
  ExpectPoint(lines[2][0], 20, 5);
  ExpectPoint(lines[3][0], 25.0005 - 5, 0);  // left of northwards is west
  ExpectPoint(lines[3][1], 25.0005 + 5, 0);
  for (const Polyline& l : lines) EXPECT_NEAR(Length(l), 10, 1e-9);
}

// Each offset (k+1)*spacing that does not exceed the length adds a pair: left (+y for eastward
// travel), then right. Length 100 at spacing 10 gives 10 offsets and 20 lines. Length 25 gives
// offsets 10 and 20, so 4 lines. Length 5 is under one spacing, so none. Spacing 3 over length 10
// gives offsets 3, 6 and 9, so 6 lines.
TEST(RunlineGeometry, ParallelLinesLeftThenRightPerOffset) {
  struct Case {
    double spacing, length;
    std::size_t lines;
  } cases[] = {{10, 100, 20}, {10, 25, 4}, {10, 5, 0}, {3, 10, 6}};
  for (const Case& c : cases) {
    std::vector<Polyline> lines;
    ASSERT_TRUE(ParallelLines({{0, 0}, {100, 0}}, c.spacing, c.length, lines));
    ASSERT_EQ(lines.size(), c.lines) << c.spacing << " " << c.length;
    for (std::size_t k = 0; k < lines.size() / 2; ++k) {
      const double o = (k + 1) * c.spacing;
      ExpectPoint(lines[2 * k][0], 0, o);
      ExpectPoint(lines[2 * k][1], 100, o);
      ExpectPoint(lines[2 * k + 1][0], 0, -o);
      ExpectPoint(lines[2 * k + 1][1], 100, -o);
    }
  }
}

// An inner point takes the mean of its neighbouring segment normals, made unit. Eastward (0,1) and
// northward (-1,0) average to (-0.5,0.5), which becomes (-h,h).
TEST(RunlineGeometry, NormalsAtCornersRunAlongTheBisector) {
  const double h = std::sqrt(0.5);
  struct Case {
    Polyline route;
    std::vector<Point> normals;
  } cases[] = {
      {{{0, 0}, {100, 0}, {100, 100}}, {{0, 1}, {-h, h}, {-1, 0}}},
      // Turning back on itself: the mean is zero and stays so.
      {{{0, 0}, {10, 0}, {0, 0}}, {{0, 1}, {0, 0}, {0, -1}}},
      // An end on a tiny segment keeps the zero normal; the inner point
      // takes half the other normal, made unit.
      {{{0, 0}, {0.0001, 0}, {0.0001, 50}}, {{0, 0}, {-1, 0}, {-1, 0}}},
  };
  for (const Case& c : cases) {
    const std::vector<Point> n = PointNormals(c.route);
    ASSERT_EQ(n.size(), c.normals.size());
    for (std::size_t j = 0; j < n.size(); ++j) ExpectPoint(n[j], c.normals[j].first, c.normals[j].second);
  }
  // The corner offset is not lengthened for the angle.
  std::vector<Polyline> lines;
  // Offset 10 puts the corner point at (100,0) + 10*(-h,h), not at a distance of 10/cos 45
  // degrees.
  ASSERT_TRUE(ParallelLines({{0, 0}, {100, 0}, {100, 100}}, 10, 10, lines));
  ASSERT_EQ(lines.size(), 2u);
  ExpectPoint(lines[0][1], 100 - 10 * h, 10 * h);
  ExpectPoint(lines[1][1], 100 + 10 * h, -10 * h);
}

// The limit is 10000 lines. Spacing 0.015625 over 100 m gives 6400 + 1 = 6401 lines, which is
// allowed. Spacing 0.001 would give 100001, so the call returns false and empties the vector that
// still held the 6401. For parallel lines, length 5000 at spacing 1 gives 5000 pairs, exactly
// 10000. Length 5001 goes over.
TEST(RunlineGeometry, GenerationsBeyondTheLimitLayNothing) {
  std::vector<Polyline> lines;
  EXPECT_TRUE(PerpendicularLines({{0, 0}, {100, 0}}, 0.015625, 1, lines));
  EXPECT_EQ(lines.size(), 6401u);
  EXPECT_FALSE(PerpendicularLines({{0, 0}, {100, 0}}, 0.001, 1, lines));
  EXPECT_TRUE(lines.empty());
  // A spacing lost in the rounding of the distance run ends too.
  EXPECT_FALSE(PerpendicularLines({{5e5, 4e6}, {5e5 + 100, 4e6}}, 1e-300, 1, lines));
  EXPECT_TRUE(ParallelLines({{0, 0}, {100, 0}}, 1, 5000, lines));
  EXPECT_EQ(lines.size(), 10000u);
  EXPECT_FALSE(ParallelLines({{0, 0}, {100, 0}}, 1, 5001, lines));
  EXPECT_FALSE(ParallelLines({{0, 0}, {100, 0}}, 1e-300, 1e300, lines));
  EXPECT_TRUE(lines.empty());
}

// Counts by layer number alone, whether or not such a layer exists.
std::size_t ShapesOn(const TQuarixCanvasModel& map, int layer) {
  std::size_t n = 0;
  for (const TQShape* s : map.Shapes) n += s->Layer == layer;
  return n;
}

// The route copy lands at Shapes[1] because the user line is Shapes[0]. Each generation replaces
// only the runline layer's shapes. Refused generations behave differently: too many lines leave
// just the route copy, and a one-point route returns layer -1 and leaves the layer as it was.
TEST(RunlineLayers, GenerationReplacesTheRunlineLayer) {
  TQuarixCanvasModel map;
  const int user = map.LayerOpen("quarix_usershape");
  map.DrawLine(0, 0, 1, 1, user);
  const Polyline route{{0, 0}, {100, 0}};

  Generation g = Generate(map, route, 10, 100, true);
  ASSERT_GE(g.Layer, 0);
  EXPECT_EQ(map.FindLayer(g.Layer)->Name, "Quarix_Runlines");
  EXPECT_EQ(map.CurrentLayer, user);
  EXPECT_EQ(g.Lines, 11u);
  EXPECT_EQ(ShapesOn(map, g.Layer), 12u);  // the route copy first
  const auto* copy = dynamic_cast<const TQPolyline*>(map.Shapes[1]);
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->Closed);
  EXPECT_EQ(copy->Points.size(), 2u);

  g = Generate(map, route, 10, 100, false);
  EXPECT_EQ(ShapesOn(map, g.Layer), 21u);
  EXPECT_EQ(ShapesOn(map, user), 1u);

  g = Generate(map, route, 0.001, 100, true);
  EXPECT_TRUE(g.TooMany);
  EXPECT_EQ(ShapesOn(map, g.Layer), 1u);

  EXPECT_EQ(Generate(map, {{1, 1}}, 10, 100, true).Layer, -1);
  EXPECT_EQ(ShapesOn(map, g.Layer), 1u);

  EXPECT_TRUE(ClearRunlineLayer(map));
  EXPECT_EQ(ShapesOn(map, g.Layer), 0u);
  EXPECT_EQ(ShapesOn(map, user), 1u);
}

// Returns false when no layer has the runline name, and shapes on other layers stay.
TEST(RunlineLayers, ClearingFindsTheLayerByName) {
  TQuarixCanvasModel map;
  EXPECT_FALSE(ClearRunlineLayer(map));
  const int other = map.LayerOpen("other");
  map.DrawLine(0, 0, 1, 1, other);
  EXPECT_FALSE(ClearRunlineLayer(map));
  EXPECT_EQ(ShapesOn(map, other), 1u);
}

// The second call returns the same layer, emptied and made current, with the polyline tool chosen
// and KeepTool cleared.
TEST(RunlineLayers, RouteLayerReadiedForOnePolyline) {
  TQuarixCanvasModel map;
  map.KeepTool = true;
  const int layer = PrepareRouteLayer(map);
  EXPECT_EQ(map.FindLayer(layer)->Name, "Quarix_Route");
  map.DrawPolyline({{0, 0}, {5, 5}}, layer, false);
  map.CurrentLayer = 0;
  EXPECT_EQ(PrepareRouteLayer(map), layer);
  EXPECT_EQ(ShapesOn(map, layer), 0u);
  EXPECT_EQ(map.CurrentLayer, layer);
  EXPECT_EQ(map.CurrentTool, stPolyline);
  EXPECT_FALSE(map.KeepTool);
}

// Values are stored as typed, not parsed, so "x" survives. A fresh IniFile reads them back, and
// false is written as "0".
TEST(RunlineSettings, DefaultsAndRoundTrip) {
  TempEnv env;
  IniFile ini;
  Settings s = ReadSettings(ini);
  EXPECT_EQ(s.Spacing, "10");
  EXPECT_EQ(s.Length, "100");
  EXPECT_TRUE(s.Perpendicular);
  WriteSettings(ini, {"2,5", "x", false});
  s = ReadSettings(IniFile());
  EXPECT_EQ(s.Spacing, "2,5");
  EXPECT_EQ(s.Length, "x");
  EXPECT_FALSE(s.Perpendicular);
  EXPECT_EQ(IniFile().ReadString("RUNLINE", "Perpendicular", ""), "0");
}

}  // namespace
