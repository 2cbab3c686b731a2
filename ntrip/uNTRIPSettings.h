#pragma once
// The NTRIP window: runs the RTK corrections through its NTRIP client, keeps
// caster profiles and the NTRIP settings, sends the corrections to the
// receiver's port or a port of its own, and makes the RTCM report. The main
// window hands it the GNSS receiver's open port and position.
#include <QDateTime>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "app/centring.h"
#include "devices/position.h"
#include "ntrip/correctionforwarder.h"
#include "platform/serialport.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;
class TQuarixNTRIPClient;
class TfRTCMParsing;

class TfrmNTRIPSettings : public QWidget {
  Q_OBJECT
 public:
  // Each showing of the program's own puts it at the centre of centreOn; the
  // RTCM report makes its window with makeReportWindow when there is none.
  explicit TfrmNTRIPSettings(CentreArea centreOn = {}, std::function<TfRTCMParsing*()> makeReportWindow = {},
                             QWidget* parent = nullptr);
  ~TfrmNTRIPSettings() override;

  QLabel *lblProfile, *lblServer, *lblPort, *lblUsername, *lblPassword;
  QLabel *lblOutputPosition, *lblLatitude, *lblLongitude, *lblMountpoint;
  QLabel *lblOutputPort, *lblOutputBaud, *lblBytesReceived, *lblBytesSent;
  QLabel *lblBytesReceivedValue, *lblBytesSentValue;
  QComboBox* boxProfile;
  QPushButton* btnSaveProfile;
  QLineEdit* edtServer;
  QLineEdit* edtPort;
  QLineEdit* edtUsername;
  QLineEdit* edtPassword;
  QRadioButton* rbFromGPS;     // "From GPS", checked
  QRadioButton* rbManual;      // "Manual"
  QLineEdit* edtLatitude;      // rover latitude, decimal degrees
  QLineEdit* edtLongitude;     // rover longitude, decimal degrees
  QComboBox* boxMountpoint;
  QPushButton* btnFetchSources;
  QCheckBox* chkShowLog;
  QProgressBar* pbProgress;
  QPlainTextEdit* memoLog;     // the log (at most 100 lines)
  QCheckBox* chkOutputPort;
  QComboBox* boxOutputPort;    // item 0 is the receiver's own port
  QComboBox* boxOutputBaud;
  QPushButton* btnConnect;
  QPushButton* Button1;        // "RTCM Parsing"
  QPushButton* btnClose;
  QTimer* tmrUpdate;

  TQuarixNTRIPClient* Client = nullptr;
  std::string IniFileName;
  std::string ProfilesFileName;
  platform::SerialHandle OutputPortHandle;  // separate correction output port, empty when none; takes the
                                            // corrections in place of the receiver's port while open
  bool OutputPortOpen = false;
  // The separate output port failed (a device unplugged): it is closed and
  // opened again when the device is back; meanwhile no port gets the
  // corrections (the receiver's port was not chosen for them).
  bool OutputPortLost = false;
  bool RestoringOutputPort = false;     // the stored output port is being enabled at start
  long long OutputPortMissedBytes = 0;  // corrections received while it was lost
  std::string OutputPortName;           // "COM9", as opened
  std::string OutputPortDevice;         // its device and line, for opening it again
  platform::SerialLineSettings OutputPortLine;
  std::string GPSPortName;           // e.g. "COM3", given by SetGPSPort
  platform::SerialHandle GPSPort;    // the receiver's open port, as last handed over
  // The position edits hold a position: typed, stored, taken from a profile
  // or the receiver's. Their initial "0.0" is none: it is neither sent nor
  // stored.
  bool PositionInEdits = false;
  int ShownStatus = -1;               // the client's status the caption shows; -1 before the first
  bool PendingAutoConnect = false;
  bool DataFlowing = false;
  bool AutoConnect = false;
  QDateTime LastDataTime;
  double BaseLatitude = 0;
  double BaseLongitude = 0;
  double BaseHeight = 0;
  int BaseStationId = 0;
  bool BaseKnown = false;  // a reference station has been logged (the four values above are its)

  void FormShow();
  // Saves the settings, closes the output port, stops and frees the client;
  // runs when the program quits and when the window is destroyed.
  void FormDestroy();
  void btnConnectClick(QObject* Sender = nullptr);
  void btnFetchSourcesClick(QObject* Sender = nullptr);
  void tmrUpdateTimer(QObject* Sender = nullptr);
  void chkShowLogClick(QObject* Sender = nullptr);
  void btnCloseClick(QObject* Sender = nullptr);
  void rbFromGPSClick(QObject* Sender = nullptr);
  void rbManualClick(QObject* Sender = nullptr);
  void Button1Click(QObject* Sender = nullptr);
  void boxProfileChange(QObject* Sender = nullptr);
  void btnSaveProfileClick(QObject* Sender = nullptr);
  void chkOutputPortClick(QObject* Sender = nullptr);

  void NTRIPClientStatus(QObject* Sender, int code, const std::string& message);
  void NTRIPClientData(QObject* Sender, const uint8_t* data, int length);
  void NTRIPClientSourceTable(QObject* Sender, const std::vector<std::string>* list);
  void NTRIPClientLog(QObject* Sender, const std::string& text);
  // Corrections the port could not take were dropped, or it keeps up again:
  // told in the log and the events log, and shown in the caption meanwhile.
  void NTRIPClientForwardLoss(QObject* Sender, const CorrectionForwarder::Loss& loss);
  bool ForwardDropping = false;       // corrections are being dropped now
  // The corrections stopped while the link is wanted, or are back: told in
  // the log and the events log, and shown in the caption while they are off.
  void NTRIPClientCorrectionsLost(QObject* Sender, bool lost, const std::string& text);
  bool CorrectionsLost = false;       // they stopped and have not come back yet
  // The format of a connection's stream was found: told in the log and the
  // events log when it differs from the last told, and in the caption when
  // it is not RTCM 3.
  void NTRIPClientStreamFormat(QObject* Sender);
  std::string ToldFormat;
  // The port the corrections go to as last told in the events log; empty
  // when they were told not forwarded (or nothing was told yet).
  std::string ToldTarget;

  // Appends a time-stamped line to the log, keeping at most 100 lines.
  void AddLog(const std::string& text);
  void UpdatePositionMode();
  // The receiver's open port and its name ("COM3"); an empty handle when the
  // port closed: the corrections are then not forwarded until the next one.
  void SetGPSPort(platform::SerialHandle handle, const std::string& portName);
  // A port takes the corrections: the receiver's, or the separate output port.
  bool CorrectionsForwarded();
  // The window's caption for the last status, telling when the corrections
  // that arrive are not forwarded.
  void UpdateCaption();
  // The receiver's position (signed decimal degrees and metres); ignored
  // while the manual position is selected, and when the receiver gives none.
  void SetGPSPosition(const GeoPosition& position);

  void LoadSettings();
  void SaveSettings();
  void LoadProfiles();
  void SaveProfile();
  void ListOutputPorts();
  void OpenOutputPort();
  void CloseOutputPort();
  // The separate output port failed: closed, told once, tried again by
  // WatchOutputPort. waitingBytes: corrections that waited for it.
  void LoseOutputPort(long long waitingBytes = 0);
  void MarkOutputPortLost(long long missedBytes, const std::string& text);
  // Run by the update timer: a port that hung up is lost even while no
  // corrections arrive; a lost one is opened again once its device is back,
  // and forwarding resumes, told.
  void WatchOutputPort();
  void HandForwardPort();
  // The name of the port the corrections go to ("COM3").
  std::string ForwardPortName();
  // The port that takes the corrections now ("COM3"); empty when none does.
  std::string ForwardTarget();
  // Why no port takes them: "no GPS port is open", or the output port is missing.
  std::string NotForwardedReason();
  // While corrections flow (or flowing), a change of the port they go to is
  // told in the log and the events log (notForwarded when none takes them);
  // true when it was told.
  bool TellForwardTarget(const std::string& notForwarded, bool flowing = false);

  static std::string RTCMMessageName(int number);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void LogBaseStationEvent(const std::string& stationText);
  CentreArea centreOn_;
  std::function<TfRTCMParsing*()> makeReportWindow_;
};

extern TfrmNTRIPSettings* frmNTRIPSettings;

// The host offered when no caster has been set.
inline constexpr const char* kDefaultCasterHost = "rtk2go.com";
