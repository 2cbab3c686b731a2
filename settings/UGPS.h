#pragma once
// TFGPS: the device settings dialog. It keeps the settings of the two serial
// devices, the echo sounder's sentence type and scan format, the datum and
// projection parameters and the map's display settings; other windows read
// its controls directly. The settings live in the program's settings file
// and are saved only by checking the lock box.
#include <QWidget>
#include <vector>

#include "settings/devicesettings.h"
#include "settings/devicesettings_links.h"
#include "settings/devicesettings_widgets.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class TFGPS : public QWidget {
  Q_OBJECT
 public:
  explicit TFGPS(settingslinks::DeviceSettingsLinks links = {}, QWidget* parent = nullptr);

  // Pages, the Close button and the lock box.
  QTabWidget* PageControl1 = nullptr;
  QWidget* GPSTabSheet = nullptr;
  QWidget* SensorTabSheet = nullptr;
  QWidget* ParametersTabSheet = nullptr;
  QWidget* tGlobalSetting = nullptr;
  QWidget* TabSheet1 = nullptr;  // "I/O Port Monitor"
  QPushButton* BitBtn2 = nullptr;
  QCheckBox* LockStateCheck1 = nullptr;

  // "GPS Settings".
  QComboBox *Port = nullptr, *BaudRate = nullptr, *DataWidth = nullptr, *StopBits = nullptr,
            *Parity = nullptr, *Priority = nullptr, *Delay = nullptr, *NMEALog = nullptr,
            *LogTime = nullptr, *EnableDTR = nullptr, *EnableRTS = nullptr;
  QCheckBox* GyroEnabled = nullptr;
  QPushButton* GPSSet = nullptr;

  // "Sensor (SBES) Settings".
  QComboBox *SPort = nullptr, *SBaudRate = nullptr, *SDataWidth = nullptr, *SStopBits = nullptr,
            *SParity = nullptr, *SPriority = nullptr, *SDelay = nullptr, *SNMEALog = nullptr,
            *SLogTime = nullptr, *SEnableDTR = nullptr, *SEnableRTS = nullptr;
  QCheckBox* SensorEnabled = nullptr;
  QPushButton* SensorSet = nullptr;
  QComboBox* cSBESMessage = nullptr;
  QLineEdit* eSBESFormat = nullptr;

  // "Godetic Parameters".
  QLineEdit *edSMA = nullptr, *edIF = nullptr;
  QLineEdit *edRX = nullptr, *edRY = nullptr, *edRZ = nullptr;
  QLineEdit *edSX = nullptr, *edSY = nullptr, *edSZ = nullptr, *edPPM = nullptr;
  QCheckBox* cbUseDTP = nullptr;
  QLineEdit* edNameOfDatum = nullptr;
  QLineEdit *edCM = nullptr, *edRL = nullptr, *edSF = nullptr, *edFE = nullptr, *edFN = nullptr;
  QCheckBox* cbUseTMProjection = nullptr;
  QLineEdit *eLCCSP1 = nullptr, *eLCCSP2 = nullptr, *eLCCCP = nullptr, *eLCCM = nullptr,
            *eLCCSF = nullptr, *eLCCFE = nullptr, *eLCCFN = nullptr;
  QCheckBox* cLambert1 = nullptr;
  QCheckBox* cbUseLCCProjection = nullptr;

  // "Global Setting".
  QCheckBox* cbGridVisible = nullptr;
  QCheckBox* cbAutoGrid = nullptr;
  QLineEdit *edGridSpacingX = nullptr, *edGridSpacingY = nullptr;
  TColorBox* cbGridColor = nullptr;
  QCheckBox* cbShowDepthLabels = nullptr;
  QLineEdit *edDepthLabelSpacing = nullptr, *edDepthLabelFontName = nullptr,
            *edDepthLabelFontSize = nullptr;
  TColorBox* cbTextColor = nullptr;
  QLineEdit* edEventLabelFontSize = nullptr;
  TColorBox* cbEventLabelColor = nullptr;
  QLineEdit* eScreenshotInterval = nullptr;
  QLineEdit* edOverlayFontSize = nullptr;
  TColorBox *cbOverlayDepthColor = nullptr, *cbOverlaySpeedColor = nullptr;

  // "I/O Port Monitor".
  QPlainTextEdit *MemoGPS = nullptr, *MemoSensor = nullptr;

  // Handlers.
  void GPSSetClick();
  void SensorSetClick();
  // The surveyor changed the type box: a type picked in place of another
  // puts its default format in; the format stays as it is otherwise.
  void cSBESMessageChange();
  // The realtime window's low-frequency depth box as the type in the box
  // needs it; the format box is left as it is (the realtime window's
  // start-up timer runs this, so a stored format stays in force).
  void ShowSounderTypeLayout();
  void cbUseTMProjectionClick();
  void cbUseLCCProjectionClick();
  void cLambert1Click();
  void cbGridVisibleClick();
  void cbGridColorChange();
  void cbAutoGridClick();
  void cbShowDepthLabelsClick();
  void edEventLabelFontSizeChange();
  void cbEventLabelColorChange();
  void edOverlayFontSizeChange();
  void cbOverlayDepthColorChange();
  void cbOverlaySpeedColorChange();
  // Acts only when Sender is eScreenshotInterval.
  void eScreenshotIntervalChange(QObject* Sender);
  void MemoGPSChange();
  void MemoSensorChange();
  void MemoGPSMouseDown();
  void MemoGPSMouseUp();
  void BitBtn2Click();
  void FormCloseQuery(bool& CanClose);
  void FormCreate();
  void FormShow();
  void LockStateCheck1Click();

  // Derives the display globals from the "Global Setting" controls and
  // copies the grid into the main window's map (no repaint).
  void ApplyDisplaySettings();

  // The controls as plain values.
  devicesettings::PortTexts GpsPortTexts() const;
  devicesettings::PortTexts SensorPortTexts() const;
  devicesettings::DisplayTexts GlobalSettingTexts() const;
  devicesettings::DeviceSettings CurrentSettings() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const settingslinks::DeviceSettingsLinks links_;
  void BuildGpsTab();
  void BuildSensorTab();
  void BuildParametersTab();
  void BuildGlobalTab();
  void BuildMonitorTab();
  void SetPortTexts(const devicesettings::PortTexts& t, bool sensor);
  // Puts the default into each empty box of the tab, so that the dialog
  // shows what the port gets; then the box the port cannot take, if any.
  devicesettings::UnusableBox FillPortTab(bool sensor);
  // Tells a box of a port tab that the port cannot take: the English text
  // goes to the events log, the surveyor sees it in the interface language
  // with the box's tab shown and the focus on the box.
  void TellUnusableBox(bool sensor, const devicesettings::UnusableBox& bad, const std::string& english,
                       const std::string& shown);
  void SetGeodeticControls(const devicesettings::GeodeticTexts& g);
  void SetGlobalSettingControls(const devicesettings::DisplayTexts& d);
  void SetSettingsTabsEnabled(bool enabled);
  void SaveAndLock();
  void Unlock();
  // After a store that failed: the box shows the lock the file holds, never
  // one that was not stored (the state before the change when the file
  // cannot be read), and a held lock keeps the tabs locked.
  void ShowStoredLock(bool before);
  // The edits that take a number: those of the Global Setting tab, and
  // with globalTabOnly false also the geodetic parameters.
  std::vector<QLineEdit*> NumberEdits(bool globalTabOnly) const;
  // Takes a number (a whole number for the font sizes and the screenshot
  // interval; a decimal comma is written back as the period), and an empty
  // edit when emptyTaken; refuses anything else with a message and the
  // focus on the edit.
  bool CheckNumberEdit(QLineEdit* edit, bool emptyTaken);
  bool checkingNumber_ = false;
  void ClearMemoWhenFull(QPlainTextEdit* memo);
  // The type whose format the format box holds: the stored one, then each
  // type the surveyor picked.
  std::string sounderType_;
};

extern TFGPS* FGPS;
