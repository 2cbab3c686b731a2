// The main window's scans of each receiver line: gyro heading, speeds and the
// GGA time, quality and heights, and the GGA's time of day that orders epochs.
#include "devices/nmea.h"
#include "runtime/gnssintake.h"
#include "tests/fuzz/fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line = fuzzinput::Text(data, size);
  Measured<double> heading, knots;
  Measured<gnss::RtkValues> rtk;
  bool noPosition = false;
  gnss::TakeHDT(line, 1000, heading);
  gnss::TakeRMCSpeed(line, 1000, knots);
  gnss::TakeVTGSpeed(line, 1000, knots);
  gnss::ScanGGA(line);
  gnss::TakeGGA(line, 1.5, 1000, noPosition, rtk);
  nmea::SentencePosition(line);
  uint32_t ms = 0;
  nmea::GGATimeOfDay(line, ms);
  nmea::EpochOrder order;
  order.Take(line, 1000);
  order.Take(line, 1000);
  std::string why;
  nmea::RefusedPosition(line, why);
  return 0;
}
