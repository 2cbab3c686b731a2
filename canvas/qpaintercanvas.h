#pragma once
// The GDI-style drawing surface over a QImage (RGB32) and a QPainter on it.
// Thin solid or dotted pens are drawn pixel by pixel with the GDI rules (a
// line leaves out its last pixel, XOR works on any colour); wider pens,
// fills, ellipses and text go through QPainter with antialiasing off, round
// caps, odd-even fill and text placed by its top-left corner. Point sizes
// convert to pixels at 96 dpi.
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "canvas/gdicanvas.h"

class TQPainterCanvas : public TCanvas {
 public:
  // The painter must be active on the image.
  TQPainterCanvas(QPainter& Painter, QImage& Image);

  void SetPixel(int x, int y, TColor color) override;
  void Line(int x1, int y1, int x2, int y2) override;
  void Polyline(const TPixelPoint* points, int count) override;
  void Polygon(const TPixelPoint* points, int count) override;
  void PolyBezier(const TPixelPoint* points, int count) override;
  void Rectangle(int left, int top, int right, int bottom) override;
  void RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) override;
  void Ellipse(int left, int top, int right, int bottom) override;
  void FillRect(int left, int top, int right, int bottom) override;
  void TextOut(int x, int y, const std::string& text) override;
  int TextWidth(const std::string& text) override;
  int TextHeight(const std::string& text) override;

  // The QFont of a font state (cached).
  // Limits every drawing to the pixels of [left, right) x [top, bottom);
  // what is drawn inside is the same as without the limit.
  void SetClip(int left, int top, int right, int bottom);

  static QFont MakeFont(const TFontState& font);
  static QRgb ToRgb(TColor color);

  bool Bounded() const override { return true; }
  TPaintBudget Left() const override { return {thinLeft_, coverLeft_, flattenLeft_}; }
  long GaveWay() const override { return gaveWay_; }
  void SetMeasuring(bool On) override;
  void RestoreLeft(const TPaintBudget& Left) override {
    thinLeft_ = Left.Thin, coverLeft_ = Left.Covered, flattenLeft_ = Left.Flattened;
  }

 private:
  bool ThinPen() const;
  int PenWidthInView() const;
  bool Spend(long long pixels);
  bool SpendThin(long long pixels);
  long long ThinBoxCost(int left, int top, int right, int bottom) const;
  long long BoxInView(int left, int top, int right, int bottom) const;
  bool SpendOutline(int left, int top, int right, int bottom);
  bool SpendFill(int left, int top, int right, int bottom, long long edges);
  void ThinOutline(int left, int top, int right, int bottom, TColor color);
  struct ThinPast;
  void ThinLine(int x1, int y1, int x2, int y2, bool lastPixel);
  void StrokeSegments(const TPixelPoint* points, int count, bool closed);
  void ApplyPen();
  void ApplyNoPen();
  void ApplyBrush();
  void ApplyCompositionMode();
  struct TextSprite {
    QImage coverage;  // Format_Alpha8, white text rendered once
    int advance = 0;
    std::vector<std::pair<int, int>> rows;  // per row: first and one past the last covered column
  };
  const QFont& CurrentFont();
  const TextSprite* Sprite(const std::string& text);
  bool BlitCachedText(int x, int y, const std::string& text);
  void PlotRun(int x, int y, uint32_t rgb, bool xorMode);
  void Span(int y, int x0, int x1, uint32_t rgb, bool xorMode);
  void ThinEllipse(int left, int top, int right, int bottom);

  QPainter& painter_;
  QImage& image_;
  uint32_t* bits_ = nullptr;
  int stride_ = 0;  // pixels per row
  int width_ = 0;
  int height_ = 0;
  int clipLeft_ = 0, clipTop_ = 0, clipRight_ = 0, clipBottom_ = 0;
  int dotPhase_ = 0;
  long long flattenLeft_ = kMaxFlattenedPoints;  // points this paint may still flatten curves into
  long long coverLeft_ = kMaxCoveredPixels;  // pixels wide pens and fills may still cover in this paint
  long long thinLeft_ = kMaxCoveredPixels;   // pixels thin lines may still be drawn through in this paint
  long gaveWay_ = 0;                         // times something gave way to these bounds
  bool measuring_ = false;
  TPaintBudget unmeasured_;  // the bounds as they were when measuring began
  // While measuring: a bound is passed, so the rest of what is drawn need
  // not be looked at.
  bool MeasuredPast() const { return measuring_ && (thinLeft_ < 0 || coverLeft_ < 0 || flattenLeft_ < 0); }
  // The last pen and brush handed to the painter, kept so that a paint
  // makes no new Qt pen or brush per shape.
  QPen qpen_;
  TPenState qpenState_;
  int qpenWidth_ = -1;
  QBrush qbrush_;
  TBrushState qbrushState_;
  bool qbrushValid_ = false;
  QPolygon polygon_;
  std::vector<TPixelPoint> curvePoints_;
  std::string spriteKey_;
  // The font in use: the state it was made from, the font, its metrics and
  // its number in the process-wide font cache.
  TFontState fontState_;
  bool fontValid_ = false;
  QFont font_;
  std::unique_ptr<QFontMetrics> metrics_;
  int fontId_ = -1;
};
