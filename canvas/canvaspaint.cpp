// Painting: the back buffer's content (background, grid, shapes) and what
// every paint draws over it (rubber band, overlays, scale bar).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <typeinfo>

#include "app/formats.h"
#include "canvas/canvasmodel.h"
#include "canvas/geometry.h"

namespace {

constexpr int kThinning = 3;          // pixels: a point this close to the last drawn one is skipped
constexpr int kTextCell = 60;         // pixels: one text per cell
// Beyond this count GridLines refuses the step, and BuildGridPlan falls back to the automatic
// step.
constexpr int kMaxGridLines = 1000;   // per axis

// A number with at most `decimals` decimals, trailing zeros and a bare
// period left out: 1250, 12.5, 0.125.
std::string GridLabel(double v, int decimals) {
  // For example, 1250 with one decimal gives "1250.0", which trims to "1250". 12.50 trims to
  // "12.5", and 0.125 with three decimals stays as it is.
  std::string s = FormatFixed(v, decimals);
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  // A tiny negative value rounds to "-0.0", which trims to "-0" and is then shown as "0".
  if (s == "-0") s = "0";
  return s;
}

// Lines of one grid axis from `lo` to `hi` with the given step; false when
// there would be more than the bound.
bool GridLines(double lo, double hi, double step, std::vector<double>& out) {
  out.clear();
  // Refuses a zero, negative, NaN or infinite step.
  if (!(step > 0) || !std::isfinite(step)) return false;
  const double first = std::floor(lo / step) * step;
  const double count = std::floor((hi - first) / step) + 1;
  // The last condition catches a step too small to change the coordinate, where every line would
  // fall in the same place.
  if (!std::isfinite(count) || count > kMaxGridLines || first + step == first) return false;
  for (int i = 0; i < static_cast<int>(count); ++i) {
    const double v = first + i * step;
    // Guards against rounding in count, which could add one line past hi.
    if (v <= hi) out.push_back(v);
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Decisions

namespace {

// A set of layer numbers: a table for the usual small numbers, a list for
// any others.
class LayerSet {
 public:
  void Add(int n) {
    // Numbers 0 to 65535 go into a byte table grown only as far as the largest number seen.
    // Negative and larger numbers go into a list searched one by one.
    if (n >= 0 && n < kTable) {
      if (static_cast<std::size_t>(n) >= table_.size()) table_.resize(static_cast<std::size_t>(n) + 1, 0);
      table_[static_cast<std::size_t>(n)] = 1;
    } else {
      others_.push_back(n);
    }
  }
  bool Contains(int n) const {
    // A number in the table's range that lies beyond its current size falls through to the list.
    if (n >= 0 && static_cast<std::size_t>(n) < table_.size()) return table_[static_cast<std::size_t>(n)] != 0;
    return !others_.empty() && std::find(others_.begin(), others_.end(), n) != others_.end();
  }

 private:
  static constexpr int kTable = 65536;
  std::vector<char> table_;
  std::vector<int> others_;
};

// One multiply-and-xor step of a 64-bit running hash. HashShapes starts the chain.
uint64_t Mix(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001b3ULL; }
// Hashes the exact bit pattern of the double, so any change to a coordinate, even of sign on zero,
// changes the hash.
uint64_t Bits(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

// What a drawn shape's picture depends on besides its geometry, which its
// box stands for.
uint64_t MixShape(uint64_t h, const TQShape* s) {
  // The shape's address is mixed in, so two shapes with equal fields still hash apart. Pairs of
  // 32-bit fields are packed into one 64-bit value per step.
  h = Mix(h, reinterpret_cast<uintptr_t>(s));
  h = Mix(h, (static_cast<uint64_t>(static_cast<uint32_t>(s->Number)) << 32) | static_cast<uint32_t>(s->Layer));
  h = Mix(h, (static_cast<uint64_t>(static_cast<uint32_t>(s->ShapeType)) << 32) | s->PenFg);
  h = Mix(h, (static_cast<uint64_t>(static_cast<uint32_t>(s->PenWidth)) << 32) | s->BrushFg);
  h = Mix(h, static_cast<uint64_t>(s->BrushStyle) | (static_cast<uint64_t>(s->IsSelected) << 8) |
                 (static_cast<uint64_t>(s->Visible) << 16));
  h = Mix(h, Bits(s->MinX));
  h = Mix(h, Bits(s->MinY));
  h = Mix(h, Bits(s->MaxX));
  return Mix(h, Bits(s->MaxY));
}

}  // namespace

namespace {

// The planning of one rebuild: the window, the visible layers, the thinning
// and the text cells.
class Planner {
 public:
  Planner(const TQuarixCanvasModel& m, const std::vector<TQLayer*>& layers) : m_(m) {
    W_ = std::max(1, m.ControlWidth());
    H_ = std::max(1, m.ControlHeight());
    for (const TQLayer* l : layers)
      if (l->Visible && l->Number >= 0 && l->Number <= m.NextLayerNumber) visible_.Add(l->Number);
    double worldWidth = m.WorldRight - m.WorldLeft;
    // An empty or inverted window falls back to one world unit, so the division below stays
    // finite.
    if (worldWidth <= 0) worldWidth = 1.0;
    // upp_ is world units per pixel and is taken from the width alone. The vertical pixel
    // positions below use the same scale.
    upp_ = worldWidth / W_;
    half_ = upp_ * 0.5;
    left_ = m.WorldLeft, right_ = m.WorldRight, bottom_ = m.WorldBottom, top_ = m.WorldTop;
    // The two extra columns and rows give room to texts in partial cells at the edges, whose
    // positions are clamped into the grid.
    cols_ = W_ / kTextCell + 2;
    rows_ = H_ / kTextCell + 2;
    state_.Taken.assign(static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_), 0);
  }
  void Start(const TPlanState& s) {
    state_.LastX = s.LastX, state_.LastY = s.LastY;
    // The taken cells carry over only when the grid has the same size, which means the control
    // size is unchanged. Otherwise the plan starts with all cells free.
    if (s.Taken.size() == state_.Taken.size()) state_.Taken = s.Taken;
  }
  const TPlanState& State() const { return state_; }
  void TakeLastPoint(TPlanState& s) const { s.LastX = state_.LastX, s.LastY = state_.LastY; }

  // The first pass: a shape in the window on a visible layer, thinned.
  void Consider(std::size_t i, TRenderPlan& plan, std::vector<uint32_t>& texts) {
    const TQShape* s = m_.Shapes[i];
    // Hidden shapes, shapes on hidden layers, shapes with non-finite bounds and shapes whose box
    // misses the window are dropped first.
    if (!s->Visible || !visible_.Contains(s->Layer) || !s->HasFiniteBounds()) return;
    if (s->MaxX < left_ || s->MinX > right_ || s->MaxY < bottom_ || s->MinY > top_) return;
    switch (s->ShapeType) {
      case stText:
        // Only objects of exactly TQText wait for the text pass. Subclasses are dropped here.
        if (typeid(*s) == typeid(TQText)) texts.push_back(static_cast<uint32_t>(i));
        return;
      // Rectangles and lines are kept at any size, even below a pixel.
      case stRectangle:
      case stLine:
        break;
      case stPoint:
        if (typeid(*s) == typeid(TQPoint)) {
          const auto* p = static_cast<const TQPoint*>(s);
          const int px = TruncPixel((p->X - left_) / upp_), py = TruncPixel((top_ - p->Y) / upp_);
          const int dx = px - state_.LastX, dy = py - state_.LastY;
          // A point within 2 pixels of the last kept point on both axes is skipped. With the last
          // at (100,100), a point at (102,98) is skipped, while one at (103,100) is kept and
          // becomes the new last.
          if (dx > -kThinning && dx < kThinning && dy > -kThinning && dy < kThinning) return;
          state_.LastX = px;
          state_.LastY = py;
          break;
        }
        // stPoint shapes that are not exactly TQPoint get the size test instead of thinning.
        [[fallthrough]];
      default:
        // A shape smaller than half a pixel both ways is dropped.
        if (s->MaxX - s->MinX < half_ && s->MaxY - s->MinY < half_) return;
        break;
    }
    // Indexes are appended in the order considered, so FirstPass follows drawing order when the
    // candidates do.
    plan.FirstPass.push_back(static_cast<uint32_t>(i));
  }

  // The text pass: one text per cell.
  void ConsiderText(uint32_t i, TRenderPlan& plan) {
    // Every index here passed Consider's typeid test for TQText.
    const auto* t = static_cast<const TQText*>(m_.Shapes[i]);
    const int px = TruncPixel((t->X - left_) / upp_), py = TruncPixel((top_ - t->Y) / upp_);
    // Off-view texts are clamped into the edge cells. Integer division sends pixel positions from
    // -59 to 59 to cell 0, and a pixel x of 130 lands in column 2.
    const int col = std::clamp(px / kTextCell, 0, cols_ - 1);
    const int row = std::clamp(py / kTextCell, 0, rows_ - 1);
    char& cell = state_.Taken[static_cast<std::size_t>(col) + static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_)];
    // The first text in drawing order claims its cell. Later texts in the same cell are left out.
    if (cell) return;
    cell = 1;
    plan.Texts.push_back(i);
  }

  double Left() const { return left_; }
  double Right() const { return right_; }
  double Bottom() const { return bottom_; }
  double Top() const { return top_; }

 private:
  const TQuarixCanvasModel& m_;
  LayerSet visible_;
  int W_ = 1, H_ = 1, cols_ = 2, rows_ = 2;
  double upp_ = 1, half_ = 0.5, left_ = 0, right_ = 0, bottom_ = 0, top_ = 0;
  TPlanState state_;
};

}  // namespace

TRenderPlan TQuarixCanvasModel::BuildRenderPlan(std::size_t StateAt, TPlanState* State) const {
  TRenderPlan plan;
  Planner planner(*this, Layers);
  const std::size_t n = Shapes.size();
  std::vector<uint32_t> texts;  // candidates of the text pass, in order
  bool stateTaken = false;
  auto consider = [&](std::size_t i) {
    // State receives the thinning state as it stood just before the first considered shape at or
    // after StateAt. ContinueRenderPlan can then replan from StateAt on alone.
    if (State && !stateTaken && i >= StateAt) {
      planner.TakeLastPoint(*State);
      stateTaken = true;
    }
    planner.Consider(i, plan, texts);
  };
  // The shapes the index names for the view, in drawing order; or all of
  // them when there is no index or the view holds most of the drawing.
  std::vector<uint32_t> candidates;
  bool indexed = false;
  if (UseShapeIndex()) {
    // The index is used only when it covers every shape and its query succeeds. Otherwise every
    // shape is considered in order.
    index_.Sync(Shapes);
    indexed = index_.Synced() == n &&
              index_.Query(Shapes, planner.Left(), planner.Right(), planner.Bottom(), planner.Top(), candidates);
  }
  if (indexed) {
    for (uint32_t i : candidates) consider(i);
  } else {
    for (std::size_t i = 0; i < n; ++i) consider(i);
  }
  // When no considered shape reached StateAt, State gets the state after all of them.
  if (State && !stateTaken) planner.TakeLastPoint(*State);

  bool cellsTaken = false;
  for (uint32_t i : texts) {
    // The taken cells are captured the same way, before the first text at or after StateAt.
    if (State && !cellsTaken && i >= StateAt) {
      State->Taken = planner.State().Taken;
      cellsTaken = true;
    }
    planner.ConsiderText(i, plan);
  }
  if (State && !cellsTaken) State->Taken = planner.State().Taken;

  // Over the limit, the oldest shapes in drawing order give way, so the
  // vessel and the recent track are always drawn.
  if (plan.Size() > kMaxShapesDrawn) {
    // Both lists ascend by index. Walking back from their ends and taking the higher index each
    // time keeps the kMaxShapesDrawn newest. For example, with FirstPass [1,4,9], Texts [5,7] and
    // a limit of 3, the walk takes 9, 7 and 5, so the kept shapes are 9, 5 and 7.
    std::size_t a = plan.FirstPass.size(), b = plan.Texts.size(), keep = 0;
    while (keep < kMaxShapesDrawn) {
      if (b == 0 || (a > 0 && plan.FirstPass[a - 1] > plan.Texts[b - 1]))
        --a;
      else
        --b;
      ++keep;
    }
    plan.FirstPass.erase(plan.FirstPass.begin(), plan.FirstPass.begin() + static_cast<long>(a));
    plan.Texts.erase(plan.Texts.begin(), plan.Texts.begin() + static_cast<long>(b));
  }
  return plan;
}

TRenderPlan TQuarixCanvasModel::ContinueRenderPlan(std::size_t From, TPlanState State) const {
  TRenderPlan plan;
  Planner planner(*this, Layers);
  // Resumes from a state that BuildRenderPlan captured at From, so shapes from From on are thinned
  // and placed as a full plan would place them, apart from the cap.
  planner.Start(State);
  std::vector<uint32_t> texts;
  for (std::size_t i = From; i < Shapes.size(); ++i) planner.Consider(i, plan, texts);
  for (uint32_t i : texts) planner.ConsiderText(i, plan);
  return plan;
}

bool TQuarixCanvasModel::BuildGridPlan(TGridPlan& Plan) const {
  Plan = TGridPlan();
  const double ww = WorldRight - WorldLeft, wh = WorldTop - WorldBottom;
  // A view with no area, an inverted view or a non-finite view gives no grid.
  if (!(ww > 0) || !(wh > 0) || !std::isfinite(ww) || !std::isfinite(wh)) return false;
  // The automatic step comes from the width, and Y reuses it, so cells come out square.
  double stepX = NiceGridStep(ww, 4), stepY = stepX;
  // A fixed spacing applies only with auto-scale off and both spacings positive.
  const bool fixed = !GridAutoScale && GridSpacingX > 0 && GridSpacingY > 0;
  if (fixed) {
    stepX = GridSpacingX;
    stepY = GridSpacingY;
  }
  if (!GridLines(WorldLeft, WorldRight, stepX, Plan.Xs) || !GridLines(WorldBottom, WorldTop, stepY, Plan.Ys)) {
    // A fixed step that would need too many lines (or cannot change the
    // coordinate at all) gives way to the automatic step.
    stepX = stepY = NiceGridStep(ww, 4);
    if (!GridLines(WorldLeft, WorldRight, stepX, Plan.Xs)) return false;
    if (!GridLines(WorldBottom, WorldTop, stepY, Plan.Ys)) {
      // A tall view can need more lines than the bound with the width's step, so Y then gets its
      // own step from the height.
      stepY = NiceGridStep(wh, 4);
      if (!GridLines(WorldBottom, WorldTop, stepY, Plan.Ys)) return false;
    }
  }
  Plan.StepX = stepX;
  Plan.StepY = stepY;
  // Columns and Rows hold the pixel positions of the lines, in the same order as Xs and Ys.
  for (double x : Plan.Xs) Plan.Columns.push_back(WorldToAbsX(x));
  for (double y : Plan.Ys) Plan.Rows.push_back(WorldToAbsY(y));
  // Axes are drawn only when the world origin lies strictly inside the view.
  if (WorldLeft < 0 && 0 < WorldRight && WorldBottom < 0 && 0 < WorldTop) {
    Plan.Axes = true;
    WorldToScreen(0, 0, Plan.OriginX, Plan.OriginY);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Back buffer

void TQuarixCanvasModel::RenderBackBuffer(TCanvas* Canvas) {
  const int W = ControlWidth(), H = ControlHeight();
  auto background = [&] {
    Canvas->Brush = TBrushState{BackColor, bsSolid};
    Canvas->FillRect(0, 0, W, H);
    DrawGrid(Canvas);
  };
  // The background is painted before planning. The same lambda goes to DrawWithinBounds, which
  // calls it to repaint when it has to drop older shapes.
  background();
  const TRenderPlan plan = BuildRenderPlan();
  DrawWithinBounds(Canvas, {&plan.FirstPass, &plan.Texts}, background);
}

namespace {

// Draws the shapes with the given indexes, each in the colour that shows on
// the background; its own pen colour is put back afterwards.
template <typename It>
void DrawInContrast(const TQuarixCanvasModel& m, TCanvas* Canvas, It first, It last, std::size_t To) {
  const double ww = m.WorldRight - m.WorldLeft, wh = m.WorldTop - m.WorldBottom;
  if (ww == 0 || wh == 0 || !std::isfinite(ww) || !std::isfinite(wh)) return;
  const int W = std::max(1, m.ControlWidth()), H = std::max(1, m.ControlHeight());
  // Stops at the first index not below To, so the indexes must ascend for To to act as an upper
  // bound.
  for (It it = first; it != last && *it < To; ++it) {
    if (*it >= m.Shapes.size()) break;
    TQShape* s = m.Shapes[*it];
    const TColor c = s->PenFg;
    const TColor k = m.GetContrastColor(c);
    // The pen colour is swapped only for this draw and put back after it, so the shape keeps its
    // stored colour.
    if (k != c) s->PenFg = k;
    s->Draw(Canvas, m.WorldLeft, m.WorldRight, m.WorldTop, m.WorldBottom, W, H);
    s->PenFg = c;
  }
}

}  // namespace

void TQuarixCanvasModel::DrawPlanShapes(TCanvas* Canvas, const TRenderPlan& Plan, std::size_t From,
                                        std::size_t To) {
  // lower_bound needs FirstPass ascending. It starts at the first index not below From, and texts
  // are not drawn here.
  DrawInContrast(*this, Canvas, std::lower_bound(Plan.FirstPass.begin(), Plan.FirstPass.end(), From),
                 Plan.FirstPass.end(), To);
}

uint64_t TQuarixCanvasModel::HashShapes(const std::vector<uint32_t>& Indexes) const {
  // Any index outside Shapes ends the hash at once, returning the bitwise complement of the
  // running value.
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (uint32_t i : Indexes) {
    if (i >= Shapes.size()) return ~hash;
    hash = MixShape(hash, Shapes[i]);
  }
  return hash;
}

void TQuarixCanvasModel::DrawShapeList(TCanvas* Canvas, const std::vector<uint32_t>& Indexes) {
  DrawInContrast(*this, Canvas, Indexes.begin(), Indexes.end(), SIZE_MAX);
}

void TQuarixCanvasModel::DrawPlanTexts(TCanvas* Canvas, const TRenderPlan& Plan) {
  DrawInContrast(*this, Canvas, Plan.Texts.begin(), Plan.Texts.end(), SIZE_MAX);
}

void TQuarixCanvasModel::DrawAllShapes(TCanvas* Canvas) {
  const TRenderPlan plan = BuildRenderPlan();
  // With no repaint given, DrawWithinBounds estimates each shape's cost before drawing anything.
  DrawWithinBounds(Canvas, {&plan.FirstPass, &plan.Texts}, {});
}

namespace {

// About the most a shape can take of a paint's bounds, from its box in
// pixels and its vertex count: never less than drawing it takes.
TPaintBudget MostTaken(const TQShape& s, const TQuarixCanvasModel& m, int W, int H) {
  // sx and sy are pixels per world unit on each axis.
  const double sx = W / (m.WorldRight - m.WorldLeft), sy = H / (m.WorldTop - m.WorldBottom);
  const double reach = static_cast<double>(W) + H + 8;
  auto pixels = [reach](double v) { return std::isfinite(v) ? std::min(std::fabs(v), reach) + 4 : reach; };
  // Each extent is capped at the control's width plus height plus 8 pixels, then padded by 4. A
  // non-finite extent counts as that cap. On an 800 by 600 control, a shape 10 world units wide at
  // 2 pixels per unit counts 24 pixels.
  const long long bw = static_cast<long long>(pixels((s.MaxX - s.MinX) * sx));
  const long long bh = static_cast<long long>(pixels((s.MaxY - s.MinY) * sy));
  const long long span = std::max(bw, bh);
  const long long area = std::min<long long>(bw, W + 4) * std::min<long long>(bh, H + 4);
  const long long rows = std::min<long long>(bh, H + 4);
  // The pen width is taken at the view's scale. A width of 1 or less counts as thin lines, while
  // wider pens count covered pixels through WidePenCost.
  const int pen = std::max(1, ViewPenWidth(s.PenWidth, W, H));
  const bool fill = s.BrushStyle != bsClear;
  TPaintBudget most;
  auto segments = [&](long long n) {
    if (pen <= 1) most.Thin += n * (span + 2);
    else most.Covered += n * WidePenCost(pen, span, W, H);
  };
  auto box = [&] {  // rectangles, circles, ellipses: outline and fill
    most.Thin += 2 * (bw + bh) + 8;
    most.Covered += WidePenCost(pen, 2 * (bw + bh), W, H) + (fill ? area : 0);
  };
  switch (s.ShapeType) {
    // Texts count nothing towards the estimate.
    case stText:
      return most;
    case stPoint:
      most.Thin += 8LL * (pen + 4);
      most.Covered += static_cast<long long>(pen + 4) * (pen + 4);
      return most;
    case stRectangle:
    case stCircle:
    case stEllipse:
    case stEllipseTool:
      box();
      return most;
    default:
      break;
  }
  // Exact class tests are used here: a line counts one segment and an arc two. Subclasses go to
  // the polyline test or to the unknown case.
  if (typeid(s) == typeid(TQLine)) {
    segments(1);
  } else if (typeid(s) == typeid(TQArc)) {
    segments(2);
  } else if (const auto* p = dynamic_cast<const TQPolyline*>(&s)) {
    const long long n = static_cast<long long>(p->Points.size());
    if (s.ShapeType == stSpline || s.ShapeType == stArc) {
      // Flattened curves: at most kMaxCurveSteps points each, no longer
      // than their control polygons.
      most.Flattened += (n + 1) * kMaxCurveSteps;
      const long long steps = (n + 1) * (4 * span + kMaxCurveSteps + 2);
      if (pen <= 1) most.Thin += steps;
      else most.Covered += (n + 1) * kMaxCurveSteps * WidePenCost(pen, span, W, H);
    } else {
      // An open or closed polyline with n points counts 2n + 8 segments, and a filled closed ring
      // adds its area and a span per row.
      segments(2 * n + 8);  // a ring clipped far off the view gains corners
      if (fill && p->Closed) most.Covered += area + (2 * n + 8) * rows;
    }
  } else {
    // A shape of any other class gets a cost above kMaxCoveredPixels, so the estimate never fits
    // and the shapes are measured.
    most.Thin = most.Covered = kMaxCoveredPixels + 1;  // no bound known: measured
  }
  return most;
}

// Draws one shape in the colour that shows on the background.
void DrawOne(const TQuarixCanvasModel& m, TCanvas* Canvas, uint32_t i) {
  DrawInContrast(m, Canvas, &i, &i + 1, SIZE_MAX);
}

}  // namespace

bool TQuarixCanvasModel::DrawWithinBounds(TCanvas* Canvas,
                                          std::initializer_list<const std::vector<uint32_t>*> Lists,
                                          const std::function<void()>& Repaint) {
  // GaveWay counts the bounds that gave way. Comparing it with this starting value tells whether
  // any gave way during this call.
  const long gave = Canvas->GaveWay();
  const double ww = WorldRight - WorldLeft, wh = WorldTop - WorldBottom;
  const bool view = ww != 0 && wh != 0 && std::isfinite(ww) && std::isfinite(wh);
  std::size_t count = 0;
  for (const std::vector<uint32_t>* list : Lists) count += list->size();
  auto drawFrom = [&](uint32_t keepFrom) {
    for (const std::vector<uint32_t>* list : Lists)
      for (uint32_t i : *list)
        if (i >= keepFrom) DrawOne(*this, Canvas, i);
  };
  // An unbounded canvas, a degenerate view or fewer than two shapes are drawn in full with no
  // estimate.
  if (!Canvas->Bounded() || !view || count < 2) {
    drawFrom(0);
    return Canvas->GaveWay() != gave;
  }
  // The budget left before any shape is drawn. The measuring pass restores and compares against
  // it.
  const TPaintBudget left = Canvas->Left();
  if (Repaint) {
    // Drawn as they come, with nothing noted per shape: only when a bound
    // gave way are the shapes measured, newest first, and the picture
    // painted again.
    bool gaveWay = false;
    for (const std::vector<uint32_t>* list : Lists) {
      for (uint32_t i : *list) {
        DrawOne(*this, Canvas, i);
        // The optimistic pass stops at the first shape that makes a bound give way.
        if ((gaveWay = Canvas->GaveWay() != gave)) break;
      }
      if (gaveWay) break;
    }
    if (!gaveWay) return false;
  } else {
    // Under the most that the shapes' boxes allow, nothing gives way.
    const int W = std::max(1, ControlWidth()), H = std::max(1, ControlHeight());
    TPaintBudget most;
    bool fits = true;
    for (const std::vector<uint32_t>* list : Lists) {
      for (uint32_t i : *list) {
        if (i < Shapes.size()) most += MostTaken(*Shapes[i], *this, W, H);
        // The sum stops at the first shape that takes it past the budget.
        if (!(fits = most.Within(left))) break;
      }
      if (!fits) break;
    }
    if (fits) {
      drawFrom(0);
      return Canvas->GaveWay() != gave;
    }
  }
  // Newest first (the highest index of all lists): what each takes,
  // measured against the bounds as they were before the shapes, until one
  // more would pass a bound. The newest is drawn whatever it takes.
  uint32_t keepFrom = 0;
  // Walks all lists as one sequence, ordered by index from highest to lowest, by keeping a
  // remaining count per list.
  std::vector<std::size_t> ends;  // per list: shapes not yet counted
  for (const std::vector<uint32_t>* list : Lists) ends.push_back(list->size());
  // The measuring starts from the budget as it was before the optimistic pass.
  Canvas->RestoreLeft(left);
  Canvas->SetMeasuring(true);
  TPaintBudget sum;
  bool newest = true;
  for (;;) {
    std::size_t from = ends.size();
    uint32_t index = 0;
    std::size_t k = 0;
    for (const std::vector<uint32_t>* list : Lists) {
      // The highest remaining index of all lists is measured next.
      if (ends[k] > 0 && (from == ends.size() || (*list)[ends[k] - 1] > index)) {
        from = k;
        index = (*list)[ends[k] - 1];
      }
      ++k;
    }
    if (from == ends.size()) break;  // all of them fit
    --ends[from];
    const TPaintBudget before = Canvas->Left();
    DrawOne(*this, Canvas, index);
    // The shape's cost is the budget it used up, measured in measuring mode.
    sum += before - Canvas->Left();
    // The newest shape is counted whatever it takes. The first later shape that passes the budget
    // cuts off itself and everything older. For example, with FirstPass [2,5,8] and Texts [6], if
    // 8 and 6 fit but 5 does not, keepFrom is 6, and 8 and then 6 are drawn.
    if (!newest && !sum.Within(left)) {
      keepFrom = index + 1;
      break;
    }
    newest = false;
  }
  Canvas->SetMeasuring(false);
  if (Repaint) {
    if (keepFrom == 0) return true;  // the newest alone passed a bound: drawn as it could be
    Canvas->RestoreLeft(left);
    // The background is painted again over the optimistic pass, with the budget restored, before
    // the kept shapes are drawn.
    Repaint();
  }
  // Draws the shapes with index at or above keepFrom, list by list.
  drawFrom(keepFrom);
  return true;
}

void TQuarixCanvasModel::DrawGrid(TCanvas* Canvas) {
  if (!GridVisible) return;
  TGridPlan plan;
  if (!BuildGridPlan(plan)) return;
  const int W = ControlWidth(), H = ControlHeight();
  Canvas->Pen = TPenState{GridColor, 1, psDot, TPenMode::Copy};
  // The lines span the world window in pixels, not the whole control.
  const int top = WorldToAbsY(WorldTop), bottom = WorldToAbsY(WorldBottom);
  const int left = WorldToAbsX(WorldLeft), right = WorldToAbsX(WorldRight);
  for (int x : plan.Columns) Canvas->Line(x, top, x, bottom);
  for (int y : plan.Rows) Canvas->Line(left, y, right, y);

  Canvas->Pen.Style = psSolid;
  Canvas->Font = TFontState{"Tahoma", 8, false, false, 0, clBlack};
  Canvas->Brush = TBrushState{clWhite, bsSolid};
  // Labels get one decimal for steps of 1 or more and three below that, trimmed by GridLabel.
  const int decimalsX = plan.StepX >= 1 ? 1 : 3;
  const int decimalsY = plan.StepY >= 1 ? 1 : 3;
  for (std::size_t i = 0; i < plan.Xs.size(); ++i) {
    const int sx = plan.Columns[i];
    // X labels along the bottom edge are skipped within 4 pixels of the left and in the last 50
    // pixels on the right.
    if (sx <= 4 || sx > W - 50) continue;
    const std::string text = GridLabel(plan.Xs[i], decimalsX);
    const int w = Canvas->TextWidth(text), h = Canvas->TextHeight(text);
    const int half = w / 2;
    Canvas->FillRect(sx - half - 2, H - h - 4, sx + half + 2, H - 2);
    Canvas->TextOut(sx - half, H - h - 3, text);
  }
  for (std::size_t i = 0; i < plan.Ys.size(); ++i) {
    const int sy = plan.Rows[i];
    // Y labels are skipped near the top and in the bottom 20 pixels, where the X labels sit.
    if (sy <= 14 || sy > H - 20) continue;
    const std::string text = GridLabel(plan.Ys[i], decimalsY);
    const int w = Canvas->TextWidth(text), h = Canvas->TextHeight(text);
    const int half = h / 2;
    Canvas->FillRect(2, sy - half - 1, w + 6, sy + half + 1);
    Canvas->TextOut(4, sy - half, text);
  }
  // The red axes run through the origin across the whole control.
  if (plan.Axes) {
    Canvas->Pen = TPenState{clRed, 1, psSolid, TPenMode::Copy};
    Canvas->Line(0, plan.OriginY, W, plan.OriginY);
    Canvas->Line(plan.OriginX, 0, plan.OriginX, H);
  }
  Canvas->Brush.Style = bsClear;
}

// ---------------------------------------------------------------------------
// Over the back buffer

void TQuarixCanvasModel::RenderOverlays(TCanvas* Canvas) {
  // The order sets the stacking: the rubber band and distance first, the labels next, then the
  // panels, the status box and the scale bar on top.
  RenderUnderLabels(Canvas);
  RenderLabels(Canvas);
  RenderOverLabels(Canvas);
}

void TQuarixCanvasModel::RenderUnderLabels(TCanvas* Canvas) {
  DrawRubberBand(Canvas);
  DrawDistanceOverlay(Canvas);
}

void TQuarixCanvasModel::RenderLabels(TCanvas* Canvas) {
  DrawDepthLabelsOverlay(Canvas);
  DrawEventLabelsOverlay(Canvas);
}

void TQuarixCanvasModel::RenderOverLabels(TCanvas* Canvas) {
  DrawCurrentDepthOverlay(Canvas);
  DrawCurrentSpeedOverlay(Canvas);
  DrawGGAOverlay(Canvas);
  DrawScaleBar(Canvas);
}

void TQuarixCanvasModel::DrawRubberBand(TCanvas* Canvas) {
  if (!IsDrawing || !HasFirstPoint) return;
  // The XOR pen mode is set back to Copy at the end, so later drawing is not affected.
  Canvas->Pen = TPenState{clWhite, 1, psSolid, TPenMode::Xor};
  int sx1 = 0, sy1 = 0, sx2 = 0, sy2 = 0;
  WorldToScreen(RubberX1, RubberY1, sx1, sy1);
  WorldToScreen(RubberX2, RubberY2, sx2, sy2);
  switch (CurrentTool) {
    case stRectangle:
    case stEllipseTool:
    case toolZoomWindow:
    case toolSelectAlt:
      Canvas->Brush.Style = bsClear;
      Canvas->Rectangle(sx1, sy1, sx2, sy2);
      break;
    case stLine:
      Canvas->Line(sx1, sy1, sx2, sy2);
      break;
    case stPolyline:
    case stSpline:
    case stArc:
    case stPolygon:
      // The band runs through the points placed so far and on to the cursor. A polygon also closes
      // back to its first point.
      if (DrawingPolyline && DrawingPolyline->PointCount() >= 1) {
        std::vector<TPixelPoint> pts;
        pts.reserve(DrawingPolyline->Points.size() + 2);
        for (const TPointD& v : DrawingPolyline->Points) {
          TPixelPoint p;
          WorldToScreen(v.x, v.y, p.x, p.y);
          pts.push_back(p);
        }
        pts.push_back({sx2, sy2});
        if (CurrentTool == stPolygon) pts.push_back(pts.front());
        Canvas->Polyline(pts.data(), static_cast<int>(pts.size()));
      }
      break;
    case stCircle: {
      // The radius is the world distance between the rubber points, turned into pixels along the x
      // axis.
      const double r = std::sqrt((RubberX2 - RubberX1) * (RubberX2 - RubberX1) +
                                 (RubberY2 - RubberY1) * (RubberY2 - RubberY1));
      const int px = WorldToAbsX(RubberX1 + r);
      // The radius is capped at 1 << 22 pixels, so the ellipse's corner coordinates stay within
      // int.
      const int radius = static_cast<int>(std::min<int64_t>(std::llabs(int64_t{px} - sx1), 1 << 22));
      Canvas->Brush.Style = bsClear;
      Canvas->Ellipse(sx1 - radius, sy1 - radius, sx1 + radius, sy1 + radius);
      break;
    }
    default:
      break;
  }
  Canvas->Pen.Mode = TPenMode::Copy;
}

void TQuarixCanvasModel::DrawScaleBar(TCanvas* Canvas) {
  const int W = ControlWidth(), H = ControlHeight();
  TScaleBar bar;
  // ComputeScaleBar decides whether a bar is shown and how long it is in pixels.
  if (!ComputeScaleBar(WorldRight - WorldLeft, W, bar)) return;
  const int len = bar.Pixels;
  // The bar sits 20 pixels from the right edge, with its white box ending 15 pixels above the
  // bottom.
  const int x = W - len - 20, y = H - 8 - 20 - 15;
  Canvas->Brush = TBrushState{clWhite, bsSolid};
  Canvas->Pen = TPenState{clBlack, 1, psSolid, TPenMode::Copy};
  Canvas->Rectangle(x - 5, y - 5, x + len + 5, y + 28);
  Canvas->Brush.Color = clBlack;
  // The left half of the bar is black and the right half white, with an outline around both.
  Canvas->FillRect(x, y, x + len / 2, y + 8);
  Canvas->Brush.Color = clWhite;
  Canvas->FillRect(x + len / 2, y, x + len, y + 8);
  Canvas->Brush.Style = bsClear;
  Canvas->Rectangle(x, y, x + len, y + 8);
  Canvas->Font = TFontState{"Arial", 8, false, false, 0, clBlack};
  const std::string label = ScaleBarLabel(bar.Length);
  // The label is centred under the bar.
  Canvas->TextOut(x + (len - Canvas->TextWidth(label)) / 2, y + 10, label);
}
