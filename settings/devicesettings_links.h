#pragma once
// What the two settings windows may do to the windows above them: the map
// they draw on, and named operations on the main window's serial devices,
// timers and echo flag and on the realtime window. The window set makes them
// and hands them to each window's constructor; a getter not handed in gives
// nullptr, an operation not handed in does nothing, and so does every call
// below while the window or object it needs does not exist.
#include <functional>
#include <string>

#include "app/color.h"
#include "settings/devicesettings.h"

class TQuarixCanvas;

namespace settingslinks {

// The main window's map (nullptr while there is none).
using MapGetter = std::function<TQuarixCanvas*()>;

struct MapLinks {
  MapGetter map;

  TQuarixCanvas* Map() const;
  bool MapExists() const;
  // Asks the map to repaint.
  void RepaintMap() const;
  // Repaints the map at once.
  void RepaintMapNow() const;
};

// The device settings window's.
struct DeviceSettingsLinks : MapLinks {
  // Gives a port tab's texts to the receiver or the echo sounder as the
  // settings its port opens with, the raw log going to logFileName.
  std::function<void(const devicesettings::PortTexts& texts, const std::string& logFileName)> setGnssPort;
  std::function<void(const devicesettings::PortTexts& texts, const std::string& logFileName)> setSounderPort;
  // Starts the main window's screenshot timer at the setting's interval
  // (again, when it runs), or stops it when the setting is off.
  std::function<void(const devicesettings::TimerSetting& timer)> setScreenshotTimer;
  // Sets the main window's flag that lets the intakes echo lines into the
  // port monitors.
  std::function<void(bool echo)> setEchoToMonitor;
  // Shows (true) or hides the realtime window's low-frequency depth box.
  std::function<void(bool shown)> showLowFreqDepth;

  void SetGnssPort(const devicesettings::PortTexts& texts, const std::string& logFileName) const;
  void SetSounderPort(const devicesettings::PortTexts& texts, const std::string& logFileName) const;
  void SetScreenshotTimer(const devicesettings::TimerSetting& timer) const;
  void SetEchoToMonitor(bool echo) const;
  void ShowLowFreqDepth(devicesettings::LowFreqBox action) const;

  // The map's grid members.
  void CopyGridToMap(const devicesettings::MapGrid& grid) const;
  void SetMapGridVisible(bool visible, TColor color) const;
  void SetMapGridColor(TColor color) const;
  void SetMapGridSpacing(double spacingX, double spacingY) const;
};

// The navigation settings window's: the map's background and layer pens,
// the navigation loop's timer.
struct NavSettingsLinks : MapLinks {
  // Sets the interval of the main window's map timer (restarting it when it runs).
  std::function<void(int intervalMs)> setMapTimerInterval;

  void SetMapBackColor(TColor color) const;
  // Layer number of a name, -1 when there is no such layer (or no map).
  int MapLayerByName(const std::string& name) const;
  // Pen of a layer and of every shape on it.
  void SetMapLayerPenWidth(int layer, int width) const;
  void SetMapLayerPenColor(int layer, TColor color) const;
  void SetMapTimerInterval(int intervalMs) const;
};

}  // namespace settingslinks
