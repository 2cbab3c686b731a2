#pragma once
// Decoding of the NMEA 0183 sentences the serial device component reads for
// itself: GGA (position, fix quality, satellites, altitude), RMC and VTG
// (speed and course). Plain text in, plain values out.
//
// Rules shared by all sentences:
// - a sentence's type is the end of its address (field 0): "$", a two-letter
//   talker and the three letters of the type ($GPGGA, $GNGGA, $INGGA are all
//   GGA); a line that only mentions a type elsewhere ("$GNTXT,...,GGA output",
//   "$PUBX,40,GGA,...") is not of that type;
// - a sentence ending in "*hh" whose checksum does not match is not taken
//   (the owner counts and drops it, see SentenceChecksum); one without a
//   checksum is taken; text from the first '*' on is dropped;
// - fields are split at every comma, empty fields included, field 0 being the
//   address; a field that is not a number reads as 0.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devices/position.h"

namespace nmea {

// The values the sentences update.
struct NavValues {
  GeoPosition Position;  // of the last GGA; none while it reports no fix
  double Speed = 0;      // km/h
  double Course = 0;     // degrees
  bool CourseKnown = false;  // a sentence gave a course
  int FixQuality = 0;
  Measured<int> Satellites;  // of the last GGA; none when its field was empty
};

// What a decoded sentence changed that the owner is told about.
struct Changes {
  bool position = false;  // latitude, longitude or altitude changed (GGA)
  bool speed = false;     // speed changed (RMC, VTG)
  bool gga = false;       // the sentence was a whole GGA
  bool course = false;    // the sentence gave a course (RMC, VTG)
};

// The three letters of the sentence's type, or empty when the line is no
// sentence with such an address.
std::string SentenceType(const std::string& line);
// The line is a sentence of this type (three letters, case-sensitive).
bool IsSentence(const std::string& line, const char* type);

// The line is a whole sentence of the type: it has at least the fields that
// its type has, up to those its readers read (GGA 10, up to its altitude; RMC
// and VTG 8, up to their speed; HDT 3, up to its "T"; the depth sentences DPT
// 3, its depth and offset, and DBT 7, up to its fathoms), the address and
// empty fields counting. Some sounders leave DPT's offset field out: a DPT
// with its depth alone is whole when its checksum holds ("$SDDPT,12.3*65"),
// which shows where the sounder ended it. A device that loses the end of a
// sentence in an overrun may still end it normally, without a checksum (for
// example "$GPGGA,120000.20,5100.6" or "$SDDPT,1" of 12.3 m): such a sentence
// is no position, no fix, no speed, no heading and no depth.
//
// A GGA is whole only with its fix report complete: a fix quality that is a
// number, and with a quality other than 0 also its UTC time, a latitude with
// N or S and a longitude with E or W, each a number. A GGA that reports a fix
// but leaves its time or position empty ("$GPGGA,120000.00,,,,,1,...") is no
// fix: it neither moves, nor dates, nor judges the position, and the last
// whole fix stays current. A GGA with quality 0 reports that there is no fix
// and is whole without a position or a time. The serial component's decoding
// and the survey's own scans take nothing from a sentence that is not whole.
// For any other type, the same as IsSentence.
bool IsWholeSentence(const std::string& line, const char* type);

// The UTC time of a whole GGA in milliseconds of the day; false when the GGA
// has no time that reads (a GGA with quality 0 may have none). The 23:59:60
// of a leap second reads as the day's own last second, 86400000 ms and more:
// it follows 23:59:59 and precedes the next day's 00:00:00 (see
// EpochDifference).
bool GGATimeOfDay(const std::string& line, uint32_t& msOfDay);

// How far epoch `to` lies after epoch `from` (negative: before), both in ms
// of the day as GGATimeOfDay gives them: within half a day either way, so
// 00:00:00.2 lies 0.4 s after 23:59:59.8, and a leap second's 23:59:60.9
// lies 0.1 s before the 00:00:00.0 that follows it.
int32_t EpochDifference(uint32_t from, uint32_t to);

// The interval between a receiver's epochs, as the median of the last few,
// so that one lost sentence or an outage does not stretch it.
class IntervalMedian {
 public:
  void Add(uint32_t ms);
  bool Known() const { return count_ > 0; }
  // The median of those added; `unknown` before any.
  uint32_t Median(uint32_t unknown) const;
  void Clear() { count_ = next_ = 0; }

 private:
  std::array<uint32_t, 5> intervals_{};
  std::size_t count_ = 0;  // intervals held (up to 5)
  std::size_t next_ = 0;   // where the next one goes
};

// The receiver's epochs in the order it made them, by the UTC time each whole
// GGA that reports a fix carries (a receiver without a fix may stamp its
// reports with a clock it has not set yet; such a GGA is always taken):
// - an epoch that arrives in a burst behind a newer one (the lines of one read:
//   a link that repeats, a receiver that held epochs back and delivers them
//   together) is late: a GGA whose time lies a few intervals before the newest
//   one taken (up to kLateIntervals of the receiver's own, learnt from its
//   epochs) and that arrived within half an interval of it is not taken, so it
//   never moves or dates the position after a newer one has;
// - a GGA that arrives on its own, in its turn, is the receiver's current
//   epoch whatever its stamp (a receiver whose clock steps back by a few of
//   its intervals while moving) and is taken;
// - a GGA further behind is a new time base (a receiver that changed from GPS
//   time to UTC steps 18 s back; its clock was set): it is taken at once and
//   the epochs are ordered from it;
// - midnight and a leap second order as EpochDifference does: the new day's
//   00:00:00 follows 23:59:59 and 23:59:60.
class EpochOrder {
 public:
  static constexpr uint32_t kLateIntervals = 3;
  static constexpr uint32_t kUnknownIntervalMs = 1000;  // before two epochs
  // False when the line is a whole fix GGA delivered late; every other line
  // is taken, and a GGA taken becomes the newest. arrivedAt is the tick (ms)
  // at which the line arrived.
  bool Take(const std::string& line, uint32_t arrivedAt);
  // Forgets the newest time and the interval (a port opened or closed, a
  // silent receiver).
  void Reset() {
    held_ = false;
    intervals_.Clear();
  }
  uint32_t IntervalMs() const { return intervals_.Median(kUnknownIntervalMs); }

 private:
  bool held_ = false;
  uint32_t newest_ = 0;         // ms of the day
  uint32_t newestArrival_ = 0;  // tick at which the newest arrived
  IntervalMedian intervals_;
};

// Whether a sentence that reports a position says that it is one: a GGA
// whose fix quality is a number above 0, an RMC or a GLL whose status is "A",
// a GNS whose mode indicator is not "N" (for every system it names). A
// receiver that searches for a fix may still fill the position fields, with
// its last position or the one it was given to start from ("$GPGGA,165642,
// 4807.0380,N,01131.0000,E,0,..."): such a sentence gives no position,
// whatever its fields hold, nor the speed and course it sends beside it. A
// VTG says its speed is valid unless its mode (NMEA 2.3 on) is "N". This is
// the one place that decides it; any other type says nothing (false).
bool SaysValid(const std::string& line);

// The position a sentence of GGA, RMC, GLL or GNS gives: Known only when the
// sentence says it is valid (SaysValid) and its latitude and longitude read
// (ReadPositionField). Its fix quality is the GGA's; for RMC, GLL and GNS the
// quality their mode letter stands for (A 1, D 2, R 4, F 5, E 6, M 7, S 8; a
// sentence without a mode 1). The altitude is a GGA's own (AltitudeKnown only
// when its field reads). Not Known for any other line; not dated (MeasuredAt
// is the caller's).
GeoPosition SentencePosition(const std::string& line);

// Decodes one line that begins with '$' into values. Sentences of other types,
// too short or not whole (IsWholeSentence) change nothing.
Changes DecodeSentence(const std::string& line, NavValues& values);

// The text split at every comma; "a,,b," gives "a", "", "b", "".
std::vector<std::string> SplitFields(const std::string& text);

// Number of a field, 0 when it is not one (period as decimal separator).
double RealField(const std::string& field);
int IntField(const std::string& field);

// A position field of GGA, RMC, GNS or GLL, read by its value, not by the
// places of its characters: ddmm.mmmm for a latitude, dddmm.mmmm for a
// longitude, with or without leading zeros and with any number of decimals
// (4807.038, 04807.038 and 807.038 are 48, 8 and 8 degrees). The degrees are
// the whole part of the value / 100, the minutes the rest. The value is
// refused (false, with why) when it is not an unsigned number, when its
// minutes are 60 or more, when the latitude lies beyond 90 degrees or the
// longitude beyond 180, and when its hemisphere is not N or S (latitude), E or
// W (longitude). An empty value is no position (false, why empty). degrees is
// negative for S and W.
enum class Axis { Latitude, Longitude };
bool ReadPositionField(std::string_view value, std::string_view hemisphere, Axis axis, double& degrees,
                       std::string* why = nullptr);

// A sentence of a type that carries a position (GGA, RMC, GNS, GLL) whose
// latitude or longitude field holds a value that ReadPositionField refuses
// (not a number, minutes of 60 or more, beyond 90 or 180 degrees): true,
// with why naming the field. Empty position fields are no fault (a receiver
// without a fix sends them empty); a missing hemisphere makes a sentence
// that is not whole (IsWholeSentence), not a refused one.
bool RefusedPosition(const std::string& line, std::string& why);

// The checksum of a sentence that begins with '$': the two hexadecimal
// digits after the first '*' must equal the exclusive or of the characters
// between '$' and '*'. None: the sentence has no '*'. A '*' without two
// hexadecimal digits after it is a checksum that does not match.
enum class Checksum { None, Good, Bad };
Checksum SentenceChecksum(const std::string& line);

// Why a sentence was not taken: its checksum does not match, its end was
// lost on the line (the next sentence's "$" came before its line end), or a
// position field holds what is no position (RefusedPosition).
enum class Damage { WrongChecksum, CutShort, RefusedPosition };

// Damaged sentences, told now and then rather than per line: the first one
// at once (with its text), later ones counted and told at most once a period.
class DamageTally {
 public:
  static constexpr uint32_t kPeriodMs = 60000;
  // kinds names the damage the later counts stand for.
  explicit DamageTally(const char* kinds = "wrong checksum or cut short") : kinds_(kinds) {}
  // A dropped sentence at tick now (ms); the text to tell, or empty. why
  // tells what a refused position field held.
  std::string Dropped(const std::string& line, Damage damage, uint32_t now, const std::string& why = {});
  // The count not told yet when a period has passed (or always with force);
  // empty when there is nothing to tell.
  std::string Pending(uint32_t now, bool force);
  // Forgets everything (a port opened again).
  void Reset() { *this = DamageTally(kinds_); }
  uint64_t Total() const { return total_; }

 private:
  const char* kinds_;
  uint64_t total_ = 0;
  uint64_t untold_ = 0;
  bool told_ = false;
  uint32_t toldAt_ = 0;
};

}  // namespace nmea
