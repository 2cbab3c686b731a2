// What a rebuild of the map's back buffer allocates: nothing per shape. The
// map rebuilds on every tick while it follows the vessel, so an allocation
// per shape is millions of allocations a minute with a survey-sized drawing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "canvas/QuarixCanvas.h"

namespace {
std::atomic<unsigned long long> allocations{0};
std::atomic<unsigned long long> allocatedBytes{0};
}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  allocatedBytes.fetch_add(size, std::memory_order_relaxed);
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

struct Taken {
  unsigned long long allocations = 0, bytes = 0;
};

// The allocations of one rebuild of the back buffer with the view moved (as
// when the map follows the vessel), after two that filled the caches.
Taken RebuildTaken(TQuarixCanvas& c) {
  QImage frame;
  double shift = 0;
  auto rebuild = [&] {
    shift += 0.5;
    c.WorldSet(0 + shift, 400 + shift, 600 + shift, 0 + shift);
    c.PaintTo(frame);
  };
  rebuild();
  rebuild();
  const unsigned long long before = allocations.load(), beforeBytes = allocatedBytes.load();
  rebuild();
  return {allocations.load() - before, allocatedBytes.load() - beforeBytes};
}

unsigned long long RebuildAllocations(TQuarixCanvas& c) { return RebuildTaken(c).allocations; }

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

// A rebuild past a paint's bounds (an old thin zig-zag that spends the thin
// lines' budget alone, so the oldest shapes give way) takes no room per
// shape either, beyond what the plan's lists take.
TEST(PaintAllocations, ARebuildPastTheBoundsTakesNoRoomPerShape) {
  Taken taken[2];
  for (int k = 0; k < 2; ++k) {
    TQuarixCanvas c;
    c.resize(600, 400);
    c.ShapeIndexEnabled = false;
    std::vector<std::pair<double, double>> zigzag;
    for (int i = 0; i <= 200000; ++i) zigzag.emplace_back(5 + i * 590.0 / 200000, i % 2 ? 395 : 5);
    c.DrawPolyline(zigzag, 0, false);
    Fill(c, k == 0 ? 2000 : 8000);
    taken[k] = RebuildTaken(c);
    EXPECT_TRUE(c.PaintLimited());
  }
  // 6000 shapes more: at most a few index lists of them more.
  EXPECT_LE(taken[1].bytes, taken[0].bytes + 6000 * 16)
      << taken[0].bytes << " bytes for 2000 shapes, " << taken[1].bytes << " for 8000";
  EXPECT_LE(taken[1].allocations, taken[0].allocations + 16);
}

}  // namespace
