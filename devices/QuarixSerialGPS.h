#pragma once
// TQuarixSerialGPS: the component for one serial device (GNSS receiver or echo
// sounder). It opens the port named by Port, polls it on a timer of the
// user-interface thread, cuts the bytes into lines, writes them to an optional
// raw log, hands every line to its owner and decodes the NMEA sentences GGA,
// RMC and VTG into position, fix quality, satellites, speed and course.
//
// The owner writes the configuration members before Open and reads Active,
// Port and Handle directly. Handle is the shared port object: a component
// given it (the NTRIP client) may write into it from its own thread; after
// Close such writes are dropped.
//
// In the program each open port is read by a thread of its own that waits on
// the line and stamps every line with the tick it arrived (LineTick while
// the line is handed on); the lines reach the owner's thread in the order
// they arrived, also across devices, however busy that thread is. Without
// (SetReadersOfTheirOwn(false), the default outside the program) the port is
// polled on the owner's thread by PollTimer.
//
// The raw log is written by the file writer (platform/filewriter).
//
// A port that hangs up (a device unplugged) is closed and told through
// OnDisconnect; the component then tries to open it again every
// ReopenInterval ms until the device is back (OnConnect, with Reopening set)
// or the owner closes it. OpenOrKeepTrying does the same for a port that
// cannot be opened at all yet (a device not plugged in at the survey's start).
#include <QDateTime>
#include <QObject>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "devices/nmea.h"
#include "devices/position.h"
#include "platform/failurerun.h"
#include "platform/serialport.h"

class QTimer;

class TQuarixSerialGPS : public QObject {
  Q_OBJECT
 public:
  explicit TQuarixSerialGPS(QObject* AOwner = nullptr);
  ~TQuarixSerialGPS() override;

  // Port and configuration.
  platform::SerialHandle Handle;  // the open port; empty (invalid) unless Active
  bool Active = false;            // the port is open and configured
  int Port = 1;                   // COM port number
  int BaudRate = 9600;
  int DataWidth = 4;              // byte size = DataWidth + 4 (1 = 5 bits ... 4 = 8 bits)
  int StopBits = 1;               // 1 one, 2 one and a half, 3 two, other one
  int Parity = 0;                 // 0 none, 1 odd, 2 even, 3 mark, 4 space, other unchanged
  uint8_t Priority = 3;           // stored, not used
  int Delay = 50;                 // poll interval in ms; below 1 means 50
  bool NMEALog = false;           // write every received line to the raw log
  bool LogTime = false;           // prefix raw-log lines with date and time
  bool EnableDTR = false;
  bool EnableRTS = false;
  std::string LogFileName;        // path of the raw log
  // The port carries NMEA: every "$" starts a new sentence, so a sentence is
  // never glued to line noise that came before it without a line end; a
  // sentence that the next "$" ends before its line end lost its end and is
  // dropped as damaged.
  bool CarriesNMEA = false;

  // Decoded values.
  // Of the last GGA, with its fix quality and the tick its line arrived: none
  // until one says it has a fix (nmea::SentencePosition: quality 0 is none,
  // whatever its position fields hold), and after Close.
  GeoPosition Position;
  double Speed = 0;      // km/h (last RMC or VTG)
  double Course = 0;     // degrees (last RMC or VTG)
  bool CourseKnown = false;  // an RMC or VTG gave a course since the port was opened
  uint32_t CourseMeasuredAt = 0;  // the tick of the line that gave Course (only when CourseKnown)
  int FixQuality = 0;    // last GGA
  Measured<int> Satellites;  // last GGA, dated by its line (none: an empty field)

  std::string LineBuffer;  // received text not yet ended by a line end (LF, CR LF or CR)
  QTimer* PollTimer = nullptr;  // owned; drives the poll
  QTimer* IdleTimer = nullptr;  // owned; drives the silence watchdog
  int IdleInterval = 10000;     // watchdog period in ms; below 1 means 10000
  bool DataSeen = false;        // bytes arrived since the last watchdog tick
  bool IdleReported = false;    // the current silence has been reported
  // The tick (platform::TickCount) and the local time (platform::Now) at
  // which the line now handed on (OnNewCommand, OnPosition3DChange,
  // OnSpeedChange) arrived at the port: the owner's line handler and the
  // decoding date and order what it gives by them. They hold only while
  // HandingOnLine is set; LineTime is invalid otherwise (a handler called by
  // other means).
  uint32_t LineTick = 0;
  QDateTime LineTime;
  bool HandingOnLine = false;
  // The tick at which bytes last arrived at the port (none before any), also
  // while their lines are still on their way to the owner's thread.
  std::optional<uint32_t> LastArrivalTick() const {
    if (!anyArrival_) return std::nullopt;
    return lastArrival_.load();
  }
  platform::FailureRun SendFailures;  // texts the port did not take whole
  QTimer* ReopenTimer = nullptr;  // owned; tries a lost port again
  int ReopenInterval = 3000;      // ms between the attempts; below 1 means 3000
  bool Reopening = false;         // true while OnConnect tells a lost port opened again
  nmea::DamageTally Damaged;  // sentences dropped as damaged since the port was opened
  // Sentences dropped because a position field held no position (minutes of
  // 60 or more, beyond 90 or 180 degrees, no hemisphere).
  nmea::DamageTally BadPositions{"a position field that is no position"};
  nmea::EpochOrder Epochs;    // the receiver's epoch order: an epoch delivered late is not decoded

  // Events, sender first; an empty event is not raised.
  std::function<void(QObject* Sender, int Port)> OnConnect;
  std::function<void(QObject* Sender, int Port)> OnDisconnect;
  std::function<void(QObject* Sender)> OnIdle;
  std::function<void(QObject* Sender)> OnTimeout;  // never raised
  std::function<void(QObject* Sender, const std::string& Line)> OnNewCommand;
  std::function<void(QObject* Sender, const std::string& Text)> OnSend;
  // The position of a GGA that changed it: another place or height, a fix
  // gained (Known) or lost (not Known), another fix quality.
  std::function<void(QObject* Sender, const GeoPosition& Position)> OnPosition3DChange;
  std::function<void(QObject* Sender, double Speed)> OnSpeedChange;
  // The raw log failed (told once) or works again.
  std::function<void(QObject* Sender, const std::string& Text)> OnRawLogProblem;
  // A text the port did not take whole within the write time-out (told once)
  // or the port takes what is written again.
  std::function<void(QObject* Sender, const std::string& Text)> OnWriteProblem;
  // Damaged sentences (a wrong checksum, cut short) were dropped (told now and then, not per line).
  std::function<void(QObject* Sender, const std::string& Text)> OnBadSentences;

  void Open();
  // Opens the port as Open does; one that cannot be opened now (its device
  // missing or in use) is tried again as a lost one is, until it opens
  // (OnConnect with Reopening set) or the owner closes it.
  void OpenOrKeepTrying();
  void Close();
  void SendString(const std::string& Text);
  // Forgets the decoded position (a receiver that went silent no longer
  // stands there), so that the next GGA with a position raises
  // OnPosition3DChange even when it repeats the last one; and the newest GGA
  // time with the receiver's interval, which may have changed meanwhile.
  void ForgetPosition();

  const GeoPosition& GetPosition() const { return Position; }
  double GetCourse() const { return Course; }
  bool GetCourseKnown() const { return CourseKnown; }
  int GetFixQuality() const { return FixQuality; }
  Measured<int> GetSatellites() const { return Satellites; }

  // Whether ports opened from now on are read by threads of their own.
  static void SetReadersOfTheirOwn(bool on);
  static bool ReadersOfTheirOwn();

  // "COM" followed by n.
  static std::string PortName(int n);
  // The port number of a name such as "COM7" or "7": 1 to 256, 1 for anything else.
  static int PortNumberFromName(const std::string& Name);
  // n when it is one of the rates the component offers, else 9600.
  static int ValidBaudRate(int n);

  // Timer handlers, public so that tests run a tick directly.
  // One poll: read what is queued and handle complete lines. Everything
  // waiting is taken (up to kMaxReadPerTick bytes), so that a receiver which
  // delivers the epochs it held back in one burst is current with its newest
  // epoch at once, not an older one per tick.
  void PollTimerTimer();
  static constexpr size_t kMaxReadPerTick = 65536;
  void IdleTimerTimer();  // one watchdog tick
  void ReopenTimerTimer();  // one attempt to open a lost port again

 private:
  struct ArrivedLine {
    std::string text;
    bool cutShort = false;
    uint32_t tick = 0;
    QDateTime time;
  };
  struct RawLogState;
  void StartReader();
  void StopReader();
  void ReadUntilStopped(platform::SerialHandle port, uint32_t generation, bool nmea);
  void TakeArrived(uint32_t generation, const std::vector<ArrivedLine>& lines);
  void LoseReadPort(uint32_t generation);
  void SplitLines(uint32_t tick, const QDateTime& time);
  void LosePort();
  void TryAgainLater();
  void HandleLine(const std::string& line, bool cutShort);
  void HandleArrivedLine(const std::string& line, bool cutShort, uint32_t tick, const QDateTime& time);
  void WriteRawLog(const std::string& line);
  void OpenRawLog();
  void CloseRawLog();
  void DecodeNMEA(const std::string& line);
  void TellBadSentences(const std::string& text);

  std::shared_ptr<RawLogState> rawLog_;
  std::thread reader_;
  int wakeFd_ = -1;                     // eventfd that ends the reader's wait
  std::atomic<bool> stopReader_{false};
  std::atomic<bool> bytesArrived_{false};  // the reader took bytes since the last watchdog tick
  std::atomic<uint32_t> lastArrival_{0};   // LastArrivalTick, once anyArrival_ is set
  std::atomic<bool> anyArrival_{false};    // bytes arrived since the port was opened
  uint32_t generation_ = 0;             // lines of an earlier opening are not handed on
  std::string readerRest_;              // the reader's unfinished line while it runs
};
