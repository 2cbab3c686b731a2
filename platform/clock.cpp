/*
 * Program clocks that tests can replace through hooks. Each hook is an empty function until a
 * source is set, and an empty hook falls back to the real clock.
 */
#include "platform/clock.h"

#include <chrono>
#include <cstdio>

namespace platform {
namespace {
// Function-local statics exist before first use, whichever file's initialisation calls them first.
std::function<uint32_t()>& TickHook() {
  static std::function<uint32_t()> hook;
  return hook;
}
std::function<QDateTime()>& NowHook() {
  static std::function<QDateTime()> hook;
  return hook;
}
}  // namespace

uint32_t TickCount() {
  uint32_t t;
  if (TickHook()) {
    t = TickHook()();
  } else {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    // Truncated to 32 bits, so the count wraps about every 49.7 days (2^32 ms).
    t = static_cast<uint32_t>(ms);
  }
  // A tick that lands exactly on 0 is reported as 1.
  return t == 0 ? 1 : t;
}

QDateTime Now() { return NowHook() ? NowHook()() : QDateTime::currentDateTime(); }

std::string UtcOffsetText(const QDateTime& t) {
  const QDateTime local = t.toLocalTime();
  const int offset = local.offsetFromUtc();
  // Example: an offset of -12600 s is 210 minutes, which gives "UTC-03:30".
  const int minutes = (offset < 0 ? -offset : offset) / 60;
  char text[32];
  std::snprintf(text, sizeof text, "UTC%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  std::string out = text;
  const std::string zone = local.timeZoneAbbreviation().toStdString();
  // A zone without a name of its own is abbreviated by its offset ("+14").
  if (!zone.empty() && zone.find_first_of("+-0123456789") == std::string::npos) out += " (" + zone + ")";
  return out;
}

bool UtcOffsetWatch::Changed(const QDateTime& t) {
  const int offset = t.toLocalTime().offsetFromUtc();
  // The first call after construction or Reset always reports a change.
  if (known_ && offset == offset_) return false;
  known_ = true;
  offset_ = offset;
  return true;
}

void SetTickSource(std::function<uint32_t()> source) { TickHook() = std::move(source); }
void SetNowSource(std::function<QDateTime()> source) { NowHook() = std::move(source); }

}  // namespace platform
