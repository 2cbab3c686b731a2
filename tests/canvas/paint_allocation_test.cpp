// What a rebuild of the map's back buffer allocates: nothing per shape. The
// map rebuilds on every tick while it follows the vessel, so an allocation
// per shape is millions of allocations a minute with a survey-sized drawing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "canvas/QuarixCanvas.h"

namespace {
std::atomic<unsigned long long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// A drawing of n shapes of every kind a survey map holds, spread over the
// view: filled and plain points, lines, polylines, filled polygons, circles,
// rectangles and depth texts.
void Fill(TQuarixCanvas& c, int n) {
  for (int i = 0; i < n; ++i) {
    const double x = 5 + (i * 37) % 590, y = 5 + (i * 53) % 390;
    const int kind = i % 8;
    int32_t shape = 0;
    switch (kind) {
      case 0: case 1: case 2:
        shape = c.DrawPoint(x, y, 0);
        c.SetShapePenWidth(shape, 2 + kind);  // filled squares and a filled circle
        break;
      case 3: shape = c.DrawLine(x, y, x + 20, y + 7, 0); break;
      case 4: shape = c.DrawPolyline({{x, y}, {x + 9, y + 4}, {x + 3, y + 12}, {x + 15, y}}, 0, false); break;
      case 5:
        shape = c.DrawPolyline({{x, y}, {x + 9, y + 4}, {x + 3, y + 12}}, 0, true);
        c.SetShapeBrushStyle(shape, bsSolid);
        break;
      case 6: shape = c.DrawCircle(x, y, 6, 0); break;
      default: shape = c.TextAdd(0, i % 16 ? "12.5" : "4.0", x, y, -1); break;
    }
    c.SetShapePenFg(shape, static_cast<TColor>((i * 0x10101) & 0xFFFFFF));
  }
}

// The allocations of one rebuild of the back buffer with the view moved (as
// when the map follows the vessel), after two that filled the caches.
unsigned long long RebuildAllocations(TQuarixCanvas& c) {
  QImage frame;
  double shift = 0;
  auto rebuild = [&] {
    shift += 0.5;
    c.WorldSet(0 + shift, 400 + shift, 600 + shift, 0 + shift);
    c.PaintTo(frame);
  };
  rebuild();
  rebuild();
  const unsigned long long before = allocations.load();
  rebuild();
  return allocations.load() - before;
}

TEST(PaintAllocations, ARebuildAllocatesNothingPerShape) {
  unsigned long long counts[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    TQuarixCanvas c;
    c.resize(600, 400);
    c.ShapeIndexEnabled = false;
    Fill(c, k == 0 ? 2000 : 8000);
    counts[k] = RebuildAllocations(c);
  }
  // Four times the shapes: the same allocations, give or take what the
  // larger lists of the plan take.
  EXPECT_LE(counts[1], counts[0] + 16) << counts[0] << " for 2000 shapes, " << counts[1] << " for 8000";
}

}  // namespace
