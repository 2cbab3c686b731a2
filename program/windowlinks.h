#pragma once
// What the window set hands the windows below the main window at their
// creation. Every call-back looks the window it needs up as it runs, so it
// gives nothing or does nothing while that window does not exist.
#include "app/centring.h"
#include "planning/USoundVelocity.h"
#include "settings/devicesettings_links.h"

class TQuarixCanvas;

namespace windowlinks {

// The main window's map (nullptr while there is none).
TQuarixCanvas* MainMap();
// The main window's rectangle, while it exists.
CentreArea MainWindowArea();
// The main window's frame, while it is shown.
CentreArea ShownMainWindowFrame();
// The main window's File > Save, the offsets window's switch, and the
// maker of the profile graph window.
SoundVelocityLinks SoundVelocity(std::function<TfSVPGraph*()> makeProfileGraph = {});
// The device settings window's: the map, and what it does to the main
// window's devices, screenshot timer and echo flag and to the realtime
// window's low-frequency box.
settingslinks::DeviceSettingsLinks DeviceSettings();
// The navigation settings window's: the map and the map timer's interval.
settingslinks::NavSettingsLinks NavSettings();

}  // namespace windowlinks
