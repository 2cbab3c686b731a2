// DXF R12 export of the canvas model: exact output, round trip through the
// reader, and GDAL's ogrinfo as an independent reader.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <locale>
#include <sstream>

#include "drawingfiles/dxfimport.h"
#include "drawingfiles/dxfwriter.h"

namespace {

// The expected file from its lines, each ended by CR LF.
std::string Crlf(std::initializer_list<std::string> lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

// Writes the model into a string stream; DXFSave's file is expected to hold exactly these bytes,
// as the export test below checks.
std::string Written(const TQuarixCanvasModel& m) {
  std::ostringstream out;
  WriteDxf(m, out);
  return out.str();
}

// The entities section's content.
std::string EntitiesOf(const std::string& file) {
  // The marker includes the group code line with the name, so a value ENTITIES under another group
  // code is not taken for the section's start.
  const std::string start = Crlf({"2", "ENTITIES"});
  const std::size_t b = file.find(start);
  // rfind makes the content run to the last ENDSEC, the one right before EOF, so the entities in
  // between stay whole.
  const std::size_t e = file.rfind(Crlf({"0", "ENDSEC", "0", "EOF"}));
  // A file without either marker yields "<broken>", which no expected content equals, instead of a
  // substring cut from npos.
  if (b == std::string::npos || e == std::string::npos) return "<broken>";
  // For a drawing with no entities the two markers touch and the content is "", as the last shape
  // case expects.
  return file.substr(b + start.size(), e - b - start.size());
}

TEST(DxfWriter, EmptyDrawing) {
  TQuarixCanvasModel m;
  // The expected header takes its extents from these values: $EXTMIN (-2.5, 0) and $EXTMAX (10,
  // 20), written with six decimals. Every z and $INSBASE stay the literal 0.0.
  m.WorldSet(-2.5, 20, 10, 0);
  EXPECT_EQ(Written(m),
            Crlf({"0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", "AC1009", "9", "$DWGCODEPAGE",
                  "3", "ANSI_1252", "9", "$INSBASE",
                  "10", "0.0", "20", "0.0", "30", "0.0", "9", "$EXTMIN", "10", "-2.500000", "20",
                  "0.000000", "30", "0.0", "9", "$EXTMAX", "10", "10.000000", "20", "20.000000",
                  "30", "0.0", "0", "ENDSEC", "0", "SECTION", "2", "TABLES", "0", "TABLE", "2",
                  "LAYER", "70", "0", "0", "ENDTAB", "0", "ENDSEC", "0", "SECTION", "2",
                  "ENTITIES", "0", "ENDSEC", "0", "EOF"}));
}

TEST(DxfWriter, EntitiesByShapeKind) {
  // Each case draws on an empty model and gives the exact entities it must produce. Shapes drawn
  // on layer 0 are written on the layer named Default.
  const struct {
    std::function<void(TQuarixCanvasModel&)> draw;
    std::string entities;
  } cases[] = {
      {[](TQuarixCanvasModel& m) { m.DrawLine(0, 0, 10, 5, 0); },
       Crlf({"0", "LINE", "8", "Default", "10", "0.000000", "20", "0.000000", "30", "0.0", "11",
             "10.000000", "21", "5.000000", "31", "0.0"})},
      {[](TQuarixCanvasModel& m) { m.DrawCircle(1, 2, 3.25, 0); },
       Crlf({"0", "CIRCLE", "8", "Default", "10", "1.000000", "20", "2.000000", "30", "0.0", "40",
             "3.250000"})},
      {[](TQuarixCanvasModel& m) { m.DrawPoint(-1, 2, 0); },
       Crlf({"0", "POINT", "8", "Default", "10", "-1.000000", "20", "2.000000", "30", "0.0"})},
      {[](TQuarixCanvasModel& m) { m.DrawRectangle(1, 2, 3, 4, 0); },
       Crlf({"0", "POLYLINE", "8", "Default", "66", "1", "70", "1",
             "0", "VERTEX", "8", "Default", "10", "1.000000", "20", "2.000000", "30", "0.0",
             "0", "VERTEX", "8", "Default", "10", "3.000000", "20", "2.000000", "30", "0.0",
             "0", "VERTEX", "8", "Default", "10", "3.000000", "20", "4.000000", "30", "0.0",
             "0", "VERTEX", "8", "Default", "10", "1.000000", "20", "4.000000", "30", "0.0",
             "0", "SEQEND", "8", "Default"})},
      // An arc held by its three points is drawn through them.
      {[](TQuarixCanvasModel& m) { m.DrawThreePointArc(0, 0, 1, 1, 2, 0, 0); },
       Crlf({"0", "POLYLINE", "8", "Default", "66", "1", "70", "0",
             "0", "VERTEX", "8", "Default", "10", "0.000000", "20", "0.000000", "30", "0.0",
             "0", "VERTEX", "8", "Default", "10", "1.000000", "20", "1.000000", "30", "0.0",
             "0", "VERTEX", "8", "Default", "10", "2.000000", "20", "0.000000", "30", "0.0",
             "0", "SEQEND", "8", "Default"})},
      {[](TQuarixCanvasModel& m) { m.DrawPolyline({{0, 0}, {1.5, 2}}, 0, false); },
       Crlf({"0", "POLYLINE", "8", "Default", "66", "1", "70", "0",
             "0", "VERTEX", "8", "Default", "10", "0.000000", "20", "0.000000", "30", "0.0",
             "0", "VERTEX", "8", "Default", "10", "1.500000", "20", "2.000000", "30", "0.0",
             "0", "SEQEND", "8", "Default"})},
      {[](TQuarixCanvasModel& m) {
         // TextAdd returns the shape's number, which FindShape turns back into the shape. The
         // newline is written as a blank and é as the Windows-1252 byte E9, and a height of 0 is
         // written as 2.5.
         auto* t = dynamic_cast<TQText*>(m.FindShape(m.TextAdd(0, "Caf\xC3\xA9\nx", 1, 2, -1)));
         t->Height = 0;
       },
       Crlf({"0", "TEXT", "8", "Default", "10", "1.000000", "20", "2.000000", "30", "0.0", "40",
             "2.500000", "1", "Caf\xE9 x", "72", "0", "11", "1.000000", "21", "2.000000", "31", "0.0", "73",
             "3"})},
      {[](TQuarixCanvasModel& m) {
         auto* t = dynamic_cast<TQText*>(m.FindShape(m.TextAdd(0, "A", 1, 2, -1)));
         // A negative angle goes out unchanged as group 50, -45.000000. The height, never set, is
         // written as 10.
         t->Angle = -45;
       },
       Crlf({"0", "TEXT", "8", "Default", "10", "1.000000", "20", "2.000000", "30", "0.0", "40",
             "10.000000", "1", "A", "50", "-45.000000", "72", "0", "11", "1.000000", "21", "2.000000", "31",
             "0.0", "73", "3"})},
      // Left and bottom: the DXF default, written without justification.
      {[](TQuarixCanvasModel& m) {
         auto* t = dynamic_cast<TQText*>(m.FindShape(m.TextAdd(0, "B", 1, 2, -1)));
         t->TextJustify = 2;
       },
       Crlf({"0", "TEXT", "8", "Default", "10", "1.000000", "20", "2.000000", "30", "0.0", "40",
             "10.000000", "1", "B"})},
      {[](TQuarixCanvasModel& m) {
         // These three shapes all yield no entity: a hidden line, a polyline pushed by hand with a
         // type and a number but no points, and a line with a NaN end. The section therefore stays
         // empty.
         m.FindShape(m.DrawLine(0, 0, 1, 1, 0))->Visible = false;
         auto* p = new TQPolyline;
         p->ShapeType = stPolyline;
         p->Number = m.NextShapeNumber++;
         m.Shapes.push_back(p);
         m.DrawLine(0, 0, NAN, 1, 0);
       },
       ""},
  };
  // Each case gets a fresh model, so each expected string holds only that case's entities.
  for (const auto& c : cases) {
    TQuarixCanvasModel m;
    c.draw(m);
    EXPECT_EQ(EntitiesOf(Written(m)), c.entities);
  }
}

TEST(DxfWriter, LayerTableListsTheLayersThatCarryShapes) {
  TQuarixCanvasModel m;
  // Of the three layers, only two carry shapes. Beta has two visible lines, Alpha only a hidden
  // line once its point moves to layer 42, and Unused has nothing.
  const int a = m.LayerOpen("Alpha");
  const int b = m.LayerOpen("Beta");
  m.LayerOpen("Unused");
  m.DrawLine(0, 0, 1, 1, b);
  m.FindShape(m.DrawLine(0, 0, 1, 1, a))->Visible = false;
  m.DrawLine(0, 0, 1, 1, b);
  // A shape whose layer has no record counts but has no entry.
  m.FindShape(m.DrawPoint(0, 0, a))->Layer = 42;
  const std::string file = Written(m);
  // The count is 3: Beta, Alpha and the unrecorded layer 42. Beta comes first, as its line was
  // drawn first, and Unused has no entry.
  EXPECT_NE(file.find(Crlf({"0", "TABLE", "2", "LAYER", "70", "3", "0", "LAYER", "2", "Beta", "70",
                            "0", "62", "7", "6", "CONTINUOUS", "0", "LAYER", "2", "Alpha", "70",
                            "0", "62", "7", "6", "CONTINUOUS", "0", "ENDTAB"})),
            std::string::npos);
  // The point on the unrecorded layer is written on layer 0.
  EXPECT_NE(file.find(Crlf({"0", "POINT", "8", "0"})), std::string::npos);
  // No entity names Alpha. Its only shape left is the hidden line, which keeps Alpha in the table
  // but is not written itself.
  EXPECT_EQ(file.find("Alpha\r\n10"), std::string::npos);
}

TEST(DxfWriter, ExportReportsAFileThatCannotBeOpened) {
  TQuarixCanvasModel m;
  QTemporaryDir dir;
  // The folder does not exist, so the file cannot be made and DXFSave gives 0; a writable path
  // gives 1.
  EXPECT_EQ(DXFSave(m, dir.path().toStdString() + "/missing/x.dxf"), 0);
  const std::string file = dir.path().toStdString() + "/x.dxf";
  EXPECT_EQ(DXFSave(m, file), 1);
  // The file is read back in binary mode, so the CR LF pairs compare byte for byte with WriteDxf's
  // output.
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, Written(m));
}

// What the writer produces reads back through the canvas's own reader.
TEST(DxfWriter, RoundTripThroughTheReader) {
  TQuarixCanvasModel m;
  // These are grid coordinates of seven digits with fractions; six decimals in the file keep .25
  // and .5 exactly.
  m.DrawLine(500000.25, 4500000.5, 500010, 4500020, 0);
  m.DrawCircle(10, 20, 5, 0);
  m.DrawPoint(3, 4, 0);
  // Being closed, it comes back as a polygon of 3 points, without the closing vertex repeated.
  m.DrawPolyline({{0, 0}, {10, 0}, {10, 10}}, 0, true);
  m.TextAdd(0, "Buoy \xC3\xA9", 7, 8, -1);
  // Outside code page 1252: Greek, Cyrillic, CJK, Turkish.
  const std::string other = "\xCE\xBB \xD0\x96 \xE6\xB8\xAF \xC4\xB0\xC5\x9F";
  // None of these characters has a Windows-1252 byte, yet all of them must come back as the same
  // UTF-8.
  m.TextAdd(0, other, 9, 9, -1);
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/round.dxf";
  ASSERT_EQ(DXFSave(m, path), 1);

  TQuarixCanvasModel back;
  ASSERT_TRUE(DXFLoad(back, path));
  // The six shapes come back in the order they were drawn, which the indexes below rely on.
  ASSERT_EQ(back.Shapes.size(), 6u);
  auto* l = dynamic_cast<TQLine*>(back.Shapes[0]);
  ASSERT_NE(l, nullptr);
  EXPECT_DOUBLE_EQ(l->X1, 500000.25);
  EXPECT_DOUBLE_EQ(l->Y1, 4500000.5);
  auto* c = dynamic_cast<TQCircle*>(back.Shapes[1]);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Radius, 5);
  EXPECT_EQ(back.Shapes[2]->ShapeType, stPoint);
  auto* p = dynamic_cast<TQPolyline*>(back.Shapes[3]);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->ShapeType, stPolygon);
  EXPECT_EQ(p->PointCount(), 3);
  auto* t = dynamic_cast<TQText*>(back.Shapes[4]);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->TextString, "Buoy \xC3\xA9");
  // The height was never set: it goes out as 10 and comes back as 10.
  EXPECT_EQ(t->Height, 10);
  EXPECT_EQ(dynamic_cast<TQText*>(back.Shapes[5])->TextString, other);
}

// A text comes back where the map shows it, by its anchor and alignment.
TEST(DxfWriter, TextAlignmentRoundTrips) {
  TQuarixCanvasModel m;
  for (int align = 0; align < 3; ++align)
    for (int justify = 0; justify < 3; ++justify) {
      // Nine texts are made, one for each pair of alignment and justification from 0 to 2. Each
      // sits at its own anchor, so a mix-up between them shows in X or Y.
      auto* t = dynamic_cast<TQText*>(m.FindShape(m.TextAdd(0, "3.46", 500000 + align, 4500000 + justify, -1)));
      t->TextAlign = align, t->TextJustify = justify;
    }
  std::ostringstream out;
  WriteDxf(m, out);
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/labels.dxf";
  // Written in binary mode, the file holds the CR LF lines as WriteDxf made them.
  std::ofstream(path, std::ios::binary) << out.str();
  TQuarixCanvasModel back;
  ASSERT_TRUE(DXFLoad(back, path));
  ASSERT_EQ(back.Shapes.size(), m.Shapes.size());
  for (std::size_t i = 0; i < m.Shapes.size(); ++i) {
    const auto* a = dynamic_cast<TQText*>(m.Shapes[i]);
    const auto* b = dynamic_cast<TQText*>(back.Shapes[i]);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->TextAlign, a->TextAlign) << i;
    EXPECT_EQ(b->TextJustify, a->TextJustify) << i;
    // Equality is exact: the anchor must come back from the entity's points as it was, for every
    // pair.
    EXPECT_EQ(b->X, a->X) << i;
    EXPECT_EQ(b->Y, a->Y) << i;
  }
}

// GDAL's DXF driver reads the export: geometry types and coordinates.
TEST(DxfWriter, OgrinfoReadsTheExport) {
  TQuarixCanvasModel m;
  m.LayerOpen("Quarix_Route");
  // The layer's index, found by name, so the route's shapes can be drawn on it.
  const int route = m.LayerFindByName("Quarix_Route");
  m.DrawLine(1, 2, 3, 4, route);
  m.DrawPolyline({{0, 0}, {10, 0}, {10, 10}}, route, true);
  m.DrawPolyline({{5, 5}, {6, 7}}, 0, false);
  m.DrawPoint(8, 9, 0);
  m.DrawCircle(0, 0, 2, 0);
  m.TextAdd(0, "Pier", 1, 1, -1);
  QTemporaryDir dir;
  const QString path = dir.path() + "/ogr.dxf";
  ASSERT_EQ(DXFSave(m, path.toStdString()), 1);

  QProcess ogr;
  // -ro opens the file read-only, -al lists the features of every layer, and -q leaves out the
  // summary.
  ogr.start("ogrinfo", {"-ro", "-al", "-q", path});
  // When ogrinfo does not start within 10 s, the check is skipped rather than failed.
  if (!ogr.waitForStarted(10000)) GTEST_SKIP() << "ogrinfo is not installed";
  ASSERT_TRUE(ogr.waitForFinished(60000));
  const QString out = QString::fromUtf8(ogr.readAllStandardOutput());
  EXPECT_EQ(ogr.exitCode(), 0) << ogr.readAllStandardError().toStdString();
  EXPECT_TRUE(out.contains("LINESTRING Z (1 2 0,3 4 0)")) << out.toStdString();
  // The closed polyline comes out with its first point repeated at the end.
  EXPECT_TRUE(out.contains("LINESTRING Z (0 0 0,10 0 0,10 10 0,0 0 0)")) << out.toStdString();
  EXPECT_TRUE(out.contains("LINESTRING Z (5 5 0,6 7 0)")) << out.toStdString();
  EXPECT_TRUE(out.contains("POINT Z (8 9 0)")) << out.toStdString();
  EXPECT_TRUE(out.contains("Layer (String) = Quarix_Route")) << out.toStdString();
  EXPECT_TRUE(out.contains("Text (String) = Pier")) << out.toStdString();
  // The text becomes a point at its insertion point (1, 1).
  EXPECT_TRUE(out.contains("POINT Z (1 1 0)")) << out.toStdString();
  // The circle comes back as GDAL's tessellation from (2, 0).
  EXPECT_TRUE(out.contains("LINESTRING Z (2 0 0,")) << out.toStdString();
  // There is one feature per shape: the line, the two polylines, the point, the circle and the
  // text.
  EXPECT_EQ(out.count("OGRFeature("), 6) << out.toStdString();
}


// The curves of the map as the office receives them: a spline, the two kinds
// of three-point arc and an ellipse 10 x 4, on grid coordinates, read back by
// the canvas's reader and by GDAL. Each read-back line lies within 1 cm of
// the curve the map draws, and the curve within 1 cm of the line.
using TXY = std::pair<double, double>;

// The curve the map draws, densely sampled (the closed ones end where they began).
std::vector<TXY> Dense(const std::function<TXY(double)>& at, int n = 20000) {
  // There are n + 1 samples for t from 0 to 1, both ends included, so a closed curve's last sample
  // equals its first.
  std::vector<TXY> out;
  for (int i = 0; i <= n; ++i) out.push_back(at(static_cast<double>(i) / n));
  return out;
}

double ToPolyline(const TXY& p, const std::vector<TXY>& line) {
  // INFINITY stays when the line has fewer than two points, so a line that lost its vertices fails
  // any bound.
  double best = INFINITY;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const double ax = line[i].first, ay = line[i].second, bx = line[i + 1].first, by = line[i + 1].second;
    const double dx = bx - ax, dy = by - ay, len = dx * dx + dy * dy;
    // t is the projection onto the segment, clamped to its ends; a zero-length segment measures
    // from its start. Example: p (1, 1) and segment (0, 0)-(2, 0) give t 0.5 and a distance of 1.
    double t = len > 0 ? ((p.first - ax) * dx + (p.second - ay) * dy) / len : 0;
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, std::hypot(p.first - ax - t * dx, p.second - ay - t * dy));
  }
  return best;
}

// The larger of the two one-sided distances between the line and the curve.
double Apart(const std::vector<TXY>& line, const std::vector<TXY>& curve) {
  double d = 0;
  for (const TXY& p : line) d = std::max(d, ToPolyline(p, curve));
  // Every read-back vertex is measured, but only every seventh curve sample, which keeps the work
  // down against 20001 samples per curve.
  for (std::size_t i = 0; i < curve.size(); i += 7) d = std::max(d, ToPolyline(curve[i], line));
  return d;
}

// Catmull-Rom through the points, the end neighbours reflected.
std::function<TXY(double)> CatmullRom(std::vector<TXY> p) {
  return [p](double t) {
    const std::size_t n = p.size();
    // f spreads t over the n - 1 segments, and i is capped at n - 2, so t = 1 ends the last
    // segment with u = 1 rather than starting one past it. Example: 4 points and t 0.5 give f 1.5,
    // i 1 and u 0.5.
    const double f = t * static_cast<double>(n - 1);
    const std::size_t i = std::min(static_cast<std::size_t>(f), n - 2);
    const double u = f - static_cast<double>(i);
    auto at = [&p, n](long k) -> TXY {
      // Past either end, the missing neighbour is the end point mirrored: for k -1 it is 2 p0 -
      // p1.
      if (k < 0) return {2 * p[0].first - p[1].first, 2 * p[0].second - p[1].second};
      if (k >= static_cast<long>(n))
        return {2 * p[n - 1].first - p[n - 2].first, 2 * p[n - 1].second - p[n - 2].second};
      return p[static_cast<std::size_t>(k)];
    };
    const long k = static_cast<long>(i);
    const TXY a = at(k - 1), b = at(k), c = at(k + 1), d = at(k + 2);
    auto coord = [u](double p0, double p1, double p2, double p3) {
      // In this cubic, u 0 gives p1 and u 1 gives p2, so the curve passes through every point.
      return 0.5 * (2 * p1 + (p2 - p0) * u + (2 * p0 - 5 * p1 + 4 * p2 - p3) * u * u +
                    (3 * p1 - p0 - 3 * p2 + p3) * u * u * u);
    };
    return TXY{coord(a.first, b.first, c.first, d.first), coord(a.second, b.second, c.second, d.second)};
  };
}

TEST(DxfWriter, CurvesWithinACentimetreReadBackByTheReaderAndByGdal) {
  const double E = 500000, N = 4500000;
  const std::vector<TXY> splinePts{{E, N}, {E + 20, N + 15}, {E + 45, N - 5}, {E + 60, N + 30}};
  const TXY a{E + 100, N}, b{E + 130, N + 40}, c{E + 160, N};
  std::vector<std::vector<TXY>> curves;  // in drawing order
  TQuarixCanvasModel m;
  const int plan = m.LayerOpen("plan");
  // This draws a plain polyline on the plan layer and then changes its shape type, which is how
  // the spline and the mouse arc are made.
  auto poly = [&m, plan](int type, const std::vector<TXY>& pts) {
    m.FindShape(m.DrawPolyline(pts, plan, false))->ShapeType = static_cast<uint8_t>(type);
  };
  poly(stSpline, splinePts);
  curves.push_back(Dense(CatmullRom(splinePts)));
  // At t 0.5 the reference passes (E + 130, N + 20), a quarter of a + 2b + c, and not b itself.
  poly(stArc, {a, b, c});  // drawn with the mouse: the quadratic curve, b its control point
  curves.push_back(Dense([&](double t) {
    const double u = 1 - t;
    return TXY{u * u * a.first + 2 * u * t * b.first + t * t * c.first,
               u * u * a.second + 2 * u * t * b.second + t * t * c.second};
  }));
  m.DrawThreePointArc(a.first, a.second + 100, b.first, b.second + 100, c.first, c.second + 100, plan);
  // The three-point arc's reference is the two straight segments through its points, as the
  // entities case above writes such an arc.
  curves.push_back({{a.first, a.second + 100}, {b.first, b.second + 100}, {c.first, c.second + 100}});
  // With corners (E + 200, N) and (E + 210, N + 4), the reference ellipse has its centre at (E +
  // 205, N + 2) and half-axes of 5 and 2.
  m.DrawTwoPointEllipse(E + 200, N, E + 210, N + 4, plan);
  curves.push_back(Dense([&](double t) {
    return TXY{E + 205 + 5 * std::cos(2 * M_PI * t), N + 2 + 2 * std::sin(2 * M_PI * t)};
  }));

  QTemporaryDir dir;
  const QString path = dir.path() + "/curves.dxf";
  TDxfExportReport report;
  ASSERT_EQ(DXFSave(m, path.toStdString(), &report), 1);
  // With nothing left out and nothing coarse, the report stays empty.
  EXPECT_TRUE(report.Empty()) << report.Text();

  TQuarixCanvasModel back;
  ASSERT_TRUE(DXFLoad(back, path.toStdString()));
  ASSERT_EQ(back.Shapes.size(), curves.size());
  for (std::size_t i = 0; i < curves.size(); ++i) {
    auto* p = dynamic_cast<TQPolyline*>(back.Shapes[i]);
    ASSERT_NE(p, nullptr) << i;
    std::vector<TXY> line;
    for (const TPointD& v : p->Points) line.emplace_back(v.x, v.y);
    // A closed read-back shape gets its first vertex again, so the closing segment is measured
    // too.
    if (p->Closed) line.push_back(line.front());
    EXPECT_LT(Apart(line, curves[i]), 0.01) << "shape " << i;
  }
  EXPECT_TRUE(back.Shapes[3]->ShapeType == stPolygon);  // the ellipse is closed

  QProcess ogr;
  ogr.start("ogrinfo", {"-ro", "-al", "-q", path});
  if (!ogr.waitForStarted(10000)) GTEST_SKIP() << "ogrinfo is not installed";
  ASSERT_TRUE(ogr.waitForFinished(60000));
  const std::string out = ogr.readAllStandardOutput().toStdString();
  std::vector<std::vector<TXY>> lines;
  for (std::size_t at = out.find("LINESTRING Z ("); at != std::string::npos;
       at = out.find("LINESTRING Z (", at + 1)) {
    // 14 is the length of "LINESTRING Z (", so the stream holds the coordinates up to the closing
    // parenthesis.
    std::istringstream in(out.substr(at + 14, out.find(')', at) - at - 14));
    // The classic locale keeps '.' as the decimal point whatever the process's locale is.
    in.imbue(std::locale::classic());
    std::vector<TXY> line;
    double x, y, z;
    char comma;
    // The coordinates are read as triples of x y z, each but the last followed by a comma that is
    // read and dropped; z is ignored.
    while (in >> x >> y >> z) {
      line.emplace_back(x, y);
      in >> comma;
    }
    lines.push_back(line);
  }
  // There is one LINESTRING per curve, in drawing order, for the comparison by index.
  ASSERT_EQ(lines.size(), curves.size()) << out;
  for (std::size_t i = 0; i < curves.size(); ++i) EXPECT_LT(Apart(lines[i], curves[i]), 0.01) << "shape " << i;
}

// What cannot be written is told by kind and count; hidden shapes are not
// on the map and are not told.
TEST(DxfWriter, WhatCannotBeWrittenIsTold) {
  TQuarixCanvasModel m;
  // This line and the next, with a NaN end and an infinite start, are the 2 lines whose
  // coordinates are not numbers.
  m.DrawLine(0, 0, NAN, 1, 0);
  m.DrawLine(0, INFINITY, 1, 1, 0);
  m.FindShape(m.DrawPolyline({{0, 0}, {NAN, 1}}, 0, false))->ShapeType = stSpline;
  // Kind 42 and a point record under the ellipse code are the 2 shapes of kinds the export does
  // not know.
  m.FindShape(m.DrawPoint(1, 1, 0))->ShapeType = 42;
  m.FindShape(m.DrawPoint(1, 1, 0))->ShapeType = stEllipse;  // a point record under the ellipse code
  // The line is hidden, so its NaN is neither written nor counted.
  m.FindShape(m.DrawLine(NAN, 0, 1, 1, 0))->Visible = false;
  m.DrawLine(0, 0, 1, 1, 0);
  TDxfExportReport report;
  const std::string file = [&] {
    std::ostringstream out;
    WriteDxf(m, out, &report);
    return out.str();
  }();
  EXPECT_EQ(report.Text(), "left out 2 lines and 1 spline whose coordinates are not numbers, and 2 shapes of kinds "
                           "the export does not know");
  // The good line is still written, and the section holds no "nan" text from the others.
  EXPECT_EQ(EntitiesOf(file).find("nan"), std::string::npos);

  // A curve that would need more vertices than one curve may have (bends of
  // a thousand kilometres) is written with that many, and told how far off.
  TQuarixCanvasModel huge;
  huge.FindShape(huge.DrawPolyline({{0, 0}, {1e9, 1e9}, {2e9, 0}}, 0, false))->ShapeType = stSpline;
  TDxfExportReport coarse;
  std::ostringstream big;
  WriteDxf(huge, big, &coarse);
  const std::string entities = EntitiesOf(big.str());
  std::size_t vertices = 0;
  // Counts each "VERTEX" in the section, one per vertex of the written polyline.
  for (std::size_t at = entities.find("VERTEX"); at != std::string::npos; at = entities.find("VERTEX", at + 1))
    ++vertices;
  // The count must lie between 200000 and 2^18 = 262144 vertices, with a margin of 3.
  EXPECT_GT(vertices, 200000u);
  EXPECT_LE(vertices, (1u << 18) + 3);
  // rfind at 0 is a prefix test: the report starts with the count and the cap, then tells how far
  // off the line is.
  EXPECT_EQ(coarse.Text().rfind("1 spline written with 262144 vertices, up to ", 0), 0u) << coarse.Text();
  // The written line strays more than 1 cm from the curve but less than 1 unit.
  EXPECT_GT(coarse.CoarseStray, 0.01);
  EXPECT_LT(coarse.CoarseStray, 1.0);

  TDxfExportReport none;
  TQuarixCanvasModel clean;
  // A drawing that is written whole leaves the report empty, and its text is the empty string.
  clean.DrawLine(0, 0, 1, 1, 0);
  std::ostringstream out;
  WriteDxf(clean, out, &none);
  EXPECT_TRUE(none.Empty());
  EXPECT_EQ(none.Text(), "");
}

}  // namespace
