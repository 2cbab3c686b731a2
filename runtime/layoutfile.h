#pragma once
// The map saved as a drawing file (.qvt) and read back: the entry points the
// main window's commands use.
#include <QDateTime>
#include <cstdint>
#include <string>
#include <vector>

#include "drawingfiles/qvtfile.h"

class TQuarixCanvas;
class TQuarixCanvasModel;

// Reads a drawing file into the map; mode 0 first empties the drawing, mode 2
// adds to it. 1 when the file was read, 0 otherwise (errno says why;
// ECANCELED when the user cancelled a long load, EINTR when a termination
// request stopped it; either leaves the map as it was).
int LoadLayoutFile(TQuarixCanvas* map, const std::string& fileName, int mode);

// A name a save may take, and whether this run saved it itself (only such a
// file may be replaced).
struct TLayoutName {
  std::string file;
  bool ours = false;
};
// Writes the drawing under the first of the names it may take: a name whose
// file this run did not save is passed over when that file exists, or
// appears meanwhile. 1 when written (taken: the name), else 0 (taken: the
// last name tried; errno why).
int SaveLayoutFileUnderFreeName(const TQuarixCanvasModel& drawing, const std::vector<TLayoutName>& names,
                                const QDateTime& created, const qvt::SaveProgress& progress, std::string& taken);

// What saves stopped part-way (a crash, the out-of-memory killer) left
// beside the drawings: a temporary file named as a drawing Save writes
// ("2026-01-30 1435.qvt", "... 143512.qvt", "... 143512 (2).qvt") followed
// by "." and the six letters and digits that made its name unique.
bool IsSaveLeftoverName(const std::string& name);
struct TSaveLeftovers {
  int files = 0;
  uint64_t bytes = 0;
};
// Removes such files from the day drawing folders under root
// (<root><YYYY-MM-DD>/QVT/): only regular files of this user, unchanged for
// a minute before `now` (seconds since the epoch) and held by no save under
// way; nothing else is touched.
TSaveLeftovers RemoveSaveLeftovers(const std::string& root, int64_t now);
