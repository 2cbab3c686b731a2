/*
 * Checks the navloop text, geometry, track-gating and latency helpers and the gridconv parameter
 * checks by feeding fixed inputs and comparing exact outputs. Each TEST builds its own objects, so
 * no state passes between tests. Within the TrackGate and LatencyStats checks, call order matters,
 * because each Offer or Add result depends on the calls before it. Table rows pair an input with
 * its expected text or step, and SCOPED_TRACE or the streamed values tie a failure to its row. The
 * grid part builds a transverse Mercator set and a Lambert set of texts, spoils one field at a
 * time, and expects the same reason from both ParametersFrom and ToGrid.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/gridconversion.h"
#include "runtime/navloop.h"

namespace {

using namespace navloop;

TEST(SurveyNavLoop, FixNamesAndStatusTexts) {
  // FixName names qualities 0, 1, 2, 4 and 5. Any other value, negative included, comes out as
  // Fix: followed by the number, as the rows for 3, 6 and -1 expect.
  const std::vector<std::pair<int, std::string>> names = {
      {0, "No Fix"}, {1, "GPS"}, {2, "DGPS"}, {3, "Fix:3"}, {4, "RTK Fix"}, {5, "RTK Float"}, {6, "Fix:6"}, {-1, "Fix:-1"}};
  for (const auto& [q, name] : names) EXPECT_EQ(FixName(q), name) << q;

  struct Row {
    int quality;
    const char* speed;
    Measured<int> satellites;
    const char* antenna;
    const char* tide;
    const char* status;
  };
  // A Measured<int> with no value prints as a dash, while one known at 0 prints 0. The status line
  // thus tells an unmeasured satellite count from a measured zero.
  const std::vector<Row> rows = {
      {4, "5.4", Measured<int>::At(12, 1), "48.60", "47.10",
       "RTK Fix | Spd: 5.4 kn | SV: 12 | Ant: 48.60 m | Tide: 47.10 m"},
      // Nothing measured: no speed, no satellites, no RTK values (never 0 or 0.00 for none).
      {3, "--.-", Measured<int>(), "-", "-", "Fix:3 | Spd: --.- kn | SV: - | Ant: - m | Tide: - m"},
      {0, "--.-", Measured<int>::At(0, 1), "-", "-", "No Fix | Spd: --.- kn | SV: 0 | Ant: - m | Tide: - m"},
      {1, "12.3", Measured<int>::At(7, 1), "-", "-", "GPS | Spd: 12.3 kn | SV: 7 | Ant: - m | Tide: - m"},
  };
  for (const Row& r : rows) EXPECT_EQ(StatusText(r.quality, r.speed, r.satellites, r.antenna, r.tide), r.status);

  const std::string status = "RTK Fix | Spd: 5.4 kn | SV: 12 | Ant: 48.60 m | Tide: 47.10 m";
  // Depth is appended with two decimals, so 12.675 is expected as 12.68. It is dropped when the
  // first flag is false or the depth is unknown. The last flag replaces the whole line with the
  // empty-GGA warning, even when a depth is known.
  EXPECT_EQ(OverlayText(status, true, Measured<double>::At(12.675, 1), false), status + " | Depth: 12.68 m");
  EXPECT_EQ(OverlayText(status, false, Measured<double>::At(12.675, 1), false), status);
  EXPECT_EQ(OverlayText(status, true, Measured<double>(), false), status);  // no current depth
  EXPECT_EQ(OverlayText(status, true, Measured<double>::At(12.5, 1), true), "*** EMPTY GGA - NO POSITION ***");

  const Measured<gnss::RtkValues> rtk = Measured<gnss::RtkValues>::At({48.6, 47.1}, 1);
  // With the third argument true, the tide label is a dash although rtk holds 47.1; with it false,
  // the tide shows as 47.10. The antenna height keeps two decimals either way.
  const RealtimeLabels shown = RealtimeLabelTexts(4, rtk, true, Measured<int>::At(12, 1));
  EXPECT_EQ(shown.fixed, "4");
  EXPECT_EQ(shown.antennaHeight, "48.60");
  EXPECT_EQ(shown.tide, "-");
  EXPECT_EQ(shown.satellites, "12");
  EXPECT_EQ(RealtimeLabelTexts(4, rtk, false, Measured<int>::At(12, 1)).tide, "47.10");
  const RealtimeLabels none = RealtimeLabelTexts(2, Measured<gnss::RtkValues>(), false, Measured<int>());
  EXPECT_EQ(none.antennaHeight, "-");
  EXPECT_EQ(none.tide, "-");
  EXPECT_EQ(none.satellites, "-");
}

TEST(SurveyNavLoop, PositionAndPanelTexts) {
  // PositionText prints each value without padding or fixed decimals: 0 stays 0, and 41.0123456789
  // keeps all ten digits. The third value is optional.
  EXPECT_EQ(PositionText(0, 9), "0 9");
  EXPECT_EQ(PositionText(41.0123456789, -29.5, 12.5), "41.0123456789 -29.5 12.5");
  // Worked number: 0.009 degrees is 0.54 minutes, which gives 0 minutes and 32.400 seconds. The
  // sign chooses N/S or E/W, and the printed degrees are absolute, so latitude -0.5 prints as 0
  // degrees 30 minutes S.
  EXPECT_EQ(DmsPanelText(41.009, -29.5), "41\u00B00'32.400\"N, 29\u00B030'0.000\"W");
  EXPECT_EQ(DmsPanelText(-0.5, 9), "0\u00B030'0.000\"S, 9\u00B00'0.000\"E");
  // Grid values carry two decimals; 1000.005 is expected to round up to 1000.01.
  EXPECT_EQ(GridPanelText(500000, 1000.005), "E500000.00, N1000.01");
}

TEST(SurveyNavLoop, FirstTickGeodeticTexts) {
  // The datum text gives every value twice: first with .0 added to each whole-number text and two
  // spaces between values, then as typed with single spaces.
  DatumEditTexts t{"6378137", "0.0033528106647474", "0", "0", "0", "0", "0", "0", "0"};
  EXPECT_EQ(DatumParamsText(t),
            "6378137.0  0.0033528106647474  0.0  0.0  0.0  0.0  0.0  0.0  0.0 6378137 0.0033528106647474 0 0 0 0 0 0 0");
  EXPECT_EQ(TMEllipsoidText("6378137", "0.0033528106647474"), "6378137.0 0.0033528106647474 6378137 0.0033528106647474");
  EXPECT_EQ(TMParameterText("9", "0", "0.9996", "500000", "1000"), "9 0 0.9996 500000 1000");
}

TEST(SurveyNavLoop, LambertConvergenceHasTheTransverseMercatorSign) {
  struct Row {
    double n, lon, cm, expected;
  };
  // Worked number: n 0.7, longitude 32 and central meridian 30 give -0.7 × 2 = -1.4, so the
  // convergence is minus n times the longitude difference. For 179 against -179 the difference is
  // wrapped to -2, not 358, so 0.5 gives 1.0.
  const std::vector<Row> rows = {
      {0.7, 32, 30, -1.4}, {0.7, 28, 30, 1.4}, {0.7, 30, 30, 0}, {0.5, 179, -179, 1.0}, {0.5, -179, 179, -1.0},
  };
  for (const Row& r : rows) EXPECT_NEAR(LambertConvergence(r.n, r.lon, r.cm), r.expected, 1e-12) << r.lon;
}

TEST(SurveyNavLoop, VesselSymbolGeometry) {
  // With these values the bow point lies 10 from the centre along the heading and each side point
  // lies 4 across it. Heading 0 points to +y and heading 90 to +x.
  const VesselGeometry g{3, 10, 5, 10, 4};
  struct Row {
    double heading;
    Point bow, right, left;
  };
  const std::vector<Row> rows = {
      {0, {100, 210}, {104, 200}, {96, 200}},
      {90, {110, 200}, {100, 196}, {100, 204}},
      {180, {100, 190}, {96, 200}, {104, 200}},
  };
  for (const Row& r : rows) {
    const VesselSymbol s = VesselSymbolAt(100, 200, r.heading, g);
    // The five lines come in a fixed order: centre to bow, centre to right, centre to left, then
    // bow to each side point. The expected list keeps that order, because the lines are compared
    // by index.
    ASSERT_EQ(s.lines.size(), 5u);
    const Point p{100, 200};
    const std::vector<Segment> expected = {{p, r.bow}, {p, r.right}, {p, r.left}, {r.bow, r.right}, {r.bow, r.left}};
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_NEAR(s.lines[i].from.x, expected[i].from.x, 1e-9) << r.heading << " line " << i;
      EXPECT_NEAR(s.lines[i].from.y, expected[i].from.y, 1e-9) << r.heading << " line " << i;
      EXPECT_NEAR(s.lines[i].to.x, expected[i].to.x, 1e-9) << r.heading << " line " << i;
      EXPECT_NEAR(s.lines[i].to.y, expected[i].to.y, 1e-9) << r.heading << " line " << i;
    }
    ASSERT_EQ(s.circles.size(), 3u);
    EXPECT_EQ(s.circles[0].radius, 5);
    EXPECT_EQ(s.circles[2].radius, 25);
    EXPECT_EQ(s.circles[1].centre.x, 100);
  }
  // An all-zero geometry draws no circles but still five lines. A huge circle count is capped at
  // kMaxRangeCircles rather than drawn in full.
  EXPECT_EQ(VesselSymbolAt(0, 0, 0, g).lines.size(), 5u);  // the grid origin is a place like any other
  EXPECT_TRUE(VesselSymbolAt(5, 0, 0, VesselGeometry{}).circles.empty());
  EXPECT_EQ(VesselSymbolAt(5, 0, 0, VesselGeometry{}).lines.size(), 5u);  // collapsed arrow
  EXPECT_EQ(VesselSymbolAt(5, 0, 0, VesselGeometry{1000000, 1, 1, 1, 1}).circles.size(),
            static_cast<std::size_t>(kMaxRangeCircles));
}

TEST(SurveyNavLoop, VesselGeometryEditsKeepValues) {
  VesselGeometryEdits edits;
  std::vector<std::string> reports;
  // An empty text gives 0 at first and keeps the last value later, with no report. Only a text
  // that is not a number, such as ten, is reported, and only once while it stays unchanged.
  VesselGeometry g = edits.Read({"", "", "", "", ""}, reports);  // all empty from the start
  EXPECT_EQ(g.circles, 0);
  EXPECT_EQ(g.bowLength, 0);
  EXPECT_TRUE(reports.empty());
  g = edits.Read({"2", "10", "5", "3", "12"}, reports);
  EXPECT_EQ(g.circles, 2);
  EXPECT_EQ(g.halfWidth, 3);
  EXPECT_EQ(g.bowLength, 12);
  g = edits.Read({"", "ten", "5", "3", "12"}, reports);
  EXPECT_EQ(g.circles, 2);
  EXPECT_EQ(g.interval, 10);
  EXPECT_EQ(reports.size(), 1u);
  edits.Read({"", "ten", "5", "3", "12"}, reports);
  EXPECT_EQ(reports.size(), 1u);
}

TEST(SurveyNavLoop, TrackSettingEditsKeepValues) {
  TrackSettingEdits edits;
  std::vector<std::string> reports;
  // Unlike the vessel-geometry edits, an empty track distance is reported here. Reading the same
  // empty text on every tick still adds only one report, and the value stays at 20.
  TrackSettings s = edits.Read({"3", "2", "20"}, reports);
  EXPECT_EQ(s.vesselWidth, 3);
  EXPECT_EQ(s.trackDistance, 20);
  EXPECT_TRUE(reports.empty());
  s = edits.Read({"3", "2", ""}, reports);  // every tick, but told once
  s = edits.Read({"3", "2", ""}, reports);
  EXPECT_EQ(s.trackDistance, 20);
  EXPECT_EQ(reports.size(), 1u);
}

TEST(SurveyNavLoop, TrackGate) {
  using Step = TrackGate::Step;
  struct Tick {
    double e, n;
    bool usable;
    Step step;
  };
  // Track distance 20, reference anchored at (1000, 1000).
  const std::vector<Tick> ticks = {
      {0, 0, false, Step::Unusable},         // empty GGA at the first tick: no anchor
      {1000, 1000, true, Step::Anchored},    // first usable position: anchor, no point
      {1019.9, 1000, true, Step::TooShort},  // 19.9 m
      {1020, 1000, true, Step::Accepted},    // 20 m
      {1220, 1000, true, Step::Jump},        // 200 m: a jump
      {1039.9, 1000, true, Step::TooShort},  // back near: the row of jumps is broken
      {1220, 1000, true, Step::Jump},
      {1221, 1000, true, Step::Jump},
      {1222, 1000, true, Step::Reanchored},  // third jump in a row: re-anchor, no point
      {1242, 1000, true, Step::Accepted},
      {5000, 5000, false, Step::Unusable},
  };
  // Worked trace: the gate anchors at 1000 and then accepts only at 20 m or more from the
  // reference, so 19.9 is too short. A 200 m step is a jump and leaves the reference where it was.
  // A near tick breaks the row of jumps. The third jump in a row (1222) re-anchors without a
  // point, and 1242 is then accepted and becomes the reference.
  TrackGate gate;
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    const TrackGate::Decision d = gate.Offer(ticks[i].e, ticks[i].n, 20, ticks[i].usable);
    EXPECT_EQ(d.step, ticks[i].step) << "tick " << i;
  }
  EXPECT_EQ(gate.Reference().x, 1242);

  // The accepted point's line runs from the previous reference.
  TrackGate line;
  line.Offer(10, 10, 20, true);
  // An accepted step returns the reference from before the move (y 10), so the drawn segment joins
  // the old and new positions.
  const TrackGate::Decision d = line.Offer(10, 40, 20, true);
  EXPECT_EQ(d.step, Step::Accepted);
  EXPECT_EQ(d.reference.y, 10);

  // A restarted map timer anchors again without drawing (a stale reference
  // after an idle stop is not joined to the new position).
  line.Restart();
  // After Restart, 10,70 becomes the new reference; 90 lies exactly 20 from it and is accepted.
  EXPECT_EQ(line.Offer(10, 70, 20, true).step, Step::Anchored);
  EXPECT_EQ(line.Offer(10, 90, 20, true).step, Step::Accepted);

  GeoPosition greenwich;
  greenwich.Known = true;  // 0 N 0 E: a place like any other
  // Only a known position together with a false first flag is usable. A known 0 N 0 E counts like
  // any other position.
  EXPECT_TRUE(PositionUsable(false, greenwich));
  EXPECT_FALSE(PositionUsable(false, GeoPosition()));
  EXPECT_FALSE(PositionUsable(true, greenwich));

  // A track through the grid's origin is a track like any other.
  line.Restart();
  EXPECT_EQ(line.Offer(0, 0, 20, true).step, Step::Anchored);
  EXPECT_EQ(line.Offer(0, 25, 20, true).step, Step::Accepted);
}

TEST(SurveyNavLoop, TrackStyles) {
  const TColor fix = 0x123456, flt = 0x654321;
  // Quality 4 takes the fix layer and colour, and 2, 3 and 5 take the float ones. Every other
  // quality gets the no-fix layer and the fixed colour 255, whatever colours are passed in.
  const std::vector<std::pair<int, TrackStyle>> rows = {
      {4, {"track_fix", fix}},   {5, {"track_float", flt}}, {2, {"track_float", flt}}, {3, {"track_float", flt}},
      {0, {"track_nofix", 255}}, {1, {"track_nofix", 255}}, {6, {"track_nofix", 255}},
  };
  for (const auto& [q, style] : rows) {
    const TrackStyle s = TrackStyleFor(q, fix, flt);
    EXPECT_EQ(s.layer, style.layer) << q;
    EXPECT_EQ(s.color, style.color) << q;
  }
}

TEST(SurveyNavLoop, Latency) {
  LatencyStats stats;
  struct Row {
    int ms;
    const char* current;
    const char* average;
  };
  // The average is the running mean shown with one decimal: (10+20+0+5)/4 = 8.75, printed as 8.8.
  // The current value is the last one added, printed without decimals.
  const std::vector<Row> rows = {{10, "10", "10.0"}, {20, "20", "15.0"}, {0, "0", "10.0"}, {5, "5", "8.8"}};
  for (const Row& r : rows) {
    stats.Add(r.ms);
    EXPECT_EQ(stats.CurrentText(), r.current);
    EXPECT_EQ(stats.AverageText(), r.average);
  }
  EXPECT_EQ(stats.Count(), 4);
}

// Which geodetic parameters give no grid position at all, and the words that
// tell the surveyor why. Only the texts of the chosen projection count; an
// unusable set never gives a position, a usable one converts.
TEST(SurveyGridParameters, UnusableParametersAreNamedAndGiveNoPosition) {
  // A usable transverse Mercator set. Each failing row starts from a fresh copy of it and spoils
  // exactly one field, so each row is expected to give one named reason.
  const auto utm = [] {
    devicesettings::GeodeticTexts g;
    g.semiMajorAxis = "6378137.0";
    g.flattening = "0.0033528106647474";
    g.scalePpm = g.rotX = g.rotY = g.rotZ = g.shiftX = g.shiftY = g.shiftZ = "0";
    g.centralMeridian = "9";
    g.referenceLatitude = "0";
    g.scaleFactor = "0.9996";
    g.falseEasting = "500000";
    g.falseNorthing = "0";
    return g;
  };
  // The one-parallel set uses lccSF and leaves both standard parallels empty; the two-parallel set
  // does the reverse. Neither is unusable for the fields it leaves empty.
  const auto lambert = [&](bool oneParallel) {
    devicesettings::GeodeticTexts g = utm();
    g.centralMeridian = g.scaleFactor = "";  // not used by the Lambert projection
    g.useLCC = true;
    g.lambert1 = oneParallel;
    g.lccSP1 = oneParallel ? "" : "44";
    g.lccSP2 = oneParallel ? "" : "46";
    g.lccSF = oneParallel ? "1" : "";
    g.lccCP = "45";
    g.lccM = "9";
    g.lccFE = "500000";
    g.lccFN = "0";
    return g;
  };
  struct Row {
    const char* name;
    devicesettings::GeodeticTexts g;
    const char* why;  // "" for usable parameters
  };
  std::vector<Row> rows = {{"transverse Mercator", utm(), ""},
                           {"Lambert, two parallels", lambert(false), ""},
                           {"Lambert, one parallel", lambert(true), ""}};
  const auto add = [&rows](const char* name, devicesettings::GeodeticTexts g, const char* why) {
    rows.push_back({name, std::move(g), why});
  };
  auto g = utm();
  g.flattening = "298.257223563";
  add("inverse flattening", g,
      "the flattening 298.257223563 is 1 or more: the flattening itself is asked for, not its inverse (WGS 84: "
      "0.0033528106647474, not 298.257223563)");
  g = utm();
  g.flattening = "-0.1";
  add("negative flattening", g, "the flattening -0.1 is below 0");
  g = utm();
  g.semiMajorAxis = "0";
  add("semi-major axis 0", g, "the semi-major axis 0 is not above 0");
  g = utm();
  g.rotY = "";
  add("empty datum rotation", g, "the Y rotation \"\" is not a number");
  g = utm();
  g.scaleFactor = "0";
  add("TM scale factor 0", g, "the TM scale factor 0 is not above 0");
  g = utm();
  g.falseEasting = "500 000";
  add("TM false easting with a blank", g, "the TM false easting \"500 000\" is not a number");
  g = lambert(false);
  g.lccSP1 = "50";
  g.lccSP2 = "-50";
  add("parallels 50 / -50", g,
      "the Lambert parameters are not accepted (code 1024: the standard parallels lie opposite each other (one is "
      "minus the other))");
  g = lambert(false);
  g.semiMajorAxis = "0";
  add("Lambert, semi-major axis 0", g, "the semi-major axis 0 is not above 0");
  g = lambert(true);
  g.lccSF = "0.1";
  add("Lambert, scale factor 0.1", g,
      "the Lambert parameters are not accepted (code 64: the scale factor lies outside 0.3 .. 3.0)");
  g = lambert(true);
  g.flattening = "0";
  add("Lambert on a sphere", g,
      "the Lambert parameters are not accepted (code 256: the inverse flattening 1/f lies outside 250 .. 350)");

  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The reason is fixed when the texts are read, and ToGrid repeats the same text as its
    // failure. With usable parameters, 0.002 degrees east of meridian 9 at latitude 45 is about
    // 111320 × cos 45 × 0.002 ≈ 157 m beyond the false easting.
    const gridconv::GridParameters p = gridconv::ParametersFrom(r.g);
    EXPECT_EQ(p.unusable, r.why);
    const gridconv::GridPosition at = gridconv::ToGrid(p, 45.001, 9.002, 50);
    EXPECT_EQ(at.ok, std::string(r.why).empty());
    EXPECT_EQ(at.failure, r.why);
    if (at.ok) {
      EXPECT_NEAR(at.easting, 500157, 1);
    }
  }

  // Usable parameters and a position the chain cannot take: told with the position.
  const gridconv::GridPosition pole = gridconv::ToGrid(gridconv::ParametersFrom(utm()), 95, 9.5, 0);
  // Latitude 95 passes the parameter check but not the conversion, so the failure text names the
  // position instead of a parameter.
  EXPECT_FALSE(pole.ok);
  EXPECT_EQ(pole.failure, "the conversion gives no grid position for latitude 95, longitude 9.5");
  EXPECT_EQ(gridconv::NoGridPositionText("why"),
            "No grid position is computed: why. Latitude, longitude and fix are recorded; Easting and Northing stay "
            "empty.");
}

}  // namespace
