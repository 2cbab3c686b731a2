#pragma once
// What the surveyor's keys do in every window of the program.
class QAbstractButton;
class QKeyEvent;
class QObject;
class QWidget;

// A key held down repeats; a key that starts, marks, toggles or closes
// something (a function key, Escape, Return or Enter, Space on a button,
// Delete outside a text) acts once per press, never once per repeat. Text
// keys in an edit, the arrows and the like keep repeating. repeat: the key
// is known to be a repeat though not marked as one.
bool RepeatThatWouldActAgain(const QObject* receiver, const QKeyEvent* key, bool repeat = false);

// From now on the repeats of such keys reach no window of the program.
// Called again, the guard is put back first in line, before event filters
// installed since.
void ActOncePerKeyPress();

// Escape in the window closes it as its Cancel or Close button does (the
// button pressed when given, the window closed as its close box does
// otherwise), when nothing in the window took the key for itself.
void CloseOnEscape(QWidget* window, QAbstractButton* cancel = nullptr);
