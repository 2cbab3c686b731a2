#pragma once
// Stacking of the program's windows: several of them stay on top of the main
// window for the whole run, so a window the user opens (a dialog, an editor, a
// message) must not open under one of them.
class QWidget;

// From now on every window shown other than the main window and its pop-ups
// stands above the main window, among the windows that stay on top; being
// shown last, it opens above them.
void KeepWindowsAboveMainWindow(QWidget* mainWindow);

// Shows a window the user asked for, brought to the front with the keyboard:
// a window already open behind others comes forward as well, and one that
// stands partly off the screen (a screen that shrank) comes wholly onto it.
void ShowInFront(QWidget* window);

// Shows a window the program shows by itself (a report, the echogram, a
// window coming back with the tool bars): the keyboard stays where the
// surveyor is, in whatever window has it. Shown already, it is left as it is.
void ShowWithoutFocus(QWidget* window);

// A window that only shows things (reports, the echogram, the battery): it
// never takes the keyboard, neither when shown nor when clicked, so the
// surveyor's keys go on reaching the window they were typed in.
void NeverTakesKeyboard(QWidget* window);
