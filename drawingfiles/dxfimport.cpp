// DXF import into the map canvas: the reader's records become canvas shapes.
#include "drawingfiles/dxfimport.h"

#include <QLoggingCategory>
#include <cmath>
#include <new>
#include <algorithm>
#include <istream>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/formats.h"
#include "app/textfile.h"
#include "drawingfiles/dxfreader.h"
#include "drawingfiles/dxftext.h"
#include "drawingfiles/importrecord.h"
#include "platform/paths.h"
#include "platform/prompts.h"

namespace {

constexpr double kPi = 3.141592653589793;

TDxfTextSink& TraceSink() {
  static TDxfTextSink sink;
  return sink;
}

// The debug trace channel: off unless enabled (QT_LOGGING_RULES="quarix.dxf.debug=true").
Q_LOGGING_CATEGORY(lcDxf, "quarix.dxf", QtWarningMsg)

void Trace(const std::string& text) {
  if (TraceSink()) TraceSink()(text);
  else qCDebug(lcDxf, "%s", text.c_str());
}

// A 2D affine map: (x, y) -> (a x + b y + c, d x + e y + f).
struct Affine {
  double a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;
  void Apply(double x, double y, double& X, double& Y) const {
    X = a * x + b * y + c;
    Y = d * x + e * y + f;
  }
  // This map after `inner`.
  Affine After(const Affine& in) const {
    return {a * in.a + b * in.d, a * in.b + b * in.e, a * in.c + b * in.f + c,
            d * in.a + e * in.d, d * in.b + e * in.e, d * in.c + e * in.f + f};
  }
  // Columns of equal length at right angles: circles stay circles.
  bool Similar() const {
    const double p = a * a + d * d, q = b * b + e * e;
    return std::fabs(p - q) <= 1e-9 * std::max(p, q) && std::fabs(a * b + d * e) <= 1e-9 * std::max(p, q);
  }
  double Scale() const { return std::sqrt(a * a + d * d); }
};

// The most a block reference goes into the blocks its block references.
constexpr int kMaxBlockDepth = 8;
// Segments of the arc of a bulge, as an ARC gets.
constexpr int kArcSegments = 20;

// Builds canvas shapes from the reader's records. Every shape goes to the
// import layer; the DXF layer names are not kept apart. Between BeginBlock
// and EndBlock the shapes go into the block instead, and its block
// references are kept for the references that place the block.
class TCanvasDxfImport : public dxf::TDxfHandler {
 public:
  // Every shape and block the file makes is counted against Memory as it
  // is made.
  TCanvasDxfImport(TQuarixCanvasModel& Model, TImportMemory& Memory) : m_(Model), memory_(Memory) {}
  ~TCanvasDxfImport() override { delete block_; }

  int Added() const { return added_; }

  // What the import left out (entity kinds it does not read, and what the
  // caps cut), as one clause for the user; empty when nothing was.
  std::string LeftOut() const {
    std::vector<std::string> parts;
    if (!skipped_.empty() || skippedOther_ > 0) {
      std::vector<std::string> kinds;
      std::size_t total = skippedOther_;
      for (const auto& [kind, n] : skipped_) kinds.push_back(std::to_string(n) + " " + kind), total += n;
      if (skippedOther_ > 0) kinds.push_back(std::to_string(skippedOther_) + " other");
      std::string text;
      for (std::size_t i = 0; i < kinds.size(); ++i)
        text += (i == 0 ? "" : i + 1 == kinds.size() ? " and " : ", ") + kinds[i];
      parts.push_back(text + (total == 1 ? " entity" : " entities") + " of kinds the import does not read");
    }
    auto count = [](std::size_t n, const char* one, const char* many) {
      return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    if (degenerate_ > 0)
      parts.push_back(count(degenerate_, "polyline or spline", "polylines and splines") +
                      " of fewer than two points");
    if (missingBlocks_ > 0)
      parts.push_back(count(missingBlocks_, "block reference", "block references") +
                      " to blocks the file does not define");
    if (deepReferences_ > 0)
      parts.push_back(count(deepReferences_, "block reference", "block references") + " nested deeper than " +
                      std::to_string(kMaxBlockDepth) + " blocks");
    if (droppedVertices_ > 0)
      parts.push_back(std::to_string(droppedVertices_) + " vertices of " + std::to_string(cutPolylines_) +
                      (cutPolylines_ == 1 ? " polyline" : " polylines") + " beyond the limit of " +
                      std::to_string(dxf::kMaxDxfVertices) + " vertices per polyline");
    if (droppedSplineValues_ > 0)
      parts.push_back(std::to_string(droppedSplineValues_) + " control point values of " +
                      std::to_string(cutSplines_) + (cutSplines_ == 1 ? " spline" : " splines") +
                      " beyond the limit of " + std::to_string(dxf::kMaxDxfVertices) + " per spline");
    if (droppedTextBytes_ > 0)
      parts.push_back(std::to_string(droppedTextBytes_) + " characters of " + count(cutTexts_, "text", "texts") +
                      " beyond the limit of " + std::to_string(dxf::kMaxDxfTextLength) + " per text");
    if (droppedInsertShapes_ > 0)
      parts.push_back(std::to_string(droppedInsertShapes_) + " shapes of block references beyond the limit of " +
                      std::to_string(kMaxDxfInsertLines) + " shapes copied from blocks per file");
    if (droppedPlacements_ > 0)
      parts.push_back(std::to_string(droppedPlacements_) + " placements of blocks beyond the limit of " +
                      std::to_string(kMaxDxfInsertLines) + " per file");
    if (unknownPageTexts_ > 0)
      parts.push_back("the letters of " + count(unknownPageTexts_, "text", "texts") + " in the code page " +
                      unknownPage_ + ", which the import does not know (read as Windows-1252)");
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? "; " : "") + parts[i];
    return text;
  }

  void SetHeader(const dxf::TDxfHeader& h) override {
    codePage_ = dxf::DxfTextCodePage(h.Version, h.CodePage);
    const std::string upper = AsciiUpper(h.CodePage);
    if (codePage_ == 0 && !upper.empty() && upper != "UTF-8" && upper != "UTF8" &&
        dxf::DxfTextCodePage(h.Version, "ANSI_1252") != 0 && upper != "ANSI_1252")
      unknownPage_ = h.CodePage.substr(0, 64);
  }

  // Entities of kinds no reader takes are counted by kind. SEQEND only
  // closes the attributes of a block reference, and an attribute's
  // definition (ATTDEF) shows nothing where the block is placed; a name that
  // reads like no entity kind, or one kind too many, counts as "other".
  void SkipEntity(const std::string& Name) override {
    if (Name == "SEQEND" || Name == "ATTDEF") return;
    bool plain = !Name.empty() && Name.size() <= 32;
    for (char c : Name)
      if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) plain = false;
    if (plain && (skipped_.count(Name) || skipped_.size() < 32)) ++skipped_[Name];
    else ++skippedOther_;
  }

  void AddLayer(const dxf::TDxfLayerEntry& e) override {
    if (e.Name.empty()) return;
    const int colour = dxf::DXFColorToTColor(e.Color);
    const int layer = ImportLayer();
    if (colour >= 0 && layer >= 0)
      if (TQLayer* l = m_.FindLayer(layer)) l->PenFg = static_cast<TColor>(colour);
  }

  void BeginBlock(const dxf::TDxfBlockHeader& b) override {
    delete block_;
    block_ = nullptr;
    memory_.Take(sizeof(TQBlock) + b.Name.size());
    block_ = new TQBlock;
    block_->Name = Decode(b.Name);
    block_->BaseX = b.BaseX;
    block_->BaseY = b.BaseY;
  }

  void EndBlock(bool Complete) override {
    if (!block_) return;
    if (Complete) {
      m_.Blocks.push_back(block_);
    } else {
      nested_.erase(block_);
      delete block_;
    }
    block_ = nullptr;
  }

  void AddLine(const dxf::TDxfLine& e) override {
    if (!block_ && added_ < 5) {
      const TQLayer* l = m_.FindLayer(ImportLayer());
      auto flag = [l](bool TQLayer::*f) { return l ? (l->*f ? "Y" : "N") : "NULL"; };
      Trace("DXF LINE: layer='" + e.Layer + "' lid=" + std::to_string(ImportLayer()) +
            " visible=" + flag(&TQLayer::Visible) + " locked=" + flag(&TQLayer::Locked));
    }
    auto* s = new TQLine;
    s->ShapeType = stLine;
    s->X1 = e.X1, s->Y1 = e.Y1, s->X2 = e.X2, s->Y2 = e.Y2;
    s->UpdateBounds();
    s->PenWidth = LayerPenWidth();
    Append(s, e.Color);
  }

  // A circle whose plane is tilted against the map's is seen as an ellipse:
  // a closed polyline of 37 vertices (36 segments) then.
  void AddCircle(const dxf::TDxfCircle& e) override {
    const dxf::TDxfOcs ocs(e.Extrusion);
    if (!ocs.IsFlat()) {
      auto* s = NewPolyline(true);
      for (int i = 0; i <= 36; ++i) {
        const double a = 2 * kPi * i / 36;
        double x, y;
        ocs.ToWorld(e.CenterX + e.Radius * std::cos(a), e.CenterY + e.Radius * std::sin(a), e.CenterZ,
                    x, y);
        s->AddPoint(x, y);
      }
      Append(s, e.Color);
      return;
    }
    auto* s = new TQCircle;
    s->ShapeType = stCircle;
    ocs.ToWorld(e.CenterX, e.CenterY, e.CenterZ, s->CenterX, s->CenterY);
    s->Radius = e.Radius;
    s->UpdateBounds();
    s->PenWidth = LayerPenWidth();
    Append(s, e.Color);
  }

  // 21 vertices (20 segments) counter-clockwise from the start angle, in the
  // arc's own plane.
  void AddArc(const dxf::TDxfArc& e) override {
    double sweep = e.EndAngle - e.StartAngle;
    if (sweep < 0) sweep += 360;
    const dxf::TDxfOcs ocs(e.Extrusion);
    auto* s = NewPolyline(false);
    for (int i = 0; i <= kArcSegments; ++i) {
      const double a = (i * sweep / kArcSegments + e.StartAngle) * kPi / 180;
      double x, y;
      ocs.ToWorld(e.CenterX + e.Radius * std::cos(a), e.CenterY + e.Radius * std::sin(a), e.CenterZ, x,
                  y);
      s->AddPoint(x, y);
    }
    Append(s, e.Color);
  }

  // 37 vertices from the start to the end parameter; closed when the span
  // covers the whole ellipse (within 0.01 rad). The minor axis is the
  // extrusion direction crossed with the major axis, each point seen from
  // above the map.
  void AddEllipse(const dxf::TDxfEllipse& e) override {
    const double span = e.EndParam - e.StartParam;
    const bool closed = std::fabs(span) >= 6.2731853071795864;
    double n[3] = {e.Extrusion.X, e.Extrusion.Y, e.Extrusion.Z};
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(len > 0) || !std::isfinite(len)) n[0] = 0, n[1] = 0, n[2] = 1;
    else n[0] /= len, n[1] /= len, n[2] /= len;
    const double mx = e.MajorX, my = e.MajorY, mz = e.MajorZ;
    const double minorX = e.Ratio * (n[1] * mz - n[2] * my);
    const double minorY = e.Ratio * (n[2] * mx - n[0] * mz);
    auto* s = NewPolyline(closed);
    for (int i = 0; i <= 36; ++i) {
      const double t = span * i / 36 + e.StartParam;
      const double c = std::cos(t), sn = std::sin(t);
      s->AddPoint(e.CenterX + c * mx + sn * minorX, e.CenterY + c * my + sn * minorY);
    }
    Append(s, e.Color);
  }

  // Corners 1, 2, 4, 3: the file gives a quadrilateral's corners in zigzag
  // order (a 3D face in ring order: 1, 2, 3, 4). A triangle repeats its third
  // corner as the fourth.
  void AddSolid(const dxf::TDxfSolid& e) override {
    auto* s = NewPolyline(true);
    s->AddPoint(e.X[0], e.Y[0]);
    s->AddPoint(e.X[1], e.Y[1]);
    const int third = e.Face ? 2 : 3, fourth = e.Face ? 3 : 2;
    s->AddPoint(e.X[third], e.Y[third]);
    if (!(e.X[2] == e.X[3] && e.Y[2] == e.Y[3])) s->AddPoint(e.X[fourth], e.Y[fourth]);
    Append(s, e.Color);
  }

  void AddPoint(const dxf::TDxfPoint& e) override {
    if (block_) {
      auto* s = new TQPoint;
      s->X = e.X, s->Y = e.Y, s->PointSize = 3;
      s->ShapeType = stPoint;
      s->UpdateBounds();
      s->PenWidth = LayerPenWidth();
      Append(s, -1);
      return;
    }
    memory_.Grow(m_.Shapes, 1);
    m_.DrawPoint(e.X, e.Y, ImportLayer());
    memory_.Shape(*m_.Shapes.back());
    ++added_;
  }

  // The curve itself: a spline of control points (with its knots and
  // weights) as points along it, one of fit points through them.
  void AddSpline(const dxf::TDxfSpline& e) override {
    if (e.DroppedValues > 0) {
      ++cutSplines_;
      droppedSplineValues_ += e.DroppedValues;
    }
    const bool closed = (e.Flags & 1) != 0;
    const std::size_t n = std::min(e.Xs.size(), e.Ys.size());
    if (n >= 2 && e.Xs.size() == e.Ys.size()) {
      auto* s = NewPolyline(closed);
      SplinePoints(e, *s);
      Append(s, e.Color);
      return;
    }
    const std::size_t fit = std::min(e.FitXs.size(), e.FitYs.size());
    if (fit >= 2) {
      // The canvas's own curve through points.
      auto* s = new TQPolyline;
      s->ShapeType = stSpline;
      s->Points.reserve(fit + (closed ? 1 : 0));
      for (std::size_t i = 0; i < fit; ++i) s->AddPoint(e.FitXs[i], e.FitYs[i]);
      if (closed) s->AddPoint(e.FitXs[0], e.FitYs[0]);
      Append(s, e.Color);
      return;
    }
    ++degenerate_;
  }

  // Arc segments (bulges) become vertices on their arcs, in the polyline's
  // own plane.
  void AddPolyline(const dxf::TDxfPolyline& e) override {
    if (e.DroppedVertices > 0) {
      ++cutPolylines_;
      droppedVertices_ += e.DroppedVertices;
    }
    if (e.Points.size() < 2) {
      if (!e.Points.empty()) ++degenerate_;
      return;
    }
    const bool closed = (e.Flags & 1) != 0;
    auto* s = NewPolyline(closed);
    const dxf::TDxfOcs ocs(e.Extrusion);
    auto add = [&](double x, double y) {
      if (ocs.IsWorld()) {
        s->AddPoint(x, y);
      } else {
        double wx, wy;
        ocs.ToWorld(x, y, e.Elevation, wx, wy);
        s->AddPoint(wx, wy);
      }
    };
    const std::size_t n = e.Points.size();
    if (e.Bulges.empty()) {
      s->Points.reserve(n);
      for (const auto& [x, y] : e.Points) add(x, y);
    } else {
      std::size_t arcs = 0;
      for (std::size_t i = 0; i < n; ++i)
        if (e.Bulges[i] != 0 && (closed || i + 1 < n)) ++arcs;
      // Fewer points per arc where the polyline would pass the vertex limit.
      const std::size_t room = dxf::kMaxDxfVertices > n ? dxf::kMaxDxfVertices - n : 0;
      const int segments = arcs == 0 ? 1
                                     : static_cast<int>(std::clamp<std::size_t>(room / arcs + 1, 1,
                                                                                 kArcSegments));
      for (std::size_t i = 0; i < n; ++i) {
        const auto [x1, y1] = e.Points[i];
        add(x1, y1);
        if (i + 1 == n && !closed) break;
        const auto [x2, y2] = e.Points[(i + 1) % n];
        BulgePoints(x1, y1, x2, y2, e.Bulges[i], segments, add);
      }
    }
    Append(s, e.Color);
  }

  // Left-aligned, bottom at the anchor, in the import layer's colour; an
  // MTEXT by its attachment point.
  void AddText(const dxf::TDxfText& e) override {
    if (e.DroppedBytes > 0) ++cutTexts_, droppedTextBytes_ += e.DroppedBytes;
    if (e.Text.empty()) return;
    if (!unknownPage_.empty())
      for (char c : e.Text)
        if (static_cast<unsigned char>(c) >= 0x80) {
          ++unknownPageTexts_;
          break;
        }
    const std::string decoded = Decode(e.Text);
    std::string text = e.MText ? dxf::StripMTextFormatting(decoded) : dxf::StripTextCodes(decoded);
    dxf::TrimLine(text);
    if (text.empty()) return;
    const dxf::TDxfOcs ocs(e.Extrusion);
    auto* s = new TQText;
    s->ShapeType = stText;
    ocs.ToWorld(e.X, e.Y, e.Z, s->X, s->Y);
    s->TextString = text;
    s->Text = text;
    s->FontIndex = -1;
    s->Layer = ImportLayer();
    s->UpdateBounds();  // the box of the record's default height 10
    s->Height = e.Height > 0.1 ? e.Height : 2.5;
    s->FontName = "Arial";
    s->Angle = ocs.WorldAngle(e.Angle);
    s->TextAlign = 0;
    s->TextJustify = 2;
    if (e.MText && e.Attachment >= 1 && e.Attachment <= 9) {
      s->TextAlign = static_cast<uint8_t>((e.Attachment - 1) % 3);
      s->TextJustify = static_cast<uint8_t>((e.Attachment - 1) / 3);
    } else if (!e.MText && e.HasAlignPoint && (e.HJustify != 0 || e.VJustify != 0)) {
      // A justified TEXT stands at its alignment point; aligned and fit
      // texts (3, 5) keep their start point.
      if (e.HJustify == 4) {
        s->TextAlign = 1, s->TextJustify = 1;
      } else if (e.HJustify >= 0 && e.HJustify <= 2) {
        s->TextAlign = e.HJustify;
        s->TextJustify = e.VJustify == 2 ? 1 : e.VJustify == 3 ? 0 : 2;
      }
      if (s->TextAlign != 0 || s->TextJustify != 2) ocs.ToWorld(e.AlignX, e.AlignY, e.AlignZ, s->X, s->Y);
    }
    Append(s, -2);
  }

  // The block's shapes, each placed: base point to the origin, scaled,
  // rotated counter-clockwise, moved to the insertion point (and along the
  // columns and rows of an array), in the plane of the extrusion.
  void AddInsert(const dxf::TDxfInsert& e) override {
    if (block_) {
      memory_.Take(sizeof(dxf::TDxfInsert) + e.BlockName.size() + e.Layer.size());
      nested_[block_].push_back(e);
      nested_[block_].back().BlockName = Decode(e.BlockName);  // kept decoded
      return;
    }
    const TQBlock* block = IndexedBlock(Decode(e.BlockName));
    if (!block) {
      ++missingBlocks_;
      return;
    }
    const int colour = e.Color >= 0 ? dxf::DXFColorToTColor(e.Color) : -1;
    PlaceArray(*block, e, Affine(), colour, 0);
  }

 private:
  // Every DXF layer name maps to the import layer of this file.
  int ImportLayer() const { return m_.DXFImportLayer; }
  TColor LayerPen() const {
    const TQLayer* l = m_.FindLayer(ImportLayer());
    return l ? l->PenFg : 0;
  }
  int LayerPenWidth() const {
    const TQLayer* l = m_.FindLayer(ImportLayer());
    return l ? l->PenWidth : 1;
  }
  std::string Decode(const std::string& bytes) const { return dxf::DecodeDxfText(bytes, codePage_); }

  // FindBlock's answer, looked up in an index: the block list is complete
  // once the entities are read, and a file with many blocks and many
  // references would otherwise cost blocks x references name comparisons.
  const TQBlock* IndexedBlock(const std::string& Name) {
    if (!blocksIndexed_) {
      for (TQBlock* b : m_.Blocks) blockIndex_.emplace(b->Name, b);  // the first of a name stays
      blocksIndexed_ = true;
    }
    const auto it = blockIndex_.find(Name);
    return it == blockIndex_.end() ? nullptr : it->second;
  }
  TQPolyline* NewPolyline(bool Closed) {
    auto* s = new TQPolyline;
    s->Closed = Closed;
    s->ShapeType = Closed ? stPolygon : stPolyline;
    return s;
  }

  // The vertices strictly between (x1, y1) and (x2, y2) on the arc of the
  // bulge (the tangent of a quarter of its angle, positive counter-clockwise).
  template <typename Add>
  static void BulgePoints(double x1, double y1, double x2, double y2, double b, int segments, Add&& add) {
    const double d = std::hypot(x2 - x1, y2 - y1);
    if (b == 0 || !(d > 0) || !std::isfinite(b)) return;
    const double theta = 4 * std::atan(b);
    const double ux = (x2 - x1) / d, uy = (y2 - y1) / d;
    const double h = d * (1 - b * b) / (4 * b);  // from the chord's middle to the centre, to its left
    const double cx = (x1 + x2) / 2 - uy * h, cy = (y1 + y2) / 2 + ux * h;
    const double r = std::hypot(x1 - cx, y1 - cy);
    const double a1 = std::atan2(y1 - cy, x1 - cx);
    for (int k = 1; k < segments; ++k) {
      const double a = a1 + theta * k / segments;
      add(cx + r * std::cos(a), cy + r * std::sin(a));
    }
  }

  // Points along a spline of control points: the B-spline of its degree,
  // knots and weights, 8 points per control point; its control polygon when
  // those do not fit together.
  static void SplinePoints(const dxf::TDxfSpline& e, TQPolyline& s) {
    const std::size_t n = e.Xs.size();
    const int p = e.Degree;
    const bool knotsFit = p >= 1 && n > static_cast<std::size_t>(p) && e.Knots.size() == n + p + 1 &&
                          std::is_sorted(e.Knots.begin(), e.Knots.end()) && e.Knots[n] > e.Knots[p];
    const bool weighted = e.Weights.size() == n;
    if (!knotsFit) {
      s.Points.reserve(n);
      for (std::size_t i = 0; i < n; ++i) s.AddPoint(e.Xs[i], e.Ys[i]);
      return;
    }
    const std::size_t samples = std::clamp<std::size_t>(8 * n, 16, dxf::kMaxDxfVertices);
    const double u0 = e.Knots[p], u1 = e.Knots[n];
    std::vector<double> wx(p + 1), wy(p + 1), ww(p + 1);
    s.Points.reserve(samples + 1);
    std::size_t span = p;
    for (std::size_t k = 0; k <= samples; ++k) {
      const double u = k == samples ? u1 : u0 + (u1 - u0) * k / samples;
      while (span + 1 < n && e.Knots[span + 1] <= u) ++span;
      // de Boor on homogeneous points.
      for (int j = 0; j <= p; ++j) {
        const std::size_t i = span - p + j;
        const double w = weighted && e.Weights[i] > 0 ? e.Weights[i] : 1.0;
        wx[j] = e.Xs[i] * w, wy[j] = e.Ys[i] * w, ww[j] = w;
      }
      for (int r = 1; r <= p; ++r)
        for (int j = p; j >= r; --j) {
          const std::size_t i = span - p + j;
          const double den = e.Knots[i + p - r + 1] - e.Knots[i];
          const double a = den > 0 ? (u - e.Knots[i]) / den : 0;
          wx[j] = (1 - a) * wx[j - 1] + a * wx[j];
          wy[j] = (1 - a) * wy[j - 1] + a * wy[j];
          ww[j] = (1 - a) * ww[j - 1] + a * ww[j];
        }
      s.AddPoint(wx[p] / ww[p], wy[p] / ww[p]);
    }
  }

  // The map of a block reference from block to world coordinates.
  static Affine Placement(const dxf::TDxfInsert& e, double dx, double dy) {
    const double rad = e.Angle * kPi / 180, c = std::cos(rad), s = std::sin(rad);
    // In the object plane: scale about the base point, turn, move to the
    // insertion point (and along the array).
    Affine local{c * e.ScaleX, -s * e.ScaleY, 0, s * e.ScaleX, c * e.ScaleY, 0};
    local.c = e.X + c * dx - s * dy;
    local.f = e.Y + s * dx + c * dy;
    const dxf::TDxfOcs ocs(e.Extrusion);
    double m[6];
    ocs.Affine(e.Z, m);
    const Affine plane{m[0], m[1], m[2], m[3], m[4], m[5]};
    return plane.After(local);
  }

  // Copies the block's shapes through the map (the base point first to the
  // origin), and the blocks it references in turn.
  void Place(const TQBlock& block, const Affine& placement, int colour, int depth) {
    // Blocks that reference each other many times over cost a bounded time.
    if (placements_ >= kMaxDxfInsertLines) {
      ++droppedPlacements_;
      return;
    }
    ++placements_;
    const Affine map = placement.After(Affine{1, 0, -block.BaseX, 0, 1, -block.BaseY});
    for (std::size_t i = 0; i < block.BlockShapes.size(); ++i) {
      if (insertShapes_ >= kMaxDxfInsertLines) {
        ++droppedInsertShapes_;
        continue;
      }
      const TQShape* shape = block.BlockShapes[i];
      const bool own = i < block.OwnPen.size() && block.OwnPen[i];
      const TColor pen = own ? shape->PenFg : colour >= 0 ? static_cast<TColor>(colour) : LayerPen();
      if (TQShape* copy = Copy(*shape, map)) {
        ++insertShapes_;
        AppendPlaced(copy, pen);
      }
    }
    const auto nested = nested_.find(&block);
    if (nested == nested_.end()) return;
    for (const dxf::TDxfInsert& e : nested->second) {
      const TQBlock* inner = IndexedBlock(e.BlockName);
      if (!inner) {
        ++missingBlocks_;
        continue;
      }
      if (depth + 1 >= kMaxBlockDepth) {
        ++deepReferences_;
        continue;
      }
      // By block: the inner shapes take this reference's colour.
      const int own = e.Color >= 0 ? dxf::DXFColorToTColor(e.Color) : -1;
      const int innerColour = e.Color == 0 || own < 0 ? colour : own;
      PlaceArray(*inner, e, map, innerColour, depth + 1);
    }
  }

  // Every copy of a reference's columns and rows, through `outer`; once the
  // cap is reached, the copies left are counted.
  void PlaceArray(const TQBlock& block, const dxf::TDxfInsert& e, const Affine& outer, int colour, int depth) {
    const uint64_t columns = static_cast<uint64_t>(std::max(e.Columns, 1));
    const uint64_t cells = columns * static_cast<uint64_t>(std::max(e.Rows, 1));
    for (uint64_t k = 0; k < cells; ++k) {
      if (placements_ >= kMaxDxfInsertLines) {
        droppedPlacements_ += static_cast<std::size_t>(cells - k);
        return;
      }
      if (insertShapes_ >= kMaxDxfInsertLines) {
        droppedInsertShapes_ += static_cast<std::size_t>((cells - k) * block.BlockShapes.size());
        return;
      }
      const double c = static_cast<double>(k % columns), r = static_cast<double>(k / columns);
      Place(block, outer.After(Placement(e, c * e.ColumnSpacing, r * e.RowSpacing)), colour, depth);
    }
  }

  // A block's shape placed by the map; null for a kind that blocks do not
  // hold.
  static TQShape* Copy(const TQShape& shape, const Affine& map) {
    if (const auto* l = dynamic_cast<const TQLine*>(&shape)) {
      auto* s = new TQLine;
      s->ShapeType = stLine;
      s->PenWidth = l->PenWidth;
      map.Apply(l->X1, l->Y1, s->X1, s->Y1);
      map.Apply(l->X2, l->Y2, s->X2, s->Y2);
      s->UpdateBounds();
      return s;
    }
    if (const auto* c = dynamic_cast<const TQCircle*>(&shape)) {
      if (map.Similar()) {
        auto* s = new TQCircle;
        s->ShapeType = stCircle;
        s->PenWidth = c->PenWidth;
        map.Apply(c->CenterX, c->CenterY, s->CenterX, s->CenterY);
        s->Radius = c->Radius * map.Scale();
        s->UpdateBounds();
        return s;
      }
      // Scaled unevenly: an ellipse.
      auto* s = new TQPolyline;
      s->Closed = true;
      s->ShapeType = stPolygon;
      for (int i = 0; i <= 36; ++i) {
        const double a = 2 * kPi * i / 36;
        double x, y;
        map.Apply(c->CenterX + c->Radius * std::cos(a), c->CenterY + c->Radius * std::sin(a), x, y);
        s->AddPoint(x, y);
      }
      return s;
    }
    if (const auto* p = dynamic_cast<const TQPolyline*>(&shape)) {
      auto* s = new TQPolyline;
      s->Closed = p->Closed;
      s->ShapeType = p->ShapeType;
      s->PenWidth = p->PenWidth;
      s->Points.reserve(p->Points.size());
      for (const TPointD& v : p->Points) {
        double x, y;
        map.Apply(v.x, v.y, x, y);
        s->AddPoint(x, y);
      }
      return s;
    }
    if (const auto* p = dynamic_cast<const TQPoint*>(&shape)) {
      auto* s = new TQPoint;
      s->ShapeType = stPoint;
      s->PointSize = p->PointSize;
      s->PenWidth = p->PenWidth;
      map.Apply(p->X, p->Y, s->X, s->Y);
      s->UpdateBounds();
      return s;
    }
    if (const auto* t = dynamic_cast<const TQText*>(&shape)) {
      auto* s = new TQText;
      s->ShapeType = stText;
      map.Apply(t->X, t->Y, s->X, s->Y);
      s->TextString = t->TextString;
      s->Text = t->Text;
      s->FontIndex = -1;
      s->UpdateBounds();
      // Along the placed baseline, as high as the placed text stands; a
      // mirrored text is drawn readable.
      const double a = t->Angle * kPi / 180;
      const double bx = map.a * std::cos(a) + map.b * std::sin(a), by = map.d * std::cos(a) + map.e * std::sin(a);
      const double hx = -map.a * std::sin(a) + map.b * std::cos(a), hy = -map.d * std::sin(a) + map.e * std::cos(a);
      s->Angle = bx == 0 && by == 0 ? t->Angle : std::atan2(by, bx) * 180 / kPi;
      s->Height = t->Height * std::hypot(hx, hy);
      if (!(s->Height > 0.1)) s->Height = 2.5;
      s->FontName = t->FontName;
      s->TextAlign = t->TextAlign;
      s->TextJustify = t->TextJustify;
      return s;
    }
    return nullptr;
  }

  // A polyline is whole when appended: its vertex list gives back what it
  // reserved while growing.
  void Append(TQPolyline* s, int Colour) {
    s->Points.shrink_to_fit();
    Append(static_cast<TQShape*>(s), Colour);
  }
  // The shape with the colour of its index (-1: none given, -2: the layer's
  // always): into the block being read, or onto the canvas.
  void Append(TQShape* s, int Colour) {
    const int mapped = Colour >= 0 ? dxf::DXFColorToTColor(Colour) : -1;
    if (block_) {
      std::unique_ptr<TQShape> own(s);
      memory_.Grow(block_->BlockShapes, 1);
      memory_.Shape(*s);
      own.release();
      s->PenFg = mapped >= 0 ? static_cast<TColor>(mapped) : 0;
      block_->BlockShapes.push_back(s);
      block_->OwnPen.push_back(mapped >= 0);
      return;
    }
    AppendPlaced(s, mapped >= 0 ? static_cast<TColor>(mapped) : LayerPen());
  }
  void AppendPlaced(TQShape* s, TColor Pen) {
    std::unique_ptr<TQShape> own(s);
    memory_.Grow(m_.Shapes, 1);
    memory_.Shape(*s);
    own.release();
    s->Layer = ImportLayer();
    s->Number = m_.NextShapeNumber++;
    s->PenFg = Pen;
    m_.Shapes.push_back(s);
    m_.ShapeCount = static_cast<int>(m_.Shapes.size());
    ++added_;
  }

  TQuarixCanvasModel& m_;
  TImportMemory& memory_;
  int codePage_ = 0;
  std::string unknownPage_;
  std::size_t unknownPageTexts_ = 0;
  int added_ = 0;
  TQBlock* block_ = nullptr;  // the block being read
  // The block references inside each block of this file.
  std::unordered_map<const TQBlock*, std::vector<dxf::TDxfInsert>> nested_;
  std::size_t insertShapes_ = 0, droppedInsertShapes_ = 0;
  std::size_t placements_ = 0, droppedPlacements_ = 0;
  std::size_t missingBlocks_ = 0, deepReferences_ = 0, degenerate_ = 0;
  std::size_t droppedVertices_ = 0, cutPolylines_ = 0;
  std::size_t droppedSplineValues_ = 0, cutSplines_ = 0;
  std::size_t droppedTextBytes_ = 0, cutTexts_ = 0;
  std::map<std::string, std::size_t> skipped_;
  std::size_t skippedOther_ = 0;
  std::unordered_map<std::string, const TQBlock*> blockIndex_;
  bool blocksIndexed_ = false;
};

}  // namespace

std::string DxfImportLayerName(const std::string& FileName) {
  const std::size_t slash = FileName.find_last_of("/\\");
  return "_dxf_" + (slash == std::string::npos ? FileName : FileName.substr(slash + 1));
}

TQBlock* FindBlock(const TQuarixCanvasModel& Model, const std::string& Name) {
  for (TQBlock* b : Model.Blocks)
    if (b->Name == Name) return b;
  return nullptr;
}

void SetDxfTraceSink(TDxfTextSink Sink) { TraceSink() = std::move(Sink); }

std::string ChooseDxfImportLayerName(const TQuarixCanvasModel& Model, const std::string& Path,
                                     const std::map<std::string, std::string>& Owned) {
  const auto owned = Owned.find(TImportRecord::ImportFileKey(Path));
  if (owned != Owned.end() && Model.LayerFindByName(owned->second) >= 0) return owned->second;
  const std::string base = DxfImportLayerName(Path);
  if (Model.LayerFindByName(base) < 0) return base;
  for (int n = 2;; ++n) {
    const std::string name = base + " (" + std::to_string(n) + ")";
    if (Model.LayerFindByName(name) < 0) return name;
  }
}

bool DXFLoad(TQuarixCanvasModel& Model, const std::string& FileName,
             const TDxfTextSink& ShowMessage, const std::string& LayerName,
             const TImportProgress& Progress) {
  auto show = [&ShowMessage](const std::string& text) {
    if (ShowMessage) ShowMessage(text);
    else prompts::ShowMessage(QString::fromStdString(text));
  };
  // A file that cannot be read (gone since it was chosen, a FIFO, a device,
  // too large) is told with its reason; a FIFO is never waited on.
  FileReadBuffer file;
  if (!file.Open(FileName, kMaxDxfFileBytes)) {
    show("DXF load failed: " + FileName + " cannot be read (" + file.Reader().Why() + ")");
    return false;
  }
  const uint64_t size = file.Reader().Size();
  std::istream in(&file);

  // The file is read onto a work layer; the import layer keeps what it holds
  // until the read has given shapes.
  const std::string layerName = LayerName.empty() ? DxfImportLayerName(FileName) : LayerName;
  TImportStage stage(Model, layerName);
  const int previousImportLayer = Model.DXFImportLayer;
  Model.DXFImportLayer = stage.Layer();
  if (TQLayer* l = Model.FindLayer(stage.Layer())) {
    l->Visible = true;  // the import layer's flags, as the shapes will find them
    l->Locked = true;
  }
  TImportMemory memory;
  TCanvasDxfImport import(Model, memory);
  // Four passes over the file.
  std::function<bool(uint64_t)> progress;
  if (Progress)
    progress = [&Progress, size](uint64_t bytes) { return Progress(std::min(bytes, 4 * size), 4 * size); };
  // What the file holds does not fit (counted, or an allocation failed all
  // the same): refused, the map as it was.
  const auto noRoom = [&] {
    stage.Abort();
    Model.DXFImportLayer = previousImportLayer;
    show("DXF load failed: " + FileName + " was not imported: " + memory.Why() + ".");
    return false;
  };
  dxf::TDxfReadResult result;
  try {
    result = dxf::ReadDxf(in, import, progress);
  } catch (const TImportNoRoom&) {
    return noRoom();
  } catch (const std::bad_alloc&) {
    return noRoom();
  }
  // A read that failed part-way ends every pass early: what was read is not
  // the file, and is dropped whatever the passes made of it.
  const bool readWhole = !file.Reader().Failed();
  if (!readWhole || result != dxf::TDxfReadResult::Ok || import.Added() == 0) {
    stage.Abort();
    Model.DXFImportLayer = previousImportLayer;
    if (!readWhole) {
      show("DXF load failed: " + FileName + " cannot be read (" + file.Reader().Why() + ")");
    } else if (result == dxf::TDxfReadResult::NoEntities) {
      show("DXF load failed: ENTITIES section not found");
    } else if (result == dxf::TDxfReadResult::Ok) {
      const std::string leftOut = import.LeftOut();
      show("DXF import: no shape was read from " + FileName + (leftOut.empty() ? "." : "; left out " + leftOut + "."));
    }
    return false;
  }
  const int layer = stage.Commit();
  Model.DXFImportLayer = layer;
  Model.CurrentLayer = layer;
  if (TQLayer* l = Model.FindLayer(layer)) {
    l->Visible = true;
    l->Locked = true;
  }
  Model.WorldExtents();
  Model.NeedsRedraw = true;
  Model.Refresh();
  const std::string leftOut = import.LeftOut();
  if (!leftOut.empty()) show("DXF import: left out " + leftOut + ".");
  return true;
}

bool DXFLoadReplace(TQuarixCanvasModel& Model, const std::string& FileName,
                    const TDxfTextSink& ShowMessage, const std::string& LayerName,
                    const TImportProgress& Progress) {
  return DXFLoad(Model, FileName, ShowMessage, LayerName, Progress);
}
