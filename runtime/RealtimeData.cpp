/*
 * Builds a fixed-width, always-on-top tool window showing GPS status labels and high- and
 * low-frequency depth frames, placed by absolute geometry inside the kWidth-pixel width. Its tool
 * buttons act on the main window FNav: two press FNav's zoom buttons, one opens the offsets
 * dialog, one opens the log folder, and btHide switches between a compact main window and the full
 * layout. btHideImageIndex holds that switch's state, and SetHideImage is the one place that
 * changes it. A one-shot timer started in the constructor hands over to FGPS ten seconds later.
 */
#include "runtime/RealtimeData.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "app/color.h"
#include "app/helpers.h"
#include "app/placement.h"
#include "app/stacking.h"
#include "app/themes.h"
#include "settings/UGPS.h"
#include "settings/unavset.h"
#include "platform/shell.h"
#include "runtime/Bathymetry.h"
#include "devices/QuarixSerialGPS.h"
#include "runtime/uCanvas.h"
#include "runtime/unavigation.h"
#include "runtime/windowlogic.h"

TfRealtime* fRealtime = nullptr;

namespace {
// Fixed width shared by the window, both depth frames and the value labels, so every child's width
// is derived from it.
constexpr int kWidth = 192;

// Buttons sit side by side in a 30-pixel pitch, left being the caller's x offset, e.g. 2, 32, 62,
// 92, 122.
QToolButton* ToolButton(QWidget* parent, const char* name, const QString& hint, QStyle::StandardPixmap icon,
                        int left) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setToolTip(hint);
  b->setIcon(parent->style()->standardIcon(icon));
  b->setGeometry(left, 2, 28, 24);
  return b;
}

// A pixelSize of 0 keeps the default font and an 18-pixel row; a given size sets both, e.g. 19
// gives a 27-pixel row. clBlack skips SetDesignTextColour, so those labels keep the theme's text
// colour.
QLabel* ValueLabel(QWidget* parent, const char* name, int top, int pixelSize, bool bold, TColor color) {
  auto* l = new QLabel("---", parent);
  l->setObjectName(name);
  QFont f = l->font();
  if (pixelSize > 0) f.setPixelSize(pixelSize);
  f.setBold(bold);
  l->setFont(f);
  if (color != clBlack) SetDesignTextColour(l, ToQColor(color));
  l->setGeometry(8, top, kWidth - 24, pixelSize > 0 ? pixelSize + 8 : 18);
  return l;
}

// Returns the frame and hands its big centred depth label back through label, so the caller keeps
// both pointers.
QGroupBox* DepthFrame(QWidget* parent, const char* name, const QString& caption, TColor colour, int top,
                      QLabel** label, const char* labelName) {
  auto* g = new QGroupBox(caption, parent);
  g->setObjectName(name);
  g->setAutoFillBackground(true);
  SetStateColour(g, ToQColor(colour));
  g->setGeometry(2, top, kWidth - 4, 94);
  auto* l = new QLabel("---", g);
  l->setObjectName(labelName);
  QFont f("Consolas");
  f.setPixelSize(52);
  f.setBold(true);
  l->setFont(f);
  l->setAlignment(Qt::AlignCenter);
  l->setGeometry(4, 18, kWidth - 12, 70);
  *label = l;
  return g;
}
}  // namespace

TfRealtime::TfRealtime(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName("fRealtime");
  setWindowTitle("Realtime Data");
  setFont(QFont("Segoe UI"));
  setAutoFillBackground(true);
  // Set before the children are created so the group boxes draw on the white background.
  SetStateColour(this, Qt::white);  // white in every theme, with dark text

  btHide = ToolButton(this, "btHide", "Hide Window", QStyle::SP_TitleBarMinButton, 2);
  ToolButton2 = ToolButton(this, "ToolButton2", "Navigation Settings", QStyle::SP_ArrowUp, 32);
  ToolButton3 = ToolButton(this, "ToolButton3", "GPS Settings", QStyle::SP_ArrowDown, 62);
  btOpenLogFolder = ToolButton(this, "btOpenLogFolder", "Open Log Folder", QStyle::SP_DirOpenIcon, 92);
  btShowOffsets = ToolButton(this, "btShowOffsets", "Show Offsets", QStyle::SP_FileDialogDetailedView, 122);

  GPSGroupBox = new QGroupBox(" GPS Status ", this);
  GPSGroupBox->setObjectName("GPSGroupBox");
  GPSGroupBox->setAutoFillBackground(true);
  GPSGroupBox->setStyleSheet("QGroupBox::title { color: navy; font-weight: bold; }");
  GPSGroupBox->setGeometry(2, 28, kWidth - 4, 160);
  Fixed = ValueLabel(GPSGroupBox, "Fixed", 20, 0, false, clBlack);
  SatelliteLabel = ValueLabel(GPSGroupBox, "SatelliteLabel", 40, 0, false, clBlack);
  Speed = ValueLabel(GPSGroupBox, "Speed", 60, 19, true, clBlack);
  LAntennaH = ValueLabel(GPSGroupBox, "LAntennaH", 90, 0, false, clBlack);
  LTideHt = ValueLabel(GPSGroupBox, "LTideHt", 112, 19, true, clTeal);

  DepthFrameHi = DepthFrame(this, "DepthFrameHi", " Depth (High Freq.) ", clLime, 191, &lDepthHi, "lDepthHi");
  DepthFrameLo = DepthFrame(this, "DepthFrameLo", " Depth (Low Freq.) ", clYellow, 288, &lDepthLo, "lDepthLo");
  // Height with both depth frames shown.
  SetClientHeight(382);

  connect(btHide, &QToolButton::clicked, this, &TfRealtime::btHideClick);
  connect(ToolButton2, &QToolButton::clicked, this, &TfRealtime::ToolButton2Click);
  connect(ToolButton3, &QToolButton::clicked, this, &TfRealtime::ToolButton3Click);
  connect(btShowOffsets, &QToolButton::clicked, this, &TfRealtime::btShowOffsetsClick);
  connect(btOpenLogFolder, &QToolButton::clicked, this, &TfRealtime::btOpenLogFolderClick);

  Timer1 = new QTimer(this);
  Timer1->setInterval(10000);
  Timer1->setSingleShot(true);
  connect(Timer1, &QTimer::timeout, this, &TfRealtime::Timer1Timer);
  // Single-shot, so Timer1Timer runs once, ten seconds after construction.
  Timer1->start();
}

void TfRealtime::SetClientHeight(int height) { setFixedSize(kWidth, height); }

// The early return keeps a repeated call from resizing the window again.
void TfRealtime::ShowLowFreqDepth() {
  if (!DepthFrameLo->isHidden()) return;
  DepthFrameLo->show();
  SetClientHeight(387);
}

void TfRealtime::HideLowFreqDepth() {
  if (DepthFrameLo->isHidden()) return;
  DepthFrameLo->hide();
  // The window then ends just below the high-frequency frame, which spans 191 to 285.
  SetClientHeight(289);
}

void TfRealtime::SetHideImage(int index) {
  btHideImageIndex = index;
  // Index 1 shows the restore icon, meaning the next click brings everything back; any other index
  // shows the minimise icon.
  btHide->setIcon(style()->standardIcon(index == 1 ? QStyle::SP_TitleBarNormalButton
                                                   : QStyle::SP_TitleBarMinButton));
}

// Ten seconds after start the low-frequency depth box is made to match the
// stored sentence type, once. The stored scan format stays as it is: only
// the surveyor's own change of the type puts a default format in.
void TfRealtime::Timer1Timer() {
  Timer1->stop();
  if (FGPS) FGPS->ShowSounderTypeLayout();
}

// Index 0 collapses the main window to its compact frame and hides this window with its
// companions; index 1 reverses it. Any other index does nothing.
void TfRealtime::btHideClick() {
  if (!FNav) return;
  if (btHideImageIndex == 0) {
    FNav->tRealtime->hide();
    FNav->tDraw->hide();
    FNav->pRealtime->hide();
    // Navset is closed, not hidden, and is brought back without focus on restore.
    if (Navset) Navset->close();
    FNav->SetCompactFrame(true);
    SetHideImage(1);
    if (fWaterfal) fWaterfal->hide();
    FNav->tShape->hide();
    // Hidden last, after the button state is set to 1, so the next click restores.
    hide();
  } else if (btHideImageIndex == 1) {
    // Back with the tool bars, by the main window's Escape: the keyboard
    // stays with the main window.
    ShowWithoutFocus(this);
    FNav->tRealtime->show();
    FNav->tDraw->show();
    FNav->pRealtime->show();
    ShowWithoutFocus(Navset);
    FNav->SetCompactFrame(false);
    SetHideImage(0);
    // The waterfall comes back only while the sensor is active and the echogram timer runs.
    if (FNav->ZSENSOR->Active && FNav->tEchogram->isActive()) ShowWithoutFocus(fWaterfal);
    FNav->tShape->show();
  }
}

void TfRealtime::ToolButton2Click() {
  // Clicks FNav's Zoomin button, so it does whatever that button is wired to; nothing happens
  // without FNav.
  if (FNav) FNav->Zoomin->click();
}

void TfRealtime::ToolButton3Click() {
  if (FNav) FNav->Zoomout->click();
}

void TfRealtime::btShowOffsetsClick() {
  ShowInFront(Offsets);
}

void TfRealtime::btOpenLogFolderClick() {
  // Without FNav the log name is empty and LogFolderToOpen picks the folder from DayLogFolder
  // alone.
  const std::string rawLog = FNav ? FNav->ZGPS1->LogFileName : std::string();
  const std::string folder = LogFolderToOpen(rawLog, DayLogFolder);
  // Creates the folder first so the shell always has an existing folder to open.
  QDir().mkpath(QString::fromStdString(folder));
  platform::ShellOpen(folder);
}

void TfRealtime::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Runs on every show, after the base handler, so each reappearance takes the stored placement.
  RestoreFormPlacement(this, false);
}
