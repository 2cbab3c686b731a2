/*
 * Shows a small always-on-top window with a raised, centred label for battery text, and shows it
 * as soon as it is created, without taking the keyboard. A one-second timer hides the window once
 * the GPS settings window's echo-sounder message type is anything other than the one it checks
 * for.
 */
#include "runtime/uJoystick.h"

#include <QComboBox>
#include <QLabel>
#include <QTimer>

#include "app/stacking.h"

#include "settings/UGPS.h"

TfJoystick* fJoystick = nullptr;

TfJoystick::TfJoystick(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("fJoystick");
  setWindowTitle("Battery");
  setFixedSize(131, 42);

  pBattery = new QLabel(this);
  pBattery->setObjectName("pBattery");
  pBattery->setGeometry(0, 0, 131, 41);
  pBattery->setAlignment(Qt::AlignCenter);
  pBattery->setFrameShape(QFrame::Panel);
  pBattery->setFrameShadow(QFrame::Raised);
  QFont f("Segoe UI");
  f.setPixelSize(13);
  f.setBold(true);
  pBattery->setFont(f);

  Timer1 = new QTimer(this);
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, &TfJoystick::Timer1Timer);
  Timer1->start();
  // It shows the battery; the keyboard stays where the surveyor works.
  NeverTakesKeyboard(this);
  show();
}

void TfJoystick::Timer1Timer() {
  // While FGPS does not exist, the check does nothing. The timer only hides the window and never
  // shows it again if the type changes back.
  if (FGPS && FGPS->cSBESMessage->currentText() != "Quarix SMT") hide();
}
