#pragma once
// A window's placement (state and bounds) in the settings section named after
// the window's object name.
// What is saved is where the user left the window: a window being hidden
// passes through geometries that are nobody's choice, and those are never
// saved (nor kept by KeepPlaceWhenHidden); a window never shown has no
// placement to save, and the one stored stays.
#include <QtCore/qnamespace.h>

#include <functional>
#include <utility>
#include <vector>

class QRect;
class QWidget;

// A window whose placement could not be read (the settings file unreadable
// when it was restored) saves none until a restoring reads the file.
void SaveFormPlacement(QWidget* window);
// While held, SaveFormPlacement saves nothing and the stored placements stay.
void HoldPlacements(bool hold);
// A stored place whose corner lies beyond the screen goes to the screen's
// edge; one that would put the window's foot or right edge (its buttons) off
// the part of the screen the task bar leaves free brings the window back
// into it, where it fits. A window shown at its default place already stays
// where it stands while nothing is stored.
void RestoreFormPlacement(QWidget* window, bool withSize);

// Where the window's frame (title bar included) stands while the settings
// file holds no placement of it: in a corner of an area of the screen, both
// taken when the window is placed (the area as it stands then, the window
// with its size then). RestoreFormPlacement puts it there (at the screen's
// top-left corner when none is set), and so does the window's first showing,
// also for a window that never restores a placement; a placement restored at
// that showing still wins.
void SetDefaultPlace(QWidget* window, std::function<QRect()> area, Qt::Corner corner);

// A window shown again comes back where it was hidden, its frame put there
// as a restored placement is (by the frame the window manager announced, so
// that a frame is never counted twice). Without this a window the program
// never placed itself is placed anew by the window manager at every showing
// (back to its first place, whatever the user did).
void KeepPlaceWhenHidden(QWidget* window);

// Puts a shown window wholly on the screen that holds the most of it (the
// primary screen when none does), in the part the task bar leaves free, as
// far as it fits there; a window wholly on its screen stays where it is.
void BringOnScreen(QWidget* window);

// From now on, a screen that changes its size or goes away brings every
// shown window that left it back onto a screen (BringOnScreen); a hidden one
// comes back onto the screen when it is shown again.
void KeepWindowsOnScreens();

// The screens as the placement sees them, each its whole area and the part
// the task bar leaves free, the primary one first; empty: the system's
// screens. Setting them is a change of the screens (the windows are
// brought back onto them), as a display server's change is.
using ScreenAreas = std::vector<std::pair<QRect, QRect>>;
void SetScreenAreas(ScreenAreas screens);
