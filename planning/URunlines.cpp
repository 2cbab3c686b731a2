/*
 * A tool window that lays survey runlines along a route drawn on the map. A draw click prepares
 * the map's route layer, the points arrive through SetRoute, and GenerateRunlines rebuilds the
 * runline layer from the route, the spacing and length edits and the perpendicular or parallel
 * choice. RouteReady gates regeneration, so edits and radio clicks redraw only once a route of two
 * or more points exists. The map is fetched through the map_ callback at each use and may be
 * missing, in which case the map steps do nothing. The settings are read at creation and written
 * back only after a Generate click whose edits pass validation.
 */
#include "planning/URunlines.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <tuple>

#include "app/helpers.h"
#include "app/placement.h"
#include "app/settingsfile.h"
#include "app/typednumber.h"
#include "canvas/QuarixCanvas.h"
#include "planning/runlines.h"
#include "platform/prompts.h"
#include "ui/QuarixTranslation.h"

TfRunline1* fRunline1 = nullptr;

namespace {

// Status colours: grey for no route, blue while drawing, green for a ready route and red for
// errors. Green also colours the Generate button's text.
const QColor kGrey(128, 128, 128);
const QColor kBlue(0, 0, 255);
const QColor kGreen(0, 128, 0);
const QColor kRed(255, 0, 0);

}  // namespace

// An empty callback and a callback returning nullptr both give nullptr, which every caller checks
// before using the map.
TQuarixCanvas* TfRunline1::Map() const { return map_ ? map_() : nullptr; }

void TfRunline1::RepaintMap() const {
  if (TQuarixCanvas* map = Map()) map->repaint();
}

TfRunline1::TfRunline1(std::function<TQuarixCanvas*()> map, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), map_(std::move(map)) {
  setObjectName("fRunline1");
  setWindowTitle("Runline Generator");
  auto* layout = new QVBoxLayout(this);

  auto* step1 = new QGroupBox("Step 1: Draw Route", this);
  auto* s1 = new QVBoxLayout(step1);
  lRouteStatus = new QLabel(step1);
  lRouteStatus->setObjectName("lRouteStatus");
  bDrawRoute = new QPushButton("Draw Route", step1);
  bDrawRoute->setObjectName("bDrawRoute");
  s1->addWidget(lRouteStatus);
  s1->addWidget(bDrawRoute);
  layout->addWidget(step1);

  auto* step2 = new QGroupBox("Step 2: Spacing (meters)", this);
  auto* s2 = new QHBoxLayout(step2);
  auto* spacingLabel = new QLabel("Spacing", step2);
  eSpacing = new QLineEdit("10", step2);
  eSpacing->setObjectName("eSpacing");
  spacingLabel->setBuddy(eSpacing);
  auto* lengthLabel = new QLabel("Length", step2);
  eLength = new QLineEdit("100", step2);
  eLength->setObjectName("eLength");
  lengthLabel->setBuddy(eLength);
  s2->addWidget(spacingLabel);
  s2->addWidget(eSpacing);
  s2->addWidget(lengthLabel);
  s2->addWidget(eLength);
  layout->addWidget(step2);

  auto* step3 = new QGroupBox("Step 3: Line Type", this);
  auto* s3 = new QHBoxLayout(step3);
  rbPerpendicular = new QRadioButton("Perpendicular", step3);
  rbPerpendicular->setObjectName("rbPerpendicular");
  rbPerpendicular->setChecked(true);
  rbParallel = new QRadioButton("Parallel", step3);
  rbParallel->setObjectName("rbParallel");
  s3->addWidget(rbPerpendicular);
  s3->addWidget(rbParallel);
  layout->addWidget(step3);

  auto* actions = new QGroupBox("Actions", this);
  auto* s4 = new QHBoxLayout(actions);
  bGenerate = new QPushButton("Generate", actions);
  bGenerate->setObjectName("bGenerate");
  QFont bold = bGenerate->font();
  bold.setBold(true);
  bGenerate->setFont(bold);
  QPalette pal = bGenerate->palette();
  pal.setColor(QPalette::ButtonText, kGreen);
  bGenerate->setPalette(pal);
  bClear = new QPushButton("Clear", actions);
  bClear->setObjectName("bClear");
  bClose = new QPushButton("Close", actions);
  bClose->setObjectName("bClose");
  s4->addWidget(bGenerate);
  s4->addWidget(bClear);
  s4->addWidget(bClose);
  layout->addWidget(actions);

  connect(bDrawRoute, &QPushButton::clicked, this, [this] { bDrawRouteClick(); });
  connect(bGenerate, &QPushButton::clicked, this, [this] { bGenerateClick(); });
  connect(bClear, &QPushButton::clicked, this, [this] { bClearClick(); });
  connect(bClose, &QPushButton::clicked, this, [this] { close(); });
  connect(eSpacing, &QLineEdit::textChanged, this, [this] { eSpacingChange(); });
  connect(eLength, &QLineEdit::textChanged, this, [this] { eLengthChange(); });
  connect(rbPerpendicular, &QRadioButton::clicked, this, [this] { rbPerpendicularClick(); });
  connect(rbParallel, &QRadioButton::clicked, this, [this] { rbParallelClick(); });

  // Stored values are loaded only after every widget and connection exists. The setText calls fire
  // textChanged, but RouteReady is still false, so no generation runs.
  FormCreate();
  adjustSize();
}

void TfRunline1::FormCreate() {
  const runlines::Settings s = runlines::ReadSettings(IniFile());
  eSpacing->setText(QString::fromStdString(s.Spacing));
  eLength->setText(QString::fromStdString(s.Length));
  rbPerpendicular->setChecked(s.Perpendicular);
  rbParallel->setChecked(!s.Perpendicular);
  RouteReady = false;
  SetStatus("No route drawn", kGrey);
}

void TfRunline1::FormShow() { RestoreFormPlacement(this, false); }

void TfRunline1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only non-spontaneous show events (ones caused by program code, not by the window system)
  // restore the saved placement.
  if (!event->spontaneous()) FormShow();
}

void TfRunline1::SetStatus(const QString& text, const QColor& colour) {
  lRouteStatus->setText(text);
  QPalette pal = lRouteStatus->palette();
  pal.setColor(QPalette::WindowText, colour);
  lRouteStatus->setPalette(pal);
}

void TfRunline1::ShowRouteStatus() {
  SetStatus("Route: " + QString::number(RoutePoints.size()) + " points", kGreen);
}

void TfRunline1::SetRoute(const std::vector<std::pair<double, double>>& points) {
  RoutePoints = points;
  // RouteReady is recomputed before the size check, so a one-point route also drops the ready
  // state. With 1 point, the status turns red and nothing is generated.
  RouteReady = points.size() > 1;
  if (points.size() < 2) {
    SetStatus("Need at least 2 points", kRed);
    return;
  }
  ShowRouteStatus();
  GenerateRunlines();
}

bool TfRunline1::ReadEdits(double& spacing, double& length, QLineEdit** refused, std::string* message) const {
  // The edits are read in a fixed order, Spacing then Length, so when both are refused only the
  // spacing edit and its message are reported. Each tuple pairs an edit with its display name and
  // the double it fills.
  for (const auto& [edit, name, value] : {std::tuple{eSpacing, "Spacing", &spacing}, {eLength, "Length", &length}}) {
    if (!runlines::ReadDistance(name, edit->text().toStdString(), *value, message, InCurrentLanguage)) {
      // refused is optional: GenerateRunlines passes nullptr because it needs only the message.
      if (refused) *refused = edit;
      return false;
    }
  }
  return true;
}

void TfRunline1::GenerateRunlines() {
  // With fewer than two points nothing is generated and the layer is left as it is.
  if (RoutePoints.size() < 2) return;
  double spacing = 0, length = 0;
  std::string message;
  if (!ReadEdits(spacing, length, nullptr, &message)) {
    // No runlines for a number the edit does not hold; the status says why.
    ClearRunlines();
    SetStatus(QString::fromStdString(message), kRed);
    return;
  }
  // The event log records the edits' texts in their stored number form. This happens before the
  // map check, so the attempt is logged even when no map exists.
  AppendEventLog(runlines::GenerationLogText(StoredNumberText(eSpacing->text().toStdString()),
                                             StoredNumberText(eLength->text().toStdString())),
                 EventsLogFileName());
  TQuarixCanvas* map = Map();
  if (!map) return;
  const runlines::Generation g =
      runlines::Generate(*map, RoutePoints, spacing, length, rbPerpendicular->isChecked());
  // The generation's layer index is kept so ClearRunlines knows that a runline layer exists.
  RunlineLayer = g.Layer;
  // When the generation hits the runline cap, the status names runlines::kMaxRunlines in red
  // instead of the route's point count.
  if (g.TooMany)
    SetStatus(QString("Too many runlines (more than %1)").arg(runlines::kMaxRunlines), kRed);
  else
    ShowRouteStatus();
  map->repaint();
}

void TfRunline1::ClearRunlines() {
  // A value of -1 means this window has generated no runlines, so there is nothing to clear.
  if (RunlineLayer == -1) return;
  TQuarixCanvas* map = Map();
  if (!map) return;
  // The index is looked up again by layer name; a failed lookup keeps the stored index.
  const int layer = map->LayerFindByName(runlines::kRunlineLayerName);
  if (layer >= 0) RunlineLayer = layer;
  // The map is repainted only when ClearRunlineLayer reports true.
  if (runlines::ClearRunlineLayer(*map)) map->repaint();
}

void TfRunline1::bDrawRouteClick() {
  // Old runlines are cleared before a new route starts, and the route layer is prepared for
  // drawing. The points arrive later through SetRoute.
  ClearRunlines();
  RoutePoints.clear();
  RouteReady = false;
  TQuarixCanvas* map = Map();
  if (map) runlines::PrepareRouteLayer(*map);
  SetStatus("Drawing... (right-click to finish)", kBlue);
  RepaintMap();
}

void TfRunline1::bGenerateClick() {
  if (!RouteReady) {
    prompts::ShowMessage("Please draw a route first.");
    return;
  }
  double spacing = 0, length = 0;
  std::string message;
  QLineEdit* refused = nullptr;
  // On a refused edit, GenerateRunlines still runs so the runlines are cleared and the status
  // shows the reason. The message box follows, then focus moves to the refused edit, which
  // ReadEdits sets on every false return.
  if (!ReadEdits(spacing, length, &refused, &message)) {
    GenerateRunlines();
    prompts::ShowMessage(QString::fromStdString(message));
    refused->setFocus();
    return;
  }
  // The edits and the settings file hold the numbers with the period.
  for (QLineEdit* edit : {eSpacing, eLength}) {
    // Blocking signals stops each rewrite from firing textChanged and regenerating. The single
    // GenerateRunlines after the loop covers both edits.
    const QSignalBlocker quiet(edit);
    edit->setText(QString::fromStdString(StoredNumberText(edit->text().toStdString())));
  }
  GenerateRunlines();
  // The settings are written only after both edits passed ReadEdits, so the file never holds a
  // refused number.
  runlines::Settings s;
  s.Spacing = eSpacing->text().toStdString();
  s.Length = eLength->text().toStdString();
  s.Perpendicular = rbPerpendicular->isChecked();
  IniFile ini;
  runlines::WriteSettings(ini, s);
}

void TfRunline1::bClearClick() {
  ClearRunlines();
  RoutePoints.clear();
  RouteReady = false;
  SetStatus("No route drawn", kGrey);
}

// Each keystroke regenerates while a route exists. Text that is not a number above 0, such as an
// empty edit, clears the runlines until the text is valid again.
void TfRunline1::eSpacingChange() {
  if (RouteReady) GenerateRunlines();
}

void TfRunline1::eLengthChange() {
  if (RouteReady) GenerateRunlines();
}

// The radio buttons change only the line type passed to runlines::Generate, so a click just
// rebuilds the layer.
void TfRunline1::rbPerpendicularClick() {
  if (RouteReady) GenerateRunlines();
}

void TfRunline1::rbParallelClick() {
  if (RouteReady) GenerateRunlines();
}
