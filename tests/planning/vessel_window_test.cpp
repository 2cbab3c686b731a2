// The vessel geometry window.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/settingsfile.h"
#include "planning/UShape.h"
#include "platform/prompts.h"
#include "tests/support/tempenv.h"

namespace {

TEST(VesselWindow, DefaultThenSaveAndHide) {
  TempEnv env;
  // The window reads the settings when it is built; with no stored section the arrow field shows
  // the missing value "0".
  TFShape w;
  EXPECT_EQ(w.windowTitle(), "Vessel Geometry");
  EXPECT_EQ(w.BitBtn1->text(), "Save && Hide");
  EXPECT_EQ(w.edLArrow->text(), "0");

  // The default button fills the fields but stores nothing, as the check on the section shows.
  w.bDefault->click();
  EXPECT_EQ(w.edRadious->text(), "10");
  EXPECT_EQ(w.edInterval->text(), "10");
  EXPECT_EQ(w.edAmount->text(), "2");
  EXPECT_EQ(w.edLArrow->text(), "10");
  EXPECT_EQ(w.edBArrow->text(), "100");
  EXPECT_FALSE(IniFile().SectionExists("VESSEL_SHAPE"));

  // Shown first, so isVisible can tell whether the click hid it.
  w.show();
  // A text that is no number is refused: it would read back as the default.
  w.edAmount->setText("three");
  // The radius is valid, yet nothing is stored, because one refused field blocks the whole save.
  w.edRadious->setText("7,50");
  w.BitBtn1->click();
  EXPECT_TRUE(w.isVisible());
  ASSERT_EQ(prompts::CurrentScript().shown.size(), 1u);
  EXPECT_EQ(prompts::CurrentScript().shown[0], "Total number of circles: \"three\" is not a number.");
  // Focus goes to the refused field.
  EXPECT_EQ(w.focusWidget(), w.edAmount);
  EXPECT_FALSE(IniFile().SectionExists("VESSEL_SHAPE"));

  w.edAmount->setText("3");
  w.BitBtn1->click();
  EXPECT_FALSE(w.isVisible());
  IniFile ini;
  EXPECT_EQ(ini.ReadString("VESSEL_SHAPE", "Number of circles", ""), "3");
  // The typed digits are stored with a period, while the next window reads them back as "7.5".
  EXPECT_EQ(ini.ReadString("VESSEL_SHAPE", "Radious of first circle", ""), "7.50");
  // The arrow offset from the default button is saved too.
  EXPECT_EQ(ini.ReadString("VESSEL_SHAPE", "Left right offset of arrow", ""), "10");

  // The next start reads what was stored.
  TFShape next;
  EXPECT_EQ(next.edAmount->text(), "3");
  EXPECT_EQ(next.edRadious->text(), "7.5");
  EXPECT_EQ(next.edLArrow->text(), "10");
}

}  // namespace
