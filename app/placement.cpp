#include "app/placement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "app/settingsfile.h"
#include "platform/windowframe.h"

// Left, Top, Width and Height are the window's frame (title bar and borders
// included), on saving and on restoring alike, so that a window comes back
// exactly where it was. Qt sizes a top-level window by its client area and
// learns the frame's margins only once the window manager has framed the
// window: a placement restored before the margins are known is applied again
// as soon as they are.
// A frame is always put at its place through its client area (the frame's
// place plus the margins the window manager announces, or those it announced
// for the window before), never by asking Qt for a frame position: Qt turns
// that into the client area's place with margins of its own, which under
// some window managers (icewm) lack part of the title bar, so that every
// showing would move the window down by the difference.

namespace {

// The frame a window manager last announced for a window of the program.
QMargins lastToldMargins;
bool marginsTold = false;

// The frame's margins of a window; null while the window has no frame (not
// yet framed by the window manager, or no window manager at all). The window
// manager's own word comes first: Qt keeps what it learned when the window
// was framed, which for a window framed while already shown (the window
// manager started after the program) is nothing, or the margins of a frame
// still being built, smaller than the window itself.
QMargins FrameMargins(const QWidget* w) {
  QMargins told;
  if (platform::WindowFrameExtents(w->windowHandle(), told)) {
    if (!told.isNull()) {
      lastToldMargins = told;
      marginsTold = true;
    }
    return told;
  }
  // A window manager that announces its frames has not framed this window
  // yet: the margins Qt has (from a frame still being built, or its own
  // reckoning) may lack part of it.
  if (marginsTold) return {};
  const QRect f = w->frameGeometry();
  const QRect g = w->geometry();
  const QMargins m(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
  return m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0 ? QMargins() : m;
}

// The window's client area on the screen where the display server has it:
// Qt takes the place some window managers (icewm) tell in their own notices
// of a move, which may be off by part of the title bar until the next real
// move.
QRect ClientRect(const QWidget* w) {
  QPoint origin = w->geometry().topLeft();
  platform::WindowClientOrigin(w->windowHandle(), origin);
  return {origin, w->size()};
}

// The window's frame on the screen, title bar included.
QRect FrameOf(const QWidget* w) { return ClientRect(w).marginsAdded(FrameMargins(w)); }

// The frame a window manager announced for each window (kept in the
// window's properties: a window being shown again, or given a new native
// window, is not framed yet).
constexpr const char* kMarginsProperty = "placementFrameMargins";

// The margins the window has, or will have once it is framed: its frame as
// the window manager tells it now, or as it was told for this window before
// (the frame measured once); while a window manager runs that has framed
// none of this window yet, the frame it gave another window of the program,
// or a title bar as high as the style draws one; without a window manager,
// the frame Qt knows of (none on a bare X server).
QMargins ExpectedMargins(QWidget* w) {
  if (w->windowFlags() & (Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)) return {};
  QMargins told;
  if (platform::WindowFrameExtents(w->windowHandle(), told) && !told.isNull()) {
    w->setProperty(kMarginsProperty, QVariant::fromValue(told));
    lastToldMargins = told;
    marginsTold = true;
    return told;
  }
  if (const QVariant kept = w->property(kMarginsProperty); kept.isValid()) return kept.value<QMargins>();
  if (!platform::WindowManagerRunning()) return FrameMargins(w);
  if (marginsTold) return lastToldMargins;
  return {0, w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w), 0, 0};
}

// Puts the window's client area at that place on the screen, by the client
// area itself (the window manager keeps it there: static gravity).
void PlaceClient(QWidget* w, QPoint client) {
  const QSize size = w->size();
  if (w->geometry().topLeft() == client && w->testAttribute(Qt::WA_WState_Created))
    // Qt has it there already, the display server not: Qt asks for a
    // place only when it changes.
    w->setGeometry(QRect(client + QPoint(0, 1), size));
  w->setGeometry(QRect(client, size));
}

// The client size of a stored frame size; a dimension not stored (negative)
// keeps the window's current one.
QSize ClientSize(const QSize& frame, const QMargins& m, const QSize& current) {
  return {frame.width() < 0 ? current.width() : std::max(1, frame.width() - m.left() - m.right()),
          frame.height() < 0 ? current.height() : std::max(1, frame.height() - m.top() - m.bottom())};
}

// The window's place is being put right (PlaceFrame) until the frame stands
// there or the putting gives up: see PlacementTracker.
void PlacingDone(QWidget* window);

// Applies a restored frame rectangle again once the window manager has framed
// the window, and puts the frame where it was asked for: Qt places a window
// by the frame margins it knows, which for a window framed while the program
// was busy (a long reload at start) may be none, so that the title bar would
// end up above the screen. Looks a few times after each showing, then goes
// away.
class FrameSizeKeeper : public QObject {
 public:
  static constexpr const char* kName = "placementFrameSizeKeeper";
  FrameSizeKeeper(QWidget* window, QPoint at, QSize frame, bool withSize)
      : QObject(window), window_(window), at_(at), frame_(frame), withSize_(withSize) {
    setObjectName(kName);
    timer_.setInterval(25);
    connect(&timer_, &QTimer::timeout, this, [this] { Look(); });
    window->installEventFilter(this);
    if (window->isVisible()) timer_.start();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == window_ && e->type() == QEvent::Show) {
      looks_ = waits_ = 0;
      timer_.start();
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  static constexpr int kLooks = 80;   // about two seconds once framed
  static constexpr int kWaits = 400;  // about ten seconds for the frame (a busy start)
  static constexpr int kMoves = 3;    // a window manager that will not put it there is left alone
  static constexpr int kMoveWait = 8;  // looks before a move asked for is asked again
  static constexpr int kSettled = 8;   // looks the window stays at its place before it is left alone
  void Look() {
    // A window without a frame (no window manager): nothing to put right.
    if (!window_ || looks_ > kLooks || waits_ > kWaits || moves_ >= kMoves) {
      Done();
      return;
    }
    const QMargins m = FrameMargins(window_);
    if (!window_->isVisible() || window_->isMaximized() || m.isNull()) {
      ++waits_;
      return;
    }
    ++looks_;
    if (withSize_) {
      window_->resize(ClientSize(frame_, m, window_->size()));
      withSize_ = false;
    }
    // Done once the client area stands under the frame's place, where the
    // display server has it (Qt learns of the window manager's moves a
    // moment later). Otherwise moved there; a move asked for already is
    // waited for a moment, not asked again at once.
    const QPoint client = at_ + QPoint(m.left(), m.top());
    QPoint now = window_->geometry().topLeft();
    platform::WindowClientOrigin(window_->windowHandle(), now);
    if (now == client) {
      // There, and staying there for a moment.
      if (++settled_ >= kSettled) Done();
      return;
    }
    settled_ = 0;
    if (asked_ == client && ++waitsForMove_ < kMoveWait) return;
    PlaceClient(window_, client);
    asked_ = client;
    waitsForMove_ = 0;
    ++moves_;
  }
  // The putting is over (the frame stands at its place, or the window
  // manager keeps it elsewhere): the window's place is taken where it stands.
  void Done() {
    timer_.stop();
    if (window_) PlacingDone(window_);
    deleteLater();
  }

  QPointer<QWidget> window_;
  QPoint at_;
  QSize frame_;
  bool withSize_ = false;
  QTimer timer_;
  int looks_ = 0;
  int waits_ = 0;
  int moves_ = 0;
  QPoint asked_{std::numeric_limits<int>::min(), std::numeric_limits<int>::min()};
  int waitsForMove_ = 0;
  int settled_ = 0;
};

// Where the user left a window: its state and frame, taken whenever the
// window moves, is resized or changes state while it is shown and framed.
// A window being hidden passes through geometries that are nobody's choice
// (once the window manager has taken its frame away, its client area; while
// it is taken down, a window of 1 x 1): what is saved or kept after that is
// the place it was left at.
// So does a window being put at its place: a window manager may build a
// window's frame at the screen's corner and move it to its place afterwards
// (openbox does), and on a busy machine the program sees the window there,
// with its frame already told, in between; taken then, that corner became
// the place the window came back to at its next showing and after a
// restart. While the program puts a window at a place, its place is the one
// asked for; once the frame stands there (or the putting gives up), it is
// taken where it stands again.
class PlacementTracker : public QObject {
 public:
  static PlacementTracker* Of(QWidget* window) {
    auto* t = window->findChild<PlacementTracker*>(kName, Qt::FindDirectChildrenOnly);
    return t ? t : new PlacementTracker(window);
  }

  // The window's state (0 normal, 1 minimized, 2 maximized) and frame: as it
  // is now while it is shown and framed, otherwise as it was last left;
  // nothing for a window that was never shown, which stands nowhere the
  // user could have seen it.
  std::optional<std::pair<int, QRect>> Placement() {
    Take();
    if (taken_) return std::pair{state_, frame_};
    if (!shown_ && !window_->isVisible()) return std::nullopt;
    return std::pair{StateOf(window_), FrameOf(window_)};
  }
  bool EverShown() const { return shown_ || window_->isVisible(); }
  // The window is being put with its frame at that place.
  void Placing(const QRect& frame) {
    placing_ = true;
    asked_ = frame;
    Take();
  }
  void Placed() {
    placing_ = false;
    Take();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == window_)
      switch (e->type()) {
        case QEvent::Show:
          shown_ = true;
          Take();
          break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
        case QEvent::WindowActivate:
          Take();
          break;
        default:
          break;
      }
    return QObject::eventFilter(watched, e);
  }

 private:
  static constexpr const char* kName = "placementTracker";
  explicit PlacementTracker(QWidget* window) : QObject(window), window_(window) {
    setObjectName(kName);
    window->installEventFilter(this);
  }
  static int StateOf(const QWidget* w) { return w->isMaximized() ? 2 : w->isMinimized() ? 1 : 0; }
  // Shown and framed: the window stands where the user sees it. A minimized
  // window keeps the frame it had before, with its state.
  void Take() {
    if (!window_->isVisible()) return;
    if (window_->isMinimized()) {
      if (taken_) state_ = 1;
      return;
    }
    if (placing_ && !window_->isMaximized() && !window_->isFullScreen()) {
      state_ = 0;
      frame_ = asked_;
      taken_ = true;
      return;
    }
    const QMargins m = FrameMargins(window_);
    if (m.isNull()) return;
    state_ = StateOf(window_);
    frame_ = ClientRect(window_).marginsAdded(m);
    taken_ = true;
  }

  QWidget* window_;
  bool shown_ = false;
  bool taken_ = false;
  int state_ = 0;
  QRect frame_;
  bool placing_ = false;  // being put at asked_
  QRect asked_;
};

void PlacingDone(QWidget* window) { PlacementTracker::Of(window)->Placed(); }

// Runs an action on its window whenever the program hides it (a spontaneous
// hide is the window manager's minimizing, not a closing). A window has at
// most one watcher of each name.
class HideWatcher : public QObject {
 public:
  static void Attach(QWidget* window, const char* name, void (*action)(QWidget*)) {
    PlacementTracker::Of(window);
    if (!window->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) new HideWatcher(window, name, action);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Hide && !e->spontaneous() && watched == parent()) action_(static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, e);
  }

 private:
  HideWatcher(QWidget* window, const char* name, void (*action)(QWidget*)) : QObject(window), action_(action) {
    setObjectName(name);
    window->installEventFilter(this);
  }
  void (*action_)(QWidget*);
};

// The screens set in place of the system's (SetScreenAreas); none: the system's.
ScreenAreas setScreens;

ScreenAreas Screens() {
  if (!setScreens.empty()) return setScreens;
  ScreenAreas all;
  for (const QScreen* s : QGuiApplication::screens()) all.emplace_back(s->geometry(), s->availableGeometry());
  if (all.empty()) all.emplace_back(QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080));
  return all;
}

// The screen that holds the point, the primary screen when none does.
std::pair<QRect, QRect> ScreenAt(QPoint at) {
  const ScreenAreas all = Screens();
  for (const auto& s : all)
    if (s.first.contains(at)) return s;
  return all.front();
}

// The place for a frame of that size at `at` where the window can be seen
// and reached on that screen: a corner beyond the screen goes to its edge,
// so that the title bar is on it. With `whole`, a frame that fits within the
// part of the screen the task bar and the docks leave free is moved into
// it, so that the buttons at its foot are neither off the screen nor under
// the task bar.
QPoint OntoScreen(QPoint at, QSize frame, const std::pair<QRect, QRect>& screen, bool whole) {
  const QRect& all = screen.first;
  if (at.x() < all.left() || at.x() > all.right()) at.rx() = all.left();
  if (at.y() < all.top() || at.y() > all.bottom()) at.ry() = all.top();
  if (!whole) return at;
  const QRect& free = screen.second;
  if (frame.width() <= free.width())
    at.rx() = std::clamp(at.x(), free.left(), free.right() + 1 - frame.width());
  if (frame.height() <= free.height())
    at.ry() = std::clamp(at.y(), free.top(), free.bottom() + 1 - frame.height());
  return at;
}

// The same on the screen that holds its top-left corner (the primary screen
// when none does).
QPoint OnScreen(QPoint at, QSize frame, bool whole) { return OntoScreen(at, frame, ScreenAt(at), whole); }

// Puts the frame's top-left corner at `at` (brought onto the screen), now
// by the margins the frame will have, and again once the window manager has
// framed the window (with the stored frame size when asked).
void PlaceFrame(QWidget* window, QPoint at, QSize frame, bool withSize, bool whole = true) {
  // A window the window manager never frames has nothing to wait for.
  const bool framed = !(window->windowFlags() & (Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint));
  for (QObject* old : window->findChildren<QObject*>(FrameSizeKeeper::kName, Qt::FindDirectChildrenOnly)) delete old;
  const QMargins m = ExpectedMargins(window);
  const QSize size = withSize ? ClientSize(frame, m, window->size()) : window->size();
  at = OnScreen(at, size.grownBy(m), whole);
  if (framed) PlacementTracker::Of(window)->Placing(QRect(at, size.grownBy(m)));
  window->setGeometry(QRect(at + QPoint(m.left(), m.top()), size));
  if (framed) new FrameSizeKeeper(window, at, frame, withSize && FrameMargins(window).isNull());
  else PlacementTracker::Of(window)->Placed();
}

// A window shown again comes back where it stood when it was hidden: its
// frame is put there at every showing, by the same means as a restored
// placement.
class PlaceKeeper : public QObject {
 public:
  static constexpr const char* kName = "placementPlaceKeeper";
  static void Attach(QWidget* window) {
    PlacementTracker::Of(window);
    if (!window->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly)) new PlaceKeeper(window);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != parent() || e->spontaneous()) return QObject::eventFilter(watched, e);
    auto* w = static_cast<QWidget*>(watched);
    if (e->type() == QEvent::Hide) {
      const auto placement = PlacementTracker::Of(w)->Placement();
      left_ = placement && placement->first == 0 && !w->isFullScreen() ? std::optional(placement->second.topLeft())
                                                                        : std::nullopt;
    } else if (e->type() == QEvent::Show && left_ && !w->isMaximized() && !w->isFullScreen()) {
      PlaceFrame(w, *left_, {-1, -1}, false);
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  explicit PlaceKeeper(QWidget* window) : QObject(window) {
    setObjectName(kName);
    window->installEventFilter(this);
  }
  std::optional<QPoint> left_;
};

// A window's place while no placement is stored: the area and the corner of it.
class DefaultPlaceOf : public QObject {
 public:
  static constexpr const char* kName = "placementDefaultPlace";
  DefaultPlaceOf(QWidget* window, std::function<QRect()> area, Qt::Corner corner)
      : QObject(window), area(std::move(area)), corner(corner) {
    setObjectName(kName);
  }
  static DefaultPlaceOf* Of(const QWidget* window) {
    return window->findChild<DefaultPlaceOf*>(kName, Qt::FindDirectChildrenOnly);
  }
  std::function<QRect()> area;
  Qt::Corner corner;
  bool placed = false;  // the window was put at its default place while shown
  QPoint at;            // that place (its frame's top-left corner)
};

// The size of the window's frame, also while the window manager has not
// framed the window yet.
QSize ExpectedFrameSize(QWidget* w) { return w->size().grownBy(ExpectedMargins(w)); }

// Where the frame's top-left corner stands while no placement is stored: in
// the window's corner of its area, never above or left of the area; the
// screen's top-left corner when no area is set.
QPoint DefaultPlace(QWidget* w) {
  DefaultPlaceOf* place = DefaultPlaceOf::Of(w);
  const QRect area = place && place->area ? place->area() : QRect();
  if (!area.isValid()) return {std::numeric_limits<int>::min(), std::numeric_limits<int>::min()};
  const Qt::Corner corner = place->corner;
  const QSize frame = ExpectedFrameSize(w);
  const bool right = corner == Qt::TopRightCorner || corner == Qt::BottomRightCorner;
  const bool bottom = corner == Qt::BottomLeftCorner || corner == Qt::BottomRightCorner;
  const QPoint at(right ? std::max(area.left(), area.right() + 1 - frame.width()) : area.left(),
                  bottom ? std::max(area.top(), area.bottom() + 1 - frame.height()) : area.top());
  if (w->isVisible()) {
    place->placed = true;
    place->at = at;
  }
  return at;
}

// Puts a window that was never shown at its default place when it is first
// shown, then goes away. Its own showing may restore a stored placement
// after this.
class FirstPlacer : public QObject {
 public:
  static constexpr const char* kName = "placementFirstPlacer";
  explicit FirstPlacer(QWidget* window) : QObject(window) {
    setObjectName(kName);
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == parent() && e->type() == QEvent::Show && !e->spontaneous()) {
      auto* w = static_cast<QWidget*>(watched);
      w->removeEventFilter(this);
      deleteLater();
      if (!w->isMaximized() && !w->isFullScreen()) PlaceFrame(w, DefaultPlace(w), {-1, -1}, false, false);
    }
    return QObject::eventFilter(watched, e);
  }
};

}  // namespace

void KeepPlaceWhenHidden(QWidget* window) {
  if (window) PlaceKeeper::Attach(window);
}

namespace {
bool placementsHeld = false;
// Set on a window while its placement could not be read from the settings
// file: where it stands then is nobody's choice, and it is not stored over
// the placement the file holds.
constexpr const char* kUnreadProperty = "placementUnread";
}  // namespace

void HoldPlacements(bool hold) { placementsHeld = hold; }

void SaveFormPlacement(QWidget* window) {
  if (!window || placementsHeld || window->property(kUnreadProperty).toBool()) return;
  const auto placement = PlacementTracker::Of(window)->Placement();
  if (!placement) return;
  const auto& [state, g] = *placement;
  IniFile ini;
  const std::string section = window->objectName().toStdString();
  ini.WriteInteger(section, "WindowState", state);
  ini.WriteInteger(section, "Left", g.left());
  ini.WriteInteger(section, "Top", g.top());
  ini.WriteInteger(section, "Width", g.width());
  ini.WriteInteger(section, "Height", g.height());
}

void RestoreFormPlacement(QWidget* window, bool withSize) {
  if (!window) return;
  // Hidden, it remembers where it was left, so that showing it again puts it
  // there (not where the last closing of the program left it).
  HideWatcher::Attach(window, "placementHideSaver", SaveFormPlacement);
  IniFile ini;
  window->setProperty(kUnreadProperty, !ini.LoadFailure().empty());
  const std::string section = window->objectName().toStdString();
  if (ini.ReadInteger(section, "WindowState", 0) == 2) {
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
    return;
  }
  // A size that is not stored keeps the window's size.
  int width = -1, height = -1;
  if (withSize) {
    width = ini.ReadInteger(section, "Width", -1);
    height = ini.ReadInteger(section, "Height", -1);
    window->resize(ClientSize({width, height}, ExpectedMargins(window), window->size()));
  }
  // The default place (worked out from the map's place on the screen) only
  // where nothing usable is stored.
  constexpr int kNone = std::numeric_limits<int>::min();
  QPoint at(ini.ReadInteger(section, "Left", kNone), ini.ReadInteger(section, "Top", kNone));
  const bool stored = at.x() != kNone && at.y() != kNone;
  // A window shown at its default place stays at the place it was put at:
  // the default place, worked out again now, may differ by what was not
  // known when it was placed (the main window's frame), and where the window
  // stands may still be where the window manager first mapped it.
  const DefaultPlaceOf* place = DefaultPlaceOf::Of(window);
  if (!stored && window->isVisible() && place && place->placed) {
    if (at.x() == kNone) at.rx() = place->at.x();
    if (at.y() == kNone) at.ry() = place->at.y();
  }
  if (at.x() == kNone || at.y() == kNone) {
    const QPoint place = DefaultPlace(window);  // with the window's size as restored
    if (at.x() == kNone) at.rx() = place.x();
    if (at.y() == kNone) at.ry() = place.y();
  }
  PlaceFrame(window, at, {width, height}, withSize, stored);
}

void SetDefaultPlace(QWidget* window, std::function<QRect()> area, Qt::Corner corner) {
  if (!window) return;
  delete DefaultPlaceOf::Of(window);
  new DefaultPlaceOf(window, std::move(area), corner);
  if (!PlacementTracker::Of(window)->EverShown() &&
      !window->findChild<QObject*>(FirstPlacer::kName, Qt::FindDirectChildrenOnly))
    new FirstPlacer(window);
}

void BringOnScreen(QWidget* window) {
  if (!window || !window->isVisible() || window->isMinimized() || window->isMaximized() || window->isFullScreen())
    return;
  const QRect frame = FrameOf(window);
  // The screen that holds the most of it.
  const ScreenAreas all = Screens();
  std::pair<QRect, QRect> screen = all.front();
  qint64 most = 0;
  for (const auto& s : all) {
    const QRect common = s.first & frame;
    const qint64 area = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
    if (area > most) {
      most = area;
      screen = s;
    }
  }
  const QPoint at = OntoScreen(frame.topLeft(), frame.size(), screen, true);
  if (at != frame.topLeft()) PlaceFrame(window, at, {-1, -1}, false);
}

namespace {
void BringAllOnScreen() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isWindow() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip) BringOnScreen(w);
}

// Watches the screens: one that changes its size, a new one and one that
// goes away bring the windows back onto the screens.
class ScreenWatch : public QObject {
 public:
  static void Start() {
    static ScreenWatch* watch = nullptr;
    if (watch) return;
    watch = new ScreenWatch(qApp);
  }

 private:
  explicit ScreenWatch(QObject* parent) : QObject(parent) {
    // One pass for all the signals of one change, once it has gone through
    // (a screen taken away moves its windows to another first).
    pass_.setSingleShot(true);
    pass_.setInterval(0);
    connect(&pass_, &QTimer::timeout, this, [] { BringAllOnScreen(); });
    for (QScreen* s : QGuiApplication::screens()) Watch(s);
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* s) {
      Watch(s);
      Changed();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, [this] { Changed(); });
  }
  void Watch(QScreen* s) {
    connect(s, &QScreen::geometryChanged, this, [this] { Changed(); });
    connect(s, &QScreen::availableGeometryChanged, this, [this] { Changed(); });
  }
  void Changed() { pass_.start(); }
  QTimer pass_;
};
}  // namespace

void KeepWindowsOnScreens() { ScreenWatch::Start(); }

void SetScreenAreas(ScreenAreas screens) {
  setScreens = std::move(screens);
  BringAllOnScreen();
}
