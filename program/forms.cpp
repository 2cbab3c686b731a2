#include "program/forms.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QThread>

#include "platform/termination.h"

#include "app/About.h"
#include "app/helpers.h"
#include "app/keys.h"
#include "app/placement.h"
#include "app/taborder.h"
#include "app/textfile.h"
#include "program/windowlinks.h"
#include "settings/UGPS.h"
#include "settings/unavset.h"
#include "ntrip/uNTRIPSettings.h"
#include "ntrip/uRTCMParsing.h"
#include "planning/URunlines.h"
#include "planning/UShape.h"
#include "planning/USoundVelocity.h"
#include "planning/uSVPGraph.h"
#include "runtime/Bathymetry.h"
#include "runtime/Latency.h"
#include "runtime/RealtimeData.h"
#include "runtime/UMsg.h"
#include "runtime/uCanvas.h"
#include "runtime/uJoystick.h"
#include "runtime/unavigation.h"
#include "ui/uTheme.h"

namespace {
// The windows that are made again when they are gone are made here too: the
// profile graph by the sound-velocity window's Graph, the RTCM report window by
// the NTRIP window's report, and the NTRIP window, owned by the main window,
// by its NTRIP command. The NTRIP window centres itself on the main window.
// Each closes on Escape as its Cancel or Close button does (the profile
// graph, a dialog, does so by itself).
TfSVPGraph* MakeProfileGraph() { return new TfSVPGraph(); }

TfRTCMParsing* MakeRTCMReportWindow() {
  auto* w = new TfRTCMParsing();
  CloseOnEscape(w);
  return w;
}

TfrmNTRIPSettings* MakeNtripWindow(QWidget* owner) {
  auto* w = new TfrmNTRIPSettings(windowlinks::MainWindowArea(), MakeRTCMReportWindow, owner);
  CloseOnEscape(w, w->btnClose);
  return w;
}
}  // namespace

// The order carries dependencies: each window's constructor may read the
// windows created before it (the device settings read the main window's map).
// The windows below the main window reach it only through what they are
// handed here.
void CreateForms() {
  FNav = new TFNav(MakeNtripWindow);
  Navset = new TNavset(windowlinks::NavSettings());
  FShape = new TFShape();
  FGPS = new TFGPS(windowlinks::DeviceSettings());
  fRealtime = new TfRealtime();
  FMsg = new TFMsg();
  Offsets = new TOffsets();
  formAbout = new TformAbout(windowlinks::ShownMainWindowFrame());
  fSVP = new TfSVP(windowlinks::SoundVelocity(MakeProfileGraph));
  fRunline1 = new TfRunline1(windowlinks::MainMap);
  fLatency = new TfLatency();
  fWaterfal = new TfWaterfal();
  fTheme = new TfTheme(windowlinks::MainMap, windowlinks::MainWindowArea());
  fJoystick = new TfJoystick();
  fSVPGraph = MakeProfileGraph();
  frmNTRIPSettings = MakeNtripWindow(nullptr);
  fRTCMParsing = MakeRTCMReportWindow();
  // In every window Tab follows the reading order of the fields, and a window
  // shown again comes back where it was left.
  for (QWidget* w : std::initializer_list<QWidget*>{FNav, Navset, FShape, FGPS, fRealtime, FMsg, Offsets, formAbout,
                                                    fSVP, fRunline1, fLatency, fWaterfal, fTheme, fJoystick,
                                                    fSVPGraph, frmNTRIPSettings, fRTCMParsing}) {
    SetReadingTabOrder(w);
    KeepPlaceWhenHidden(w);
  }
  // Every window the surveyor types in closes on Escape as its Cancel or
  // Close button does (the offsets dialog presses its Cancel itself, the
  // About box is a dialog that closes on it by itself; the windows that
  // never take the keyboard do not see the key).
  for (QWidget* w : std::initializer_list<QWidget*>{Navset, FShape, fRealtime, fSVP, fLatency})
    CloseOnEscape(w);
  CloseOnEscape(FGPS, FGPS->BitBtn2);
  CloseOnEscape(fRunline1, fRunline1->bClose);
  CloseOnEscape(fTheme, fTheme->bCancel);
}

namespace {
// The closing asked for by a termination request has been carried out.
bool closedOnRequest = false;
}  // namespace

void CloseOnTerminationRequest() {
  // A closing that stops progressing is ended at the deadline; what it did
  // not do is told in the events log too, when the log's folder answers (the
  // deadline does not wait for it). The program ends right after, so the
  // entry ends its line itself; it is told nowhere else, as no window is
  // reached from the deadline's thread.
  platform::OnTerminationDeadline([](const std::string& step) {
    AppendTextFile(EventsLogFileName(), EventLogEntry("Closing ended by the termination deadline: " + step +
                                                      " made no progress; the rest of the closing was not done") +
                                            "\n");
  });
  platform::OnTerminationRequest([] {
    platform::TerminationStep("the start of the closing");
    if (FNav) FNav->close();
    platform::TerminationStep("the end of the program after the closing");
    closedOnRequest = true;
    // Every event loop ends, the nested ones of modal dialogs and message
    // boxes too; a window that would refuse to close is not asked.
    // (Outside any event loop there is none to end, and an exit would
    // make every later loop return at once.)
    if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
  });
}

int RunUntilClosed() {
  // A request carried out before the main loop began (in the loop of a
  // message box at start) has closed the program already: a new main loop
  // would know nothing of it and run on.
  if (closedOnRequest) return 0;
  return QApplication::exec();
}
