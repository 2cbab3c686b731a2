// The runline generator window on the main window's map.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/settingsfile.h"
#include "canvas/QuarixCanvas.h"
#include "platform/prompts.h"
#include "tests/runtime/formsfixture.h"

namespace {

// map is the main window's canvas; the runline window works on it.
class RunlineWindow : public FormsTest {
 protected:
  void SetUp() override {
    Start();
    map = FNav->fcad;
  }

  // An unknown name gives layer -1, which counts no shapes.
  std::size_t ShapesOn(const char* layerName) const {
    const int layer = map->LayerFindByName(layerName);
    std::size_t n = 0;
    for (const TQShape* s : map->Shapes) n += layer >= 0 && s->Layer == layer;
    return n;
  }

  // Counts substring matches, so a short prefix counts every generation line. The search restarts
  // one byte after each match.
  int LogLines(const std::string& text) const {
    const std::string log = EventsLog();
    int n = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }

  TQuarixCanvas* map = nullptr;
};

// RunlineLayer stays -1 until something is generated. A new TfRunline1 loads the RUNLINE section
// when constructed.
TEST_F(RunlineWindow, DesignAndStoredSettings) {
  EXPECT_EQ(fRunline1->windowTitle(), "Runline Generator");
  EXPECT_EQ(fRunline1->eSpacing->text(), "10");
  EXPECT_EQ(fRunline1->eLength->text(), "100");
  EXPECT_TRUE(fRunline1->rbPerpendicular->isChecked());
  EXPECT_FALSE(fRunline1->rbParallel->isChecked());
  EXPECT_EQ(fRunline1->RunlineLayer, -1);
  EXPECT_TRUE(fRunline1->bGenerate->font().bold());

  IniFile ini;
  ini.WriteString("RUNLINE", "Spacing", "25");
  ini.WriteString("RUNLINE", "Length", "50");
  ini.WriteBool("RUNLINE", "Perpendicular", false);
  TfRunline1 w;
  EXPECT_EQ(w.eSpacing->text(), "25");
  EXPECT_EQ(w.eLength->text(), "50");
  EXPECT_FALSE(w.rbPerpendicular->isChecked());
  EXPECT_TRUE(w.rbParallel->isChecked());
  EXPECT_FALSE(w.RouteReady);
  EXPECT_EQ(w.lRouteStatus->text(), "No route drawn");
}

// SetRoute and each edit regenerate at once. The "Runlines generated" count is 3 before the
// spacing change: the route, the switch to parallel, and the length 25. "12,5" with length 25
// gives offsets 12.5 and 25, so 4 lines plus the copy. Spacing 0.0001 over 100 m passes 10000
// lines. Spacing 50 gives t = 0, 50, 100, so 3 lines plus the copy.
TEST_F(RunlineWindow, RouteGeneratesAndEditsRegenerate) {
  fRunline1->SetRoute({{0, 0}, {100, 0}});
  EXPECT_EQ(ShapesOn("Quarix_Runlines"), 12u);  // route copy + 11 cross lines
  EXPECT_EQ(fRunline1->RunlineLayer, map->LayerFindByName("Quarix_Runlines"));
  EXPECT_EQ(LogLines("Runlines generated - Spacing: 10, Length: 100"), 1);

  fRunline1->rbParallel->click();
  EXPECT_EQ(ShapesOn("Quarix_Runlines"), 21u);
  fRunline1->eLength->setText("25");
  EXPECT_EQ(ShapesOn("Quarix_Runlines"), 5u);
  // Not a number: no runlines for it, the status says why, nothing is logged.
  fRunline1->eSpacing->setText("x");
  EXPECT_EQ(ShapesOn("Quarix_Runlines"), 0u);
  EXPECT_EQ(fRunline1->lRouteStatus->text(), "Spacing: \"x\" is not a number.");
  EXPECT_EQ(LogLines("Runlines generated"), 3);
  // A decimal comma is the decimal point; the log holds the period.
  fRunline1->eSpacing->setText("12,5");
  EXPECT_EQ(ShapesOn("Quarix_Runlines"), 5u);
  EXPECT_EQ(LogLines("Runlines generated - Spacing: 12.5, Length: 25"), 1);
  EXPECT_EQ(LogLines("Runlines generated"), 4);

  // A spacing far too small for the route lays only the route copy and says so.
  fRunline1->rbPerpendicular->click();
  fRunline1->eSpacing->setText("0.0001");
  EXPECT_EQ(ShapesOn("Quarix_Runlines"), 1u);
  EXPECT_EQ(fRunline1->lRouteStatus->text(), "Too many runlines (more than 10000)");
  fRunline1->eSpacing->setText("50");
  EXPECT_EQ(ShapesOn("Quarix_Runlines"), 4u);
  EXPECT_EQ(fRunline1->lRouteStatus->text(), "Route: 2 points");

  // Nothing is stored without Generate.
  EXPECT_FALSE(IniFile().SectionExists("RUNLINE"));
}

// The route is 60 m long. Parallel at spacing 15 with length 100 gives offsets 15 to 90, six
// pairs, so 12 lines plus the copy.
TEST_F(RunlineWindow, GenerateStoresTheSettingsOnlyWithARoute) {
  fRunline1->bGenerate->click();
  ASSERT_EQ(prompts::CurrentScript().shown.size(), 1u);
  EXPECT_EQ(prompts::CurrentScript().shown[0], "Please draw a route first.");
  EXPECT_FALSE(IniFile().SectionExists("RUNLINE"));
  EXPECT_EQ(LogLines("Runlines generated"), 0);

  fRunline1->SetRoute({{0, 0}, {0, 30}, {30, 30}});
  fRunline1->eSpacing->setText("15");
  fRunline1->rbParallel->click();
  fRunline1->bGenerate->click();
  IniFile ini;
  EXPECT_EQ(ini.ReadString("RUNLINE", "Spacing", ""), "15");
  EXPECT_EQ(ini.ReadString("RUNLINE", "Length", ""), "100");
  EXPECT_EQ(ini.ReadString("RUNLINE", "Perpendicular", ""), "0");
  EXPECT_EQ(ShapesOn("Quarix_Runlines"), 1u + 12u);
}

// A surveyor's typed spacing over a 1.6 km route: the number it is, or
// refused where it is seen; never lines at a fallback spacing.
TEST_F(RunlineWindow, TypedSpacingIsTakenOrRefusedVisibly) {
  // 1600 / 25.5 is about 62.7, so stations t = 0 to 62*25.5 give 63 lines. The route set here logs
  // one generation at spacing 10, which gives the 1 in 1 + 2.
  fRunline1->SetRoute({{0, 0}, {1600, 0}});
  struct Case {
    const char* typed;
    std::size_t shapes;  // the route copy and the cross lines
    const char* status;
  } cases[] = {
      {"25,5", 1 + 63, "Route: 2 points"},
      {"25.5", 1 + 63, "Route: 2 points"},
      {"1.510,5", 0, "Spacing: \"1.510,5\" is not a number."},
      {"abc", 0, "Spacing: \"abc\" is not a number."},
      {"", 0, "Spacing is empty."},
      {"-5", 0, "Spacing must be greater than 0."},
  };
  // A refused spacing removes the lines of the last accepted one.
  for (const Case& c : cases) {
    fRunline1->eSpacing->setText(c.typed);
    EXPECT_EQ(ShapesOn("Quarix_Runlines"), c.shapes) << c.typed;
    EXPECT_EQ(fRunline1->lRouteStatus->text().toStdString(), c.status) << c.typed;
  }
  EXPECT_EQ(LogLines("Runlines generated - Spacing: 25.5, Length: 100"), 2);
  EXPECT_EQ(LogLines("Runlines generated"), 1 + 2);

  // Generate refuses a length that is no number: a message, the focus on
  // the edit, nothing stored.
  fRunline1->eSpacing->setText("25,5");
  // Setting spacing "25,5" again just before this regenerated and logged at length 100. The
  // refused length then clears nothing from the settings file.
  fRunline1->eLength->setText("1.510,5");
  fRunline1->bGenerate->click();
  ASSERT_EQ(prompts::CurrentScript().shown.size(), 1u);
  EXPECT_EQ(prompts::CurrentScript().shown[0], "Length: \"1.510,5\" is not a number.");
  EXPECT_EQ(fRunline1->focusWidget(), fRunline1->eLength);
  EXPECT_FALSE(IniFile().SectionExists("RUNLINE"));

  // Taken: the edits, the log and the settings file hold the period.
  fRunline1->eLength->setText("50,5");
  // The length edit "50,5" has already generated and logged once, so Generate's own line makes the
  // second.
  const int logged = LogLines("Runlines generated");
  fRunline1->bGenerate->click();
  // Still one prompt: a Generate that accepts shows none.
  EXPECT_EQ(prompts::CurrentScript().shown.size(), 1u);
  EXPECT_EQ(fRunline1->eSpacing->text(), "25.5");
  EXPECT_EQ(fRunline1->eLength->text(), "50.5");
  EXPECT_EQ(LogLines("Runlines generated"), logged + 1);
  EXPECT_EQ(LogLines("Runlines generated - Spacing: 25.5, Length: 50.5"), 2);
  IniFile ini;
  EXPECT_EQ(ini.ReadString("RUNLINE", "Spacing", ""), "25.5");
  EXPECT_EQ(ini.ReadString("RUNLINE", "Length", ""), "50.5");
}

// Draw Route drops the held route and its runlines, readies the route layer for a polyline, and
// shows blue status text. A route of 40 m at spacing 20 gives t = 0, 20, 40, so 3 lines plus the
// copy. Clear removes only the runlines and greys the status.
TEST_F(RunlineWindow, DrawRouteAndClear) {
  fRunline1->SetRoute({{0, 0}, {100, 0}});
  map->KeepTool = true;
  fRunline1->bDrawRoute->click();
  EXPECT_EQ(ShapesOn("Quarix_Runlines"), 0u);
  EXPECT_FALSE(fRunline1->RouteReady);
  EXPECT_TRUE(fRunline1->RoutePoints.empty());
  EXPECT_EQ(map->CurrentLayer, map->LayerFindByName("Quarix_Route"));
  EXPECT_EQ(map->CurrentTool, stPolyline);
  EXPECT_FALSE(map->KeepTool);
  EXPECT_EQ(fRunline1->lRouteStatus->text(), "Drawing... (right-click to finish)");
  EXPECT_EQ(fRunline1->lRouteStatus->palette().color(QPalette::WindowText), QColor(0, 0, 255));

  // Typing while no route is held generates nothing.
  fRunline1->eSpacing->setText("20");
  EXPECT_EQ(ShapesOn("Quarix_Runlines"), 0u);

  const int route = map->LayerFindByName("Quarix_Route");
  map->DrawPolyline({{0, 0}, {40, 0}}, route, false);
  fRunline1->SetRoute({{0, 0}, {40, 0}});
  EXPECT_EQ(ShapesOn("Quarix_Runlines"), 4u);
  fRunline1->bClear->click();
  EXPECT_EQ(ShapesOn("Quarix_Runlines"), 0u);
  EXPECT_EQ(ShapesOn("Quarix_Route"), 1u);  // stays until the next Draw Route
  EXPECT_FALSE(fRunline1->RouteReady);
  EXPECT_EQ(fRunline1->lRouteStatus->text(), "No route drawn");
  EXPECT_EQ(fRunline1->lRouteStatus->palette().color(QPalette::WindowText), QColor(128, 128, 128));

  fRunline1->bDrawRoute->click();
  EXPECT_EQ(ShapesOn("Quarix_Route"), 0u);
}

// Clear looks the layer up by its name, so a layer that reuses the old number under another name
// keeps its shape.
TEST_F(RunlineWindow, ClearLeavesALayerThatTookTheOldNumber) {
  fRunline1->SetRoute({{0, 0}, {100, 0}});
  const int old = fRunline1->RunlineLayer;
  // A drawing opened since: every shape and layer replaced.
  map->CadClearShapes(-1);
  for (TQLayer* l : map->Layers)
    if (l->Number == old) l->Name = "survey";
  map->DrawLine(0, 0, 5, 5, old);
  fRunline1->bClear->click();
  EXPECT_EQ(ShapesOn("survey"), 1u);
}

// Show takes Left and Top from the fRunline1 section. Close hides the window.
TEST_F(RunlineWindow, ShowingRestoresThePosition) {
  IniFile ini;
  ini.WriteInteger("fRunline1", "Left", 140);
  ini.WriteInteger("fRunline1", "Top", 90);
  fRunline1->show();
  EXPECT_EQ(fRunline1->x(), 140);
  EXPECT_EQ(fRunline1->y(), 90);
  fRunline1->bClose->click();
  EXPECT_FALSE(fRunline1->isVisible());
}

}  // namespace
