// The ASCII DXF reader: line reader, section searches and the four passes.
#include "drawingfiles/dxfreader.h"

#include <algorithm>
#include <cmath>

#include "app/textlines.h"
#include "drawingfiles/dxftext.h"

namespace dxf {

// ---------------------------------------------------------------------------
// Line reader

TDxfLineReader::TDxfLineReader(std::istream& In) : in_(In) {
  std::streambuf* sb = in_.rdbuf();
  const std::streampos start = sb->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
  char bom[3] = {0, 0, 0};
  const std::streamsize n = sb->sgetn(bom, 3);
  const bool hasBom = n == 3 && static_cast<unsigned char>(bom[0]) == 0xEF &&
                      static_cast<unsigned char>(bom[1]) == 0xBB &&
                      static_cast<unsigned char>(bom[2]) == 0xBF;
  contentStart_ = hasBom ? start + std::streamoff(3) : start;
  Rewind();
}

bool TDxfLineReader::ReadLine(std::string& Line) {
  Line.clear();
  if (stopped_) return false;
  if (bytes_ >= nextReport_ && OnProgress) {
    nextReport_ = bytes_ + (1u << 20);
    if (!OnProgress(bytes_)) {
      stopped_ = true;
      return false;
    }
  }
  std::size_t n = 0;
  if (!textlines::GetLine(*in_.rdbuf(), Line, kMaxDxfLineLength, &n)) return false;
  bytes_ += n;
  return true;
}

bool TDxfLineReader::ReadTrimmed(std::string& Line) {
  if (!ReadLine(Line)) return false;
  TrimLine(Line);
  return true;
}

void TDxfLineReader::Rewind() {
  in_.clear();
  in_.rdbuf()->pubseekpos(contentStart_, std::ios_base::in);
}

// ---------------------------------------------------------------------------
// Object coordinate systems

namespace {

void Cross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

bool Normalise(double v[3]) {
  const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(len > 0) || !std::isfinite(len)) return false;
  for (int i = 0; i < 3; ++i) v[i] /= len;
  return true;
}

}  // namespace

TDxfOcs::TDxfOcs(const TDxfExtrusion& N) {
  double n[3] = {N.X, N.Y, N.Z};
  if (N.X == 0 && N.Y == 0 && N.Z > 0) return;  // the world's own system
  if (!Normalise(n)) return;
  static const double wy[3] = {0, 1, 0}, wz[3] = {0, 0, 1};
  constexpr double kLimit = 1.0 / 64;
  Cross(std::fabs(n[0]) < kLimit && std::fabs(n[1]) < kLimit ? wy : wz, n, ax_);
  Normalise(ax_);
  Cross(n, ax_, ay_);
  Normalise(ay_);
  for (int i = 0; i < 3; ++i) az_[i] = n[i];
  world_ = false;
}

void TDxfOcs::ToWorld(double X, double Y, double Z, double& WX, double& WY) const {
  if (world_) {
    WX = X, WY = Y;
    return;
  }
  WX = X * ax_[0] + Y * ay_[0] + Z * az_[0];
  WY = X * ax_[1] + Y * ay_[1] + Z * az_[1];
  // Values near the limits of a double may overflow: they stay as written.
  if (!std::isfinite(WX) || !std::isfinite(WY)) WX = X, WY = Y;
}

double TDxfOcs::WorldAngle(double Degrees) const {
  if (world_) return Degrees;
  constexpr double kPi = 3.141592653589793;
  const double a = Degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
  const double dx = c * ax_[0] + s * ay_[0], dy = c * ax_[1] + s * ay_[1];
  if (dx == 0 && dy == 0) return Degrees;  // seen edge-on: no direction on the map
  return std::atan2(dy, dx) * 180 / kPi;
}

void TDxfOcs::Affine(double Z, double M[6]) const {
  M[0] = ax_[0], M[1] = ay_[0], M[2] = Z * az_[0];
  M[3] = ax_[1], M[4] = ay_[1], M[5] = Z * az_[1];
  if (world_) M[2] = M[5] = 0;
}

namespace {

// ---------------------------------------------------------------------------
// Group loop of one record

enum class TEnd { Zero, Eof };

// Reads the group-code / value pairs of one record. Next() gives true with a
// pair; false when the record ended: on a group-code line "0" (consumed: the
// next line is the following record's type) or at the end of the file.
class TPairs {
 public:
  explicit TPairs(TDxfLineReader& Reader) : r_(Reader) {}
  bool Next() {
    if (!r_.ReadTrimmed(codeLine_)) return Stop(TEnd::Eof);
    if (codeLine_ == "0") return Stop(TEnd::Zero);
    if (!r_.ReadLine(raw_)) return Stop(TEnd::Eof);
    value_ = raw_;
    TrimLine(value_);
    code_ = ParseInt(codeLine_);
    return true;
  }
  int Code() const { return code_; }
  const std::string& Value() const { return value_; }
  // The value line as it stands (without its line end), blanks kept.
  std::string RawValue() const {
    std::string v = raw_;
    if (!v.empty() && v.back() == '\r') v.pop_back();
    return v;
  }
  double Real() const { return ParseReal(value_); }
  int Int() const { return ParseInt(value_); }
  TEnd End() const { return end_; }

 private:
  bool Stop(TEnd e) {
    end_ = e;
    return false;
  }
  TDxfLineReader& r_;
  std::string codeLine_, value_, raw_;
  int code_ = 0;
  TEnd end_ = TEnd::Eof;
};

// Scans for a line "0" followed by "SECTION"; the next line (group 2) is
// passed over and the one after it is the section name. True when the wanted
// section was found; reading then continues inside it.
bool FindSection(TDxfLineReader& r, const char* Name) {
  std::string line;
  bool afterZero = false;
  while (r.ReadTrimmed(line)) {
    if (afterZero && line == "SECTION") {
      std::string code, name;
      if (!r.ReadLine(code) || !r.ReadTrimmed(name)) return false;
      if (name == Name) return true;
      afterZero = false;
      continue;
    }
    afterZero = line == "0";
  }
  return false;
}

// ---------------------------------------------------------------------------
// The HEADER section: the version and the code page of the file's texts. The
// header is the first section when there is one.

TDxfHeader ReadHeader(TDxfLineReader& r) {
  TDxfHeader header;
  std::string line;
  bool afterZero = false;
  while (r.ReadTrimmed(line)) {
    if (afterZero && line == "SECTION") {
      std::string code, name;
      if (!r.ReadLine(code) || !r.ReadTrimmed(name) || name != "HEADER") return header;
      break;
    }
    afterZero = line == "0";
  }
  if (!afterZero) return header;
  TPairs p(r);
  std::string variable;
  while (p.Next()) {
    if (p.Code() == 9) variable = p.Value();
    else if (variable == "$ACADVER" && p.Code() == 1) header.Version = p.Value();
    else if (variable == "$DWGCODEPAGE" && p.Code() == 3) header.CodePage = p.Value();
  }
  return header;
}

// ---------------------------------------------------------------------------
// Pass 2: LAYER entries of the TABLES section

void ReadLayers(TDxfLineReader& r, TDxfHandler& h) {
  if (!FindSection(r, "TABLES")) return;
  std::string line;
  bool afterZero = false;
  while (r.ReadTrimmed(line)) {
    if (afterZero && line == "ENDSEC") return;
    if (afterZero && line == "LAYER") {
      TDxfLayerEntry e;
      TPairs p(r);
      while (p.Next()) {
        if (p.Code() == 2) e.Name = p.Value();
        else if (p.Code() == 62) e.Color = p.Int();
      }
      h.AddLayer(e);
      if (p.End() == TEnd::Eof) return;
      afterZero = true;  // the "0" that ended the entry
      continue;
    }
    afterZero = line == "0";
  }
}

// ---------------------------------------------------------------------------
// Pass 4: entities. Each reader consumes the entity's pairs up to and
// including the next group-code line "0" and returns how the entity ended.

TEnd ReadLineEntity(TPairs& p, TDxfHandler& h) {
  TDxfLine e;
  while (p.Next()) {
    switch (p.Code()) {
      case 8: e.Layer = p.Value(); break;
      case 62: e.Color = p.Int(); break;
      case 10: e.X1 = p.Real(); break;
      case 20: e.Y1 = p.Real(); break;
      case 11: e.X2 = p.Real(); break;
      case 21: e.Y2 = p.Real(); break;
      default: break;
    }
  }
  h.AddLine(e);
  return p.End();
}

TEnd ReadCircle(TPairs& p, TDxfHandler& h) {
  TDxfCircle e;
  while (p.Next()) {
    switch (p.Code()) {
      case 8: e.Layer = p.Value(); break;
      case 62: e.Color = p.Int(); break;
      case 10: e.CenterX = p.Real(); break;
      case 20: e.CenterY = p.Real(); break;
      case 30: e.CenterZ = p.Real(); break;
      case 40: e.Radius = p.Real(); break;
      case 210: e.Extrusion.X = p.Real(); break;
      case 220: e.Extrusion.Y = p.Real(); break;
      case 230: e.Extrusion.Z = p.Real(); break;
      default: break;
    }
  }
  h.AddCircle(e);
  return p.End();
}

TEnd ReadArc(TPairs& p, TDxfHandler& h) {
  TDxfArc e;
  while (p.Next()) {
    switch (p.Code()) {
      case 8: e.Layer = p.Value(); break;
      case 62: e.Color = p.Int(); break;
      case 10: e.CenterX = p.Real(); break;
      case 20: e.CenterY = p.Real(); break;
      case 30: e.CenterZ = p.Real(); break;
      case 40: e.Radius = p.Real(); break;
      case 50: e.StartAngle = p.Real(); break;
      case 51: e.EndAngle = p.Real(); break;
      case 210: e.Extrusion.X = p.Real(); break;
      case 220: e.Extrusion.Y = p.Real(); break;
      case 230: e.Extrusion.Z = p.Real(); break;
      default: break;
    }
  }
  h.AddArc(e);
  return p.End();
}

TEnd ReadEllipse(TPairs& p, TDxfHandler& h) {
  TDxfEllipse e;
  while (p.Next()) {
    switch (p.Code()) {
      case 8: e.Layer = p.Value(); break;
      case 62: e.Color = p.Int(); break;
      case 10: e.CenterX = p.Real(); break;
      case 20: e.CenterY = p.Real(); break;
      case 11: e.MajorX = p.Real(); break;
      case 21: e.MajorY = p.Real(); break;
      case 31: e.MajorZ = p.Real(); break;
      case 40: e.Ratio = p.Real(); break;
      case 41: e.StartParam = p.Real(); break;
      case 42: e.EndParam = p.Real(); break;
      case 210: e.Extrusion.X = p.Real(); break;
      case 220: e.Extrusion.Y = p.Real(); break;
      case 230: e.Extrusion.Z = p.Real(); break;
      default: break;
    }
  }
  h.AddEllipse(e);
  return p.End();
}

TEnd ReadSolid(TPairs& p, TDxfHandler& h, bool Face) {
  TDxfSolid e;
  e.Face = Face;
  while (p.Next()) {
    const int c = p.Code();
    if (c == 8) e.Layer = p.Value();
    else if (c == 62) e.Color = p.Int();
    else if (c >= 10 && c <= 13) e.X[c - 10] = p.Real();
    else if (c >= 20 && c <= 23) e.Y[c - 20] = p.Real();
  }
  h.AddSolid(e);
  return p.End();
}

TEnd ReadPoint(TPairs& p, TDxfHandler& h) {
  TDxfPoint e;
  while (p.Next()) {
    switch (p.Code()) {
      case 8: e.Layer = p.Value(); break;
      case 10: e.X = p.Real(); break;
      case 20: e.Y = p.Real(); break;
      default: break;
    }
  }
  h.AddPoint(e);
  return p.End();
}

// Appends a value to a list of at most kMaxDxfVertices; counts the rest.
void Append(std::vector<double>& list, double v, std::size_t& dropped) {
  if (list.size() < kMaxDxfVertices) list.push_back(v);
  else ++dropped;
}

TEnd ReadSpline(TPairs& p, TDxfHandler& h) {
  TDxfSpline e;
  while (p.Next()) {
    switch (p.Code()) {
      case 8: e.Layer = p.Value(); break;
      case 62: e.Color = p.Int(); break;
      case 70: e.Flags = p.Int(); break;
      case 71: e.Degree = p.Int(); break;
      case 10: Append(e.Xs, p.Real(), e.DroppedValues); break;
      case 20: Append(e.Ys, p.Real(), e.DroppedValues); break;
      case 40: Append(e.Knots, p.Real(), e.DroppedValues); break;
      case 41: Append(e.Weights, p.Real(), e.DroppedValues); break;
      case 11: Append(e.FitXs, p.Real(), e.DroppedValues); break;
      case 21: Append(e.FitYs, p.Real(), e.DroppedValues); break;
      default: break;
    }
  }
  h.AddSpline(e);
  return p.End();
}

// TEXT, ATTRIB and MTEXT. An invisible attribute (70, bit value 1) shows
// nothing; an MTEXT's chunks are joined in file order, its group 1 last.
TEnd ReadText(TPairs& p, TDxfHandler& h, const std::string& Name) {
  TDxfText e;
  e.MText = Name == "MTEXT";
  const bool attribute = Name == "ATTRIB";
  int flags = 0;
  std::string last;  // the MTEXT's group 1
  bool direction = false;
  double dx = 0, dy = 0;
  auto add = [&e](const std::string& chunk) {
    const std::size_t room = kMaxDxfTextLength - std::min(kMaxDxfTextLength, e.Text.size());
    e.Text.append(chunk, 0, std::min(room, chunk.size()));
    if (chunk.size() > room) e.DroppedBytes += chunk.size() - room;
  };
  while (p.Next()) {
    switch (p.Code()) {
      case 1:
        if (e.MText) last = p.RawValue();
        else e.Text = p.Value();
        break;
      case 3:
        // A chunk keeps its blanks: the value line is cut where the text
        // runs on, often inside a word or after a blank.
        if (e.MText) add(p.RawValue());
        break;
      case 8: e.Layer = p.Value(); break;
      case 10: e.X = p.Real(); break;
      case 20: e.Y = p.Real(); break;
      case 30: e.Z = p.Real(); break;
      case 11:
        if (e.MText) dx = p.Real(), direction = true;
        else e.AlignX = p.Real(), e.HasAlignPoint = true;
        break;
      case 21:
        if (e.MText) dy = p.Real(), direction = true;
        else e.AlignY = p.Real(), e.HasAlignPoint = true;
        break;
      case 31: if (!e.MText) e.AlignZ = p.Real(); break;
      case 72: if (!e.MText) e.HJustify = p.Int(); break;
      case 73: if (!e.MText) e.VJustify = p.Int(); break;
      case 40: e.Height = p.Real(); break;
      case 50: e.Angle = p.Real(); break;
      case 70: if (attribute) flags = p.Int(); break;
      case 71: if (e.MText) e.Attachment = p.Int(); break;
      case 210: if (!e.MText) e.Extrusion.X = p.Real(); break;
      case 220: if (!e.MText) e.Extrusion.Y = p.Real(); break;
      case 230: if (!e.MText) e.Extrusion.Z = p.Real(); break;
      default: break;
    }
  }
  if (e.MText) {
    add(last);
    TrimLine(e.Text);
    if (direction && (dx != 0 || dy != 0)) e.Angle = std::atan2(dy, dx) * 180 / 3.141592653589793;
  }
  if (!(attribute && (flags & 1))) h.AddText(e);
  return p.End();
}

// The bulge of the vertex just added (group 42 after its 10 and 20).
void SetBulge(TDxfPolyline& e, double Bulge) {
  if (e.Points.empty() || Bulge == 0 || !std::isfinite(Bulge)) return;
  if (e.Bulges.size() < e.Points.size()) e.Bulges.resize(e.Points.size(), 0.0);
  e.Bulges[e.Points.size() - 1] = Bulge;
}

TEnd ReadLwPolyline(TPairs& p, TDxfHandler& h) {
  TDxfPolyline e;
  double x = 0;
  bool xPending = false;
  bool vertexAdded = false;  // the last vertex was taken: its bulge may follow
  while (p.Next()) {
    switch (p.Code()) {
      case 8: e.Layer = p.Value(); break;
      case 62: e.Color = p.Int(); break;
      case 70: e.Flags = p.Int(); break;
      case 10:
        x = p.Real();
        xPending = true;
        break;
      case 20:
        vertexAdded = false;
        if (xPending) {
          if (e.Points.size() < kMaxDxfVertices) e.Points.emplace_back(x, p.Real()), vertexAdded = true;
          else ++e.DroppedVertices;
        }
        xPending = false;
        break;
      case 42:
        if (vertexAdded) SetBulge(e, p.Real());
        break;
      case 38: e.Elevation = p.Real(); break;
      case 210: e.Extrusion.X = p.Real(); break;
      case 220: e.Extrusion.Y = p.Real(); break;
      case 230: e.Extrusion.Z = p.Real(); break;
      default: break;
    }
  }
  if (e.Bulges.size() < e.Points.size() && !e.Bulges.empty()) e.Bulges.resize(e.Points.size(), 0.0);
  h.AddPolyline(e);
  return p.End();
}

// POLYLINE header, then its VERTEX entities. The entity name that ends the
// vertex list (normally SEQEND) is handed back in Next so that the entities
// loop reads it as the following entity; empty at the end of the file. Of a
// spline-fit polyline (flag 4) the fitted vertices are drawn, not the frame
// of control points (vertex flag 16); the face records of a polyface mesh
// (vertex flag 128 without 64) are no points.
TEnd ReadPolyline(TDxfLineReader& r, TPairs& p, TDxfHandler& h, std::string& Next) {
  TDxfPolyline e;
  Next.clear();
  while (p.Next()) {
    switch (p.Code()) {
      case 8: e.Layer = p.Value(); break;
      case 62: e.Color = p.Int(); break;
      case 70: e.Flags = p.Int(); break;
      case 30: e.Elevation = p.Real(); break;
      case 210: e.Extrusion.X = p.Real(); break;
      case 220: e.Extrusion.Y = p.Real(); break;
      case 230: e.Extrusion.Z = p.Real(); break;
      default: break;
    }
  }
  // 3D polylines, polygon meshes and polyface meshes hold world points.
  if (e.Flags & (8 | 16 | 64)) e.Extrusion = TDxfExtrusion();
  const bool splineFit = (e.Flags & 4) != 0;
  TEnd end = p.End();
  std::string name;
  while (end == TEnd::Zero) {
    if (!r.ReadTrimmed(name)) {
      end = TEnd::Eof;
      break;
    }
    if (name != "VERTEX") {
      Next = name;
      break;
    }
    double x = 0, y = 0, bulge = 0;
    int flags = 0;
    while (p.Next()) {
      if (p.Code() == 10) x = p.Real();
      else if (p.Code() == 20) y = p.Real();
      else if (p.Code() == 42) bulge = p.Real();
      else if (p.Code() == 70) flags = p.Int();
    }
    // A face record of a polyface mesh (128 without 64) holds no position.
    const bool face = (flags & 128) && !(flags & 64);
    if (!(splineFit && (flags & 16)) && !face) {
      if (e.Points.size() < kMaxDxfVertices) {
        e.Points.emplace_back(x, y);
        SetBulge(e, bulge);
      } else {
        ++e.DroppedVertices;
      }
    }
    end = p.End();
  }
  if (e.Bulges.size() < e.Points.size() && !e.Bulges.empty()) e.Bulges.resize(e.Points.size(), 0.0);
  h.AddPolyline(e);
  return end;
}

TEnd ReadInsert(TPairs& p, TDxfHandler& h) {
  TDxfInsert e;
  while (p.Next()) {
    switch (p.Code()) {
      case 2: e.BlockName = p.Value(); break;
      case 8: e.Layer = p.Value(); break;
      case 62: e.Color = p.Int(); break;
      case 10: e.X = p.Real(); break;
      case 20: e.Y = p.Real(); break;
      case 30: e.Z = p.Real(); break;
      case 41: e.ScaleX = p.Real(); break;
      case 42: e.ScaleY = p.Real(); break;
      case 50: e.Angle = p.Real(); break;
      case 70: e.Columns = p.Int(); break;
      case 71: e.Rows = p.Int(); break;
      case 44: e.ColumnSpacing = p.Real(); break;
      case 45: e.RowSpacing = p.Real(); break;
      case 210: e.Extrusion.X = p.Real(); break;
      case 220: e.Extrusion.Y = p.Real(); break;
      case 230: e.Extrusion.Z = p.Real(); break;
      default: break;
    }
  }
  h.AddInsert(e);
  return p.End();
}

// Reads the entity of that name, whose pairs follow, and hands it over. A
// POLYLINE hands back in Pending the name of the entity that ended its
// vertices.
TEnd ReadEntity(const std::string& name, TDxfLineReader& r, TDxfHandler& h, std::string& Pending) {
  TPairs p(r);
  if (name == "LINE") return ReadLineEntity(p, h);
  if (name == "CIRCLE") return ReadCircle(p, h);
  if (name == "ARC") return ReadArc(p, h);
  if (name == "ELLIPSE") return ReadEllipse(p, h);
  if (name == "SOLID" || name == "TRACE" || name == "3DFACE") return ReadSolid(p, h, name == "3DFACE");
  if (name == "POINT") return ReadPoint(p, h);
  if (name == "SPLINE") return ReadSpline(p, h);
  if (name == "TEXT" || name == "MTEXT" || name == "ATTRIB") return ReadText(p, h, name);
  if (name == "LWPOLYLINE") return ReadLwPolyline(p, h);
  if (name == "POLYLINE") return ReadPolyline(r, p, h, Pending);
  if (name == "INSERT") return ReadInsert(p, h);
  // Any other entity (HATCH, DIMENSION, SEQEND, ...) is passed over pair by
  // pair, so a value line that happens to read like an entity name (a hatch
  // pattern called SOLID) starts nothing.
  h.SkipEntity(name);
  while (p.Next()) {
  }
  return p.End();
}

// ---------------------------------------------------------------------------
// Pass 3: BLOCK definitions with their entities

void ReadBlocks(TDxfLineReader& r, TDxfHandler& h) {
  if (!FindSection(r, "BLOCKS")) return;
  std::string line;
  bool afterZero = false;
  while (r.ReadTrimmed(line)) {
    if (!afterZero) {
      afterZero = line == "0";
      continue;
    }
    afterZero = false;
    if (line == "ENDSEC") return;
    if (line != "BLOCK") continue;
    // A block: its head, then its entities up to ENDBLK.
    for (;;) {
      TDxfBlockHeader header;
      TPairs head(r);
      while (head.Next()) {
        if (head.Code() == 2) header.Name = head.Value();
        else if (head.Code() == 10) header.BaseX = head.Real();
        else if (head.Code() == 20) header.BaseY = head.Real();
      }
      h.BeginBlock(header);
      if (head.End() == TEnd::Eof) {
        h.EndBlock(false);
        return;
      }
      std::string name, pending;
      bool next = false;  // a BLOCK followed without ENDBLK
      for (;;) {
        if (!pending.empty()) {
          name.swap(pending);
          pending.clear();
        } else if (!r.ReadTrimmed(name)) {
          h.EndBlock(false);
          return;
        }
        if (name == "ENDBLK") {
          h.EndBlock(true);
          TPairs tail(r);
          while (tail.Next()) {
          }
          if (tail.End() == TEnd::Eof) return;
          afterZero = true;  // the next line is a record's type
          break;
        }
        if (name == "ENDSEC") {
          h.EndBlock(false);
          return;
        }
        if (name == "BLOCK") {
          h.EndBlock(false);
          next = true;
          break;
        }
        if (ReadEntity(name, r, h, pending) == TEnd::Eof && pending.empty()) {
          h.EndBlock(false);
          return;
        }
      }
      if (!next) break;
    }
  }
}

void ReadEntities(TDxfLineReader& r, TDxfHandler& h) {
  if (!FindSection(r, "ENTITIES")) return;
  std::string line;
  // Whatever stands before the first group-code line "0" is passed over.
  do {
    if (!r.ReadTrimmed(line)) return;
  } while (line != "0");

  std::string name, pending;
  for (;;) {
    if (!pending.empty()) {
      name.swap(pending);
      pending.clear();
    } else if (!r.ReadTrimmed(name)) {
      return;
    }
    if (name == "ENDSEC") return;
    if (ReadEntity(name, r, h, pending) == TEnd::Eof && pending.empty()) return;
  }
}

}  // namespace

TDxfReadResult ReadDxf(std::istream& In, TDxfHandler& Handler,
                       const std::function<bool(uint64_t)>& Progress) {
  TDxfLineReader r(In);
  r.OnProgress = Progress;
  const bool entities = FindSection(r, "ENTITIES");
  if (r.Stopped()) return TDxfReadResult::Stopped;
  if (!entities) return TDxfReadResult::NoEntities;
  r.Rewind();
  Handler.SetHeader(ReadHeader(r));
  r.Rewind();
  ReadLayers(r, Handler);
  r.Rewind();
  ReadBlocks(r, Handler);
  r.Rewind();
  ReadEntities(r, Handler);
  return r.Stopped() ? TDxfReadResult::Stopped : TDxfReadResult::Ok;
}

}  // namespace dxf
