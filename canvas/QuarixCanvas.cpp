/*
 * Hosts the canvas model in a Qt widget. It turns Qt mouse, wheel and key events into the model's
 * handlers and the owner's callbacks, and paints each frame from an off-screen back buffer. The
 * back buffer is rebuilt only when NeedsRedraw is set, the widget size changed or the labels
 * changed. While the view holds still between rebuilds, a cached base picture of the stable
 * leading shapes is copied in, and only the later shapes, the texts and the labels are drawn over
 * it, often only inside a dirty rectangle. paintEvent copies the back buffer into frame_, adds the
 * overlays and puts it on screen.
 */
#include "canvas/QuarixCanvas.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cstring>

#include "app/displaysettings.h"
#include "app/formats.h"
#include "canvas/qpaintercanvas.h"
#include "platform/prompts.h"

namespace {

// Folds Qt's modifier flags into the ssShift/ssCtrl/ssAlt bit set that the handlers take. Any
// other modifier is dropped.
int16_t ShiftCode(Qt::KeyboardModifiers m) {
  int16_t code = 0;
  if (m & Qt::ShiftModifier) code |= ssShift;
  if (m & Qt::ControlModifier) code |= ssCtrl;
  if (m & Qt::AltModifier) code |= ssAlt;
  return code;
}

// Only the left, right and middle buttons map. For any other button it returns false, and the
// press and release handlers then ignore the event entirely.
bool ButtonOf(Qt::MouseButton b, TMouseButton& out) {
  switch (b) {
    case Qt::LeftButton: out = TMouseButton::mbLeft; return true;
    case Qt::RightButton: out = TMouseButton::mbRight; return true;
    case Qt::MiddleButton: out = TMouseButton::mbMiddle; return true;
    default: return false;
  }
}

// The virtual-key code of a Qt key, as the key handlers expect it.
int16_t VirtualKey(int key) {
  // Letters and digits become their ASCII character codes: Qt::Key_C gives 'A' + 2, which is 67.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<int16_t>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<int16_t>('0' + (key - Qt::Key_0));
  // Function keys map to consecutive codes from 112, so F3 gives 114.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<int16_t>(112 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Plus: return 107;
    case Qt::Key_Minus: return 109;
    // An unlisted key gives 0. keyPressEvent never counts a zero key as consumed by the OnKeyDown
    // callback.
    default: return 0;
  }
}

}  // namespace

TQuarixCanvas::TQuarixCanvas(QWidget* Owner) : QWidget(Owner) {
  // paintEvent covers every pixel with frame_, so Qt need not erase the widget first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  // With tracking on, mouseMoveEvent also arrives with no button held.
  setMouseTracking(true);
  resize(400, 300);
}

TQuarixCanvas::~TQuarixCanvas() = default;

void TQuarixCanvas::AboutBox() {
  prompts::ShowMessage(QStringLiteral("TQuarixCanvas\nVector map canvas for survey navigation"));
}

void TQuarixCanvas::InvalidateControl() {
  // Counts the requests. update() merges them into a later paintEvent, so several calls may give
  // one paint. NeedsRedraw is not set here; callers that changed the drawing set it first, as
  // Refresh does.
  ++InvalidateCount;
  QWidget::update();
}

void TQuarixCanvas::SetScreenCursor(int Cursor) {
  ScreenCursor = Cursor;
  // Only crCross and crSizeAll have Qt shapes. Any other value restores the inherited cursor,
  // while ScreenCursor still records the value given.
  switch (Cursor) {
    case crCross: setCursor(Qt::CrossCursor); break;
    case crSizeAll: setCursor(Qt::SizeAllCursor); break;
    default: unsetCursor(); break;
  }
}

void TQuarixCanvas::MeasureText(const TFontState& Font, const std::string& Text, int& W, int& H) const {
  // Replaces the model's rough estimate with real font metrics. W is the pixel advance of the
  // whole string and H is the font's line height.
  const QFontMetrics fm(TQPainterCanvas::MakeFont(Font));
  W = fm.horizontalAdvance(QString::fromStdString(Text));
  H = fm.height();
}

namespace {

// Shapes drawn after the stable part before that part is rebuilt.
constexpr std::size_t kMaxSuffix = 4096;
// The stable part ends before the shapes of layers emptied by layer (the
// vessel's) among this many last shapes; such shapes further back (runlines
// drawn anew once) belong to it, and emptying their layer rebuilds it.
constexpr std::size_t kVolatileTail = kMaxSuffix / 2;
// Up to this many shapes in the stable part, its records are also checked
// against a hash on every rebuild, so that a record edited directly (not
// through the canvas) shows at once. Beyond it only the canvas's own
// operations are seen.
constexpr std::size_t kVerifyLimit = 65536;

// Makes `to` a pixel copy of `from`, reallocating it only when the size or format differ.
void CopyImage(const QImage& from, QImage& to) {
  if (to.width() != from.width() || to.height() != from.height() || to.format() != from.format())
    to = QImage(from.width(), from.height(), from.format());
  // A null source leaves `to` reallocated as a null image as well, so there is nothing to copy.
  if (from.isNull()) return;
  // With equal strides the whole buffer moves in one memcpy. Otherwise a painter in Source mode
  // replaces pixels instead of blending them.
  if (to.bytesPerLine() == from.bytesPerLine()) {
    std::memcpy(to.bits(), from.constBits(), static_cast<std::size_t>(from.sizeInBytes()));
  } else {
    QPainter p(&to);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, from);
  }
}

// Copies the pixels of `r` between images of the same size and format.
void CopyRect(const QImage& from, QImage& to, const QRect& r) {
  // Four bytes per pixel matches the RGB32 images the callers pass. `r` must lie inside both
  // images, and the caller clips it to BackBuffer.rect() first. The loop includes r.bottom(),
  // which is inclusive in QRect.
  const int bytes = r.width() * 4;
  for (int y = r.top(); y <= r.bottom(); ++y)
    std::memcpy(to.scanLine(y) + r.left() * 4, from.constScanLine(y) + r.left() * 4, static_cast<std::size_t>(bytes));
}

}  // namespace

TQuarixCanvas::TBaseKey TQuarixCanvas::CurrentBaseKey() const {
  // Everything the base picture depends on: world window, widget size, background colour, grid
  // settings and GeometryVersion. Any difference makes a stored base unusable.
  return TBaseKey{WorldLeft,    WorldRight,   WorldTop,  WorldBottom,    width(),
                  height(),     BackColor,    GridVisible, GridAutoScale, GridSpacingX,
                  GridSpacingY, GridColor,    GeometryVersion};
}

TQuarixCanvas::TLabelKey TQuarixCanvas::CurrentLabelKey() const {
  // The event label size and colour come from the globals rather than from members.
  return TLabelKey{LabelsVersion, DepthLabels.size(), EventLabels.size(), LabelShow, LabelFontName,
                   LabelFontSize, LabelColor,         ::EventLabelFontSize, ::EventLabelColor};
}

bool TQuarixCanvas::BaseStillValid(const TBaseKey& key) {
  // The base must exist, its key must match, and its size must still equal the back buffer's.
  if (!baseValid_ || !(key == baseKey_) || baseBuffer_.size() != BackBuffer.size()) return false;
  const std::size_t n = Shapes.size();
  // DrawingChangedFrom below baseEnd_ means a shape inside the picture changed. baseEnd_ past n
  // means shapes were removed. A suffix longer than kMaxSuffix forces a rebuild: with baseEnd_
  // 1000 and n 5200, the suffix of 4200 exceeds 4096.
  if (DrawingChangedFrom < baseEnd_ || baseEnd_ > n || n - baseEnd_ > kMaxSuffix) return false;
  // The object just before baseEnd_ must be the very same one, which catches a removal followed by
  // appends that restore the count.
  if (baseEnd_ > 0 && Shapes[baseEnd_ - 1] != baseLast_) return false;
  // Small bases are also rehashed, with the same formula BuildBase stored, to catch records edited
  // in place.
  if (basePrefix_.size() + baseTexts_.size() <= kVerifyLimit &&
      (HashShapes(basePrefix_) ^ (HashShapes(baseTexts_) * 31)) != baseHash_)
    return false;
  return true;
}

std::size_t TQuarixCanvas::StableEnd() const {
  const std::size_t n = Shapes.size();
  std::size_t end = n;
  if (volatileLayers_.empty()) return end;
  // Scans at most the last kVolatileTail shapes backwards, leaving `end` at the lowest index there
  // on a volatile layer. With n 3000 the window is 952 to 2999; volatile shapes at 1500 and 2900
  // give end 1500.
  for (std::size_t i = n; i-- > (n > kVolatileTail ? n - kVolatileTail : 0);)
    if (std::find(volatileLayers_.begin(), volatileLayers_.end(), Shapes[i]->Layer) != volatileLayers_.end()) end = i;
  return end;
}

void TQuarixCanvas::BuildBase(const TBaseKey& key) {
  const std::size_t end = StableEnd();
  TPlanState state;
  // The plan state at `end` is kept so that ContinueRenderPlan can later resume planning exactly
  // there.
  const TRenderPlan plan = BuildRenderPlan(end, &state);
  basePrefix_.clear();
  // The plan's lists are filtered to indices below `end`.
  for (uint32_t i : plan.FirstPass)
    if (i < end) basePrefix_.push_back(i);
  baseTexts_.clear();
  for (uint32_t i : plan.Texts)
    if (i < end) baseTexts_.push_back(i);
  // The base matches the back buffer's size and format, so CopyImage and CopyRect can copy it
  // pixel for pixel.
  if (baseBuffer_.size() != BackBuffer.size() || baseBuffer_.format() != QImage::Format_RGB32)
    baseBuffer_ = QImage(BackBuffer.size(), QImage::Format_RGB32);
  QPainter painter(&baseBuffer_);
  TQPainterCanvas canvas(painter, baseBuffer_);
  // The same background fill is handed to DrawWithinBounds below.
  auto background = [&] {
    canvas.Brush = TBrushState{BackColor, bsSolid};
    canvas.FillRect(0, 0, baseBuffer_.width(), baseBuffer_.height());
    DrawGrid(&canvas);
  };
  background();
  // Only first-pass shapes go into the base. Its texts are drawn on every rebuild after the suffix
  // shapes, so they stay on top of them.
  baseLimited_ = DrawWithinBounds(&canvas, {&basePrefix_}, background);
  baseEnd_ = end;
  baseLast_ = end ? Shapes[end - 1] : nullptr;
  baseState_ = std::move(state);
  baseKey_ = key;
  // Bases over kVerifyLimit store 0 and are never rehashed.
  baseHash_ = basePrefix_.size() + baseTexts_.size() <= kVerifyLimit
                  ? HashShapes(basePrefix_) ^ (HashShapes(baseTexts_) * 31)
                  : 0;
  baseValid_ = true;
  // SIZE_MAX marks that nothing has changed since this base was built.
  DrawingChangedFrom = SIZE_MAX;
}

// The union of screen boxes for a plan's first-pass shapes and texts, used as the area that must
// be repainted.
QRect TQuarixCanvas::PixelsOf(const TRenderPlan& plan) const {
  QRect r;
  for (uint32_t i : plan.FirstPass) {
    const TQShape* s = Shapes[i];
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // min and max are taken below, so it does not matter which world corner lands on which screen
    // corner.
    WorldToScreen(s->MinX, s->MaxY, x0, y0);
    WorldToScreen(s->MaxX, s->MinY, x1, y1);
    // The margin is twice the on-screen pen width (at least 1) plus 4: a 3-pixel pen gives 10.
    int m = 2 * std::max(ViewPenWidth(s->PenWidth, ControlWidth(), ControlHeight()), 1) + 4;
    switch (s->ShapeType) {
      case stLine: case stPoint: case stRectangle: case stCircle: case stEllipse: case stPolyline: case stPolygon:
        break;
      default:  // curves may bulge out of the box of their points
        // Curves add the larger side of their pixel box: a 40 by 10 box with a 1-pixel pen gives 6
        // + 40 = 46.
        m += std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        break;
    }
    r |= QRect(QPoint(std::min(x0, x1) - m, std::min(y0, y1) - m), QPoint(std::max(x0, x1) + m, std::max(y0, y1) + m));
  }
  for (uint32_t i : plan.Texts) {
    const auto* t = static_cast<const TQText*>(Shapes[i]);
    int x = 0, y = 0;
    WorldToScreen(t->X, t->Y, x, y);
    // Any turn and alignment about the anchor stays within this reach.
    const int px = t->DrawFontSize() * 4 / 3 + 2;
    const int reach = static_cast<int>(std::min<std::size_t>(t->TextString.size() + 2, 4096)) * px;
    r |= QRect(QPoint(x - reach, y - reach), QPoint(x + reach, y + reach));
  }
  return r;
}

bool TQuarixCanvas::OnlyLabelsAdded(const TLabelKey& key) const {
  const TLabelKey& b = backLabelKey_;
  // True only when the back buffer already holds labels and only depth labels grew. The version
  // must have risen by exactly the number of new labels, the event count and all styles must be
  // the same, and the first label must sit where it did. From 10 labels at version 50 to 12 at
  // version 52 qualifies.
  return backLabels_ && key.Depths > b.Depths && key.Version - b.Version == key.Depths - b.Depths &&
         key.Events == b.Events && key.Show == b.Show && key.FontName == b.FontName && key.FontSize == b.FontSize &&
         key.Color == b.Color && key.EventSize == b.EventSize && key.EventColor == b.EventColor && b.Depths > 0 &&
         DepthLabels.front().X == backFirstLabelX_ && DepthLabels.front().Y == backFirstLabelY_;
}

bool TQuarixCanvas::RebuildBackBufferIfNeeded() {
  const int w = width(), h = height();
  // Labels go into the back buffer only while no rubber band or measure must lie under them.
  const bool wantLabels = LabelsShown() && !UnderLabels();
  const TLabelKey labelKey = CurrentLabelKey();
  const bool labelsAdded = wantLabels && !(labelKey == backLabelKey_) && OnlyLabelsAdded(labelKey);
  // Stale labels rule out a partial update, because old label pixels would remain outside the
  // dirty area.
  const bool labelsStale =
      backLabels_ != wantLabels || (wantLabels && !(labelKey == backLabelKey_) && !labelsAdded);
  const bool sized = BackBuffer.width() == w && BackBuffer.height() == h && BackBuffer.format() == QImage::Format_RGB32;
  const bool labelsCurrent = backLabels_ == wantLabels && (!wantLabels || labelKey == backLabelKey_);
  // Returns false when the buffer is already current. Otherwise it returns true.
  if (!NeedsRedraw && sized && labelsCurrent) return false;
  // A new image has undefined contents, so the next base use must copy the whole base.
  if (!sized) {
    BackBuffer = QImage(w, h, QImage::Format_RGB32);
    backFromBase_ = false;
  }
  bool limited = false;
  if (w > 0 && h > 0) {
    const TBaseKey key = CurrentBaseKey();
    // A base is built only when two consecutive rebuilds share a key. A view that moves on every
    // tick never builds a base it cannot reuse.
    const bool steadyView = key == lastRebuildKey_;
    lastRebuildKey_ = key;
    bool reuse = BaseStillValid(key);
    if (!reuse && steadyView) {
      BuildBase(key);
      backFromBase_ = false;
      ++BaseRebuildCount;
      reuse = true;
    }
    QPainter painter(&BackBuffer);
    TQPainterCanvas canvas(painter, BackBuffer);
    if (!reuse) {
      // The view moves (the map follows the vessel): no stable part to keep.
      baseValid_ = false;
      backFromBase_ = false;
      auto background = [&] {
        canvas.Brush = TBrushState{BackColor, bsSolid};
        canvas.FillRect(0, 0, w, h);
        DrawGrid(&canvas);
      };
      background();
      const TRenderPlan plan = BuildRenderPlan();
      limited = DrawWithinBounds(&canvas, {&plan.FirstPass, &plan.Texts}, background);
      if (wantLabels) RenderLabels(&canvas);
      ++BaseRebuildCount;
    } else {
      // Planning resumes from the state saved at baseEnd_, giving only the shapes appended after
      // the base.
      const TRenderPlan suffix = ContinueRenderPlan(baseEnd_, baseState_);
      const QRect extras = PixelsOf(suffix);
      if (backFromBase_ && !labelsStale) {
        // Only where the shapes after the stable part were or are now, and
        // where labels were added.
        QRect dirty = backExtras_ | extras;
        if (labelsAdded) {
          // Each new label gets a box of half-width chars*px/2 + px + 4. A size of 9 gives px 14,
          // and "12.3" gives 28 + 14 + 4 = 46.
          const int px = std::abs(LabelFontSize) * 4 / 3 + 2;
          for (std::size_t i = backLabelKey_.Depths; i < DepthLabels.size(); ++i) {
            int x = 0, y = 0;
            WorldToScreen(DepthLabels[i].X, DepthLabels[i].Y, x, y);
            const int half = static_cast<int>(FormatFixed(DepthLabels[i].Depth, 1).size()) * px / 2 + px + 4;
            dirty |= QRect(QPoint(x - half, y - px - 4), QPoint(x + half, y + px + 4));
          }
        }
        // Clipping to the buffer keeps CopyRect's rows and columns in range.
        dirty &= BackBuffer.rect();
        if (!dirty.isEmpty()) {
          CopyRect(baseBuffer_, BackBuffer, dirty);
          // SetClip takes exclusive right and bottom edges, hence the +1 on QRect's inclusive
          // ones.
          canvas.SetClip(dirty.left(), dirty.top(), dirty.right() + 1, dirty.bottom() + 1);
          // The base's texts are redrawn as well, because the restored base pixels carry none.
          limited = DrawWithinBounds(&canvas, {&suffix.FirstPass, &baseTexts_, &suffix.Texts},
                                     [&] { CopyRect(baseBuffer_, BackBuffer, dirty); });
          if (wantLabels) RenderLabelsNear(&canvas, dirty.left(), dirty.top(), dirty.right() + 1, dirty.bottom() + 1);
        }
      } else {
        // Full path: the whole base is copied, then the suffix, the texts and all labels are
        // drawn.
        CopyImage(baseBuffer_, BackBuffer);
        limited = DrawWithinBounds(&canvas, {&suffix.FirstPass, &baseTexts_, &suffix.Texts},
                                   [&] { CopyImage(baseBuffer_, BackBuffer); });
        if (wantLabels) RenderLabels(&canvas);
      }
      backFromBase_ = true;
      backExtras_ = extras;
      // Shapes the base left out are still missing from the back buffer.
      limited = limited || baseLimited_;
    }
  }
  if (limited != paintLimited_) {
    paintLimited_ = limited;
    // The callback fires only when the limited state flips.
    if (OnPaintLimited) OnPaintLimited(this, limited);
  }
  backLabels_ = wantLabels;
  backLabelKey_ = labelKey;
  // Kept for OnlyLabelsAdded, so a replaced label list is not taken for appended labels.
  if (!DepthLabels.empty()) backFirstLabelX_ = DepthLabels.front().X, backFirstLabelY_ = DepthLabels.front().Y;
  NeedsRedraw = false;
  ++RebuildCount;
  return true;
}

void TQuarixCanvas::PaintTo(QImage& Target) {
  RebuildBackBufferIfNeeded();
  const int w = BackBuffer.width(), h = BackBuffer.height();
  // A zero-sized widget gets an empty target and no overlays.
  if (w <= 0 || h <= 0) {
    Target = QImage(w, h, QImage::Format_RGB32);
    return;
  }
  // The one copy of the frame; the labels are on it already unless a rubber
  // band or a measure must lie under them.
  CopyImage(BackBuffer, Target);
  QPainter painter(&Target);
  TQPainterCanvas canvas(painter, Target);
  // The choice follows backLabels_, which the rebuild just above has set.
  if (backLabels_)
    RenderOverLabels(&canvas);
  else
    RenderOverlays(&canvas);
}

void TQuarixCanvas::paintEvent(QPaintEvent*) {
  // frame_ persists between paints; CopyImage reallocates it only when the size changes.
  PaintTo(frame_);
  QPainter painter(this);
  painter.drawImage(0, 0, frame_);
}

void TQuarixCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The owner's OnResize runs before the model's Resize.
  if (OnResize) OnResize(this);
  Resize();
}

void TQuarixCanvas::HandlePress(QMouseEvent* event) {
  TMouseButton button;
  if (!ButtonOf(event->button(), button)) return;
  const int16_t shift = ShiftCode(event->modifiers());
  const QPoint pos = event->position().toPoint();
  // Marks that a left press began on this widget, so the matching release may count as a click.
  if (button == TMouseButton::mbLeft) pressedForClick_ = true;
  if (OnMouseDown) OnMouseDown(this, button, shift, pos.x(), pos.y());
  MouseDown(button, shift, pos.x(), pos.y());
}

void TQuarixCanvas::mousePressEvent(QMouseEvent* event) {
  // Focus moves to the map on a press, so that keys reach it.
  setFocus(Qt::MouseFocusReason);
  HandlePress(event);
  event->accept();
}

void TQuarixCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt delivers the second press of a double click as this event only.
  HandlePress(event);
  // The second press of a double click runs the usual press handling, then OnDblClick for the left
  // button.
  if (event->button() == Qt::LeftButton && OnDblClick) OnDblClick(this);
  event->accept();
}

void TQuarixCanvas::mouseMoveEvent(QMouseEvent* event) {
  const int16_t shift = ShiftCode(event->modifiers());
  const QPoint pos = event->position().toPoint();
  if (OnMouseMove) OnMouseMove(this, shift, pos.x(), pos.y());
  MouseMove(shift, pos.x(), pos.y());
  event->accept();
}

void TQuarixCanvas::mouseReleaseEvent(QMouseEvent* event) {
  TMouseButton button;
  if (!ButtonOf(event->button(), button)) return;
  const int16_t shift = ShiftCode(event->modifiers());
  const QPoint pos = event->position().toPoint();
  // A click is a left release inside the widget that follows a left press made on it. Dragging out
  // and releasing outside gives no click.
  const bool click = button == TMouseButton::mbLeft && pressedForClick_ && rect().contains(pos);
  if (button == TMouseButton::mbLeft) pressedForClick_ = false;
  // OnClick runs before OnMouseUp and the model's MouseUp.
  if (click && OnClick) OnClick(this);
  if (OnMouseUp) OnMouseUp(this, button, shift, pos.x(), pos.y());
  MouseUp(button, shift, pos.x(), pos.y());
  event->accept();
}

void TQuarixCanvas::wheelEvent(QWheelEvent* event) {
  const QPoint pos = event->position().toPoint();
  // The turn in 120ths of a notch; a touchpad that gives only pixels counts
  // 120 of them as a notch.
  QPoint turn = event->angleDelta();
  if (turn.isNull()) turn = event->pixelDelta();
  // The vertical turn is used; the horizontal one is used only when there is no vertical turn.
  WMMouseWheel(turn.y() != 0 ? turn.y() : turn.x(), pos.x(), pos.y());
  event->accept();
}

void TQuarixCanvas::keyPressEvent(QKeyEvent* event) {
  const int16_t pressed = VirtualKey(event->key());
  int16_t key = pressed;
  const int16_t shift = ShiftCode(event->modifiers());
  // OnKeyDown gets the key by reference and may change it, or set it to 0.
  if (OnKeyDown) OnKeyDown(this, key, shift);
  // The key counts as consumed when the callback zeroed a known key, when Escape comes while
  // drawing or after a first point, or when Delete comes with DeleteKeyEnabled. This is judged
  // from the state before KeyDown runs.
  const bool handled = (pressed != 0 && key == 0) || (key == VK_ESCAPE_KEY && (IsDrawing || HasFirstPoint)) ||
                       (key == VK_DELETE_KEY && DeleteKeyEnabled);
  // KeyDown receives the key as the callback left it, 0 included.
  KeyDown(key, shift);
  // Keys the map does not use go on to the window around it.
  if (handled)
    event->accept();
  else
    event->ignore();
}

void TQuarixCanvas::keyReleaseEvent(QKeyEvent* event) {
  int16_t key = VirtualKey(event->key());
  // Any change OnKeyUp makes to the key is discarded; the model has no key-up handler here.
  if (OnKeyUp) OnKeyUp(this, key, ShiftCode(event->modifiers()));
  event->accept();
}
