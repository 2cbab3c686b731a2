#include "devices/QuarixSerialGPS.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <cctype>

#include "app/formats.h"
#include "app/textfile.h"
#include "platform/clock.h"
#include "platform/filewriter.h"
#include "platform/interrupted.h"
#include "devices/nmea.h"
#include "devices/serialportmap.h"
#include "devices/serialtext.h"

namespace {
constexpr int kDefaultDelay = 50;
constexpr int kDefaultIdleInterval = 10000;
constexpr size_t kReadChunk = 4096;
constexpr int kDefaultReopenInterval = 3000;
// The reader looks at its stop request at least this often, also when the
// wake-up is lost.
constexpr int kReaderWaitMs = 500;
std::atomic<bool> readersOfTheirOwn{false};
}  // namespace

// The raw log as the file writer keeps it: touched only by the writer's jobs.
struct TQuarixSerialGPS::RawLogState {
  std::string fileName;
  bool failed = false;  // a failed write has been told; cleared when writing works again
  QPointer<TQuarixSerialGPS> owner;
};

void TQuarixSerialGPS::SetReadersOfTheirOwn(bool on) { readersOfTheirOwn = on; }
bool TQuarixSerialGPS::ReadersOfTheirOwn() { return readersOfTheirOwn; }

TQuarixSerialGPS::TQuarixSerialGPS(QObject* AOwner) : QObject(AOwner) {
  PollTimer = new QTimer(this);
  PollTimer->setInterval(kDefaultDelay);
  connect(PollTimer, &QTimer::timeout, this, &TQuarixSerialGPS::PollTimerTimer);
  IdleTimer = new QTimer(this);
  IdleTimer->setInterval(kDefaultIdleInterval);
  connect(IdleTimer, &QTimer::timeout, this, &TQuarixSerialGPS::IdleTimerTimer);
  ReopenTimer = new QTimer(this);
  ReopenTimer->setInterval(kDefaultReopenInterval);
  connect(ReopenTimer, &QTimer::timeout, this, &TQuarixSerialGPS::ReopenTimerTimer);
}

TQuarixSerialGPS::~TQuarixSerialGPS() {
  PollTimer->stop();
  IdleTimer->stop();
  ReopenTimer->stop();
  PollTimer->disconnect(this);
  IdleTimer->disconnect(this);
  ReopenTimer->disconnect(this);
  // No event at destruction: the owner may already be half gone.
  OnConnect = nullptr;
  OnDisconnect = nullptr;
  OnIdle = nullptr;
  OnTimeout = nullptr;
  OnNewCommand = nullptr;
  OnSend = nullptr;
  OnPosition3DChange = nullptr;
  OnSpeedChange = nullptr;
  OnBadSentences = nullptr;
  OnWriteProblem = nullptr;
  Close();
  delete PollTimer;
  delete IdleTimer;
  delete ReopenTimer;
  PollTimer = nullptr;
  IdleTimer = nullptr;
  ReopenTimer = nullptr;
}

void TQuarixSerialGPS::Open() {
  if (Active) return;
  platform::SerialLineSettings line;
  line.baudRate = BaudRate;
  // Codes outside 1..4 give no byte size the line can have: the port stays closed.
  line.dataBits = DataWidth >= 1 && DataWidth <= 4 ? DataWidth + 4 : 0;
  line.stopBits = StopBits;
  line.parity = Parity;
  line.dtr = EnableDTR;
  line.rts = EnableRTS;
  line.writeTimeoutMs = 1000;
  // A port that does not exist, is in use or rejects the settings stays
  // closed without a report; the owner sees Active false and no OnConnect.
  Handle = platform::SerialPort::Open(SerialDevicePath(Port), line);
  // A line that hangs up at once (a device still going away) is no opening.
  if (Handle && Handle->Failed()) {
    Handle->Close();
    Handle.reset();
  }
  if (!Handle) return;
  ReopenTimer->stop();

  Active = true;
  LineBuffer.clear();
  DataSeen = false;

  Damaged.Reset();
  BadPositions.Reset();
  Epochs.Reset();
  bytesArrived_ = false;
  anyArrival_ = false;
  ++generation_;
  if (NMEALog && !LogFileName.empty()) OpenRawLog();  // no raw log yet, no report: the first line tries again

  const bool ownReader = readersOfTheirOwn;
  PollTimer->setInterval(Delay < 1 ? kDefaultDelay : Delay);
  if (!ownReader) PollTimer->start();
  IdleTimer->setInterval(IdleInterval < 1 ? kDefaultIdleInterval : IdleInterval);
  IdleTimer->start();
  IdleReported = false;

  if (OnConnect) OnConnect(this, Port);
  // Started after OnConnect, which tells the component what the port carries.
  if (ownReader && Active && Handle) StartReader();
}

void TQuarixSerialGPS::OpenOrKeepTrying() {
  Open();
  if (!Active) TryAgainLater();
}

void TQuarixSerialGPS::Close() {
  PollTimer->stop();
  IdleTimer->stop();
  ReopenTimer->stop();
  StopReader();
  if (!Active) return;
  ++generation_;  // lines still on their way to this thread are dropped
  // Marks the shared port closed: a thread that still holds it writes nothing.
  if (Handle) Handle->Close();
  Handle.reset();
  CloseRawLog();
  TellBadSentences(Damaged.Pending(platform::TickCount(), true));
  TellBadSentences(BadPositions.Pending(platform::TickCount(), true));
  Active = false;
  Position = GeoPosition();
  Speed = 0;
  Course = 0;
  CourseKnown = false;
  FixQuality = 0;
  Satellites = {};
  if (OnDisconnect) OnDisconnect(this, Port);
}

void TQuarixSerialGPS::SendString(const std::string& Text) {
  if (!Active || !Handle) return;
  // A text the port does not take whole is not taken for sent: the first of
  // a run is told, and the first that goes through again.
  const std::size_t written = Handle->Write(Text);
  std::string told;
  if (written < Text.size() && SendFailures.Failed(Text.size() - written))
    told = "Writing to " + PortName(Port) + " failed: the port took " + std::to_string(written) + " of " +
           std::to_string(Text.size()) + " bytes.";
  else if (written == Text.size() && SendFailures.Succeeded())
    told = PortName(Port) + " takes what is written again (" + std::to_string(SendFailures.Amount()) +
           " bytes were not written).";
  if (!told.empty() && OnWriteProblem) OnWriteProblem(this, told);
  if (OnSend) OnSend(this, Text);
}

void TQuarixSerialGPS::ForgetPosition() {
  Position.Known = false;
  Position.Latitude = Position.Longitude = 0;
  Epochs.Reset();
}

std::string TQuarixSerialGPS::PortName(int n) { return "COM" + std::to_string(n); }

int TQuarixSerialGPS::PortNumberFromName(const std::string& Name) {
  std::string text = AsciiUpper(Name);
  if (text.rfind("COM", 0) == 0) text.erase(0, 3);
  int n = 0;
  if (!TryStrToInt(text, n)) return 1;
  // Every port the lists offer can be chosen; nothing else is silently
  // replaced by a neighbouring port.
  return n >= 1 && n <= 256 ? n : 1;
}

int TQuarixSerialGPS::ValidBaudRate(int n) {
  static constexpr int kRates[] = {110,   300,   600,   1200,  2400,   4800,
                                   14400, 19200, 38400, 57600, 115200, 230400};
  return std::find(std::begin(kRates), std::end(kRates), n) != std::end(kRates) ? n : 9600;
}

// A port that hangs up or reports an error (a receiver unplugged from its USB
// adapter) never delivers again: it is closed at once, which tells the owner
// through OnDisconnect, instead of waiting for the silence watchdog.
void TQuarixSerialGPS::PollTimerTimer() {
  if (!Active || !Handle || reader_.joinable()) return;
  // A line reads in pieces of what its driver has passed on; each piece's
  // lines are handled before the next read, in the order received.
  int queued = Handle->QueuedBytes();
  for (size_t taken = 0; queued > 0 && taken < kMaxReadPerTick; queued = Handle->QueuedBytes()) {
    char chunk[kReadChunk];
    const size_t wanted = std::min({static_cast<size_t>(queued), sizeof chunk, kMaxReadPerTick - taken});
    const long got = Handle->Read(chunk, wanted);
    if (got < 0) {
      LosePort();
      return;
    }
    if (got == 0) break;
    const uint32_t tick = platform::TickCount();
    lastArrival_ = tick;
    anyArrival_ = true;
    taken += static_cast<size_t>(got);
    serialtext::AppendChunk(LineBuffer, chunk, static_cast<size_t>(got));
    DataSeen = true;
    IdleReported = false;
    SplitLines(tick, platform::Now());
    if (!Active || !Handle) return;  // a line handler closed the port
  }
  if (queued < 0 || Handle->Failed()) LosePort();
}

// The port went away under the component: told, then tried again until the
// device is back or the owner closes it.
void TQuarixSerialGPS::LosePort() {
  Close();
  TryAgainLater();
}

// A missing port is tried again without a word until it opens or the owner
// closes the component.
void TQuarixSerialGPS::TryAgainLater() {
  ReopenTimer->setInterval(ReopenInterval < 1 ? kDefaultReopenInterval : ReopenInterval);
  ReopenTimer->start();
}

void TQuarixSerialGPS::ReopenTimerTimer() {
  if (Active) {
    ReopenTimer->stop();
    return;
  }
  Reopening = true;
  Open();  // stops the attempts when the port opens; a failed attempt is not told
  Reopening = false;
}

void TQuarixSerialGPS::IdleTimerTimer() {
  if (!Active) return;
  TellBadSentences(Damaged.Pending(platform::TickCount(), false));
  TellBadSentences(BadPositions.Pending(platform::TickCount(), false));
  if (bytesArrived_.exchange(false)) DataSeen = true;
  if (DataSeen) {
    DataSeen = false;
    IdleReported = false;
  } else if (!IdleReported) {
    IdleReported = true;
    if (OnIdle) OnIdle(this);
  }
}

void TQuarixSerialGPS::SplitLines(uint32_t tick, const QDateTime& time) {
  std::string line;
  bool cutShort = false;
  while (CarriesNMEA ? serialtext::TakeSentence(LineBuffer, line, cutShort) : serialtext::TakeLine(LineBuffer, line))
    if (!line.empty()) HandleArrivedLine(line, cutShort, tick, time);
  serialtext::BoundRest(LineBuffer);
}

void TQuarixSerialGPS::HandleArrivedLine(const std::string& line, bool cutShort, uint32_t tick,
                                         const QDateTime& time) {
  LineTick = tick;
  LineTime = time;
  HandingOnLine = true;
  HandleLine(line, cutShort);
  HandingOnLine = false;
  LineTime = QDateTime();
}

// A damaged sentence (its checksum does not match, or the next sentence came
// before its line end) is logged raw but not taken: its owner never sees it
// and nothing is decoded from it. Without its end, a sentence that carries no
// checksum would pass for whole with its last field cut.
void TQuarixSerialGPS::HandleLine(const std::string& line, bool cutShort) {
  WriteRawLog(line);
  if (line[0] == '$' && (cutShort || nmea::SentenceChecksum(line) == nmea::Checksum::Bad)) {
    const nmea::Damage damage = cutShort ? nmea::Damage::CutShort : nmea::Damage::WrongChecksum;
    TellBadSentences(Damaged.Dropped(line, damage, LineTick));
    return;
  }
  // A position field read by its value that holds no position (minutes of
  // 60, 95 degrees north) drops its sentence: neither the owner nor the
  // decoding takes anything from it.
  std::string why;
  if (line[0] == '$' && nmea::RefusedPosition(line, why)) {
    TellBadSentences(BadPositions.Dropped(line, nmea::Damage::RefusedPosition, LineTick, why));
    return;
  }
  if (OnNewCommand) OnNewCommand(this, line);
  if (line[0] == '$') DecodeNMEA(line);
}

namespace {
// A raw log whose folder vanished during the survey is made again.
filewriter::RemakeFolder RemakeRawLogFolder(const std::string& fileName) {
  return [fileName] {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(fileName).parent_path(), ec);
    return !ec;
  };
}
}  // namespace

// The file writer keeps the file open while lines come (filewriter.h).
void TQuarixSerialGPS::OpenRawLog() {
  CloseRawLog();
  rawLog_ = std::make_shared<RawLogState>();
  rawLog_->fileName = LogFileName;
  rawLog_->owner = this;
  filewriter::Write([name = LogFileName] { filewriter::OpenToAppend(name); });
}

// The writer closes the file once nothing more comes for it.
void TQuarixSerialGPS::CloseRawLog() { rawLog_.reset(); }

// Each line is appended whole or not at all. A log that failed is told once
// and tried again on every later line; a log whose file (or folder) vanished
// during the survey is made again. The entry is dated when its line arrived.
void TQuarixSerialGPS::WriteRawLog(const std::string& line) {
  if (!NMEALog || LogFileName.empty()) return;
  if (!rawLog_ || rawLog_->fileName != LogFileName) OpenRawLog();
  const QDateTime arrived = LineTime.isValid() ? LineTime : platform::Now();
  filewriter::Entry entry;
  entry.bytes = serialtext::RawLogEntry(line, LogTime, arrived);
  entry.written = [log = rawLog_](bool ok, int) {
    if (ok == !log->failed) return;
    log->failed = !ok;
    const std::string told = ok ? "The raw log " + log->fileName + " is written again."
                                : "The raw log " + log->fileName + " cannot be written; received lines are not logged.";
    filewriter::Tell([owner = log->owner, told] {
      if (owner && owner->OnRawLogProblem) owner->OnRawLogProblem(owner, told);
    });
  };
  filewriter::Append(rawLog_->fileName, std::move(entry), RemakeRawLogFolder(rawLog_->fileName));
}

void TQuarixSerialGPS::TellBadSentences(const std::string& text) {
  if (!text.empty() && OnBadSentences) OnBadSentences(this, PortName(Port) + ": " + text);
}

// A GGA delivered late in a burst behind a newer one (nmea::EpochOrder)
// neither moves the position nor sets the fix quality. Every GGA that gives a
// position dates it, also when the place repeats.
void TQuarixSerialGPS::DecodeNMEA(const std::string& line) {
  if (!Epochs.Take(line, LineTick)) return;
  nmea::NavValues values{Position, Speed, Course, CourseKnown, FixQuality, Satellites};
  const nmea::Changes changes = nmea::DecodeSentence(line, values);
  Position = values.Position;
  if (changes.gga && Position.Known) Position.MeasuredAt = LineTick;
  Speed = values.Speed;
  Course = values.Course;
  CourseKnown = values.CourseKnown;
  if (changes.course) CourseMeasuredAt = LineTick;
  FixQuality = values.FixQuality;
  Satellites = values.Satellites;
  if (changes.gga && Satellites.Known) Satellites.MeasuredAt = LineTick;
  if (changes.position && OnPosition3DChange) OnPosition3DChange(this, Position);
  if (changes.speed && OnSpeedChange) OnSpeedChange(this, Speed);
}

// ---------------------------------------------------------------------------
// The reader of its own

void TQuarixSerialGPS::StartReader() {
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  stopReader_ = false;
  readerRest_.clear();
  reader_ = std::thread(&TQuarixSerialGPS::ReadUntilStopped, this, Handle, generation_, CarriesNMEA);
}

// Never waits long: the reader only ever waits on the line (and the wake-up),
// never on this thread or a folder.
void TQuarixSerialGPS::StopReader() {
  if (!reader_.joinable()) return;
  stopReader_ = true;
  if (wakeFd_ >= 0) {
    const uint64_t one = 1;
    (void)platform::RetryInterrupted([&] { return ::write(wakeFd_, &one, sizeof one); });
  }
  reader_.join();
  if (wakeFd_ >= 0) ::close(wakeFd_);
  wakeFd_ = -1;
  LineBuffer = std::move(readerRest_);
  readerRest_.clear();
}

// Runs on the reader's thread: waits for bytes, cuts them into lines stamped
// with the tick they arrived, and hands each read's lines to the owner's
// thread in one queued call, in order. A line that hangs up is handed over
// as lost after its last lines.
void TQuarixSerialGPS::ReadUntilStopped(platform::SerialHandle port, uint32_t generation, bool nmea) {
  std::string& rest = readerRest_;
  std::vector<ArrivedLine> lines;
  bool lost = false;
  while (!stopReader_ && !lost) {
    const int waited = port->WaitForInput(wakeFd_, kReaderWaitMs);
    if (stopReader_) break;
    if (waited < 0) {
      lost = true;
      break;
    }
    if (waited == 0) continue;
    for (size_t taken = 0; taken < kMaxReadPerTick;) {
      char chunk[kReadChunk];
      const long got = port->Read(chunk, sizeof chunk);
      if (got < 0) {
        lost = true;
        break;
      }
      if (got == 0) break;
      taken += static_cast<size_t>(got);
      const uint32_t tick = platform::TickCount();
      const QDateTime time = platform::Now();
      lastArrival_ = tick;
      anyArrival_ = true;
      bytesArrived_ = true;
      serialtext::AppendChunk(rest, chunk, static_cast<size_t>(got));
      ArrivedLine line;
      while (nmea ? serialtext::TakeSentence(rest, line.text, line.cutShort) : serialtext::TakeLine(rest, line.text)) {
        if (line.text.empty()) continue;
        line.tick = tick;
        line.time = time;
        lines.push_back(std::move(line));
        line = ArrivedLine{};
      }
      serialtext::BoundRest(rest);
      // Handed on at once, so that the lines of both devices reach the
      // owner's thread in the order they arrived.
      if (!lines.empty()) {
        QMetaObject::invokeMethod(
            this, [this, generation, batch = std::move(lines)] { TakeArrived(generation, batch); },
            Qt::QueuedConnection);
        lines.clear();
      }
    }
    if (!lost && port->Failed()) lost = true;
  }
  if (lost && !stopReader_)
    QMetaObject::invokeMethod(this, [this, generation] { LoseReadPort(generation); }, Qt::QueuedConnection);
}

// On the owner's thread: the lines of one read, each handed on with the tick
// it arrived. A handler that closes the port ends the handing on. The
// watchdog hears the bytes from the reader itself (bytesArrived_).
void TQuarixSerialGPS::TakeArrived(uint32_t generation, const std::vector<ArrivedLine>& lines) {
  for (const ArrivedLine& line : lines) {
    if (generation != generation_ || !Active) return;
    HandleArrivedLine(line.text, line.cutShort, line.tick, line.time);
  }
}

void TQuarixSerialGPS::LoseReadPort(uint32_t generation) {
  if (generation == generation_ && Active) LosePort();
}
