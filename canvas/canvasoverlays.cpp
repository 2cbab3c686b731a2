// Overlays drawn over the map at every paint: distance measurement, depth and
// event labels, the current depth and speed panel and the GNSS status box.
// They never enter the back buffer, so updating them costs no rebuild.
#include <algorithm>
#include <cmath>

#include "app/displaysettings.h"
#include "app/formats.h"
#include "canvas/canvasmodel.h"
#include "canvas/geometry.h"

namespace {

// Once the list holds more than kMaxDepthLabels labels, AddDepthLabel drops the oldest
// kDepthLabelsDropped in one erase. A full list therefore goes from 10001 to 9001 labels, and the
// erase runs once per thousand additions instead of on every one.
constexpr std::size_t kMaxDepthLabels = 10000;
constexpr std::size_t kDepthLabelsDropped = 1000;

// Steps through the corners 0, 1, 2, 3 and back to 0. Widening to 64 bits keeps value + 1 from
// overflowing at the int maximum. Callers send any result other than 1, 2 or 3 to their default
// corner.
int NextCorner(int value) { return static_cast<int>((static_cast<int64_t>(value) + 1) % 4); }

// A depth with its last digit apart: 12.34 -> {"12.3", "4m"}.
struct TSplitDepth {
  std::string Big, Small;
};
// Relies on FormatFixed giving two decimals, so the last character is the hundredths digit and the
// rest keeps the decimal point. The small part always ends in "m".
TSplitDepth SplitLastDigit(double value) {
  const std::string t = FormatFixed(value, 2);
  TSplitDepth d{std::string(t, 0, t.size() - 1), std::string(1, t.back())};
  d.Small.push_back('m');
  return d;
}
// Shown instead of a depth that is missing, zero, negative or not finite.
const TSplitDepth kNoDepth{"--.-", "m"};

// Zero and negative readings count as having no value, just as NaN and infinity do.
bool HasValue(double v) { return std::isfinite(v) && v > 0; }

}  // namespace

// ---------------------------------------------------------------------------
// Data

void TQuarixCanvasModel::StartDistanceMeasure(double X, double Y) {
  // Both ends start at the press point. Until an update moves the second end, DrawDistanceOverlay
  // draws nothing, because it needs the ends at least two pixels apart.
  DistanceActive = true;
  DistanceX1 = DistanceX2 = X;
  DistanceY1 = DistanceY2 = Y;
  DistanceValue = 0;
  InvalidateControl();
}

void TQuarixCanvasModel::UpdateDistanceMeasure(double X, double Y, double Distance, double Bearing) {
  // Updates that come before StartDistanceMeasure or after EndDistanceMeasure are ignored.
  // Distance and bearing come from the caller and are only shown here.
  if (!DistanceActive) return;
  DistanceX2 = X;
  DistanceY2 = Y;
  DistanceValue = Distance;
  DistanceBearing = Bearing;
  InvalidateControl();
}

void TQuarixCanvasModel::EndDistanceMeasure() {
  DistanceActive = false;
  InvalidateControl();
}

void TQuarixCanvasModel::AddDepthLabel(double X, double Y, double Depth) {
  if (!AllFinite(X, Y) || !std::isfinite(Depth)) return;
  // Newest first: a sounding usually lies by the last label (this runs for
  // every sounding).
  for (auto l = DepthLabels.rbegin(); l != DepthLabels.rend(); ++l) {
    const double dx = X - l->X, dy = Y - l->Y;
    // A sounding is refused when it lies closer than LabelSpacing, in the world units of X and Y,
    // to any kept label. With a spacing of zero or less, nothing is refused.
    if (std::sqrt(dx * dx + dy * dy) < LabelSpacing) return;
  }
  DepthLabels.push_back({X, Y, Depth});
  // LabelsVersion counts every change to the labels or to their look. Each adding, clearing and
  // settings method raises it.
  ++LabelsVersion;
  // Trimming comes after the push, so the label just added is always kept.
  if (DepthLabels.size() > kMaxDepthLabels)
    DepthLabels.erase(DepthLabels.begin(), DepthLabels.begin() + kDepthLabelsDropped);
  InvalidateControl();
}

void TQuarixCanvasModel::ClearDepthLabels() {
  ++LabelsVersion;
  DepthLabels.clear();
  InvalidateControl();
}

void TQuarixCanvasModel::SetDepthLabelSettings(bool Show, double Spacing, const std::string& FontName,
                                               int FontSize, TColor Color) {
  // The navigation loop sets them on every tick: the labels are drawn again
  // only when a setting really changed.
  const bool same = LabelShow == Show && LabelSpacing == Spacing && LabelFontName == FontName &&
                    LabelFontSize == FontSize && LabelColor == Color;
  // A new spacing only affects later AddDepthLabel calls. Labels already kept are not thinned
  // again.
  LabelShow = Show;
  LabelSpacing = Spacing;
  LabelFontName = FontName;
  LabelFontSize = FontSize;
  LabelColor = Color;
  // InvalidateControl still runs on every call, so the control repaints each tick. Only the
  // version is held back when nothing changed.
  if (!same) ++LabelsVersion;
  InvalidateControl();
}

void TQuarixCanvasModel::AddEventLabel(double X, double Y, int EventNumber) {
  // Unlike depth labels, event labels get no finiteness or spacing check and no cap. Every call
  // adds one, duplicates included.
  ++LabelsVersion;
  EventLabels.push_back({X, Y, EventNumber});
  InvalidateControl();
}

void TQuarixCanvasModel::ClearEventLabels() {
  ++LabelsVersion;
  EventLabels.clear();
  InvalidateControl();
}

void TQuarixCanvasModel::SetCurrentDepth(double Depth, double DepthLo, bool Show) {
  // The values are kept as given. DepthPanelTexts decides how a missing or zero value is shown.
  CurrentDepth = Depth;
  CurrentDepthLo = DepthLo;
  ShowCurrentDepth = Show;
  InvalidateControl();
}

void TQuarixCanvasModel::SetCurrentSpeed(std::optional<double> Knots, bool Show) {
  // An empty optional, like a non-finite speed, reads "--.-" on the panel.
  CurrentSpeed = Knots;
  ShowCurrentSpeed = Show;
  InvalidateControl();
}

void TQuarixCanvasModel::ToggleDepthSpeedDisplayMode() {
  // The depth panel's corner for each value is chosen in DrawCurrentDepthOverlay: 0 bottom-left, 1
  // bottom-right, 2 top-right, 3 top-left.
  DepthSpeedDisplayMode = NextCorner(DepthSpeedDisplayMode);
  InvalidateControl();
}

void TQuarixCanvasModel::ToggleGGAOverlayPosition() {
  // For the status box, StatusOrigin maps 0 to top-left, 1 to top-right, 2 to bottom-right and 3
  // to bottom-left.
  GGAOverlayPosition = NextCorner(GGAOverlayPosition);
  InvalidateControl();
}

void TQuarixCanvasModel::SetHeadingValid(bool Valid) {
  // When this is false, DrawGGAOverlay marks the text from "THdg:" onward in white on red.
  HeadingValid = Valid;
  InvalidateControl();
}

// ---------------------------------------------------------------------------
// Decisions

TDepthPanelTexts TQuarixCanvasModel::DepthPanelTexts() const {
  TSplitDepth depth, lo;
  if (ShowCurrentDepth) {
    depth = HasValue(CurrentDepth) ? SplitLastDigit(CurrentDepth) : kNoDepth;
    // The lower value shows only when it has a value, or as "--.-m" when both readings are exactly
    // zero. Otherwise the second part is left out. For example, depth 12.34 and lo 3.2 give Line1
    // "12.3" and Line1Small "4m / 3.20m".
    if (HasValue(CurrentDepthLo))
      lo = SplitLastDigit(CurrentDepthLo);
    else if (CurrentDepthLo == 0 && CurrentDepth == 0)
      lo = kNoDepth;
  }
  // With ShowCurrentDepth off, both depth texts stay empty and DrawCurrentDepthOverlay skips the
  // depth part.
  TDepthPanelTexts t{depth.Big, depth.Small, {}, {}};
  if (!lo.Big.empty()) t.Line1Small.append(" / ").append(lo.Big).append(lo.Small);
  if (ShowCurrentSpeed) {
    // With ShowCurrentSpeed off, both speed texts stay empty. An empty panel is not drawn at all.
    t.SpeedBig = CurrentSpeed && std::isfinite(*CurrentSpeed) ? FormatFixed(*CurrentSpeed, 1) : std::string("--.-");
    t.SpeedSmall = std::string("kn");
  }
  return t;
}

std::string TQuarixCanvasModel::GGABoxText() const {
  // The warning replaces the status text whenever NoValidPosition is set, whatever GGAOverlayText
  // holds.
  return NoValidPosition ? std::string("NO VALID POSITION RECEIVED") : GGAOverlayText;
}

TColor TQuarixCanvasModel::GGABoxColor() const {
  if (NoValidPosition) return clRed;
  // Fix quality 0 or 1 gives red, 2 gives aqua, 4 or 7 gives lime, and every other value, negative
  // ones included, gives yellow.
  switch (GGAFixQuality) {
    case 0:
    case 1: return clRed;
    case 2: return clAqua;
    case 4:
    case 7: return clLime;
    default: return clYellow;
  }
}

// Derived from the box colour, so the text is white only on a red box.
TColor TQuarixCanvasModel::GGATextColor() const { return GGABoxColor() == clRed ? clWhite : clBlack; }

namespace {

// The hit test and the drawing both use this font, so they measure the same text size.
TFontState StatusFont() {
  TFontState f;
  f.Name = "Consolas";
  f.Size = 12;
  f.Bold = true;
  f.Color = clBlack;
  return f;
}

// Top-left corner of the status box's text for a text of w x h pixels.
void StatusOrigin(int position, int w, int h, int width, int height, int& x, int& y) {
  // Keeps an 8 pixel margin at the sides and the top, and 10 pixels at the bottom.
  switch (position) {
    case 1: x = width - w - 8, y = 8; break;
    case 2: x = width - w - 8, y = height - h - 10; break;
    case 3: x = 8, y = height - h - 10; break;
    default: x = 8, y = 8; break;
  }
}

}  // namespace

bool TQuarixCanvasModel::IsPointInGGAOverlay(int X, int Y) const {
  const std::string text = GGABoxText();
  // With no text no box is drawn, so nothing can be hit.
  if (text.empty()) return false;
  int w = 0, h = 0;
  MeasureText(StatusFont(), text, w, h);
  int x = 0, y = 0;
  StatusOrigin(GGAOverlayPosition, w, h, ControlWidth(), ControlHeight(), x, y);
  // The 6 pixel margin matches the rounded box DrawGGAOverlay draws around the text. Font, origin
  // and margin must stay in step with that method.
  return X >= x - 6 && X <= x + w + 6 && Y >= y - 6 && Y <= y + h + 6;
}

// ---------------------------------------------------------------------------
// Drawing

void TQuarixCanvasModel::DrawDistanceOverlay(TCanvas* c) {
  if (!DistanceActive) return;
  int sx = 0, sy = 0, ex = 0, ey = 0;
  WorldToScreen(DistanceX1, DistanceY1, sx, sy);
  WorldToScreen(DistanceX2, DistanceY2, ex, ey);
  // The differences are taken in 64 bits, so squaring them for end points far off the control
  // cannot overflow.
  const int64_t dx = int64_t{ex} - sx, dy = int64_t{ey} - sy;
  const int64_t d2 = dx * dx + dy * dy;
  // Ends less than two pixels apart draw nothing at all.
  if (d2 < 4) return;
  // The circle is centred on the start and passes through the end point. It is skipped at radius 2
  // or less, where the start dot would cover it.
  const int r = TruncPixel(std::sqrt(static_cast<double>(d2)));
  c->Pen = TPenState{clRed, 1, psSolid, TPenMode::Copy};
  c->Brush.Style = bsClear;
  if (r > 2) c->Ellipse(sx - r, sy - r, sx + r, sy + r);
  c->Brush = TBrushState{clRed, bsSolid};
  c->Ellipse(sx - 3, sy - 3, sx + 3, sy + 3);
  c->Pen = TPenState{clBlue, 1, psSolid, TPenMode::Copy};
  c->Line(sx, sy, ex, ey);
  c->Line(ex - 8, ey, ex + 8, ey);
  c->Line(ex, ey - 8, ex, ey + 8);

  // The font is set field by field over whatever the canvas holds from earlier drawing.
  c->Font.Size = 11;
  c->Font.Bold = true;
  c->Font.Italic = false;
  c->Font.Orientation = 0;
  const std::string t1 = FormatFixed(DistanceValue, 2) + " m";
  const std::string t2 = FormatFixed(DistanceBearing, 1) + "\xc2\xb0";
  const int w1 = c->TextWidth(t1), w2 = c->TextWidth(t2);
  const int w = std::max(w1, w2);
  const int h = c->TextHeight(t1);
  // The two-line label box is centred on the segment's midpoint, 30 pixels above it, and as wide
  // as the wider line plus 8 pixels on each side.
  const int mx = static_cast<int>(sx + dx / 2);
  const int ty = static_cast<int>(sy + dy / 2 - 30);
  c->Brush = TBrushState{clYellow, bsSolid};
  c->Pen = TPenState{clBlack, 1, psSolid, TPenMode::Copy};
  c->Rectangle(mx - w / 2 - 8, ty - 2, mx + w / 2 + 8, ty + 2 * h + 6);
  c->Brush.Style = bsClear;
  c->Font.Color = clBlack;
  c->TextOut(mx - w1 / 2, ty, t1);
  c->Font.Color = clNavy;
  c->TextOut(mx - w2 / 2, ty + h + 2, t2);
  // Bold is reset so that later drawing on this canvas starts from non-bold.
  c->Font.Bold = false;
}

namespace {

// Writes each label's text centred on its point, in the given font on a
// clear brush. Labels more than 50 pixels left or right of the control, or
// 20 above or below it, are left out.
// With `near`, only the labels whose text may reach into that pixel
// rectangle (left, top, right, bottom) are drawn.
template <typename Label, typename TextOf>
void DrawLabelTexts(const TQuarixCanvasModel& m, TCanvas* c, const TFontState& font,
                    const std::vector<Label>& labels, TextOf textOf, const int* near = nullptr) {
  c->Font = font;
  c->Brush.Style = bsClear;
  const int w = m.ControlWidth(), h = m.ControlHeight();
  // Far enough from the rectangle that no label of this font reaches it.
  const int reach = near ? 64 + 16 * std::max(1, std::abs(font.Size)) : 0;
  for (const Label& l : labels) {
    int px = 0, py = 0;
    m.WorldToScreen(l.X, l.Y, px, py);
    // The anchor test needs no text measuring, so labels far off the control cost only a
    // coordinate conversion.
    if (px < -50 || px > w + 50 || py < -20 || py > h + 20) continue;
    // A cheap first cut on the anchor point alone, before any text is measured.
    if (near && (px < near[0] - reach || px > near[2] + reach || py < near[1] - reach || py > near[3] + reach))
      continue;
    const std::string text = textOf(l);
    const int tw = c->TextWidth(text), th = c->TextHeight(text);
    const int x = px - tw / 2, y = py - th / 2;
    // The exact test: the text's box, grown by 4 pixels, must overlap the rectangle, or the label
    // is skipped.
    if (near && (x - 4 >= near[2] || x + tw + 4 <= near[0] || y - 4 >= near[3] || y + th + 4 <= near[1])) continue;
    c->TextOut(x, y, text);
  }
}

}  // namespace

void TQuarixCanvasModel::DrawDepthLabelsOverlay(TCanvas* c) {
  // Depth labels follow LabelShow. Event labels in the next method are drawn whenever there are
  // any.
  if (!LabelShow || DepthLabels.empty()) return;
  DrawLabelTexts(*this, c, TFontState{LabelFontName, LabelFontSize, false, false, 0, LabelColor}, DepthLabels,
                 [](const DepthLabel& l) { return FormatFixed(l.Depth, 1); });
}

void TQuarixCanvasModel::DrawEventLabelsOverlay(TCanvas* c) {
  if (EventLabels.empty()) return;
  DrawLabelTexts(*this, c, TFontState{"Arial", ::EventLabelFontSize, true, false, 0, ::EventLabelColor},
                 EventLabels, [](const EventLabel& l) { return std::to_string(l.EventNumber); });
  // The event font is bold, so bold is reset for the drawing that follows.
  c->Font.Bold = false;
}

void TQuarixCanvasModel::RenderLabelsNear(TCanvas* c, int Left, int Top, int Right, int Bottom) {
  // Uses the same fonts and texts as the full overlays, so labels redrawn in the rectangle match
  // those drawn elsewhere.
  const int near[4] = {Left, Top, Right, Bottom};
  if (LabelShow && !DepthLabels.empty())
    DrawLabelTexts(*this, c, TFontState{LabelFontName, LabelFontSize, false, false, 0, LabelColor}, DepthLabels,
                   [](const DepthLabel& l) { return FormatFixed(l.Depth, 1); }, near);
  if (!EventLabels.empty()) {
    DrawLabelTexts(*this, c, TFontState{"Arial", ::EventLabelFontSize, true, false, 0, ::EventLabelColor},
                   EventLabels, [](const EventLabel& l) { return std::to_string(l.EventNumber); }, near);
    c->Font.Bold = false;
  }
}

void TQuarixCanvasModel::DrawCurrentDepthOverlay(TCanvas* c) {
  if (!ShowCurrentDepth && !ShowCurrentSpeed) return;
  const TDepthPanelTexts t = DepthPanelTexts();
  // Both texts can be empty only when neither part was switched on, since a shown part always has
  // at least a placeholder.
  if (t.Line1.empty() && t.SpeedBig.empty()) return;
  c->Font.Name = "Arial Black";
  c->Font.Bold = true;
  c->Font.Italic = false;
  c->Font.Orientation = 0;
  const int bigSize = ::OverlayFontSize;
  // The size is set before each measure because the width depends on it. An empty text measures 0
  // and leaves the font untouched.
  auto widthAt = [&](const std::string& s, int size) {
    if (s.empty()) return 0;
    c->Font.Size = size;
    return c->TextWidth(s);
  };
  const int w1 = widthAt(t.Line1, bigSize);
  const int w2 = widthAt(t.Line1Small, 10);
  const int w3 = widthAt(t.SpeedBig, bigSize);
  const int w4 = widthAt(t.SpeedSmall, 10);
  const int total = w1 + w2 + w3 + w4;
  c->Font.Size = bigSize;
  // The box height comes from the big font alone. The 10-point unit texts share the big texts' top
  // y, so they sit high in the box.
  const int h = c->TextHeight("0");
  const int W = ControlWidth(), H = ControlHeight();
  // The default, mode 0, is the bottom-left corner, 10 pixels in from the edges.
  int x = 10, y = H - h - 10;
  switch (DepthSpeedDisplayMode) {
    case 1: x = W - total - 10, y = H - h - 10; break;
    case 2: x = W - total - 10, y = 10; break;
    case 3: x = 10, y = 10; break;
    default: break;
  }
  c->Brush = TBrushState{clWhite, bsSolid};
  c->Pen = TPenState{clBlack, 1, psSolid, TPenMode::Copy};
  // The box reaches 6 pixels past the texts on every side. Its width is the sum of the four
  // measured widths.
  c->RoundRect(x - 6, y - 6, x + total + 6, y + h + 6, 6, 6);
  c->Brush.Style = bsClear;
  int cx = x;
  if (!t.Line1.empty()) {
    c->Font.Color = ::OverlayDepthColor;
    c->Font.Size = bigSize;
    c->TextOut(cx, y, t.Line1);
    cx += w1;
    // Each unit follows its number directly, at the x the number's width gives.
    c->Font.Size = 10;
    c->TextOut(cx, y, t.Line1Small);
    cx += w2;
  }
  if (!t.SpeedBig.empty()) {
    c->Font.Size = bigSize;
    c->Font.Color = ::OverlaySpeedColor;
    c->TextOut(cx, y, t.SpeedBig);
    cx += w3;
    c->Font.Size = 10;
    c->TextOut(cx, y, t.SpeedSmall);
  }
  c->Font.Bold = false;
}

void TQuarixCanvasModel::DrawGGAOverlay(TCanvas* c) {
  const std::string text = GGABoxText();
  if (text.empty()) return;
  c->Font = StatusFont();
  const int w = c->TextWidth(text), h = c->TextHeight(text);
  int x = 0, y = 0;
  StatusOrigin(GGAOverlayPosition, w, h, ControlWidth(), ControlHeight(), x, y);
  const TColor box = GGABoxColor();
  c->Font.Color = GGATextColor();
  c->Brush = TBrushState{box, bsSolid};
  c->Pen = TPenState{box, 1, psSolid, TPenMode::Copy};
  c->RoundRect(x - 6, y - 6, x + w + 6, y + h + 6, 6, 6);
  c->Brush.Style = bsClear;
  // Without "THdg:" in the text, or with a valid heading, the text is written in one piece.
  const std::size_t p = text.find("THdg:");
  if (p == std::string::npos || HeadingValid) {
    c->TextOut(x, y, text);
  } else {
    const std::string a = text.substr(0, p), b = text.substr(p);
    c->TextOut(x, y, a);
    const int wa = c->TextWidth(a), wb = c->TextWidth(b);
    c->Brush = TBrushState{clRed, bsSolid};
    // The red strip reaches 2 pixels past the heading text on each side.
    c->FillRect(x + wa - 2, y - 2, x + wa + wb + 2, y + h + 2);
    c->Brush.Style = bsClear;
    const TColor saved = c->Font.Color;
    c->Font.Color = clWhite;
    c->TextOut(x + wa, y, b);
    // The box's text colour is put back after the white heading part.
    c->Font.Color = saved;
  }
  c->Font.Bold = false;
}
