/*
 * Judges one device's lines over a survey. A run of non-giving lines starts with its first line;
 * GivesNothing is told once the run reaches kNothingMs, and GivesAgain once after that.
 */
#include "runtime/lineyield.h"

namespace survey {

LineYield::Tell LineYield::Line(const std::string& line, bool gave, uint32_t now) {
  if (gave) {
    running_ = false;
    if (!told_ || againTold_) return Tell::None;
    againTold_ = true;
    return Tell::GivesAgain;
  }
  if (!running_) {
    running_ = true;
    since_ = now;
    first_ = line.size() > 80 ? line.substr(0, 80) + "..." : line;
  }
  if (told_ || now - since_ < kNothingMs) return Tell::None;
  told_ = true;
  return Tell::GivesNothing;
}

}  // namespace survey
