#include "devices/nmea.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "app/formats.h"

namespace nmea {

namespace {
constexpr uint32_t kMsPerDay = 86400000;
}  // namespace

std::vector<std::string> SplitFields(const std::string& text) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    if (comma == std::string::npos) {
      fields.push_back(text.substr(start));
      return fields;
    }
    fields.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
}

double RealField(const std::string& field) { return StrToFloatDef(field, 0.0); }

int IntField(const std::string& field) { return StrToIntDef(field, 0); }

bool ReadPositionField(std::string_view value, std::string_view hemisphere, Axis axis, double& degrees,
                       std::string* why) {
  const bool latitude = axis == Axis::Latitude;
  // The reason is put into words only when it is asked for.
  const auto refuse = [&](std::string_view reason, std::string_view more = {}) {
    if (why)
      *why = std::string(latitude ? "latitude " : "longitude ") + std::string(value) + std::string(reason) +
             std::string(more);
    return false;
  };
  if (value.empty()) {
    if (why) *why = "empty";
    return false;
  }
  // Whole part and decimals, digits only: no sign, no exponent, no blanks.
  const std::size_t period = value.find('.');
  const std::string_view whole = value.substr(0, period);
  const std::string_view decimals = period == std::string_view::npos ? std::string_view() : value.substr(period + 1);
  const auto digits = [](std::string_view t) {
    return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if ((whole.empty() && decimals.empty()) || !digits(whole) || !digits(decimals))
    return refuse(" is not a number");
  // More digits than any degrees and minutes have is out of range anyway.
  const std::size_t significant = whole.size() - std::min(whole.size(), whole.find_first_not_of('0'));
  if (significant > 5) return refuse(latitude ? " lies beyond 90 degrees" : " lies beyond 180 degrees");
  uint32_t wholeValue = 0;
  for (char c : whole) wholeValue = wholeValue * 10 + uint32_t(c - '0');
  double fraction = 0;
  if (!decimals.empty() && !TryStrToFloat("0." + std::string(decimals), fraction))
    return refuse(" is not a number");
  const uint32_t wholeDegrees = wholeValue / 100;
  const double minutes = double(wholeValue % 100) + fraction;
  if (minutes >= 60) return refuse(": minutes of 60 or more");
  const double result = double(wholeDegrees) + minutes / 60.0;
  if (result > (latitude ? 90.0 : 180.0))
    return refuse(latitude ? " lies beyond 90 degrees" : " lies beyond 180 degrees");
  const char* const allowed = latitude ? "NS" : "EW";
  if (hemisphere.size() != 1 || (hemisphere[0] != allowed[0] && hemisphere[0] != allowed[1]))
    return refuse(" has no hemisphere ", latitude ? "N or S" : "E or W");
  degrees = (hemisphere[0] == 'S' || hemisphere[0] == 'W') ? -result : result;
  return true;
}

namespace {

// The fields a whole sentence of a read type has at least; 0 for others.
std::size_t WholeFieldCount(const std::string& type) {
  if (type == "GGA") return 10;
  if (type == "RMC" || type == "VTG") return 8;
  if (type == "HDT") return 3;
  if (type == "DPT") return 3;
  if (type == "DBT") return 7;
  return 0;
}

// The sentence's text before its checksum, split into its fields.
std::vector<std::string> BodyFields(const std::string& line) { return SplitFields(line.substr(0, line.find('*'))); }

// The decoders below are given the fields of a whole sentence of their type.

// $--GGA,hhmmss.ss,llll.ll,a,yyyyy.yy,a,q,ss,h.h,alt,M,geoid,M,age,station*hh
//   field 2/3 latitude and N/S, 4/5 longitude and E/W, 6 fix quality,
//   7 satellites in use, 9 altitude above mean sea level.
// The GGA is whole (IsWholeSentence): a fix has its time and position. A
// receiver without a fix (quality 0) gives no position, whether it sends the
// position fields empty or fills them (SentencePosition). An empty altitude
// field gives no altitude and an empty satellites field no count: neither is
// taken from an earlier GGA (the owner dates the count it gives).
Changes DecodeGGA(const std::string& line, const std::vector<std::string>& f, NavValues& v) {
  Changes changes;
  changes.gga = true;
  GeoPosition p = SentencePosition(line);
  if (!f[6].empty()) v.FixQuality = IntField(f[6]);
  v.Satellites = f[7].empty() ? Measured<int>() : Measured<int>::At(IntField(f[7]), 0);
  changes.position = !p.SamePlace(v.Position) || p.FixQuality != v.Position.FixQuality;
  p.MeasuredAt = v.Position.MeasuredAt;
  v.Position = p;
  return changes;
}

// $--RMC,hhmmss.ss,A,llll.ll,a,yyyyy.yy,a,x.x,x.x,ddmmyy,x.x,a*hh
//   field 7 speed over ground in knots, field 8 course over ground.
// A receiver without a fix (status V) may still send a speed and course of
// its own making: they are not taken.
Changes DecodeRMC(const std::string& line, const std::vector<std::string>& f, NavValues& v) {
  Changes changes;
  if (!SaysValid(line)) return changes;
  if (!f[7].empty()) {
    const double speed = RealField(f[7]) * 1.852;
    if (speed != v.Speed) {
      v.Speed = speed;
      changes.speed = true;
    }
  }
  if (f.size() > 8 && !f[8].empty()) {
    v.Course = RealField(f[8]);
    v.CourseKnown = changes.course = true;
  }
  return changes;
}

// $--VTG,x.x,T,x.x,M,x.x,N,x.x,K*hh
//   field 1 true course, field 7 speed in km/h.
// A VTG whose mode (field 9, NMEA 2.3 on) is N gives nothing.
Changes DecodeVTG(const std::string& line, const std::vector<std::string>& f, NavValues& v) {
  Changes changes;
  if (!SaysValid(line)) return changes;
  if (!f[1].empty()) {
    v.Course = RealField(f[1]);
    v.CourseKnown = changes.course = true;
  }
  if (!f[7].empty()) {
    const double speed = RealField(f[7]);
    if (speed != v.Speed) {
      v.Speed = speed;
      changes.speed = true;
    }
  }
  return changes;
}

}  // namespace

Checksum SentenceChecksum(const std::string& line) {
  const size_t star = line.find('*');
  if (star == std::string::npos) return Checksum::None;
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (star + 2 >= line.size()) return Checksum::Bad;
  const int high = hex(line[star + 1]), low = hex(line[star + 2]);
  if (high < 0 || low < 0) return Checksum::Bad;
  unsigned sum = 0;
  for (size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(line[i]);
  return sum == static_cast<unsigned>(high * 16 + low) ? Checksum::Good : Checksum::Bad;
}

std::string DamageTally::Dropped(const std::string& line, Damage damage, uint32_t now, const std::string& why) {
  ++total_;
  if (!told_) {
    told_ = true;
    toldAt_ = now;
    const std::string shown = line.size() > 80 ? line.substr(0, 80) + "..." : line;
    switch (damage) {
      case Damage::WrongChecksum: return "A sentence with a wrong checksum was not taken: " + shown;
      case Damage::CutShort: return "A sentence cut short (its end was lost on the line) was not taken: " + shown;
      case Damage::RefusedPosition:
        return "A sentence whose position is no position (" + why + ") was not taken: " + shown;
    }
  }
  ++untold_;
  return Pending(now, false);
}

std::string DamageTally::Pending(uint32_t now, bool force) {
  if (untold_ == 0 || (!force && now - toldAt_ < kPeriodMs)) return {};
  const std::string text = std::to_string(untold_) + " more damaged sentence" + (untold_ == 1 ? "" : "s") +
                           " (" + kinds_ + ") " + (untold_ == 1 ? "was" : "were") + " not taken (" +
                           std::to_string(total_) + " since the port was opened).";
  untold_ = 0;
  toldAt_ = now;
  return text;
}

std::string SentenceType(const std::string& line) {
  const size_t end = line.find_first_of(",*");
  const size_t length = end == std::string::npos ? line.size() : end;
  if (length != 6 || line[0] != '$') return {};
  return line.substr(3, 3);
}

bool IsSentence(const std::string& line, const char* type) { return SentenceType(line) == type; }

namespace {

// The field at index of a sentence's body (the text before its checksum), or
// false when the body has fewer fields. No allocation: every line a port
// brings passes here.
bool FieldAt(std::string_view body, std::size_t index, std::string_view& field) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    const std::size_t comma = body.find(',', start);
    if (comma == std::string_view::npos) return false;
    start = comma + 1;
  }
  field = body.substr(start, body.find(',', start) - start);
  return true;
}

bool IsNumber(std::string_view text) {
  double value = 0;
  return TryStrToFloat(std::string(text), value);
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A position field that ReadPositionField takes, with its hemisphere.
bool IsPosition(std::string_view value, std::string_view hemisphere, Axis axis) {
  double degrees = 0;
  return ReadPositionField(value, hemisphere, axis, degrees);
}

std::string_view Body(const std::string& line) { return std::string_view(line).substr(0, line.find('*')); }

// The fix report of a GGA that has its ten fields: a quality, and for a fix
// its time and position.
bool IsNoFix(std::string_view quality) {
  return std::all_of(quality.begin(), quality.end(), [](char c) { return c == '0'; });
}

bool IsWholeGGAReport(std::string_view body) {
  std::string_view time, lat, ns, lon, ew, quality;
  if (!FieldAt(body, 6, quality) || !AllDigits(quality)) return false;
  if (IsNoFix(quality)) return true;
  FieldAt(body, 1, time);
  FieldAt(body, 2, lat);
  FieldAt(body, 3, ns);
  FieldAt(body, 4, lon);
  FieldAt(body, 5, ew);
  return IsNumber(time) && IsPosition(lat, ns, Axis::Latitude) && IsPosition(lon, ew, Axis::Longitude);
}

}  // namespace

bool IsWholeSentence(const std::string& line, const char* type) {
  const std::string t = SentenceType(line);
  if (t != type) return false;
  // Its fields counted by their commas, before the checksum, without splitting.
  const std::string_view body = Body(line);
  const std::size_t fields = std::size_t(std::count(body.begin(), body.end(), ',')) + 1;
  // A DPT without its offset field, which some sounders leave out, is whole
  // when its checksum holds: it ended where the sounder ended it.
  const bool checkedDPT = t == "DPT" && fields >= 2 && SentenceChecksum(line) == Checksum::Good;
  if (fields < WholeFieldCount(t) && !checkedDPT) return false;
  return t != "GGA" || IsWholeGGAReport(body);
}

bool GGATimeOfDay(const std::string& line, uint32_t& msOfDay) {
  if (!IsWholeSentence(line, "GGA")) return false;
  std::string_view time;
  FieldAt(Body(line), 1, time);
  // hhmmss with optional decimals; 23:59:60 only as a leap second.
  const std::size_t period = time.find('.');
  const std::string_view whole = time.substr(0, period);
  double fraction = 0;
  if (whole.size() != 6 || !AllDigits(whole)) return false;
  if (period != std::string_view::npos) {
    std::string decimals(1, '0');
    decimals.append(time.substr(period));
    if (!TryStrToFloat(decimals, fraction)) return false;
  }
  const auto two = [&](std::size_t at) { return (whole[at] - '0') * 10 + (whole[at + 1] - '0'); };
  const int h = two(0), m = two(2), sec = two(4);
  if (h > 23 || m > 59 || sec > 60 || (sec == 60 && (h != 23 || m != 59))) return false;
  const uint64_t ms = (uint64_t(h) * 3600 + uint64_t(m) * 60 + uint64_t(sec)) * 1000 +
                      std::min<uint64_t>(uint64_t(fraction * 1000 + 0.5), 999);
  msOfDay = uint32_t(ms);
  return true;
}

int32_t EpochDifference(uint32_t from, uint32_t to) {
  // A day that holds a leap second is a second longer.
  const int64_t day = from >= kMsPerDay || to >= kMsPerDay ? kMsPerDay + 1000 : kMsPerDay;
  int64_t d = int64_t(to) - int64_t(from);
  if (d > day / 2)
    d -= day;
  else if (d <= -day / 2)
    d += day;
  return int32_t(d);
}

void IntervalMedian::Add(uint32_t ms) {
  intervals_[next_] = ms;
  next_ = (next_ + 1) % intervals_.size();
  if (count_ < intervals_.size()) ++count_;
}

uint32_t IntervalMedian::Median(uint32_t unknown) const {
  if (count_ == 0) return unknown;
  // Five at most: sorted by insertion.
  std::array<uint32_t, 5> sorted = intervals_;
  const std::size_t n = std::min(count_, sorted.size());
  for (std::size_t i = 1; i < n; ++i)
    for (std::size_t j = i; j > 0 && sorted[j - 1] > sorted[j]; --j) std::swap(sorted[j - 1], sorted[j]);
  return sorted[n / 2];
}

bool EpochOrder::Take(const std::string& line, uint32_t arrivedAt) {
  uint32_t epoch = 0;
  if (!GGATimeOfDay(line, epoch)) return true;
  // Only a fix orders the epochs: a receiver without one may stamp its
  // reports with a clock it has not set yet.
  std::string_view quality;
  FieldAt(Body(line), 6, quality);
  if (IsNoFix(quality)) return true;
  if (held_) {
    const int32_t d = EpochDifference(newest_, epoch);
    // A few intervals behind a newer epoch that came with it: late. On its
    // own, in its turn: the receiver's current epoch. Further behind: a new
    // time base.
    const bool withTheNewest = uint64_t(arrivedAt - newestArrival_) * 2 < IntervalMs();
    if (d < 0 && withTheNewest && uint64_t(-int64_t(d)) <= uint64_t(kLateIntervals) * IntervalMs()) return false;
    if (d > 0) intervals_.Add(uint32_t(d));
  }
  newest_ = epoch;
  newestArrival_ = arrivedAt;
  held_ = true;
  return true;
}

namespace {

// Where a sentence type that carries a position keeps its fields: the index
// of its latitude (hemisphere, longitude and its hemisphere follow), and of
// its validity field (GGA quality, RMC and GLL status, GNS mode), and of its
// mode letter (RMC, GLL; 0 none).
struct PositionFields {
  std::size_t latitude = 0, validity = 0, mode = 0;
};
bool PositionFieldsOf(const std::string& type, PositionFields& at) {
  if (type == "GGA") at = {2, 6, 0};
  else if (type == "RMC") at = {3, 2, 12};
  else if (type == "GLL") at = {1, 6, 7};
  else if (type == "GNS") at = {2, 6, 6};
  else return false;
  return true;
}

// The fix quality a mode letter stands for (NMEA 2.3 on: RMC, GLL, GNS, VTG).
int ModeQuality(char mode) {
  switch (mode) {
    case 'A': return 1;
    case 'D': return 2;
    case 'P': return 3;
    case 'R': return 4;
    case 'F': return 5;
    case 'E': return 6;
    case 'M': return 7;
    case 'S': return 8;
    default: return 0;
  }
}

}  // namespace

bool SaysValid(const std::string& line) {
  const std::string type = SentenceType(line);
  const std::string_view body = Body(line);
  std::string_view field;
  if (type == "VTG") return !FieldAt(body, 9, field) || field != "N";
  PositionFields at;
  if (!PositionFieldsOf(type, at) || !FieldAt(body, at.validity, field)) return false;
  if (type == "GGA") return AllDigits(field) && !IsNoFix(field);
  if (type == "GNS") return !field.empty() && field.find_first_not_of('N') != std::string_view::npos;
  return field == "A";
}

GeoPosition SentencePosition(const std::string& line) {
  GeoPosition p;
  const std::string type = SentenceType(line);
  PositionFields at;
  if (!PositionFieldsOf(type, at) || !SaysValid(line)) return p;
  const std::string_view body = Body(line);
  std::string_view lat, ns, lon, ew;
  if (!FieldAt(body, at.latitude + 3, ew)) return p;
  FieldAt(body, at.latitude, lat);
  FieldAt(body, at.latitude + 1, ns);
  FieldAt(body, at.latitude + 2, lon);
  double latitude = 0, longitude = 0;
  if (!ReadPositionField(lat, ns, Axis::Latitude, latitude) || !ReadPositionField(lon, ew, Axis::Longitude, longitude))
    return p;
  std::string_view field;
  if (type == "GGA") {
    FieldAt(body, at.validity, field);
    p.FixQuality = IntField(std::string(field));
    std::string_view altitude;
    if (FieldAt(body, 9, altitude) && !altitude.empty())
      p.AltitudeKnown = TryStrToFloat(std::string(altitude), p.Altitude);
  } else {
    // The first system's mode that is not N; a sentence older than NMEA 2.3
    // has no mode and says only that it is valid.
    p.FixQuality = 1;
    if (at.mode && FieldAt(body, at.mode, field)) {
      const std::size_t letter = field.find_first_not_of('N');
      if (letter != std::string_view::npos && ModeQuality(field[letter]) > 0) p.FixQuality = ModeQuality(field[letter]);
    }
  }
  p.Latitude = latitude;
  p.Longitude = longitude;
  p.Known = true;
  return p;
}

bool RefusedPosition(const std::string& line, std::string& why) {
  // The field index of the latitude of each type that carries a position;
  // its hemisphere, the longitude and its hemisphere follow it.
  const std::string type = SentenceType(line);
  std::size_t at = 0;
  if (type == "GGA" || type == "GNS") at = 2;
  else if (type == "RMC") at = 3;
  else if (type == "GLL") at = 1;
  else return false;
  const std::string_view body = Body(line);
  // The values alone: a sentence without its hemisphere (cut short, or a
  // fix reported without one) is no whole sentence, judged where it is read.
  for (const auto& [index, axis] : {std::pair{at, Axis::Latitude}, std::pair{at + 2, Axis::Longitude}}) {
    std::string_view value;
    if (!FieldAt(body, index, value) || value.empty()) continue;
    double degrees = 0;
    if (!ReadPositionField(value, axis == Axis::Latitude ? "N" : "E", axis, degrees, &why)) return true;
  }
  return false;
}

Changes DecodeSentence(const std::string& line, NavValues& values) {
  const std::string type = SentenceType(line);
  // ZDA, GSA and HDT are known and carry nothing for the component; the rest is ignored.
  if (type != "GGA" && type != "RMC" && type != "VTG") return {};
  if (!IsWholeSentence(line, type.c_str())) return {};
  const std::vector<std::string> fields = BodyFields(line);
  if (type == "GGA") return DecodeGGA(line, fields, values);
  if (type == "RMC") return DecodeRMC(line, fields, values);
  return DecodeVTG(line, fields, values);
}

}  // namespace nmea
