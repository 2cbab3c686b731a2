// The main window's map commands and tools, driven through its buttons, menu
// items, keys and the map's mouse events on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cmath>

#include "canvas/QuarixCanvas.h"
#include "platform/prompts.h"
#include "runtime/mapcommands.h"
#include "runtime/statuspanels.h"
#include "tests/runtime/formsfixture.h"

namespace {

class MapCommands : public FormsTest {
 protected:
  // Clears earlier answers and shown prompts, then waits for the main window to be active so that
  // key clicks reach it. The map must exceed the pixel coordinates used below, which reach 480 by
  // 280.
  void SetUp() override {
    prompts::CurrentScript() = {};
    Start();
    FNav->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FNav));
    map = FNav->fcad;
    ASSERT_GT(map->width(), 500);
    ASSERT_GT(map->height(), 300);
  }

  void Press(Qt::MouseButton button, QPoint p) { QTest::mouseClick(map, button, {}, p); }
  void Left(std::initializer_list<QPoint> points) {
    for (QPoint p : points) Press(Qt::LeftButton, p);
  }
  // Ends a drawing; the default point lies away from the shapes these tests click.
  void Right(QPoint p = {450, 20}) { Press(Qt::RightButton, p); }
  // A key goes to the focus widget, or to the window when nothing has the focus.
  void Key(int key) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : FNav, static_cast<Qt::Key>(key));
  }

  // A point shape at a pixel of the map, on the named layer.
  int32_t PointAt(QPoint p, const char* layer) {
    // Turns the pixel into world coordinates so that the point lands under it; the number
    // DrawPoint returns identifies the shape.
    double x = 0, y = 0;
    map->ScreenToWorld(p.x(), p.y(), x, y);
    return map->DrawPoint(x, y, map->LayerFindByName(layer));
  }
  int ShapesOn(const char* layer) const {
    // Counts by layer index, so a layer that cannot be found by name gives whatever index
    // LayerFindByName returns for a miss.
    const int n = map->LayerFindByName(layer);
    int count = 0;
    for (TQShape* s : map->Shapes)
      if (s->Layer == n) ++count;
    return count;
  }
  QString Panel(int i) const { return FNav->sStatusBar->PanelText(i); }
  const std::vector<QString>& Shown() const { return prompts::CurrentScript().shown; }

  TQuarixCanvas* map = nullptr;
};

TEST_F(MapCommands, EachDrawingToolDrawsOnTheUserLayerWithTheMapTimerPaused) {
  // Tool 17 ends with its first click; the others take more clicks and a right-button finish. Tool
  // 4 is the one case whose shape type, 20, differs from its tool number.
  const struct {
    QToolButton* button;
    int tool;
    std::vector<QPoint> clicks;
    bool rightFinish;
    int16_t shapeType;
  } cases[] = {
      {FNav->ToolButton7, 17, {{100, 100}}, false, 17},
      {FNav->ToolButton12, 3, {{100, 100}, {200, 150}}, true, 3},
      {FNav->ToolButton21, 1, {{100, 100}, {200, 150}}, true, 1},
      {FNav->ToolButton23, 5, {{100, 100}, {200, 150}, {250, 90}}, true, 5},
      {FNav->ToolButton27, 4, {{100, 100}, {200, 150}}, true, 20},
      {FNav->ToolButton28, 6, {{100, 100}, {200, 150}, {250, 90}}, true, 6},
      {FNav->ToolButton29, 8, {{100, 100}, {200, 150}, {250, 90}}, true, 8},
      {FNav->ToolButton30, 10, {{100, 100}, {200, 150}, {250, 90}}, true, 10},
      {FNav->ToolButton31, 19, {{100, 100}, {200, 150}}, true, 19},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    map->ClearDrawingState();  // a right-button finish swallows the next left press
    // Stopping the timer first shows that the finished drawing is what starts it again.
    FNav->tMap->stop();
    const size_t before = map->Shapes.size();
    c.button->click();
    EXPECT_EQ(map->CurrentTool, c.tool);
    EXPECT_EQ(map->CurrentLayer, UserShapeLayer);
    Press(Qt::LeftButton, c.clicks[0]);
    // A one-click tool has already finished and restarted the timer, while the others keep it
    // paused.
    EXPECT_EQ(FNav->tMap->isActive(), !c.rightFinish);  // paused from the first click on
    for (size_t i = 1; i < c.clicks.size(); ++i) Press(Qt::LeftButton, c.clicks[i]);
    if (c.rightFinish) {
      EXPECT_FALSE(FNav->tMap->isActive());
      Right();
    }
    EXPECT_TRUE(FNav->tMap->isActive());
    // After one shape the tool returns to 0 and is not kept.
    EXPECT_EQ(map->CurrentTool, 0);
    EXPECT_FALSE(map->KeepTool);
    ASSERT_EQ(map->Shapes.size(), before + 1);
    EXPECT_EQ(map->Shapes.back()->ShapeType, c.shapeType);
    EXPECT_EQ(map->Shapes.back()->Layer, UserShapeLayer);
  }
}

TEST_F(MapCommands, APolygonBegunRightAfterStartSurvivesTheVesselRedraw) {
  // The vessel layer is current after start, and a polygon takes the current
  // layer at its first click.
  ASSERT_EQ(map->CurrentLayer, VesselLayer);
  FNav->ToolButton28->click();
  Left({{100, 100}, {200, 150}, {250, 90}});
  Right();
  ASSERT_FALSE(map->Shapes.empty());
  const int32_t polygon = map->Shapes.back()->Number;
  // Clearing the vessel layer must leave the polygon, since it was moved to the user layer.
  map->CadClearShapes(VesselLayer);  // as every navigation tick does
  ASSERT_NE(map->FindShape(polygon), nullptr);
  EXPECT_EQ(map->GetShapeOnLayer(polygon), UserShapeLayer);
}

TEST_F(MapCommands, EscapeCancelsADrawingAndTheMapTimerRunsAgain) {
  // Started, so that running again after Escape shows the drawing's pause was undone.
  FNav->tMap->start();
  FNav->ToolButton28->click();
  Left({{100, 100}, {200, 150}});
  EXPECT_FALSE(FNav->tMap->isActive());
  const size_t shapes = map->Shapes.size();
  Key(Qt::Key_Escape);
  EXPECT_TRUE(FNav->tMap->isActive());
  EXPECT_EQ(map->DrawingPolyline, nullptr);
  EXPECT_EQ(map->Shapes.size(), shapes);
  EXPECT_EQ(map->CurrentTool, 6);  // the tool stays for the next shape
}

TEST_F(MapCommands, ClearCommandsAskFirstAndClearOnlyOnYes) {
  const char* const layers[] = {"track_fix", "track_nofix", "track_float", "quarix_usershape"};
  // The button named tbFloat clears track_float and tbAuto clears track_nofix, each with the
  // question listed beside it.
  const struct {
    std::function<void()> command;
    const char* question;
    const char* layer;
    const char* logText;  // empty: nothing logged
  } cases[] = {
      {[] { FNav->ClearFixedTracks1->trigger(); }, "Fixed/Float/DGPS tracking points to be cleared. Continue?",
       "track_fix", "Cleared Fixed/Float/DGPS tracklines"},
      {[] { FNav->tbFloat->click(); }, "Autonomous tracking points to be cleared. Continue?", "track_float",
       "Cleared Autonomous tracklines"},
      {[] { FNav->tbAuto->click(); }, "NoFix tracking points to be cleared. Continue?", "track_nofix",
       "Cleared NoFix tracklines"},
      {[] { FNav->ClearUserAddedShapes1->trigger(); }, "User added shapes to be deleted! Continue?",
       "quarix_usershape", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layer);
    // Two points on each of the four layers, so that the cleared layer can be told from the
    // others.
    for (const char* l : layers) {
      map->CadClearShapes(map->LayerFindByName(l));
      PointAt({100, 100}, l);
      PointAt({120, 100}, l);
    }
    const std::string logBefore = EventsLog();

    // A No leaves every layer and the events log as they were.
    prompts::CurrentScript().answers = {prompts::Answer::No};
    c.command();
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ(Shown().back(), c.question);
    for (const char* l : layers) EXPECT_EQ(ShapesOn(l), 2) << l;
    EXPECT_EQ(EventsLog(), logBefore);

    prompts::CurrentScript().answers = {prompts::Answer::Yes};
    c.command();
    for (const char* l : layers) EXPECT_EQ(ShapesOn(l), std::string(l) == c.layer ? 0 : 2) << l;
    // Only the text added by this case is checked: track clears add a tab-separated line, and the
    // user-shape clear adds none.
    const std::string added = EventsLog().substr(logBefore.size());
    if (*c.logText)
      EXPECT_NE(added.find(std::string("\t") + c.logText), std::string::npos) << added;
    else
      EXPECT_EQ(added, "");
  }

  // Before the fixed layers exist the user-shape layer is -1, which would name every layer.
  const int userLayer = UserShapeLayer;
  UserShapeLayer = -1;
  const size_t shapes = map->Shapes.size();
  prompts::CurrentScript().answers = {prompts::Answer::Yes};
  // Even with Yes answered, a user-shape layer of -1 must clear nothing.
  FNav->ToolButton11->click();
  EXPECT_EQ(map->Shapes.size(), shapes);
  // Restored so that later steps and TearDown see the real layer.
  UserShapeLayer = userLayer;
}

TEST_F(MapCommands, TracksInsideADrawnPolygonAreSelectedAndDeleted) {
  // One shape on each track layer and one user shape, placed inside or outside the rectangle drawn
  // below.
  const int32_t fixInside = PointAt({150, 150}, "track_fix");
  const int32_t floatInside = PointAt({300, 200}, "track_float");
  const int32_t nofixOutside = PointAt({480, 280}, "track_nofix");
  const int32_t userInside = PointAt({200, 200}, "quarix_usershape");

  FNav->bSelectTracks->click();
  EXPECT_TRUE(FNav->TrackSelectMode);
  EXPECT_EQ(Panel(0), "Draw polygon to select tracks (right-click to finish)");
  // Track selection draws with polygon tool 6 on its own layer, made current.
  const int selectLayer = map->LayerFindByName("Quarix_SelectPoly");
  ASSERT_GE(selectLayer, 0);
  EXPECT_EQ(map->CurrentLayer, selectLayer);
  EXPECT_EQ(map->CurrentTool, 6);

  // The rectangle spans 50 to 400 by 50 to 250: it holds the points at 150,150, 300,200 and
  // 200,200 but not 480,280.
  Left({{50, 50}, {400, 50}, {400, 250}, {50, 250}});
  Right({450, 20});
  EXPECT_FALSE(FNav->TrackSelectMode);
  EXPECT_TRUE(FNav->tMap->isActive());
  EXPECT_EQ(map->CurrentTool, 0);
  EXPECT_EQ(ShapesOn("Quarix_SelectPoly"), 0);  // the drawn polygon is gone
  // Only track layers take part, so the user shape inside stays unselected.
  EXPECT_EQ(map->SelectedShapeCount(), 2);
  EXPECT_TRUE(map->GetShapeIsSelected(fixInside));
  EXPECT_TRUE(map->GetShapeIsSelected(floatInside));
  EXPECT_FALSE(map->GetShapeIsSelected(nofixOutside));
  EXPECT_FALSE(map->GetShapeIsSelected(userInside));
  EXPECT_EQ(Panel(0), "2 track(s) selected. Press Delete to remove.");

  Key(Qt::Key_Delete);
  EXPECT_EQ(map->FindShape(fixInside), nullptr);
  EXPECT_EQ(map->FindShape(floatInside), nullptr);
  EXPECT_NE(map->FindShape(nofixOutside), nullptr);
  EXPECT_NE(map->FindShape(userInside), nullptr);

  // The next left press acts normally: the selection consumed the finish.
  FNav->ToolButton7->click();
  Left({{10, 10}});
  EXPECT_EQ(map->Shapes.back()->ShapeType, 17);
}

TEST_F(MapCommands, ShapesOfEveryLayerInsideAPolygonAreSelected) {
  // Shape selection takes any layer, user shapes included.
  const int32_t a = PointAt({150, 150}, "track_nofix");
  const int32_t b = PointAt({200, 200}, "quarix_usershape");
  const int32_t outside = PointAt({480, 280}, "quarix_usershape");
  FNav->bMouseSelect->click();
  EXPECT_TRUE(FNav->ShapeSelectMode);
  EXPECT_EQ(Panel(0), "Draw polygon to select shapes (right-click to finish)");
  Left({{50, 50}, {400, 50}, {400, 250}, {50, 250}});
  Right();
  EXPECT_FALSE(FNav->ShapeSelectMode);
  EXPECT_TRUE(map->GetShapeIsSelected(a));
  EXPECT_TRUE(map->GetShapeIsSelected(b));
  EXPECT_FALSE(map->GetShapeIsSelected(outside));
  EXPECT_EQ(Panel(0), "2 shape(s) selected. Press Delete to remove.");
  // The delete button removes the selected shapes just as the Delete key does.
  FNav->bDelSelected->click();
  EXPECT_EQ(map->FindShape(a), nullptr);
  EXPECT_EQ(map->FindShape(b), nullptr);
  EXPECT_NE(map->FindShape(outside), nullptr);
}

TEST_F(MapCommands, SelectionsThatSelectNothing) {
  const int32_t inside = PointAt({150, 150}, "track_fix");

  // Two vertices: nothing selected, the tool reset, the polygon gone, the hint left.
  FNav->bSelectTracks->click();
  // Two vertices make no area, so nothing can be inside.
  Left({{50, 50}, {400, 250}});
  Right();
  EXPECT_EQ(map->SelectedShapeCount(), 0);
  EXPECT_EQ(map->CurrentTool, 0);
  EXPECT_EQ(ShapesOn("Quarix_SelectPoly"), 0);
  EXPECT_EQ(Panel(0), "Draw polygon to select tracks (right-click to finish)");

  // Nothing inside: the panel is emptied.
  FNav->bSelectTracks->click();
  // This triangle holds none of the shapes: the panel is emptied, while the two-vertex case left
  // the hint.
  Left({{300, 50}, {400, 50}, {400, 100}});
  Right();
  EXPECT_EQ(Panel(0), "");

  // Escape ends a pending selection; the polygon then draws nothing special.
  FNav->bSelectTracks->click();
  Key(Qt::Key_Escape);
  EXPECT_FALSE(FNav->TrackSelectMode);
  EXPECT_EQ(Panel(0), "");
  map->ClearDrawingState();
  // After Escape the select layer is still current, so the drawing stays there as an ordinary
  // polygon.
  Left({{50, 50}, {400, 50}, {400, 250}});
  Right();
  EXPECT_FALSE(map->GetShapeIsSelected(inside));
  EXPECT_EQ(ShapesOn("Quarix_SelectPoly"), 1);  // an ordinary polygon on the layer it was begun on

  // A track selection without any track layer selects nothing and leaves the panel.
  for (const char* l : {"track_fix", "track_nofix", "track_float"}) {
    // Renaming the layers makes the lookup by name miss each track layer.
    TQLayer* layer = map->FindLayer(map->LayerFindByName(l));
    ASSERT_NE(layer, nullptr);
    layer->Name = std::string("gone ") + l;
  }
  FNav->bSelectTracks->click();
  map->ClearDrawingState();
  Left({{50, 50}, {400, 50}, {400, 250}});
  Right();
  EXPECT_EQ(map->SelectedShapeCount(), 0);
  EXPECT_EQ(Panel(0), "Draw polygon to select tracks (right-click to finish)");
  EXPECT_EQ(map->CurrentTool, 0);
}

TEST_F(MapCommands, DistanceMeasureAndClickCoordinates) {
  // The handlers are called directly with world coordinates; button 2 starts and ends a measure,
  // and button 1 reports the clicked point.
  auto down = [](int16_t button, double x, double y) { FNav->fcadWorldMouseDown(FNav->fcad, button, 0, 0, x, y); };
  auto move = [](double x, double y) { FNav->fcadWorldMouseMove(FNav->fcad, 0, x, y, 0, 0); };

  // Starts anywhere, on a local grid's axes and at its origin too.
  for (const auto& start : {std::pair{1000.0, 2000.0}, {0.0, 2000.0}, {1000.0, 0.0}, {0.0, 0.0}}) {
    const auto [x0, y0] = start;
    down(2, x0, y0);
    EXPECT_TRUE(FNav->MeasureActive());
    EXPECT_TRUE(map->DistanceActive);
    const struct {
      double dx, dy, distance, bearing;
    } moves[] = {{0, 100, 100, 0}, {30, 40, 50, 36.869897645844}, {100, 0, 100, 90},
                 {0, -100, 100, 180}, {-100, 0, 100, 270}};
    for (const auto& m : moves) {
      move(x0 + m.dx, y0 + m.dy);
      EXPECT_DOUBLE_EQ(map->DistanceValue, m.distance) << x0 << " " << y0;
      EXPECT_NEAR(map->DistanceBearing, m.bearing, 1e-9) << x0 << " " << y0;
    }
    down(2, 5, 5);  // the second right press ends it
    EXPECT_FALSE(FNav->MeasureActive());
    EXPECT_FALSE(map->DistanceActive);
  }

  // Rounded to two decimals: 500123.456 gives E500123.46 and 4400123 gives N4400123.00.
  down(1, 500123.456, 4400123);
  EXPECT_EQ(Panel(2), "Clicked: E500123.46, N4400123.00");
  // The panel is sized to its text plus 20 pixels.
  EXPECT_EQ(FNav->sStatusBar->PanelWidth(2), FNav->sStatusBar->TextWidth(Panel(2)) + 20);
}

// A drawing past what a paint can draw: the status bar says that the oldest
// shapes are left out, and no more once they fit again.
TEST_F(MapCommands, AMapThatLeavesShapesOutSaysSo) {
  // One world unit per pixel, with y growing upward from the bottom of the map.
  map->WorldSet(0, map->height(), map->width(), 0);
  const int layer = map->LayerOpen("heavy");
  std::vector<std::pair<double, double>> zigzag;
  // 400000 vertices 0.001 apart that swing between top and bottom make far more than one paint
  // draws.
  for (int i = 0; i < 400000; ++i) zigzag.emplace_back(i * 0.001, i % 2 ? map->height() - 5.5 : 5.5);
  map->DrawPolyline(zigzag, layer, false);
  map->DrawLine(0, 10, 100, 10, 0);
  QImage frame;
  map->PaintTo(frame);
  EXPECT_EQ(Panel(5), kPaintLimitedText);
  EXPECT_EQ(FNav->sStatusBar->PanelWidth(5), FNav->sStatusBar->TextWidth(Panel(5)) + 20);
  // With the heavy layer cleared the next paint fits, and the notice is removed.
  map->CadClearShapes(layer);
  map->PaintTo(frame);
  EXPECT_EQ(Panel(5), "");
}

TEST_F(MapCommands, ZoomCommandsAndFollow) {
  map->WorldExtents();
  const double w0 = map->GetWorldWidth();
  const double cx = (map->WorldLeft + map->WorldRight) / 2, cy = (map->WorldTop + map->WorldBottom) / 2;
  FNav->Zoomin->click();
  // Zoom in gives 0.8 of the width; zoom out then multiplies by 1.2, giving 0.96 rather than the
  // first width.
  EXPECT_NEAR(map->GetWorldWidth(), 0.8 * w0, 1e-9);
  FNav->Out1->trigger();
  EXPECT_NEAR(map->GetWorldWidth(), 0.96 * w0, 1e-9);  // not back where it was
  EXPECT_NEAR((map->WorldLeft + map->WorldRight) / 2, cx, 1e-9);
  EXPECT_NEAR((map->WorldTop + map->WorldBottom) / 2, cy, 1e-9);
  FNav->Extents1->trigger();
  EXPECT_NEAR(map->GetWorldWidth(), w0, 1e-9);

  FNav->Zoomwindow->click();
  // Window zoom and dynamic zoom are tools -3 and -4.
  EXPECT_EQ(map->CurrentTool, -3);
  FNav->Dynamic1->trigger();
  EXPECT_EQ(map->CurrentTool, -4);

  // Following the vessel is on after start; the menu items and buttons below turn it off and on.
  EXPECT_TRUE(FollowVesselActive);
  FNav->ToolButton13->click();
  EXPECT_FALSE(FollowVesselActive);
  FNav->Followvessel1->trigger();
  EXPECT_TRUE(FollowVesselActive);
  FNav->Donotfollowvessel1->trigger();
  EXPECT_FALSE(FollowVesselActive);
  FNav->bFollowVessel->click();
  EXPECT_TRUE(FollowVesselActive);
}

TEST_F(MapCommands, F2AndF3MoveTheOverlays) {
  // F2 changes only the depth display, F3 only the status overlay's position.
  const int depth = map->DepthSpeedDisplayMode, gga = map->GGAOverlayPosition;
  Key(Qt::Key_F2);
  EXPECT_NE(map->DepthSpeedDisplayMode, depth);
  EXPECT_EQ(map->GGAOverlayPosition, gga);
  Key(Qt::Key_F3);
  EXPECT_NE(map->GGAOverlayPosition, gga);
}

TEST_F(MapCommands, DoubleClickOnTheStatusBoxSwitchesCompactMode) {
  // Gives the overlay text so that it has a box; the map is then scanned every 4 pixels for a
  // point inside it.
  GGAOverlayText = "RTK FIXED | Sats: 12";
  QPoint box(-1, -1);
  for (int y = 0; y < map->height() && box.x() < 0; y += 4)
    for (int x = 0; x < map->width() && box.x() < 0; x += 4)
      if (map->IsPointInGGAOverlay(x, y)) box = QPoint(x, y);
  ASSERT_GE(box.x(), 0);
  // The corner opposite the box, checked to be outside it.
  QPoint elsewhere(box.x() < map->width() / 2 ? map->width() - 5 : 5,
                   box.y() < map->height() / 2 ? map->height() - 5 : 5);
  ASSERT_FALSE(map->IsPointInGGAOverlay(elsewhere.x(), elsewhere.y()));
  auto doubleClick = [&](QPoint p) {
    // The handler gets no point, so the cursor is moved to the point first.
    QCursor::setPos(map->mapToGlobal(p));
    FNav->fcadDblClick(map);
  };

  doubleClick(elsewhere);
  EXPECT_EQ(fRealtime->btHideImageIndex, 0);
  doubleClick(box);
  // Compact mode hides the toolbars and the main menu.
  EXPECT_EQ(fRealtime->btHideImageIndex, 1);
  EXPECT_TRUE(FNav->tRealtime->isHidden());
  EXPECT_TRUE(FNav->tShape->isHidden());
  EXPECT_TRUE(FNav->MainMenu1->isHidden());

  // With sounder data seen, leaving compact mode shows the settings and waterfall windows, while
  // the realtime window stays hidden.
  SounderDataSeen = true;
  doubleClick(box);
  EXPECT_EQ(fRealtime->btHideImageIndex, 0);
  EXPECT_FALSE(FNav->tRealtime->isHidden());
  EXPECT_FALSE(FNav->tDraw->isHidden());
  EXPECT_FALSE(FNav->pRealtime->isHidden());
  EXPECT_FALSE(FNav->tShape->isHidden());
  EXPECT_FALSE(FNav->MainMenu1->isHidden());
  EXPECT_TRUE(Navset->isVisible());
  EXPECT_TRUE(fWaterfal->isVisible());
  EXPECT_FALSE(fRealtime->isVisible());  // stays hidden

  // Escape in compact mode returns to normal mode with the realtime window.
  doubleClick(box);
  ASSERT_EQ(fRealtime->btHideImageIndex, 1);
  // Escape leaves compact mode and, unlike the double-click, shows the realtime window.
  Key(Qt::Key_Escape);
  EXPECT_EQ(fRealtime->btHideImageIndex, 0);
  EXPECT_TRUE(fRealtime->isVisible());
}

TEST_F(MapCommands, ADrawnRouteGoesToTheVisibleRunlineWindow) {
  FNav->ToolButton23->click();
  Left({{100, 100}, {200, 150}, {300, 120}});
  Right();
  // A route is handed over only while the runline window is visible.
  EXPECT_TRUE(fRunline1->RoutePoints.empty());  // window hidden

  fRunline1->show();
  map->ClearDrawingState();
  FNav->ToolButton23->click();
  Left({{100, 100}, {200, 150}, {300, 120}});
  Right();
  ASSERT_EQ(fRunline1->RoutePoints.size(), 3u);
  double x = 0, y = 0;
  map->ScreenToWorld(300, 120, x, y);
  // Route points are world coordinates of the clicks, in click order.
  EXPECT_EQ(fRunline1->RoutePoints[2], std::make_pair(x, y));

  // A straight line drawn after it is the route, not the older polyline.
  fRunline1->RoutePoints.clear();
  map->ClearDrawingState();
  FNav->ToolButton12->click();
  Left({{120, 80}, {320, 80}});
  Right();
  ASSERT_EQ(fRunline1->RoutePoints.size(), 2u);
  map->ScreenToWorld(320, 80, x, y);
  EXPECT_EQ(fRunline1->RoutePoints[1], std::make_pair(x, y));

  // While a survey runs the navigation loop keeps drawing the vessel during a
  // drawing; the route is still the user's own line. A drawing that made no
  // shape hands nothing over.
  fRunline1->RoutePoints.clear();
  map->ClearDrawingState();
  FNav->ToolButton12->click();
  Left({{120, 200}, {320, 200}});
  // Vessel shapes drawn in the middle of a drawing must not be taken as the route.
  map->DrawLine(1, 2, 3, 4, VesselLayer);
  map->DrawCircle(1, 2, 3, VesselLayer);
  Right();
  ASSERT_EQ(fRunline1->RoutePoints.size(), 2u);
  map->ScreenToWorld(320, 200, x, y);
  EXPECT_EQ(fRunline1->RoutePoints[1], std::make_pair(x, y));
  fRunline1->RoutePoints.clear();
  for (QToolButton* tool : {FNav->ToolButton12, FNav->ToolButton23}) {
    map->ClearDrawingState();
    tool->click();
    // One click makes no line, so the vessel line drawn afterwards must not be handed over.
    Left({{150, 150}});
    map->DrawLine(1, 2, 3, 4, VesselLayer);
    Right();
    EXPECT_TRUE(fRunline1->RoutePoints.empty());
  }

  // A selection polygon is not a route.
  fRunline1->RoutePoints.clear();
  FNav->bSelectTracks->click();
  map->ClearDrawingState();
  Left({{50, 50}, {400, 50}, {400, 250}});
  Right();
  // A selection polygon is consumed by the selection and gives no route.
  EXPECT_TRUE(fRunline1->RoutePoints.empty());
}

}  // namespace
