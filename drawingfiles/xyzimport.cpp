#include "drawingfiles/xyzimport.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "app/formats.h"
#include "app/textfile.h"
#include "app/textlines.h"
#include "app/utf8.h"
#include "drawingfiles/numberscan.h"
#include "canvas/canvasmodel.h"
#include "canvas/shapes.h"

namespace {

// The newly made shape: normally the last of the list, so no search.
TQShape* NewShape(TQuarixCanvasModel& canvas, int32_t number) {
  if (!canvas.Shapes.empty() && canvas.Shapes.back()->Number == number) return canvas.Shapes.back();
  return canvas.FindShape(number);
}

// Whole lines of a file, each with a line feed for its line end (LF, CR LF
// or a CR alone; the last line may lack it), cut to kMaxXYZLineLength bytes.
class TXYZLineReader {
 public:
  explicit TXYZLineReader(FileReader& File) : file_(File), buffer_(256 * 1024) {}
  // False at the file's end, and when a read failed (File tells that).
  bool Next(std::string& Line) {
    Line.clear();
    bool any = false;
    for (;;) {
      if (pos_ == end_) {
        const long n = file_.Read(buffer_.data(), buffer_.size());
        pos_ = 0;
        end_ = n > 0 ? static_cast<std::size_t>(n) : 0;
        if (n < 0) return false;  // not the end: the import is refused
        if (n == 0) return any;
      }
      std::string_view text;
      const bool ended = cutter_.Next(std::string_view(buffer_.data(), end_), pos_, text);
      if (!ended) pos_ = end_;
      any = any || ended || !text.empty();
      if (Line.size() < kMaxXYZLineLength)
        Line.append(text.data(), std::min(text.size(), kMaxXYZLineLength - Line.size()));
      if (ended) {
        Line.push_back('\n');
        return true;
      }
    }
  }

 private:
  FileReader& file_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0, end_ = 0;
  textlines::LineCutter cutter_;
};

// Reads the opened file's points onto the layer; ImportXYZPoints's answers.
long DrawXYZPoints(TQuarixCanvasModel& Canvas, FileReader& file, int Layer, const TImportProgress& Progress,
                   std::string* Why, TImportMemory& memory);

}  // namespace

bool ParseXYZImportPiece(const std::string& Piece, double& X, double& Y, double& Z) {
  std::string s = Piece;
  // Text mode: a CR LF line end counts as its line feed alone.
  if (s.size() >= 2 && s.compare(s.size() - 2, 2, "\r\n") == 0) s.erase(s.size() - 2, 1);
  if (s.size() < 3) return false;
  const char first = s[0];
  if (first == '#' || first == '/') return false;
  if (!(std::isdigit(static_cast<unsigned char>(first)) || first == '-' || first == '+')) return false;
  for (char& c : s)
    if (c == ',' || c == '\t') c = ' ';
  double v[4];
  int count = 0;
  const char* p = s.data();
  const char* end = s.data() + s.size();
  while (count < 4 && ScanLfNumber(p, end, v[count])) ++count;
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(v[i])) return false;
  if (count == 4) {
    X = v[1], Y = v[2], Z = v[3];
  } else if (count == 3) {
    X = v[0], Y = v[1], Z = v[2];
  } else {
    return false;
  }
  return !(X == 0 && Y == 0);
}

std::string XYZDepthLabel(double Z) { return FormatFixed(Z, 2); }

long ImportXYZPoints(TQuarixCanvasModel& Canvas, const std::string& FileName, int Layer,
                     const TImportProgress& Progress, std::string* Why, TImportMemory* Memory) {
  auto refuse = [Why](const std::string& why) {
    if (Why) *Why = why;
    return kXYZNotRead;
  };
  // Only a regular file within the bound is read on, and only what was
  // read whole is drawn.
  FileReader file;
  if (!file.Open(FileName, kMaxXYZFileBytes)) return refuse(file.Why());
  std::optional<TImportMemory> own;
  TImportMemory& memory = Memory ? *Memory : own.emplace();
  // Counted past the bound, or an allocation failed all the same.
  try {
    return DrawXYZPoints(Canvas, file, Layer, Progress, Why, memory);
  } catch (const TImportNoRoom&) {
  } catch (const std::bad_alloc&) {
  }
  if (Why) *Why = memory.Why();
  return kXYZNoRoom;
}

namespace {

long DrawXYZPoints(TQuarixCanvasModel& Canvas, FileReader& file, int Layer, const TImportProgress& Progress,
                   std::string* Why, TImportMemory& memory) {
  auto refuse = [Why](const std::string& why) {
    if (Why) *Why = why;
    return kXYZNotRead;
  };
  const uint64_t size = file.Size();
  long count = 0;
  uint64_t lines = 0;
  TXYZLineReader reader(file);
  std::string line;
  for (bool first = true; reader.Next(line); first = false) {
    if (first) line.erase(0, ByteOrderMarkLength(line));  // saved by an editor with a mark
    if (Progress && (++lines & 0x3FFF) == 0 && !Progress(std::min(file.Position(), size), size)) return kXYZCancelled;
    double x, y, z;
    if (!ParseXYZImportPiece(line, x, y, z)) continue;
    // The map's list grows before the point and its label go in; each is
    // counted as made.
    memory.Grow(Canvas.Shapes, 2);
    const int32_t point = Canvas.DrawPoint(x, y, Layer);
    if (point > 0) {
      if (auto* p = dynamic_cast<TQPoint*>(NewShape(Canvas, point))) p->PointSize = 1;
      if (TQShape* s = NewShape(Canvas, point)) {
        s->PenWidth = 1;
        memory.Shape(*s);
      }
    }
    const int32_t label = Canvas.TextAdd(Layer, XYZDepthLabel(z), x, y, 0);
    if (label > 0) {
      if (auto* t = dynamic_cast<TQText*>(NewShape(Canvas, label))) {
        t->TextAlign = 1;
        t->TextJustify = 1;
        memory.Shape(*t);
      }
    }
    Canvas.NeedsRedraw = true;
    ++count;
  }
  // A read that failed part-way is no end of the file: what was drawn is
  // not the file's content, and the caller drops it.
  if (file.Failed()) return refuse(file.Why());
  if (Progress && !Progress(size, size)) return kXYZCancelled;
  return count;
}

}  // namespace
