#pragma once
// One record of each kind the drawing reader builds, numbered so that no two
// are alike: drawings of any size for the reader's test and its benchmark.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct QvtRecordKind {
  const char* name;
  std::function<std::string(int)> record;  // the i-th record's lines
};

inline std::vector<QvtRecordKind> QvtRecordKinds() {
  return {
      {"coloured LINE", [](int i) { return "LINE " + std::to_string(i) + ".5 2.25 3.125 4 1 65280 2\n"; }},
      {"coloured CIRCLE", [](int i) { return "CIRCLE " + std::to_string(i) + ".5 2.25 3.125 1 255 3\n"; }},
      {"TEXT",
       [](int i) { return "TEXT " + std::to_string(i) + ".5 2.25 1 0 255 10 -30 0 0 Arial " + std::to_string(i) + "\n"; }},
      {"POINT", [](int i) { return "POINT " + std::to_string(i) + ".5 2.25 1 0 1 12.5\n"; }},
      {"POLYLINE", [](int i) { return "POLYLINE 1 2 255 1\n" + std::to_string(i) + ".5 1\n3 4.75\n"; }},
  };
}

// A plain-text drawing of n soundings whose coordinates pack poorly, as the
// reader reads any drawing: a last drawing of some MB for the real program.
inline void WriteScatteredSoundings(const std::string& file, int n) {
  std::FILE* out = std::fopen(file.c_str(), "w");
  if (!out) return;
  std::fputs("LAYER 1 soundings\n", out);
  uint64_t x = 88172645463325252ull;
  for (int i = 0; i < n; ++i) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    std::fprintf(out, "POINT %.6f %.6f 1 255 1 %.6f\n", 450000 + (x % 2000000) / 100.0,
                 4500000 + (x >> 32) % 2000000 / 100.0, 2 + (x >> 20) % 6000 / 100.0);
  }
  std::fclose(out);
}
