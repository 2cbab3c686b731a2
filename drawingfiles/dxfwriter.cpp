// DXF R12 writer of the map canvas.
#include "drawingfiles/dxfwriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include "app/textfile.h"
#include "drawingfiles/dxftext.h"

namespace {

class TDxfOut {
 public:
  explicit TDxfOut(std::ostream& Out) : out_(Out) {}
  void Line(const std::string& s) { out_ << s << "\r\n"; }
  // One group: its code line and its value line.
  void Pair(int Code, const std::string& Value) {
    Line(std::to_string(Code));
    Line(Value);
  }
  void Real(int Code, double Value) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed, 6);
    Pair(Code, std::string(buf, r.ptr));
  }
  // The start of an entity: its name and its layer.
  void Entity(const char* Name, const std::string& Layer) {
    Pair(0, Name);
    Pair(8, Layer);
  }
  // x, y and the fixed z 0.0 under the codes 10+k, 20+k, 30+k.
  void Point(int k, double X, double Y) {
    Real(10 + k, X);
    Real(20 + k, Y);
    Pair(30 + k, "0.0");
  }

 private:
  std::ostream& out_;
};

std::string LayerName(const TQuarixCanvasModel& m, int Number) {
  const TQLayer* l = m.FindLayer(Number);
  return dxf::EncodeDxfText(l ? l->Name : std::string("0"));
}

void WritePolyline(TDxfOut& o, const std::string& layer, bool closed,
                   const std::vector<std::pair<double, double>>& points) {
  o.Entity("POLYLINE", layer);
  o.Pair(66, "1");
  o.Pair(70, closed ? "1" : "0");
  for (const auto& [x, y] : points) {
    o.Entity("VERTEX", layer);
    o.Point(0, x, y);
  }
  o.Entity("SEQEND", layer);
}

// How far a curve written as a polyline may stray from the curve the map
// draws: 1 mm, well inside what a survey plan resolves.
constexpr double kCurveTolerance = 0.001;
// The vertices one curve is written with at most: the file grows with the
// drawing, not with the size of its curves. A curve that would need more
// is written with these, further off its curve, and told.
constexpr double kMaxCurveVertices = 1 << 18;

using TVertices = std::vector<std::pair<double, double>>;

// Pieces for curve parts whose chords stray at most Bend_i / n_i^2 from them
// (Bend: |B''| / 8 over the part's parameter range): within the tolerance,
// or, where that would pass kMaxCurveVertices, the budget shared in
// proportion. Stray gets the largest distance left.
std::vector<double> CurvePieces(const std::vector<double>& Bend, double& Stray) {
  std::vector<double> n(Bend.size());
  double total = 0;
  for (std::size_t i = 0; i < Bend.size(); ++i) {
    const double b = std::isfinite(Bend[i]) ? std::max(Bend[i], 0.0) : 0.0;
    n[i] = std::max(1.0, std::ceil(std::sqrt(b / kCurveTolerance)));
    total += n[i];
  }
  const double scale = total > kMaxCurveVertices ? kMaxCurveVertices / total : 1.0;
  Stray = 0;
  for (std::size_t i = 0; i < n.size(); ++i) {
    n[i] = std::max(1.0, std::floor(n[i] * scale));
    Stray = std::max(Stray, std::max(Bend[i], 0.0) / (n[i] * n[i]));
  }
  return n;
}

// The curve's points after its first, Pieces chords apart in its parameter;
// the last is its end point itself.
void AddCurve(TVertices& Out, const TCubicD& Curve, long Pieces) {
  for (long j = 1; j < Pieces; ++j) {
    const TPointD p = CubicPoint(Curve, static_cast<double>(j) / static_cast<double>(Pieces));
    Out.emplace_back(p.x, p.y);
  }
  Out.emplace_back(Curve.d.x, Curve.d.y);
}

// The spline the map draws through the vertices: Catmull-Rom, one cubic
// Bezier per segment, the missing neighbours at both ends reflected.
TVertices SplineVertices(const TQPolyline& p, double& Stray) {
  const std::size_t n = p.Points.size();
  TVertices out;
  Stray = 0;
  if (n == 0) return out;
  out.emplace_back(p.Points[0].x, p.Points[0].y);
  if (n == 1) return out;
  auto at = [&p, n](std::ptrdiff_t i) -> TPointD {
    if (i < 0) return {2 * p.Points[0].x - p.Points[1].x, 2 * p.Points[0].y - p.Points[1].y};
    if (static_cast<std::size_t>(i) >= n)
      return {2 * p.Points[n - 1].x - p.Points[n - 2].x, 2 * p.Points[n - 1].y - p.Points[n - 2].y};
    return p.Points[static_cast<std::size_t>(i)];
  };
  std::vector<TCubicD> parts;
  std::vector<double> bends;
  parts.reserve(n - 1);
  bends.reserve(n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const auto k = static_cast<std::ptrdiff_t>(i);
    const TCubicD q = SplineSegment(at(k - 1), at(k), at(k + 1), at(k + 2));
    // |B''| <= 6 max |second differences of the control points|.
    bends.push_back(6.0 / 8 * std::max(std::hypot(q.a.x - 2 * q.b.x + q.c.x, q.a.y - 2 * q.b.y + q.c.y),
                                       std::hypot(q.b.x - 2 * q.c.x + q.d.x, q.b.y - 2 * q.c.y + q.d.y)));
    parts.push_back(q);
  }
  const std::vector<double> pieces = CurvePieces(bends, Stray);
  for (std::size_t i = 0; i < parts.size(); ++i) AddCurve(out, parts[i], static_cast<long>(pieces[i]));
  return out;
}

// The three-point arc drawn with the mouse: the quadratic curve from the
// first to the last vertex with the middle one as its control point.
TVertices QuadraticVertices(const TQPolyline& p, double& Stray) {
  const TPointD a = p.Points[0], b = p.Points[1], c = p.Points[2];
  // |B''| = 2 |a - 2b + c|.
  const auto n = static_cast<long>(CurvePieces({2.0 / 8 * std::hypot(a.x - 2 * b.x + c.x, a.y - 2 * b.y + c.y)},
                                               Stray)[0]);
  TVertices out{{a.x, a.y}};
  AddCurve(out, QuadraticCurve(a, b, c), n);
  return out;
}

// The ellipse in the box of its two corners, closed (the first vertex is
// not repeated). R12 has no ELLIPSE entity.
TVertices EllipseVertices(const TQEllipse& e, double& Stray) {
  const double cx = (e.X1 + e.X2) / 2, cy = (e.Y1 + e.Y2) / 2;
  const double a = std::fabs(e.X2 - e.X1) / 2, b = std::fabs(e.Y2 - e.Y1) / 2;
  const double turn = 2 * std::acos(-1.0);
  // Over the whole turn |r''| <= max(a, b).
  const auto n = std::max(8L, static_cast<long>(CurvePieces({std::max(a, b) * turn * turn / 8}, Stray)[0]));
  TVertices out;
  out.reserve(static_cast<std::size_t>(n));
  for (long i = 0; i < n; ++i) {
    const double t = turn * static_cast<double>(i) / static_cast<double>(n);
    out.emplace_back(cx + a * std::cos(t), cy + b * std::sin(t));
  }
  return out;
}

const char* KindName(int Type) {
  switch (Type) {
    case stLine: return "line";
    case stCircle: return "circle";
    case stPoint: return "point";
    case stText: return "text";
    case stRectangle: return "rectangle";
    case stEllipse:
    case stEllipseTool: return "ellipse";
    case stPolyline: return "polyline";
    case stPolygon: return "polygon";
    case stSpline: return "spline";
    case stArc: return "arc";
    default: return nullptr;
  }
}

// Writes the shape; false when it is of no kind the writer knows (an
// unknown type code, or a record that does not match its type code). Stray:
// how far a curve written as a polyline lies off its curve at most.
bool WriteShape(TDxfOut& o, const TQuarixCanvasModel& m, const TQShape* s, double& Stray) {
  Stray = 0;
  const std::string layer = LayerName(m, s->Layer);
  switch (s->ShapeType) {
    case stLine:
      if (const auto* l = dynamic_cast<const TQLine*>(s)) {
        o.Entity("LINE", layer);
        o.Point(0, l->X1, l->Y1);
        o.Point(1, l->X2, l->Y2);
        return true;
      }
      break;
    case stCircle:
      if (const auto* c = dynamic_cast<const TQCircle*>(s)) {
        o.Entity("CIRCLE", layer);
        o.Point(0, c->CenterX, c->CenterY);
        o.Real(40, c->Radius);
        return true;
      }
      break;
    case stPoint:
      if (const auto* p = dynamic_cast<const TQPoint*>(s)) {
        o.Entity("POINT", layer);
        o.Point(0, p->X, p->Y);
        return true;
      }
      break;
    case stText:
      if (const auto* t = dynamic_cast<const TQText*>(s)) {
        o.Entity("TEXT", layer);
        o.Point(0, t->X, t->Y);
        o.Real(40, t->Height > 0 ? t->Height : 2.5);
        o.Pair(1, dxf::EncodeDxfText(t->TextString));
        if (t->Angle != 0) o.Real(50, t->Angle);
        // The map places a text by its anchor as its alignment says (left,
        // centre, right; top, middle, bottom); a text other than left and
        // bottom (the DXF default, at its baseline) is justified at its
        // anchor, so that CAD places it where the map shows it.
        if (t->TextAlign != 0 || t->TextJustify != 2) {
          o.Pair(72, std::to_string(std::clamp(t->TextAlign, 0, 2)));
          o.Point(1, t->X, t->Y);
          o.Pair(73, std::to_string(3 - std::clamp(t->TextJustify, 0, 2)));
        }
        return true;
      }
      break;
    case stRectangle:
      if (const auto* r = dynamic_cast<const TQRectangle*>(s)) {
        WritePolyline(o, layer, true, {{r->X1, r->Y1}, {r->X2, r->Y1}, {r->X2, r->Y2}, {r->X1, r->Y2}});
        return true;
      }
      break;
    case stEllipse:
    case stEllipseTool:
      if (const auto* e = dynamic_cast<const TQEllipse*>(s)) {
        WritePolyline(o, layer, true, EllipseVertices(*e, Stray));
        return true;
      }
      break;
    case stArc:
      // An arc held by its three points is drawn through them.
      if (const auto* a = dynamic_cast<const TQArc*>(s)) {
        WritePolyline(o, layer, false, {{a->X1, a->Y1}, {a->X2, a->Y2}, {a->X3, a->Y3}});
        return true;
      }
      [[fallthrough]];
    case stPolyline:
    case stPolygon:
    case stSpline:
      if (const auto* p = dynamic_cast<const TQPolyline*>(s)) {
        if (p->Points.empty()) return true;  // nothing to draw, nothing to write
        if (s->ShapeType == stSpline) {
          WritePolyline(o, layer, false, SplineVertices(*p, Stray));
        } else if (s->ShapeType == stArc && p->Points.size() == 3) {
          WritePolyline(o, layer, false, QuadraticVertices(*p, Stray));
        } else {
          TVertices points;
          points.reserve(p->Points.size());
          for (int i = 0; i < p->PointCount(); ++i) points.emplace_back(p->GetPointX(i), p->GetPointY(i));
          WritePolyline(o, layer, p->Closed, points);
        }
        return true;
      }
      break;
    default:
      break;
  }
  return false;
}

}  // namespace

std::string TDxfExportReport::Text() const {
  auto count = [](std::size_t n, const std::string& kind) { return std::to_string(n) + " " + kind + (n == 1 ? "" : "s"); };
  auto list = [&count](const std::map<std::string, std::size_t>& kinds) {
    std::string text;
    std::size_t i = 0;
    for (const auto& [kind, n] : kinds) {
      text += (i == 0 ? "" : i + 1 == kinds.size() ? " and " : ", ") + count(n, kind);
      ++i;
    }
    return text;
  };
  std::string leftOut = list(NotFinite);
  if (!leftOut.empty()) leftOut += " whose coordinates are not numbers";
  if (UnknownKind > 0)
    leftOut += (leftOut.empty() ? "" : ", and ") + std::to_string(UnknownKind) +
               (UnknownKind == 1 ? " shape of a kind" : " shapes of kinds") + " the export does not know";
  std::string text = leftOut.empty() ? "" : "left out " + leftOut;
  if (!Coarse.empty()) {
    char stray[64];
    std::snprintf(stray, sizeof stray, "%.2f", CoarseStray);
    text += (text.empty() ? "" : "; ") + list(Coarse) + " written with " +
            std::to_string(static_cast<long>(kMaxCurveVertices)) + " vertices, up to " + stray +
            " m off the curve the map draws";
  }
  return text;
}

void WriteDxf(const TQuarixCanvasModel& Model, std::ostream& Out, TDxfExportReport* Report) {
  TDxfExportReport report;
  TDxfOut o(Out);
  o.Pair(0, "SECTION");
  o.Pair(2, "HEADER");
  o.Pair(9, "$ACADVER");
  o.Pair(1, "AC1009");
  // The code page of the texts, so that other readers take their letters.
  o.Pair(9, "$DWGCODEPAGE");
  o.Pair(3, "ANSI_1252");
  o.Pair(9, "$INSBASE");
  o.Pair(10, "0.0");
  o.Pair(20, "0.0");
  o.Pair(30, "0.0");
  o.Pair(9, "$EXTMIN");
  o.Point(0, Model.WorldLeft, Model.WorldBottom);
  o.Pair(9, "$EXTMAX");
  o.Point(0, Model.WorldRight, Model.WorldTop);
  o.Pair(0, "ENDSEC");

  // Layer numbers in order of their first shape, hidden shapes included.
  std::vector<int> used;
  for (const TQShape* s : Model.Shapes)
    if (std::find(used.begin(), used.end(), s->Layer) == used.end()) used.push_back(s->Layer);

  o.Pair(0, "SECTION");
  o.Pair(2, "TABLES");
  o.Pair(0, "TABLE");
  o.Pair(2, "LAYER");
  o.Pair(70, std::to_string(used.size()));
  for (int n : used) {
    const TQLayer* l = Model.FindLayer(n);
    if (!l) continue;
    o.Pair(0, "LAYER");
    o.Pair(2, dxf::EncodeDxfText(l->Name));
    o.Pair(70, "0");
    o.Pair(62, "7");
    o.Pair(6, "CONTINUOUS");
  }
  o.Pair(0, "ENDTAB");
  o.Pair(0, "ENDSEC");

  o.Pair(0, "SECTION");
  o.Pair(2, "ENTITIES");
  for (const TQShape* s : Model.Shapes) {
    if (!s->Visible) continue;
    // Geometry that is not finite would write "nan" or "inf", which no DXF
    // reader accepts; such a shape is not drawn on the map either.
    const char* kind = KindName(s->ShapeType);
    if (!s->HasFiniteBounds()) {
      if (kind) ++report.NotFinite[kind];
      else ++report.UnknownKind;
      continue;
    }
    double stray = 0;
    if (!WriteShape(o, Model, s, stray)) ++report.UnknownKind;
    // Writing to the millimetre would have taken more vertices than a curve
    // may have.
    if (kind && stray > 0.01) {
      ++report.Coarse[kind];
      report.CoarseStray = std::max(report.CoarseStray, stray);
    }
  }
  o.Pair(0, "ENDSEC");
  o.Pair(0, "EOF");
  if (Report) *Report = std::move(report);
}

int DXFSave(const TQuarixCanvasModel& Model, const std::string& FileName, TDxfExportReport* Report) {
  // Built whole in memory and written beside the target, then renamed over
  // it: a failed write (a full disk) leaves no cut-off drawing behind and
  // keeps an earlier file of that name.
  std::ostringstream out;
  WriteDxf(Model, out, Report);
  return WriteFileAtomically(FileName, out.str()) ? 1 : 0;
}
