// The main window's construction: its menu, tool bars and panels, with the
// commands each item and button runs.
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "runtime/statuspanels.h"
#include "runtime/unavigation.h"
#include "runtime/unavigation_shared.h"

namespace {

// A menu item. keyText is a key shown on the item without being bound to it:
// a key given to several items belongs to the first of them in menu order.
QAction* Item(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key = {},
              const QString& keyText = {}) {
  // The key text goes after a tab, which puts it in the key column of the menu. With no key text
  // the caption stands alone. A key shown this way never runs the item.
  auto* a = menu->addAction(keyText.isEmpty() ? caption : caption + "\t" + keyText);
  a->setObjectName(name);
  // Only an item given a QKeySequence is bound. Items that show keyText alone keep an empty
  // shortcut, so the loop at the end of BuildMenu passes over them.
  if (!key.isEmpty()) a->setShortcut(key);
  return a;
}

// A text-only button parented to the bar and added as a widget. It is returned so the caller can
// keep it in a member and connect it.
QToolButton* TextButton(QToolBar* bar, const char* name, const QString& caption) {
  auto* b = new QToolButton(bar);
  b->setObjectName(name);
  b->setText(caption);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  bar->addWidget(b);
  return b;
}

// An icon-only button. The hint becomes the tool tip, the only text the user sees on it.
QToolButton* ImageButton(QToolBar* bar, const char* name, const QIcon& icon, const QString& hint) {
  auto* b = new QToolButton(bar);
  b->setObjectName(name);
  b->setIcon(icon);
  b->setToolTip(hint);
  b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  bar->addWidget(b);
  return b;
}

// Small pictures of the drawing tools.
enum class Tool { Point, Line, Rectangle, Polyline, Ellipse, Polygon, Spline, Arc, Circle };
// Draws each tool's picture with a black 1.5 pen, antialiased, on a transparent 20 by 20 pixmap.
// Every case keeps its coordinates inside 0..20.
QIcon ToolIcon(Tool t) {
  QPixmap pm(20, 20);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.5));
  switch (t) {
    // The point alone gets a brush, so it is the only filled picture. The painter is made anew for
    // each call, so the brush does not carry over to other tools.
    case Tool::Point: p.setBrush(Qt::black); p.drawEllipse(QPointF(10, 10), 2.5, 2.5); break;
    case Tool::Line: p.drawLine(3, 17, 17, 3); break;
    case Tool::Rectangle: p.drawRect(3, 5, 14, 10); break;
    case Tool::Polyline: p.drawPolyline(QPolygon({QPoint(2, 16), QPoint(7, 5), QPoint(12, 14), QPoint(18, 4)})); break;
    case Tool::Ellipse: p.drawEllipse(2, 5, 16, 10); break;
    case Tool::Polygon: p.drawPolygon(QPolygon({QPoint(3, 15), QPoint(6, 4), QPoint(16, 6), QPoint(17, 16)})); break;
    case Tool::Spline: {
      QPainterPath path(QPointF(2, 15));
      // The control points (6,0) and (14,20) pull the curve up and then down, so the path from
      // (2,15) to (18,5) forms an S.
      path.cubicTo(6, 0, 14, 20, 18, 5);
      p.drawPath(path);
      break;
    }
    // QPainter takes arc angles in sixteenths of a degree: 0 to 180*16 = 2880 draws the upper half
    // of the 14 by 14 circle, anticlockwise from the right.
    case Tool::Arc: p.drawArc(3, 3, 14, 14, 0, 180 * 16); break;
    // A radius of 7 about (10,10) spans 3..17, the same box as the arc above.
    case Tool::Circle: p.drawEllipse(QPointF(10, 10), 7, 7); break;
  }
  return QIcon(pm);
}

}  // namespace

// Fills the window's own menu bar, keeping each menu and item in a member. Each item's triggered
// signal is tied to a handler that receives that item as Sender. Object names follow the member
// names, not the titles, so "Tools" is Settings1 and "Edit" is ools1.
void TFNav::BuildMenu() {
  MainMenu1 = menuBar();
  MainMenu1->setObjectName("MainMenu1");

  File1 = MainMenu1->addMenu("File");
  File1->setObjectName("File1");
  New1 = Item(File1, "New1", "New", QKeySequence("Ctrl+N"));
  File1->addSeparator();
  Open1 = Item(File1, "Open1", "Open...", QKeySequence("Ctrl+O"));
  Save1 = Item(File1, "Save1", "Save", QKeySequence("Ctrl+S"));
  SaveAs1 = Item(File1, "SaveAs1", "Save As...", QKeySequence("Ctrl+W"));
  File1->addSeparator();
  Import1 = Item(File1, "Import1", "Import...", QKeySequence("Ctrl+I"));
  Export1 = Item(File1, "Export1", "Export...", QKeySequence("Ctrl+X"));
  File1->addSeparator();
  Exit1 = Item(File1, "Exit1", "Exit", QKeySequence("Ctrl+Q"));

  Zoom1 = MainMenu1->addMenu("Zoom");
  Zoom1->setObjectName("Zoom1");
  // In, Out and Window only show Ctrl+I, Ctrl+O and Ctrl+W. The File menu comes first and binds
  // those keys to Import, Open and Save As.
  In1 = Item(Zoom1, "In1", "In", {}, "Ctrl+I");
  Out1 = Item(Zoom1, "Out1", "Out", {}, "Ctrl+O");
  Extents1 = Item(Zoom1, "Extents1", "Extents", QKeySequence("Ctrl+Alt+E"));
  Window1 = Item(Zoom1, "Window1", "Window", {}, "Ctrl+W");
  Dynamic1 = Item(Zoom1, "Dynamic1", "Dynamic", QKeySequence("Ctrl+Alt+D"));

  Settings1 = MainMenu1->addMenu("Tools");
  Settings1->setObjectName("Settings1");
  VesselShape1 = Item(Settings1, "VesselShape1", "Vessel Shape...");
  OpenLogFolder1 = Item(Settings1, "OpenLogFolder1", "Open Log Folder", QKeySequence("Ctrl+L"));
  LatencyWatchSet1 = Item(Settings1, "LatencyWatchSet1", "Latency Watch/Set");
  TranslationEditor1 = Item(Settings1, "TranslationEditor1", "Translation Editor");

  ools1 = MainMenu1->addMenu("Edit");
  ools1->setObjectName("ools1");
  ClearUnfixedTracks1 = Item(ools1, "ClearUnfixedTracks1", "Clear tracks unfixed");
  ClearFixedTracks1 = Item(ools1, "ClearFixedTracks1", "Clear tracks fixed");
  ClearUserAddedShapes1 = Item(ools1, "ClearUserAddedShapes1", "Clear shapes user added");
  Deletetracksselected1 = Item(ools1, "Deletetracksselected1", "Delete tracks selected");
  Followvessel1 = Item(ools1, "Followvessel1", "Follow vessel");
  Donotfollowvessel1 = Item(ools1, "Donotfollowvessel1", "Do not follow vessel");
  MarkEvent1 = Item(ools1, "MarkEvent1", "Mark Event", QKeySequence("F12"));

  Window2 = MainMenu1->addMenu("Window");
  Window2->setObjectName("Window2");
  NavigationSettings1 = Item(Window2, "NavigationSettings1", "Navigation Settings...");
  mRealtimeWindow1 = Item(Window2, "mRealtimeWindow1", "Realtime Window...");
  // Ctrl+O here is display only, like on Out. The key runs Open.
  Echogram1 = Item(Window2, "Echogram1", "Echogram...", {}, "Ctrl+O");
  OffsetsandValues1 = Item(Window2, "OffsetsandValues1", "Offsets...", {}, "Ctrl+O");
  themeSelection1 = Item(Window2, "themeSelection1", "Theme Selection...");
  SoundVelocityProfile1 = Item(Window2, "SoundVelocityProfile1", "Sound Velocity Profile...");
  QuarixNTRIPClient1 = Item(Window2, "QuarixNTRIPClient1", "Quarix NTRIP Client...");
  GenerateRunline1 = Item(Window2, "GenerateRunline1", "Generate Runline...");
  Parameters1 = Item(Window2, "Parameters1", "Device Settings...", QKeySequence("F10"));

  Help1 = MainMenu1->addMenu("Help");
  Help1->setObjectName("Help1");
  RemoteSupport1 = Item(Help1, "RemoteSupport1", "Remote Support...");
  About1 = Item(Help1, "About1", "About...");

  // Each lambda passes the item itself, so a handler shared between a menu item and a toolbar
  // button can tell which one was used.
  connect(New1, &QAction::triggered, this, [this] { New1Click(New1); });
  connect(Open1, &QAction::triggered, this, [this] { Open1Click(Open1); });
  connect(Save1, &QAction::triggered, this, [this] { Save1Click(Save1); });
  connect(SaveAs1, &QAction::triggered, this, [this] { SaveAs1Click(SaveAs1); });
  connect(Import1, &QAction::triggered, this, [this] { Import1Click(Import1); });
  connect(Export1, &QAction::triggered, this, [this] { Export1Click(Export1); });
  connect(Exit1, &QAction::triggered, this, [this] { Exit1Click(Exit1); });
  connect(VesselShape1, &QAction::triggered, this, [this] { VesselShape1Click(VesselShape1); });
  connect(OpenLogFolder1, &QAction::triggered, this, [this] { OpenLogFolder1Click(OpenLogFolder1); });
  connect(LatencyWatchSet1, &QAction::triggered, this, [this] { LatencyWatchSet1Click(LatencyWatchSet1); });
  connect(NavigationSettings1, &QAction::triggered, this,
          [this] { NavigationSettings1Click(NavigationSettings1); });
  connect(mRealtimeWindow1, &QAction::triggered, this, [this] { mRealtimeWindow1Click(mRealtimeWindow1); });
  connect(OffsetsandValues1, &QAction::triggered, this, [this] { OffsetsandValues1Click(OffsetsandValues1); });
  connect(themeSelection1, &QAction::triggered, this, [this] { themeSelection1Click(themeSelection1); });
  connect(SoundVelocityProfile1, &QAction::triggered, this,
          [this] { SoundVelocityProfile1Click(SoundVelocityProfile1); });
  connect(QuarixNTRIPClient1, &QAction::triggered, this,
          [this] { QuarixNTRIPClient1Click(QuarixNTRIPClient1); });
  // The runline item runs Generate1Click.
  connect(GenerateRunline1, &QAction::triggered, this, [this] { Generate1Click(GenerateRunline1); });
  connect(Parameters1, &QAction::triggered, this, [this] { Parameters1Click(Parameters1); });
  connect(RemoteSupport1, &QAction::triggered, this, [this] { RemoteSupport1Click(RemoteSupport1); });
  connect(About1, &QAction::triggered, this, [this] { About1Click(About1); });
  // The menu's keys (Ctrl+S, F10, F12 for an event mark, Ctrl+Q, ...) work
  // also while the menu bar is hidden with the map alone on the screen: a
  // hidden menu bar would take them with it.
  // They also work whatever window of the program has the keyboard (a
  // report or a settings window on top), and a key held down runs its
  // command once.
  for (QAction* a : MainMenu1->findChildren<QAction*>())
    if (!a->shortcut().isEmpty()) {
      // Only bound items reach this point. The Ctrl+I, Ctrl+O and Ctrl+W texts on the Zoom and
      // Window items stay unbound, so each of those keys still runs its File item alone.
      a->setShortcutContext(Qt::ApplicationShortcut);
      a->setAutoRepeat(false);
      // Added to the window as well, so the shortcut stays reachable when the menu bar is hidden.
      addAction(a);
    }
}

// Three fixed bars: tRealtime on top, tDraw on a second row below it, and the vertical tShape down
// the left side. Buttons are made in display order and connected at the end.
void TFNav::BuildToolBars() {
  tRealtime = new QToolBar(this);
  tRealtime->setObjectName("tRealtime");
  tRealtime->setMovable(false);
  tRealtime->setAutoFillBackground(true);
  addToolBar(Qt::TopToolBarArea, tRealtime);
  Realtime = TextButton(tRealtime, "Realtime", "Realtime");
  Realtime->setCheckable(true);  // down while the survey runs
  tbRunline = TextButton(tRealtime, "tbRunline", "Runline");
  ConnectIcon = TextButton(tRealtime, "ConnectIcon", "Settings");
  tbFixed = TextButton(tRealtime, "tbFixed", "Fixed");
  tbFloat = TextButton(tRealtime, "tbFloat", "Float");
  tbAuto = TextButton(tRealtime, "tbAuto", "Auto");
  tRealtime->addSeparator();
  bSelectTracks = TextButton(tRealtime, "bSelectTracks", "Select Track");
  bDelSelected = TextButton(tRealtime, "bDelSelected", "Delete Slected");
  tRealtime->addSeparator();
  bFollowVessel = TextButton(tRealtime, "bFollowVessel", "Follow");
  ToolButton13 = TextButton(tRealtime, "ToolButton13", "No follow");

  // Without the break, tDraw would go on the same row as tRealtime.
  addToolBarBreak(Qt::TopToolBarArea);
  tDraw = new QToolBar(this);
  tDraw->setObjectName("tDraw");
  tDraw->setMovable(false);
  addToolBar(Qt::TopToolBarArea, tDraw);
  // Zoom and action pictures come from the current style's standard icons. SP_BrowserReload serves
  // both Zoomdynamic and bRestart, so only the tool tips tell those two apart.
  QStyle* st = style();
  bOpen = TextButton(tDraw, "bOpen", "Open");
  bSave = TextButton(tDraw, "bSave", "Save");
  tDraw->addSeparator();
  Zoomin = TextButton(tDraw, "Zoomin", "Zoom In");
  Zoomout = TextButton(tDraw, "Zoomout", "Zoom Out");
  Zoomextents = ImageButton(tDraw, "Zoomextents", st->standardIcon(QStyle::SP_TitleBarMaxButton), "Zoom Extents");
  Zoomwindow = ImageButton(tDraw, "Zoomwindow", st->standardIcon(QStyle::SP_FileDialogContentsView), "Zoom Window");
  Zoomdynamic = ImageButton(tDraw, "Zoomdynamic", st->standardIcon(QStyle::SP_BrowserReload), "Zoom Dynamic");
  Zoompan = ImageButton(tDraw, "Zoompan", st->standardIcon(QStyle::SP_ArrowForward), "Pan");
  tDraw->addSeparator();
  bMouseSelect = ImageButton(tDraw, "bMouseSelect", st->standardIcon(QStyle::SP_DialogApplyButton), "Select");
  ToolButton11 = TextButton(tDraw, "ToolButton11", "Clear User Shapes");
  tDraw->addSeparator();
  btEventAdd = TextButton(tDraw, "btEventAdd", "Add Event");
  btEventReset = TextButton(tDraw, "btEventReset", "Reset Event");
  tDraw->addSeparator();
  bExit = ImageButton(tDraw, "bExit", st->standardIcon(QStyle::SP_DialogCloseButton), "Exit");
  bRestart = ImageButton(tDraw, "bRestart", st->standardIcon(QStyle::SP_BrowserReload), "Restart");

  // No break is needed here: the left area is separate from the top rows. The bar is set vertical
  // so the tools stack downward.
  tShape = new QToolBar(this);
  tShape->setObjectName("tShape");
  tShape->setOrientation(Qt::Vertical);
  tShape->setMovable(false);
  addToolBar(Qt::LeftToolBarArea, tShape);
  // The tool buttons carry the pictures drawn by ToolIcon, with the shape's name as the tool tip.
  ToolButton7 = ImageButton(tShape, "ToolButton7", ToolIcon(Tool::Point), "Point");
  ToolButton12 = ImageButton(tShape, "ToolButton12", ToolIcon(Tool::Line), "Line");
  ToolButton21 = ImageButton(tShape, "ToolButton21", ToolIcon(Tool::Rectangle), "Rectangle");
  ToolButton23 = ImageButton(tShape, "ToolButton23", ToolIcon(Tool::Polyline), "Polyline");
  ToolButton27 = ImageButton(tShape, "ToolButton27", ToolIcon(Tool::Ellipse), "Ellipse");
  ToolButton28 = ImageButton(tShape, "ToolButton28", ToolIcon(Tool::Polygon), "Polygon");
  ToolButton29 = ImageButton(tShape, "ToolButton29", ToolIcon(Tool::Spline), "Spline");
  ToolButton30 = ImageButton(tShape, "ToolButton30", ToolIcon(Tool::Arc), "Arc");
  ToolButton31 = ImageButton(tShape, "ToolButton31", ToolIcon(Tool::Circle), "Circle");

  connect(Realtime, &QToolButton::clicked, this, [this] { RealtimeClick(Realtime); });
  connect(tbRunline, &QToolButton::clicked, this, [this] { tbRunlineClick(tbRunline); });
  connect(ConnectIcon, &QToolButton::clicked, this, [this] { ConnectIconClick(ConnectIcon); });
  // Open and Save on the bar run the same handlers as the File menu items. The button is passed as
  // Sender instead of the menu item.
  connect(bOpen, &QToolButton::clicked, this, [this] { Open1Click(bOpen); });
  connect(bSave, &QToolButton::clicked, this, [this] { Save1Click(bSave); });
  connect(bExit, &QToolButton::clicked, this, [this] { bExitClick(bExit); });
  connect(bRestart, &QToolButton::clicked, this, [this] { bRestartClick(bRestart); });
}

// Builds the central widget as one column with no margins or spacing. Panel4 is added with stretch
// 1 and so takes all spare height. The status panel sits below it at its own height.
void TFNav::BuildPanels() {
  auto* client = new QWidget(this);
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Panel4 = new QWidget(client);
  Panel4->setObjectName("Panel4");
  // This layout is only set on Panel4 with zero margins; nothing is placed in it here.
  auto* mapLayout = new QVBoxLayout(Panel4);
  mapLayout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Panel4, 1);
  pRealtime = new QWidget(client);
  pRealtime->setObjectName("pRealtime");
  auto* barLayout = new QVBoxLayout(pRealtime);
  barLayout->setContentsMargins(0, 0, 0, 0);
  // The status bar is parented to pRealtime and is the only widget in that panel.
  sStatusBar = new TQuarixStatusBar(7, 100, pRealtime);
  barLayout->addWidget(sStatusBar);
  layout->addWidget(pRealtime);
  // The window takes ownership of client, and with it every panel made above.
  setCentralWidget(client);
}
