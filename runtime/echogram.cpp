/*
 * Computes the echogram without a window. Draw shifts the sample arrays, picks a scale through
 * ScaleForSamples, turns depths into pixel rows, and builds columns, profile segments, grid lines
 * and the latest-depth box, all through ToPixel. The grid step and label decimals follow from the
 * scale's range, and EchogramEdgeAt maps a client pixel to a resize edge. SounderWatchdog works
 * through references to the main window's state. Arm and DepthLine record ticks. Check measures
 * the wrapping 32-bit tick against the latest of the port's opening, the last depth line and the
 * last arrival. CurrentDepth applies the same 5000 ms silence to a measured depth.
 */
#include "runtime/echogram.h"

#include <algorithm>
#include <cmath>

#include "app/formats.h"

namespace {

// Pixel coordinates handed to the painter: truncated towards zero and kept in
// a range every paint engine takes (a sample far outside the scale only
// leaves the window).
int ToPixel(double v) {
  // NaN passes through std::clamp unchanged, so it is mapped to 0 before the cast.
  if (std::isnan(v)) return 0;
  // For example, -3.7 gives -3 and 40000 gives 32767.
  return static_cast<int>(std::trunc(std::clamp(v, -32768.0, 32767.0)));
}

}  // namespace

int ClampEchogramWidth(int dataWidth) { return std::clamp(dataWidth, 1, kEchogramHistorySize); }

int ValidEchogramInterval(int interval) {
  return interval < 1 ? kEchogramDefaultInterval : interval;
}

bool IsEchogramDepth(double depth) { return depth > 0 && std::isfinite(depth); }

EchogramScale ScaleForSamples(const double* depths, int count, double fallbackTop,
                              double fallbackBottom) {
  double lo = 1e30, hi = -1e30;
  int n = 0;
  for (int i = 0; i < count; ++i) {
    if (!IsEchogramDepth(depths[i])) continue;
    lo = std::min(lo, depths[i]);
    hi = std::max(hi, depths[i]);
    ++n;
  }
  EchogramScale s;
  bool automatic = false;
  // Needs at least 4 valid samples that are not all equal. Samples from 10 to 20 give m = max(1,
  // 0.3) = 1, so the scale is 9..21. A span of 0.5 still gets a margin of 0.3.
  if (n > 3 && lo < hi) {
    const double m = std::max((hi - lo) * 0.1, 0.3);
    s.top = std::max(lo - m, 0.0);
    s.bottom = hi + m;
    // Depths large enough to overflow the subtraction to infinity fall back to the given span.
    automatic = std::isfinite(s.bottom - s.top);
  }
  if (!automatic) {
    s.top = fallbackTop;
    s.bottom = fallbackBottom;
  }
  s.range = s.bottom - s.top;
  // A fallback with bottom at or above top keeps its top and bottom but gets range 1, so the
  // divisions by range stay finite.
  if (!(s.range > 0) || !std::isfinite(s.range)) s.range = 1;
  return s;
}

double EchogramGridStep(double range) {
  if (!(range > 0) || !std::isfinite(range)) return 0;
  const double raw = range / 4;
  // For example, range 12 gives raw 3, mag 1, f 3, step 5; range 0.8 gives raw 0.2, mag 0.1, f 2,
  // step 0.2.
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / mag;
  // A mantissa a rounding error above a step still takes that step.
  constexpr double kSlack = 1e-9;
  if (f <= 1 + kSlack) return mag;
  if (f <= 2 + kSlack) return mag * 2;
  if (f <= 2.5 + kSlack) return mag * 2.5;
  if (f <= 5 + kSlack) return mag * 5;
  return mag * 10;
}

int EchogramGridDecimals(double step) {
  if (step >= 1) return 0;
  if (step >= 0.1) return 1;
  return 2;
}

std::vector<EchogramGridLine> EchogramGridLines(const EchogramScale& scale, int height) {
  std::vector<EchogramGridLine> lines;
  const double step = EchogramGridStep(scale.range);
  if (step <= 0 || !std::isfinite(scale.top) || !std::isfinite(scale.bottom)) return lines;
  const int decimals = EchogramGridDecimals(step);
  // The first multiple of the step at or below the bottom of the top: top 9 and step 5 give 10, so
  // lines run at 10, 15 and 20 when the bottom is 21.
  const double first = std::ceil(scale.top / step) * step;
  // The step is about a quarter of the range, so a handful of lines at most;
  // the cap only guards against a scale that is not a scale.
  for (int k = 0; k < 100; ++k) {
    const double v = first + k * step;
    if (v > scale.bottom) break;
    // For example, height 200, top 9 and range 12 put 10 m at 200/12 = 16.67, row 16.
    const int y = ToPixel((v - scale.top) * height / scale.range);
    if (y < 0 || y > height) continue;
    lines.push_back({y, v, FormatFixed(v, decimals) + "m"});
  }
  return lines;
}

EchogramPicture EchogramHistory::Draw(double newDepth, double fallbackTop, double fallbackBottom,
                                      int count, int width, int height) {
  EchogramPicture pic;
  if (width < 1 || height < 1) return pic;
  // Only the first count slots shift. Samples beyond count keep their values for a later, wider
  // echogram.
  count = ClampEchogramWidth(count);
  pic.width = width;
  pic.height = height;

  std::copy(depths_.begin() + 1, depths_.begin() + count, depths_.begin());
  std::copy(rows_.begin() + 1, rows_.begin() + count, rows_.begin());
  // Slot 0 is dropped and the new depth takes the last shown slot, even when it is no sample (0):
  // it then leaves a gap.
  depths_[count - 1] = newDepth;

  const EchogramScale s = ScaleForSamples(depths_.data(), count, fallbackTop, fallbackBottom);
  pic.scale = s;
  for (int i = 0; i < count; ++i)
    rows_[i] = IsEchogramDepth(depths_[i]) ? std::trunc((depths_[i] - s.top) * height / s.range) : 0;

  // Width 300 and count 50 give w 6, so sample j spans pixels 6j to 6j+6. w never drops below 1
  // pixel.
  const double w = std::max(static_cast<double>(width) / count, 1.0);
  for (int j = 0; j < count; ++j) {
    if (!IsEchogramDepth(depths_[j])) continue;
    pic.columns.push_back({ToPixel(j * w), ToPixel((j + 1) * w),
                           std::clamp(ToPixel(rows_[j]), 0, height)});
  }
  // A segment joins two neighbours' centres only when both are samples, so a gap breaks the
  // profile.
  for (int k = 1; k < count; ++k) {
    if (!IsEchogramDepth(depths_[k - 1]) || !IsEchogramDepth(depths_[k])) continue;
    pic.profile.push_back(
        {ToPixel((k - 0.5) * w), ToPixel(rows_[k - 1]), ToPixel((k + 0.5) * w), ToPixel(rows_[k])});
  }
  pic.grid = EchogramGridLines(s, height);

  if (IsEchogramDepth(newDepth)) {
    const int y = ToPixel(rows_[count - 1]);
    // The leader is drawn only when the latest bottom lies between row 6 and 30 rows above the
    // bottom, so it always runs downward to height-28.
    if (y > 5 && y < height - 30)
      pic.leader = EchogramPicture::Segment{width - 40, y, width - 40, height - 28};
    pic.latestText = FormatFixed(newDepth, 1) + "m";
  }
  return pic;
}

// Corners are tested first. With width 400, x 397 and y 2 both right and top hold, giving
// TopRight.
EchogramEdge EchogramEdgeAt(int x, int y, int width, int height) {
  const bool left = x < kEchogramEdgeBand;
  const bool right = x >= width - kEchogramEdgeBand;
  const bool top = y < kEchogramEdgeBand;
  const bool bottom = y >= height - kEchogramEdgeBand;
  if (top && left) return EchogramEdge::TopLeft;
  if (top && right) return EchogramEdge::TopRight;
  if (bottom && left) return EchogramEdge::BottomLeft;
  if (bottom && right) return EchogramEdge::BottomRight;
  if (left) return EchogramEdge::Left;
  if (right) return EchogramEdge::Right;
  if (top) return EchogramEdge::Top;
  if (bottom) return EchogramEdge::Bottom;
  return EchogramEdge::None;
}

// Leaves the last depth tick and the line flag as they are; only Disarm clears those.
void SounderWatchdog::Arm(uint32_t now) {
  openTick_ = now;
  reported_ = false;
}

void SounderWatchdog::Disarm() {
  openTick_.reset();
  lastDepthTick_.reset();
  reported_ = false;
  dataSeen_ = false;
}

// Also true for the first line after a report, because Check clears dataSeen_.
bool SounderWatchdog::DepthLine(uint32_t now) {
  lastDepthTick_ = now;
  reported_ = false;
  const bool first = !dataSeen_;
  dataSeen_ = true;
  return first;
}

bool SounderWatchdog::Check(uint32_t now, std::optional<uint32_t> lastArrival) {
  if (reported_ || !openTick_) return false;
  uint32_t since = lastDepthTick_ ? *lastDepthTick_ : *openTick_;
  // The int32 difference orders ticks across the wrap. since 0xFFFFFFF0 and arrival 0x10 differ by
  // 0x20, so the arrival counts as later.
  if (lastArrival && static_cast<int32_t>(*lastArrival - since) > 0) since = *lastArrival;
  // Unsigned subtraction spans the wrap: now 0x1000 and since 0xFFFFF000 give 0x2000 = 8192 ms,
  // above 5000, so the silence is reported. reported_ then holds until DepthLine or Arm.
  if (static_cast<uint32_t>(now - since) <= kSilenceMs) return false;
  reported_ = true;
  dataSeen_ = false;
  return true;
}

Measured<double> SounderWatchdog::CurrentDepth(const Measured<double>& depth, uint32_t now) const {
  if (!depth.Known || reported_) return {};
  // A sounding handed on after the line asking arrived is as new as can be.
  if (static_cast<int32_t>(now - depth.MeasuredAt) < 0) return depth;
  // For example, now 12000 and measured 6000 differ by 6000 ms, above kSilenceMs, so no depth is
  // current.
  return static_cast<uint32_t>(now - depth.MeasuredAt) <= kSilenceMs ? depth : Measured<double>();
}
