/*
 * Finds and checks RTCM 3 frames in raw bytes and reads the station, antenna and receiver messages
 * they carry. FrameAt checks one frame's header and CRC, and NextPiece uses it to cut a buffer
 * into frames, runs of other bytes and, while more data may come, an unfinished tail; ScanFrames
 * and FindStations walk a whole buffer with it. ScanFrames gathers everything into one Scan, which
 * ReportLines turns into a text report together with the vessel's position, while FindStations
 * lists each valid station position found. Bit fields are read most significant bit first through
 * GetBits and GetSignedBits.
 */
#include "ntrip/rtcm3.h"

#include <cmath>
#include <cstdio>

#include "app/formats.h"
#include "ntrip/ntripprotocol.h"

namespace rtcm3 {

// Bitwise CRC, most significant bit first: each byte enters the top of the 24-bit register, and
// whenever a shift carries into bit 24 the generator is xored in. Only the low 24 bits are
// returned.
uint32_t Crc24Q(const uint8_t* data, std::size_t length) {
  uint32_t crc = 0;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= uint32_t(data[i]) << 16;
    for (int b = 0; b < 8; ++b) {
      crc <<= 1;
      if (crc & 0x1000000) crc ^= 0x1864CFB;
    }
  }
  return crc & 0xFFFFFF;
}

long FrameAt(const uint8_t* data, std::size_t available) {
  // Three answers: -1 when no frame starts here, 0 when one may start but its bytes have not all
  // come, and the total frame length once the CRC holds.
  if (available == 0 || data[0] != 0xD3) return -1;
  // The six bits after the 0xD3 byte must be zero; this is checked as soon as the second byte is
  // there, so a bad start is rejected without waiting for more.
  if (available >= 2 && (data[1] & 0xFC) != 0) return -1;
  if (available < 3) return 0;
  // A 10-bit payload length; the frame adds three header and three CRC bytes, so a length of 19
  // gives a 25-byte frame.
  const std::size_t length = ((std::size_t(data[1]) & 0x03) << 8) | data[2];
  const std::size_t total = length + 6;
  if (available < total) return 0;
  const uint32_t crc = (uint32_t(data[length + 3]) << 16) | (uint32_t(data[length + 4]) << 8) | data[length + 5];
  // The CRC covers the three header bytes and the payload and is stored big-endian in the frame's
  // last three bytes.
  return Crc24Q(data, length + 3) == crc ? long(total) : -1;
}

Piece NextPiece(const uint8_t* data, std::size_t available, bool more) {
  const long frame = FrameAt(data, available);
  if (frame > 0) return {Piece::Frame, std::size_t(frame)};
  // An unfinished frame is reported as Incomplete only while more bytes may come; with more false
  // it becomes part of a run.
  if (frame == 0 && more) return {Piece::Incomplete, available};
  // A run is at least one byte, so a caller advancing by its length always moves on; it ends at
  // the first offset where a whole frame starts or, with more, where one may start. Bytes "x",
  // "x", 0xD3, 0x00 give a 2-byte run with more and a 4-byte run without.
  std::size_t end = 1;
  for (; end < available; ++end) {
    const long next = FrameAt(data + end, available - end);
    if (next > 0 || (next == 0 && more)) break;
  }
  return {Piece::Run, end};
}

std::string MakeFrame(const std::string& payload) {
  std::string f;
  // The length field takes the low ten bits of the payload size; the CRC is then computed over the
  // finished header and payload, exactly the range FrameAt checks.
  f += char(0xD3);
  f += char((payload.size() >> 8) & 0x03);
  f += char(payload.size() & 0xFF);
  f += payload;
  const uint32_t crc = Crc24Q(reinterpret_cast<const uint8_t*>(f.data()), f.size());
  f += char((crc >> 16) & 0xFF);
  f += char((crc >> 8) & 0xFF);
  f += char(crc & 0xFF);
  return f;
}

uint64_t GetBits(const uint8_t* data, int pos, int len) {
  uint64_t v = 0;
  // Bit positions count from the top bit of data[0]: bits 12 to 23 are the low four bits of
  // data[1] and all of data[2]. len must stay within 64 and the field within the buffer.
  for (int i = pos; i < pos + len; ++i) v = (v << 1) | ((data[i / 8] >> (7 - i % 8)) & 1u);
  return v;
}

int64_t GetSignedBits(const uint8_t* data, int pos, int len) {
  const uint64_t v = GetBits(data, pos, len);
  // Two's complement: when the field's top bit is set, 2^len is subtracted, so the 4-bit field
  // 1110 (14) gives -2. A 64-bit field keeps its raw bits.
  if (len > 0 && len < 64 && (v >> (len - 1)) & 1u) return int64_t(v) - (int64_t(1) << len);
  return int64_t(v);
}

std::string MessageName(int n) {
  switch (n) {
    case 1001: return "GPS L1 Observations";
    case 1002: return "GPS L1 Extended Observations";
    case 1003: return "GPS L1/L2 Observations";
    case 1004: return "GPS L1/L2 Extended Observations";
    case 1005: return "Station ARP (Antenna Reference Point)";
    case 1006: return "Station ARP with Height";
    case 1007: return "Antenna Descriptor";
    case 1008: return "Antenna Descriptor & Serial";
    case 1009: return "GLONASS L1 Observations";
    case 1010: return "GLONASS L1 Extended Observations";
    case 1011: return "GLONASS L1/L2 Observations";
    case 1012: return "GLONASS L1/L2 Extended Observations";
    case 1013: return "System Parameters";
    case 1019: return "GPS Ephemeris";
    case 1020: return "GLONASS Ephemeris";
    case 1029: return "Text String (Unicode)";
    case 1030: return "GPS Network RTK Residual";
    case 1031: return "GLONASS Network RTK Residual";
    case 1032: return "Physical Reference Station Position";
    case 1033: return "Receiver & Antenna Descriptors";
    case 1230: return "GLONASS Code-Phase Biases";
    case 4072:
    case 4073: return "u-blox Proprietary";
    default: break;
  }
  struct Msm { int first; const char* system; bool full; };
  // Each system owns seven consecutive numbers, MSM1 to MSM7, from its first; only systems marked
  // full add a suffix to MSM7, so 1077 gives "GPS MSM7 (Full GPS)" and 1117 gives "QZSS MSM7".
  static const Msm systems[] = {{1071, "GPS", true},     {1081, "GLONASS", true}, {1091, "Galileo", true},
                                {1101, "SBAS", false},   {1111, "QZSS", false},   {1121, "BeiDou", true},
                                {1131, "NavIC", false}};
  for (const Msm& s : systems) {
    if (n >= s.first && n <= s.first + 6) {
      const int k = n - s.first + 1;
      std::string name = std::string(s.system) + " MSM" + std::to_string(k);
      if (k == 7 && s.full) name += std::string(" (Full ") + s.system + ")";
      return name;
    }
  }
  return "Unknown";
}

Geodetic EcefToGeodetic(double x, double y, double z) {
  // The ellipsoid's semi-major axis and flattening; the report labels the results WGS84.
  const double a = 6378137.0;
  const double f = 0.0033528106647474805;
  const double e2 = 2 * f - f * f;
  const double p = std::sqrt(x * x + y * y);
  const double lon = std::atan2(y, x);
  // From a first latitude guess, ten fixed passes refine phi through the prime-vertical radius n;
  // no convergence test is made.
  double phi = std::atan2(z, (1 - e2) * p);
  for (int i = 0; i < 10; ++i) {
    const double n = a / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
    phi = std::atan2(z + e2 * n * std::sin(phi), p);
  }
  const double n = a / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
  const double pi = 3.141592653589793;
  // p / cos(phi) loses all precision towards the poles (and gives -N at a
  // pole); there the same height follows from z / sin(phi).
  const double height = std::fabs(phi) < pi / 4 ? p / std::cos(phi) - n : z / std::sin(phi) - n * (1 - e2);
  return {phi * 180.0 / pi, lon * 180.0 / pi, height};
}

void DistanceBearing(double lat1, double lon1, double lat2, double lon2, double& distance, double& bearing) {
  const double pi = 3.141592653589793;
  const double p1 = lat1 * pi / 180, p2 = lat2 * pi / 180;
  const double dp = p2 - p1, dl = (lon2 - lon1) * pi / 180;
  const double h = std::sin(dp / 2) * std::sin(dp / 2) + std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
  // Haversine distance on a sphere of radius 6371000 m, so the result is in metres.
  distance = 6371000.0 * 2 * std::atan2(std::sqrt(h), std::sqrt(1 - h));
  const double b = std::atan2(std::sin(dl) * std::cos(p2), std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl));
  // The initial bearing from the first point to the second, moved from (-180, 180] to [0, 360):
  // -90 becomes 270.
  bearing = std::fmod(b * 180 / pi + 360, 360);
}

namespace {

void DecodeStation(const uint8_t* m, int len, int number, Scan& s) {
  // The coordinate fields end at bit 151: 19 bytes. A shorter message is not decoded.
  if (len < 19) return;
  // Fields follow the 12-bit message number; each decoded message overwrites what an earlier one
  // left in the Scan.
  s.stationId = int(GetBits(m, 12, 12));
  s.itrf = int(GetBits(m, 24, 6));
  s.gpsIndicator = GetBits(m, 30, 1);
  s.glonassIndicator = GetBits(m, 31, 1);
  s.galileoIndicator = GetBits(m, 32, 1);
  s.referenceStation = int(GetBits(m, 33, 1));
  // Each coordinate is a signed 38-bit count of 0.0001 m, with two bits between them: X at bit 34,
  // Y at 74, Z at 114.
  s.x = GetSignedBits(m, 34, 38) * 0.0001;
  s.y = GetSignedBits(m, 74, 38) * 0.0001;
  s.z = GetSignedBits(m, 114, 38) * 0.0001;
  // The 16-bit height starts at bit 152 and needs bytes up to index 20, hence 21.
  if (number == 1006 && len >= 21) s.antennaHeight = GetBits(m, 152, 16) * 0.0001;
  const double r = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
  // A position whose distance from the earth's centre is not between 6000 and 7000 km is not
  // converted: x, y and z are still updated, positionValid keeps its earlier value, and one
  // warning is added per such message.
  if (r > 6000000.0 && r < 7000000.0) {
    const Geodetic g = EcefToGeodetic(s.x, s.y, s.z);
    s.latitude = g.latitude;
    s.longitude = g.longitude;
    s.height = g.height;
    s.positionValid = true;
  } else {
    s.warnings.push_back("  WARNING: ECEF magnitude invalid - parsing may be incorrect!");
  }
}

void DecodeAntenna(const uint8_t* m, int len, int number, Scan& s) {
  if (len < 3) return;
  s.stationId = int(GetBits(m, 12, 12));
  if (len < 4) return;
  // Byte 3 counts the descriptor's bytes, right after the 24 bits of number and station ID; a
  // count of 1 to 31 that fits the payload is copied.
  const int n = m[3];
  if (n > 0 && n < 32 && n + 4 <= len) s.antennaDescriptor.assign(reinterpret_cast<const char*>(m + 4), n);
  // In 1008 the byte after the descriptor is passed over, and byte n + 5 counts the serial
  // number's bytes.
  if (number == 1008 && n + 6 <= len) {
    const int count = m[n + 5];
    if (count > 0 && count < 32 && n + 6 + count <= len)
      s.antennaSerial.assign(reinterpret_cast<const char*>(m + n + 6), count);
  }
}

void Decode1033(const uint8_t* m, int len, Scan& s) {
  if (len < 3) return;
  s.stationId = int(GetBits(m, 12, 12));
  int p = 3;
  // Reads a counted string at p; a count of 0, over 31 or running past the payload leaves target
  // unchanged and moves past the count byte only.
  auto text = [&](std::string& target) {
    if (p >= len) return;
    const int count = m[p];
    if (count > 0 && count < 32 && p + 1 + count <= len) {
      target.assign(reinterpret_cast<const char*>(m + p + 1), count);
      p += 1 + count;
    } else {
      p += 1;
    }
  };
  text(s.antennaDescriptor);
  // The one byte between the antenna descriptor and its serial is kept as setupId; p moves past it
  // even when the payload has ended.
  if (p < len) s.setupId = m[p];
  p += 1;
  text(s.antennaSerial);
  text(s.receiverType);
  text(s.receiverFirmware);
  text(s.receiverSerial);
}

void SetSignals(int n, Scan& s) {
  auto in = [n](int a, int b) { return n >= a && n <= b; };
  // Flags only ever turn on, so they gather over every frame of the buffer; numbers outside these
  // ranges set nothing.
  if (in(1001, 1002)) s.gps = s.l1 = true;
  if (in(1003, 1004)) s.gps = s.l1 = s.l2 = true;
  if (in(1071, 1077)) s.gps = s.l1 = s.l2 = s.l5 = true;
  if (in(1009, 1010)) s.glonass = s.g1 = true;
  if (in(1011, 1012) || in(1081, 1087)) s.glonass = s.g1 = s.g2 = true;
  if (in(1091, 1097)) s.galileo = s.e1 = s.e5 = true;
  if (in(1121, 1127)) s.beidou = s.b1 = s.b2 = true;
  if (in(1101, 1107)) s.sbas = true;
  if (in(1111, 1117)) s.qzss = true;
  if (in(1131, 1137)) s.navic = true;
}

std::string Trim(const std::string& t) {
  // Only spaces are trimmed; an all-space string gives an empty one.
  const std::size_t a = t.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return t.substr(a, t.find_last_not_of(' ') - a + 1);
}

}  // namespace

Scan ScanFrames(const std::string& buffer) {
  Scan s;
  const auto* d = reinterpret_cast<const uint8_t*>(buffer.data());
  const std::size_t n = buffer.size();
  for (std::size_t p = 0; p < n;) {
    // more is false because the buffer is final: an unfinished frame at its end is passed over as
    // a run, and runs are skipped unread.
    const Piece piece = NextPiece(d + p, n - p, false);
    if (piece.kind == Piece::Frame) {
      const uint8_t* m = d + p + 3;
      const std::size_t len = piece.length - 6;
      // An empty payload holds no message number; one byte holds only its upper eight bits.
      int number = 0;
      if (len >= 2) number = int(GetBits(m, 0, 12));
      else if (len == 1) number = m[0] * 16;
      // Only 1005/1006, 1007/1008 and 1033 have their contents decoded; every frame, whatever its
      // number, adds to counts and total.
      if (number == 1005 || number == 1006) DecodeStation(m, int(len), number, s);
      else if (number == 1007 || number == 1008) DecodeAntenna(m, int(len), number, s);
      else if (number == 1033) Decode1033(m, int(len), s);
      SetSignals(number, s);
      s.counts[number] += 1;
      s.total += 1;
    }
    p += piece.length;
  }
  return s;
}

std::string ZoneText(int offset) {
  char buf[32];
  // The offset is in minutes east of UTC: 60 gives "GMT+01:00", and -330 gives hours -5, printed
  // with its sign in three characters as "GMT-05:30".
  const int hours = offset / 60;
  const int minutes = std::abs(offset) % 60;
  if (offset >= 0) std::snprintf(buf, sizeof buf, "GMT+%02d:%02d", hours, minutes);
  else std::snprintf(buf, sizeof buf, "GMT%03d:%02d", hours, minutes);
  return buf;
}

std::vector<std::string> ReportLines(const std::string& buffer, const Scan& s, const Vessel& v,
                                     const std::string& now, int zoneOffsetMinutes) {
  // Builds the report line by line, each section added only when the Scan holds something for it;
  // DecodeStation's warnings follow right after the heading.
  std::vector<std::string> out;
  auto add = [&](const std::string& line) { out.push_back(line); };
  const std::string equals(48, '=');
  add("Quarix Depthmark - RTCM Message Parser v1.0");
  add(now + " " + ZoneText(zoneOffsetMinutes));
  add("Buffer size: " + std::to_string(buffer.size()) + " bytes");
  add(equals);
  add("");
  for (const std::string& w : s.warnings) add(w);

  add("ANTENNA REFERENCE POINT (ARP)");
  add(std::string(29, '-'));
  if (s.stationId > 0) add("Station ID: " + std::to_string(s.stationId));
  if (s.itrf > 0) add("ITRF Realization: " + std::to_string(2000 + s.itrf));
  if (s.gpsIndicator || s.glonassIndicator || s.galileoIndicator) {
    std::string sys;
    if (s.gpsIndicator) sys += "GPS ";
    if (s.glonassIndicator) sys += "GLONASS ";
    if (s.galileoIndicator) sys += "Galileo ";
    add("Station Systems: " + Trim(sys));
  }
  if (s.positionValid && s.referenceStation == 0) add("Reference Station: Physical (not virtual)");
  if (s.positionValid) {
    add("");
    add("ECEF Coordinates:");
    add("  X: " + FormatFixed(s.x, 4) + " m");
    add("  Y: " + FormatFixed(s.y, 4) + " m");
    add("  Z: " + FormatFixed(s.z, 4) + " m");
    add("");
    add("Geographic Coordinates (WGS84):");
    add("  Latitude:  " + FormatFixed(s.latitude, 8) + " deg");
    add("  Longitude: " + FormatFixed(s.longitude, 8) + " deg");
    add("  Altitude:  " + FormatFixed(s.height, 3) + " m");
  }
  if (s.antennaHeight > 0) {
    add("");
    add("Antenna Height (ARP to marker): " + FormatFixed(s.antennaHeight, 4) + " m");
  }
  if (!s.antennaDescriptor.empty() || !s.antennaSerial.empty()) {
    add("");
    add("ANTENNA DESCRIPTOR");
    add(std::string(18, '-'));
    if (!s.antennaDescriptor.empty()) add("Antenna Type: " + s.antennaDescriptor);
    if (!s.antennaSerial.empty()) add("Antenna Serial: " + s.antennaSerial);
    if (s.setupId > 0) add("Setup ID: " + std::to_string(s.setupId));
  }
  if (!s.receiverType.empty() || !s.receiverFirmware.empty() || !s.receiverSerial.empty()) {
    add("");
    add("RECEIVER & ANTENNA DESCRIPTORS");
    add(std::string(30, '-'));
    if (!s.receiverType.empty()) add("Receiver Type: " + s.receiverType);
    if (!s.receiverFirmware.empty()) add("Receiver Firmware: " + s.receiverFirmware);
    if (!s.receiverSerial.empty()) add("Receiver Serial: " + s.receiverSerial);
  }
  if (s.gps || s.glonass || s.galileo || s.beidou || s.qzss || s.sbas || s.navic) {
    add("");
    add("SIGNALS AVAILABLE");
    add(std::string(17, '-'));
    if (s.gps) add(Trim(std::string("GPS: ") + (s.l1 ? "L1 " : "") + (s.l2 ? "L2 " : "") + (s.l5 ? "L5 " : "")));
    if (s.glonass) add(Trim(std::string("GLONASS: ") + (s.g1 ? "G1 " : "") + (s.g2 ? "G2 " : "")));
    if (s.galileo) add(Trim(std::string("Galileo: ") + (s.e1 ? "E1 " : "") + (s.e5 ? "E5 " : "")));
    if (s.beidou) add(Trim(std::string("BeiDou: ") + (s.b1 ? "B1 " : "") + (s.b2 ? "B2 " : "")));
    if (s.qzss) add("QZSS");
    if (s.sbas) add("SBAS");
    if (s.navic) add("NavIC/IRNSS");
  }
  // The vessel and distance sections appear only with a valid base position, which the distance
  // needs.
  if (s.positionValid) {
    add("");
    add("VESSEL POSITION (sent to VRS)");
    add(std::string(29, '-'));
    if (!v.known) {
      add("  None known yet - no GGA report sent");
    } else {
      add("  Latitude:  " + FormatFixed(v.latitude, 8) + " deg");
      add("  Longitude: " + FormatFixed(v.longitude, 8) + " deg");
      add("  Altitude:  " + FormatFixed(v.altitude, 1) + " m");
      add(std::string("  Manual Position: ") + (v.manual ? "Yes" : "No"));
      add("  GGA Lat: " + ntrip::GGALatitude(v.latitude) + (v.latitude >= 0 ? " N" : " S"));
      add("  GGA Lon: " + ntrip::GGALongitude(v.longitude) + (v.longitude >= 0 ? " E" : " W"));
    }
    if (v.known) {
      double distance = 0, bearing = 0;
      // Distance and bearing run from the vessel to the base station.
      DistanceBearing(v.latitude, v.longitude, s.latitude, s.longitude, distance, bearing);
      add("");
      add("DISTANCE TO BASE STATION");
      add(std::string(24, '-'));
      add("");
      // Below 1000 m the distance is shown in metres with one decimal, otherwise in kilometres
      // with two.
      if (distance < 1000) add("Distance to Base: " + FormatFixed(distance, 1) + " m");
      else add("Distance to Base: " + FormatFixed(distance / 1000, 2) + " km");
      // A bearing just below 360 that rounds up reads as north, "0.0".
      std::string shown = FormatFixed(bearing, 1);
      if (shown == "360.0") shown = "0.0";
      add("Bearing to Base: " + shown + " deg");
      // Only one of the two notes is shown: over 35 km the warning takes the place of the 20 km
      // note.
      if (distance > 35000) {
        add("");
        add("WARNING: Distance > 35 km - RTK accuracy may be degraded!");
      } else if (distance > 20000) {
        add("");
        add("NOTE: Distance > 20 km - Consider using closer base station");
      }
    } else {
      add("");
      add("(Vessel position not available - cannot calculate distance)");
    }
  }
  add("");
  add("RTCM MESSAGES RECEIVED");
  add(std::string(22, '-'));
  // One line per message number with its count, in the order counts iterates.
  for (const auto& [number, count] : s.counts)
    add("  " + std::to_string(number) + " - " + MessageName(number) + " (x" + std::to_string(count) + ")");
  add("");
  add(equals);
  add("Total: " + std::to_string(s.total) + " RTCM messages parsed");
  return out;
}

std::string StationText(int id, double latitude, double longitude, double height) {
  return "#" + std::to_string(id) + ": " + FormatFixed(latitude, 8) + ", " + FormatFixed(longitude, 8) + ", " +
         FormatFixed(height, 2) + "m";
}

std::string BaseLogLine(const Scan& s) {
  // Uses the station values left by the last decoded 1005 or 1006 message.
  return "Base " + StationText(s.stationId, s.latitude, s.longitude, s.height);
}

std::vector<StationFix> FindStations(const uint8_t* b, int length) {
  std::vector<StationFix> found;
  // A length of zero or below gives an empty list.
  const std::size_t n = length > 0 ? std::size_t(length) : 0;
  for (std::size_t p = 0; p < n;) {
    const Piece piece = NextPiece(b + p, n - p, false);
    // The payload address is taken before p moves on; it is read only for frames.
    const uint8_t* m = b + p + 3;
    p += piece.length;
    // A payload shorter than 19 bytes cannot hold Z, which ends at bit 151, so such frames are
    // passed over along with runs.
    if (piece.kind != Piece::Frame || piece.length - 6 < 19) continue;
    const int number = int(GetBits(m, 0, 12));
    if (number != 1005 && number != 1006) continue;
    const double x = GetSignedBits(m, 34, 38) * 0.0001;
    const double y = GetSignedBits(m, 74, 38) * 0.0001;
    const double z = GetSignedBits(m, 114, 38) * 0.0001;
    const double r = std::sqrt(x * x + y * y + z * z);
    // The same radius test as DecodeStation, but failing frames are skipped with no warning. Each
    // passing frame adds an entry in buffer order, so a station sent repeatedly appears
    // repeatedly.
    if (!(r > 6000000.0 && r < 7000000.0)) continue;
    const Geodetic g = EcefToGeodetic(x, y, z);
    found.push_back({int(GetBits(m, 12, 12)), g.latitude, g.longitude, g.height});
  }
  return found;
}

}  // namespace rtcm3
