/*
 * A stay-on-top window that edits five vessel-geometry values as text: the radius, offset and
 * count of the circles, and two arrow lengths. FormCreate fills the edits from the settings file
 * through vesselshape::Read. bDefaultClick puts back vesselshape::Defaults. BitBtn1Click checks
 * all five with vesselshape::Refused, writes them, and hides the window only once the file is
 * updated. Radius, interval, amount and the two arrow lengths keep one fixed order throughout, and
 * the refused index depends on it.
 */
#include "planning/UShape.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/settingsfile.h"
#include "planning/vesselshape.h"
#include "platform/prompts.h"
#include "ui/QuarixTranslation.h"

TFShape* FShape = nullptr;

namespace {

// Builds one form row. The label is the edit's buddy, so its mnemonic focuses the edit, and the
// label text is also the edit's accessible name.
QLineEdit* LabelledEdit(QWidget* parent, QFormLayout* form, const char* name, const QString& label,
                        const QString& text) {
  auto* e = new QLineEdit(text, parent);
  e->setObjectName(name);
  e->setAccessibleName(label);
  auto* l = new QLabel(label, parent);
  l->setBuddy(e);
  form->addRow(l, e);
  return e;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QLineEdit* e) { return e->text().toStdString(); }

}  // namespace

TFShape::TFShape(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("FShape");
  setWindowTitle("Vessel Geometry");
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox("All in one pole", this);
  auto* form = new QFormLayout(group);
  edRadious = LabelledEdit(group, form, "edRadious", "Radious of first circle", "10");
  edInterval = LabelledEdit(group, form, "edInterval", "Offset to next circle", "10");
  edAmount = LabelledEdit(group, form, "edAmount", "Total number of circles", "2");
  edLArrow = LabelledEdit(group, form, "edLArrow", "Arrow's sideward length", "10");
  edBArrow = LabelledEdit(group, form, "edBArrow", "Arrow's longitudal length", "100");
  layout->addWidget(group);

  bDefault = new QPushButton("Default", this);
  bDefault->setObjectName("bDefault");
  layout->addWidget(bDefault);
  layout->addWidget(new QLabel("Changes requires restart of program.", this));
  BitBtn1 = new QPushButton("Save && Hide", this);
  BitBtn1->setObjectName("BitBtn1");
  layout->addWidget(BitBtn1);

  connect(bDefault, &QPushButton::clicked, this, [this] { bDefaultClick(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

  FormCreate();
}

void TFShape::FormCreate() {
  const vesselshape::Texts t = vesselshape::Read(IniFile());
  edRadious->setText(Q(t.Radius));
  edInterval->setText(Q(t.Interval));
  edAmount->setText(Q(t.Amount));
  edLArrow->setText(Q(t.LArrow));
  edBArrow->setText(Q(t.BArrow));
}

void TFShape::BitBtn1Click() {
  // The texts are built in the same order as edits[] below, so the index returned by Refused picks
  // the matching edit; for example, 2 is edAmount. A negative index means every value is accepted.
  const vesselshape::Texts t{S(edRadious), S(edInterval), S(edAmount), S(edLArrow), S(edBArrow)};
  std::string message;
  if (const int refused = vesselshape::Refused(t, &message, InCurrentLanguage); refused >= 0) {
    // Nothing is stored that would read back as a default at the next start.
    prompts::ShowMessage(Q(message));
    QLineEdit* const edits[] = {edRadious, edInterval, edAmount, edLArrow, edBArrow};
    edits[refused]->setFocus();
    return;
  }
  IniFile ini;
  vesselshape::Write(ini, t);
  // A false from UpdateFile leaves the window shown with the user's edits intact.
  if (!ini.UpdateFile()) {
    // Not stored: said so, and the window stays for another try.
    prompts::ShowMessage(Q("The vessel geometry could not be stored: the settings file " + ini.FileName() +
                           " could not be written."));
    return;
  }
  hide();
}

// Only the edits change here; nothing is stored until Save & Hide.
void TFShape::bDefaultClick() {
  const vesselshape::Texts t = vesselshape::Defaults();
  edRadious->setText(Q(t.Radius));
  edInterval->setText(Q(t.Interval));
  edAmount->setText(Q(t.Amount));
  edLArrow->setText(Q(t.LArrow));
  edBArrow->setText(Q(t.BArrow));
}
