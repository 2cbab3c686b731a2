// The vessel-shape values in the settings file.
#include <gtest/gtest.h>

#include "app/settingsfile.h"
#include "planning/vesselshape.h"
#include "tests/support/tempenv.h"

namespace {

// Each case writes one key of the VESSEL_SHAPE section and checks that Read parses it back: a
// decimal comma reads as a period ("1,5" gives "1.5"), trailing zeros drop ("12.50" gives "12.5"),
// and blanks around the text are ignored.
TEST(VesselShapeSettings, StoredTextsReadAsNumbersOfTheirType) {
  struct Case {
    const char* key;
    const char* stored;
    // A pointer to a member of Texts, so one table can check whichever field the key fills.
    std::string vesselshape::Texts::*field;
    const char* expected;
  } cases[] = {
      {"Radious of first circle", "12.50", &vesselshape::Texts::Radius, "12.5"},
      {"Radious of first circle", "1,5", &vesselshape::Texts::Radius, "1.5"},
      {"Radious of first circle", "1.000,5", &vesselshape::Texts::Radius, "10"},
      {"Cirecle offset interval", "-3", &vesselshape::Texts::Interval, "-3"},
      {"Number of circles", "2.5", &vesselshape::Texts::Amount, "2"},
      {"Number of circles", " 4 ", &vesselshape::Texts::Amount, "4"},
      {"Left right offset of arrow", "", &vesselshape::Texts::LArrow, "0"},
      {"Left right offset of arrow", "7", &vesselshape::Texts::LArrow, "7"},
      {"Arrow length to bow", "abc", &vesselshape::Texts::BArrow, "100"},
  };
  for (const Case& c : cases) {
    // Made inside the loop, so no key written by an earlier case is still there.
    TempEnv env;
    IniFile ini;
    ini.WriteString("VESSEL_SHAPE", c.key, c.stored);
    // The key and the stored text go into the failure message so a failing row can be found.
    EXPECT_EQ(vesselshape::Read(ini).*c.field, c.expected) << c.key << " = " << c.stored;
  }
}

TEST(VesselShapeSettings, MissingSectionAndRoundTrip) {
  TempEnv env;
  IniFile ini;
  const vesselshape::Texts missing{"10", "10", "2", "0", "100"};
  // Without the section, every field reads as its missing value, and the arrow offset is "0".
  EXPECT_EQ(vesselshape::Read(ini), missing);
  // The sideward length's default button value differs from its missing value.
  EXPECT_EQ(vesselshape::Defaults(), (vesselshape::Texts{"10", "10", "2", "10", "100"}));

  vesselshape::Write(ini, {"1.25", "3", "0", "4", "20"});
  // Read goes through a fresh IniFile, so the values must have reached the file and not only the
  // object that wrote them.
  EXPECT_EQ(vesselshape::Read(IniFile()), (vesselshape::Texts{"1.25", "3", "0", "4", "20"}));
  // Keys are stored under their spelling as written here, typos included.
  EXPECT_EQ(IniFile().ReadString("VESSEL_SHAPE", "Cirecle offset interval", ""), "3");
  // Typed decimal commas are stored with the period.
  vesselshape::Write(ini, {"1,25", "3", "0", "4,5", "20"});
  // Write turns a typed comma into a period before storing.
  EXPECT_EQ(IniFile().ReadString("VESSEL_SHAPE", "Radious of first circle", ""), "1.25");
  // "4,5" keeps its fraction in the arrow offset, so that field is not a whole number like the
  // circle count.
  EXPECT_EQ(vesselshape::Read(IniFile()), (vesselshape::Texts{"1.25", "3", "0", "4.5", "20"}));
}

// Refused gives the index of the first field it refuses, or -1 when it takes them all, and fills
// the message.
TEST(VesselShapeSettings, TextsThatAreNoNumberOfTheirTypeAreRefused) {
  struct Case {
    vesselshape::Texts texts;
    // The index follows the Texts order: 0 radius, 2 circle count, 4 length to bow.
    int refused;
    const char* message;
  } cases[] = {
      {{"10", "10,5", "2", "0", "100"}, -1, ""},
      {{"abc", "10", "2", "0", "100"}, 0, "Radious of first circle: \"abc\" is not a number."},
      {{"10", "10", "2,5", "0", "100"}, 2, "Total number of circles: \"2,5\" is not a number."},
      {{"10", "10", "2", "0", ""}, 4, "Arrow's longitudal length is empty."},
  };
  for (const Case& c : cases) {
    std::string message;
    EXPECT_EQ(vesselshape::Refused(c.texts, &message), c.refused) << c.message;
    // With -1 the message is not checked.
    if (c.refused >= 0) {
      EXPECT_EQ(message, c.message);
    }
  }
}

}  // namespace
