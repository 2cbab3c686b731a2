#include "devices/nmea.h"

#include <algorithm>
#include <string_view>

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

double PositionDegrees(const std::string& value, const std::string& hemisphere) {
  if (value.empty()) return 0;
  const size_t period = value.find('.');
  if (period == std::string::npos || period < 2) return 0;
  const size_t degreeDigits = (hemisphere == "E" || hemisphere == "W") ? 3 : 2;
  const double degrees = RealField(value.substr(0, degreeDigits));
  const double minutes = value.size() > degreeDigits ? RealField(value.substr(degreeDigits)) : 0.0;
  const double result = degrees + minutes / 60.0;
  return (hemisphere == "S" || hemisphere == "W") ? -result : result;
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
// receiver without a fix (quality 0) sends the position fields empty: the
// position then reads 0, 0 and the altitude keeps its last value.
Changes DecodeGGA(const std::vector<std::string>& f, NavValues& v) {
  Changes changes;
  const double latitude = PositionDegrees(f[2], f[3]);
  const double longitude = PositionDegrees(f[4], f[5]);
  if (!f[6].empty()) v.FixQuality = IntField(f[6]);
  if (!f[7].empty()) v.Satellites = IntField(f[7]);
  const double altitude = f[9].empty() ? v.Altitude : RealField(f[9]);
  if (latitude != v.Latitude || longitude != v.Longitude || altitude != v.Altitude) {
    v.Latitude = latitude;
    v.Longitude = longitude;
    v.Altitude = altitude;
    changes.position = true;
  }
  return changes;
}

// $--RMC,hhmmss.ss,A,llll.ll,a,yyyyy.yy,a,x.x,x.x,ddmmyy,x.x,a*hh
//   field 7 speed over ground in knots, field 8 course over ground.
Changes DecodeRMC(const std::vector<std::string>& f, NavValues& v) {
  Changes changes;
  if (!f[7].empty()) {
    const double speed = RealField(f[7]) * 1.852;
    if (speed != v.Speed) {
      v.Speed = speed;
      changes.speed = true;
    }
  }
  if (f.size() > 8 && !f[8].empty()) v.Course = RealField(f[8]);
  return changes;
}

// $--VTG,x.x,T,x.x,M,x.x,N,x.x,K*hh
//   field 1 true course, field 7 speed in km/h.
Changes DecodeVTG(const std::vector<std::string>& f, NavValues& v) {
  Changes changes;
  if (!f[1].empty()) v.Course = RealField(f[1]);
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

std::string DamageTally::Dropped(const std::string& line, Damage damage, uint32_t now) {
  ++total_;
  if (!told_) {
    told_ = true;
    toldAt_ = now;
    const std::string shown = line.size() > 80 ? line.substr(0, 80) + "..." : line;
    return damage == Damage::WrongChecksum
               ? "A sentence with a wrong checksum was not taken: " + shown
               : "A sentence cut short (its end was lost on the line) was not taken: " + shown;
  }
  ++untold_;
  return Pending(now, false);
}

std::string DamageTally::Pending(uint32_t now, bool force) {
  if (untold_ == 0 || (!force && now - toldAt_ < kPeriodMs)) return {};
  const std::string text = std::to_string(untold_) + " more damaged sentence" + (untold_ == 1 ? "" : "s") +
                           " (wrong checksum or cut short) " + (untold_ == 1 ? "was" : "were") + " not taken (" +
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

// A position field that PositionDegrees reads: a number with its minutes'
// period after the degrees, and its hemisphere.
bool IsPosition(std::string_view value, std::string_view hemisphere, const char* hemispheres) {
  const std::size_t period = value.find('.');
  return period != std::string_view::npos && period >= 2 && IsNumber(value) && hemisphere.size() == 1 &&
         (hemisphere[0] == hemispheres[0] || hemisphere[0] == hemispheres[1]);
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
  return IsNumber(time) && IsPosition(lat, ns, "NS") && IsPosition(lon, ew, "EW");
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

bool EpochOrder::Take(const std::string& line) {
  uint32_t epoch = 0;
  if (!GGATimeOfDay(line, epoch)) return true;
  // Only a fix orders the epochs: a receiver without one may stamp its
  // reports with a clock it has not set yet.
  std::string_view quality;
  FieldAt(Body(line), 6, quality);
  if (IsNoFix(quality)) return true;
  if (held_) {
    const int32_t d = EpochDifference(newest_, epoch);
    // A few intervals behind: late. Further behind: a new time base.
    if (d < 0 && uint64_t(-int64_t(d)) <= uint64_t(kLateIntervals) * IntervalMs()) return false;
    if (d > 0) intervals_.Add(uint32_t(d));
  }
  newest_ = epoch;
  held_ = true;
  return true;
}

Changes DecodeSentence(const std::string& line, NavValues& values) {
  const std::string type = SentenceType(line);
  // ZDA, GSA and HDT are known and carry nothing for the component; the rest is ignored.
  if (type != "GGA" && type != "RMC" && type != "VTG") return {};
  if (!IsWholeSentence(line, type.c_str())) return {};
  const std::vector<std::string> fields = BodyFields(line);
  if (type == "GGA") return DecodeGGA(fields, values);
  if (type == "RMC") return DecodeRMC(fields, values);
  return DecodeVTG(fields, values);
}

}  // namespace nmea
