// The surveyor's keys at the helm: they reach the window the surveyor works
// in whatever window the program shows meanwhile, a key held down acts once,
// Escape closes every window as its Cancel or Close does, every window comes
// back onto a screen that shrank, and the latency tolerance is stored only
// once accepted. Keys go through Qt's window-system entry, as a keyboard's
// do (shortcuts, auto-repeat and delivery to the widget with the keyboard).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/keys.h"
#include "app/placement.h"
#include "app/stacking.h"
#include "app/settingsfile.h"
#include "canvas/QuarixCanvas.h"
#include "platform/prompts.h"
#include "tests/runtime/formsfixture.h"
#include "ui/UTranslationEditor.h"

namespace {

// One key event from the keyboard to a window: to the widget in it that has
// the keyboard (shortcuts first, as Qt looks for them). Which window has the
// keyboard is the window manager's to say: Qt's offscreen platform gives it
// to every window shown, whatever the window asks for, so the tests here
// say it (the real window managers are tried in the end-to-end test).
QWidget* keyboardIn = nullptr;
void KeyEvent(QEvent::Type type, int key, bool repeat = false) {
  ASSERT_NE(keyboardIn, nullptr);
  QWidget* to = keyboardIn->focusWidget() ? keyboardIn->focusWidget() : keyboardIn;
  const QString text = key == Qt::Key_Space ? QString(" ") : QString();
  QTest::simulateEvent(to, type == QEvent::KeyPress, key, Qt::NoModifier, text, repeat);
}
void Press(int key) {
  KeyEvent(QEvent::KeyPress, key);
  KeyEvent(QEvent::KeyRelease, key);
}
// A key held down for that long: the press, the keyboard's repeats every
// 40 ms after half a second (each a release and a press marked as repeats,
// as X sends them), the release.
void Hold(int key, int ms) {
  KeyEvent(QEvent::KeyPress, key);
  for (int t = 500; t < ms; t += 40) {
    KeyEvent(QEvent::KeyRelease, key, true);
    KeyEvent(QEvent::KeyPress, key, true);
  }
  KeyEvent(QEvent::KeyRelease, key);
}

int EventNumber() { return IniFile().ReadInteger("EVENTS", "Event Number", 0); }

class SurveyorKeys : public FormsTest {
 protected:
  void SetUp() override {
    prompts::CurrentScript() = {};
    Start();
    FGPS->Port->setCurrentText("COM201");  // a receiver's port that does not open: reported at the start
    FGPS->SensorEnabled->setChecked(false);
    Activate(FNav);
  }
  void TearDown() override {
    SetScreenAreas({});
    FormsTest::TearDown();
  }
  // The window the surveyor asked for has the keyboard.
  static void Activate(QWidget* w) {
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w)) << w->objectName().toStdString();
    keyboardIn = w;
  }
};

// Reports come while the surveyor marks events and starts and stops the
// survey from the keyboard: every mark is taken, every start and stop done.
// The windows the program shows by itself ask not to be given the keyboard,
// neither when shown nor when clicked; the menu's keys work also in a window
// of the program the surveyor gave the keyboard to.
TEST_F(SurveyorKeys, ReportsShownMeanwhileTakeNoKeyOfTheSurveyor) {
  FNav->Realtime->setFocus();
  ASSERT_EQ(FNav->focusWidget(), FNav->Realtime);

  Press(Qt::Key_Space);  // Start: the receiver's port does not open, which is reported
  EXPECT_EQ(RealtimeActive, 1);
  EXPECT_TRUE(FMsg->isVisible());
  for (const char* report : {"GPS Timeout!", "GPS is idle!", "Sensor TimeOut."}) {
    SCOPED_TRACE(report);
    FNav->SurveyReport(report);
    ShowWithoutFocus(fWaterfal);  // as the first depth shows it
    const int before = EventNumber();
    for (int i = 0; i < 3; ++i) Press(Qt::Key_F12);
    EXPECT_EQ(EventNumber(), before + 3);
  }
  for (QWidget* w : std::initializer_list<QWidget*>{FMsg, fWaterfal, fJoystick}) {
    SCOPED_TRACE(w->objectName().toStdString());
    EXPECT_TRUE(w->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(w->testAttribute(Qt::WA_ShowWithoutActivating));
    for (const QWidget* part : w->findChildren<QWidget*>()) EXPECT_EQ(part->focusPolicy(), Qt::NoFocus);
  }
  EXPECT_EQ(FNav->focusWidget(), FNav->Realtime);
  Press(Qt::Key_Space);  // Stop
  EXPECT_EQ(RealtimeActive, 0);
  Press(Qt::Key_Space);  // Start again, reported again
  EXPECT_EQ(RealtimeActive, 1);

  // Back from the map alone (Escape), the realtime window and the navigation
  // settings come back without asking for the keyboard.
  fRealtime->btHide->click();
  ASSERT_FALSE(fRealtime->isVisible());
  Press(Qt::Key_Escape);
  EXPECT_TRUE(fRealtime->isVisible());
  EXPECT_TRUE(Navset->isVisible());
  EXPECT_TRUE(fRealtime->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_TRUE(Navset->testAttribute(Qt::WA_ShowWithoutActivating));
  Press(Qt::Key_F12);
  EXPECT_EQ(EventNumber(), 10);
  // Asked for by its command, a window takes the keyboard again.
  FNav->mRealtimeWindow1Click();
  EXPECT_FALSE(fRealtime->testAttribute(Qt::WA_ShowWithoutActivating));

  // With a window of the program on top that has the keyboard, the menu's
  // keys still work.
  FNav->NavigationSettings1Click();
  Activate(Navset);
  Press(Qt::Key_F12);
  EXPECT_EQ(EventNumber(), 11);
}

// A key held down acts once: one mark, one toggle, one start.
TEST_F(SurveyorKeys, AKeyHeldDownActsOnce) {
  Hold(Qt::Key_F12, 1500);
  EXPECT_EQ(EventNumber(), 1);
  EXPECT_EQ(EventsLog().find("Event No:2"), std::string::npos);

  // F2 held moves the depth and speed box on as one press does.
  const int mode = FNav->fcad->DepthSpeedDisplayMode;
  Press(Qt::Key_F2);
  const int once = FNav->fcad->DepthSpeedDisplayMode;
  ASSERT_NE(once, mode);
  FNav->fcad->DepthSpeedDisplayMode = mode;
  Hold(Qt::Key_F2, 1500);
  EXPECT_EQ(FNav->fcad->DepthSpeedDisplayMode, once);
  // Repeats Qt did not mark as such (read at a busy moment): a release and
  // a press of the key at the same moment of the server's clock.
  FNav->fcad->DepthSpeedDisplayMode = mode;
  QWidget* to = FNav->focusWidget() ? FNav->focusWidget() : FNav;
  for (quint64 at = 1000; at < 1600; at += 40) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    press.setTimestamp(at);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F2, Qt::NoModifier);
    release.setTimestamp(at + 40);
    QApplication::sendEvent(to, &release);
  }
  EXPECT_EQ(FNav->fcad->DepthSpeedDisplayMode, once);

  Activate(FNav);
  FNav->Realtime->setFocus();
  Hold(Qt::Key_Space, 1500);
  EXPECT_EQ(RealtimeActive, 1);
  Hold(Qt::Key_Space, 1500);
  EXPECT_EQ(RealtimeActive, 0);
}

// Which repeats are dropped: the keys that act, never the typing.
TEST(KeyRepeats, DroppedForKeysThatActKeptForTyping) {
  QLineEdit line;
  QPlainTextEdit text;
  QPushButton button;
  QComboBox list;
  struct Case {
    QObject* to;
    int key;
    bool dropped;
  } cases[] = {{&button, Qt::Key_F12, true},   {&line, Qt::Key_F12, true},      {&button, Qt::Key_Space, true},
               {&line, Qt::Key_Space, false},  {&text, Qt::Key_Space, false},   {&button, Qt::Key_Return, true},
               {&line, Qt::Key_Return, true},  {&text, Qt::Key_Return, false},  {&list, Qt::Key_Delete, true},
               {&line, Qt::Key_Delete, false}, {&button, Qt::Key_Escape, true}, {&line, Qt::Key_A, false},
               {&list, Qt::Key_Down, false},   {&line, Qt::Key_Backspace, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to->metaObject()->className() + std::string(" ") + QKeySequence(c.key).toString().toStdString());
    const QKeyEvent repeat(QEvent::KeyPress, c.key, Qt::NoModifier, QString(), true);
    const QKeyEvent first(QEvent::KeyPress, c.key, Qt::NoModifier, QString(), false);
    EXPECT_EQ(RepeatThatWouldActAgain(c.to, &repeat), c.dropped);
    EXPECT_FALSE(RepeatThatWouldActAgain(c.to, &first));
  }
}

// Escape closes every window the surveyor types in, as its Cancel or Close
// does, whatever field has the keyboard.
TEST_F(SurveyorKeys, EscapeClosesEveryWindow) {
  FNav->TranslationEditor1Click();
  struct Opened {
    QWidget* window;
    std::function<void()> open;
  } windows[] = {
      {Navset, [] { FNav->NavigationSettings1Click(); }},  {FShape, [] { FNav->VesselShape1Click(); }},
      {FGPS, [] { FNav->Parameters1Click(); }},            {fRealtime, [] { FNav->mRealtimeWindow1Click(); }},
      {Offsets, [] { FNav->OffsetsandValues1Click(); }},   {formAbout, [] { formAbout->show(); }},
      {fSVP, [] { FNav->SoundVelocityProfile1Click(); }},  {fRunline1, [] { FNav->tbRunlineClick(); }},
      {fLatency, [] { FNav->LatencyWatchSet1Click(); }},   {fTheme, [] { FNav->themeSelection1Click(); }},
      {fSVPGraph, [] { fSVPGraph->show(); }},              {frmNTRIPSettings, [] { FNav->QuarixNTRIPClient1Click(); }},
      {fRTCMParsing, [] { fRTCMParsing->show(); }},        {fTranslationEditor, [] { FNav->TranslationEditor1Click(); }},
  };
  for (const Opened& w : windows) {
    SCOPED_TRACE(w.window->objectName().toStdString());
    w.open();
    Activate(w.window);
    // The keyboard in the window's first field, as Tab finds it.
    if (!w.window->focusWidget())
      for (QWidget* field : w.window->findChildren<QWidget*>())
        if ((field->focusPolicy() & Qt::TabFocus) && field->isVisible() && field->isEnabled()) {
          field->setFocus();
          break;
        }
    Press(Qt::Key_Escape);
    EXPECT_FALSE(w.window->isVisible());
    prompts::CurrentScript().shown.clear();
  }
}

// A screen that shrinks from 1920x1080 to 1024x768 with windows near its far
// corner: the windows shown come back onto it at once, and a window's own
// command shows it wholly on the screen.
TEST_F(SurveyorKeys, WindowsComeBackOntoAScreenThatShrank) {
  SetScreenAreas({{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1050)}});
  struct Opened {
    QWidget* window;
    std::function<void()> open;
  } windows[] = {{Navset, [] { FNav->NavigationSettings1Click(); }},
                 {fRealtime, [] { FNav->mRealtimeWindow1Click(); }},
                 {fLatency, [] { FNav->LatencyWatchSet1Click(); }},
                 {FGPS, [] { FNav->Parameters1Click(); }},
                 {Offsets, [] { FNav->OffsetsandValues1Click(); }}};
  const QRect small(0, 0, 1024, 740);  // the part of 1024x768 the task bar leaves free
  const auto farCorner = [](QWidget* w) { w->move(1920 - w->width() - 30, 1050 - w->height() - 10); };
  for (const Opened& w : windows) {
    w.open();
    farCorner(w.window);
  }
  SetScreenAreas({{QRect(0, 0, 1024, 768), small}});
  for (const Opened& w : windows)
    EXPECT_TRUE(small.contains(w.window->frameGeometry()))
        << w.window->objectName().toStdString() << " at " << w.window->x() << "," << w.window->y();

  // Left off the screen (996,796 on 1024x768) while open: asked for again,
  // each comes wholly onto the screen.
  for (const Opened& w : windows) {
    SCOPED_TRACE(w.window->objectName().toStdString());
    w.window->move(996, 796);
    w.open();
    EXPECT_TRUE(small.contains(w.window->frameGeometry()))
        << "at " << w.window->x() << "," << w.window->y() << " size " << w.window->width() << "x"
        << w.window->height();
  }
  // A window wholly on the screen stays where it stands.
  fLatency->move(100, 120);
  FNav->LatencyWatchSet1Click();
  EXPECT_EQ(fLatency->pos(), QPoint(100, 120));
}

// The latency tolerance typed: stored when accepted (Return, or Tab, which
// leaves it for the main window), never a part of a text that is then
// refused; after a refusal the keyboard is back in the edit.
TEST_F(SurveyorKeys, TheLatencyToleranceIsStoredOnlyOnceAccepted) {
  IniFile().WriteString("LATENCY", "eLatencyTol", "300");
  struct Case {
    const char* typed;
    int leave;           // the key that leaves the edit
    const char* stored;  // after it
    bool refused;
  } cases[] = {{"5OO", Qt::Key_Return, "300", true}, {"7x", Qt::Key_Tab, "300", true},
               {"0,5", Qt::Key_Return, "0.5", false}, {"250", Qt::Key_Tab, "250", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string before = IniFile().ReadString("LATENCY", "eLatencyTol", "");
    FNav->LatencyWatchSet1Click();
    Activate(fLatency);
    fLatency->eLatencyTol->setFocus();
    fLatency->eLatencyTol->selectAll();
    for (const QChar ch : QString(c.typed)) {
      QTest::keyClicks(QApplication::focusWidget(), QString(ch));
      EXPECT_EQ(IniFile().ReadString("LATENCY", "eLatencyTol", ""), before) << "stored while typing";
    }
    ASSERT_EQ(fLatency->eLatencyTol->text(), c.typed);
    prompts::CurrentScript().shown.clear();
    Press(c.leave);
    EXPECT_EQ(IniFile().ReadString("LATENCY", "eLatencyTol", ""), c.stored);
    EXPECT_EQ(prompts::CurrentScript().shown.size(), c.refused ? 1u : 0u);
    if (c.refused) {
      EXPECT_EQ(QApplication::focusWidget(), fLatency->eLatencyTol);
      EXPECT_EQ(QApplication::activeWindow(), fLatency);
    } else if (c.leave == Qt::Key_Tab) {
      EXPECT_TRUE(QTest::qWaitForWindowActive(FNav)) << "Tab did not leave the tolerance";
    }
  }
  // The next start shows the last tolerance accepted.
  EXPECT_EQ(TfLatency().eLatencyTol->text(), "250");
}

}  // namespace
