#include "program/windowlinks.h"

#include "runtime/Bathymetry.h"
#include "runtime/RealtimeData.h"
#include "runtime/unavigation.h"

namespace windowlinks {

TQuarixCanvas* MainMap() { return FNav ? FNav->fcad : nullptr; }

CentreArea MainWindowArea() {
  return []() -> std::optional<QRect> {
    if (!FNav) return std::nullopt;
    return FNav->geometry();
  };
}

CentreArea ShownMainWindowFrame() {
  return []() -> std::optional<QRect> {
    if (!FNav || !FNav->isVisible()) return std::nullopt;
    return FNav->frameGeometry();
  };
}

SoundVelocityLinks SoundVelocity() {
  SoundVelocityLinks links;
  links.saveDrawing = [] {
    if (FNav) FNav->Save1Click();
  };
  links.showSoundVelocityUse = [](bool profileUsed) {
    if (Offsets) Offsets->ShowSoundVelocityUse(profileUsed);
  };
  return links;
}

settingslinks::MainWindowLinks Settings() {
  settingslinks::MainWindowLinks links;
  links.map = MainMap;
  links.gnssDevice = []() { return FNav ? FNav->ZGPS1 : nullptr; };
  links.sounderDevice = []() { return FNav ? FNav->ZSENSOR : nullptr; };
  links.screenshotTimer = []() { return FNav ? FNav->tScreenshot : nullptr; };
  links.mapTimer = []() { return FNav ? FNav->tMap : nullptr; };
  links.setEchoToMonitor = [](bool echo) {
    if (FNav) FNav->EchoToMonitor = echo;
  };
  links.showLowFreqDepth = [](bool shown) {
    if (!fRealtime) return;
    if (shown)
      fRealtime->ShowLowFreqDepth();
    else
      fRealtime->HideLowFreqDepth();
  };
  return links;
}

}  // namespace windowlinks
