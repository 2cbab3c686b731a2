#pragma once
// A survey of the window set whose echo sounder (NMEA DPT) is a
// pseudo-terminal mapped as COM6, without a receiver, under the accepted
// offsets SV 1500 and no draft: MapSounder before the windows are made,
// StartSounderSurvey once they are.
#include <QCheckBox>
#include <QComboBox>

#include "app/settingsfile.h"
#include "runtime/offsetscheck.h"
#include "settings/UGPS.h"
#include "runtime/unavigation.h"
#include "tests/platform/ptypair.h"

inline void MapSounder(const PtyPair& sounder) {
  IniFile().WriteString("SERIAL_PORT_MAP", "COM6", sounder.DevicePath());
  IniFile ini;
  offsets::WriteSection(ini, {"0", "0", "0", "1500", "0", "Harbour", "Launch", "Surveyor", ""});
}

inline void StartSounderSurvey() {
  FGPS->Port->setCurrentText("COM200");  // no receiver
  FGPS->SPort->setCurrentText("COM6");
  FGPS->SensorEnabled->setChecked(true);
  FGPS->cSBESMessage->setCurrentText("NMEA DPT");
  FGPS->cSBESMessageChange();
  FNav->RealtimeClick();
}
