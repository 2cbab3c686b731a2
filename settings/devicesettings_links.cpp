/*
 * Passes the settings windows' requests on to the map and to the operations the window set hands
 * in. Each call first checks that its target exists. Calls that touch the map fetch it again
 * through the getter every time, so they see a map that appears or goes away later. Each operation
 * wrapper tests its std::function and drops the call when the function is empty.
 */
#include "settings/devicesettings_links.h"

#include "canvas/QuarixCanvas.h"

namespace settingslinks {

// An unset getter and a getter that returns nullptr both give nullptr, so every caller's null test
// covers both cases.
TQuarixCanvas* MapLinks::Map() const { return map ? map() : nullptr; }

bool MapLinks::MapExists() const { return Map() != nullptr; }

void MapLinks::RepaintMap() const {
  if (TQuarixCanvas* m = Map()) m->Refresh();
}

// Refresh is followed by repaint so that the map is drawn before this returns, rather than at a
// later pass of the event loop.
void MapLinks::RepaintMapNow() const {
  if (TQuarixCanvas* m = Map()) {
    m->Refresh();
    m->repaint();
  }
}

void DeviceSettingsLinks::SetGnssPort(const devicesettings::PortTexts& texts, const std::string& logFileName) const {
  if (setGnssPort) setGnssPort(texts, logFileName);
}

void DeviceSettingsLinks::SetSounderPort(const devicesettings::PortTexts& texts,
                                         const std::string& logFileName) const {
  if (setSounderPort) setSounderPort(texts, logFileName);
}

void DeviceSettingsLinks::SetScreenshotTimer(const devicesettings::TimerSetting& timer) const {
  if (setScreenshotTimer) setScreenshotTimer(timer);
}

void DeviceSettingsLinks::SetEchoToMonitor(bool echo) const {
  if (setEchoToMonitor) setEchoToMonitor(echo);
}

// Unchanged makes no call at all, so the realtime window's box keeps its current state; only Show
// and Hide reach the operation.
void DeviceSettingsLinks::ShowLowFreqDepth(devicesettings::LowFreqBox action) const {
  if (!showLowFreqDepth) return;
  switch (action) {
    case devicesettings::LowFreqBox::Show: showLowFreqDepth(true); break;
    case devicesettings::LowFreqBox::Hide: showLowFreqDepth(false); break;
    case devicesettings::LowFreqBox::Unchanged: break;
  }
}

// Only the four grid members are set here and no repaint is requested; a caller that wants the
// change drawn calls RepaintMap or RepaintMapNow afterwards.
void DeviceSettingsLinks::CopyGridToMap(const devicesettings::MapGrid& grid) const {
  TQuarixCanvas* m = Map();
  if (!m) return;
  m->GridVisible = grid.visible;
  m->GridSpacingX = grid.spacingX;
  m->GridSpacingY = grid.spacingY;
  m->GridColor = grid.color;
}

void DeviceSettingsLinks::SetMapGridVisible(bool visible, TColor color) const {
  if (TQuarixCanvas* m = Map()) {
    m->GridVisible = visible;
    m->GridColor = color;
  }
}

void DeviceSettingsLinks::SetMapGridColor(TColor color) const {
  if (TQuarixCanvas* m = Map()) m->GridColor = color;
}

void DeviceSettingsLinks::SetMapGridSpacing(double spacingX, double spacingY) const {
  if (TQuarixCanvas* m = Map()) {
    m->GridSpacingX = spacingX;
    m->GridSpacingY = spacingY;
  }
}

void NavSettingsLinks::SetMapBackColor(TColor color) const {
  if (TQuarixCanvas* m = Map()) m->SetBackColor(color);
}

// -1 stands for both a missing map and a missing layer, so callers cannot tell the two apart; the
// navigation window's handlers simply stop on either.
int NavSettingsLinks::MapLayerByName(const std::string& name) const {
  TQuarixCanvas* m = Map();
  return m ? m->LayerFindByName(name) : -1;
}

void NavSettingsLinks::SetMapLayerPenWidth(int layer, int width) const {
  if (TQuarixCanvas* m = Map()) m->SetLayerPenWidth(layer, width);
}

void NavSettingsLinks::SetMapLayerPenColor(int layer, TColor color) const {
  if (TQuarixCanvas* m = Map()) m->SetLayerPenFg(layer, color);
}

void NavSettingsLinks::SetMapTimerInterval(int intervalMs) const {
  if (setMapTimerInterval) setMapTimerInterval(intervalMs);
}

}  // namespace settingslinks
