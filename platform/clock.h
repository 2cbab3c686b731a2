#pragma once
// Tick clock and wall clock of the program. Both can be replaced by tests so
// that watchdogs, timers and dated file names are checked without sleeping.
#include <QDateTime>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// A 32-bit millisecond steady clock that wraps like the original tick count.
// It never returns 0: several components use 0 to mean "not set".
uint32_t TickCount();

// The local date and time of this moment.
QDateTime Now();

// The local time's offset from UTC at t, as "UTC+02:00", "UTC-03:30" or
// "UTC+14:00", with the zone's abbreviation when it has one ("UTC+01:00 (CET)").
std::string UtcOffsetText(const QDateTime& t);

// Notices when the local time's offset from UTC changes: a daylight-saving
// switch (in autumn the hour before it happens twice), or the PC's zone
// changed. Dates written in local time without an offset are told apart by it.
class UtcOffsetWatch {
 public:
  // True when t's offset differs from the one of the last call (or at the
  // first call after Reset).
  bool Changed(const QDateTime& t);
  void Reset() { known_ = false; }
  int OffsetSeconds() const { return offset_; }

 private:
  bool known_ = false;
  int offset_ = 0;
};

// Test hooks: an empty function restores the real clock.
void SetTickSource(std::function<uint32_t()> source);
void SetNowSource(std::function<QDateTime()> source);

}  // namespace platform
