/*
 * Builds and runs the device settings window: tabs for the GPS and sounder serial ports, geodetic
 * parameters, display settings and a port monitor, plus a save-and-lock check box. Controls are
 * read into value structs (PortTexts, GeodeticTexts, DisplayTexts, DeviceSettings) and written
 * back from them, so loading, saving and applying all pass through those structs. Effects outside
 * the window go through links_, the settings file through IniFile, and display values into shared
 * variables such as GridVisible. The constructor wires every handler before FormCreate loads the
 * file, so loading runs handlers, and a change to the lock box saves or unlocks.
 */
#include "settings/UGPS.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTextBlock>
#include <QVBoxLayout>
#include <algorithm>

#include "app/displaysettings.h"
#include "app/helpers.h"
#include "app/settingsfile.h"
#include "app/numberedit.h"
#include "app/typednumber.h"
#include "platform/prompts.h"
#include "ui/QuarixTranslation.h"
#include "devices/serialportmap.h"

// Global pointer to the settings window; it starts null and nothing in this file assigns it.
TFGPS* FGPS = nullptr;

using namespace devicesettings;

namespace {

QStringList ToQStringList(const std::vector<std::string>& items) {
  QStringList out;
  for (const auto& s : items) out << QString::fromStdString(s);
  return out;
}

// For an editable combo box, currentText is the text in its edit, so a typed value that is not in
// the list is read as well.
std::string Text(const QComboBox* box) { return box->currentText().toStdString(); }
std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

// A drop-down box that takes a typed text as well as a choice from its list.
QComboBox* MakeDropDown(QWidget* parent, const std::vector<std::string>& items,
                        const std::string& initial) {
  auto* box = new QComboBox(parent);
  box->setEditable(true);
  // With NoInsert, pressing Enter on a typed text does not add that text to the list.
  box->setInsertPolicy(QComboBox::NoInsert);
  box->addItems(ToQStringList(items));
  // On an editable box this shows the text even when it matches no item in the list.
  box->setCurrentText(Q(initial));
  return box;
}

// An edit with its own label above it; the label names the edit for screen readers.
QLineEdit* MakeLabeledEdit(QWidget* parent, QGridLayout* grid, int row, int column,
                           const QString& label, const QString& text = QString()) {
  auto* caption = new QLabel(label, parent);
  auto* edit = new QLineEdit(text, parent);
  // The buddy lets the label's shortcut move focus to the edit.
  caption->setBuddy(edit);
  edit->setAccessibleName(label);
  // Each logical row takes two grid rows, caption above edit: row 1 uses grid rows 2 and 3.
  grid->addWidget(caption, row * 2, column);
  grid->addWidget(edit, row * 2 + 1, column);
  return edit;
}

// A colour box with its label beside it.
TColorBox* MakeColorBox(QWidget* parent, QGridLayout* grid, int row, int column,
                        const QString& label, TColor initial) {
  auto* caption = new QLabel(label, parent);
  auto* box = new TColorBox(TColorBox::Standard | TColorBox::Extended | TColorBox::System, parent);
  box->SetSelected(initial);
  caption->setBuddy(box);
  box->setAccessibleName(label);
  grid->addWidget(caption, row * 2, column);
  grid->addWidget(box, row * 2 + 1, column);
  return box;
}

// The number of lines a memo shows (a last empty line after a line break
// does not count).
int MemoLineCount(const QPlainTextEdit* memo) {
  const QTextDocument* doc = memo->document();
  // An empty document still has one block, so it is counted as zero here.
  if (doc->isEmpty()) return 0;
  int n = doc->blockCount();
  // "a\nb\n" has three blocks, the last one empty, so it counts as 2.
  if (doc->lastBlock().text().isEmpty()) --n;
  return n;
}

}  // namespace

TFGPS::TFGPS(settingslinks::DeviceSettingsLinks links, QWidget* parent)
    : QWidget(parent), links_(std::move(links)) {
  setObjectName("FGPS");
  setWindowTitle("Settings");
  // A fixed dialog on top of the other windows, without title-bar buttons.
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                 Qt::WindowTitleHint);

  auto* outer = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  outer->addWidget(PageControl1);
  // The tabs are built before the connects below, which need the widget pointers they create; tabs
  // appear in the order of these calls.
  BuildGpsTab();
  BuildSensorTab();
  BuildParametersTab();
  BuildGlobalTab();
  BuildMonitorTab();
  // The window opens on the Global Setting tab, although the GPS tab was added first.
  PageControl1->setCurrentWidget(tGlobalSetting);

  auto* bottom = new QHBoxLayout();
  // "&&" shows a single literal '&' instead of marking a shortcut key.
  LockStateCheck1 = new QCheckBox("SAVE && LOCK SETTINGS", this);
  BitBtn2 = new QPushButton("Close", this);
  bottom->addWidget(LockStateCheck1);
  bottom->addStretch(1);
  bottom->addWidget(BitBtn2);
  outer->addLayout(bottom);

  // Handlers: check boxes run theirs on every change of state, also one made
  // in code; edits on every change of text; drop-down and colour boxes only
  // on a choice of the user.
  connect(GPSSet, &QPushButton::clicked, this, [this] { GPSSetClick(); });
  connect(SensorSet, &QPushButton::clicked, this, [this] { SensorSetClick(); });
  // textActivated fires for a pick from the list; textEdited on the next line fires only for
  // typing, never for setText, so loading a value runs neither.
  connect(cSBESMessage, &QComboBox::textActivated, this, [this] { cSBESMessageChange(); });
  connect(cSBESMessage->lineEdit(), &QLineEdit::textEdited, this, [this] { cSBESMessageChange(); });
  connect(cbUseTMProjection, &QCheckBox::toggled, this, [this] { cbUseTMProjectionClick(); });
  connect(cbUseLCCProjection, &QCheckBox::toggled, this, [this] { cbUseLCCProjectionClick(); });
  connect(cLambert1, &QCheckBox::toggled, this, [this] { cLambert1Click(); });
  connect(cbGridVisible, &QCheckBox::toggled, this, [this] { cbGridVisibleClick(); });
  connect(cbGridColor, &TColorBox::ColorChanged, this, [this] { cbGridColorChange(); });
  connect(cbAutoGrid, &QCheckBox::toggled, this, [this] { cbAutoGridClick(); });
  connect(cbShowDepthLabels, &QCheckBox::toggled, this, [this] { cbShowDepthLabelsClick(); });
  connect(edEventLabelFontSize, &QLineEdit::textChanged, this, [this] { edEventLabelFontSizeChange(); });
  connect(cbEventLabelColor, &TColorBox::ColorChanged, this, [this] { cbEventLabelColorChange(); });
  connect(edOverlayFontSize, &QLineEdit::textChanged, this, [this] { edOverlayFontSizeChange(); });
  connect(cbOverlayDepthColor, &TColorBox::ColorChanged, this, [this] { cbOverlayDepthColorChange(); });
  connect(cbOverlaySpeedColor, &TColorBox::ColorChanged, this, [this] { cbOverlaySpeedColorChange(); });
  // The edit itself is passed as the sender, which the handler checks.
  connect(eScreenshotInterval, &QLineEdit::textChanged, this,
          [this] { eScreenshotIntervalChange(eScreenshotInterval); });
  connect(MemoGPS, &QPlainTextEdit::textChanged, this, [this] { MemoGPSChange(); });
  connect(MemoSensor, &QPlainTextEdit::textChanged, this, [this] { MemoSensorChange(); });
  // Mouse presses land on the viewport, not on the QPlainTextEdit, so the filter is installed on
  // both viewports.
  MemoGPS->viewport()->installEventFilter(this);
  MemoSensor->viewport()->installEventFilter(this);
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(LockStateCheck1, &QCheckBox::toggled, this, [this] { LockStateCheck1Click(); });
  // On leaving any number edit an empty text is taken; SaveAndLock is stricter for the Global
  // Setting edits.
  for (QLineEdit* edit : NumberEdits(false))
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { CheckNumberEdit(edit, true); });

  adjustSize();
  // The window cannot be resized; its size is whatever the layouts ask for after adjustSize.
  setFixedSize(sizeHint());
  // primaryScreen can be null when no screen is present; the window then keeps its default
  // position.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect r = screen->availableGeometry();
    // Centres the window in the usable area of the primary screen, which leaves out areas such as
    // taskbars.
    move(r.center() - rect().center());
  }

  // Runs last, so the stored values pass through the handlers connected above.
  FormCreate();
}

// ---------------------------------------------------------------------------
// Building the tabs
// ---------------------------------------------------------------------------

namespace {

struct PortBoxes {
  QComboBox *port, *baud, *dataWidth, *stopBits, *parity, *priority, *delay, *nmeaLog, *logTime,
      *dtr, *rts;
};

// The eleven boxes of one port tab in two groups.
PortBoxes BuildPortGroups(QWidget* page, QVBoxLayout* layout, const QString& portGroupTitle) {
  // Both port tabs start from the same initial texts; FormCreate then overwrites them from the
  // settings file.
  const PortTexts initial = InitialPortTexts();
  auto* portGroup = new QGroupBox(portGroupTitle, page);
  auto* portGrid = new QGridLayout(portGroup);
  auto* optionGroup = new QGroupBox("Optional Settings", page);
  auto* optionGrid = new QGridLayout(optionGroup);
  layout->addWidget(portGroup);
  layout->addWidget(optionGroup);

  auto add = [](QGridLayout* grid, QWidget* parent, int row, const QString& label,
                const std::vector<std::string>& items, const std::string& text) {
    auto* caption = new QLabel(label, parent);
    QComboBox* box = MakeDropDown(parent, items, text);
    caption->setBuddy(box);
    // Labels such as "Port No: " carry trailing blanks, which the accessible name drops.
    box->setAccessibleName(label.trimmed());
    grid->addWidget(caption, row, 0);
    grid->addWidget(box, row, 1);
    return box;
  };
  PortBoxes b{};
  b.port = add(portGrid, portGroup, 0, "Port No: ", SerialPortNames(), initial.port);
  b.baud = add(portGrid, portGroup, 1, "Baud Rate", BaudRateItems(), initial.baudRate);
  b.dataWidth = add(portGrid, portGroup, 2, "Data Width", DataWidthItems(), initial.dataWidth);
  b.stopBits = add(portGrid, portGroup, 3, "Stop Bits", StopBitsItems(), initial.stopBits);
  b.parity = add(portGrid, portGroup, 4, "Parity", ParityItems(), initial.parity);
  b.priority = add(optionGrid, optionGroup, 0, "Priority", PriorityItems(), initial.priority);
  b.delay = add(optionGrid, optionGroup, 1, "Delay", DelayItems(), initial.delay);
  b.nmeaLog = add(optionGrid, optionGroup, 2, "NMEA Log", BoolItems(), initial.nmeaLog);
  b.logTime = add(optionGrid, optionGroup, 3, "Log Time", BoolItems(), initial.logTime);
  b.dtr = add(optionGrid, optionGroup, 4, "Enable DTR", BoolItems(), initial.enableDTR);
  b.rts = add(optionGrid, optionGroup, 5, "Enable RTS", BoolItems(), initial.enableRTS);
  return b;
}

}  // namespace

void TFGPS::BuildGpsTab() {
  GPSTabSheet = new QWidget();
  auto* layout = new QVBoxLayout(GPSTabSheet);
  // The eleven boxes are copied into members that GpsPortTexts and SetPortTexts pair with
  // PortTexts fields in a fixed order.
  const PortBoxes b = BuildPortGroups(GPSTabSheet, layout, "GPS Port Settings");
  Port = b.port;
  BaudRate = b.baud;
  DataWidth = b.dataWidth;
  StopBits = b.stopBits;
  Parity = b.parity;
  Priority = b.priority;
  Delay = b.delay;
  NMEALog = b.nmeaLog;
  LogTime = b.logTime;
  EnableDTR = b.dtr;
  EnableRTS = b.rts;
  // The tab page was made without a parent; addTab below makes the tab widget its parent.
  GyroEnabled = new QCheckBox("Enable Gyro", GPSTabSheet);
  GPSSet = new QPushButton("GPS Set", GPSTabSheet);
  layout->addWidget(GyroEnabled);
  layout->addWidget(GPSSet);
  layout->addStretch(1);
  PageControl1->addTab(GPSTabSheet, "GPS Settings");
}

void TFGPS::BuildSensorTab() {
  SensorTabSheet = new QWidget();
  auto* layout = new QVBoxLayout(SensorTabSheet);
  const PortBoxes b = BuildPortGroups(SensorTabSheet, layout, "NMEA Sensor Port Settings");
  SPort = b.port;
  SBaudRate = b.baud;
  SDataWidth = b.dataWidth;
  SStopBits = b.stopBits;
  SParity = b.parity;
  SPriority = b.priority;
  SDelay = b.delay;
  SNMEALog = b.nmeaLog;
  SLogTime = b.logTime;
  SEnableDTR = b.dtr;
  SEnableRTS = b.rts;
  SensorEnabled = new QCheckBox("Sensor Enabled", SensorTabSheet);
  SensorSet = new QPushButton("SBES Set", SensorTabSheet);
  layout->addWidget(SensorEnabled);
  layout->addWidget(SensorSet);

  auto* group = new QGroupBox("SBESMessage", SensorTabSheet);
  auto* row = new QHBoxLayout(group);
  // Initial sounder type; FormCreate replaces it with the stored one.
  cSBESMessage = MakeDropDown(group, SounderTypeNames(), "Quarix SMT");
  eSBESFormat = new QLineEdit(group);
  row->addWidget(cSBESMessage);
  row->addWidget(eSBESFormat);
  layout->addWidget(group);
  layout->addStretch(1);
  PageControl1->addTab(SensorTabSheet, "Sensor (SBES) Settings");
}

void TFGPS::BuildParametersTab() {
  ParametersTabSheet = new QWidget();
  auto* layout = new QHBoxLayout(ParametersTabSheet);

  auto* datum = new QGroupBox("Datum", ParametersTabSheet);
  auto* datumLayout = new QVBoxLayout(datum);
  auto* ellipsoid = new QGroupBox("Ellipsoid", datum);
  auto* eg = new QGridLayout(ellipsoid);
  edSMA = MakeLabeledEdit(ellipsoid, eg, 0, 0, "Semi Major Axis");
  edIF = MakeLabeledEdit(ellipsoid, eg, 1, 0, "Flattening");
  auto* shift = new QGroupBox("Transformation Parameters from WGS-84", datum);
  auto* sg = new QGridLayout(shift);
  edRX = MakeLabeledEdit(shift, sg, 0, 0, "X Rotation");
  edRY = MakeLabeledEdit(shift, sg, 1, 0, "Y Rotation");
  edRZ = MakeLabeledEdit(shift, sg, 2, 0, "Z Rotation");
  edSX = MakeLabeledEdit(shift, sg, 0, 1, "X Shift");
  edSY = MakeLabeledEdit(shift, sg, 1, 1, "Y Shift");
  edSZ = MakeLabeledEdit(shift, sg, 2, 1, "Z Shift");
  edPPM = MakeLabeledEdit(shift, sg, 3, 0, "Scale Factor");
  cbUseDTP = new QCheckBox("Use DTP", shift);
  // Checked and disabled, so the user cannot change it, while SetGeodeticControls can still set it
  // from the file.
  cbUseDTP->setChecked(true);
  cbUseDTP->setEnabled(false);
  // edPPM sits in logical row 3, which is grid rows 6 and 7, so grid row 7 puts this box beside
  // that edit.
  sg->addWidget(cbUseDTP, 7, 1);
  auto* ng = new QGridLayout();
  edNameOfDatum = MakeLabeledEdit(datum, ng, 0, 0, "Name of Datum");
  datumLayout->addLayout(ng);
  datumLayout->addWidget(ellipsoid);
  datumLayout->addWidget(shift);
  datumLayout->addStretch(1);
  layout->addWidget(datum);

  auto* right = new QVBoxLayout();
  auto* tm = new QGroupBox("TM Parameters", ParametersTabSheet);
  auto* tg = new QGridLayout(tm);
  edCM = MakeLabeledEdit(tm, tg, 0, 0, "Central Meridian");
  edRL = MakeLabeledEdit(tm, tg, 0, 1, "Reference Latitude");
  edSF = MakeLabeledEdit(tm, tg, 1, 0, "Scale Factor");
  edFE = MakeLabeledEdit(tm, tg, 1, 1, "False Easting");
  edFN = MakeLabeledEdit(tm, tg, 2, 0, "False Northing");
  cbUseTMProjection = new QCheckBox("Use Projection", tm);
  // TM starts checked and LCC unchecked; once connected, the two handlers keep them opposite.
  cbUseTMProjection->setChecked(true);
  tg->addWidget(cbUseTMProjection, 5, 1);
  right->addWidget(tm);

  auto* lcc = new QGroupBox("LCC Parameters", ParametersTabSheet);
  auto* lg = new QGridLayout(lcc);
  eLCCSP1 = MakeLabeledEdit(lcc, lg, 0, 0, "Standard Parallel 1");
  eLCCSP2 = MakeLabeledEdit(lcc, lg, 0, 1, "Standard Parallel 2");
  eLCCCP = MakeLabeledEdit(lcc, lg, 1, 0, "Central Parallel");
  eLCCM = MakeLabeledEdit(lcc, lg, 1, 1, "Central Meridian");
  eLCCSF = MakeLabeledEdit(lcc, lg, 2, 0, "Scale Factor");
  eLCCFE = MakeLabeledEdit(lcc, lg, 2, 1, "False Easting");
  eLCCFN = MakeLabeledEdit(lcc, lg, 3, 0, "False Norhing");
  cLambert1 = new QCheckBox("Use Lambert 1", lcc);
  cbUseLCCProjection = new QCheckBox("Use Projection", lcc);
  // Row 8 is below logical row 3, whose edit uses grid row 7.
  lg->addWidget(cLambert1, 8, 0);
  lg->addWidget(cbUseLCCProjection, 8, 1);
  right->addWidget(lcc);
  right->addStretch(1);
  layout->addLayout(right);
  PageControl1->addTab(ParametersTabSheet, "Godetic Parameters");
}

void TFGPS::BuildGlobalTab() {
  tGlobalSetting = new QWidget();
  auto* layout = new QGridLayout(tGlobalSetting);

  auto* grid = new QGroupBox("Grid Settings", tGlobalSetting);
  auto* gg = new QGridLayout(grid);
  cbGridVisible = new QCheckBox("Show Grid", grid);
  // Initial values on this tab are replaced from the file by SetGlobalSettingControls in
  // FormCreate.
  cbGridVisible->setChecked(true);
  cbAutoGrid = new QCheckBox("Auto Scale", grid);
  gg->addWidget(cbGridVisible, 0, 0);
  gg->addWidget(cbAutoGrid, 0, 1);
  edGridSpacingX = MakeLabeledEdit(grid, gg, 1, 0, "Grid Spacing X", "100");
  edGridSpacingY = MakeLabeledEdit(grid, gg, 1, 1, "Grid Spacing Y", "100");
  cbGridColor = MakeColorBox(grid, gg, 2, 0, "Grid Color", clSilver);
  layout->addWidget(grid, 0, 0);

  auto* labels = new QGroupBox("Depth Labels", tGlobalSetting);
  auto* lg = new QGridLayout(labels);
  cbShowDepthLabels = new QCheckBox("Show Depth Labels", labels);
  cbShowDepthLabels->setChecked(true);
  lg->addWidget(cbShowDepthLabels, 0, 0);
  edDepthLabelSpacing = MakeLabeledEdit(labels, lg, 1, 0, "Label Spacing (m)", "10");
  edDepthLabelFontName = MakeLabeledEdit(labels, lg, 1, 1, "Font Name", "Arial");
  edDepthLabelFontSize = MakeLabeledEdit(labels, lg, 2, 0, "Font Size", "12");
  cbTextColor = MakeColorBox(labels, lg, 2, 1, "Text Color", clBlack);
  layout->addWidget(labels, 0, 1);

  auto* events = new QGroupBox("Event Labels", tGlobalSetting);
  auto* evg = new QGridLayout(events);
  edEventLabelFontSize = MakeLabeledEdit(events, evg, 0, 0, "Font Size", "24");
  cbEventLabelColor = MakeColorBox(events, evg, 0, 1, "Text Color", clRed);
  layout->addWidget(events, 1, 0);

  auto* shot = new QGroupBox("Screenshot", tGlobalSetting);
  auto* shg = new QGridLayout(shot);
  eScreenshotInterval = MakeLabeledEdit(shot, shg, 0, 0, "Inteval (second)", "60");
  layout->addWidget(shot, 1, 1);

  auto* overlay = new QGroupBox("Depth/Speed Overlay", tGlobalSetting);
  auto* og = new QGridLayout(overlay);
  edOverlayFontSize = MakeLabeledEdit(overlay, og, 0, 0, "Font Size", "40");
  cbOverlayDepthColor = MakeColorBox(overlay, og, 0, 1, "Depth Color", clNavy);
  cbOverlaySpeedColor = MakeColorBox(overlay, og, 0, 2, "Speed Color", clBlack);
  // The overlay group spans both columns of row 2.
  layout->addWidget(overlay, 2, 0, 1, 2);
  // The stretch in row 3 keeps the groups packed at the top.
  layout->setRowStretch(3, 1);
  PageControl1->addTab(tGlobalSetting, "Global Setting");
}

void TFGPS::BuildMonitorTab() {
  TabSheet1 = new QWidget();
  auto* layout = new QHBoxLayout(TabSheet1);
  auto makeMemo = [this](const QString& firstLine) {
    auto* memo = new QPlainTextEdit(TabSheet1);
    QFont f = memo->font();
    f.setBold(true);
    memo->setFont(f);
    QPalette pal = memo->palette();
    pal.setColor(QPalette::Base, Qt::black);
    pal.setColor(QPalette::Text, QColor(0, 255, 0));
    memo->setPalette(pal);
    memo->setPlainText(firstLine);
    return memo;
  };
  MemoGPS = makeMemo("NMEA POSITION DATA");
  MemoSensor = makeMemo("NMEA SENSOR DATA");
  // Only the sensor memo turns wrapping off, so each of its lines stays on one screen row.
  MemoSensor->setLineWrapMode(QPlainTextEdit::NoWrap);
  layout->addWidget(MemoGPS);
  layout->addWidget(MemoSensor);
  PageControl1->addTab(TabSheet1, "I/O Port Monitor");
}

// ---------------------------------------------------------------------------
// Controls as values
// ---------------------------------------------------------------------------

PortTexts TFGPS::GpsPortTexts() const {
  // Braced initialization fills PortTexts in its members' declaration order, so this list must
  // keep that order.
  return {Text(Port),  Text(BaudRate), Text(DataWidth), Text(StopBits),  Text(Parity),   Text(Priority),
          Text(Delay), Text(NMEALog),  Text(LogTime),   Text(EnableDTR), Text(EnableRTS)};
}

PortTexts TFGPS::SensorPortTexts() const {
  return {Text(SPort),  Text(SBaudRate), Text(SDataWidth), Text(SStopBits),  Text(SParity),   Text(SPriority),
          Text(SDelay), Text(SNMEALog),  Text(SLogTime),   Text(SEnableDTR), Text(SEnableRTS)};
}

DisplayTexts TFGPS::GlobalSettingTexts() const {
  DisplayTexts d;
  d.gridVisible = cbGridVisible->isChecked();
  d.autoGrid = cbAutoGrid->isChecked();
  d.gridSpacingX = Text(edGridSpacingX);
  d.gridSpacingY = Text(edGridSpacingY);
  d.gridColor = cbGridColor->Selected();
  d.showDepthLabels = cbShowDepthLabels->isChecked();
  d.labelSpacing = Text(edDepthLabelSpacing);
  d.labelFontName = Text(edDepthLabelFontName);
  d.labelFontSize = Text(edDepthLabelFontSize);
  d.labelColor = cbTextColor->Selected();
  d.eventFontSize = Text(edEventLabelFontSize);
  d.eventColor = cbEventLabelColor->Selected();
  d.screenshotInterval = Text(eScreenshotInterval);
  d.overlayFontSize = Text(edOverlayFontSize);
  d.overlayDepthColor = cbOverlayDepthColor->Selected();
  d.overlaySpeedColor = cbOverlaySpeedColor->Selected();
  return d;
}

// A snapshot of every control except the monitor and the lock box; FormCreate hands it to the
// readers, so the initial widget texts are their starting values.
DeviceSettings TFGPS::CurrentSettings() const {
  DeviceSettings s;
  s.gps = GpsPortTexts();
  s.sensor = SensorPortTexts();
  s.sensorEnabled = SensorEnabled->isChecked();
  s.sbesMessage = Text(cSBESMessage);
  s.sbesFormat = Text(eSBESFormat);
  s.gyroEnabled = GyroEnabled->isChecked();
  GeodeticTexts& g = s.geodetic;
  g.semiMajorAxis = Text(edSMA);
  g.flattening = Text(edIF);
  g.rotX = Text(edRX);
  g.rotY = Text(edRY);
  g.rotZ = Text(edRZ);
  g.shiftX = Text(edSX);
  g.shiftY = Text(edSY);
  g.shiftZ = Text(edSZ);
  g.scalePpm = Text(edPPM);
  g.centralMeridian = Text(edCM);
  g.referenceLatitude = Text(edRL);
  g.scaleFactor = Text(edSF);
  g.falseEasting = Text(edFE);
  g.falseNorthing = Text(edFN);
  g.useTM = cbUseTMProjection->isChecked();
  g.useDTP = cbUseDTP->isChecked();
  g.datumName = Text(edNameOfDatum);
  g.lccSP1 = Text(eLCCSP1);
  g.lccSP2 = Text(eLCCSP2);
  g.lccSF = Text(eLCCSF);
  g.lccCP = Text(eLCCCP);
  g.lccM = Text(eLCCM);
  g.lccFE = Text(eLCCFE);
  g.lccFN = Text(eLCCFN);
  g.useLCC = cbUseLCCProjection->isChecked();
  g.lambert1 = cLambert1->isChecked();
  s.display = GlobalSettingTexts();
  return s;
}

void TFGPS::SetPortTexts(const PortTexts& t, bool sensor) {
  QComboBox* const gps[] = {Port,  BaudRate, DataWidth, StopBits,  Parity,   Priority,
                            Delay, NMEALog,  LogTime,   EnableDTR, EnableRTS};
  QComboBox* const snd[] = {SPort,  SBaudRate, SDataWidth, SStopBits,  SParity,   SPriority,
                            SDelay, SNMEALog,  SLogTime,   SEnableDTR, SEnableRTS};
  const std::string* texts[] = {&t.port,  &t.baudRate, &t.dataWidth, &t.stopBits,  &t.parity,   &t.priority,
                                &t.delay, &t.nmeaLog,  &t.logTime,   &t.enableDTR, &t.enableRTS};
  // The three arrays are parallel, so index i pairs one box with one field; 11 is the length of
  // each array.
  for (int i = 0; i < 11; ++i) (sensor ? snd : gps)[i]->setCurrentText(Q(*texts[i]));
}

// In the order of the settings file; the projection boxes run their handlers.
void TFGPS::SetGeodeticControls(const GeodeticTexts& g) {
  edSMA->setText(Q(g.semiMajorAxis));
  edIF->setText(Q(g.flattening));
  edRX->setText(Q(g.rotX));
  edRY->setText(Q(g.rotY));
  edRZ->setText(Q(g.rotZ));
  edSX->setText(Q(g.shiftX));
  edSY->setText(Q(g.shiftY));
  edSZ->setText(Q(g.shiftZ));
  edPPM->setText(Q(g.scalePpm));
  edCM->setText(Q(g.centralMeridian));
  edRL->setText(Q(g.referenceLatitude));
  edSF->setText(Q(g.scaleFactor));
  edFE->setText(Q(g.falseEasting));
  edFN->setText(Q(g.falseNorthing));
  cbUseTMProjection->setChecked(g.useTM);
  // Disabled for the user, yet setChecked from code still takes effect.
  cbUseDTP->setChecked(g.useDTP);
  edNameOfDatum->setText(Q(g.datumName));
  eLCCSP1->setText(Q(g.lccSP1));
  eLCCSP2->setText(Q(g.lccSP2));
  eLCCSF->setText(Q(g.lccSF));
  eLCCCP->setText(Q(g.lccCP));
  eLCCM->setText(Q(g.lccM));
  eLCCFE->setText(Q(g.lccFE));
  eLCCFN->setText(Q(g.lccFN));
  cbUseLCCProjection->setChecked(g.useLCC);
  // Runs cLambert1Click when the state changes, which enables or disables the two standard
  // parallel edits.
  cLambert1->setChecked(g.lambert1);
}

void TFGPS::SetGlobalSettingControls(const DisplayTexts& d) {
  // Check boxes and edits run their handlers here, which update the map; SetSelected on the colour
  // boxes runs none.
  cbGridVisible->setChecked(d.gridVisible);
  // The screenshot interval is not set here; FormCreate sets it separately.
  cbAutoGrid->setChecked(d.autoGrid);
  edGridSpacingX->setText(Q(d.gridSpacingX));
  edGridSpacingY->setText(Q(d.gridSpacingY));
  cbGridColor->SetSelected(d.gridColor);
  cbShowDepthLabels->setChecked(d.showDepthLabels);
  edDepthLabelSpacing->setText(Q(d.labelSpacing));
  edDepthLabelFontName->setText(Q(d.labelFontName));
  edDepthLabelFontSize->setText(Q(d.labelFontSize));
  cbTextColor->SetSelected(d.labelColor);
  edEventLabelFontSize->setText(Q(d.eventFontSize));
  cbEventLabelColor->SetSelected(d.eventColor);
  edOverlayFontSize->setText(Q(d.overlayFontSize));
  cbOverlayDepthColor->SetSelected(d.overlayDepthColor);
  cbOverlaySpeedColor->SetSelected(d.overlaySpeedColor);
}

void TFGPS::SetSettingsTabsEnabled(bool enabled) {
  // The monitor tab is never disabled, so it stays usable while the settings are locked.
  GPSTabSheet->setEnabled(enabled);
  SensorTabSheet->setEnabled(enabled);
  ParametersTabSheet->setEnabled(enabled);
  tGlobalSetting->setEnabled(enabled);
}

// ---------------------------------------------------------------------------
// Serial devices and sentence type
// ---------------------------------------------------------------------------

UnusableBox TFGPS::FillPortTab(bool sensor) {
  // Reads the tab, fills it through WithDefaults, writes the result back into the boxes and
  // returns UnusablePortBox's report; an empty label means no box was reported.
  const PortTexts t = WithDefaults(sensor ? SensorPortTexts() : GpsPortTexts());
  SetPortTexts(t, sensor);
  return UnusablePortBox(t);
}

void TFGPS::TellUnusableBox(bool sensor, const UnusableBox& bad, const std::string& english,
                            const std::string& shown) {
  // The English text goes to the log and the translated text to the message box.
  LogEvent(english);
  prompts::ShowMessage(QString::fromStdString(shown));
  QComboBox* const gps[] = {BaudRate, DataWidth, StopBits, Delay, NMEALog, LogTime};
  QComboBox* const sbes[] = {SBaudRate, SDataWidth, SStopBits, SDelay, SNMEALog, SLogTime};
  const char* const labels[] = {"Baud Rate", "Data Width", "Stop Bits", "Delay", "NMEA Log", "Log Time"};
  // Only these six labels are matched; for any other label the message is shown, but no tab is
  // switched and no box is focused.
  for (std::size_t i = 0; i < std::size(labels); ++i) {
    if (bad.label != labels[i]) continue;
    PageControl1->setCurrentWidget(sensor ? SensorTabSheet : GPSTabSheet);
    (sensor ? sbes : gps)[i]->setFocus();
  }
}

namespace {
// A fixed English text in the language of tr (English without one).
QString InLanguage(const TypedTextTranslator& tr, const std::string& text) {
  // Callers pass nullptr to get the English text for the log.
  return QString::fromStdString(tr ? tr(text) : text);
}

// What the surveyor hears of a port tab whose settings were not applied.
std::string PortNotSetText(bool sensor, const UnusableBox& bad, const TypedTextTranslator& tr) {
  // arg fills %1, %2 and %3 in order: GPS, "Baud Rate", "abc" gives "The GPS port settings were
  // not applied: "Baud Rate" holds "abc", ...".
  return InLanguage(tr, "The %1 port settings were not applied: \"%2\" holds \"%3\", which is not a valid value.")
      .arg(sensor ? "SBES" : "GPS", InLanguage(tr, bad.label), QString::fromStdString(bad.text))
      .toStdString();
}

std::string LockRefusedText(bool sensor, const UnusableBox& bad, const TypedTextTranslator& tr) {
  return InLanguage(tr, "The settings were not saved and locked: \"%1\" of the tab \"%2\" holds \"%3\", which is "
                        "not a valid value.")
      .arg(InLanguage(tr, bad.label), InLanguage(tr, sensor ? "Sensor (SBES) Settings" : "GPS Settings"),
           QString::fromStdString(bad.text))
      .toStdString();
}
}  // namespace

// A tab the port cannot take whole is not applied at all, and the surveyor
// is told: the port keeps the settings it had.
void TFGPS::GPSSetClick() {
  // FillPortTab has already written the defaulted texts into the boxes, even when the tab is then
  // refused.
  if (const UnusableBox bad = FillPortTab(false); !bad.label.empty()) {
    TellUnusableBox(false, bad, PortNotSetText(false, bad, nullptr),
                    PortNotSetText(false, bad, InCurrentLanguage));
    return;
  }
  // Reads the boxes again, so the port gets the texts that FillPortTab wrote back.
  links_.SetGnssPort(GpsPortTexts(), GnssLogFileName());
}

void TFGPS::SensorSetClick() {
  if (const UnusableBox bad = FillPortTab(true); !bad.label.empty()) {
    TellUnusableBox(true, bad, PortNotSetText(true, bad, nullptr), PortNotSetText(true, bad, InCurrentLanguage));
    return;
  }
  links_.SetSounderPort(SensorPortTexts(), SounderLogFileName());
}

void TFGPS::cSBESMessageChange() {
  const SounderType* type = FindSounderType(Text(cSBESMessage));
  // A typed name that matches no sounder type changes nothing, not even the low-frequency display.
  if (!type) return;
  // The format is rewritten only when the type really changes, so picking the same type again
  // keeps a format the user edited.
  if (sounderType_ != type->name) {
    sounderType_ = type->name;
    eSBESFormat->setText(QString::fromLatin1(type->format));
  }
  links_.ShowLowFreqDepth(type->lowFreq);
}

void TFGPS::ShowSounderTypeLayout() {
  // Updates the low-frequency display alone and leaves the format edit as it is.
  if (const SounderType* type = FindSounderType(Text(cSBESMessage))) links_.ShowLowFreqDepth(type->lowFreq);
}

// ---------------------------------------------------------------------------
// Projection boxes: exactly one of TM and LCC is selected
// ---------------------------------------------------------------------------

void TFGPS::cbUseTMProjectionClick() {
  // The two handlers call each other through toggled, and the recursion ends because setChecked to
  // the state a box already has emits nothing.
  cbUseLCCProjection->setChecked(!cbUseTMProjection->isChecked());
}

void TFGPS::cbUseLCCProjectionClick() {
  cbUseTMProjection->setChecked(!cbUseLCCProjection->isChecked());
}

void TFGPS::cLambert1Click() {
  const bool oneParallel = cLambert1->isChecked();
  // Lambert 1 disables both standard parallel edits, and unchecking it enables them again.
  eLCCSP1->setEnabled(!oneParallel);
  eLCCSP2->setEnabled(!oneParallel);
}

// ---------------------------------------------------------------------------
// Display settings
// ---------------------------------------------------------------------------

void TFGPS::ApplyDisplaySettings() {
  // The globals are stored before GridFromGlobals reads them to build the map's grid.
  StoreDisplayGlobals(DeriveDisplayValues(GlobalSettingTexts()));
  links_.CopyGridToMap(GridFromGlobals());
}

void TFGPS::cbGridVisibleClick() {
  GridVisible = cbGridVisible->isChecked();
  // The colour comes from the box, not from GridColor, which only cbGridColorChange updates.
  links_.SetMapGridVisible(GridVisible, cbGridColor->Selected());
  links_.RepaintMap();
}

void TFGPS::cbGridColorChange() {
  GridColor = cbGridColor->Selected();
  links_.SetMapGridColor(GridColor);
  links_.RepaintMap();
}

void TFGPS::cbAutoGridClick() {
  GridAutoSpacing = cbAutoGrid->isChecked();
  edGridSpacingX->setEnabled(!GridAutoSpacing);
  // With auto spacing the typed spacings cannot be edited, but they are still parsed and passed to
  // GridForMap below.
  edGridSpacingY->setEnabled(!GridAutoSpacing);
  const MapGrid g = GridForMap(true, GridAutoSpacing, GridSpacingValue(Text(edGridSpacingX)),
                               GridSpacingValue(Text(edGridSpacingY)), GridColor);
  // Only the spacing of the computed grid is sent to the map.
  links_.SetMapGridSpacing(g.spacingX, g.spacingY);
  links_.RepaintMap();
}

// Only stores the value; the map is not repainted here.
void TFGPS::cbShowDepthLabelsClick() { ShowDepthLabels = cbShowDepthLabels->isChecked(); }

void TFGPS::edEventLabelFontSizeChange() {
  EventLabelFontSize = EventFontSizeValue(Text(edEventLabelFontSize));
  links_.RepaintMap();
}

void TFGPS::cbEventLabelColorChange() {
  EventLabelColor = cbEventLabelColor->Selected();
  links_.RepaintMap();
}

void TFGPS::edOverlayFontSizeChange() {
  OverlayFontSize = OverlayFontSizeValue(Text(edOverlayFontSize));
  links_.RepaintMap();
}

void TFGPS::cbOverlayDepthColorChange() {
  OverlayDepthColor = cbOverlayDepthColor->Selected();
  links_.RepaintMap();
}

void TFGPS::cbOverlaySpeedColorChange() {
  OverlaySpeedColor = cbOverlaySpeedColor->Selected();
  links_.RepaintMap();
}

void TFGPS::eScreenshotIntervalChange(QObject* Sender) {
  // Only a call for the interval edit itself resets the timer.
  if (Sender != eScreenshotInterval) return;
  links_.SetScreenshotTimer(ScreenshotTimer(Text(eScreenshotInterval)));
}

// ---------------------------------------------------------------------------
// Port monitor
// ---------------------------------------------------------------------------

void TFGPS::ClearMemoWhenFull(QPlainTextEdit* memo) {
  // Runs on every text change; once the memo holds more than kMonitorMaxLines lines it is emptied
  // completely, and the textChanged this raises counts zero lines, so it stops there.
  if (MemoLineCount(memo) > kMonitorMaxLines) memo->clear();
}

void TFGPS::MemoGPSChange() { ClearMemoWhenFull(MemoGPS); }
void TFGPS::MemoSensorChange() { ClearMemoWhenFull(MemoSensor); }
// Both memos use these handlers: echo to the monitor pauses while a mouse button is held on either
// of them.
void TFGPS::MemoGPSMouseDown() { links_.SetEchoToMonitor(false); }
void TFGPS::MemoGPSMouseUp() { links_.SetEchoToMonitor(true); }

bool TFGPS::eventFilter(QObject* watched, QEvent* event) {
  if (watched == MemoGPS->viewport() || watched == MemoSensor->viewport()) {
    if (event->type() == QEvent::MouseButtonPress) MemoGPSMouseDown();
    else if (event->type() == QEvent::MouseButtonRelease) MemoGPSMouseUp();
  }
  // The base result passes the event on, so the memo still gets the click.
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Life cycle, loading, saving and the lock
// ---------------------------------------------------------------------------

void TFGPS::BitBtn2Click() { close(); }

void TFGPS::FormCloseQuery(bool& CanClose) {
  // The monitor texts are dropped on every close, and closing is never refused.
  MemoGPS->setPlainText(QString());
  MemoSensor->setPlainText(QString());
  CanClose = true;
}

void TFGPS::closeEvent(QCloseEvent* event) {
  bool canClose = true;
  FormCloseQuery(canClose);
  if (canClose) event->accept();
  else event->ignore();
}

void TFGPS::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous shows come from the window system, such as a restore after minimizing; only a show
  // made in code runs FormShow.
  if (!event->spontaneous()) FormShow();
}

void TFGPS::FormCreate() {
  // The font name is set only when empty, so a name already held is kept.
  if (DepthLabelFontName.empty()) DepthLabelFontName = "Arial";
  const IniFile ini;

  DeviceSettings s = CurrentSettings();
  ReadPortSections(ini, s);
  SetPortTexts(s.gps, false);
  SetPortTexts(s.sensor, true);
  SensorEnabled->setChecked(s.sensorEnabled);
  cSBESMessage->setCurrentText(Q(s.sbesMessage));  // runs no handler
  eSBESFormat->setText(Q(s.sbesFormat));
  // Holding the stored name means that choosing another type rewrites the format, while choosing
  // the same one keeps the stored format.
  sounderType_ = s.sbesMessage;
  GyroEnabled->setChecked(s.gyroEnabled);

  ReadGeodeticSection(ini, s.geodetic);
  SetGeodeticControls(s.geodetic);

  LockStateCheck1->setText("SAVE && LOCK SETTINGS");
  // Keep leaves the tabs in whatever enabled state they are already in.
  switch (TabLockFromText(ReadSettingsLockedText(ini))) {
    case TabLock::Disable: SetSettingsTabsEnabled(false); break;
    case TabLock::Enable: SetSettingsTabsEnabled(true); break;
    case TabLock::Keep: break;
  }

  ReadDisplaySections(ini, s.display);
  SetGlobalSettingControls(s.display);
  // Runs after the controls are filled, so the derived values come from the stored texts.
  ApplyDisplaySettings();
  // The auto grid handler runs only when the box changes, so the spacing edits are enabled or
  // disabled here for an unchanged box as well.
  edGridSpacingX->setEnabled(!cbAutoGrid->isChecked());
  edGridSpacingY->setEnabled(!cbAutoGrid->isChecked());

  // The stored screenshot interval goes into its edit before a stored lock
  // saves everything again, so that save keeps it.
  eScreenshotInterval->setText(Q(ReadScreenshotIntervalText(ini)));

  // Checking the box runs SaveAndLock; the window is not yet visible, so the number checks there
  // are skipped and everything read above is saved again.
  LockStateCheck1->setChecked(ReadLockSetting(ini));  // a change saves and locks
}

void TFGPS::FormShow() {
  bool locked = false;
  {
    const IniFile ini;
    // The current check state is passed along with the file to ReadSettingsLocked.
    locked = ReadSettingsLocked(ini, LockStateCheck1->isChecked());
  }
  // setChecked emits nothing when the state is unchanged, so the save or unlock runs only when the
  // file differs from the box.
  LockStateCheck1->setChecked(locked);  // a change saves and locks, or unlocks
  // This one tab is set directly here because an unchanged lock state runs no handler.
  tGlobalSetting->setEnabled(!locked);
  links_.CopyGridToMap(GridFromGlobals());
}

void TFGPS::LockStateCheck1Click() {
  if (LockStateCheck1->isChecked()) SaveAndLock();
  else Unlock();
}

namespace {
// The class library's report of a settings value that could not be written.
bool ReportWriteFailure(const WriteResult& r, const IniFile& ini) {
  if (r.ok) return false;
  // The message names the settings file that could not be written.
  prompts::ShowException(QString::fromStdString("Unable to write to " + ini.FileName()));
  return true;
}
}  // namespace

std::vector<QLineEdit*> TFGPS::NumberEdits(bool globalTabOnly) const {
  // The first seven edits are the Global Setting tab's; with false, the 21 geodetic edits are
  // added, 28 in all.
  std::vector<QLineEdit*> edits = {edGridSpacingX,       edGridSpacingY,    edDepthLabelSpacing,
                                   edDepthLabelFontSize, edEventLabelFontSize, eScreenshotInterval,
                                   edOverlayFontSize};
  if (!globalTabOnly)
    edits.insert(edits.end(), {edSMA, edIF, edRX, edRY, edRZ, edSX, edSY, edSZ, edPPM, edCM, edRL, edSF, edFE, edFN,
                               eLCCSP1, eLCCSP2, eLCCCP, eLCCM, eLCCSF, eLCCFE, eLCCFN});
  return edits;
}

bool TFGPS::CheckNumberEdit(QLineEdit* edit, bool emptyTaken) {
  const std::string text = Text(edit);
  // These four edits take whole numbers only.
  const bool integer = edit == edDepthLabelFontSize || edit == edEventLabelFontSize || edit == eScreenshotInterval ||
                       edit == edOverlayFontSize;
  // The text passes when it is blank and blanks are allowed, or when ShowStoredNumber accepts it.
  if ((emptyTaken && TrimBlanks(text).empty()) || ShowStoredNumber(edit, integer)) return true;
  // A nested call while a refusal is in progress returns false without showing a second message.
  if (checkingNumber_) return false;
  checkingNumber_ = true;
  if (QWidget* tab = edit->parentWidget()) {
    while (tab->parentWidget() && PageControl1->indexOf(tab) < 0) tab = tab->parentWidget();
    if (PageControl1->indexOf(tab) >= 0) PageControl1->setCurrentWidget(tab);
  }
  // The accessible name, which is the label text, names the edit in the message.
  RefuseTypedText(edit, NotANumberMessage(edit->accessibleName().toStdString(), text, InCurrentLanguage));
  checkingNumber_ = false;
  return false;
}

void TFGPS::SaveAndLock() {
  // The surveyor's press stores every number with the period, and no number
  // that would be read back as a default.
  if (isVisible()) {
    const std::vector<QLineEdit*> global = NumberEdits(true);
    for (QLineEdit* edit : NumberEdits(false)) {
      // Edits outside the global tab may be left empty; a Global Setting edit must hold a number.
      if (CheckNumberEdit(edit, std::find(global.begin(), global.end(), edit) == global.end())) continue;
      // The blocker unchecks the box without running Unlock.
      const QSignalBlocker quiet(LockStateCheck1);
      LockStateCheck1->setChecked(false);
      return;
    }
  }
  // What is locked is what the ports get: a box the port cannot take is
  // named and nothing is saved or locked.
  for (const bool sensor : {false, true}) {
    // The GPS tab is checked first and the first unusable tab stops the save; a GPS tab that
    // passes has still had its defaults written back.
    const UnusableBox bad = FillPortTab(sensor);
    if (bad.label.empty()) continue;
    {
      const QSignalBlocker quiet(LockStateCheck1);
      LockStateCheck1->setChecked(false);
    }
    TellUnusableBox(sensor, bad, LockRefusedText(sensor, bad, nullptr),
                    LockRefusedText(sensor, bad, InCurrentLanguage));
    return;
  }
  {
    IniFile ini;
    // The lock is written first; if a later write fails, it is taken back below.
    if (ReportWriteFailure(WriteLockSetting(ini, true), ini)) {
      ShowStoredLock(false);
      return;
    }
    const DeviceSettings s = CurrentSettings();
    bool stored = !ReportWriteFailure(WriteDeviceSections(ini, s), ini);
    if (stored) {
      // The summary is logged only after the device sections have been written.
      for (const auto& line : SettingsSummary(s)) LogEvent(line);
      stored = !ReportWriteFailure(WriteDisplaySections(ini, s.display), ini);
    }
    if (!stored) {
      // Not all was stored: the lock stored first is taken back where it can be.
      WriteLockSetting(ini, false);
      ShowStoredLock(false);
      return;
    }
  }
  // The display settings are applied only after everything has been stored.
  ApplyDisplaySettings();
  links_.RepaintMap();
  SetSettingsTabsEnabled(false);
}

void TFGPS::Unlock() {
  IniFile ini;
  if (ReportWriteFailure(WriteLockSetting(ini, false), ini)) {
    // If the unlock could not be written, the box shows the file's state, or locked when the file
    // cannot be read.
    ShowStoredLock(true);
    return;
  }
  SetSettingsTabsEnabled(true);
}

void TFGPS::ShowStoredLock(bool before) {
  const IniFile ini;
  // When the file cannot be loaded, `before` stands in as the lock state.
  const bool locked = ini.LoadFailure().empty() ? ReadLockSetting(ini) : before;
  {
    const QSignalBlocker quiet(LockStateCheck1);
    LockStateCheck1->setChecked(locked);
  }
  // Tabs are disabled when locked, but an unlocked state leaves them as they are.
  if (locked) SetSettingsTabsEnabled(false);
}
