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
// The main window's File > Save and the offsets window's switch.
SoundVelocityLinks SoundVelocity();
// The main window's map, devices, timers and echo flag, and the realtime
// window's low-frequency box.
settingslinks::MainWindowLinks Settings();

}  // namespace windowlinks
