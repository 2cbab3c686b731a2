#include "app/keys.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>

namespace {

// A widget that takes the key as text (a blank, a line break) or edits
// text with it (Delete).
bool TakesText(const QObject* o) {
  if (qobject_cast<const QLineEdit*>(o) || qobject_cast<const QAbstractSpinBox*>(o)) return true;
  if (const auto* c = qobject_cast<const QComboBox*>(o)) return c->isEditable();
  if (const auto* t = qobject_cast<const QPlainTextEdit*>(o)) return !t->isReadOnly();
  if (const auto* t = qobject_cast<const QTextEdit*>(o)) return !t->isReadOnly();
  return false;
}

bool TakesLines(const QObject* o) {
  if (const auto* t = qobject_cast<const QPlainTextEdit*>(o)) return !t->isReadOnly();
  if (const auto* t = qobject_cast<const QTextEdit*>(o)) return !t->isReadOnly();
  return false;
}

class RepeatGuard : public QObject {
 public:
  static constexpr const char* kName = "keyRepeatGuard";
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    const auto type = e->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
      return QObject::eventFilter(watched, e);
    const auto* k = static_cast<QKeyEvent*>(e);
    // The X server repeats a held key as a release and a press at the same
    // moment; Qt marks them as repeats only when it finds the press already
    // arrived as it reads the release, which a busy moment defeats. A press
    // that comes at the very moment of the release of its key is a repeat
    // whatever the mark says.
    if (type == QEvent::KeyRelease) {
      if (!k->isAutoRepeat() && k->timestamp() != 0) released_ = {k->key(), k->timestamp()};
      return QObject::eventFilter(watched, e);
    }
    const bool repeat = k->timestamp() != 0 && k->key() == released_.key && k->timestamp() == released_.at;
    // A shortcut is looked for before the key is delivered: the repeat is
    // claimed as a key for the widget (no shortcut runs), then dropped.
    if (RepeatThatWouldActAgain(watched, k, repeat)) {
      e->accept();
      return true;
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  struct {
    int key = 0;
    quint64 at = 0;
  } released_;
};

class EscapeCloser : public QObject {
 public:
  static constexpr const char* kName = "escapeCloser";
  EscapeCloser(QWidget* window, QAbstractButton* cancel) : QObject(window), window_(window), cancel_(cancel) {
    setObjectName(kName);
    window->installEventFilter(this);
  }

 protected:
  // The key reaches the window itself once the widget with the focus has
  // left it (an edit, a button); a widget that uses Escape (an open list,
  // a cell being edited) keeps it.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == window_ && e->type() == QEvent::KeyPress) {
      const auto* k = static_cast<QKeyEvent*>(e);
      if (k->key() == Qt::Key_Escape && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (cancel_ && cancel_->isVisible() && cancel_->isEnabled()) cancel_->click();
        else window_->close();
        return true;
      }
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  QPointer<QWidget> window_;
  QPointer<QAbstractButton> cancel_;
};

}  // namespace

bool RepeatThatWouldActAgain(const QObject* receiver, const QKeyEvent* key, bool repeat) {
  if (!key->isAutoRepeat() && !repeat) return false;
  // The key goes to the widget with the focus first.
  const QObject* to = QApplication::focusWidget() ? QApplication::focusWidget() : receiver;
  const int k = key->key();
  if (k >= Qt::Key_F1 && k <= Qt::Key_F35) return true;
  switch (k) {
    case Qt::Key_Escape:
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return !TakesLines(to);
    case Qt::Key_Space:
    case Qt::Key_Select:
    case Qt::Key_Delete:
      return !TakesText(to);
    default:
      return false;
  }
}

void ActOncePerKeyPress() {
  static QPointer<RepeatGuard> guard;
  if (!guard) {
    guard = new RepeatGuard(qApp);
    guard->setObjectName(RepeatGuard::kName);
  }
  qApp->removeEventFilter(guard);
  qApp->installEventFilter(guard);
}

void CloseOnEscape(QWidget* window, QAbstractButton* cancel) {
  if (!window) return;
  delete window->findChild<QObject*>(EscapeCloser::kName, Qt::FindDirectChildrenOnly);
  new EscapeCloser(window, cancel);
}
