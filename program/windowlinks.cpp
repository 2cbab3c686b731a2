/*
 * Builds the call-backs handed to the windows below the main window. Each lambda looks up the
 * global FNav, fRealtime or Offsets each time it runs, not when it is built. So links made before
 * those windows exist still work once they do, and they give nothing or do nothing while a window
 * is missing.
 */
#include "program/windowlinks.h"

#include <QTimer>

#include "devices/QuarixSerialGPS.h"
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

// The frame geometry includes the window manager's frame, and it is given only while the window is
// visible.
CentreArea ShownMainWindowFrame() {
  return []() -> std::optional<QRect> {
    if (!FNav || !FNav->isVisible()) return std::nullopt;
    return FNav->frameGeometry();
  };
}

// An empty makeProfileGraph (the default) is passed on as it is.
SoundVelocityLinks SoundVelocity(std::function<TfSVPGraph*()> makeProfileGraph) {
  SoundVelocityLinks links;
  links.makeProfileGraph = std::move(makeProfileGraph);
  links.saveDrawing = [] {
    if (FNav) FNav->Save1Click();
  };
  links.showSoundVelocityUse = [](bool profileUsed) {
    if (Offsets) Offsets->ShowSoundVelocityUse(profileUsed);
  };
  return links;
}

namespace {
// Gives a port tab's texts to the main window's device held in that member.
auto PortSetter(TQuarixSerialGPS* TFNav::*device) {
  // The member pointer lets one lambda serve both the GNSS port and the sounder port. A device
  // that is still null is skipped.
  return [device](const devicesettings::PortTexts& texts, const std::string& logFileName) {
    if (FNav && FNav->*device) devicesettings::ApplyPortTexts(texts, *(FNav->*device), logFileName);
  };
}
}  // namespace

settingslinks::DeviceSettingsLinks DeviceSettings() {
  settingslinks::DeviceSettingsLinks links;
  links.map = MainMap;
  links.setGnssPort = PortSetter(&TFNav::ZGPS1);
  links.setSounderPort = PortSetter(&TFNav::ZSENSOR);
  links.setScreenshotTimer = [](const devicesettings::TimerSetting& timer) {
    if (!FNav || !FNav->tScreenshot) return;
    if (!timer.enabled) {
      FNav->tScreenshot->stop();
      return;
    }
    // Setting the interval before start() means a running timer restarts at the new interval.
    FNav->tScreenshot->setInterval(timer.intervalMs);
    FNav->tScreenshot->start();
  };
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

settingslinks::NavSettingsLinks NavSettings() {
  settingslinks::NavSettingsLinks links;
  links.map = MainMap;
  links.setMapTimerInterval = [](int intervalMs) {
    if (FNav && FNav->tMap) FNav->tMap->setInterval(intervalMs);
  };
  return links;
}

}  // namespace windowlinks
