#include "runtime/Latency.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/color.h"
#include "app/numberedit.h"
#include "app/settingsfile.h"
#include "app/themes.h"
#include "app/typednumber.h"
#include "runtime/unavigation.h"
#include "runtime/windowlogic.h"
#include "ui/QuarixTranslation.h"

TfLatency* fLatency = nullptr;

namespace {
QLineEdit* LabelledEdit(QWidget* parent, QHBoxLayout* row, const char* name, const QString& label) {
  auto* column = new QVBoxLayout;
  auto* l = new QLabel(label, parent);
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setMaximumWidth(80);
  l->setBuddy(e);
  e->setAccessibleName(label);
  column->addWidget(l);
  column->addWidget(e);
  row->addLayout(column);
  return e;
}
}  // namespace

TfLatency::TfLatency(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      groupColor_(clBtnFace) {
  setObjectName("fLatency");
  setWindowTitle("Latency");
  QFont f("Tahoma");
  setFont(f);

  gLatency = new QGroupBox("Latency (milisecond)", this);
  gLatency->setObjectName("gLatency");
  gLatency->setAutoFillBackground(true);
  auto* row = new QHBoxLayout(gLatency);
  eCurrentLatency = LabelledEdit(gLatency, row, "eCurrentLatency", "Current");
  eLatencyAveraged = LabelledEdit(gLatency, row, "eLatencyAveraged", "Averaged");
  eLatencyTol = LabelledEdit(gLatency, row, "eLatencyTol", "Tolerence");
  eCurrentLatency->setEnabled(false);
  eLatencyAveraged->setEnabled(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(gLatency);
  adjustSize();

  const std::string stored = IniFile().ReadString("LATENCY", "eLatencyTol", "");
  eLatencyTol->setText(QString::fromStdString(StoredLatencyTolerance(stored)));
  connect(eLatencyTol, &QLineEdit::editingFinished, this, &TfLatency::eLatencyTolExit);
  connect(eCurrentLatency, &QLineEdit::textChanged, this, &TfLatency::eCurrentLatencyChange);
}

// The tolerance is stored once it is accepted, as it is stored everywhere
// (with the period), never while it is being typed: the beginning of a text
// that is then refused ("5" of "5OO") is no tolerance.
bool TfLatency::AcceptTolerance() {
  if (!ShowStoredNumber(eLatencyTol)) {
    RefuseTypedText(eLatencyTol, NotANumberMessage("Tolerence", eLatencyTol->text().toStdString(), InCurrentLanguage));
    return false;
  }
  const std::string text = eLatencyTol->text().toStdString();
  IniFile ini;
  if (ini.ReadString("LATENCY", "eLatencyTol", "") != text) ini.WriteString("LATENCY", "eLatencyTol", text);
  return true;
}

void TfLatency::eLatencyTolExit() { AcceptTolerance(); }

// The tolerance is the one field of the window to type in: Tab and
// Shift+Tab leave it, once it is accepted, for the main window.
bool TfLatency::focusNextPrevChild(bool next) {
  if (focusWidget() != eLatencyTol) return QWidget::focusNextPrevChild(next);
  if (AcceptTolerance() && FNav) {
    FNav->raise();
    FNav->activateWindow();
  }
  return true;
}

// A text that is no number (a tolerance typed with letters, an empty edit)
// leaves the colour as it is; the navigation loop writes the current
// latency on every tick, so an error box here would come back five times a second.
void TfLatency::eCurrentLatencyChange() {
  const auto c = LatencyColor(eCurrentLatency->text().toStdString(), eLatencyTol->text().toStdString());
  if (!c) return;
  groupColor_ = *c;
  SetStateColour(gLatency, ToQColor(*c));
}
