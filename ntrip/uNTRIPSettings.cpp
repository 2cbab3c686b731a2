#include "ntrip/uNTRIPSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <cmath>

#include "app/formats.h"
#include "app/helpers.h"
#include "app/settingsfile.h"
#include "app/stacking.h"
#include "app/textfile.h"
#include "app/numberedit.h"
#include "app/typednumber.h"
#include "ntrip/QuarixNTRIPClient.h"
#include "ntrip/ntripprotocol.h"
#include "ntrip/rtcm3.h"
#include "ntrip/uRTCMParsing.h"
#include "platform/clock.h"
#include "platform/errortext.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "ui/QuarixTranslation.h"
#include "devices/serialportmap.h"

TfrmNTRIPSettings* frmNTRIPSettings = nullptr;

namespace {

const char* kSection = "NTRIP";
// profiles.txt holds a line of about a hundred bytes for each caster.
constexpr uint64_t kMaxProfilesFileBytes = 1ull << 20;
const int kBaudRates[] = {4800, 9600, 19200, 38400, 57600, 115200};

std::string Text(const QLineEdit* e) { return e->text().toStdString(); }
std::string Text(const QComboBox* b) { return b->currentText().toStdString(); }
// The caster's address, port and mount point as typed or pasted, without the
// blanks around them (a user name or password keeps its own).
std::string Typed(const QLineEdit* e) { return e->text().trimmed().toStdString(); }
std::string Typed(const QComboBox* b) { return b->currentText().trimmed().toStdString(); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

// "###,###,###,##0"
std::string Grouped(long long value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return value < 0 ? "-" + out : out;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// The caster port of the edit: 2101 when it is empty, 0 when it is no port
// number (1 to 65535).
int CasterPortOf(const std::string& text) {
  if (TrimBlanks(text).empty()) return 2101;
  int port = 0;
  return ReadTypedInteger(text, port) && port >= 1 && port <= 65535 ? port : 0;
}

// A serial port opened for the corrections; a line that hangs up at once (a
// device still going away) is no opening.
platform::SerialHandle OpenOutputDevice(const std::string& device, const platform::SerialLineSettings& line) {
  if (device.empty()) return nullptr;
  platform::SerialHandle port = platform::SerialPort::Open(device, line);
  if (port && port->Failed()) {
    port->Close();
    port.reset();
  }
  return port;
}

}  // namespace

TfrmNTRIPSettings::TfrmNTRIPSettings(CentreArea centreOn, std::function<TfRTCMParsing*()> makeReportWindow,
                                     QWidget* parent)
    : QWidget(parent, Qt::Window), centreOn_(std::move(centreOn)), makeReportWindow_(std::move(makeReportWindow)) {
  setObjectName("frmNTRIPSettings");
  setWindowTitle("Quarix NTRIP Client");
  setFixedSize(320, 498);
  IniFileName = platform::SettingsFileName();
  ProfilesFileName = platform::ProgramFolder() + "profiles.txt";
  LastDataTime = platform::Now();

  auto label = [this](QLabel*& l, const char* name, const char* text, int x, int y) {
    l = new QLabel(text, this);
    l->setObjectName(name);
    l->move(x, y);
  };
  label(lblProfile, "lblProfile", "Profile", 12, 12);
  label(lblServer, "lblServer", "Server Address", 12, 38);
  label(lblPort, "lblPort", "Port", 12, 64);
  label(lblUsername, "lblUsername", "Username", 12, 90);
  label(lblPassword, "lblPassword", "Password", 12, 116);
  label(lblOutputPosition, "lblOutputPosition", "Output Position", 12, 142);
  label(lblLatitude, "lblLatitude", "Latitude (deg)", 12, 168);
  label(lblLongitude, "lblLongitude", "Longitude (deg)", 12, 194);
  label(lblMountpoint, "lblMountpoint", "Mountpoint", 12, 220);
  label(lblOutputPort, "lblOutputPort", "Output Port", 12, 380);
  label(lblOutputBaud, "lblOutputBaud", "Baud", 223, 380);
  label(lblBytesReceived, "lblBytesReceived", "Bytes Received", 12, 430);
  label(lblBytesSent, "lblBytesSent", "Bytes Sent", 12, 450);
  label(lblBytesReceivedValue, "lblBytesReceivedValue", "0", 110, 430);
  label(lblBytesSentValue, "lblBytesSentValue", "0", 110, 450);
  lblBytesReceivedValue->setStyleSheet("color: green");
  lblBytesSentValue->setStyleSheet("color: green");

  auto edit = [this](const char* name, const char* text, int x, int y, int w) {
    auto* e = new QLineEdit(text, this);
    e->setObjectName(name);
    e->setGeometry(x, y, w, 21);
    return e;
  };
  auto combo = [this](const char* name, int x, int y, int w) {
    auto* b = new QComboBox(this);
    b->setObjectName(name);
    b->setGeometry(x, y, w, 21);
    return b;
  };
  auto button = [this](const char* name, const char* text, int x, int y, int w, int h) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setGeometry(x, y, w, h);
    return b;
  };
  boxProfile = combo("boxProfile", 110, 9, 168);
  btnSaveProfile = button("btnSaveProfile", "+", 284, 9, 24, 21);
  edtServer = edit("edtServer", kDefaultCasterHost, 110, 35, 198);
  edtPort = edit("edtPort", "2101", 110, 61, 80);
  edtUsername = edit("edtUsername", "", 110, 87, 198);
  edtPassword = edit("edtPassword", "", 110, 113, 198);
  edtPassword->setEchoMode(QLineEdit::Password);
  rbFromGPS = new QRadioButton("From GPS", this);
  rbFromGPS->setObjectName("rbFromGPS");
  rbFromGPS->setGeometry(110, 141, 76, 17);
  rbFromGPS->setChecked(true);
  rbManual = new QRadioButton("Manual", this);
  rbManual->setObjectName("rbManual");
  rbManual->setGeometry(190, 141, 60, 17);
  edtLatitude = edit("edtLatitude", "0.0", 110, 165, 198);
  edtLatitude->setEnabled(false);
  edtLongitude = edit("edtLongitude", "0.0", 110, 191, 198);
  edtLongitude->setEnabled(false);
  for (QLineEdit* e : {edtLatitude, edtLongitude})
    connect(e, &QLineEdit::textChanged, this, [this] { PositionInEdits = true; });
  boxMountpoint = combo("boxMountpoint", 110, 217, 99);
  btnFetchSources = button("btnFetchSources", "Fetch Sources", 215, 215, 93, 25);
  chkShowLog = new QCheckBox("Show Log", this);
  chkShowLog->setObjectName("chkShowLog");
  chkShowLog->setGeometry(12, 248, 98, 17);
  chkShowLog->setChecked(true);
  pbProgress = new QProgressBar(this);
  pbProgress->setObjectName("pbProgress");
  pbProgress->setGeometry(110, 248, 198, 17);
  pbProgress->setRange(0, 100);
  pbProgress->setValue(0);
  memoLog = new QPlainTextEdit(this);
  memoLog->setObjectName("memoLog");
  memoLog->setGeometry(12, 270, 296, 100);
  memoLog->setReadOnly(true);
  memoLog->setFont(QFont("Consolas"));
  memoLog->setMaximumBlockCount(100);
  memoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  chkOutputPort = new QCheckBox("Enable", this);
  chkOutputPort->setObjectName("chkOutputPort");
  chkOutputPort->setGeometry(12, 398, 55, 17);
  boxOutputPort = combo("boxOutputPort", 70, 395, 147);
  boxOutputBaud = combo("boxOutputBaud", 223, 395, 80);
  for (int rate : kBaudRates) boxOutputBaud->addItem(QString::number(rate));
  boxOutputBaud->setCurrentIndex(5);
  btnConnect = button("btnConnect", "Connect", 2, 469, 88, 25);  // room for "Connecting..."
  Button1 = button("Button1", "RTCM Parsing", 95, 469, 122, 25);
  btnClose = button("btnClose", "Close", 246, 469, 62, 25);
  tmrUpdate = new QTimer(this);
  tmrUpdate->setInterval(500);

  connect(btnConnect, &QPushButton::clicked, this, [this] { btnConnectClick(btnConnect); });
  connect(btnFetchSources, &QPushButton::clicked, this, [this] { btnFetchSourcesClick(btnFetchSources); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(btnClose); });
  connect(btnSaveProfile, &QPushButton::clicked, this, [this] { btnSaveProfileClick(btnSaveProfile); });
  connect(boxProfile, &QComboBox::activated, this, [this] { boxProfileChange(boxProfile); });
  connect(chkShowLog, &QCheckBox::toggled, this, [this] { chkShowLogClick(chkShowLog); });
  connect(chkOutputPort, &QCheckBox::toggled, this, [this] { chkOutputPortClick(chkOutputPort); });
  connect(rbFromGPS, &QRadioButton::toggled, this, [this](bool on) { if (on) rbFromGPSClick(rbFromGPS); });
  connect(rbManual, &QRadioButton::toggled, this, [this](bool on) { if (on) rbManualClick(rbManual); });
  connect(tmrUpdate, &QTimer::timeout, this, [this] { tmrUpdateTimer(tmrUpdate); });

  // FormCreate
  ListOutputPorts();
  Client = new TQuarixNTRIPClient(this);
  Client->OnStatus = [this](TQuarixNTRIPClient* c, int code, const std::string& m) { NTRIPClientStatus(c, code, m); };
  Client->OnData = [this](TQuarixNTRIPClient* c, const uint8_t* d, int n) { NTRIPClientData(c, d, n); };
  Client->OnSourceTable = [this](TQuarixNTRIPClient* c, const std::vector<std::string>* l) {
    NTRIPClientSourceTable(c, l);
  };
  Client->OnLog = [this](TQuarixNTRIPClient* c, const std::string& t) { NTRIPClientLog(c, t); };
  Client->OnForwardLoss = [this](TQuarixNTRIPClient* c, const CorrectionForwarder::Loss& loss) {
    NTRIPClientForwardLoss(c, loss);
  };
  Client->OnCorrectionsLost = [this](TQuarixNTRIPClient* c, bool lost, const std::string& text) {
    NTRIPClientCorrectionsLost(c, lost, text);
  };
  Client->OnStreamFormat = [this](TQuarixNTRIPClient* c) { NTRIPClientStreamFormat(c); };
  LoadProfiles();
  LoadSettings();
  AddLog("Quarix NTRIP Client initialized");
  tmrUpdate->start();
  // The window lives until the program ends: its worker is stopped, its port
  // closed and its settings saved while the event loop still exists.
  if (QCoreApplication* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { FormDestroy(); });
}

TfrmNTRIPSettings::~TfrmNTRIPSettings() { FormDestroy(); }

void TfrmNTRIPSettings::FormDestroy() {
  // The client goes first, while the controls it reports to exist.
  tmrUpdate->stop();
  SaveSettings();
  CloseOutputPort();
  if (Client) {
    Client->Disconnect();
    delete Client;
    Client = nullptr;
  }
}

void TfrmNTRIPSettings::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  const std::optional<QRect> main = !event->spontaneous() && centreOn_ ? centreOn_() : std::nullopt;
  if (main) {  // placed at the centre of the main window
    QRect r = geometry();
    r.moveCenter(main->center());
    move(r.topLeft());
  }
  FormShow();
}

void TfrmNTRIPSettings::FormShow() { UpdatePositionMode(); }

void TfrmNTRIPSettings::AddLog(const std::string& text) {
  memoLog->appendPlainText(platform::Now().toString("hh:mm:ss") + " " + Q(text));
}

void TfrmNTRIPSettings::UpdatePositionMode() {
  const bool manual = rbManual->isChecked();
  for (QLineEdit* e : {edtLatitude, edtLongitude}) {
    e->setEnabled(manual);
    e->setReadOnly(!manual);
    e->setBackgroundRole(manual ? QPalette::Base : QPalette::Button);
  }
  if (Client) {
    std::lock_guard<std::mutex> lock(Client->PositionMutex);
    Client->UseManualPosition = manual;
  }
}

void TfrmNTRIPSettings::rbFromGPSClick(QObject*) { UpdatePositionMode(); }
void TfrmNTRIPSettings::rbManualClick(QObject*) { UpdatePositionMode(); }
void TfrmNTRIPSettings::chkShowLogClick(QObject*) { memoLog->setVisible(chkShowLog->isChecked()); }
void TfrmNTRIPSettings::btnCloseClick(QObject*) { close(); }

void TfrmNTRIPSettings::btnConnectClick(QObject*) {
  if (!Client) return;
  // While it reconnects by itself the link is still wanted: the button stops that too.
  if (Client->Connected || Client->Reconnecting()) {
    AddLog("Disconnecting (manual)...");
    AutoConnect = false;
    SaveSettings();
    Client->AutoReconnect = false;
    Client->Disconnect();
    btnConnect->setText("Connect");
    ShownStatus = 0;  // the client reports nothing for a disconnection it was asked for
    CorrectionsLost = false;
    UpdateCaption();
    return;
  }
  if (Typed(boxMountpoint).empty()) {
    AddLog("Please select a mountpoint first");
    return;
  }
  const int port = CasterPortOf(Typed(edtPort));
  if (port == 0) {
    AddLog("Invalid port: " + Text(edtPort) + " (1 to 65535)");
    return;
  }
  if (rbManual->isChecked()) {
    // A manual position is sent as typed or not at all, never as 0; it is
    // shown and stored with the period.
    for (const auto& [edit, name] : {std::pair{edtLatitude, "Latitude (deg)"}, {edtLongitude, "Longitude (deg)"}}) {
      if (ShowStoredNumber(edit)) continue;
      RefuseTypedText(edit, NotANumberMessage(name, Text(edit), InCurrentLanguage));
      return;
    }
  }
  SaveSettings();
  Client->CasterHost = Typed(edtServer);
  Client->CasterPort = port;
  Client->Username = Text(edtUsername);
  Client->Password = Text(edtPassword);
  Client->MountPoint = Typed(boxMountpoint);
  // The caster is told a typed position, or the receiver's; the edits show the
  // receiver's last one (or a stored one) only for display. Text that is no
  // position stands in for nothing: no report goes out until there is one.
  // Nor does the edits' initial text, before anything was typed or stored.
  // A typed position has no altitude of its own: the receiver's last one.
  bool typed = false;
  {
    std::lock_guard<std::mutex> lock(Client->PositionMutex);
    Client->UseManualPosition = rbManual->isChecked();
    if (Client->UseManualPosition) {
      double latitude = 0, longitude = 0;
      typed = PositionInEdits && ReadTypedNumber(Text(edtLatitude), latitude) &&
              ReadTypedNumber(Text(edtLongitude), longitude) && std::fabs(latitude) <= 90 &&
              std::fabs(longitude) <= 180;
      GeoPosition& p = Client->Position;
      p.Known = typed;
      p.Latitude = typed ? latitude : 0;
      p.Longitude = typed ? longitude : 0;
    }
  }
  if (rbManual->isChecked() && !typed)
    AddLog("Position " + Text(edtLatitude) + ", " + Text(edtLongitude) +
           " is no position - no GGA report is sent to the caster");
  else if (rbManual->isChecked())
    AddLog("Position: " + Text(edtLatitude) + ", " + Text(edtLongitude));
  else if (Client->GetPosition().Known)
    AddLog("Position: from GPS");
  else
    AddLog("Position: from GPS - no GGA report until the receiver gives one");
  AddLog("Connecting to " + Typed(edtServer) + ":" + std::to_string(port) + "/" + Typed(boxMountpoint));
  Client->AutoReconnect = true;
  Client->Connect();
  btnConnect->setText("Disconnect");
}

void TfrmNTRIPSettings::btnFetchSourcesClick(QObject*) {
  if (!Client) return;
  const int port = CasterPortOf(Typed(edtPort));
  if (port == 0) {
    AddLog("Invalid port: " + Text(edtPort) + " (1 to 65535)");
    return;
  }
  Client->CasterHost = Typed(edtServer);
  Client->CasterPort = port;
  Client->Username = Text(edtUsername);
  Client->Password = Text(edtPassword);
  AddLog("Fetching source table...");
  btnFetchSources->setEnabled(false);
  Client->FetchSourceTable();
}

void TfrmNTRIPSettings::NTRIPClientSourceTable(QObject*, const std::vector<std::string>* list) {
  btnFetchSources->setEnabled(true);
  // Thousands of mount points go in at once: one insertion, not one each.
  QStringList names;
  names.reserve(qsizetype(list->size()));
  for (const auto& name : *list) names.append(Q(name));
  boxMountpoint->clear();
  boxMountpoint->addItems(names);
  if (!list->empty()) boxMountpoint->setCurrentIndex(0);
  AddLog("Found " + std::to_string(list->size()) + " mount points");
}

void TfrmNTRIPSettings::NTRIPClientLog(QObject*, const std::string& text) { AddLog(text); }

void TfrmNTRIPSettings::NTRIPClientCorrectionsLost(QObject*, bool lost, const std::string& text) {
  CorrectionsLost = lost;
  AddLog(text);
  LogEvent("NTRIP: " + text);
  UpdateCaption();
}

void TfrmNTRIPSettings::NTRIPClientForwardLoss(QObject*, const CorrectionForwarder::Loss& loss) {
  if (loss.notFrames) {
    AddLog("Not forwarded to " + ForwardPortName() + ": " + Grouped(static_cast<long long>(loss.bytes)) +
           " bytes that are no whole RTCM 3 frames");
    return;
  }
  if (loss.lost) {
    // The receiver's own port is its component's: that one tells its loss
    // and reopens it. A report about a port no longer in use is stale.
    if (loss.port && loss.port == OutputPortHandle) LoseOutputPort(static_cast<long long>(loss.bytes));
    return;
  }
  const std::string amount = Grouped(static_cast<long long>(loss.bytes)) + " bytes, " +
                             Grouped(static_cast<long long>(loss.frames)) +
                             (loss.asReceived ? " blocks as received" : " RTCM frames");
  const std::string text =
      loss.dropping ? "Corrections dropped: the receiver's port " + ForwardPortName() +
                          " cannot take them as fast as they arrive (" + amount + " so far)"
                    : "The receiver's port " + ForwardPortName() + " takes the corrections again (" + amount +
                          " were dropped)";
  ForwardDropping = loss.dropping;
  AddLog(text);
  LogEvent("NTRIP: " + text);
  UpdateCaption();
}

// Each connection's stream tells where its corrections go, as they do: to a
// port that takes them, or nowhere while none is open. The format is told
// when it differs from the last told, the port whenever it changed.
void TfrmNTRIPSettings::NTRIPClientStreamFormat(QObject*) {
  if (!Client) return;
  if (Client->StreamFormatName == ToldFormat) {
    TellForwardTarget("Corrections are not forwarded: " + NotForwardedReason(), true);
    return;
  }
  ToldFormat = Client->StreamFormatName;
  ToldTarget = ForwardTarget();
  const bool forwarded = !ToldTarget.empty();
  const std::string where = forwarded ? "forwarded to " + ToldTarget : "not forwarded: " + NotForwardedReason();
  const std::string text =
      Client->StreamIsRtcm3
          ? "Corrections are RTCM 3: " + where + (forwarded ? " as whole frames whose CRC holds" : "")
          : "Corrections are " + ToldFormat + ", not RTCM 3: " + where + (forwarded ? " as received" : "") +
                " (the reference station and the RTCM report read RTCM 3 only)";
  AddLog(text);
  LogEvent("NTRIP: " + text);
  UpdateCaption();
}

std::string TfrmNTRIPSettings::ForwardPortName() {
  if (OutputPortHandle) return OutputPortName;
  return GPSPortName.empty() ? std::string("(GPS)") : GPSPortName;
}

std::string TfrmNTRIPSettings::ForwardTarget() { return CorrectionsForwarded() ? ForwardPortName() : std::string(); }

std::string TfrmNTRIPSettings::NotForwardedReason() {
  if (OutputPortLost) return "the output port " + OutputPortName + " is missing";
  return "no GPS port is open";
}

// Until a stream's format is known its corrections are held: the format's
// line tells where they go.
bool TfrmNTRIPSettings::TellForwardTarget(const std::string& notForwarded, bool flowing) {
  if (ToldFormat.empty() || (!flowing && !(Client && Client->Status == 3))) return false;
  const std::string target = ForwardTarget();
  if (target == ToldTarget) return false;
  ToldTarget = target;
  const std::string text = target.empty() ? notForwarded : "Corrections are forwarded to " + target;
  AddLog(text);
  LogEvent("NTRIP: " + text);
  return true;
}

void TfrmNTRIPSettings::NTRIPClientStatus(QObject*, int code, const std::string&) {
  if (code == 0 || code == 4) {
    btnFetchSources->setEnabled(true);
    if (DataFlowing) {
      DataFlowing = false;
      if (!isVisible()) {
        show();
        AddLog("Connection lost - showing NTRIP settings");
      }
    }
  }
  if (code == 3) {
    DataFlowing = true;
    if (!AutoConnect) {
      AutoConnect = true;
      SaveSettings();
      AddLog("Auto-connect enabled for next startup");
    }
  }
  static const char* const buttons[] = {"Connect", "Connecting...", "Disconnect", "Disconnect", "Connect"};
  if (code >= 0 && code <= 4) {
    btnConnect->setText(Client && Client->Reconnecting() ? "Disconnect" : buttons[code]);
    ShownStatus = code;
    UpdateCaption();
  }
}

bool TfrmNTRIPSettings::CorrectionsForwarded() {
  const platform::SerialHandle port = Client ? Client->GetSerialHandle() : nullptr;
  return port && port->IsOpen();
}

void TfrmNTRIPSettings::UpdateCaption() {
  static const char* const titles[] = {"Disconnected", "Connecting...", "Connected", "Receiving Data", "Error"};
  if (ShownStatus < 0 || ShownStatus > 4) return;
  const bool reconnecting = (ShownStatus == 0 || ShownStatus == 4) && Client && Client->Reconnecting();
  QString title = QString("Quarix NTRIP Client - ") + (reconnecting ? "Reconnecting..." : titles[ShownStatus]);
  if (CorrectionsLost) title += " - Corrections Lost";
  if ((ShownStatus == 2 || ShownStatus == 3) && Client && !Client->StreamIsRtcm3 && !Client->StreamFormatName.empty())
    title += Q(" - " + Client->StreamFormatName + " as received");
  if ((ShownStatus == 2 || ShownStatus == 3) && OutputPortLost) title += " - Not Forwarded (output port lost)";
  else if ((ShownStatus == 2 || ShownStatus == 3) && !CorrectionsForwarded()) title += " - Not Forwarded (no GPS port)";
  else if (ForwardDropping) title += " - Corrections Dropped (port too slow)";
  if (title != windowTitle()) setWindowTitle(title);
}

void TfrmNTRIPSettings::tmrUpdateTimer(QObject*) {
  if (!Client) return;
  if (PendingAutoConnect) {
    PendingAutoConnect = false;
    if (!Client->Connected) {
      AddLog("Auto-reconnecting...");
      btnConnectClick(btnConnect);
    }
  }
  if (DataFlowing && Client->Connected && LastDataTime.msecsTo(platform::Now()) > 30000 && !isVisible()) {
    show();
    AddLog("No data received for 30 seconds - showing NTRIP settings");
  }
  const int received = Client->BytesReceived;
  // The counters are sized to their text: they grow with it.
  lblBytesReceivedValue->setText(Q(Grouped(received)));
  lblBytesReceivedValue->adjustSize();
  lblBytesSentValue->setText(Q(Grouped(Client->BytesSent)));
  lblBytesSentValue->adjustSize();
  pbProgress->setValue((received % 5000) / 50);
  WatchOutputPort();
  UpdateCaption();  // the receiver's port may have closed meanwhile
}

void TfrmNTRIPSettings::NTRIPClientData(QObject*, const uint8_t* data, int length) {
  LastDataTime = platform::Now();  // the client has forwarded the block already
  if (OutputPortLost) OutputPortMissedBytes += length;
  for (const rtcm3::StationFix& s : rtcm3::FindStations(data, length)) {
    if (BaseKnown && s.id == BaseStationId && std::fabs(s.latitude - BaseLatitude) <= 0.00001 &&
        std::fabs(s.longitude - BaseLongitude) <= 0.00001)
      continue;
    const std::string text = rtcm3::StationText(s.id, s.latitude, s.longitude, s.height);
    AddLog("Base " + text);
    LogBaseStationEvent(text);
    BaseKnown = true;
    BaseStationId = s.id;
    BaseLatitude = s.latitude;
    BaseLongitude = s.longitude;
    BaseHeight = s.height;
  }
}

// Appended like every other event into the survey's own events log (the
// start day's LOG folder, also after midnight).
void TfrmNTRIPSettings::LogBaseStationEvent(const std::string& stationText) {
  LogEvent("NTRIP Base Station " + stationText);
}

void TfrmNTRIPSettings::SetGPSPort(platform::SerialHandle handle, const std::string& portName) {
  if (handle && !handle->IsOpen()) handle.reset();
  GPSPort = std::move(handle);
  const std::string closed = "GPS port " + (portName.empty() ? GPSPortName : portName) +
                             " closed - corrections are not forwarded until it is open again";
  if (!portName.empty()) {
    GPSPortName = portName;
    if (boxOutputPort->count() > 0) boxOutputPort->setItemText(0, Q(GPSPortName + " This Port (GPS)"));
  }
  if (Client) {
    HandForwardPort();
    if (GPSPort) AddLog("Serial port handle connected");
    // While corrections flow, the events log is told too.
    if (!TellForwardTarget(closed) && !GPSPort && !OutputPortHandle && !OutputPortLost) AddLog(closed);
  }
  UpdateCaption();
}

void TfrmNTRIPSettings::SetGPSPosition(const GeoPosition& position) {
  if (rbManual->isChecked() || !position.Known) return;
  edtLatitude->setText(Q(FormatFixed(position.Latitude, 8)));
  edtLongitude->setText(Q(FormatFixed(position.Longitude, 8)));
  if (Client) Client->SetPosition(position);
}

// ---------------------------------------------------------------------------
// Settings, profiles and the output port

void TfrmNTRIPSettings::LoadSettings() {
  IniFile ini(IniFileName);
  edtServer->setText(Q(ini.ReadString(kSection, "Server", kDefaultCasterHost)));
  edtPort->setText(Q(ini.ReadString(kSection, "Port", "2101")));
  edtUsername->setText(Q(ini.ReadString(kSection, "Username", "")));
  edtPassword->setText(Q(ini.ReadString(kSection, "Password", "")));
  const std::string mount = ini.ReadString(kSection, "MountPoint", "");
  if (!mount.empty()) {
    boxMountpoint->addItem(Q(mount));
    boxMountpoint->setCurrentIndex(0);
  }
  if (ini.ReadBool(kSection, "UseManualPosition", false)) rbManual->setChecked(true);
  else rbFromGPS->setChecked(true);
  // A position is shown only when one was stored; the initial text is none.
  if (ini.ValueExists(kSection, "Latitude") && ini.ValueExists(kSection, "Longitude")) {
    edtLatitude->setText(Q(ini.ReadString(kSection, "Latitude", "0.0")));
    edtLongitude->setText(Q(ini.ReadString(kSection, "Longitude", "0.0")));
  }
  // Without a stored port the box stays at its first entry, which is what a
  // save then stores.
  const std::string port = ini.ReadString(kSection, "OutputPort", Text(boxOutputPort));
  if (!port.empty()) {
    int i = boxOutputPort->findText(Q(port), Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A port whose device is not there at start stays the one chosen: it is
    // taken when the device appears, and the stored choice is kept.
    if (i < 0 && ComNumber(port) > 0) {
      boxOutputPort->addItem(Q(port));
      i = boxOutputPort->count() - 1;
    }
    if (i >= 0) boxOutputPort->setCurrentIndex(i);
  }
  const int baud = ini.ReadInteger(kSection, "OutputBaud", 5);
  boxOutputBaud->setCurrentIndex(baud >= 0 && baud <= 5 ? baud : -1);
  // Read before the output box may save the settings.
  const bool autoConnect = ini.ReadBool(kSection, "AutoConnect", false);
  AutoConnect = autoConnect;
  RestoringOutputPort = true;
  chkOutputPort->setChecked(ini.ReadBool(kSection, "OutputEnabled", false));
  RestoringOutputPort = false;
  AutoConnect = autoConnect;
  UpdatePositionMode();
  if (AutoConnect && !Text(boxMountpoint).empty()) {
    PendingAutoConnect = true;
    AddLog("Auto-connect enabled - will connect on startup");
  }
}

void TfrmNTRIPSettings::SaveSettings() {
  IniFile ini(IniFileName);
  ini.WriteString(kSection, "Server", Text(edtServer));
  ini.WriteString(kSection, "Port", Text(edtPort));
  ini.WriteString(kSection, "Username", Text(edtUsername));
  ini.WriteString(kSection, "Password", Text(edtPassword));
  ini.WriteString(kSection, "MountPoint", Text(boxMountpoint));
  ini.WriteBool(kSection, "UseManualPosition", rbManual->isChecked());
  if (PositionInEdits) {
    ini.WriteString(kSection, "Latitude", Text(edtLatitude));
    ini.WriteString(kSection, "Longitude", Text(edtLongitude));
  }
  ini.WriteString(kSection, "OutputPort", Text(boxOutputPort));
  ini.WriteInteger(kSection, "OutputBaud", boxOutputBaud->currentIndex());
  ini.WriteBool(kSection, "OutputEnabled", chkOutputPort->isChecked());
  ini.WriteBool(kSection, "AutoConnect", AutoConnect);
}

void TfrmNTRIPSettings::LoadProfiles() {
  boxProfile->clear();
  boxProfile->addItem("<New Profile>");
  std::string bytes, why;
  if (!platform::FileExists(ProfilesFileName)) {
    // no profiles saved yet
  } else if (!ReadWholeFile(ProfilesFileName, bytes, kMaxProfilesFileBytes, &why)) {
    // The list stays empty, and saving a profile will not write over the file.
    AddLog("Caster profiles " + ProfilesFileName + " could not be read (" + why + ")");
  } else {
    // Each entry keeps the number of its file line: lines without a TAB are
    // left out of the list but still count.
    const std::vector<std::string> lines = SplitTextLines(bytes);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::size_t tab = lines[i].find('\t');
      if (tab != std::string::npos) boxProfile->addItem(Q(lines[i].substr(0, tab)), int(i));
    }
  }
  boxProfile->setCurrentIndex(boxProfile->count() > 1 ? 1 : 0);
}

void TfrmNTRIPSettings::boxProfileChange(QObject*) {
  const int index = boxProfile->currentIndex();
  if (index <= 0 || !platform::FileExists(ProfilesFileName)) return;
  std::string bytes;
  if (!ReadWholeFile(ProfilesFileName, bytes, kMaxProfilesFileBytes)) return;
  const std::vector<std::string> lines = SplitTextLines(bytes);
  const int line = boxProfile->itemData(index).toInt();
  if (line < 0 || line >= int(lines.size())) return;
  const std::vector<std::string> f = ntrip::SplitFields(lines[line], '\t');
  if (f.size() < 5) return;
  edtServer->setText(Q(f[1]));
  edtPort->setText(Q(f[2]));
  edtUsername->setText(Q(f[3]));
  edtPassword->setText(Q(f[4]));
  if (f.size() >= 7) {
    edtLatitude->setText(Q(f[5]));
    edtLongitude->setText(Q(f[6]));
  }
}

void TfrmNTRIPSettings::btnSaveProfileClick(QObject*) { SaveProfile(); }

void TfrmNTRIPSettings::SaveProfile() {
  // A profile is one line of TAB-separated fields: a TAB or a line break in a
  // field would shift or split them, so they are left out and the user told.
  bool stripped = false;
  const auto field = [&stripped](const std::string& text) {
    std::string f = text;
    std::erase_if(f, [](char ch) { return ch == '\t' || ch == '\r' || ch == '\n'; });
    stripped = stripped || f.size() != text.size();
    return f;
  };
  const std::string server = field(Text(edtServer)), port = field(Text(edtPort)), user = field(Text(edtUsername)),
                    password = field(Text(edtPassword)), latitude = field(Text(edtLatitude)),
                    longitude = field(Text(edtLongitude));
  if (stripped)
    prompts::ShowMessage("TABs and line breaks cannot be kept in a caster profile; the profile was saved without them.");
  std::string name = server + ":" + port;
  if (!user.empty()) name = user + "@" + name;
  const std::string line = name + "\t" + server + "\t" + port + "\t" + user + "\t" + password + "\t" + latitude +
                           "\t" + longitude;
  std::vector<std::string> lines;
  std::string bytes;
  bool ok = true;
  std::string why;
  if (platform::FileExists(ProfilesFileName)) {
    ok = ReadWholeFile(ProfilesFileName, bytes, kMaxProfilesFileBytes, &why);
    if (!ok) why = ProfilesFileName + " cannot be read: " + why;
    lines = SplitTextLines(bytes);
  }
  if (ok) {
    bool replaced = false;
    for (auto& l : lines)
      if (l.rfind(name + "\t", 0) == 0) {
        l = line;
        replaced = true;
        break;
      }
    if (!replaced) lines.push_back(line);
    // The file holds caster passwords: readable by the user only.
    errno = 0;
    ok = WriteOwnerOnlyFileAtomically(ProfilesFileName, JoinLines(lines));
    if (!ok) why = ProfilesFileName + " cannot be written" + (errno ? ": " + platform::ErrorText(errno) : "");
  }
  AddLog(ok ? "Profile saved: " + name : "Error saving profile (" + why + ")");
  LoadProfiles();
  const int i = boxProfile->findText(Q(name), Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (i >= 0) boxProfile->setCurrentIndex(i);
}

void TfrmNTRIPSettings::ListOutputPorts() {
  boxOutputPort->clear();
  boxOutputPort->addItem("This port (GPS)");
  for (const std::string& name : SerialPortNames(IniFile(IniFileName))) boxOutputPort->addItem(Q(name));
  boxOutputPort->setCurrentIndex(0);
}

void TfrmNTRIPSettings::chkOutputPortClick(QObject*) {
  if (chkOutputPort->isChecked()) OpenOutputPort();
  else CloseOutputPort();
  SaveSettings();
}

void TfrmNTRIPSettings::OpenOutputPort() {
  if (OutputPortOpen) CloseOutputPort();
  const int index = boxOutputPort->currentIndex();
  if (index < 0) {
    AddLog("No output port selected");
    chkOutputPort->setChecked(false);
    return;
  }
  if (index == 0) {
    OutputPortHandle.reset();
    OutputPortOpen = true;
    AddLog("Output enabled: Using GPS input port");
    return;
  }
  const std::string name = Text(boxOutputPort);
  const int baudIndex = boxOutputBaud->currentIndex();
  platform::SerialLineSettings line;
  line.baudRate = baudIndex >= 0 && baudIndex <= 5 ? kBaudRates[baudIndex] : 115200;
  line.dataBits = 8;
  line.parity = 0;
  line.stopBits = 1;
  line.dtr = true;
  line.rts = true;
  const std::string device = SerialDevicePath(ComNumber(name), IniFile(IniFileName));
  OutputPortHandle = OpenOutputDevice(device, line);
  if (!OutputPortHandle && !RestoringOutputPort) {
    AddLog("Failed to open output port: " + name);
    chkOutputPort->setChecked(false);
    return;
  }
  OutputPortOpen = true;
  OutputPortName = name;
  OutputPortDevice = device;
  OutputPortLine = line;
  if (!OutputPortHandle) {
    // The port stored as enabled is missing at start: it stays enabled and is
    // handled as a lost one, opened when the device is there.
    MarkOutputPortLost(0, "Output port " + name + " cannot be opened - corrections are not forwarded until it is back");
    return;
  }
  HandForwardPort();
  AddLog("Output port opened: " + name + " @ " + Text(boxOutputBaud));
  TellForwardTarget("Corrections are not forwarded: " + NotForwardedReason());
}

void TfrmNTRIPSettings::CloseOutputPort() {
  if (OutputPortHandle || OutputPortLost) {
    if (OutputPortHandle) OutputPortHandle->Close();
    OutputPortHandle.reset();
    OutputPortLost = false;
    OutputPortMissedBytes = 0;
    HandForwardPort();
    AddLog("Output port closed");
    TellForwardTarget("Corrections are not forwarded: " + NotForwardedReason());
    UpdateCaption();
  }
  OutputPortOpen = false;
}

// Told once in the log and the events log, as a lost receiver's port is;
// the corrections that arrive meanwhile go nowhere and are counted.
void TfrmNTRIPSettings::LoseOutputPort(long long waitingBytes) {
  if (!OutputPortHandle) return;
  OutputPortHandle->Close();
  OutputPortHandle.reset();
  MarkOutputPortLost(waitingBytes,
                     "Output port " + OutputPortName + " lost - corrections are not forwarded until it is back");
}

// The output port is missing: no port gets the corrections until it is
// back, and the surveyor is told.
void TfrmNTRIPSettings::MarkOutputPortLost(long long missedBytes, const std::string& text) {
  OutputPortLost = true;
  OutputPortMissedBytes = missedBytes;
  HandForwardPort();
  ToldTarget.clear();
  AddLog(text);
  LogEvent("NTRIP: " + text);
  UpdateCaption();
}

void TfrmNTRIPSettings::WatchOutputPort() {
  if (OutputPortHandle && OutputPortHandle->Failed()) {
    LoseOutputPort();
    return;
  }
  if (!OutputPortLost) return;
  platform::SerialHandle port = OpenOutputDevice(OutputPortDevice, OutputPortLine);
  if (!port) return;  // still missing: nothing more is told
  OutputPortHandle = std::move(port);
  OutputPortLost = false;
  HandForwardPort();
  const std::string text = "Output port " + OutputPortName + " is back - corrections are forwarded again (" +
                           Grouped(OutputPortMissedBytes) + " bytes were not forwarded)";
  OutputPortMissedBytes = 0;
  ToldTarget = ForwardTarget();
  AddLog(text);
  LogEvent("NTRIP: " + text);
  UpdateCaption();
}

// The client writes the corrections from its own thread into one port: the
// separate output port while it is open, none while it is lost, otherwise
// the receiver's port.
void TfrmNTRIPSettings::HandForwardPort() {
  if (!Client) return;
  const platform::SerialHandle port = OutputPortHandle ? OutputPortHandle : OutputPortLost ? nullptr : GPSPort;
  // Another port starts afresh: what was dropped for the old one is over.
  if (port != Client->GetSerialHandle()) ForwardDropping = false;
  Client->SetSerialHandle(port);
}

// ---------------------------------------------------------------------------
// RTCM report

std::string TfrmNTRIPSettings::RTCMMessageName(int number) { return rtcm3::MessageName(number); }

void TfrmNTRIPSettings::Button1Click(QObject*) {
  const std::string copy = Client ? Client->ReceivedDataCopy() : std::string();
  if (!Client || copy.size() <= 5) {
    AddLog("No RTCM data to parse");
    return;
  }
  if (!fRTCMParsing && makeReportWindow_) fRTCMParsing = makeReportWindow_();
  if (!fRTCMParsing) return;
  fRTCMParsing->ClearLines();
  ShowInFront(fRTCMParsing);
  if (!Client->StreamIsRtcm3 && !Client->StreamFormatName.empty())
    fRTCMParsing->AddLine("The stream is " + Client->StreamFormatName + ", not RTCM 3: this report reads RTCM 3 only");
  const QDateTime now = platform::Now();
  // The local time shown with the offset it has now (daylight saving included).
  const int zoneMinutes = now.offsetFromUtc() / 60;
  rtcm3::Vessel vessel;
  {
    std::lock_guard<std::mutex> lock(Client->PositionMutex);
    const GeoPosition& p = Client->Position;
    vessel = {p.Latitude, p.Longitude, p.Altitude, Client->UseManualPosition, p.Known};
  }
  const rtcm3::Scan scan = rtcm3::ScanFrames(copy);
  for (const std::string& line :
       rtcm3::ReportLines(copy, scan, vessel, now.toString("yyyy-MM-dd hh:mm:ss").toStdString(), zoneMinutes))
    fRTCMParsing->AddLine(line);
  if (scan.positionValid &&
      (!BaseKnown || scan.stationId != BaseStationId ||
       std::fabs(scan.latitude - BaseLatitude) > 0.00001 || std::fabs(scan.longitude - BaseLongitude) > 0.00001)) {
    AddLog(rtcm3::BaseLogLine(scan));
    BaseKnown = true;
    BaseLatitude = scan.latitude;
    BaseLongitude = scan.longitude;
    BaseHeight = scan.height;
    BaseStationId = scan.stationId;
  }
}
