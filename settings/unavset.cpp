/*
 * Builds the navigation settings window and ties its edits and colour boxes to the map through
 * NavSettingsLinks, so changes reach the map's layers, background and timer as they are made.
 * Showing the window from code loads the stored values into the widgets. Closing it writes them
 * back, and both closing and hiding save the window placement. The update rate goes only to the
 * map timer and is neither read from nor written to the settings file here.
 */
#include "settings/unavset.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/formats.h"
#include "app/placement.h"
#include "app/settingsfile.h"
#include "app/numberedit.h"
#include "app/typednumber.h"
#include "platform/prompts.h"
#include "ui/QuarixTranslation.h"

TNavset* Navset = nullptr;

using namespace navsettings;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string Text(const QLineEdit* e) { return e->text().toStdString(); }

// The class library's report of a text that is not a whole number.
void ReportNotAnInteger(const std::string& text) {
  prompts::ShowException(Q("'" + text + "' is not a valid integer value"));
}

// Converts a width edit's text; reports a text that is not a whole number.
bool WidthOf(const QLineEdit* edit, int& width) {
  // When the conversion fails the report is shown here once, and the caller returns without
  // touching the map.
  if (TryStrToInt(Text(edit), width)) return true;
  ReportNotAnInteger(Text(edit));
  return false;
}

// Accepts zero up to maxLength digits; with maxLength 2 the pattern is [0-9]{0,2}, which takes
// "15" but not "150" or "1.5". The empty text is acceptable, and the change handlers then refill
// it.
QValidator* DigitsValidator(int maxLength, QObject* parent) {
  return new QRegularExpressionValidator(
      QRegularExpression(QString("[0-9]{0,%1}").arg(maxLength)), parent);
}

// The vessel layer gets the vessel pen, and each of the three track layers gets the same track
// pen.
const char* const kVesselLayer = "~~Quarix Vessel";
const char* const kTrackLayers[] = {"track_fix", "track_float", "track_nofix"};

}  // namespace

TNavset::TNavset(settingslinks::NavSettingsLinks links, QWidget* parent)
    : QWidget(parent), links_(std::move(links)) {
  setObjectName("Navset");
  setWindowTitle("Navigation Settings");
  // A small window on top of the others with only a close button.
  setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                 Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  const int colorStyles = TColorBox::Standard | TColorBox::Extended | TColorBox::Custom;
  auto* layout = new QVBoxLayout(this);

  auto* vessel = new QGroupBox(" Vessel Color && Width", this);
  auto* vg = new QGridLayout(vessel);
  VesselColor = new TColorBox(colorStyles, vessel);
  // These selections and texts only last until FormShow puts in the stored values or the read
  // defaults, which differ from them (for example "3" for the widths, not "2").
  VesselColor->SetSelected(clNavy);
  VesselWidth = new QLineEdit("2", vessel);
  VesselWidth->setMaxLength(kWidthMaxLength);
  VesselWidth->setValidator(DigitsValidator(kWidthMaxLength, VesselWidth));
  UpDownVesselWidth = new TUpDown(VesselWidth, 0, 15, 1, vessel);
  auto* rateLabel = new QLabel("Update Rate (ms)", vessel);
  eVesselUpdateRate = new QLineEdit("500", vessel);
  rateLabel->setBuddy(eVesselUpdateRate);
  UpDownVesselUpdateRate = new TUpDown(eVesselUpdateRate, 0, 5000, 50, vessel);
  vg->addWidget(VesselColor, 0, 0);
  vg->addWidget(VesselWidth, 0, 1);
  vg->addWidget(UpDownVesselWidth, 0, 2);
  vg->addWidget(rateLabel, 1, 0);
  vg->addWidget(eVesselUpdateRate, 1, 1);
  vg->addWidget(UpDownVesselUpdateRate, 1, 2);
  layout->addWidget(vessel);

  auto* background = new QGroupBox("Background Color", this);
  auto* bg = new QHBoxLayout(background);
  fcadColor = new TColorBox(colorStyles, background);
  fcadColor->SetSelected(clWhite);
  bg->addWidget(fcadColor);
  layout->addWidget(background);

  auto* tracks = new QGroupBox(" Track Lines (Fixed/Float)", this);
  auto* tg = new QGridLayout(tracks);
  ColorTracklines1 = new TColorBox(colorStyles, tracks);
  ColorTracklines1->SetSelected(clGreen);
  ColorTracklines0 = new TColorBox(colorStyles, tracks);
  ColorTracklines0->SetSelected(clYellow);
  cLineOrDot = new QCheckBox("Draw as Line", tracks);
  auto* widthLabel = new QLabel("Wid.", tracks);
  TrackWidth = new QLineEdit("2", tracks);
  TrackWidth->setMaxLength(kWidthMaxLength);
  TrackWidth->setValidator(DigitsValidator(kWidthMaxLength, TrackWidth));
  widthLabel->setBuddy(TrackWidth);
  UpDownTrackWidth = new TUpDown(TrackWidth, 0, 15, 1, tracks);
  auto* distanceLabel = new QLabel("Dist (m)", tracks);
  TrackDistance = new QLineEdit("20", tracks);
  TrackDistance->setMaxLength(kDistanceMaxLength);
  TrackDistance->setValidator(DigitsValidator(kDistanceMaxLength, TrackDistance));
  distanceLabel->setBuddy(TrackDistance);
  UpDownTrackDistance = new TUpDown(TrackDistance, 0, 500, 1, tracks);
  tg->addWidget(ColorTracklines1, 0, 0, 1, 3);
  tg->addWidget(ColorTracklines0, 1, 0, 1, 3);
  tg->addWidget(cLineOrDot, 2, 0, 1, 3);
  tg->addWidget(widthLabel, 3, 0);
  tg->addWidget(TrackWidth, 3, 1);
  tg->addWidget(UpDownTrackWidth, 3, 2);
  tg->addWidget(distanceLabel, 4, 0);
  tg->addWidget(TrackDistance, 4, 1);
  tg->addWidget(UpDownTrackDistance, 4, 2);
  layout->addWidget(tracks);

  auto* alert = new QGroupBox("Alert", this);
  auto* ag = new QHBoxLayout(alert);
  auto* alertLabel = new QLabel("Shallow Water", alert);
  edDepthAlert1 = new QLineEdit("0.5", alert);
  alertLabel->setBuddy(edDepthAlert1);
  ag->addWidget(alertLabel);
  ag->addWidget(edDepthAlert1);
  ag->addWidget(new QLabel("m", alert));
  layout->addWidget(alert);

  // The edits are connected to textChanged, so their handlers also run on setText from code,
  // including FormShow's loading and the handlers' own refilling of an empty edit.
  connect(fcadColor, &TColorBox::ColorChanged, this, [this] { fcadColorChange(); });
  connect(VesselColor, &TColorBox::ColorChanged, this, [this] { VesselColorChange(); });
  connect(VesselWidth, &QLineEdit::textChanged, this, [this] { VesselWidthChange(); });
  connect(TrackWidth, &QLineEdit::textChanged, this, [this] { TrackWidthChange(); });
  connect(TrackDistance, &QLineEdit::textChanged, this, [this] { TrackDistanceChange(); });
  connect(edDepthAlert1, &QLineEdit::textChanged, this, [this] { edDepthAlert1Change(); });
  // The alert text is checked once editing ends, not on each keystroke.
  connect(edDepthAlert1, &QLineEdit::editingFinished, this, [this] { edDepthAlert1Exit(); });
  connect(eVesselUpdateRate, &QLineEdit::textChanged, this, [this] { eVesselUpdateRateChange(); });

  adjustSize();
  // Visible from its creation on.
  show();
}

// The widget texts are taken without checks; the change handlers keep the width, distance and
// alert edits from staying empty.
NavigationSettings TNavset::CurrentSettings() const {
  NavigationSettings s;
  s.vesselWidth = Text(VesselWidth);
  s.trackWidth = Text(TrackWidth);
  s.trackDistance = Text(TrackDistance);
  s.vesselColor = VesselColor->Selected();
  s.trackFixColor = ColorTracklines1->Selected();
  s.trackFloatColor = ColorTracklines0->Selected();
  s.backgroundColor = fcadColor->Selected();
  s.lineOrDot = cLineOrDot->isChecked();
  s.depthAlert = Text(edDepthAlert1);
  return s;
}

// The placement is restored first. The IniFile is destroyed before the setText calls start the
// handlers that reach the map.
void TNavset::FormShow() {
  RestoreFormPlacement(this, false);
  NavigationSettings s;
  {
    const IniFile ini;
    s = ReadNavigationSettings(ini);
  }
  // Edits run their change handlers (the widths reach the map layers);
  // colour boxes set in code run none.
  VesselWidth->setText(Q(s.vesselWidth));
  TrackWidth->setText(Q(s.trackWidth));
  TrackDistance->setText(Q(s.trackDistance));
  VesselColor->SetSelected(s.vesselColor);
  ColorTracklines1->SetSelected(s.trackFixColor);
  ColorTracklines0->SetSelected(s.trackFloatColor);
  fcadColor->SetSelected(s.backgroundColor);
  cLineOrDot->setChecked(s.lineOrDot);
  edDepthAlert1->setText(Q(s.depthAlert));
}

// A failed write is reported only when IniFile::NewFailure returns true for this file. Closing is
// never refused: CanClose ends up true either way.
void TNavset::FormCloseQuery(bool& CanClose) {
  IniFile ini;
  if (!WriteNavigationSettings(ini, CurrentSettings()) && IniFile::NewFailure(ini.FileName()))
    prompts::ShowException(Q("Unable to write to " + ini.FileName()));
  SaveFormPlacement(this);
  CanClose = true;
}

void TNavset::FormHide() { SaveFormPlacement(this); }

// Show events from the window system, such as un-minimising the window, are spontaneous and do not
// reload the settings; only shows from code do.
void TNavset::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

// As with showing, only hides from code save the placement.
void TNavset::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (!event->spontaneous()) FormHide();
}

void TNavset::closeEvent(QCloseEvent* event) {
  bool canClose = true;
  FormCloseQuery(canClose);
  if (canClose) event->accept();
  else event->ignore();
}

// The background colour goes straight to the map and no repaint is requested here.
void TNavset::fcadColorChange() { links_.SetMapBackColor(fcadColor->Selected()); }

// A missing map or layer gives -1, and then neither the pen nor the map changes.
void TNavset::VesselColorChange() {
  const int layer = links_.MapLayerByName(kVesselLayer);
  if (layer < 0) return;
  links_.SetMapLayerPenColor(layer, VesselColor->Selected());
  links_.RepaintMapNow();
}

// The refill with "2" runs this handler again, and that inner call applies width 2 to the map, so
// the outer call just returns.
void TNavset::VesselWidthChange() {
  if (VesselWidth->text().isEmpty()) {
    VesselWidth->setText("2");  // runs this handler again
    return;
  }
  if (!links_.MapExists()) return;
  const int layer = links_.MapLayerByName(kVesselLayer);
  if (layer < 0) return;
  int width = 0;
  if (!WidthOf(VesselWidth, width)) return;
  links_.SetMapLayerPenWidth(layer, width);
  links_.RepaintMapNow();
}

// Every track layer that is found gets the same width and missing ones are skipped; the map is
// repainted even when no layer was found.
void TNavset::TrackWidthChange() {
  if (TrackWidth->text().isEmpty()) {
    TrackWidth->setText("2");  // runs this handler again
    return;
  }
  if (!links_.MapExists()) return;
  int width = 0;
  if (!WidthOf(TrackWidth, width)) return;
  for (const char* name : kTrackLayers) {
    const int layer = links_.MapLayerByName(name);
    if (layer >= 0) links_.SetMapLayerPenWidth(layer, width);
  }
  links_.RepaintMapNow();
}

// Only refills an empty edit; the distance is not sent to the map here and reaches only the
// settings file when the window closes.
void TNavset::TrackDistanceChange() {
  if (TrackDistance->text().isEmpty()) TrackDistance->setText("1");
}

// The refill with "0" runs this handler again, which then stops because the text is no longer
// empty.
void TNavset::edDepthAlert1Change() {
  if (edDepthAlert1->text().isEmpty()) edDepthAlert1->setText("0");
}

// When ShowStoredNumber returns false, the edit is refused with a message that names the Shallow
// Water box and its current text.
void TNavset::edDepthAlert1Exit() {
  if (ShowStoredNumber(edDepthAlert1)) return;
  RefuseTypedText(edDepthAlert1, NotANumberMessage("Shallow Water", Text(edDepthAlert1), InCurrentLanguage));
}

// Runs on every keystroke, so typing "30" sets the floor of 50 ms at once; a text that is not a
// whole number is reported and leaves the timer as it was.
void TNavset::eVesselUpdateRateChange() {
  int interval = 0;
  if (!MapTimerInterval(Text(eVesselUpdateRate), interval)) {
    ReportNotAnInteger(Text(eVesselUpdateRate));
    return;
  }
  links_.SetMapTimerInterval(interval);
}
