// The canvas's own drawing file: CadSave and CadLoad.

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <memory>
#include <new>
#include <vector>

#include "app/textfile.h"
#include "canvas/canvasmodel.h"
#include "drawingfiles/qvtfile.h"
#include "platform/clock.h"
#include "platform/memoryroom.h"
#include "platform/termination.h"

int TQuarixCanvasModel::CadSave(const std::string& FileName, int) { return qvt::SaveDrawingFile(*this, FileName, true); }

namespace {

// The packed drawing written into its file as it comes, never past `limit`
// bytes (what the reader could hold besides the records).
class FileOut : public qvt::PackedOut {
 public:
  FileOut(std::size_t limit, const qvt::SaveProgress& progress) : limit_(limit), progress_(progress) {}
  bool Open(const std::string& fileName, bool replace) { return file_.Open(fileName, 0666, replace); }
  bool Put(const char* data, std::size_t size) override {
    if (file_.Written() + size > limit_) {
      errno = EFBIG;
      return false;
    }
    return file_.Write(data, size);
  }
  bool Restart() override { return file_.Restart(); }
  void Handed(std::size_t done, std::size_t total) override {
    if (progress_) progress_(done, total);
  }
  bool Commit() { return file_.Commit(); }

 private:
  WholeFileWriter file_;
  const std::size_t limit_;
  const qvt::SaveProgress& progress_;
};

// A record of the same class holding the same fields; none for a class the
// map does not make. The type code names the class a record nearly always
// has.
template <class T>
TQShape* CopyAs(const TQShape& s) {
  const auto* t = dynamic_cast<const T*>(&s);
  return t ? new T(*t) : nullptr;
}
TQShape* CopyOf(const TQShape& s) {
  TQShape* c = nullptr;
  switch (s.ShapeType) {
    case stLine: c = CopyAs<TQLine>(s); break;
    case stPoint: c = CopyAs<TQPoint>(s); break;
    case stText: c = CopyAs<TQText>(s); break;
    case stCircle: c = CopyAs<TQCircle>(s); break;
    case stRectangle: c = CopyAs<TQRectangle>(s); break;
    default: break;
  }
  if (c) return c;
  for (TQShape* (*copy)(const TQShape&) : {CopyAs<TQPolyline>, CopyAs<TQText>, CopyAs<TQLine>, CopyAs<TQPoint>,
                                           CopyAs<TQCircle>, CopyAs<TQRectangle>, CopyAs<TQEllipse>, CopyAs<TQArc>})
    if ((c = copy(s))) return c;
  return nullptr;
}

}  // namespace

int qvt::SaveDrawingFile(const TQuarixCanvasModel& canvas, const std::string& fileName, bool replace) {
  return SaveDrawingFile(canvas, fileName, replace, platform::Now(), {});
}

int qvt::SaveDrawingFile(const TQuarixCanvasModel& canvas, const std::string& fileName, bool replace,
                         const QDateTime& created, const SaveProgress& progress) {
  try {
    // What the reader could not take back on this machine is not written.
    const std::size_t reading = ReadingBytes(canvas);
    if (reading > Bounds().MemoryBytes) {
      errno = EFBIG;
      return 0;
    }
    FileOut out(Bounds().MemoryBytes - reading, progress);  // the reader holds the file too
    if (!out.Open(fileName, replace)) return 0;
    if (!qvt::PackDrawing(canvas, created, out)) return 0;
    return out.Commit() ? 1 : 0;
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return 0;
  } catch (...) {
    errno = EIO;
    return 0;
  }
}

std::unique_ptr<TQuarixCanvasModel> qvt::SaveCopy(const TQuarixCanvasModel& canvas) {
  // The copy holds as much as the drawing: taken only where the process may
  // hold both, and the memory left has room for it and the save's pieces.
  const std::size_t bytes = DrawingBytes(canvas);
  if (bytes > Bounds().MemoryBytes / 2 || bytes + (std::size_t{64} << 20) > platform::FreeMemory().Bytes) return nullptr;
  platform::TerminationProgress();  // a pass over a large drawing
  try {
    auto copy = std::make_unique<TQuarixCanvasModel>();
    for (TQLayer* l : copy->Layers) delete l;
    copy->Layers.clear();
    // Room first, so that no push below can fail and lose its record.
    copy->Layers.reserve(canvas.Layers.size());
    copy->Shapes.reserve(canvas.Shapes.size());
    for (const TQLayer* l : canvas.Layers) copy->Layers.push_back(new TQLayer(*l));
    for (std::size_t i = 0; i < canvas.Shapes.size(); ++i) {
      if (TQShape* c = CopyOf(*canvas.Shapes[i])) copy->Shapes.push_back(c);
      // Copying a large drawing is part of a closing's save: progress to its
      // deadline.
      if (i % 65536 == 65535) platform::TerminationProgress();
    }
    copy->ShapeCount = static_cast<int>(copy->Shapes.size());
    copy->WorldLeft = canvas.WorldLeft;
    copy->WorldRight = canvas.WorldRight;
    copy->WorldBottom = canvas.WorldBottom;
    copy->WorldTop = canvas.WorldTop;
    return copy;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int TQuarixCanvasModel::CadLoad(const std::string& FileName, int, int, int Mode) {
  // The file is read whole and its drawing built apart; the map changes
  // only once all of it is in hand, so a file that fails anywhere (damaged,
  // past the bounds, out of memory) leaves the map exactly as it was.
  qvt::LoadedDrawing loaded;
  try {
    // Refused when it is not a readable regular file or larger than any
    // drawing the reader takes, when its first bytes show that it is no
    // drawing (so a large file of another kind is never read whole), and
    // when it cannot be read whole; errno tells why.
    // What the process may still take is looked at before the file is
    // read: the file and every record read from it must fit in it.
    const std::size_t room = qvt::LoadRoom();
    FileReader file;
    if (!file.Open(FileName, qvt::Bounds().MemoryBytes)) return 0;
    if (file.Size() > room) {
      errno = EFBIG;
      return 0;
    }
    // The start is judged from a buffer of its own, so that the whole file
    // then goes into one string of its size.
    char start[qvt::kStartBytes];
    std::size_t got = 0;
    for (long n = 1; n > 0 && got < sizeof start; got += static_cast<std::size_t>(n))
      if ((n = file.Read(start + got, sizeof start - got)) < 0) return 0;
    bool whole = got < sizeof start;
    // Comment and blank lines, which the reader passes over, do not count:
    // past a start of them the file is read on (into the string that will
    // hold it whole) until kStartBytes after them are in hand.
    std::string bytes;
    std::string_view judged(start, got);
    std::size_t comments = qvt::LeadingCommentBytes(judged, whole);
    while (!whole && judged.size() - comments < qvt::kStartBytes) {
      if (bytes.empty()) {
        bytes.reserve(static_cast<std::size_t>(file.Size()));
        bytes.assign(start, got);
      }
      const std::size_t before = bytes.size(), wanted = qvt::kStartBytes - (before - comments);
      bytes.resize(before + wanted);
      std::size_t more = 0;
      for (long n = 1; n > 0 && more < wanted; more += static_cast<std::size_t>(n))
        if ((n = file.Read(bytes.data() + before + more, wanted - more)) < 0) return 0;
      bytes.resize(before + more);
      whole = more < wanted;
      judged = bytes;
      // Judged on from the start of the line where the last look ended, not
      // from the file's start again.
      const std::size_t lf = judged.substr(0, comments).rfind('\n');
      const std::size_t from = lf == std::string_view::npos ? 0 : lf + 1;
      comments = from + qvt::LeadingCommentBytes(judged.substr(from), whole);
    }
    if (const int why = qvt::DrawingStartProblem(judged.substr(comments), whole)) {
      errno = why;
      return 0;
    }
    if (bytes.empty()) {
      bytes.reserve(static_cast<std::size_t>(file.Size()));
      bytes.append(start, got);
    }
    if (!file.ReadRest(bytes)) return 0;
    if (const int why = qvt::ReadDrawing(bytes, *this, Mode == 0, loaded, room)) {
      errno = why;
      return 0;
    }
    // Room for the new records first: from here on nothing can fail.
    if (Mode != 0) {
      Shapes.reserve(Shapes.size() + loaded.Shapes.size());
      Layers.reserve(Layers.size() + loaded.Layers.size());
    }
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return 0;
  } catch (...) {
    errno = EIO;
    return 0;
  }
  if (Mode == 0) {
    // The drawing is replaced: every shape and layer goes, the selection is
    // emptied and the numbering starts again (the loaded drawing starts
    // with its own "Default").
    Shapes.swap(loaded.Shapes);
    Layers.swap(loaded.Layers);
    SelectedShapes.clear();
    volatileLayers_.clear();
    // A new list: the spatial index and the painting's caches start again.
    ShapesChanged();
  } else {
    Shapes.insert(Shapes.end(), loaded.Shapes.begin(), loaded.Shapes.end());
    Layers.insert(Layers.end(), loaded.Layers.begin(), loaded.Layers.end());
    loaded.Shapes.clear();
    loaded.Layers.clear();
  }
  // What `loaded` still holds (after mode 0: the previous drawing) is freed
  // with it.
  SyncShapeCount();
  NextShapeNumber = loaded.NextShapeNumber;
  NextLayerNumber = loaded.NextLayerNumber;
  CurrentLayer = loaded.CurrentLayer;
  WorldLeft = loaded.WorldLeft;
  WorldRight = loaded.WorldRight;
  WorldBottom = loaded.WorldBottom;
  WorldTop = loaded.WorldTop;
  NeedsRedraw = true;
  InvalidateControl();
  return 1;
}
