// The small run-time windows, the planning windows' members the main window
// uses, and the fixed map layers.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "app/settingsfile.h"
#include "canvas/QuarixCanvas.h"
#include "platform/prompts.h"
#include "tests/runtime/formsfixture.h"
#include "ui/QuarixTranslation.h"

namespace {

// The window reads its tolerance from the LATENCY section when it is built, so the 300 written
// just before construction is what the edit shows; the two latency edits are display-only.
TEST(LatencyWindow, ColourAgainstTheToleranceAndTheStoredTolerance) {
  TempEnv env;
  IniFile().WriteInteger("LATENCY", "eLatencyTol", 300);
  TfLatency w;
  EXPECT_EQ(w.eLatencyTol->text(), "300");
  EXPECT_FALSE(w.eCurrentLatency->isEnabled());
  EXPECT_FALSE(w.eLatencyAveraged->isEnabled());
  EXPECT_EQ(w.gLatency->title(), "Latency (milisecond)");

  // The colour comparison is strict. A current latency of 499 against a tolerance of 500 is lime,
  // and 500 against 500 is red. GroupColor's result is also painted into the group box's window
  // palette.
  w.eLatencyTol->setText("500");
  w.eCurrentLatency->setText("499");
  EXPECT_EQ(w.GroupColor(), clLime);
  EXPECT_EQ(w.gLatency->palette().color(QPalette::Window), ToQColor(clLime));
  w.eCurrentLatency->setText("500");
  EXPECT_EQ(w.GroupColor(), clRed);

  // Letters in the tolerance leave the colour and show nothing.
  w.eLatencyTol->setText("5o0");
  // A latency of 12 would be lime against any numeric tolerance above 12. So the red still shown
  // here means the unparsable tolerance left the earlier colour in place.
  w.eCurrentLatency->setText("12");
  EXPECT_EQ(w.GroupColor(), clRed);
  EXPECT_TRUE(prompts::CurrentScript().shown.empty());

  // The tolerance is stored once accepted (on leaving the edit); letters
  // never are, so the next start does not fall back to 500.
  EXPECT_EQ(IniFile().ReadString("LATENCY", "eLatencyTol", ""), "300");
  // Changing the text alone does not touch the settings file; the stored value stays 300 until
  // eLatencyTolExit runs.
  w.eLatencyTol->setText("750");
  EXPECT_EQ(IniFile().ReadString("LATENCY", "eLatencyTol", ""), "300");
  w.eLatencyTolExit();
  EXPECT_EQ(IniFile().ReadString("LATENCY", "eLatencyTol", ""), "750");
  // Leaving the edit with letters in it refuses them.
  prompts::CurrentScript().shown.clear();
  w.eLatencyTol->setText("5o0");
  w.eLatencyTolExit();
  // Exactly one prompt is expected, and it is matched only by the word as the window spells it.
  ASSERT_EQ(prompts::CurrentScript().shown.size(), 1u);
  EXPECT_NE(prompts::CurrentScript().shown[0].toStdString().find("Tolerence"), std::string::npos);
}

// A tolerance typed with a decimal comma is the number it reads as, stored
// with the period and shown so at the next start; so is one an earlier build
// stored as typed.
TEST(LatencyWindow, ToleranceTypedWithADecimalComma) {
  TempEnv env;
  prompts::CurrentScript().shown.clear();
  {
    TfLatency w;
    // "0,5" reads as half a millisecond, so a current latency of 3 is already at or above it and
    // the group turns red.
    w.eLatencyTol->setText("0,5");
    w.eCurrentLatency->setText("3");
    EXPECT_EQ(w.GroupColor(), clRed);
    // On accepting, the comma form is stored with a period and the edit is rewritten to "0.5",
    // without any prompt.
    w.eLatencyTolExit();
    EXPECT_EQ(IniFile().ReadString("LATENCY", "eLatencyTol", ""), "0.5");
    EXPECT_EQ(w.eLatencyTol->text(), "0.5");
    EXPECT_TRUE(prompts::CurrentScript().shown.empty());
  }
  // A fresh window reads back the stored "0.5". The comma form written straight into the file is
  // also shown as "0.5", so the loading path converts it as well.
  EXPECT_EQ(TfLatency().eLatencyTol->text(), "0.5");
  IniFile().WriteString("LATENCY", "eLatencyTol", "0,5");
  EXPECT_EQ(TfLatency().eLatencyTol->text(), "0.5");
}

// With no LATENCY entry in the fresh environment, the edit falls back to 500.
TEST(LatencyWindow, ToleranceDefaultsTo500) {
  TempEnv env;
  TfLatency w;
  EXPECT_EQ(w.eLatencyTol->text(), "500");
}

// AddLine alone does not start the timer; showing the window does. Timer1Timer hides the window
// and stops the timer but keeps the text, while MsgClick both hides the window and clears it.
TEST(MessageWindow, HidesFourSecondsAfterShowingAndOnAClick) {
  TempEnv env;
  TFMsg w;
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.Timer1->isActive());
  w.AddLine("GPS Connected");
  w.show();
  EXPECT_TRUE(w.Timer1->isActive());
  EXPECT_EQ(w.Timer1->interval(), 4000);
  w.Timer1Timer();
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.Timer1->isActive());
  EXPECT_EQ(w.Msg->toPlainText(), "GPS Connected");  // hiding keeps the lines

  w.show();
  w.MsgClick();
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.Msg->toPlainText(), "");
}

// The heights are absolute rather than relative: 289 with the low box hidden and 387 with it
// shown. A call that does not change the box's state leaves a height set by hand alone, so 250
// survives a second hide and 200 survives a second show.
TEST(RealtimeWindow, LowFrequencyDepthBoxSetsTheHeightOnlyWhenItChanges) {
  TempEnv env;
  TfRealtime w;
  EXPECT_EQ(w.size(), QSize(192, 382));
  EXPECT_FALSE(w.DepthFrameLo->isHidden());
  w.HideLowFreqDepth();
  EXPECT_EQ(w.height(), 289);
  w.SetClientHeight(250);
  w.HideLowFreqDepth();
  EXPECT_EQ(w.height(), 250);
  w.ShowLowFreqDepth();
  EXPECT_EQ(w.height(), 387);
  w.SetClientHeight(200);
  w.ShowLowFreqDepth();
  EXPECT_EQ(w.height(), 200);
  // With no sounding yet, the depth and speed labels show dashes.
  EXPECT_EQ(w.lDepthHi->text(), "---");
  EXPECT_EQ(w.Speed->text(), "---");
}

// The position comes from the fRealtime section, but the saved 600 by 600 size is not applied; the
// window keeps its 192 by 382 design size.
TEST(RealtimeWindow, ShownAtItsSavedPositionWithItsDesignSize) {
  TempEnv env;
  IniFile ini;
  ini.WriteInteger("fRealtime", "Left", 100);
  ini.WriteInteger("fRealtime", "Top", 50);
  ini.WriteInteger("fRealtime", "Width", 600);
  ini.WriteInteger("fRealtime", "Height", 600);
  TfRealtime w;
  w.show();
  EXPECT_EQ(w.pos(), QPoint(100, 50));
  EXPECT_EQ(w.size(), QSize(192, 382));
}

using SmallWindows = FormsTest;

// Once, ten seconds after start, the low-frequency depth box is made to match
// the type in the box; the format in the box stays as it is.
TEST_F(SmallWindows, RealtimeTimerMatchesTheDepthBoxToTheTypeOnceAndKeepsTheFormat) {
  // Start() arms the single-shot ten-second timer. The test calls its handler directly, and
  // afterwards the timer is no longer active.
  Start();
  EXPECT_TRUE(fRealtime->Timer1->isActive());
  EXPECT_EQ(fRealtime->Timer1->interval(), 10000);
  EXPECT_TRUE(fRealtime->Timer1->isSingleShot());
  FGPS->eSBESFormat->setText("%lf");
  FGPS->cSBESMessage->setCurrentText("NMEA DBT");
  fRealtime->Timer1Timer();
  EXPECT_EQ(FGPS->eSBESFormat->text(), "%lf");
  // NMEA DBT gives a single depth, so the low-frequency box is hidden, while the "%lf" format
  // typed earlier is left as it is.
  EXPECT_TRUE(fRealtime->DepthFrameLo->isHidden());
  EXPECT_FALSE(fRealtime->Timer1->isActive());
  // Once the timer has run, ShowSounderTypeLayout is what shows the box again for the
  // dual-frequency type.
  FGPS->cSBESMessage->setCurrentText("Quarix XDR H/L");
  FGPS->ShowSounderTypeLayout();
  EXPECT_FALSE(fRealtime->DepthFrameLo->isHidden());
  EXPECT_EQ(FGPS->eSBESFormat->text(), "%lf");
}

// The battery window is polled once a second. It stays visible for Quarix SMT and hides for any
// other type, and the handler never shows it again once it is hidden.
TEST_F(SmallWindows, BatteryWindowHidesForEveryTypeButQuarixSmt) {
  Start();
  EXPECT_TRUE(fJoystick->Timer1->isActive());
  EXPECT_EQ(fJoystick->Timer1->interval(), 1000);
  EXPECT_EQ(fJoystick->size(), QSize(131, 42));
  FGPS->cSBESMessage->setCurrentText("Quarix SMT");
  fJoystick->Timer1Timer();
  EXPECT_TRUE(fJoystick->isVisible());
  FGPS->cSBESMessage->setCurrentText("NMEA DBT");
  fJoystick->Timer1Timer();
  EXPECT_FALSE(fJoystick->isVisible());
  FGPS->cSBESMessage->setCurrentText("Quarix SMT");
  fJoystick->Timer1Timer();
  EXPECT_FALSE(fJoystick->isVisible());  // nothing here shows it again
}

TEST_F(SmallWindows, SoundVelocitySwitchWritesIntoTheOffsetsWindow) {
  Start();
  fSVP->cUseSVP->setChecked(true);  // empty column
  // The check is undone at once and one prompt asks for a profile; the offsets window keeps its
  // single-SV edit enabled.
  EXPECT_FALSE(fSVP->cUseSVP->isChecked());
  ASSERT_EQ(prompts::CurrentScript().shown.size(), 1u);
  EXPECT_EQ(prompts::CurrentScript().shown[0], "SVP Column is empty. Please load or create an SVP profile first.");
  EXPECT_EQ(Offsets->bSVP->text(), "Single SV Used");
  EXPECT_TRUE(Offsets->SV->isEnabled());

  // With two velocities in the column, the check holds, the offsets window's SV edit is disabled
  // and the button names the profile.
  fSVP->mSVPColumn->setPlainText("1500.00\n1500.40");
  fSVP->cUseSVP->setChecked(true);
  EXPECT_TRUE(fSVP->cUseSVP->isChecked());
  EXPECT_FALSE(Offsets->SV->isEnabled());
  EXPECT_EQ(Offsets->bSVP->text(), "SVP Profile Used");

  Translation->SetLanguage("de");  // any language but English gives the Turkish texts
  fSVP->cUseSVP->setChecked(false);
  EXPECT_EQ(Offsets->bSVP->text(), "Tek Ses Hızı Değeri");
  fSVP->cUseSVP->setChecked(true);
  EXPECT_EQ(Offsets->bSVP->text(), "Ses Hızı Profili Devrede");
  Translation->SetLanguage("en");
}

// One point is too few for a route: the status turns red and RouteReady is false. Three points
// give a green status with the count, and all three points are kept.
TEST_F(SmallWindows, RunlineRouteStatus) {
  Start();
  EXPECT_EQ(fRunline1->lRouteStatus->text(), "No route drawn");
  fRunline1->SetRoute({{0, 0}});
  EXPECT_EQ(fRunline1->lRouteStatus->text(), "Need at least 2 points");
  EXPECT_EQ(fRunline1->lRouteStatus->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_FALSE(fRunline1->RouteReady);
  fRunline1->SetRoute({{0, 0}, {10, 0}, {10, 10}});
  EXPECT_EQ(fRunline1->lRouteStatus->text(), "Route: 3 points");
  EXPECT_EQ(fRunline1->lRouteStatus->palette().color(QPalette::WindowText), QColor(0, 128, 0));
  EXPECT_TRUE(fRunline1->RouteReady);
  EXPECT_EQ(fRunline1->RoutePoints.size(), 3u);
}

// The first block shows the defaults from an empty settings file. In the second block, "12.5" and
// "40" are taken, while "three" is not a number, so the circle count keeps its default of 2.
TEST(VesselGeometry, EditsFromTheSettingsFile) {
  {
    TempEnv env;
    TFShape w;
    EXPECT_EQ(w.edRadious->text(), "10");
    EXPECT_EQ(w.edInterval->text(), "10");
    EXPECT_EQ(w.edAmount->text(), "2");
    EXPECT_EQ(w.edLArrow->text(), "0");
    EXPECT_EQ(w.edBArrow->text(), "100");
  }
  {
    TempEnv env;
    IniFile ini;
    ini.WriteString("VESSEL_SHAPE", "Radious of first circle", "12.5");
    ini.WriteString("VESSEL_SHAPE", "Number of circles", "three");
    ini.WriteString("VESSEL_SHAPE", "Arrow length to bow", "40");
    TFShape w;
    EXPECT_EQ(w.edRadious->text(), "12.5");
    EXPECT_EQ(w.edAmount->text(), "2");
    EXPECT_EQ(w.edBArrow->text(), "40");
  }
}

TEST(VesselGeometry, SaveAndHideTellsASettingsFileThatCannotBeWritten) {
  TempEnv env;
  TFShape w;
  w.show();
  w.edRadious->setText("7");
  // A writable file takes the radius, hides the window and raises no prompt.
  w.BitBtn1Click();
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(IniFile().ReadString("VESSEL_SHAPE", "Radious of first circle", ""), "7");
  EXPECT_TRUE(prompts::CurrentScript().shown.empty());
  // A folder in the settings file's place: nothing is stored, the user is
  // told, and the window stays for another try.
  ASSERT_TRUE(QFile::remove(QString::fromStdString(env.SettingsFile())));
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(env.SettingsFile())));
  w.show();
  w.BitBtn1Click();
  // When the write fails, the window stays visible and one prompt names the settings file's full
  // path.
  EXPECT_TRUE(w.isVisible());
  ASSERT_EQ(prompts::CurrentScript().shown.size(), 1u);
  EXPECT_EQ(prompts::CurrentScript().shown[0].toStdString(),
            "The vessel geometry could not be stored: the settings file " + env.SettingsFile() +
                " could not be written.");
}

TEST(FixedLayers, OpenedOnceInTheirOrder) {
  TempEnv env;
  TQuarixCanvas map;
  OpenFixedLayers(&map);
  // On a canvas with only its first layer, the eight fixed layers get numbers 1 to 8 in
  // kFixedLayerNames order. The global layer indices follow those numbers, and the current layer
  // ends at 8, the vessel layer.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(map.LayerFindByName(kFixedLayerNames[i]), i + 1) << kFixedLayerNames[i];
  EXPECT_EQ(GridLayer, 1);
  EXPECT_EQ(UserShapeLayer, 6);
  EXPECT_EQ(EventNumberLayer, 7);
  EXPECT_EQ(VesselLayer, 8);
  EXPECT_EQ(map.CurrentLayer, 8);

  // A second call finds every fixed layer by name and opens none, so there are still nine layers
  // and the hand-set current layer 3 stays.
  map.CurrentLayer = 3;
  OpenFixedLayers(&map);
  EXPECT_EQ(map.CurrentLayer, 3);
  EXPECT_EQ(map.Layers.size(), 9u);
  OpenFixedLayers(nullptr);
}

TEST(FixedLayers, AnExistingLayerKeepsItsNumberAndShapes) {
  TempEnv env;
  TQuarixCanvas map;
  // track_fix is one of the fixed names here. Opened first as layer 1, it is reused with its
  // point, so ShapeCount stays 1. The other seven fixed layers follow the two existing ones: grid
  // at 3 and vessel at 9, giving ten layers in all.
  const int track = map.LayerOpen("track_fix");
  map.DrawPoint(5, 5, track);
  map.LayerOpen("somebody's layer");
  OpenFixedLayers(&map);
  EXPECT_EQ(map.LayerFindByName("track_fix"), track);
  EXPECT_EQ(map.ShapeCount, 1);
  EXPECT_EQ(GridLayer, 3);
  EXPECT_EQ(VesselLayer, 9);
  EXPECT_EQ(map.Layers.size(), 10u);
}

}  // namespace
