// The real program on a real X server under a real window manager (Xvfb with
// openbox, and icewm and fluxbox where the placement is at stake: they frame
// windows differently). A window manager that frames the program's windows while they
// are already shown (one started with the session, after the program) must not
// change the placement the program stores: the main window comes back at the
// same size at every start.
#include <gtest/gtest.h>

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <xcb/xcb.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include <string>

#include "tests/platform/ptypair.h"
#include "tests/support/programrunner.h"
#include "ui/keyboardlayout.h"

namespace {

// A process that is ended (terminate, then kill) when it goes.
struct Child {
  QProcess process;
  ~Child() { Stop(); }
  void Stop() {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(3000)) process.kill();
    process.waitForFinished(3000);
  }
};

QString Output(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(5000);
  return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The placement stored for a window: Left, Top, Width, Height.
QRect StoredPlacement(const std::string& settingsFile, const QString& section) {
  QFile f(QString::fromStdString(settingsFile));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QString text = QString::fromUtf8(f.readAll());
  const qsizetype start = text.indexOf("[" + section + "]");
  if (start < 0) return {};
  const qsizetype end = text.indexOf("\n[", start + 1);
  const QString body = text.mid(start, end < 0 ? -1 : end - start);
  auto value = [&](const char* key) {
    const auto m = QRegularExpression(QString("\\n%1=(-?\\d+)").arg(key)).match(body);
    return m.hasMatch() ? m.captured(1).toInt() : -99999;
  };
  return {value("Left"), value("Top"), value("Width"), value("Height")};
}

class WindowManagerE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const QString& tool : {QString("Xvfb"), windowManager, QString("xwininfo"), QString("xprop"), QString("xdotool")})
      if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool.toStdString() << " is not installed";
    StartServer("1366x768");
  }

  // A new X server with a screen of the size given, without a window manager.
  // One whose display takes no client is started again: a server that ended
  // a moment before on the same display may still be taking its socket away.
  void StartServer(const QString& size) {
    serverSize = size;
    for (int attempt = 0; attempt < 3; ++attempt) {
      openbox.Stop();
      xvfb.Stop();
      // The server picks a free display and tells its number.
      xvfb.process.start("Xvfb", {"-displayfd", "1", "-screen", "0", size + "x24", "-nolisten", "tcp"});
      ASSERT_TRUE(xvfb.process.waitForReadyRead(10000)) << "Xvfb did not start";
      display = ":" + QString::fromLatin1(xvfb.process.readLine()).trimmed();
      if (Within(5000, [&] { return Answers({"-display", display, "-root", "_NET_SUPPORTED"}); })) return;
    }
    FAIL() << "no X server took clients";
  }
  // An X tool run on the display ends without error.
  static bool Answers(const QStringList& xpropArgs) {
    QProcess p;
    p.start("xprop", xpropArgs);
    return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }
  static bool Within(int ms, const std::function<bool()>& cond) {
    QElapsedTimer t;
    t.start();
    for (;;) {
      if (cond()) return true;
      if (t.elapsed() > ms) return false;
      QThread::msleep(100);
    }
  }

  // The main window's X window, once mapped.
  QString MainWindowId() {
    const auto m = QRegularExpression("(0x[0-9a-f]+) \"Quarix Depthmark")
                       .match(Output("xwininfo", {"-display", display, "-root", "-tree"}));
    return m.hasMatch() ? m.captured(1) : QString();
  }
  // The frame the window manager gave the main window (left, right, top, bottom), once it did.
  QString FrameExtents(const QString& window) {
    const QString out = Output("xprop", {"-display", display, "-id", window, "_NET_FRAME_EXTENTS"});
    return out.contains('=') ? out.section('=', 1).trimmed() : QString();
  }

  // The program's environment on the X server.
  QProcessEnvironment OnDisplay() const {
    QProcessEnvironment x;
    x.insert("DISPLAY", display);
    x.insert("QT_QPA_PLATFORM", "xcb");
    // libxkbcommon hands strndup strings without an end: strict string checks
    // would stop a sanitized program at its connection to the server.
    if (const QString asan = qEnvironmentVariable("ASAN_OPTIONS"); !asan.isEmpty())
      x.insert("ASAN_OPTIONS", asan + ":strict_string_checks=0");
    return x;
  }
  // The window manager runs, with its environment on the display.
  // A window manager that ended at its start (its display lost for a moment)
  // is started again.
  void StartWindowManager(ProgramRunner& run) {
    // One still starting on a busy machine is waited for, not started anew;
    // one that keeps ending at its start (its display lost) gets a new server.
    bool running = false;
    QString said;
    for (int server = 0; server < 2 && !running; ++server) {
      if (server > 0) {
        StartServer(serverSize);
        if (HasFatalFailure()) return;
      }
      QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
      e.insert("DISPLAY", display);
      openbox.Stop();
      openbox.process.setProcessEnvironment(e);
      for (int attempt = 0; attempt < 3 && !running; ++attempt) {
        if (openbox.process.state() == QProcess::NotRunning) openbox.process.start(windowManager, {});
        running = run.WaitFor([&] {
          return openbox.process.state() == QProcess::NotRunning ||
                 Output("xprop", {"-display", display, "-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
        }) && openbox.process.state() != QProcess::NotRunning;
        said += QString::fromLocal8Bit(openbox.process.readAllStandardError());
        if (openbox.process.state() == QProcess::NotRunning)
          said += QString(" [ended with exit code %1; the X server %2]")
                      .arg(openbox.process.exitCode())
                      .arg(xvfb.process.state() == QProcess::NotRunning ? "had ended" : "runs");
      }
    }
    ASSERT_TRUE(running) << windowManager.toStdString() << " did not start: " << said.toStdString();
  }
  // The size of a window's client area on the screen.
  QSize ClientSizeOf(const QString& window) {
    const QString info = Output("xwininfo", {"-display", display, "-id", window});
    const auto w = QRegularExpression("\\n\\s*Width:\\s+(\\d+)").match(info);
    const auto h = QRegularExpression("\\n\\s*Height:\\s+(\\d+)").match(info);
    return {w.captured(1).toInt(), h.captured(1).toInt()};
  }
  // Lets the program take in what the window manager did (a moment, as a
  // surveyor closes a program no sooner than that after its start).
  static void Settle(ProgramRunner& run) { run.WaitFor([] { return false; }, 500); }
  // Where the main window's client area stands on the screen.
  QPoint ClientPlace(const QString& window) {
    const QString info = Output("xwininfo", {"-display", display, "-id", window});
    const auto x = QRegularExpression("Absolute upper-left X:\\s+(-?\\d+)").match(info);
    const auto y = QRegularExpression("Absolute upper-left Y:\\s+(-?\\d+)").match(info);
    return {x.captured(1).toInt(), y.captured(1).toInt()};
  }

  Child xvfb, openbox;  // the X server and the window manager
  QString display;
  QString serverSize;  // the screen of the server last started
  QString windowManager = "openbox";
};

// Under each window manager named.
class UnderWindowManager : public WindowManagerE2E, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    windowManager = GetParam();
    WindowManagerE2E::SetUp();
  }
};
INSTANTIATE_TEST_SUITE_P(Frames, UnderWindowManager, ::testing::Values("openbox", "icewm", "fluxbox"));

TEST_P(UnderWindowManager, AWindowManagerStartedAfterTheProgramChangesNoStoredPlacement) {
  ProgramRunner run;
  const QProcessEnvironment x = OnDisplay();

  // First start: the program's windows are shown before any window manager runs.
  ASSERT_TRUE(run.Start(x));
  QString window;
  ASSERT_TRUE(run.WaitFor([&] { return !(window = MainWindowId()).isEmpty(); })) << run.Output().toStdString();
  StartWindowManager(run);
  QString extents;
  ASSERT_TRUE(run.WaitFor([&] { return !(extents = FrameExtents(window)).isEmpty(); }));
  const QStringList e = extents.split(',');
  ASSERT_EQ(e.size(), 4);
  const int left = e[0].trimmed().toInt(), right = e[1].trimmed().toInt(), top = e[2].trimmed().toInt(),
            bottom = e[3].trimmed().toInt();
  ASSERT_GT(top, 0) << windowManager.toStdString() << " gave the window no title bar";
  Settle(run);
  run.Stop();

  // The stored frame is the window's client area with the frame around it,
  // not the client area alone nor a frame that was still being built.
  const QRect first = StoredPlacement(run.SettingsFile(), "FNav");
  EXPECT_EQ(first.width(), 987 + left + right);
  EXPECT_EQ(first.height(), 541 + top + bottom);

  // The next starts, now under the window manager: the window comes back
  // at the size it was left at, never a frame smaller.
  for (int start = 0; start < 2; ++start) {
    ASSERT_TRUE(run.Start(x));
    ASSERT_TRUE(run.WaitFor([&] { return !(window = MainWindowId()).isEmpty() && !FrameExtents(window).isEmpty(); }));
    // Framed at the start, the window is given its size within the frame.
    run.WaitFor([&] { return ClientSizeOf(window) == QSize(987, 541); });
    Settle(run);
    run.Stop();
    const QRect next = StoredPlacement(run.SettingsFile(), "FNav");
    EXPECT_EQ(next.size(), first.size()) << "start " << start + 2;
  }
}

// A first start (no stored placement) whose reload of the last drawing takes
// long enough for the window manager to frame the main window meanwhile: the
// window still stands at its place with its title bar on the screen.
TEST_F(WindowManagerE2E, AMainWindowFramedDuringALongReloadKeepsItsTitleBarOnTheScreen) {
  ProgramRunner run;
  StartWindowManager(run);
  const std::string drawing = run.Home() + "big.qvt";
  {
    QFile f(QString::fromStdString(drawing));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray text = "LAYER 1 Soundings\n";
    for (int i = 0; i < 3000000; ++i) text += "POINT " + QByteArray::number(i) + " " + QByteArray::number(i) + " 1 255 1 0\n";
    ASSERT_EQ(f.write(text), text.size());
  }
  run.WriteSettings("[FILE]\nLast File Saved=" + drawing + "\n");
  ASSERT_TRUE(run.Start(OnDisplay()));

  QString window, extents;
  ASSERT_TRUE(run.WaitFor([&] { return !(window = MainWindowId()).isEmpty() && !(extents = FrameExtents(window)).isEmpty(); },
                          30000));
  const QStringList e = extents.split(',');
  ASSERT_EQ(e.size(), 4);
  const QPoint client(e[0].trimmed().toInt(), e[2].trimmed().toInt());  // the frame at the screen's corner
  ASSERT_GT(client.y(), 0);
  EXPECT_TRUE(run.WaitFor([&] { return ClientPlace(window) == client; }, 30000))
      << "the main window's client area stands at " << ClientPlace(window).x() << "," << ClientPlace(window).y();
}

// A top-level window of the program on the screen: its X window and where its
// client area stands.
struct XWindow {
  QString id;
  QRect client;
  bool valid() const { return !id.isEmpty(); }
};

// What a surveyor meets at a first start, on a desktop with a window manager,
// clicking with a real mouse and typing on a real keyboard.
class FirstStartOnADesktop : public WindowManagerE2E {
 protected:
  // Runs an X tool on the display; its output.
  QString Tool(const QString& program, const QStringList& args) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("DISPLAY", display);
    p.setProcessEnvironment(e);
    p.start(program, args);
    p.waitForFinished(5000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
  }
  // The mapped window of that title, as xwininfo lists it.
  XWindow Window(const QString& title) {
    const QRegularExpression line("(0x[0-9a-f]+) \"" + QRegularExpression::escape(title) +
                                  "[^\"]*\": \\([^)]*\\)\\s+(\\d+)x(\\d+)[+-]-?\\d+[+-]-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)");
    const QString tree = Output("xwininfo", {"-display", display, "-root", "-tree"});
    for (const QString& l : tree.split('\n')) {
      const auto m = line.match(l);
      if (!m.hasMatch()) continue;
      const QString id = m.captured(1);
      if (!Output("xwininfo", {"-display", display, "-id", id}).contains("IsViewable")) continue;
      return {id, QRect(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(2).toInt(), m.captured(3).toInt())};
    }
    return {};
  }
  // Waits until a window of that title is mapped and framed (or needs no frame).
  XWindow WaitForWindow(ProgramRunner& run, const QString& title, bool framed = true) {
    XWindow w;
    run.WaitFor([&] { return (w = Window(title)).valid() && (!framed || !FrameExtents(w.id).isEmpty()); });
    return w;
  }
  // The window's frame on the screen, from the frame the window manager reports.
  QRect Frame(const XWindow& w) {
    const QStringList e = FrameExtents(w.id).split(',');
    if (e.size() != 4) return w.client;
    return w.client.adjusted(-e[0].trimmed().toInt(), -e[2].trimmed().toInt(), e[1].trimmed().toInt(),
                             e[3].trimmed().toInt());
  }
  QString ActiveWindow() {
    const QString out = Output("xprop", {"-display", display, "-root", "_NET_ACTIVE_WINDOW"});
    const auto m = QRegularExpression("# (0x[0-9a-f]+)").match(out);
    return m.hasMatch() ? QString::number(m.captured(1).toUInt(nullptr, 16)) : QString();
  }
  static QString Decimal(const XWindow& w) { return QString::number(w.id.toUInt(nullptr, 16)); }
  // The window on the root that holds the window: its frame, when the window
  // manager framed it.
  QString Outermost(const XWindow& w) {
    xcb_window_t id = w.id.toUInt(nullptr, 16);
    xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
    while (!xcb_connection_has_error(c)) {
      xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, id), nullptr);
      const bool top = !tree || tree->parent == tree->root;
      if (tree && !top) id = tree->parent;
      std::free(tree);
      if (top) break;
    }
    xcb_disconnect(c);
    return QString::number(id);
  }
  // The window that a click at that point goes to (the pointer moves there).
  QString WindowAt(QPoint p) {
    Tool("xdotool", {"mousemove", QString::number(p.x()), QString::number(p.y())});
    const auto m = QRegularExpression("WINDOW=(\\d+)").match(Tool("xdotool", {"getmouselocation", "--shell"}));
    return m.hasMatch() ? m.captured(1) : QString();
  }
  void Click(QPoint p) {
    Tool("xdotool", {"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
  }
  void Keys(const QStringList& keys) { Tool("xdotool", QStringList{"key", "--delay", "20"} + keys); }

  // Clicks the key of that caption on an on-screen keyboard, once the key
  // is the window under the pointer.
  template <class Keys>
  void PressKey(ProgramRunner& run, const XWindow& board, const Keys& keys, const std::string& caption) {
    for (const keyboard::KeyPlace& k : keys) {
      if (k.caption != caption) continue;
      const QPoint at = board.client.topLeft() + QPoint(k.left + k.width / 2, k.top + k.height / 2);
      EXPECT_TRUE(run.WaitFor([&] { return WindowAt(at) == Decimal(board); }, 3000))
          << "the key " << caption << " is covered by another window";
      Click(at);
      return;
    }
    ADD_FAILURE() << "no key " << caption;
  }

  // The pixels of a part of the screen, 0xRRGGBB a pixel, row by row; none
  // when the server does not give them.
  std::vector<uint32_t> Grab(const QRect& r) {
    std::vector<uint32_t> pixels;
    xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
    if (!xcb_connection_has_error(c)) {
      const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
      xcb_get_image_reply_t* image = xcb_get_image_reply(
          c,
          xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(r.x()), static_cast<int16_t>(r.y()),
                        static_cast<uint16_t>(r.width()), static_cast<uint16_t>(r.height()), ~0u),
          nullptr);
      if (image && xcb_get_image_data_length(image) == r.width() * r.height() * 4) {
        const auto* px = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
        for (int i = 0; i < r.width() * r.height(); ++i) pixels.push_back(px[i] & 0xFFFFFF);
      }
      std::free(image);
    }
    xcb_disconnect(c);
    return pixels;
  }

  // The offsets dialog's edits, top to bottom (A, B, C, SV, Tide Ht,
  // Location, Vessel, Surveyor): the white fields of its form, found on the
  // screen right of their texts.
  std::vector<QPoint> OffsetEdits(const XWindow& dialog) {
    const QRect r = dialog.client;
    const std::vector<uint32_t> px = Grab(r);
    std::vector<QPoint> found;
    if (px.empty()) return found;
    const auto white = [&](int x, int y) { return px[y * r.width() + x] == 0xFFFFFF; };
    for (int x = r.width() * 6 / 10; x < r.width() - 10 && found.size() != 8; x += 3) {
      found.clear();
      for (int y = 0; y < r.height();) {
        int run = 0;
        while (y + run < r.height() && white(x, y + run)) ++run;
        if (run >= 12 && run <= 40) found.push_back(r.topLeft() + QPoint(x, y + run / 2));
        y += std::max(run, 1);
      }
    }
    if (found.size() != 8) found.clear();
    return found;
  }

};

// From a first start at 1366x768 and at 1024x768: the offsets dialog has the
// keyboard, the numeric keypad and the letter keyboard stand above every
// window (the navigation settings and the offsets dialog included) and type
// into the dialog, the Realtime Data window leaves the menus and tool bars
// free, and the translation editor takes a click in the navigation settings'
// corner.
TEST_F(FirstStartOnADesktop, EverythingTheSurveyorMustReachIsOnTop) {
  for (const char* size : {"1366x768", "1024x768"}) {
    SCOPED_TRACE(size);
    StartServer(size);
    ProgramRunner run;
    StartWindowManager(run);
    const std::string offsets =
        "[ECHOSOUNDER_OFFSETS]\nOffset A=0.5\nOffset B=2.0\nOffset C=1.5\nSV=1500\nTide Height=1\n"
        "Surveyor=Ann\nSurveyBoat=Boat\nSurveyLocation=Bay\n";

    // A window never shown stores no place at the exit.
    run.WriteSettings(offsets);
    ASSERT_TRUE(run.Start(OnDisplay()));
    ASSERT_TRUE(WaitForWindow(run, "Quarix Depthmark").valid()) << run.Output().toStdString();
    run.Stop();
    EXPECT_EQ(StoredPlacement(run.SettingsFile(), "fRealtime"), QRect());

    run.WriteSettings(offsets);  // a first start again: no placement stored
    ASSERT_TRUE(run.Start(OnDisplay()));
    const XWindow main = WaitForWindow(run, "Quarix Depthmark");
    XWindow dialog = WaitForWindow(run, "Offsets Essential");
    XWindow navset = WaitForWindow(run, "Navigation Settings");
    ASSERT_TRUE(main.valid() && dialog.valid() && navset.valid()) << run.Output().toStdString();
    // A window framed at a busy start is put at its place within a moment.
    run.WaitFor([&] { return Frame(dialog = Window("Offsets Essential")).top() > main.client.top() + 48; });
    // The menu and tool bars: from the main window's client top down to the
    // map, at whose top the offsets dialog stands (the map's top seen from
    // outside, give or take the few pixels of a title bar not known yet when
    // the dialog was placed).
    const QRect bars(main.client.left(), main.client.top(), main.client.width(),
                     Frame(dialog).top() - 8 - main.client.top());
    ASSERT_GT(bars.height(), 40);
    // Both at the map's top, give or take that estimate.
    run.WaitFor([&] { return !Frame(navset = Window("Navigation Settings")).intersects(bars); });
    EXPECT_NEAR(Frame(navset).top(), Frame(dialog).top(), 6);
    EXPECT_FALSE(Frame(navset).intersects(bars)) << "the navigation settings at " << Frame(navset).y();

    // The dialog has the keyboard: what is typed goes into its first edit.
    EXPECT_TRUE(run.WaitFor([&] { return ActiveWindow() == Decimal(dialog); }))
        << "active: " << ActiveWindow().toStdString() << ", the dialog: " << Decimal(dialog).toStdString();
    Keys({"End", "0"});

    std::vector<QPoint> edits;
    ASSERT_TRUE(run.WaitFor([&] { return !(edits = OffsetEdits(dialog)).empty(); }, 5000))
        << "the dialog's edits were not found";
    // Tide Ht on the keypad, also after the dialog was brought to the front.
    Click(edits[4]);
    const XWindow keypad = WaitForWindow(run, "Numeric Keypad", false);
    ASSERT_TRUE(keypad.valid());
    PressKey(run, keypad, keyboard::NumericKeys(), "5");
    Click(Frame(dialog).topLeft() + QPoint(Frame(dialog).width() / 2, 4));  // the dialog's title bar
    PressKey(run, keypad, keyboard::NumericKeys(), "2");
    // The location on the letter keyboard, which stands clear of the dialog
    // (its place in the main window would hide the dialog's lower edits and
    // buttons).
    Click(edits[5]);
    const XWindow board = WaitForWindow(run, "Keyboard", false);
    ASSERT_TRUE(board.valid());
    EXPECT_FALSE(board.client.intersects(Frame(dialog))) << "the keyboard covers the dialog";
    for (const char* key : {"Q", "1", "A"}) PressKey(run, board, keyboard::CharacterKeys(), key);
    // Realtime, reached from the location by Tab, accepts what was typed.
    Keys({"Tab", "Tab", "Tab", "Tab", "Tab", "space"});
    EXPECT_TRUE(run.WaitFor([&] {
      QFile f(QString::fromStdString(run.SettingsFile()));
      return f.open(QIODevice::ReadOnly) && f.readAll().contains("SurveyLocation=BayQ1A");
    })) << "the offsets were not accepted";
    QFile ini(QString::fromStdString(run.SettingsFile()));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray stored = ini.readAll();
    EXPECT_TRUE(QString(stored).contains(QRegularExpression("\\nOffset A *=0.50\\r?\\n"))) << stored.toStdString();
    EXPECT_TRUE(QString(stored).contains(QRegularExpression("\\nTide Height *=152\\r?\\n"))) << stored.toStdString();

    // Window > Realtime Window... from the keyboard.
    Tool("xdotool", {"windowactivate", "--sync", main.id});
    Keys({"alt"});
    Keys({"Right", "Right", "Right", "Right", "Down", "Down", "Return"});
    XWindow realtime = WaitForWindow(run, "Realtime Data");
    ASSERT_TRUE(realtime.valid());
    // Framed, it is put right where it was asked for within a moment.
    run.WaitFor([&] { return !Frame(realtime = Window("Realtime Data")).intersects(bars); });
    EXPECT_FALSE(Frame(realtime).intersects(bars))
        << "the Realtime Data window at " << Frame(realtime).x() << "," << Frame(realtime).y();

    // Tools > Translation Editor: it opens centred, over the navigation
    // settings, and a click there reaches it.
    Tool("xdotool", {"windowactivate", "--sync", main.id});
    Keys({"alt"});
    Keys({"Right", "Right", "Down", "Down", "Down", "Down", "Return"});
    const XWindow editor = WaitForWindow(run, "Translation Editor");
    ASSERT_TRUE(editor.valid());
    const QRect corner = editor.client.adjusted(0, 60, 0, -60) & Frame(navset);
    ASSERT_FALSE(corner.isEmpty()) << "the editor does not reach the navigation settings";
    const QPoint at = corner.center();
    EXPECT_EQ(WindowAt(at), Outermost(editor)) << "the editor is " << editor.id.toStdString();
    Click(at);
    EXPECT_TRUE(run.WaitFor([&] { return ActiveWindow() == Decimal(editor); }));

    run.Stop();
    const QRect stored_realtime = StoredPlacement(run.SettingsFile(), "fRealtime");
    EXPECT_GT(stored_realtime.top(), bars.bottom());
  }
}

// Under each window manager named, with the helpers of a desktop.
class WindowsUnderWindowManager : public FirstStartOnADesktop, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    windowManager = GetParam();
    FirstStartOnADesktop::SetUp();
  }
  // Closes the window of that title as its title bar's close button does
  // (the window manager asks the program to close it); true once it is
  // gone. The request is sent again while the window stays: on a busy
  // machine one sent right after the window was mapped may find Qt not yet
  // taking it.
  bool CloseByWindowManager(ProgramRunner& run, const char* title) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      const XWindow w = Window(title);
      if (!w.valid()) return true;
      SendDeleteWindow(w);
      if (run.WaitFor([&] { return !Window(title).valid(); }, 2000)) return true;
    }
    return false;
  }
  void SendDeleteWindow(const XWindow& w) {
    xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
    if (!xcb_connection_has_error(c)) {
      auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(r);
        return a;
      };
      xcb_client_message_event_t e{};
      e.response_type = XCB_CLIENT_MESSAGE;
      e.format = 32;
      e.window = w.id.toUInt(nullptr, 16);
      e.type = atom("WM_PROTOCOLS");
      e.data.data32[0] = atom("WM_DELETE_WINDOW");
      e.data.data32[1] = XCB_CURRENT_TIME;
      xcb_send_event(c, 0, e.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
      // A round trip before the connection goes: a busy X server that finds
      // a connection closed may drop the requests it had not taken yet.
      std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    xcb_disconnect(c);
  }
  // A command of the main window's Window menu, from the keyboard: the
  // item so many rows down.
  void WindowMenu(const XWindow& main, int row) {
    Tool("xdotool", {"windowactivate", "--sync", main.id});
    Keys({"alt"});
    QStringList keys{"Right", "Right", "Right", "Right"};
    for (int i = 0; i < row; ++i) keys << "Down";
    Keys(keys << "Return");
  }
  // For a failure's message: the named windows on the screen, with their
  // places, and what the program said.
  QString Screen(ProgramRunner& run) {
    QString out = "\nwindows:\n";
    for (const QString& l : Output("xwininfo", {"-display", display, "-root", "-tree"}).split('\n'))
      if (l.contains("\"") && !l.contains("has no name")) out += l + "\n";
    return out + "the program said:\n" + run.Output();
  }
  // Every window whose place the program keeps comes back where it was
  // closed (below).
  void WindowsComeBack();
  static bool Near(const QRect& a, const QRect& b) {
    return std::abs(a.left() - b.left()) <= 2 && std::abs(a.top() - b.top()) <= 2;
  }
};
INSTANTIATE_TEST_SUITE_P(Frames, WindowsUnderWindowManager, ::testing::Values("openbox", "icewm"));

// Every window whose place the program keeps comes back where it stood when
// it was closed, four closings in a row and after a restart: a window
// manager's frame is counted once, never added again at each showing. A
// command that shows a window open behind others brings it to the front
// with the keyboard.
void WindowsUnderWindowManager::WindowsComeBack() {
  ProgramRunner run;
  StartWindowManager(run);
  run.WriteSettings(
      "[ECHOSOUNDER_OFFSETS]\nOffset A=0.5\nOffset B=2.0\nOffset C=1.5\nSV=1500\nTide Height=1\n");
  ASSERT_TRUE(run.Start(OnDisplay()));
  const XWindow main = WaitForWindow(run, "Quarix Depthmark");
  ASSERT_TRUE(main.valid()) << run.Output().toStdString();

  // A window, how it is opened (-1: the device settings' F10; otherwise the
  // row in the Window menu) and where its frame stands.
  struct Opened {
    const char* title;
    int row;
    QRect frame;
  };
  std::vector<Opened> windows{{"Navigation Settings", 1, {}}, {"Offsets Essential", 4, {}},
                              {"Realtime Data", 2, {}}, {"Settings", -1, {}}};
  // A key pressed while the program is busy may be lost: the command is
  // given again while the window does not come.
  auto open = [&](const Opened& w) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      const XWindow m = Window("Quarix Depthmark");
      if (w.row < 0) {
        Tool("xdotool", {"windowactivate", "--sync", m.id});
        Keys({"F10"});
      } else {
        WindowMenu(m, w.row);
      }
      if (run.WaitFor([&] { return Window(w.title).valid(); }, 5000)) break;
    }
    return WaitForWindow(run, w.title);
  };
  // The place each window takes (the ones shown at the start, once put at
  // their place): a frame that stays the same for a moment.
  for (Opened& w : windows) {
    XWindow x = Window(w.title);
    if (!x.valid()) x = open(w);
    ASSERT_TRUE(x.valid()) << w.title;
    QRect last;
    run.WaitFor([&] {
      const QRect now = Frame(Window(w.title));
      const bool same = now == last;
      last = now;
      return same;
    });
    w.frame = last;
  }

  for (int round = 1; round <= 4; ++round) {
    SCOPED_TRACE("closing " + std::to_string(round));
    for (const Opened& w : windows)
      ASSERT_TRUE(CloseByWindowManager(run, w.title)) << w.title << " was not closed" << Screen(run).toStdString();
    for (const Opened& w : windows) {
      ASSERT_TRUE(open(w).valid()) << w.title << " was not opened again";
      EXPECT_TRUE(run.WaitFor([&] { return Near(Frame(Window(w.title)), w.frame); }, 5000))
          << w.title << " at " << Frame(Window(w.title)).x() << "," << Frame(Window(w.title)).y() << " in place of "
          << w.frame.x() << "," << w.frame.y() << Screen(run).toStdString();
    }
  }

  // Window > Offsets... while the dialog is open behind the main window: the
  // dialog comes to the front with the keyboard.
  Tool("xdotool", {"windowactivate", "--sync", main.id});
  const XWindow offsets = Window("Offsets Essential");
  WindowMenu(main, 4);
  EXPECT_TRUE(run.WaitFor([&] { return ActiveWindow() == Decimal(offsets); }))
      << "active: " << ActiveWindow().toStdString() << ", the offsets: " << Decimal(offsets).toStdString();

  // After a restart the windows the program stores stand where they were.
  const QRect mainFrame = Frame(Window("Quarix Depthmark"));
  run.Stop();
  windows.pop_back();  // the device settings' place is not stored
  ASSERT_TRUE(run.Start(OnDisplay()));
  const XWindow again = WaitForWindow(run, "Quarix Depthmark");
  ASSERT_TRUE(again.valid());
  EXPECT_TRUE(run.WaitFor([&] { return Near(Frame(Window("Quarix Depthmark")), mainFrame); }))
      << "the main window at " << Frame(Window("Quarix Depthmark")).y() << " in place of " << mainFrame.y();
  for (const Opened& w : windows) {
    if (!Window(w.title).valid()) {
      ASSERT_TRUE(open(w).valid()) << w.title;
    }
    EXPECT_TRUE(run.WaitFor([&] { return Near(Frame(Window(w.title)), w.frame); }, 5000))
        << w.title << " at " << Frame(Window(w.title)).x() << "," << Frame(Window(w.title)).y()
        << " after the restart, in place of " << w.frame.x() << "," << w.frame.y();
  }
}

TEST_P(WindowsUnderWindowManager, WindowsComeBackWhereTheyWereClosed) { WindowsComeBack(); }

// The same under fluxbox, which builds its frames in a way of its own.
class PlacesUnderWindowManager : public WindowsUnderWindowManager {};
INSTANTIATE_TEST_SUITE_P(Frames, PlacesUnderWindowManager, ::testing::Values("fluxbox"));
TEST_P(PlacesUnderWindowManager, WindowsComeBackWhereTheyWereClosed) { WindowsComeBack(); }

// A survey started, stopped and started again with Space on the Realtime
// button and events marked with F12, from the keyboard alone, while the
// program shows its reports (the receiver's port that does not open, the
// echo sounder gone silent) and the echogram: every mark is taken and every
// start and stop done. F12 held down marks once.
TEST_P(WindowsUnderWindowManager, ReportsAndTheEchogramLeaveTheKeyboardToTheSurveyor) {
  ProgramRunner run;
  StartWindowManager(run);
  PtyPair sounder;
  ASSERT_TRUE(sounder.Ok());
  const auto port = [](const char* section, const char* name) {
    return std::string("[") + section + "]\nPort No=" + name +
           "\nBaud Rate=9600\nData Width=8\nStop Bits=1\nParity=None\nPriority=Normal\nDelay=10\n"
           "NMEA LOG=True\nLog Time=False\nEnable DTR=False\nEnable RTS=False\n";
  };
  // The receiver's COM5 is mapped to no device: its port does not open.
  run.WriteSettings("[SERIAL_PORT_MAP]\nCOM6=" + sounder.DevicePath() + "\n" +
                    port("GPS1 COMUNICATION SETTINGS", "COM5") + port("SENSOR COMUNICATION SETTINGS", "COM6") +
                    "Sensor Enabled=1\ncSBESMessage=NMEA DPT\neSBESFormat=%*6s,%lf\n"
                    "[ECHOSOUNDER_OFFSETS]\nOffset A=0.50\nOffset B=2.00\nOffset C=1.50\nSV=1480\n"
                    "Tide Height=1.00\nSurveyor=Ann\nSurveyBoat=Boat\nSurveyLocation=Bay\n");
  ASSERT_TRUE(run.Start(OnDisplay()));
  const XWindow main = WaitForWindow(run, "Quarix Depthmark");
  const XWindow dialog = WaitForWindow(run, "Offsets Essential");
  ASSERT_TRUE(main.valid() && dialog.valid()) << run.Output().toStdString();
  const QString today = QDate::currentDate().toString("yyyy-MM-dd");
  const QString eventsLog = QString::fromStdString(run.Home()) + "QVT/" + today + "/LOG/" + today + " Events.log";
  const auto events = [&] {
    QFile f(eventsLog);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  };
  const auto marks = [&] { return static_cast<int>(events().count("Event No:")); };

  // The offsets dialog has the keyboard at the start; Escape cancels it.
  ASSERT_TRUE(run.WaitFor([&] { return ActiveWindow() == Decimal(dialog); }));
  Keys({"Escape"});
  ASSERT_TRUE(run.WaitFor([&] { return !Window("Offsets Essential").valid(); })) << "Escape left the offsets open";

  // Realtime, nine Tabs from the first tool of the drawing tool bar, which
  // has the keyboard in the main window.
  Tool("xdotool", {"windowactivate", "--sync", main.id});
  Keys({"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "space"});
  ASSERT_TRUE(run.WaitFor([&] { return events().count("Realtime STARTED") == 1; })) << events().toStdString();
  ASSERT_TRUE(run.WaitFor([&] { return Window("Message Window").valid(); })) << "the start's report was not shown";
  // The first depth shows the echogram.
  ASSERT_TRUE(sounder.Send("$SDDPT,12.34,0.5*56\r\n"));
  EXPECT_TRUE(run.WaitFor([&] { return Window("Acoustic").valid(); })) << "no echogram";

  // Marks while the report and the echogram are on top.
  Tool("xdotool", {"key", "--delay", "150", "F12", "F12", "F12", "F12", "F12", "F12", "F12", "F12", "F12", "F12"});
  EXPECT_TRUE(run.WaitFor([&] { return marks() == 10; }, 5000)) << marks() << " of 10 marks taken";
  EXPECT_NE(ActiveWindow().toStdString(), Decimal(Window("Message Window")).toStdString()) << "the report took the keyboard";

  // The echo sounder falls silent: its report comes 5 s after its last
  // depth, while the surveyor marks on.
  for (int i = 0; i < 16; ++i) {
    Keys({"F12"});
    QThread::msleep(400);
  }
  EXPECT_TRUE(events().contains("Sensor TimeOut.")) << events().toStdString();
  EXPECT_TRUE(run.WaitFor([&] { return marks() == 26; }, 5000)) << marks() << " of 26 marks taken";

  // Stop and start again with Space: the button still has the keyboard.
  Keys({"space"});
  EXPECT_TRUE(run.WaitFor([&] { return events().count("Realtime STOPPED") == 1; })) << "the stop was not done";
  Keys({"space"});
  EXPECT_TRUE(run.WaitFor([&] { return events().count("Realtime STARTED") == 2; })) << "the start was not done";
  ASSERT_TRUE(run.WaitFor([&] { return Window("Message Window").valid(); }));
  Keys({"F12", "F12", "F12"});
  EXPECT_TRUE(run.WaitFor([&] { return marks() == 29; }, 5000)) << marks() << " of 29 marks taken";

  // F12 held down for 1.5 s (the server repeats it): one mark.
  Tool("xdotool", {"keydown", "F12"});
  QThread::msleep(1500);
  Tool("xdotool", {"keyup", "F12"});
  run.WaitFor([] { return false; }, 1000);
  EXPECT_EQ(marks(), 30);
}

// The latency tolerance typed from the keyboard alone: a refused text is
// never stored, not even the number it begins with, and after the refusal
// the keyboard is back in the edit; Tab leaves the edit, Escape closes the
// window.
TEST_P(WindowsUnderWindowManager, ARefusedLatencyToleranceIsNotStoredAndTheKeyboardComesBack) {
  ProgramRunner run;
  StartWindowManager(run);
  run.WriteSettings("[LATENCY]\neLatencyTol=300\n");
  ASSERT_TRUE(run.Start(OnDisplay()));
  const XWindow main = WaitForWindow(run, "Quarix Depthmark");
  ASSERT_TRUE(main.valid()) << run.Output().toStdString();
  const auto stored = [&] {
    QFile f(QString::fromStdString(run.SettingsFile()));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    const auto m = QRegularExpression("eLatencyTol=([^\r\n]*)").match(QString::fromUtf8(f.readAll()));
    return m.hasMatch() ? m.captured(1) : QString();
  };

  // Tools > Latency Watch/Set; the tolerance is its one field.
  XWindow latency;
  for (int attempt = 0; attempt < 3 && !latency.valid(); ++attempt) {
    Tool("xdotool", {"windowactivate", "--sync", Window("Quarix Depthmark").id});
    Keys({"alt"});
    Keys({"Right", "Right", "Down", "Down", "Down", "Return"});
    run.WaitFor([&] { return (latency = Window("Latency")).valid(); }, 5000);
  }
  ASSERT_TRUE(latency.valid());
  ASSERT_TRUE(run.WaitFor([&] { return ActiveWindow() == Decimal(Window("Latency")); }));
  Keys({"ctrl+a", "5", "O", "O", "Return"});
  // The refusal's message, answered with Return.
  XWindow message;
  ASSERT_TRUE(run.WaitFor([&] {
    message = Window("Quarix DM");
    return message.valid() && ActiveWindow() == Decimal(message);
  })) << "no refusal";
  EXPECT_EQ(stored().toStdString(), "300") << "a part of the refused text was stored";
  Keys({"Return"});
  ASSERT_TRUE(run.WaitFor([&] { return !Window("Quarix DM").valid(); }));
  // The keyboard is back in the edit: what is typed now replaces the text.
  EXPECT_TRUE(run.WaitFor([&] { return ActiveWindow() == Decimal(Window("Latency")); }))
      << "active: " << ActiveWindow().toStdString();
  Keys({"ctrl+a", "2", "5", "0", "Tab"});
  EXPECT_TRUE(run.WaitFor([&] { return stored() == "250"; })) << stored().toStdString();
  // Tab left the edit for the main window.
  EXPECT_TRUE(run.WaitFor([&] { return ActiveWindow() == Decimal(main); })) << "active: " << ActiveWindow().toStdString();
  // Escape closes the window.
  Tool("xdotool", {"windowactivate", "--sync", Window("Latency").id});
  Keys({"Escape"});
  EXPECT_TRUE(run.WaitFor([&] { return !Window("Latency").valid(); })) << "Escape left the latency window open";
}

}  // namespace
