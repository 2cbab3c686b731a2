/*
 * Reads, writes and checks the five vessel-symbol numbers, which are kept as texts under one
 * settings section. Read falls back to a default value for each key, Write stores each text
 * through StoredNumberText, and Refused finds the first text that does not parse.
 */
#include "planning/vesselshape.h"

#include "app/formats.h"
#include "app/settingsfile.h"
#include "app/typednumber.h"

namespace vesselshape {

namespace {
const char* const kSection = "VESSEL_SHAPE";
// Key texts are used exactly as written by both Read and Write, so changing one would lose values
// already stored under the old key.
const char* const kRadius = "Radious of first circle";
const char* const kInterval = "Cirecle offset interval";
const char* const kAmount = "Number of circles";
const char* const kLArrow = "Left right offset of arrow";
const char* const kBArrow = "Arrow length to bow";

std::string Real(const IniFile& ini, const char* key, double def) {
  double v = def;
  // A value that does not parse is reset to the default, whatever the parse left in v.
  if (!ReadTypedNumber(ini.ReadString(kSection, key, ""), v)) v = def;
  return FloatToStr(v);
}
}  // namespace

Texts Read(const IniFile& ini) {
  Texts t;
  t.Radius = Real(ini, kRadius, 10);
  t.Interval = Real(ini, kInterval, 10);
  int amount = 2;
  // The circle count must be an integer; anything else gives 2.
  if (!ReadTypedInteger(ini.ReadString(kSection, kAmount, ""), amount)) amount = 2;
  t.Amount = std::to_string(amount);
  t.LArrow = Real(ini, kLArrow, 0);
  t.BArrow = Real(ini, kBArrow, 100);
  return t;
}

void Write(IniFile& ini, const Texts& t) {
  ini.WriteString(kSection, kRadius, StoredNumberText(t.Radius));
  ini.WriteString(kSection, kInterval, StoredNumberText(t.Interval));
  ini.WriteString(kSection, kAmount, StoredNumberText(t.Amount));
  ini.WriteString(kSection, kLArrow, StoredNumberText(t.LArrow));
  ini.WriteString(kSection, kBArrow, StoredNumberText(t.BArrow));
}

int Refused(const Texts& t, std::string* message, const TypedTextTranslator& tr) {
  int amount = 0;
  double v = 0;
  // Entries are in the order of the index returned: 0 Radius to 4 BArrow.
  const struct {
    const std::string* text;
    const char* name;
    bool integer;
  } edits[] = {{&t.Radius, "Radious of first circle", false},
               {&t.Interval, "Offset to next circle", false},
               {&t.Amount, "Total number of circles", true},
               {&t.LArrow, "Arrow's sideward length", false},
               {&t.BArrow, "Arrow's longitudal length", false}};
  for (int i = 0; i < 5; ++i) {
    const auto& e = edits[i];
    // amount and v only hold values for the parse test; the parsed value itself is discarded.
    if (e.integer ? ReadTypedInteger(*e.text, amount) : ReadTypedNumber(*e.text, v)) continue;
    if (message) *message = NotANumberMessage(e.name, *e.text, tr);
    return i;
  }
  return -1;
}

Texts Defaults() { return {"10", "10", "2", "10", "100"}; }

}  // namespace vesselshape
