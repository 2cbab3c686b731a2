/*
 * Converts edit texts to numbers so that bad input never stops a handler: EditValue keeps the last
 * valid value and produces a user message once per distinct bad text, and OnceReporter keeps a
 * bounded set of already reported keys.
 */
#include "runtime/editvalue.h"

#include <utility>

#include "app/formats.h"
#include "app/settingsfile.h"
#include "app/typednumber.h"

EditValue::EditValue(std::string name, Kind kind, Empty empty, double initial)
    : name_(std::move(name)), kind_(kind), empty_(empty), value_(initial) {}

double EditValue::Read(const std::string& text, std::string* report) {
  if (report) report->clear();
  const bool empty = TrimBlanks(text).empty();
  // An empty text that keeps the value counts as good and clears reported_, so a later bad text is
  // reported afresh.
  if (empty && empty_ == Empty::KeepsValue) {
    lastGood_ = true;
    reported_ = false;
    return value_;
  }
  bool good = false;
  if (kind_ == Kind::Integer) {
    int v = 0;
    good = ReadTypedInteger(text, v);
    if (good) value_ = v;
  } else {
    double v = 0;
    good = ReadTypedNumber(text, v);
    if (good) value_ = v;
  }
  lastGood_ = good;
  if (good) {
    reported_ = false;
    return value_;
  }
  // The same bad text read on every tick, such as "1,2x", yields a message only on its first read;
  // later reads leave report empty.
  if (!reported_ || reportedText_ != text) {
    reported_ = true;
    reportedText_ = text;
    if (report) {
      // A text longer than 40 characters is shown as its first 40 plus "...".
      const std::string shown = text.size() > 40 ? text.substr(0, 40) + "..." : text;
      const std::string what = empty ? name_ + " is empty" : name_ + ": \"" + shown + "\" is not a number";
      *report = what + "; " + FloatToStr(value_) + " is used.";
    }
  }
  return value_;
}

int EditValue::ReadInt(const std::string& text, std::string* report) {
  // The cast truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
  return static_cast<int>(Read(text, report));
}

bool OnceReporter::First(const std::string& key) {
  if (seen_.count(key)) return false;
  // Once 256 different keys are held, new keys return false until Forget removes one.
  if (seen_.size() >= kLimit) return false;
  seen_.insert(key);
  return true;
}
