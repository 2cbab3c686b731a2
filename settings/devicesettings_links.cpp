#include "settings/devicesettings_links.h"

#include <QTimer>

#include "canvas/QuarixCanvas.h"
#include "devices/QuarixSerialGPS.h"

namespace settingslinks {

namespace {
MainWindowLinks& Links() {
  static MainWindowLinks links;
  return links;
}

template <class T>
T* Get(const std::function<T*()>& getter) {
  return getter ? getter() : nullptr;
}

TQuarixCanvas* Map() { return Get(Links().map); }
}  // namespace

void Connect(MainWindowLinks links) { Links() = std::move(links); }

TQuarixSerialGPS* GnssDevice() { return Get(Links().gnssDevice); }
TQuarixSerialGPS* SounderDevice() { return Get(Links().sounderDevice); }

void ShowLowFreqDepth(devicesettings::LowFreqBox action) {
  if (!Links().showLowFreqDepth) return;
  switch (action) {
    case devicesettings::LowFreqBox::Show: Links().showLowFreqDepth(true); break;
    case devicesettings::LowFreqBox::Hide: Links().showLowFreqDepth(false); break;
    case devicesettings::LowFreqBox::Unchanged: break;
  }
}

void CopyGridToMap(const devicesettings::MapGrid& grid) {
  TQuarixCanvas* map = Map();
  if (!map) return;
  map->GridVisible = grid.visible;
  map->GridSpacingX = grid.spacingX;
  map->GridSpacingY = grid.spacingY;
  map->GridColor = grid.color;
}

void SetMapGridVisible(bool visible, TColor color) {
  if (TQuarixCanvas* map = Map()) {
    map->GridVisible = visible;
    map->GridColor = color;
  }
}

void SetMapGridColor(TColor color) {
  if (TQuarixCanvas* map = Map()) map->GridColor = color;
}

void SetMapGridSpacing(double spacingX, double spacingY) {
  if (TQuarixCanvas* map = Map()) {
    map->GridSpacingX = spacingX;
    map->GridSpacingY = spacingY;
  }
}

void RepaintMap() {
  if (TQuarixCanvas* map = Map()) map->Refresh();
}

void RepaintMapNow() {
  if (TQuarixCanvas* map = Map()) {
    map->Refresh();
    map->repaint();
  }
}

void SetScreenshotTimer(const devicesettings::TimerSetting& timer) {
  QTimer* screenshots = Get(Links().screenshotTimer);
  if (!screenshots) return;
  if (timer.enabled) {
    screenshots->setInterval(timer.intervalMs);
    screenshots->start();
  } else {
    screenshots->stop();
  }
}

void SetEchoToMonitor(bool echo) {
  if (Links().setEchoToMonitor) Links().setEchoToMonitor(echo);
}

bool MapExists() { return Map() != nullptr; }

void SetMapBackColor(TColor color) {
  if (TQuarixCanvas* map = Map()) map->SetBackColor(color);
}

int MapLayerByName(const std::string& name) {
  TQuarixCanvas* map = Map();
  return map ? map->LayerFindByName(name) : -1;
}

void SetMapLayerPenWidth(int layer, int width) {
  if (TQuarixCanvas* map = Map()) map->SetLayerPenWidth(layer, width);
}

void SetMapLayerPenColor(int layer, TColor color) {
  if (TQuarixCanvas* map = Map()) map->SetLayerPenFg(layer, color);
}

void SetMapTimerInterval(int intervalMs) {
  if (QTimer* map = Get(Links().mapTimer)) map->setInterval(intervalMs);
}

}  // namespace settingslinks
