#pragma once
// What the two settings windows do to the main window, its map, its timers
// and serial devices, and to the realtime window. Every call does nothing
// while the window or object it needs does not exist.
#include <functional>
#include <string>

#include "app/color.h"
#include "settings/devicesettings.h"

class QTimer;
class TQuarixCanvas;
class TQuarixSerialGPS;

namespace settingslinks {

// What the settings windows need of the windows above them. The window set
// hands it in before it creates the settings windows (their constructors
// read the map already); a getter not handed in gives nullptr, a call-back
// not handed in does nothing.
struct MainWindowLinks {
  std::function<TQuarixCanvas*()> map;              // the main window's map
  std::function<TQuarixSerialGPS*()> gnssDevice;    // its GNSS receiver
  std::function<TQuarixSerialGPS*()> sounderDevice; // its echo sounder
  std::function<QTimer*()> screenshotTimer;
  std::function<QTimer*()> mapTimer;                // the navigation loop's timer
  std::function<void(bool echo)> setEchoToMonitor;  // its flag of that name
  // Shows (true) or hides the realtime window's low-frequency depth box.
  std::function<void(bool shown)> showLowFreqDepth;
};
void Connect(MainWindowLinks links);

// The main window's serial devices (nullptr while there is none).
TQuarixSerialGPS* GnssDevice();
TQuarixSerialGPS* SounderDevice();

// The realtime window's low-frequency depth box.
void ShowLowFreqDepth(devicesettings::LowFreqBox action);

// The map's grid members.
void CopyGridToMap(const devicesettings::MapGrid& grid);
void SetMapGridVisible(bool visible, TColor color);
void SetMapGridColor(TColor color);
void SetMapGridSpacing(double spacingX, double spacingY);

// Asks the map to repaint.
void RepaintMap();
// Repaints the map at once.
void RepaintMapNow();

// The main window's screenshot timer.
void SetScreenshotTimer(const devicesettings::TimerSetting& timer);
// The main window's flag that lets the intakes echo lines into the monitors.
void SetEchoToMonitor(bool echo);

// Navigation settings: the map's background and layer pens, the map timer.
bool MapExists();
void SetMapBackColor(TColor color);
// Layer number of a name, -1 when there is no such layer (or no map).
int MapLayerByName(const std::string& name);
// Pen of a layer and of every shape on it.
void SetMapLayerPenWidth(int layer, int width);
void SetMapLayerPenColor(int layer, TColor color);
void SetMapTimerInterval(int intervalMs);

}  // namespace settingslinks
