#pragma once
// The PC's time zone changed for a test (TZ), and put back when it ends.
#include <QByteArray>
#include <QtGlobal>
#include <ctime>

class InZone {
 public:
  explicit InZone(const char* zone) : old_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
    qputenv("TZ", zone);
    tzset();
  }
  ~InZone() {
    if (had_)
      qputenv("TZ", old_);
    else
      qunsetenv("TZ");
    tzset();
  }
  InZone(const InZone&) = delete;
  InZone& operator=(const InZone&) = delete;

 private:
  QByteArray old_;
  bool had_;
};
