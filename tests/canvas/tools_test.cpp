// Mouse and keyboard tools fed with (button, shift, pixel) sequences. The
// control is 400 x 300 pixels showing x 0..400, y 0..300: one world unit per
// pixel, world y = 300 - pixel row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/canvasmodel.h"

namespace {

using B = TMouseButton;

struct Events {
  std::vector<std::string> log;
};

// Each test gets a fresh model showing a 400 by 300 world at one unit per pixel, with handlers
// that append every drawing, press and selection event to ev.log as text.
class Tools : public ::testing::Test {
 protected:
  TQuarixCanvasModel m;
  Events ev;

  void SetUp() override {
    // The argument order is left, top, right, bottom, so world y grows upward while pixel rows
    // grow downward.
    m.WorldSet(0, 300, 400, 0);
    m.OnDrawBegin = [this](TQuarixCanvasModel*, int16_t t, double x, double y) {
      ev.log.push_back("begin " + std::to_string(t) + " " + Num(x) + "," + Num(y));
    };
    m.OnDrawEnd = [this](TQuarixCanvasModel*, int16_t t, double x, double y) {
      ev.log.push_back("end " + std::to_string(t) + " " + Num(x) + "," + Num(y));
    };
    // The expected logs show the third value as the tool in effect: 5 while drawing a polyline, 0
    // when no tool is set.
    m.OnWorldMouseDown = [this](TQuarixCanvasModel*, int16_t b, int16_t s, int16_t a, double x, double y) {
      ev.log.push_back("down " + std::to_string(b) + " " + std::to_string(s) + " " + std::to_string(a) + " " +
                       Num(x) + "," + Num(y));
    };
    m.OnShapeNumberSelected = [this](TQuarixCanvasModel*, int16_t t, int32_t n) {
      ev.log.push_back("selected " + std::to_string(t) + " " + std::to_string(n));
    };
  }
  // Truncates toward zero, so 10.9 logs as "10"; the whole-pixel presses used here keep the logged
  // coordinates exact.
  static std::string Num(double v) { return std::to_string(static_cast<long>(v)); }
  // Press at the pixel of world (x, y).
  void Press(B b, double x, double y, int16_t shift = 0) {
    // World (10, 10) becomes pixel (10, 290): x is kept and the row is 300 - y.
    m.MouseDown(b, shift, static_cast<int>(x), static_cast<int>(300 - y));
  }
  void Move(double x, double y) { m.MouseMove(0, static_cast<int>(x), static_cast<int>(300 - y)); }
  // Returns the events since the last call and empties the log, so each check sees only what the
  // latest steps raised.
  std::vector<std::string> Drop() {
    auto v = ev.log;
    ev.log.clear();
    return v;
  }
};

TEST_F(Tools, PolylineThreePressesAndRightClick) {
  m.CurrentTool = stPolyline;
  // Read before drawing so the test can confirm that the finished polyline takes the number that
  // was next at the start.
  const int32_t next = m.NextShapeNumber;
  Press(B::mbLeft, 10, 10);
  Press(B::mbLeft, 50, 10);
  Press(B::mbLeft, 50, 10);  // the same point adds nothing
  Press(B::mbLeft, 50, 60);
  EXPECT_EQ(m.DrawingPolyline->PointCount(), 3);
  EXPECT_TRUE(m.Shapes.empty());
  // The right press finishes the polyline without adding its point (the count stays 3), but the
  // end event still reports 70,70. The tool drops back to 0 because KeepTool is off.
  Press(B::mbRight, 70, 70);
  ASSERT_EQ(m.Shapes.size(), 1u);
  auto* p = dynamic_cast<TQPolyline*>(m.Shapes[0]);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Number, next);
  EXPECT_EQ(p->PointCount(), 3);
  EXPECT_EQ(p->ShapeType, 5);
  EXPECT_EQ(m.ShapeCount, 1);
  EXPECT_EQ(m.CurrentTool, 0);
  EXPECT_EQ(m.DrawingPolyline, nullptr);
  EXPECT_TRUE(m.ShapeJustFinished);
  // A repeated point still raises a down event even though it adds no vertex; begin fires only on
  // the first point.
  EXPECT_EQ(Drop(), (std::vector<std::string>{"down 1 0 5 10,10", "begin 5 10,10", "down 1 0 5 50,10",
                                              "down 1 0 5 50,10", "down 1 0 5 50,60", "end 5 70,70"}));
}

// With KeepTool set, the polygon tool stays active after finishing, and the closed shape takes the
// current layer and its brush colour.
TEST_F(Tools, KeepToolAndPolygonBrush) {
  const int l = m.LayerOpen("L");
  m.SetLayerBrushFg(l, clRed);
  m.SetLayerBrushStyle(l, bsSolid);
  m.CurrentLayer = l;
  m.CurrentTool = stPolygon;
  m.KeepTool = true;
  Press(B::mbLeft, 0, 0);
  Press(B::mbLeft, 10, 0);
  Press(B::mbLeft, 10, 10);
  Press(B::mbRight, 0, 0);
  EXPECT_EQ(m.CurrentTool, stPolygon);
  auto* p = dynamic_cast<TQPolyline*>(m.Shapes.at(0));
  EXPECT_TRUE(p->Closed);
  EXPECT_EQ(p->BrushFg, clRed);
  EXPECT_EQ(p->Layer, l);
}

// A polyline with one point is dropped on the right press, yet it has used up number 1, so the
// next shape drawn gets number 2.
TEST_F(Tools, DiscardedPolylineSkipsItsNumber) {
  m.CurrentTool = stPolyline;
  Press(B::mbLeft, 10, 10);
  Press(B::mbRight, 10, 10);
  EXPECT_TRUE(m.Shapes.empty());
  EXPECT_EQ(m.DrawLine(0, 0, 1, 1, 0), 2);
}

TEST_F(Tools, FirstLeftPressAfterFinishOnlyMovesReference) {
  const int32_t target = m.DrawRectangle(100, 100, 200, 200, 0);
  m.CurrentTool = stLine;
  Press(B::mbLeft, 10, 10);
  Press(B::mbLeft, 20, 10);
  Press(B::mbRight, 30, 10);
  Drop();
  // The first left press after a finish only moves the reference point and clears
  // ShapeJustFinished, so nothing is selected.
  Press(B::mbLeft, 150, 150);  // would select the rectangle
  EXPECT_FALSE(m.GetShapeIsSelected(target));
  EXPECT_FALSE(m.ShapeJustFinished);
  EXPECT_EQ(m.RefX, 150);
  // After ClearDrawingState the next press acts normally.
  m.CurrentTool = stLine;
  Press(B::mbLeft, 10, 10);
  Press(B::mbRight, 10, 10);
  m.ClearDrawingState();
  Drop();
  Press(B::mbLeft, 150, 150);
  EXPECT_TRUE(m.GetShapeIsSelected(target));
  // Type 1 is the rectangle type, as in TwoClickShapes, and number 1 is the first shape made in
  // this model.
  EXPECT_EQ(Drop().back(), "selected 1 1");
}

// The second press completes a shape unless it is degenerate: identical corners, an ellipse with
// equal y, or a zero radius. In every case drawing stays on for the next shape and the first point
// is cleared.
TEST_F(Tools, TwoClickShapes) {
  struct Case {
    int tool;
    double x2, y2;
    int created;  // shapes made
    int type;
  };
  const Case cases[] = {
      {stRectangle, 10, 0, 1, 1}, {stRectangle, 0, 0, 0, 0},  // identical corners
      {stEllipseTool, 10, 0, 0, 0},                           // equal y
      {stEllipseTool, 10, 5, 1, 20}, {stCircle, 3, 4, 1, 19}, {stCircle, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // A new model for each case, so shapes left by one case are not counted in the next.
    TQuarixCanvasModel k;
    k.WorldSet(0, 300, 400, 0);
    k.CurrentTool = c.tool;
    k.MouseDown(B::mbLeft, 0, 0, 300);
    k.MouseDown(B::mbLeft, 0, static_cast<int>(c.x2), static_cast<int>(300 - c.y2));
    ASSERT_EQ(static_cast<int>(k.Shapes.size()), c.created) << c.tool;
    EXPECT_TRUE(k.IsDrawing) << "between shapes";
    EXPECT_FALSE(k.HasFirstPoint);
    EXPECT_EQ(k.RubberX1, 0);
    if (c.created) {
      EXPECT_EQ(k.Shapes[0]->ShapeType, c.type);
    }
    if (c.tool == stCircle && c.created) {
      // Corner (0, 0) to (3, 4) gives radius sqrt(9 + 16) = 5.
      EXPECT_DOUBLE_EQ(dynamic_cast<TQCircle*>(k.Shapes[0])->Radius, 5);
    }
  }
}

// Each left press after the first ends a line and starts the next one at the same point; the right
// press ends the chain and adds nothing.
TEST_F(Tools, LineChain) {
  m.CurrentTool = stLine;
  Press(B::mbLeft, 10, 10);
  Press(B::mbLeft, 20, 10);
  Press(B::mbLeft, 20, 30);
  Press(B::mbRight, 0, 0);
  ASSERT_EQ(m.Shapes.size(), 2u);
  auto* a = dynamic_cast<TQLine*>(m.Shapes[0]);
  auto* b = dynamic_cast<TQLine*>(m.Shapes[1]);
  EXPECT_EQ(a->X1, 10);
  EXPECT_EQ(a->X2, 20);
  EXPECT_EQ(b->X1, 20);
  EXPECT_EQ(b->Y2, 30);
}

// The third press completes an arc stored as a three-point polyline of type 10. Drawing stays on,
// so a fourth press begins a new arc.
TEST_F(Tools, ArcThreePressesThenNextArc) {
  m.CurrentTool = stArc;
  Press(B::mbLeft, 0, 0);
  Press(B::mbLeft, 5, 5);
  Press(B::mbLeft, 10, 0);
  ASSERT_EQ(m.Shapes.size(), 1u);
  EXPECT_EQ(m.Shapes[0]->ShapeType, 10);
  EXPECT_EQ(dynamic_cast<TQPolyline*>(m.Shapes[0])->PointCount(), 3);
  EXPECT_TRUE(m.IsDrawing);
  EXPECT_FALSE(m.HasFirstPoint);
  Drop();
  Press(B::mbLeft, 20, 20);
  EXPECT_TRUE(m.HasFirstPoint);
  EXPECT_EQ(Drop().back(), "begin 10 20,20");
}

// A single press makes the point, raises end with type 17, and resets the tool.
TEST_F(Tools, PointToolRaisesDrawEnd) {
  m.CurrentTool = stPoint;
  Press(B::mbLeft, 7, 8);
  EXPECT_EQ(m.ShapeCount, 1);
  EXPECT_EQ(m.CurrentTool, 0);
  EXPECT_FALSE(m.IsDrawing);
  EXPECT_EQ(Drop().back(), "end 17 7,8");
}

// A plain click replaces the selection and Ctrl adds to it. Shift appends even a number that is
// already selected, so b appears twice. Ctrl on empty map keeps the selection, while a plain click
// there clears it.
TEST_F(Tools, ClickSelection) {
  const int32_t a = m.DrawRectangle(0, 0, 50, 50, 0);
  const int32_t b = m.DrawRectangle(100, 100, 150, 150, 0);
  Press(B::mbLeft, 25, 25);
  Press(B::mbLeft, 125, 125, ssCtrl);
  EXPECT_EQ(m.SelectedShapes, (std::vector<int32_t>{a, b}));
  Press(B::mbLeft, 125, 125, ssShift);
  EXPECT_EQ(m.SelectedShapes, (std::vector<int32_t>{a, b, b}));
  Press(B::mbLeft, 300, 250, ssCtrl);  // empty map with Ctrl keeps the selection
  EXPECT_EQ(m.SelectedShapes.size(), 3u);
  Press(B::mbLeft, 300, 250);
  EXPECT_TRUE(m.SelectedShapes.empty());
  Press(B::mbLeft, 125, 125);
  EXPECT_EQ(m.SelectedShapes, (std::vector<int32_t>{b}));
  EXPECT_FALSE(m.GetShapeIsSelected(a));
}

// The box 0..100 square is fitted to the 4:3 control: the height of 100 sets the scale, so the
// width becomes 133.33, centred on 50, which gives -16.67..116.67.
TEST_F(Tools, ZoomWindow) {
  m.CurrentTool = toolZoomWindow;
  Press(B::mbLeft, 0, 0);
  EXPECT_TRUE(m.IsDrawing && m.HasFirstPoint);
  Press(B::mbLeft, 100, 100);
  EXPECT_NEAR(m.WorldLeft, -16.6667, 1e-3);
  EXPECT_NEAR(m.WorldRight, 116.6667, 1e-3);
  EXPECT_DOUBLE_EQ(m.WorldBottom, 0);
  EXPECT_DOUBLE_EQ(m.WorldTop, 100);
  EXPECT_EQ(m.CurrentTool, 0);
  EXPECT_FALSE(m.IsDrawing || m.HasFirstPoint);
  // No begin or end event for the zoom window.
  for (const std::string& e : Drop()) EXPECT_EQ(e.rfind("down", 0), 0u) << e;
}

// World (100, 200) is pixel (100, 100). A 2-pixel drag is below the threshold; at 3 pixels the
// view pans by the whole 3 units, opposite to the drag.
TEST_F(Tools, PanThreshold) {
  Press(B::mbMiddle, 100, 200);
  EXPECT_TRUE(m.Panning);
  EXPECT_EQ(m.ScreenCursor, crSizeAll);
  m.MouseMove(0, 102, 100);
  EXPECT_EQ(m.WorldLeft, 0);
  m.MouseMove(0, 103, 100);
  EXPECT_DOUBLE_EQ(m.WorldLeft, -3);
  EXPECT_DOUBLE_EQ(m.WorldRight, 397);
  m.MouseUp(B::mbMiddle, 0, 103, 100);
  EXPECT_FALSE(m.Panning);
  EXPECT_EQ(m.ScreenCursor, crDefault);
}

// Pressing at pixel row 150 leaves 3 pixels of movement without effect; 10 pixels up narrows the
// 400 width by 0.1 to 360, about the pressed x of 200.
TEST_F(Tools, DragZoom) {
  m.CurrentTool = toolDragZoom;
  m.MouseDown(B::mbLeft, 0, 200, 150);
  m.MouseMove(0, 200, 147);
  EXPECT_DOUBLE_EQ(m.GetWorldWidth(), 400);
  m.MouseMove(0, 200, 140);  // 10 pixels up from the start: factor 0.1
  EXPECT_DOUBLE_EQ(m.GetWorldWidth(), 360);
  EXPECT_DOUBLE_EQ((m.WorldLeft + m.WorldRight) / 2, 200);
  m.MouseUp(B::mbLeft, 0, 200, 140);
  EXPECT_FALSE(m.DragZooming);
  EXPECT_EQ(m.CurrentTool, toolDragZoom);
}

// Each wheel message zooms by its own size: a notch (120) by a tenth, two
// notches by two tenths, a touchpad's quarter notch by a quarter of a tenth.
TEST_F(Tools, WheelZoomsByTheSizeOfEachMessage) {
  // A return of 1 marks the message handled. +120 takes 400 to 360; -240 widens 360 by 0.2 to 432;
  // 0 changes nothing; 30 narrows 432 by 2.5 percent to 421.2.
  EXPECT_EQ(m.WMMouseWheel(120, 200, 150), 1);
  EXPECT_DOUBLE_EQ(m.GetWorldWidth(), 360);
  m.WMMouseWheel(-240, 200, 150);
  EXPECT_DOUBLE_EQ(m.GetWorldWidth(), 432);
  m.WMMouseWheel(0, 200, 150);
  EXPECT_DOUBLE_EQ(m.GetWorldWidth(), 432);
  m.WMMouseWheel(30, 200, 150);
  EXPECT_NEAR(m.GetWorldWidth(), 421.2, 1e-9);
}

// A free-spinning wheel at survey coordinates: a thousand notches in stop at
// the least width, a thousand out at the largest; all along, the view stays
// a view (clicks 200 pixels apart are different points, the wheel still
// zooms both ways).
TEST_F(Tools, WheelZoomStopsAtBoundsAndTheViewStaysAlive) {
  // The view is alive when the bounds are ordered and pixels 200 apart map to distinct points,
  // with x rising to the right and y falling downward.
  const auto alive = [this] {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    m.ScreenToWorld(100, 50, x1, y1);
    m.ScreenToWorld(300, 250, x2, y2);
    return m.WorldLeft < m.WorldRight && m.WorldBottom < m.WorldTop && x1 < x2 && y2 < y1;
  };
  // Large positive, large negative and zero eastings, since the least width depends on the
  // coordinates while the largest is a constant.
  for (const double east : {500000.0, -4500000.0, 0.0}) {
    SCOPED_TRACE(east);
    m.WorldSet(east - 200, 4500150, east + 200, 4499850);
    for (int i = 0; i < 1000; ++i) m.WMMouseWheel(120, 230, 170);
    EXPECT_TRUE(alive());
    EXPECT_NEAR(m.GetWorldWidth(), LeastWorldWidth(east, 4500000), 1e-4 * LeastWorldWidth(east, 4500000));
    // Pixel x 230 is 30 right of the centre at one unit per pixel, and zooming about the cursor
    // moves the centre onto that point.
    EXPECT_NEAR((m.WorldLeft + m.WorldRight) / 2, east + 30, 1);  // zoomed about the cursor
    m.WMMouseWheel(-120, 230, 170);
    EXPECT_GT(m.GetWorldWidth(), LeastWorldWidth(east, 4500000));
    for (int i = 0; i < 1000; ++i) m.WMMouseWheel(-120, 230, 170);
    EXPECT_TRUE(alive());
    EXPECT_NEAR(m.GetWorldWidth(), kLargestWorldWidth, 1e-6 * kLargestWorldWidth);
    m.WMMouseWheel(120, 230, 170);
    EXPECT_LT(m.GetWorldWidth(), kLargestWorldWidth);
  }
}

// The first press sets the reference at (100, 100). A move 50 straight up reports magnitude 50 and
// angle 90, counted from the x axis, and a move back onto the reference reports angle 0.
TEST_F(Tools, MoveReportsAngleAndMeasuresBearing) {
  std::vector<std::pair<double, double>> moves;
  m.OnWorldMouseMove = [&](TQuarixCanvasModel*, int16_t, double, double, double mag, double angle) {
    moves.emplace_back(mag, angle);
  };
  Press(B::mbLeft, 100, 100);  // reference point
  Move(100, 150);
  Move(100, 100);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_DOUBLE_EQ(moves[0].first, 50);
  EXPECT_DOUBLE_EQ(moves[0].second, 90);
  EXPECT_DOUBLE_EQ(moves[1].second, 0);

  Drop();
  // A right press with no tool starts distance measuring from the pressed point. The bearing runs
  // clockwise from north (up 0, right 90, down 180, left 270), unlike the move angle.
  Press(B::mbRight, 200, 200);
  EXPECT_EQ(Drop(), (std::vector<std::string>{"down 2 0 0 200,200"}));
  EXPECT_TRUE(m.DistanceActive);
  EXPECT_EQ(m.RefX, 100) << "a measuring press keeps the reference";
  Move(200, 250);
  EXPECT_DOUBLE_EQ(m.DistanceValue, 50);
  EXPECT_DOUBLE_EQ(m.DistanceBearing, 0);
  Move(230, 200);
  EXPECT_DOUBLE_EQ(m.DistanceBearing, 90);
  Move(200, 170);
  EXPECT_DOUBLE_EQ(m.DistanceBearing, 180);
  Move(170, 200);
  EXPECT_DOUBLE_EQ(m.DistanceBearing, 270);
  m.MouseUp(B::mbRight, 0, 170, 100);
  EXPECT_FALSE(m.DistanceActive);
}

TEST_F(Tools, EscapeKeepsToolAndNotifies) {
  m.CurrentTool = stPolygon;
  Press(B::mbLeft, 0, 0);
  Press(B::mbLeft, 10, 0);
  Drop();
  int16_t key = VK_ESCAPE_KEY;
  m.KeyDown(key, 0);
  EXPECT_EQ(m.DrawingPolyline, nullptr);
  EXPECT_FALSE(m.IsDrawing || m.HasFirstPoint);
  EXPECT_EQ(m.CurrentTool, stPolygon);
  // Without an OnDrawCancel handler, Escape raises end with the tool type and the last placed
  // point, yet no shape is created.
  EXPECT_EQ(Drop(), (std::vector<std::string>{"end 6 10,0"})) << "without a cancel handler: draw end";
  EXPECT_TRUE(m.Shapes.empty());

  std::vector<int> cancelled;
  m.OnDrawCancel = [&](TQuarixCanvasModel*, int16_t t, double, double) { cancelled.push_back(t); };
  m.CurrentTool = stRectangle;
  Press(B::mbLeft, 0, 0);
  Press(B::mbLeft, 10, 10);  // between shapes now
  Drop();
  m.KeyDown(key, 0);
  // With a handler set, only the cancel event fires and it carries the tool; the log stays empty.
  EXPECT_EQ(cancelled, (std::vector<int>{stRectangle}));
  EXPECT_TRUE(Drop().empty());
  // The next press starts a new shape with the same tool.
  Press(B::mbLeft, 5, 5);
  EXPECT_TRUE(m.HasFirstPoint);
  // Escape when nothing is drawn does nothing.
  m.IsDrawing = m.HasFirstPoint = false;
  cancelled.clear();
  m.KeyDown(key, 0);
  EXPECT_TRUE(cancelled.empty());
}

// Delete removes the selected shape only once DeleteKeyEnabled is set.
TEST_F(Tools, DeleteKeyOnlyWhenEnabled) {
  const int32_t a = m.DrawPoint(5, 5, 0);
  m.ShapeSelect(a, false);
  int16_t key = VK_DELETE_KEY;
  m.KeyDown(key, 0);
  EXPECT_EQ(m.ShapeCount, 1);
  m.DeleteKeyEnabled = true;
  m.KeyDown(key, 0);
  EXPECT_EQ(m.ShapeCount, 0);
}

// After the first corner, a move updates the rubber corner and invalidates exactly once, without
// requesting a full redraw.
TEST_F(Tools, RubberPointFollowsCursorWhileDrawing) {
  m.CurrentTool = stRectangle;
  Press(B::mbLeft, 10, 10);
  const int before = m.InvalidateCount;
  m.NeedsRedraw = false;
  Move(40, 30);
  EXPECT_EQ(m.RubberX2, 40);
  EXPECT_EQ(m.RubberY2, 30);
  EXPECT_FALSE(m.NeedsRedraw) << "the rubber band needs no rebuild";
  EXPECT_EQ(m.InvalidateCount, before + 1);
}

}  // namespace
