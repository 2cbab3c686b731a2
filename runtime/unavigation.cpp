// The main window's life cycle (creation, first showing, closing), the Realtime
// command that starts and stops the survey, the program and window commands, the
// places of the windows that stay on top of it and of the on-screen keyboards,
// and the keys it sees before its controls. What the other files of the unit
// own is listed in runtime/unavigation_shared.h.
#include "runtime/unavigation.h"

#include <cerrno>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <exception>

#include "app/About.h"
#include "app/color.h"
#include "app/displaysettings.h"
#include "app/formats.h"
#include "app/helpers.h"
#include "app/keys.h"
#include "app/placement.h"
#include "app/stacking.h"
#include "app/settingsfile.h"
#include "app/themes.h"
#include "canvas/QuarixCanvas.h"
#include "settings/UGPS.h"
#include "settings/unavset.h"
#include "ntrip/uNTRIPSettings.h"
#include "planning/URunlines.h"
#include "planning/UShape.h"
#include "planning/USoundVelocity.h"
#include "platform/errortext.h"
#include "platform/clock.h"
#include "platform/filewriter.h"
#include "platform/memoryroom.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "platform/shell.h"
#include "platform/termination.h"
#include "platform/windowframe.h"
#include "runtime/Bathymetry.h"
#include "runtime/Latency.h"
#include "runtime/navloop.h"
#include "devices/QuarixSerialGPS.h"
#include "runtime/RealtimeData.h"
#include "runtime/UMsg.h"
#include "runtime/drawingsave.h"
#include "runtime/fixedlayers.h"
#include "runtime/geodesylog.h"
#include "runtime/layoutfile.h"
#include "runtime/mapcommands.h"
#include "runtime/statuspanels.h"
#include "runtime/uCanvas.h"
#include "runtime/unavigation_shared.h"
#include "runtime/uJoystick.h"
#include "runtime/windowlogic.h"
#include "ui/QuarixKeyboard.h"
#include "ui/QuarixTranslation.h"
#include "ui/uTheme.h"

TFNav* FNav = nullptr;

int RealtimeActive = 0;
std::optional<uint32_t> GNSSOpenTick;
std::optional<uint32_t> SounderOpenTick;
std::optional<uint32_t> LastDepthTick;
bool SounderDataSeen = false;
bool SounderTimeoutReported = false;
std::string LastFileName;

using namespace navshared;

namespace {

// How long the closing waits for the survey's queued records and logs while
// none of them reaches the folder.
constexpr int kClosingWriteStallMs = 3000;

// A device's port that could not be opened at the survey's start; it is
// opened as soon as the device is there, and that is told too.
std::string MissingPortText(const char* device, int port) {
  return std::string("Could not open ") + device + " port " + TQuarixSerialGPS::PortName(port) +
         " - it is opened as soon as the device is there";
}

// Runs one step of the closing sequence; an error is logged and the sequence goes on.
template <class F>
void ClosingStep(const char* what, F&& step) {
  platform::TerminationStep(what);
  try {
    step();
  } catch (const std::exception& e) {
    LogEvent(std::string("Closing: ") + what + " failed: " + e.what());
  } catch (...) {
    LogEvent(std::string("Closing: ") + what + " failed");
  }
}

// The map's part of the screen: where the windows that stay on top of the
// main window stand without a placement of their own, clear of the main
// window's menu and tool bars.
QRect MapOnScreen(const TFNav* main) {
  // Once framed, the main window's client area is where the display server
  // has it: Qt may still go by a place told by the window manager that is
  // off by part of the title bar. Before, it is where it was put (below the
  // title bar it will have).
  QMargins framed;
  QPoint client;
  if (!platform::WindowFrameExtents(main->windowHandle(), framed) ||
      !platform::WindowClientOrigin(main->windowHandle(), client))
    client = main->geometry().topLeft();
  QRect map(client + main->Panel4->mapTo(main, QPoint(0, 0)), main->Panel4->size());
  if (const QScreen* screen = QGuiApplication::primaryScreen()) map &= screen->availableGeometry();
  return map;
}

}  // namespace

namespace navshared {

// Why a drawing file could not be read, from the errno its load left.
std::string DrawingReadFailure(int err) {
  switch (err) {
    case EFBIG:
      // Told with what the program may take here now (the read gave back
      // what it took): a data limit, a memory cgroup or the machine.
      return platform::NoRoomText(platform::FreeMemory()) + ", or inflates far beyond its size";
    case ENOMEM:
      return "there is not enough memory to read it";
    case ENODATA:
      return "it is cut short, so only part of it could be read";
    case ENOMSG:
      return "it holds no drawing";
    case ENOENT:
      return "it does not exist";
    case EISDIR:
    case EINVAL:
      return "it is not a regular file";
    case EACCES:
    case EPERM:
      return "it may not be read";
    case ECANCELED:
      return "the reading was cancelled";
    case EINTR:
      return "the program was asked to close while reading it";
    case EILSEQ:
    case 0:
      return "it is damaged or not a drawing";
    default:  // the system's own reason (a medium whose reads fail, say)
      return platform::ErrorText(err);
  }
}

// A caption that a state gives a button, in the interface language.
void ShowStateCaption(QAbstractButton* button, const char* key) {
  if (button) button->setText(Q(Translation ? Translation->Translate(key) : std::string(key)));
}

}  // namespace navshared

// Every window that stays on top of the main window has a corner of the map
// for its first place (a stored placement wins): the offsets and the tool
// windows at the top left, the navigation settings and the realtime data at
// the top right, the battery at the bottom left and the small windows that
// come and go at the bottom right.
std::vector<std::pair<QWidget*, Qt::Corner>> TFNav::StayOnTopWindows() const {
  return {{Navset, Qt::TopRightCorner},     {Offsets, Qt::TopLeftCorner},    {fJoystick, Qt::BottomLeftCorner},
          {fRealtime, Qt::TopRightCorner},  {FMsg, Qt::BottomRightCorner},   {fLatency, Qt::BottomRightCorner},
          {fWaterfal, Qt::BottomRightCorner}, {FShape, Qt::TopLeftCorner},   {FGPS, Qt::TopLeftCorner},
          {fSVP, Qt::TopLeftCorner},        {fRunline1, Qt::TopLeftCorner},  {fTheme, Qt::TopLeftCorner}};
}

void TFNav::PlaceStayOnTopWindows() {
  for (const auto& [window, corner] : StayOnTopWindows())
    if (window) SetDefaultPlace(window, [this] { return MapOnScreen(this); }, corner);
}

TFNav::TFNav(NtripWindowMaker makeNtripWindow, QWidget* parent)
    : QMainWindow(parent), makeNtripWindow_(std::move(makeNtripWindow)) {
  setObjectName("FNav");
  HoldPlacements(false);  // held by a closing before an earlier start placed its windows
  setWindowTitle(kCaption);
  QFont f("MS Sans Serif");
  f.setPointSize(8);
  setFont(f);
  BuildMenu();
  BuildToolBars();
  BuildPanels();
  resize(987, 541);
  move(0, 154);

  tMap = new QTimer(this);
  tMap->setInterval(200);
  tEchogram = new QTimer(this);
  tEchogram->setInterval(200);
  tScreenshot = new QTimer(this);
  tScreenshot->setInterval(30000);
  connect(tMap, &QTimer::timeout, this, [this] { tMapTimer(tMap); });
  connect(tEchogram, &QTimer::timeout, this, [this] { tEchogramTimer(tEchogram); });
  connect(tScreenshot, &QTimer::timeout, this, [this] { tScreenshotTimer(tScreenshot); });
  tEchogram->start();
  tScreenshot->start();

  FormCreate();
  ConnectMapCommands();
}

TFNav::~TFNav() {
  // A save still under way is finished and told before the window goes.
  if (savesAs_) savesAs_->Finish(false);
  if (saves_) saves_->Finish(false);
  // A keyboard window hides as it is destroyed, and that Hide passes the
  // event filter: the pointer is gone by then.
  delete std::exchange(NumericKeypad, nullptr);
  delete std::exchange(SimpleKeyboard, nullptr);
}

// ---------------------------------------------------------------------------
// Life cycle

void TFNav::FormCreate() {
  // 1. Day folders, JPG and MP4 included; a folder that cannot be made is skipped.
  try {
    for (const std::string& f : {DayFolder, DayLayoutFolder, DayLogFolder, DayXYZFolder, DaySVPFolder,
                                 DayFolder + "JPG", DayFolder + "MP4"})
      QDir().mkpath(Q(f));
  } catch (...) {
  }

  // What saves stopped part-way (a crash, the out-of-memory killer) left
  // beside the drawings goes.
  DrawingSaves().RemoveLeftovers(platform::DataRoot(), [](const TSaveLeftovers& removed) {
    if (removed.files > 0)
      LogEvent("Removed " + std::to_string(removed.files) + " temporary file(s) (" + ByteCountText(removed.bytes) +
               ") that saves stopped part-way left in the drawing folders");
  });

  // 2. Icon.
  try {
    const QString icon = Q(platform::ProgramFolder() + "QuarixDM2.ico");
    if (QFile::exists(icon)) {
      QApplication::setWindowIcon(QIcon(icon));
      setWindowIcon(QIcon(icon));
    }
  } catch (...) {
  }

  // 3. Translation dictionary and the language of the settings file.
  if (!Translation) Translation = new TQuarixTranslation();
  std::string language;
  {
    IniFile ini;
    language = ini.ReadString("SETTINGS", "Language", "en");
    OverlayFontSize = StrToIntDef(ini.ReadString("OVERLAY_SETTINGS", "FontSize", "40"), 40);
  }
  if (language != "en") Translation->SetLanguage(language);

  // 4. Translation editor, status bar clicks, the language panel.
  connect(TranslationEditor1, &QAction::triggered, this, [this] { TranslationEditor1Click(TranslationEditor1); });
  sStatusBar->OnClick = [this](QObject* s) { StatusBarFolderClick(s); };
  sStatusBar->OnDblClick = [this](QObject* s) { sStatusBarDblClick(s); };
  if (sStatusBar->PanelCount() > 4) {
    sStatusBar->SetPanelText(4, Q(AsciiUpper(Translation->CurrentLanguage)));
    sStatusBar->SetPanelWidth(4, sStatusBar->TextWidth("EN") + 16);
  }

  // 5. The GNSS receiver.
  ZGPS1 = new TQuarixSerialGPS(this);
  ZGPS1->setObjectName("ZGPS1");
  ZGPS1->CarriesNMEA = true;
  ZGPS1->OnConnect = [this](QObject* s, int port) { ZGPS1Connect(s, port); };
  ZGPS1->OnDisconnect = [this](QObject* s, int port) { ZGPS1Disconnect(s, port); };
  ZGPS1->OnIdle = [this](QObject* s) { ZGPS1Idle(s); };
  ZGPS1->OnTimeout = [this](QObject* s) { ZGPS1Timeout(s); };
  ZGPS1->OnNewCommand = [this](QObject* s, const std::string& line) { ZGPS1NewCommand(s, line); };
  ZGPS1->OnPosition3DChange = [this](QObject* s, const GeoPosition& p) { ZGPS1Position3DChange(s, p); };
  ZGPS1->OnSpeedChange = [this](QObject* s, double speed) { ZGPS1SpeedChange(s, speed); };
  ZGPS1->OnSend = [this](QObject* s, const std::string& text) { ZGPS1Send(s, text); };
  ZGPS1->OnRawLogProblem = [this](QObject*, const std::string& text) { SurveyReport(text); };
  // The survey folder falling behind, and a cut line ended at a start.
  filewriter::SetNoticeHandler([](const std::string& text) {
    if (FNav) FNav->SurveyReport(text);
    else LogEvent(text);
  });
  ZGPS1->OnBadSentences = [this](QObject*, const std::string& text) { SurveyReport(text); };
  ZGPS1->OnWriteProblem = [this](QObject*, const std::string& text) { SurveyReport(text); };

  // 6. The echo sounder: its lines, and its port lost and found again.
  ZSENSOR = new TQuarixSerialGPS(this);
  ZSENSOR->setObjectName("ZSENSOR");
  ZSENSOR->OnNewCommand = [this](QObject* s, const std::string& line) { ZSENSORNewCommand(s, line); };
  ZSENSOR->OnConnect = [this](QObject* s, int port) { ZSENSORConnect(s, port); };
  ZSENSOR->OnDisconnect = [this](QObject* s, int port) { ZSENSORDisconnect(s, port); };
  ZSENSOR->OnRawLogProblem = [this](QObject*, const std::string& text) { SurveyReport(text); };
  ZSENSOR->OnBadSentences = [this](QObject*, const std::string& text) { SurveyReport(text); };

  // 7. The map, filling Panel4, on the panel colour of the style in force.
  fcad = new TQuarixCanvas(Panel4);
  fcad->setObjectName("fcad");
  Panel4->layout()->addWidget(fcad);
  const QColor panel = ThemePanelColor(ActiveThemeName());
  fcad->SetBackColor(panel.isValid() ? FromQColor(panel) : clWhite);

  fcad->OnShapeNumberSelected = [this](TQuarixCanvasModel* s, int16_t type, int32_t number) {
    fcadShapeNumberSelected(s, type, number);
  };
  fcad->OnWorldMouseMove = [this](TQuarixCanvasModel* s, int16_t shift, double x, double y, double m, double a) {
    fcadWorldMouseMove(s, shift, x, y, m, a);
  };
  fcad->OnWorldMouseDown = [this](TQuarixCanvasModel* s, int16_t button, int16_t shift, int16_t action, double x,
                                  double y) { fcadWorldMouseDown(s, button, shift, action, x, y); };
  fcad->OnDrawBegin = [this](TQuarixCanvasModel* s, int16_t type, double x, double y) {
    fcadDrawBegin(s, type, x, y);
  };
  fcad->OnDrawEnd = [this](TQuarixCanvasModel* s, int16_t type, double x, double y) { fcadDrawEnd(s, type, x, y); };
  fcad->OnDblClick = [this](TQuarixCanvas* s) { fcadDblClick(s); };
  fcad->OnPaintLimited = [this](TQuarixCanvas*, bool limited) {
    if (!sStatusBar || sStatusBar->PanelCount() <= 5) return;
    const QString text = limited ? QString(kPaintLimitedText) : QString();
    sStatusBar->SetPanelText(5, text);
    sStatusBar->SetPanelWidth(5, limited ? sStatusBar->TextWidth(text) + 20 : 100);
  };

  // 8. The selection button, and the keys seen by the window before its controls.
  connect(bMouseSelect, &QToolButton::clicked, this, [this] { bMouseSelectClick(bMouseSelect); });
  qApp->installEventFilter(this);
  // A held key acts once (one F12, one mark); the guard sees keys before
  // this window does.
  ActOncePerKeyPress();
  // A screen that shrinks or goes away leaves no window out of reach.
  KeepWindowsOnScreens();
  // The windows that stay on top of this one never cover one the user opens.
  KeepWindowsAboveMainWindow(this);

  // 9. Number and date formats are the program's own (app/formats.h), never the user's locale.

  // 10.
  EchoToMonitor = true;

  // 11. The Realtime button.
  Realtime->setText("Start");
  Realtime->setFixedSize(104, 28);  // room for its Turkish caption
  QFont bf("Segoe UI");
  bf.setPointSize(10);
  bf.setBold(true);
  Realtime->setFont(bf);
  Realtime->setAutoRaise(false);
  SetDesignButtonTextColour(Realtime, ToQColor(clNavy));
}

void TFNav::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  if (shown_) {
    setAttribute(Qt::WA_ShowWithoutActivating, false);  // only the first showing leaves the keyboard to the offsets
    return;
  }
  shown_ = true;
  setAttribute(Qt::WA_ShowWithoutActivating, Offsets != nullptr);
  FormShow();
}

void TFNav::FormShow() {
  OpenFixedLayers(fcad);
  ApplyLanguage();
  try {
    IniFile ini;
    std::string last = ini.ReadString("FILE", "Last File Saved", "");
    // The survey folder moved (another HOME, another computer): the drawing
    // is found at its place in this computer's survey folder, and the user
    // is told which file was opened.
    if (fcad && !last.empty() && !platform::FileExists(last)) {
      const std::string here = platform::InDataRoot(last);
      if (!here.empty() && here != last && platform::FileExists(here)) {
        const std::string text =
            "The last saved drawing " + last + " is not there any more; " + here + " was opened in its place.";
        LogEvent(text);
        prompts::ShowMessage(Q(text));
        last = here;
      }
    }
    std::string opened;  // the drawing the map shows, named in the title
    if (fcad && !last.empty()) {
      // The last drawing is reloaded; one that cannot be is told, and the
      // map starts without it.
      errno = 0;
      const int err = LoadLayoutFile(fcad, last, 0) == 1 ? 0 : errno;
      if (err == 0) {
        opened = last;
        ShowLastFileFolder(last);
      } else {
        const std::string why = DrawingReadFailure(err);
        LogEvent("Reload failed: " + last + " could not be read (" + why + ")");
        // Closing meanwhile, the map holds none of the drawing: the closing
        // saves nothing, and the drawing stays the last one saved.
        if (err == EINTR)
          reloadInterrupted_ = last;
        else
          prompts::ShowMessage(Q("The last saved drawing " + last + " could not be reloaded: " + why + "."));
      }
    }
    if (fcad) {
      for (const char* name : {"~~Quarix Vessel", "Quarix Grid"}) {
        const int n = fcad->LayerFindByName(name);
        if (n >= 0) fcad->CadClearShapes(n);
      }
    }
    setWindowTitle(Q(std::string(kCaption) + " - " + opened));
    if (fcad) {
      try {
        fcad->WorldLeft = ini.ReadFloat("CANVAS", "PlanWorldLeft", 0);
        fcad->WorldRight = ini.ReadFloat("CANVAS", "PlanWorldRight", 1000);
        fcad->WorldTop = ini.ReadFloat("CANVAS", "PlanWorldTop", 1000);
        fcad->WorldBottom = ini.ReadFloat("CANVAS", "PlanWorldBottom", 0);
      } catch (...) {
        fcad->WorldLeft = 0;
        fcad->WorldRight = 1000;
        fcad->WorldTop = 1000;
        fcad->WorldBottom = 0;
      }
      // The map has its size by now: the stored window is shown at one scale across and up.
      fcad->KeepProportions();
      fcad->GridAutoScale = ini.ReadBool("CANVAS", "GridAutoScale", true);
      fcad->DepthSpeedDisplayMode = ini.ReadInteger("CANVAS", "DepthSpeedDisplayMode", 0);
      fcad->GGAOverlayPosition = ini.ReadInteger("CANVAS", "GGAOverlayPosition", 0);
      if (!ini.LoadFailure().empty())
        unreadWorld_ = std::array{fcad->WorldLeft, fcad->WorldRight, fcad->WorldTop, fcad->WorldBottom};
    }
    int interval = ini.ReadInteger("SCREENSHOT", "Interval", 60);
    if (FGPS && FGPS->eScreenshotInterval) FGPS->eScreenshotInterval->setText(QString::number(interval));
    interval = std::min(interval, INT_MAX / 1000);
    if (interval > 0) {
      tScreenshot->setInterval(interval * 1000);
      tScreenshot->start();
    } else {
      tScreenshot->stop();
    }
  } catch (...) {
  }
  OpenFixedLayers(fcad);
  RestoreFormPlacement(this, true);
  PlaceStayOnTopWindows();
  // The navigation settings are shown already; the offsets and the battery now.
  for (QWidget* w : std::initializer_list<QWidget*>{Navset, Offsets, fJoystick})
    if (w) RestoreFormPlacement(w, false);
  ShowWithoutFocus(fJoystick);
  placed_ = true;
  // The offsets are what the surveyor fills first: the dialog takes the
  // keyboard, and this window, mapped after it, does not take it away.
  if (Offsets) {
    Offsets->show();
    Offsets->raise();
    Offsets->activateWindow();
  }
}

void TFNav::closeEvent(QCloseEvent* e) {
  if (closing_) {
    e->ignore();
    return;
  }
  closing_ = true;
  bool canClose = true;
  FormCloseQuery(this, canClose);
  closing_ = false;
  if (!canClose) {
    e->ignore();
    return;
  }
  e->accept();
  // The other windows are closed as the program quits; one that refuses (a
  // question without Cancel, a dialog that keeps itself open) does not keep
  // the program alive once the main window has closed.
  QCoreApplication::quit();
  if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}

void TFNav::FormCloseQuery(QObject* Sender, bool& CanClose) {
  CanClose = true;
  Realtime->setEnabled(false);
  QCoreApplication::processEvents();
  QThread::msleep(50);

  ClosingStep("closing the GNSS port", [&] { ZGPS1->Close(); });
  ClosingStep("closing the echo-sounder port", [&] { ZSENSOR->Close(); });
  // The survey's own watch ends with its ports: a closing that takes a while
  // (a save on a slow folder) tells no sounder time-out that never was.
  ClosingStep("stopping the survey's timers", [&] {
    tMap->stop();
    tEchogram->stop();
    SounderWatch.Disarm();
  });
  QThread::msleep(50);

  // From here on the ports are shut: whatever fails to be written is logged
  // and the rest of the sequence still runs.
  if (!reloadInterrupted_.empty())
    LogEvent("Drawing not saved: the reload at start was stopped by the closing; the last saved drawing stays " +
             reloadInterrupted_);
  else
    ClosingStep("saving the drawing", [&] { Save1Click(this); });
  // The closing's save, and one under way before it, end before the program
  // does; their progress shows meanwhile.
  ClosingStep("saving the drawing", [&] { FinishSaves(); });
  // Closed before the start put the windows at their places, they stand
  // where nobody put them: the stored placements stay.
  if (!placed_) HoldPlacements(true);
  for (QWidget* w : std::initializer_list<QWidget*>{Offsets, Navset, this, fRealtime, fSVP, fRunline1, fWaterfal,
                                                    fJoystick})
    if (w) ClosingStep("saving a window placement", [&] { SaveFormPlacement(w); });
  for (QWidget* w : std::initializer_list<QWidget*>{Navset, Offsets, FGPS, fRealtime, fRunline1, fWaterfal})
    if (w) ClosingStep("closing a window", [&] { w->close(); });
  ClosingStep("saving the map settings", [&] { SaveClosingSettings(); });
  // What the survey still has queued for its folder reaches the disk before
  // the program ends (the writer is never far behind, however slow the
  // folder); one that does not answer is not waited for long.
  ClosingStep("writing the survey's records and logs", [] {
    if (!filewriter::FlushWhileProgressing(kClosingWriteStallMs, platform::TerminationProgress))
      std::fprintf(stderr, "Closing: %zu survey record or log entries were not written: the folder does not answer\n",
                   filewriter::Pending());
  });
}

void TFNav::SaveClosingSettings() {
  if (!fcad) return;
  IniFile ini;
  if (unreadWorld_ != std::array{fcad->WorldLeft, fcad->WorldRight, fcad->WorldTop, fcad->WorldBottom}) {
    ini.WriteFloat("CANVAS", "PlanWorldLeft", fcad->WorldLeft);
    ini.WriteFloat("CANVAS", "PlanWorldRight", fcad->WorldRight);
    ini.WriteFloat("CANVAS", "PlanWorldTop", fcad->WorldTop);
    ini.WriteFloat("CANVAS", "PlanWorldBottom", fcad->WorldBottom);
  }
  ini.WriteBool("CANVAS", "GridAutoScale", fcad->GridAutoScale);
  ini.WriteInteger("CANVAS", "DepthSpeedDisplayMode", fcad->DepthSpeedDisplayMode);
  ini.WriteInteger("CANVAS", "GGAOverlayPosition", fcad->GGAOverlayPosition);
  if (!ini.UpdateFile()) LogEvent("Closing: could not write the settings file " + ini.FileName());
}

// ---------------------------------------------------------------------------
// Realtime

void TFNav::RealtimeClick(QObject* Sender) {
  if (RealtimeActive == 0)
    StartSurvey();
  else
    StopSurvey();
}

void TFNav::StartSurvey() {
  // The start block of the geodesy log comes first; when it cannot be written
  // the survey does not start. It names the parameters the run converts
  // every position with: those of the device settings at this start.
  const devicesettings::GeodeticTexts geodesy = GeodesyInSettings();
  try {
    WriteGeodesyLog(geodesy);
  } catch (...) {
    Realtime->setChecked(false);
    throw;
  }
  LoadGridParameters(geodesy);
  // The soundings are corrected with the accepted offsets from the first one
  // on, whatever line comes first; a position of an earlier run is not current.
  SurveyStarts();

  if (FGPS) {
    FGPS->GPSSetClick();
    FGPS->SensorSetClick();
  }

  // A device that is missing at the start is the same as one that went away
  // during the survey: told, and taken (told again) as soon as it is there.
  try {
    ZGPS1->OpenOrKeepTrying();
    GNSSOpenTick = platform::TickCount();
  } catch (...) {
  }
  if (!ZGPS1->Active) SurveyReport(MissingPortText("GPS", ZGPS1->Port));

  if (FGPS && FGPS->SensorEnabled->isChecked()) {
    try {
      ZSENSOR->OpenOrKeepTrying();
      FMsg->AddLine(Q("ZSENSOR Open called on port: " + TQuarixSerialGPS::PortName(ZSENSOR->Port)));
    } catch (const std::exception& e) {
      FMsg->AddLine(Q(std::string("ZSENSOR Open failed: ") + e.what()));
    } catch (...) {
      FMsg->AddLine("ZSENSOR Open failed with unknown error");
    }
    if (!ZSENSOR->Active) SurveyReport(MissingPortText("sensor", ZSENSOR->Port));
    tEchogram->start();
    SounderWatch.Arm(platform::TickCount());
    fRealtime->DepthFrameHi->hide();
    fRealtime->DepthFrameLo->hide();
  } else {
    fRealtime->DepthFrameHi->hide();
    fRealtime->DepthFrameLo->hide();
    fRealtime->SetClientHeight(191);
  }

  ShowStateCaption(Realtime, "Stop");
  Realtime->setChecked(true);
  // The bar and its buttons turn green, with white text.
  SetStateColour(tRealtime, ToQColor(clGreen));
  SetStateColour(Realtime, ToQColor(clGreen));
  LogEvent("Realtime STARTED");
  NoteClockZone(platform::Now(), true);
  RealtimeActive = 1;
}

void TFNav::StopSurvey() {
  ZGPS1->Close();
  ZSENSOR->Close();
  tMap->stop();
  tEchogram->stop();
  SounderWatch.Disarm();
  GNSSOpenTick.reset();
  if (fWaterfal) fWaterfal->hide();
  ShowStateCaption(Realtime, "Start");
  Realtime->setChecked(false);
  // Back to the theme, whichever is chosen later; the GNSS box's fix colour is over too.
  ClearStateColour(tRealtime);
  ClearStateColour(Realtime);
  SetDesignButtonTextColour(Realtime, ToQColor(clNavy));
  if (fRealtime) ClearStateColour(fRealtime->GPSGroupBox);
  LogEvent("Realtime STOPPED");
  // What the survey wrote is on the disk as soon as the writer gets to it.
  filewriter::SyncSoon();
  RealtimeActive = 0;
}

// ---------------------------------------------------------------------------
// Program commands

// The Save command for a command that goes on after it whatever happens: an
// error (the dated sound-velocity copies) is shown in the exception box.
void TFNav::SaveAndGoOn(QObject* Sender) {
  try {
    Save1Click(Sender);
  } catch (const std::exception& e) {
    prompts::ShowException(QString::fromUtf8(e.what()));
  } catch (...) {
    prompts::ShowException(QString());
  }
}

void TFNav::Exit1Click(QObject* Sender) {
  SaveAndGoOn(Sender);
  close();
}

// The tool bar's Exit is File > Exit: the drawing, the placements and the
// map settings are saved on the way out.
void TFNav::bExitClick(QObject* Sender) { Exit1Click(Sender); }

void TFNav::bRestartClick(QObject* Sender) {
  platform::StartDetached(platform::ProgramPath());
  close();
}

void TFNav::RemoteSupport1Click(QObject* Sender) {
  const std::string tool = platform::ProgramFolder() + "QuarixUD";
  if (platform::FileExists(tool)) platform::StartDetached(tool);
}

// ---------------------------------------------------------------------------
// Window commands

void TFNav::About1Click(QObject* Sender) {
  if (formAbout) formAbout->exec();
}

void TFNav::Parameters1Click(QObject* Sender) {
  ShowInFront(FGPS);
}

void TFNav::ConnectIconClick(QObject* Sender) {
  ShowInFront(FGPS);
}

void TFNav::OffsetsandValues1Click(QObject* Sender) {
  ShowInFront(Offsets);
}

void TFNav::NavigationSettings1Click(QObject* Sender) {
  ShowInFront(Navset);
}

void TFNav::mRealtimeWindow1Click(QObject* Sender) {
  ShowInFront(fRealtime);
}

void TFNav::LatencyWatchSet1Click(QObject* Sender) {
  ShowInFront(fLatency);
}

void TFNav::OpenLogFolder1Click(QObject* Sender) {
  if (fRealtime) fRealtime->btOpenLogFolder->click();
}

void TFNav::VesselShape1Click(QObject* Sender) {
  ShowInFront(FShape);
}

void TFNav::SoundVelocityProfile1Click(QObject* Sender) {
  ShowInFront(fSVP);
}

void TFNav::tbRunlineClick(QObject* Sender) {
  ShowInFront(fRunline1);
}

void TFNav::Generate1Click(QObject* Sender) {
  SaveAndGoOn(Save1);
  if (!fRunline1) return;
  RestoreFormPlacement(fRunline1, false);
  ShowInFront(fRunline1);
}

void TFNav::themeSelection1Click(QObject* Sender) {
  ShowInFront(fTheme);
}

void TFNav::QuarixNTRIPClient1Click(QObject* Sender) {
  if (!frmNTRIPSettings && makeNtripWindow_) frmNTRIPSettings = makeNtripWindow_(this);
  if (!frmNTRIPSettings) return;
  if (ZGPS1->Active) {
    frmNTRIPSettings->SetGPSPort(ZGPS1->Handle, TQuarixSerialGPS::PortName(ZGPS1->Port));
    // Only the receiver's current position; before a fix there is none to hand on.
    frmNTRIPSettings->SetGPSPosition(CurrentPosition(platform::TickCount()));
  }
  ShowInFront(frmNTRIPSettings);
}

namespace {
// A keyboard stands above every window of the program, the ones that stay on
// top included, without a frame and without the window manager's stacking
// (which would put a window clicked later above it); it never takes the
// focus, so the keys type into the edit that has it.
template <class Keyboard>
Keyboard* MakeKeyboardWindow(QWidget* owner, const char* title) {
  auto* k = new Keyboard(owner);
  k->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                    Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
  k->setAttribute(Qt::WA_ShowWithoutActivating);
  k->setWindowTitle(title);
  return k;
}
}  // namespace

void TFNav::ShowNumericKeypad(QWidget* Target) {
  if (!NumericKeypad) NumericKeypad = MakeKeyboardWindow<TQuarixNumericKeypad>(this, "Numeric Keypad");
  NumericKeypad->TargetControl = Target;
  NumericKeypad->show();
  PlaceKeyboards();
}

void TFNav::ShowSimpleKeyboard(QWidget* Target) {
  if (!SimpleKeyboard) SimpleKeyboard = MakeKeyboardWindow<TQuarixSimpleKeyboard>(this, "Keyboard");
  SimpleKeyboard->TargetControl = Target;
  SimpleKeyboard->show();
  PlaceKeyboards();
}

namespace {
ScreenBox BoxOf(const QRect& r) { return {r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }

// Puts a keyboard at its place in the main window's client area, or clear of
// the window it types into where that place would cover it (the keyboard
// stands above every window: over the dialog it would hide the very edit and
// buttons the surveyor must reach).
void PlaceKeyboard(QWidget* keyboard, QWidget* target, QPoint place) {
  PanelPlace at{place.x(), place.y()};
  const QScreen* screen = keyboard->screen();
  if (target && target->window() != keyboard->parentWidget() && target->window()->isVisible() && screen)
    at = ClearOfWindow(at, keyboard->width(), keyboard->height(), BoxOf(target->window()->frameGeometry()),
                       BoxOf(screen->availableGeometry()));
  keyboard->move(at.left, at.top);
  keyboard->raise();
}
}  // namespace

// The keypad at the bottom right of the client area, the keyboard centred at
// its bottom.
void TFNav::PlaceKeyboards() {
  if (NumericKeypad && NumericKeypad->isVisible()) {
    const PanelPlace p = KeypadPlace(width(), height(), NumericKeypad->width(), NumericKeypad->height());
    PlaceKeyboard(NumericKeypad, NumericKeypad->TargetControl, mapToGlobal(QPoint(p.left, p.top)));
  }
  if (SimpleKeyboard && SimpleKeyboard->isVisible()) {
    const PanelPlace p = KeyboardPlace(width(), height(), SimpleKeyboard->width(), SimpleKeyboard->height());
    PlaceKeyboard(SimpleKeyboard, SimpleKeyboard->TargetControl, mapToGlobal(QPoint(p.left, p.top)));
  }
}

void TFNav::SetCompactFrame(bool compact) {
  const bool wasVisible = isVisible();
  setWindowFlag(Qt::FramelessWindowHint, compact);
  MainMenu1->setVisible(!compact);
  if (wasVisible) show();
}

// ---------------------------------------------------------------------------
// Key preview

// The keypad and the keyboard serve an edit of another window: they go when
// that window is hidden (closed, cancelled, Escape), whatever hid it.
void TFNav::HideKeyboardsOf(QWidget* window) {
  const auto serves = [window](const QWidget* target) { return target && target->window() == window; };
  if (NumericKeypad && serves(NumericKeypad->TargetControl)) {
    NumericKeypad->hide();
    NumericKeypad->TargetControl = nullptr;
  }
  if (SimpleKeyboard && serves(SimpleKeyboard->TargetControl)) {
    SimpleKeyboard->hide();
    SimpleKeyboard->TargetControl = nullptr;
  }
}

bool TFNav::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::Hide && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() &&
      watched != this)
    HideKeyboardsOf(static_cast<QWidget*>(watched));
  // A modal window (a message, a question, a file dialog) is answered first:
  // the keyboards, which stand above every window, go so as not to cover its
  // buttons, and come back with the next tap on an edit.
  if (e->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() &&
      static_cast<QWidget*>(watched)->isModal())
    for (QWidget* keyboard : {static_cast<QWidget*>(NumericKeypad), static_cast<QWidget*>(SimpleKeyboard)})
      if (keyboard && keyboard != watched) keyboard->hide();
  // The keyboards follow the main window.
  if (watched == this && (e->type() == QEvent::Move || e->type() == QEvent::Resize) && shown_) PlaceKeyboards();
  if (e->type() != QEvent::KeyPress || !watched->isWidgetType()) return QMainWindow::eventFilter(watched, e);
  auto* w = static_cast<QWidget*>(watched);
  // A key event travels from the focus widget up to its window; the window
  // sees it once, at its first delivery.
  QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : w->window();
  if (w != first || w->window() != this) return QMainWindow::eventFilter(watched, e);
  auto* k = static_cast<QKeyEvent*>(e);
  int key = k->key();
  FormKeyDown(this, key, k->modifiers());
  return key == 0;
}

