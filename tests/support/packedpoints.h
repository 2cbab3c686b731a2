#pragma once
// A packed drawing ("QVT1" and one zlib stream) of a layer of soundings:
// `thousands` thousand POINT records, packed a thousand lines at a time, so
// that neither the test nor the file holds their text. A million points
// pack into a few hundred kilobytes and build well over a hundred megabytes
// of shapes. Empty when zlib fails.
#include <zlib.h>

#include <string>

inline std::string PackedPoints(int thousands) {
  std::string lines;
  for (int i = 0; i < 1000; ++i) lines += "POINT 450000.5 4500000.25 1 255 1 12.5\n";
  std::string packed = "QVT1";
  z_stream zs{};
  if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK) return {};
  for (int batch = -1; batch <= thousands; ++batch) {
    const std::string in = batch < 0 ? std::string("LAYER 1 soundings\n") : batch < thousands ? lines : std::string();
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    int rc;
    do {
      Bytef out[16384];
      zs.next_out = out;
      zs.avail_out = sizeof out;
      rc = deflate(&zs, batch == thousands ? Z_FINISH : Z_NO_FLUSH);
      packed.append(reinterpret_cast<const char*>(out), sizeof out - zs.avail_out);
    } while (zs.avail_out == 0 || (batch == thousands && rc != Z_STREAM_END));
  }
  deflateEnd(&zs);
  return packed;
}
