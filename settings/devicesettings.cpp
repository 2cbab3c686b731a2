/*
 * Turns the device-settings texts into checked values and moves them to and from the settings
 * file. Static item lists and InitialPortTexts feed the port boxes, UnusablePortBox names the
 * first port box whose text cannot be used, and the sounder type table gives each sentence type
 * its scan format and low-frequency box state. DeriveDisplayValues turns the Global Setting texts
 * into numbers with fallbacks, StoreDisplayGlobals copies them to the program-wide globals, and
 * GridFromGlobals and ScreenshotTimer derive what the map and the screenshot timer get. Reading
 * goes section by section with a default for each key; writing goes through one Writer per group,
 * so the lock, the device sections and the display sections are each stored in their own file
 * update.
 */
#include "settings/devicesettings.h"

#include <climits>
#include <initializer_list>
#include <string_view>

#include "app/displaysettings.h"
#include "app/helpers.h"
#include "app/settingsfile.h"
#include "app/typednumber.h"

namespace devicesettings {

// ---------------------------------------------------------------------------
// Port boxes
// ---------------------------------------------------------------------------

const std::vector<std::string>& BaudRateItems() {
  // Built once, on the first call, and returned by reference. UnusablePortBox accepts any
  // whole-number baud rate, not only the ones listed here.
  static const std::vector<std::string> items = {"110",   "300",   "600",    "1200",   "2400",
                                                 "4800",  "9600",  "14400",  "19200",  "38400",
                                                 "56000", "57600", "115200", "128000", "256000"};
  return items;
}

const std::vector<std::string>& DataWidthItems() {
  // UnusablePortBox requires the data width to be one of these exact texts.
  static const std::vector<std::string> items = {"5", "6", "7", "8"};
  return items;
}

const std::vector<std::string>& StopBitsItems() {
  // The stop bits must also match exactly, so "1.5" passes but "1,5" does not.
  static const std::vector<std::string> items = {"1", "1.5", "2"};
  return items;
}

const std::vector<std::string>& ParityItems() {
  // Parity and priority are not checked by UnusablePortBox; these lists only fill the boxes.
  static const std::vector<std::string> items = {"Even", "Mark", "None", "Odd", "Space"};
  return items;
}

const std::vector<std::string>& PriorityItems() {
  static const std::vector<std::string> items = {"Higher", "Highest", "Idle",        "Lower",
                                                 "Lowest", "Normal",  "TimeCritical"};
  return items;
}

const std::vector<std::string>& DelayItems() {
  // The delay is checked only as a whole number, so a typed "250" passes even though it is not
  // listed.
  static const std::vector<std::string> items = {
      "1",   "5",   "10",   "100",  "200",  "300",  "400",   "500",   "600",   "700",
      "800", "900", "1000", "2000", "3000", "5000", "10000", "20000", "50000", "100000"};
  return items;
}

const std::vector<std::string>& BoolItems() {
  // These are capitalised as the boxes show them; TryTextToBool accepts them in any case.
  static const std::vector<std::string> items = {"True", "False"};
  return items;
}

PortTexts InitialPortTexts() {
  // The values follow the PortTexts member order, which is also the kPortKeys order: port, baud
  // rate, data width, stop bits, parity, priority, delay, NMEA log, log time, DTR, RTS. Each
  // default passes UnusablePortBox, so a tab filled with defaults is never refused.
  return {"COM1", "9600", "8", "1", "None", "Normal", "5", "False", "False", "True", "True"};
}

int ItemPosition(const std::vector<std::string>& items, const std::string& text) {
  // Matching is exact and case-sensitive, and the first position wins. For example, "8" in
  // DataWidthItems gives 3, but "8 " gives -1.
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == text) return static_cast<int>(i);
  return -1;
}

bool TryTextToBool(const std::string& text, bool& value) {
  double number = 0;
  // A number is tried first: "0" gives false and "2.5" gives true.
  if (TryStrToFloat(text, number)) {
    value = number != 0;
    return true;
  }
  // Otherwise case and surrounding blanks are ignored, so " TRUE " gives true. "yes" is refused,
  // and value is left as it was.
  const std::string t = AsciiLower(TrimBlanks(text));
  if (t == "true") {
    value = true;
    return true;
  }
  if (t == "false") {
    value = false;
    return true;
  }
  return false;
}

UnusableBox UnusablePortBox(const PortTexts& t) {
  int number = 0;
  bool flag = false;
  // The checks run in tab order and return the first failure with its label and text. For example,
  // data width "9" gives {"Data Width", "9"} even if the delay is also bad. Port, parity,
  // priority, DTR and RTS are not checked here, and the parsed number and flag are discarded.
  if (!TryStrToInt(t.baudRate, number)) return {"Baud Rate", t.baudRate};
  if (ItemPosition(DataWidthItems(), t.dataWidth) < 0) return {"Data Width", t.dataWidth};
  if (ItemPosition(StopBitsItems(), t.stopBits) < 0) return {"Stop Bits", t.stopBits};
  if (!TryStrToInt(t.delay, number)) return {"Delay", t.delay};
  if (!TryTextToBool(t.nmeaLog, flag)) return {"NMEA Log", t.nmeaLog};
  if (!TryTextToBool(t.logTime, flag)) return {"Log Time", t.logTime};
  // An empty box means every checked text was accepted.
  return {};
}

// The two names share the day folder and date text and differ only in the fixed suffix, so each
// device gets its own file per day.
std::string GnssLogFileName() { return DayLogFolder + DateText() + " QDM_GNSS_V3.log"; }
std::string SounderLogFileName() { return DayLogFolder + DateText() + " QDM_SBES_V3.log"; }

// ---------------------------------------------------------------------------
// Echo-sounder sentence types
// ---------------------------------------------------------------------------

const std::vector<SounderType>& SounderTypes() {
  // Scan formats: skip the sentence address (and the fields before the
  // depth), then read the depth or depths as reals.
  static const std::vector<SounderType> types = {
      {"Quarix SMT", "%*8s,%lf,%lf", LowFreqBox::Hide},
      {"NMEA DPT", "%*6s,%lf", LowFreqBox::Hide},
      {"NMEA DBT", "%*6s,%*lf,%*1s,%lf", LowFreqBox::Hide},
      {"Quarix XDR HI", "%*8s,%lf", LowFreqBox::Hide},
      {"Quarix XDR LO", "%*8s,%*lf,%*8s,%lf", LowFreqBox::Show},
      {"Quarix XDR H/L", "%*8s,%lf,%*8s,%lf", LowFreqBox::Show},
      {"ODC HI", "%*42s,%lf", LowFreqBox::Hide},
      {"OTHER", "", LowFreqBox::Unchanged},
  };
  return types;
}

std::vector<std::string> SounderTypeNames() {
  std::vector<std::string> names;
  // The names come in table order, which is the order the type box lists them.
  for (const auto& t : SounderTypes()) names.emplace_back(t.name);
  return names;
}

const SounderType* FindSounderType(const std::string& text) {
  // The name must match exactly, case included. The returned pointer points into the static table
  // and stays valid for the whole run.
  for (const auto& t : SounderTypes())
    if (text == t.name) return &t;
  return nullptr;
}

std::string DefaultSounderFormat(const std::string& type) {
  const SounderType* t = FindSounderType(type);
  // "OTHER" is found and gives its empty format, while a name not in the table gives this fallback
  // format.
  return t ? t->format : "%*8s,%lf";
}

// ---------------------------------------------------------------------------
// Display settings
// ---------------------------------------------------------------------------

namespace {
double NumberOr(const std::string& text, double def) {
  double v = def;
  // v starts at def, and def is returned whenever ReadTypedNumber refuses the text.
  return ReadTypedNumber(text, v) ? v : def;
}
}  // namespace

// These fallbacks match the defaults ReadDisplaySections uses for missing keys: 100 for grid
// spacing, 24 for the event font and 40 for the overlay font.
double GridSpacingValue(const std::string& text) { return NumberOr(text, 100.0); }
int EventFontSizeValue(const std::string& text) { return StrToIntDef(text, 24); }
int OverlayFontSizeValue(const std::string& text) { return StrToIntDef(text, 40); }

DisplayValues DeriveDisplayValues(const DisplayTexts& t) {
  // Only the text fields are parsed; flags, colours and the font name pass through unchanged. The
  // screenshot interval is not part of these values and goes through ScreenshotTimer instead.
  DisplayValues v;
  v.gridVisible = t.gridVisible;
  v.gridAutoSpacing = t.autoGrid;
  v.gridSpacingX = GridSpacingValue(t.gridSpacingX);
  v.gridSpacingY = GridSpacingValue(t.gridSpacingY);
  v.gridColor = t.gridColor;
  v.showDepthLabels = t.showDepthLabels;
  // For example, a label spacing of "abc" gives 10, and a label font size of "x" gives 12.
  v.depthLabelSpacing = NumberOr(t.labelSpacing, 10.0);
  v.depthLabelFontName = t.labelFontName;
  v.depthLabelFontSize = StrToIntDef(t.labelFontSize, 12);
  v.depthLabelColor = t.labelColor;
  v.eventLabelFontSize = EventFontSizeValue(t.eventFontSize);
  v.eventLabelColor = t.eventColor;
  v.overlayFontSize = OverlayFontSizeValue(t.overlayFontSize);
  v.overlayDepthColor = t.overlayDepthColor;
  v.overlaySpeedColor = t.overlaySpeedColor;
  return v;
}

void StoreDisplayGlobals(const DisplayValues& v) {
  // Writes the program-wide display globals. GridFromGlobals sees the new values only after this
  // runs.
  GridVisible = v.gridVisible;
  GridAutoSpacing = v.gridAutoSpacing;
  GridSpacingX = v.gridSpacingX;
  GridSpacingY = v.gridSpacingY;
  GridColor = v.gridColor;
  ShowDepthLabels = v.showDepthLabels;
  DepthLabelSpacing = v.depthLabelSpacing;
  DepthLabelFontName = v.depthLabelFontName;
  DepthLabelFontSize = v.depthLabelFontSize;
  DepthLabelColor = v.depthLabelColor;
  EventLabelFontSize = v.eventLabelFontSize;
  EventLabelColor = v.eventLabelColor;
  OverlayFontSize = v.overlayFontSize;
  OverlayDepthColor = v.overlayDepthColor;
  OverlaySpeedColor = v.overlaySpeedColor;
}

MapGrid GridForMap(bool visible, bool autoSpacing, double spacingX, double spacingY,
                   TColor color) {
  MapGrid g;
  g.visible = visible;
  // With auto spacing on, the map gets 0 for both spacings in place of the stored ones, so 100 and
  // 100 become 0 and 0. The stored spacings stay in the globals.
  g.spacingX = autoSpacing ? 0.0 : spacingX;
  g.spacingY = autoSpacing ? 0.0 : spacingY;
  g.color = color;
  return g;
}

MapGrid GridFromGlobals() {
  // Reads the globals, so the result reflects the last StoreDisplayGlobals call.
  return GridForMap(GridVisible, GridAutoSpacing, GridSpacingX, GridSpacingY, GridColor);
}

// Uses the same 60 default as ReadScreenshotIntervalText. WriteDisplaySections stores this value,
// so a text that cannot be read is stored as 60.
int ScreenshotSeconds(const std::string& text) { return StrToIntDef(text, 60); }

TimerSetting ScreenshotTimer(const std::string& text) {
  const int seconds = ScreenshotSeconds(text);
  TimerSetting t;
  t.enabled = seconds > 0;
  // The cap keeps seconds * 1000 within an int. With a 32-bit int the cap is 2147483 seconds, so
  // "3000000" gives 2147483000 ms. "90" gives an enabled timer of 90000 ms; "0" or "-5" gives a
  // disabled timer of 0 ms.
  constexpr int kMaxSeconds = INT_MAX / 1000;
  if (seconds <= 0) t.intervalMs = 0;
  else t.intervalMs = (seconds > kMaxSeconds ? kMaxSeconds : seconds) * 1000;
  return t;
}

// ---------------------------------------------------------------------------
// Settings file
// ---------------------------------------------------------------------------

const char* const kLockSection = "LOCK SETTINGS";
// Section names as they appear in the settings file. Renaming one leaves values in existing files
// under the old name, so that group then reads as defaults.
const char* const kGpsSection = "GPS1 COMUNICATION SETTINGS";
const char* const kSensorSection = "SENSOR COMUNICATION SETTINGS";
const char* const kGyroSection = "GYRO";
const char* const kGeodeticSection = "GEODETIC_PARAMETERS";
const char* const kGridSection = "GRID_SETTINGS";
const char* const kDepthLabelSection = "DEPTH_LABEL_SETTINGS";
const char* const kEventLabelSection = "EVENT_LABEL_SETTINGS";
const char* const kOverlaySection = "OVERLAY_SETTINGS";
const char* const kScreenshotSection = "SCREENSHOT";

namespace {

// The lock section holds two keys: WriteLockSetting and ReadLockSetting use kLockKey, while
// ReadSettingsLocked and ReadSettingsLockedText read kSettingsLockedKey.
constexpr const char* kLockKey = "Lock Settings";
constexpr const char* kSettingsLockedKey = "Settings Locked (true/false)";

// Key names of the port sections as the program writes them: padded with
// blanks to 15 characters, the sounder's port key to 16. Reading matches
// them without the blanks.
constexpr const char* kGpsPortKey = "Port No        ";
constexpr const char* kSensorPortKey = "Port No         ";
constexpr const char* kBaudKey = "Baud Rate      ";
constexpr const char* kDataWidthKey = "Data Width     ";
constexpr const char* kStopBitsKey = "Stop Bits      ";
constexpr const char* kParityKey = "Parity         ";
constexpr const char* kPriorityKey = "Priority       ";
constexpr const char* kDelayKey = "Delay          ";
constexpr const char* kNmeaLogKey = "NMEA LOG       ";
constexpr const char* kLogTimeKey = "Log Time       ";
constexpr const char* kDtrKey = "Enable DTR     ";
constexpr const char* kRtsKey = "Enable RTS     ";
constexpr const char* kSensorEnabledKey = "Sensor Enabled     ";
constexpr const char* kGyroEnabledKey = "Gyro Enabled     ";

// The eleven port keys with the member each one belongs to.
struct PortKey {
  const char* sensorKey;
  const char* gpsKey;
  // A pointer to member, so one table drives reading, writing and default filling; the table order
  // is also the write order.
  std::string PortTexts::*field;
};
// The port comes first, so a failed WriteDeviceSections names the GPS port key as its failed key.
const PortKey kPortKeys[] = {
    {kSensorPortKey, kGpsPortKey, &PortTexts::port},
    {kBaudKey, kBaudKey, &PortTexts::baudRate},
    {kDataWidthKey, kDataWidthKey, &PortTexts::dataWidth},
    {kStopBitsKey, kStopBitsKey, &PortTexts::stopBits},
    {kParityKey, kParityKey, &PortTexts::parity},
    {kPriorityKey, kPriorityKey, &PortTexts::priority},
    {kDelayKey, kDelayKey, &PortTexts::delay},
    {kNmeaLogKey, kNmeaLogKey, &PortTexts::nmeaLog},
    {kLogTimeKey, kLogTimeKey, &PortTexts::logTime},
    {kDtrKey, kDtrKey, &PortTexts::enableDTR},
    {kRtsKey, kRtsKey, &PortTexts::enableRTS},
};

struct GeoTextKey {
  const char* key;
  std::string GeodeticTexts::*field;
};
// Key names paired with GeodeticTexts members. The same table is used for reading and writing, so
// renaming a key here changes both sides.
const GeoTextKey kGeoTmKeys[] = {
    {"SemiMajorAxis", &GeodeticTexts::semiMajorAxis},
    {"InverseFlattening", &GeodeticTexts::flattening},
    {"X_Rotation", &GeodeticTexts::rotX},
    {"Y_Rotation", &GeodeticTexts::rotY},
    {"Z_Rotation", &GeodeticTexts::rotZ},
    {"X_Shift", &GeodeticTexts::shiftX},
    {"Y_Shift", &GeodeticTexts::shiftY},
    {"Z_Shift", &GeodeticTexts::shiftZ},
    {"Scale_PPM", &GeodeticTexts::scalePpm},
    {"Central_Meridian", &GeodeticTexts::centralMeridian},
    {"Reference_Latitude", &GeodeticTexts::referenceLatitude},
    {"Scale_Factor", &GeodeticTexts::scaleFactor},
    {"False_Easting", &GeodeticTexts::falseEasting},
    {"False_Northing", &GeodeticTexts::falseNorthing},
};
// The LCC keys are written after "Name of Datum", in the same geodetic section.
const GeoTextKey kGeoLccKeys[] = {
    {"eLCCSP1", &GeodeticTexts::lccSP1}, {"eLCCSP2", &GeodeticTexts::lccSP2},
    {"eLCCSF", &GeodeticTexts::lccSF},   {"eLCCCP", &GeodeticTexts::lccCP},
    {"eLCCM", &GeodeticTexts::lccM},     {"eLCCFE", &GeodeticTexts::lccFE},
    {"eLCCFN", &GeodeticTexts::lccFN},
};

TColor ReadColor(const IniFile& ini, const char* section, const char* key, TColor def) {
  // Colours are stored as integers; def is the value used for a missing key.
  return static_cast<TColor>(ini.ReadInteger(section, key, static_cast<int>(def)));
}

// Gathers the keys of one group and stores them in one write.
class Writer {
 public:
  explicit Writer(IniFile& ini) : ini_(ini) {}
  void Text(const char* section, const char* key, const std::string& value) {
    // first_ keeps only the first key written, which Result reports on failure.
    if (first_.empty()) first_ = key;
    ini_.WriteString(section, key, value);
  }
  void Bool(const char* section, const char* key, bool value) {
    // Flags are stored as "1" and "0".
    Text(section, key, value ? "1" : "0");
  }
  void Int(const char* section, const char* key, int value) {
    Text(section, key, std::to_string(value));
  }
  void Color(const char* section, const char* key, TColor value) {
    Int(section, key, static_cast<int>(value));
  }
  // The keys written are stored together; when that fails, none is and the
  // first of them is named.
  const WriteResult& Result() {
    // Each call stores the file again, so call Result once, after every key of the group has been
    // set.
    if (!ini_.UpdateFile()) {
      result_.ok = false;
      result_.failedKey = first_;
    }
    return result_;
  }

 private:
  IniFile& ini_;
  std::string first_;
  WriteResult result_;
};

void WritePortSection(Writer& w, const char* section, const PortTexts& t, bool sensor) {
  // The sensor flag picks the sensor key column, which differs from the GPS column only for the
  // port.
  for (const auto& k : kPortKeys) w.Text(section, sensor ? k.sensorKey : k.gpsKey, t.*k.field);
}

}  // namespace

PortTexts WithDefaults(PortTexts t) {
  const PortTexts initial = InitialPortTexts();
  // A field holding only blanks gets its initial text, so a port of "  " becomes "COM1". A field
  // with text keeps it untrimmed, blanks included.
  for (const auto& k : kPortKeys)
    if (TrimBlanks(t.*k.field).empty()) t.*k.field = initial.*k.field;
  return t;
}

namespace {

// A key that is missing or empty gives the box's initial text.
void ReadPortSection(const IniFile& ini, const char* section, PortTexts& t, bool sensor) {
  const PortTexts initial = InitialPortTexts();
  for (const auto& k : kPortKeys)
    t.*k.field = ini.ReadString(section, sensor ? k.sensorKey : k.gpsKey, initial.*k.field);
  t = WithDefaults(t);
}

}  // namespace

void ReadPortSections(const IniFile& ini, DeviceSettings& s) {
  // GPS first, then sensor; the sensor section also holds the enabled flag and the sounder type
  // and format.
  ReadPortSection(ini, kGpsSection, s.gps, false);
  ReadPortSection(ini, kSensorSection, s.sensor, true);
  s.sensorEnabled = ini.ReadBool(kSensorSection, kSensorEnabledKey, true);
  // With neither key stored, the type is "Quarix SMT" and the format is "%*8s,%lf,%lf".
  s.sbesMessage = ini.ReadString(kSensorSection, "cSBESMessage", "Quarix SMT");
  // A stored format is the surveyor's; without one the type's own default
  // is in force from the start.
  s.sbesFormat = ini.ReadString(kSensorSection, "eSBESFormat", DefaultSounderFormat(s.sbesMessage));
  s.gyroEnabled = ini.ReadBool(kGyroSection, kGyroEnabledKey, true);
}

void ReadGeodeticSection(const IniFile& ini, GeodeticTexts& g) {
  // Each read uses g's current value as its default, so the caller's prefilled g supplies missing
  // keys. The datum name is the exception and falls back to empty.
  for (const auto& k : kGeoTmKeys) g.*k.field = ini.ReadString(kGeodeticSection, k.key, g.*k.field);
  g.useTM = ini.ReadBool(kGeodeticSection, "Use Projection", g.useTM);
  g.useDTP = ini.ReadBool(kGeodeticSection, "Use DTP", g.useDTP);
  g.datumName = ini.ReadString(kGeodeticSection, "Name of Datum", "");
  for (const auto& k : kGeoLccKeys) g.*k.field = ini.ReadString(kGeodeticSection, k.key, g.*k.field);
  g.useLCC = ini.ReadBool(kGeodeticSection, "cbUseLCCProjection", g.useLCC);
  g.lambert1 = ini.ReadBool(kGeodeticSection, "cLambert1", g.lambert1);
}

void ReadDisplaySections(const IniFile& ini, DisplayTexts& d) {
  // These defaults match the fallbacks in DeriveDisplayValues, so a missing key and an unreadable
  // text end at the same value.
  d.gridVisible = ini.ReadBool(kGridSection, "GridVisible", true);
  d.autoGrid = ini.ReadBool(kGridSection, "AutoGrid", false);
  d.gridSpacingX = ini.ReadString(kGridSection, "GridSpacingX", "100");
  d.gridSpacingY = ini.ReadString(kGridSection, "GridSpacingY", "100");
  d.gridColor = ReadColor(ini, kGridSection, "GridColor", 12632256);
  d.showDepthLabels = ini.ReadBool(kDepthLabelSection, "ShowDepthLabels", true);
  d.labelSpacing = ini.ReadString(kDepthLabelSection, "LabelSpacing", "10");
  d.labelFontName = ini.ReadString(kDepthLabelSection, "FontName", "Arial");
  d.labelFontSize = ini.ReadString(kDepthLabelSection, "FontSize", "12");
  d.labelColor = ReadColor(ini, kDepthLabelSection, "TextColor", 0);
  d.eventFontSize = ini.ReadString(kEventLabelSection, "FontSize", "24");
  d.eventColor = ReadColor(ini, kEventLabelSection, "TextColor", 255);
  d.overlayFontSize = ini.ReadString(kOverlaySection, "FontSize", "40");
  d.overlayDepthColor = ReadColor(ini, kOverlaySection, "DepthColor", 8388608);
  d.overlaySpeedColor = ReadColor(ini, kOverlaySection, "SpeedColor", 0);
}

std::string ReadScreenshotIntervalText(const IniFile& ini) {
  // The value is read as an integer and turned back into text, so the edit shows whole seconds.
  return std::to_string(ini.ReadInteger(kScreenshotSection, "Interval", 60));
}

// A missing key reads as unlocked.
bool ReadLockSetting(const IniFile& ini) { return ini.ReadBool(kLockSection, kLockKey, false); }

std::string ReadSettingsLockedText(const IniFile& ini) {
  return ini.ReadString(kLockSection, kSettingsLockedKey, "");
}

// def is the caller's value for a missing or unreadable key.
bool ReadSettingsLocked(const IniFile& ini, bool def) {
  return ini.ReadBool(kLockSection, kSettingsLockedKey, def);
}

TabLock TabLockFromText(const std::string& text) {
  // Only exact lowercase text counts: "true" locks and "false" unlocks. Anything else, such as
  // "True", "1" or the empty text of a missing key, leaves the tabs as they are.
  if (text == "true") return TabLock::Disable;
  if (text == "false") return TabLock::Enable;
  return TabLock::Keep;
}

WriteResult WriteLockSetting(IniFile& ini, bool locked) {
  // Uses its own Writer, so the lock is stored in its own update, apart from the device and
  // display groups.
  Writer w(ini);
  w.Bool(kLockSection, kLockKey, locked);
  return w.Result();
}

WriteResult WriteDeviceSections(IniFile& ini, const DeviceSettings& s) {
  // The GPS, sensor, gyro and geodetic keys go into one update. If it fails, none is stored and
  // the GPS port key is named.
  Writer w(ini);
  WritePortSection(w, kGpsSection, s.gps, false);
  WritePortSection(w, kSensorSection, s.sensor, true);
  w.Bool(kSensorSection, kSensorEnabledKey, s.sensorEnabled);
  w.Text(kSensorSection, "cSBESMessage", s.sbesMessage);
  w.Text(kSensorSection, "eSBESFormat", s.sbesFormat);
  w.Bool(kGyroSection, kGyroEnabledKey, s.gyroEnabled);
  const GeodeticTexts& g = s.geodetic;
  // Geodetic numbers go through StoredNumberText, while port texts, the datum name and the sounder
  // texts are written as they stand.
  for (const auto& k : kGeoTmKeys) w.Text(kGeodeticSection, k.key, StoredNumberText(g.*k.field));
  w.Bool(kGeodeticSection, "Use Projection", g.useTM);
  w.Bool(kGeodeticSection, "Use DTP", g.useDTP);
  w.Text(kGeodeticSection, "Name of Datum", g.datumName);
  for (const auto& k : kGeoLccKeys) w.Text(kGeodeticSection, k.key, StoredNumberText(g.*k.field));
  w.Bool(kGeodeticSection, "cbUseLCCProjection", g.useLCC);
  w.Bool(kGeodeticSection, "cLambert1", g.lambert1);
  return w.Result();
}

WriteResult WriteDisplaySections(IniFile& ini, const DisplayTexts& d) {
  // The display keys form a separate group from the device keys, so each Result reports only its
  // own group.
  Writer w(ini);
  w.Bool(kGridSection, "GridVisible", d.gridVisible);
  w.Bool(kGridSection, "AutoGrid", d.autoGrid);
  w.Text(kGridSection, "GridSpacingX", StoredNumberText(d.gridSpacingX));
  w.Text(kGridSection, "GridSpacingY", StoredNumberText(d.gridSpacingY));
  w.Color(kGridSection, "GridColor", d.gridColor);
  w.Bool(kDepthLabelSection, "ShowDepthLabels", d.showDepthLabels);
  w.Text(kDepthLabelSection, "LabelSpacing", StoredNumberText(d.labelSpacing));
  w.Text(kDepthLabelSection, "FontName", d.labelFontName);
  // Font sizes are written as typed, while spacings go through StoredNumberText.
  w.Text(kDepthLabelSection, "FontSize", d.labelFontSize);
  w.Color(kDepthLabelSection, "TextColor", d.labelColor);
  w.Text(kEventLabelSection, "FontSize", d.eventFontSize);
  w.Color(kEventLabelSection, "TextColor", d.eventColor);
  w.Text(kOverlaySection, "FontSize", d.overlayFontSize);
  w.Color(kOverlaySection, "DepthColor", d.overlayDepthColor);
  w.Color(kOverlaySection, "SpeedColor", d.overlaySpeedColor);
  // The interval is stored as whole seconds through ScreenshotSeconds, so "abc" is stored as 60.
  w.Int(kScreenshotSection, "Interval", ScreenshotSeconds(d.screenshotInterval));
  return w.Result();
}

std::vector<std::string> SettingsSummary(const DeviceSettings& s) {
  const GeodeticTexts& g = s.geodetic;
  // Joins string views into one line; the Yes/No and Enabled/Disabled literals convert to string
  // views.
  auto join = [](std::initializer_list<std::string_view> parts) {
    std::string line;
    for (auto p : parts) line.append(p);
    return line;
  };
  // One line per group, framed by two marker lines. Only some settings appear; the geodetic shifts
  // and rotations, for example, are left out.
  return {
      "=== SETTINGS SAVED ===",
      join({"GPS: Port=", s.gps.port, ", Baud=", s.gps.baudRate}),
      join({"Sensor: Port=", s.sensor.port, ", Baud=", s.sensor.baudRate,
            ", Enabled=", s.sensorEnabled ? "Yes" : "No"}),
      join({"Datum: ", g.datumName, ", DTP=", g.useDTP ? "Yes" : "No"}),
      join({"TM: CM=", g.centralMeridian, ", RefLat=", g.referenceLatitude, ", SF=", g.scaleFactor,
            ", FE=", g.falseEasting, ", FN=", g.falseNorthing}),
      join({"LCC: ", g.useLCC ? "Enabled" : "Disabled", ", SP1=", g.lccSP1, ", SP2=", g.lccSP2}),
      "======================",
  };
}

}  // namespace devicesettings
