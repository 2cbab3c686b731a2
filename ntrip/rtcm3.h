#pragma once
// RTCM 3 frames: the CRC-24Q, a scan of a byte buffer for frames, the decoding
// of the station messages 1005, 1006, 1007, 1008 and 1033, and the text report
// of the reference station built from one scan.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace rtcm3 {

// CRC-24Q over the bytes (initial value 0, polynomial 0x1864CFB).
uint32_t Crc24Q(const uint8_t* data, std::size_t length);

// A complete frame around a payload: preamble 0xD3, 10-bit length, payload, CRC.
std::string MakeFrame(const std::string& payload);

// What starts at data[0] of the `available` bytes: the length of a whole
// frame (preamble, reserved bits 0, length, payload, matching CRC), 0 when a
// frame may start there that has not arrived whole yet, -1 when none does.
// The one test of a frame: nothing is taken as a frame that has not passed it.
long FrameAt(const uint8_t* data, std::size_t available);

// One piece of a byte stream cut into frames: a whole frame that passed
// FrameAt, a run of bytes that are no frame, or the start of a frame that
// has not arrived whole yet.
struct Piece {
  enum Kind { Frame, Run, Incomplete };
  Kind kind;
  std::size_t length;
};
// The piece at data[0] of the `available` bytes (at least 1). A run ends at the
// next byte where a whole frame begins; while more bytes are to come (`more`)
// also where one may begin that has not arrived whole (Incomplete, its length
// all that is available). Without more to come, a start whose frame would run
// past the end is no frame. A false preamble (a 0xD3 inside a payload, a frame
// whose CRC fails) is thus passed over and the search goes on from its next
// byte, so it can never swallow the frames that follow it.
Piece NextPiece(const uint8_t* data, std::size_t available, bool more);

// Unsigned and two's-complement fields of at most 64 bits, bit 0 being the most
// significant bit of byte 0. The caller keeps pos + len within the data.
uint64_t GetBits(const uint8_t* data, int pos, int len);
int64_t GetSignedBits(const uint8_t* data, int pos, int len);

// Name of a message number; "Unknown" for numbers without one.
std::string MessageName(int number);

struct Geodetic {
  double latitude = 0, longitude = 0, height = 0;  // degrees, degrees, metres
};
Geodetic EcefToGeodetic(double x, double y, double z);

// Haversine distance (m) and initial bearing (degrees, 0..360) from point 1 to point 2.
void DistanceBearing(double lat1, double lon1, double lat2, double lon2, double& distance, double& bearing);

struct Scan {
  int stationId = 0;
  int itrf = 0;
  bool gpsIndicator = false, glonassIndicator = false, galileoIndicator = false;
  int referenceStation = 0;
  double x = 0, y = 0, z = 0;
  double latitude = 0, longitude = 0, height = 0;
  bool positionValid = false;
  double antennaHeight = 0;
  std::string antennaDescriptor, antennaSerial;
  int setupId = 0;
  std::string receiverType, receiverFirmware, receiverSerial;
  bool gps = false, l1 = false, l2 = false, l5 = false;
  bool glonass = false, g1 = false, g2 = false;
  bool galileo = false, e1 = false, e5 = false;
  bool beidou = false, b1 = false, b2 = false;
  bool qzss = false, sbas = false, navic = false;
  std::map<int, int> counts;
  int total = 0;
  // Warning lines made while scanning, in order (one per implausible 1005/1006).
  std::vector<std::string> warnings;
};

// Scans a buffer taken whole for frames; only frames whose CRC holds are
// decoded and counted, and the buffer may begin or end inside a frame.
Scan ScanFrames(const std::string& buffer);

// The vessel position the report shows.
struct Vessel {
  double latitude = 0, longitude = 0, altitude = 0;
  bool manual = false;
  bool known = false;  // a position was given (0 N 0 E is one); false: none yet, so none was sent
};

// Zone text of a UTC offset in minutes: "GMT+03:00", "GMT-05:00".
std::string ZoneText(int offsetMinutes);

// The report's lines. now: local date and time "yyyy-mm-dd hh:nn:ss".
std::vector<std::string> ReportLines(const std::string& buffer, const Scan& scan, const Vessel& vessel,
                                     const std::string& now, int zoneOffsetMinutes);

// A reference-station position found in one received block.
struct StationFix {
  int id = 0;
  double latitude = 0, longitude = 0, height = 0;
};
// The 1005 and 1006 frames that lie wholly in a block, with their CRC, at
// least 19 bytes of payload and a plausible earth-centred position (6,000 to
// 7,000 km from the centre), in block order; the block is cut into frames as
// ScanFrames cuts its buffer.
std::vector<StationFix> FindStations(const uint8_t* data, int length);

// The log line "Base #id: lat, lon, h.hhm" of a valid station.
std::string BaseLogLine(const Scan& scan);
std::string StationText(int id, double latitude, double longitude, double height);

}  // namespace rtcm3
