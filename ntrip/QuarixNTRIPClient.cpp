#include "ntrip/QuarixNTRIPClient.h"

#include <QTimer>
#include <chrono>
#include <cstring>
#include <ctime>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "app/formats.h"
#include "ntrip/ntripprotocol.h"
#include "platform/errortext.h"
#include "platform/clock.h"
#include "platform/interrupted.h"

// ---------------------------------------------------------------------------
// Host lookup

bool ntrip::SystemHostLookup(const std::string& host, std::vector<sockaddr_storage>& addresses) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  for (const addrinfo* a = found; a; a = a->ai_next) {
    if ((a->ai_family != AF_INET && a->ai_family != AF_INET6) || a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    sockaddr_storage address{};
    std::memcpy(&address, a->ai_addr, a->ai_addrlen);
    addresses.push_back(address);
  }
  ::freeaddrinfo(found);
  return !addresses.empty();
}

std::string ntrip::AddressText(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET)
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
  else if (address.ss_family == AF_INET6)
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text, sizeof text);
  return text;
}

// ---------------------------------------------------------------------------
// Client

TQuarixNTRIPClient::TQuarixNTRIPClient(QObject* owner)
    : QObject(owner), forwarder_([this](const CorrectionForwarder::Loss& loss) {
        PostToMainThread([this, loss] {
          if (OnForwardLoss) OnForwardLoss(this, loss);
        });
      }) {
  ReconnectTimer = new QTimer(this);
  ReconnectTimer->setInterval(ReconnectDelayMs);
  ReconnectTimer->setSingleShot(true);
  connect(ReconnectTimer, &QTimer::timeout, this, [this] { ReconnectTimerTimer(ReconnectTimer); });
}

TQuarixNTRIPClient::~TQuarixNTRIPClient() { Disconnect(); }

void TQuarixNTRIPClient::Connect() {
  const bool keep = AutoReconnect;
  const platform::FailureRun lost = lost_;
  if (Connected || Worker) {
    Disconnect();
    AutoReconnect = keep;
    lost_ = lost;  // an attempt of the series: the loss goes on until corrections flow
  }
  if (CasterHost.empty()) {
    Log("Error: Caster address is empty");
    return;
  }
  BytesReceived = 0;
  BytesSent = 0;
  // The new connection's stream tells its own format.
  StreamFormatName.clear();
  StreamIsRtcm3 = true;
  ReconnectTimer->stop();
  Log("Connecting to " + CasterHost + ":" + std::to_string(CasterPort));
  Worker = new TNTRIPWorkerThread(this, RequestMode);
  Worker->Start();
}

void TQuarixNTRIPClient::FreeWorker() {
  // Taken out of Worker first: a handler run while waiting below may connect
  // or disconnect again without touching the worker being stopped.
  TNTRIPWorkerThread* worker = Worker;
  if (!worker) return;
  Worker = nullptr;
  // Stop cuts every wait of the worker (a lookup that hangs is left behind),
  // so this thread waits only while the worker hands over what it has.
  worker->Stop();
  {
    // Called from inside one of this worker's own hand-overs: let it go on.
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (running_) running_->done = true;
    queueCv_.notify_all();
  }
  while (!worker->Finished()) {
    ServeHandOvers();
    std::unique_lock<std::mutex> lock(queueMutex_);
    queueCv_.wait_for(lock, std::chrono::milliseconds(20),
                      [&] { return !queue_.empty() || worker->Finished(); });
  }
  worker->Join();
  delete worker;
  ServeHandOvers();  // the blocks it received last, before anything of a next connection
}

void TQuarixNTRIPClient::Disconnect() {
  AutoReconnect = false;
  ReconnectTimer->stop();
  FreeWorker();
  Connected = false;
  Status = 0;
  // Asked for: a loss not yet over is no longer waited on.
  flowing_ = false;
  lost_.Reset();
  Log("Disconnected");
}

void TQuarixNTRIPClient::FetchSourceTable() {
  MountPoint.clear();
  AutoReconnect = false;
  Connect();
}

void TQuarixNTRIPClient::SetSerialHandle(platform::SerialHandle handle) {
  const bool set = handle != nullptr;
  forwarder_.SetPort(std::move(handle));
  Log(set ? "Serial port handle set" : "Serial port handle cleared");
}

platform::SerialHandle TQuarixNTRIPClient::GetSerialHandle() {
  platform::SerialHandle port = forwarder_.Port();
  if (port && !port->IsOpen()) {  // its owner closed it: never write to it again
    forwarder_.SetPort(nullptr);
    port.reset();
  }
  return port;
}

void TQuarixNTRIPClient::WriteToSerial(const char* data, int length) {
  if (length < 1 || !GetSerialHandle()) return;
  forwarder_.Push(data, std::size_t(length));
}

void TQuarixNTRIPClient::SetForwardHoldMs(int ms) { forwarder_.SetHoldMs(ms); }

std::size_t TQuarixNTRIPClient::ForwardWaiting() { return forwarder_.Waiting(); }

void TQuarixNTRIPClient::SetPosition(const GeoPosition& position) {
  std::lock_guard<std::mutex> lock(PositionMutex);
  if (UseManualPosition || !position.Known) return;
  Position = position;
}

GeoPosition TQuarixNTRIPClient::GetPosition() {
  std::lock_guard<std::mutex> lock(PositionMutex);
  return Position;
}

std::string TQuarixNTRIPClient::ReceivedDataCopy() {
  std::lock_guard<std::mutex> lock(ReceivedDataMutex);
  return ReceivedData;
}

void TQuarixNTRIPClient::ReconnectTimerTimer(QObject*) {
  ReconnectTimer->stop();
  if (!AutoReconnect) return;
  ++ReconnectAttempts;
  Log("Reconnect attempt " + std::to_string(ReconnectAttempts));
  Connect();
}

bool TQuarixNTRIPClient::Reconnecting() {
  return AutoReconnect &&
         (ReconnectTimer->isActive() || (ReconnectAttempts > 0 && Worker && !Worker->Finished()));
}

std::string TQuarixNTRIPClient::DurationText(uint32_t ms) {
  const uint32_t s = (ms + 500) / 1000;
  char buf[48];
  if (s < 60) std::snprintf(buf, sizeof buf, "%u s", s);
  else if (s < 3600) std::snprintf(buf, sizeof buf, "%u min %02u s", s / 60, s % 60);
  else std::snprintf(buf, sizeof buf, "%u h %02u min", s / 3600, s / 60 % 60);
  return buf;
}

void TQuarixNTRIPClient::HandleStatus(int code, const std::string& message) {
  const bool ends = code == 0 || code == 4;
  // A refused login ends the series: trying the same password again and
  // again helps nobody and may lock the account. Only the surveyor can mend it.
  const bool login = code == 4 && message.rfind("401", 0) == 0;
  const bool endsSeries = login && AutoReconnect;
  if (login) AutoReconnect = false;
  // Every end of a connection, or of an attempt that never got one, is
  // tried again while the link is wanted, after a wait that grows with the
  // attempts (a refusal reports twice: the wait counts from the last report).
  bool armed = false;
  if (ends && AutoReconnect) {
    const int doublings = std::min<int>(ReconnectAttempts, 16);
    const long long delay = std::min<long long>(static_cast<long long>(ReconnectDelayMs) << doublings,
                                                MaxReconnectDelayMs);
    armed = !ReconnectTimer->isActive();
    ReconnectTimer->start(int(std::max<long long>(delay, 0)));
  }
  if (code == 3) ReconnectAttempts = 0;
  if (OnStatus) OnStatus(this, code, message);
  Log(message);
  if (endsSeries) Log("Automatic reconnection stopped: the caster refused the user name or password");
  if (armed) Log("Reconnecting in " + DurationText(uint32_t(ReconnectTimer->interval())));
  // The corrections are told lost once, and back once, with how long they
  // were off. A connection for corrections that never brought any (a caster
  // that cannot be found or reached, refuses the login or the mount point,
  // or stalls) is told the same way, from its first failure on; a source
  // table's connection is none, nor is a worker being stopped (no longer Worker).
  const bool forCorrections = Worker && !Worker->MountPointAsked().empty();
  if (ends && (flowing_ || forCorrections)) {
    const bool flowed = flowing_;
    flowing_ = false;
    if (lost_.Failed()) {
      neverFlowed_ = !flowed;
      // Without a correction byte since the start the loss counts from now.
      lostTick_ = flowed && dataArrived_ ? lastDataTick_.load() : platform::TickCount();
      std::string text = flowed ? "Corrections lost (" + message + ")"
                                : "No corrections from " + CasterText() + " (" + message + ")";
      refusedTold_ = login;
      if (login) text += " - the caster refused the user name or password: no more attempts";
      else if (AutoReconnect) text += " - reconnecting automatically";
      if (OnCorrectionsLost) OnCorrectionsLost(this, true, text);
    } else if (endsSeries && !refusedTold_) {
      refusedTold_ = true;
      if (OnCorrectionsLost)
        OnCorrectionsLost(this, true, "Automatic reconnection stopped: the caster refused the user name or password");
    }
  }
  if (code == 3 && !flowing_) {
    flowing_ = true;
    if (lost_.Succeeded()) {
      const std::string after = " after " + DurationText(platform::TickCount() - lostTick_) + " without them";
      const std::string text = neverFlowed_ ? "Corrections arrive from " + CasterText() + after
                                            : "Corrections are back" + after;
      if (OnCorrectionsLost) OnCorrectionsLost(this, false, text);
    }
  }
}

std::string TQuarixNTRIPClient::CasterText() const {
  return CasterHost + ":" + std::to_string(CasterPort) + "/" + MountPoint;
}

void TQuarixNTRIPClient::HandleData(const uint8_t* data, int length) {
  if (OnData) OnData(this, data, length);
}

void TQuarixNTRIPClient::TakeSourceTable(ntrip::SourceTable table) {
  MountPoints = std::move(table.mountPoints);
  MountPointNMEA = std::move(table.nmea);
  MountPointFormat = std::move(table.formats);
  Log("Source table parsed: " + std::to_string(MountPoints.size()) + " mount points");
  HandleSourceTable(&MountPoints);
}

void TQuarixNTRIPClient::HandleSourceTable(const std::vector<std::string>* list) {
  if (OnSourceTable) OnSourceTable(this, list);
}

void TQuarixNTRIPClient::HandleStreamFormat(const std::string& name, bool rtcm3) {
  StreamFormatName = name;
  StreamIsRtcm3 = rtcm3;
  if (OnStreamFormat) OnStreamFormat(this);
}

void TQuarixNTRIPClient::Log(const std::string& text) {
  if (OnLog) OnLog(this, text);
}

void TQuarixNTRIPClient::RunOnMainThread(std::function<void()> call) {
  auto item = std::make_shared<HandOver>();
  item->call = std::move(call);
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.push_back(item);
    queueCv_.notify_all();
  }
  QMetaObject::invokeMethod(this, [this] { ServeHandOvers(); }, Qt::QueuedConnection);
  std::unique_lock<std::mutex> lock(queueMutex_);
  queueCv_.wait(lock, [&] { return item->done; });
}

void TQuarixNTRIPClient::PostToMainThread(std::function<void()> call) {
  auto item = std::make_shared<HandOver>();
  item->call = std::move(call);
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.push_back(item);
  }
  QMetaObject::invokeMethod(this, [this] { ServeHandOvers(); }, Qt::QueuedConnection);
}

void TQuarixNTRIPClient::ServeHandOvers() {
  for (;;) {
    std::shared_ptr<HandOver> item, outer;
    {
      std::lock_guard<std::mutex> lock(queueMutex_);
      if (queue_.empty()) return;
      item = queue_.front();
      queue_.pop_front();
      outer = running_;
      running_ = item;
    }
    struct Release {
      TQuarixNTRIPClient* c;
      std::shared_ptr<HandOver> item, outer;
      ~Release() {
        std::lock_guard<std::mutex> lock(c->queueMutex_);
        item->done = true;
        c->running_ = outer;
        c->queueCv_.notify_all();
      }
    } release{this, item, outer};
    item->call();
  }
}

// ---------------------------------------------------------------------------
// Worker

namespace {
constexpr long kMaxPostedBytes = 1L << 20;
}  // namespace

TNTRIPWorkerThread::TNTRIPWorkerThread(TQuarixNTRIPClient* client, int requestMode)
    : Client(client), RequestMode(requestMode) {
  host_ = client->CasterHost;
  port_ = client->CasterPort;
  mountPoint_ = client->MountPoint;
  username_ = client->Username;
  password_ = client->Password;
  // The mount point's format as the last source table named it.
  const auto& mounts = client->MountPoints;
  const auto it = std::find(mounts.begin(), mounts.end(), mountPoint_);
  if (!mountPoint_.empty() && it != mounts.end() && std::size_t(it - mounts.begin()) < client->MountPointFormat.size())
    format_ = ntrip::StreamFormat(client->MountPointFormat[std::size_t(it - mounts.begin())]);
  hostLookup_ = client->Lookup ? client->Lookup : ntrip::HostLookup(ntrip::SystemHostLookup);
  receiveTimeoutMs_ = std::max(client->ReceiveTimeoutMs, 1);
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

TNTRIPWorkerThread::~TNTRIPWorkerThread() {
  Stop();
  Join();
  if (wake_ != -1) ::close(wake_);
}

void TNTRIPWorkerThread::Start() {
  thread_ = std::thread([this] {
    Execute();
    std::lock_guard<std::mutex> lock(Client->queueMutex_);
    finished_ = true;
    Client->queueCv_.notify_all();
  });
}

void TNTRIPWorkerThread::Join() {
  if (thread_.joinable()) thread_.join();
}

// The lookup a worker waits for. Its thread holds it as long as the lookup
// takes, whether or not the worker still waits: it is all that thread touches.
struct TNTRIPWorkerThread::PendingLookup {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool found = false;
  std::vector<sockaddr_storage> addresses;
};

void TNTRIPWorkerThread::Stop() {
  StopRequested = true;
  std::shared_ptr<PendingLookup> lookup;
  {
    std::lock_guard<std::mutex> lock(socketMutex_);
    if (socket_ != -1) ::shutdown(socket_, SHUT_RDWR);
    lookup = lookup_;
  }
  if (wake_ != -1) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = platform::RetryInterrupted([&] { return ::write(wake_, &one, sizeof one); });
  }
  if (lookup) {
    std::lock_guard<std::mutex> lock(lookup->mutex);
    lookup->done.notify_all();
  }
}

// The lookup runs on a thread of its own: a lookup whose name servers never
// answer cannot be cut, and the worker must end at once when stopped. It then
// leaves the lookup behind, which ends by itself and tells nobody.
bool TNTRIPWorkerThread::Resolve(std::vector<sockaddr_storage>& addresses) {
  auto lookup = std::make_shared<PendingLookup>();
  {
    std::lock_guard<std::mutex> lock(socketMutex_);
    lookup_ = lookup;
  }
  try {
    // Names are compared without case, and folded without the locale (a
    // Turkish one makes "I" no "i").
    std::thread([lookup, find = hostLookup_, host = AsciiLower(host_)] {
      std::vector<sockaddr_storage> found;
      const bool ok = find(host, found);
      std::lock_guard<std::mutex> lock(lookup->mutex);
      lookup->finished = true;
      lookup->found = ok && !found.empty();
      lookup->addresses = std::move(found);
      lookup->done.notify_all();
    }).detach();
  } catch (const std::system_error&) {  // no thread to be had: the lookup fails
    std::lock_guard<std::mutex> lock(lookup->mutex);
    lookup->finished = true;
  }
  bool found = false;
  {
    std::unique_lock<std::mutex> lock(lookup->mutex);
    lookup->done.wait(lock, [&] { return lookup->finished || StopRequested; });
    found = lookup->finished && lookup->found;
    if (found) addresses = lookup->addresses;
  }
  std::lock_guard<std::mutex> lock(socketMutex_);
  lookup_.reset();
  return found && !StopRequested;
}

int TNTRIPWorkerThread::ConnectOrStop(int s, const sockaddr_storage& address, int timeoutMs) {
  const int flags = ::fcntl(s, F_GETFL);
  if (flags < 0 || ::fcntl(s, F_SETFL, flags | O_NONBLOCK) != 0) return -1;
  const socklen_t addressSize = address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  int result = ::connect(s, reinterpret_cast<const sockaddr*>(&address), addressSize);
  if (result != 0 && (errno == EINPROGRESS || errno == EINTR)) {
    // The connect goes on in the background: wait for it or for Stop (a
    // shutdown of the socket does not reach a connect that Stop came just before).
    pollfd p[2] = {{s, POLLOUT, 0}, {wake_, POLLIN, 0}};
    const int r = platform::PollFor(p, wake_ != -1 ? 2 : 1, timeoutMs);
    int error = 0;
    socklen_t size = sizeof error;
    if (r < 0) {
      result = -1;
    } else if (StopRequested || (p[1].revents & POLLIN)) {
      errno = ECANCELED;
      result = -1;
    } else if (r == 0) {
      errno = ETIMEDOUT;
      result = -1;
    } else if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
      result = -1;
    } else if (error != 0) {
      errno = error;
      result = -1;
    } else {
      result = 0;
    }
  }
  const int saved = errno;
  ::fcntl(s, F_SETFL, flags);  // receives and sends wait, up to their time-outs
  errno = saved;
  return result;
}

namespace {
constexpr int kTimeoutSeconds = 30;  // a send, the connect
// With several addresses the connect time-out is shared among them, but no
// address gets less than this.
constexpr int kLeastConnectMs = 5000;
}  // namespace

int TNTRIPWorkerThread::ConnectToAny(std::vector<sockaddr_storage>& addresses, bool& noSocket) {
  const int each = std::max(kLeastConnectMs, kTimeoutSeconds * 1000 / int(std::max<std::size_t>(addresses.size(), 1)));
  noSocket = true;
  for (std::size_t i = 0; i < addresses.size() && !StopRequested; ++i) {
    sockaddr_storage& address = addresses[i];
    if (address.ss_family == AF_INET6) reinterpret_cast<sockaddr_in6&>(address).sin6_port = htons(uint16_t(port_));
    else reinterpret_cast<sockaddr_in&>(address).sin_port = htons(uint16_t(port_));
    const int s = ::socket(address.ss_family, SOCK_STREAM, IPPROTO_TCP);
    int error = errno;
    if (s >= 0) {
      noSocket = false;
      {
        std::lock_guard<std::mutex> lock(socketMutex_);
        socket_ = s;
      }
      const timeval receive{receiveTimeoutMs_ / 1000, receiveTimeoutMs_ % 1000 * 1000};
      const timeval timeout{kTimeoutSeconds, 0};
      ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof receive);
      ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
      if (!StopRequested && ConnectOrStop(s, address, each) == 0) return s;
      error = errno;
      CloseSocket();
    }
    if (StopRequested || i + 1 == addresses.size()) break;
    // A name with several addresses: one that does not answer is passed over.
    const std::string line = "No answer from " + ntrip::AddressText(address) + " (" + platform::ErrorText(error) +
                             ") - trying the next address of " + host_;
    Client->PostToMainThread([c = Client, line] { c->Log(line); });
  }
  return -1;
}

void TNTRIPWorkerThread::CloseSocket() {
  std::lock_guard<std::mutex> lock(socketMutex_);
  if (socket_ != -1) {
    ::close(socket_);
    socket_ = -1;
  }
}

void TNTRIPWorkerThread::ReportStatus(int code, const std::string& message) {
  Client->Status = code;
  StatusCode = code;
  StatusMessage = message;
  Client->RunOnMainThread([c = Client, code, message] { c->HandleStatus(code, message); });
}

void TNTRIPWorkerThread::HandleReceivedData(const char* data, int length) {
  Client->lastDataTick_ = platform::TickCount();
  Client->dataArrived_ = true;
  Client->BytesReceived += length;
  {
    std::lock_guard<std::mutex> lock(Client->ReceivedDataMutex);
    ntrip::AppendTail(Client->ReceivedData, data, std::size_t(length));
  }
  // The receiver gets the block first, whatever the user-interface thread is doing.
  Forward(data, std::size_t(length));
  // The block is copied so the main thread never reads the receive buffer.
  // While that thread does not come round, blocks beyond a bound are not
  // handed over (they are forwarded and counted all the same).
  if (Client->postedBytes_ > kMaxPostedBytes) return;
  Client->postedBytes_ += length;
  Client->PostToMainThread([c = Client, block = std::string(data, std::size_t(length))] {
    c->postedBytes_ -= long(block.size());
    c->HandleData(reinterpret_cast<const uint8_t*>(block.data()), int(block.size()));
  });
}

void TNTRIPWorkerThread::StartForwarding(const std::string& bytes) {
  forwarding_ = true;
  const bool rtcm3 = format_.Decided() == ntrip::StreamFormat::Rtcm3;
  Client->forwarder_.BeginStream(rtcm3);
  Client->PostToMainThread([c = Client, name = format_.Name(), rtcm3] { c->HandleStreamFormat(name, rtcm3); });
  if (Client->ForwardToSerial && !bytes.empty()) Client->WriteToSerial(bytes.data(), int(bytes.size()));
}

void TNTRIPWorkerThread::Forward(const char* data, std::size_t length) {
  if (forwarding_) {
    if (Client->ForwardToSerial) Client->WriteToSerial(data, int(length));
    return;
  }
  // A format the source table named holds nothing: the block goes as it is.
  if (format_.Feed(data, length) == ntrip::StreamFormat::Undecided) return;
  const std::string bytes = format_.Held().empty() ? std::string(data, length) : format_.Held();
  format_.ClearHeld();
  StartForwarding(bytes);
}

void TNTRIPWorkerThread::EndForwarding() {
  if (!forwarding_ && !format_.Held().empty()) {
    const std::string bytes = format_.Held();
    const bool decided = format_.End() != ntrip::StreamFormat::Undecided;
    format_.ClearHeld();
    if (decided) {
      StartForwarding(bytes);
    } else if (Client->ForwardToSerial) {
      // Too little to tell: judged as RTCM 3, a piece of a frame goes no further, told.
      Client->forwarder_.BeginStream(true);
      Client->WriteToSerial(bytes.data(), int(bytes.size()));
    }
  }
  // A frame this connection left unfinished never reaches the receiver.
  Client->forwarder_.EndStream();
}

std::string TNTRIPWorkerThread::BuildGGA() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  const GeoPosition p = Client->GetPosition();
  if (!p.Known) return {};
  return ntrip::BuildGGA(utc.tm_hour, utc.tm_min, utc.tm_sec, p.Latitude, p.Longitude, p.Altitude, p.AltitudeKnown);
}

bool TNTRIPWorkerThread::SendGGA() {
  int s;
  {
    std::lock_guard<std::mutex> lock(socketMutex_);
    s = socket_;
  }
  if (s == -1) return false;
  const std::string gga = BuildGGA();
  if (gga.empty()) return false;  // no position yet: nothing stands in for one
  const std::string sentence = gga + "\r\n";
  const std::size_t n = platform::SendWhole(s, sentence.data(), sentence.size());
  if (n > 0) Client->BytesSent += int(n);
  // A report the caster did not take is told once, and once when reports go
  // through again; a broken connection shows in the next receive.
  if (n < sentence.size()) {
    if (ggaFailures_.Failed() && !StopRequested) {
      const std::string line = std::string("GGA report not sent: ") + platform::ErrorText(errno);
      Client->PostToMainThread([c = Client, line] { c->Log(line); });
    }
  } else if (ggaFailures_.Succeeded()) {
    const std::string line = "GGA reports are sent again (" + std::to_string(ggaFailures_.Amount()) + " not sent)";
    Client->PostToMainThread([c = Client, line] { c->Log(line); });
  }
  return true;
}

void TNTRIPWorkerThread::Execute() {
  using Clock = std::chrono::steady_clock;
  ReportStatus(1, "Connecting to " + host_ + ":" + std::to_string(port_));

  std::vector<sockaddr_storage> addresses;
  if (!Resolve(addresses)) {
    if (!StopRequested) ReportStatus(4, "Failed to resolve host: " + host_);
    return;
  }
  bool noSocket = false;
  const int s = ConnectToAny(addresses, noSocket);
  if (s < 0) {
    if (!StopRequested) ReportStatus(4, noSocket ? "Failed to create socket" : "Failed to connect to " + host_);
    return;
  }

  const std::string request = ntrip::BuildRequest(RequestMode, host_, mountPoint_, username_, password_);
  if (!request.empty() && platform::SendWhole(s, request.data(), request.size()) < request.size() &&
      !StopRequested) {
    // The answer's receive below tells the connection closed.
    const std::string line = std::string("Request not sent: ") + platform::ErrorText(errno);
    Client->PostToMainThread([c = Client, line] { c->Log(line); });
  }

  auto lastGGA = Clock::now();
  auto lastReceive = Clock::now();
  const auto ggaDue = [&] {
    const int interval = Client->GGAInterval;
    return interval >= 1 && Clock::now() - lastGGA >= std::chrono::seconds(interval);
  };
  // The report owed since the caster accepted, held back for want of a
  // position; it goes out as soon as one is known, whether or not data comes
  // (a caster that builds a virtual base sends nothing before it).
  bool ggaOwed = false;
  const auto reportIfDue = [&] {
    if ((ggaOwed || ggaDue()) && SendGGA()) {
      ggaOwed = false;
      lastGGA = Clock::now();
    }
  };
  char buffer[4096];
  std::string header, sourceTable;
  bool headerComplete = false, inSourceTable = false;
  // An ICY status line that came alone: header lines may still follow it in
  // the next reads, and are no correction data.
  bool icyLinesMayFollow = false;
  // An answer in chunks: only the chunks' content is correction data.
  bool chunked = false;
  ntrip::ChunkDecoder chunks;
  std::string content;
  // A table of some MB is parsed here, not on the user-interface thread.
  const auto handOverTable = [&] {
    Client->RunOnMainThread(
        [c = Client, table = ntrip::ParseSourceTable(sourceTable)]() mutable { c->TakeSourceTable(std::move(table)); });
  };
  // Correction data of the stream: the framing of an answer in chunks is
  // taken off first; false when that framing is broken (the caster is told
  // closed: nothing more of it can be trusted).
  const auto takeData = [&](const char* data, std::size_t length) {
    const char* bytes = data;
    std::size_t size = length;
    if (chunked) {
      content.clear();
      if (!chunks.Feed(data, length, content)) {
        if (!content.empty()) HandleReceivedData(content.data(), int(content.size()));
        Client->RunOnMainThread([c = Client] { c->Log("The caster's chunked answer is broken - closing the connection"); });
        ReportStatus(0, "Connection closed");
        return false;
      }
      bytes = content.data();
      size = content.size();
    }
    if (size == 0) return true;
    HandleReceivedData(bytes, int(size));
    if (Client->Status != 3) ReportStatus(3, "Receiving correction data");
    return true;
  };

  // Bytes of the source table, its transport framing taken off; true when
  // the table is over: handed over, too large or broken.
  const auto takeTable = [&](const char* data, std::size_t length) {
    const std::size_t before = sourceTable.size();
    if (chunked && !chunks.Feed(data, length, sourceTable)) {
      Client->RunOnMainThread([c = Client] { c->Log("The caster's chunked answer is broken - closing the connection"); });
      ReportStatus(4, "Unknown server response");
      return true;
    }
    if (!chunked) sourceTable.append(data, length);
    if (sourceTable.size() > ntrip::kSourceTableLimit) {
      ReportStatus(4, "Source table too large (over " + ntrip::SizeText(ntrip::kSourceTableLimit) + ")");
      return true;
    }
    if (ntrip::FoundSince(sourceTable, before, "ENDSOURCETABLE")) {
      handOverTable();
      return true;
    }
    return false;
  };
  // A header that does not end within its bound is no caster's answer.
  const auto headerTooLarge = [this] {
    const std::string line = "Server response: no end of its header within " + ntrip::SizeText(ntrip::kHeaderLimit);
    Client->RunOnMainThread([c = Client, line] { c->Log(line); });
    ReportStatus(4, "Unknown server response");
  };
  const auto refuse = [this](const ntrip::ResponseCheck& check) {
    if (!check.serverLine.empty()) {
      const std::string line = "Server response: " + check.serverLine;
      Client->RunOnMainThread([c = Client, line] { c->Log(line); });
    }
    ReportStatus(4, check.refusal);
  };
  const auto receiveTimeout = std::chrono::milliseconds(receiveTimeoutMs_);
  // A caster that keeps the connection but sends nothing (no answer, no
  // corrections) is given up like one that closed, and told as what it is.
  const std::string stalled =
      "Connection closed: no data for " + TQuarixNTRIPClient::DurationText(uint32_t(receiveTimeoutMs_));
  while (!StopRequested) {
    if (ggaOwed) {
      // Short waits, so the owed report leaves once the position is there.
      pollfd p{s, POLLIN, 0};
      if (platform::PollFor(&p, 1, 500) == 0) {
        reportIfDue();
        if (Clock::now() - lastReceive < receiveTimeout) continue;
        ReportStatus(0, stalled);
        break;
      }
    }
    const ssize_t n = platform::RetryInterrupted([&] { return ::recv(s, buffer, sizeof buffer - 1, 0); });
    if (n <= 0) {
      if (StopRequested) break;
      const bool timedOut = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
      // A caster may refuse with its status line alone and close (str2str
      // sends "HTTP/1.0 401 Unauthorized" and a line end): judge what arrived.
      if (!headerComplete && RequestMode < 2 && !header.empty()) {
        const ntrip::ResponseCheck check = ntrip::CheckResponse(header + "\r\n\r\n", mountPoint_);
        if (check.kind == ntrip::ResponseCheck::Refused) {
          refuse(check);
          break;
        }
      }
      ReportStatus(0, timedOut ? stalled : std::string("Connection closed"));
      break;
    }
    lastReceive = Clock::now();
    buffer[n] = 0;
    if (headerComplete || RequestMode >= 2) {
      if (inSourceTable) {
        if (takeTable(buffer, std::size_t(n))) break;
        continue;
      }
      if (icyLinesMayFollow) {
        header.append(buffer, std::size_t(n));
        const ntrip::ResponseCheck again = ntrip::CheckResponse(header, mountPoint_);
        if (again.kind == ntrip::ResponseCheck::Incomplete && header.size() <= ntrip::kHeaderLimit) continue;
        if (again.kind == ntrip::ResponseCheck::Incomplete) {
          headerTooLarge();
          break;
        }
        if (again.kind != ntrip::ResponseCheck::Accepted) {
          ReportStatus(4, "Unknown server response");
          break;
        }
        icyLinesMayFollow = false;
        header.clear();
        if (!again.rest.empty() && !takeData(again.rest.data(), again.rest.size())) break;
        reportIfDue();
        continue;
      }
      if (!takeData(buffer, std::size_t(n))) break;
      reportIfDue();
      continue;
    }
    const std::size_t before = header.size();
    header.append(buffer, std::size_t(n));
    // The header can only be complete once a line end arrived; after an ICY
    // status line, once what follows it shows it is no header line.
    ntrip::ResponseCheck check;
    if (ntrip::FoundSince(header, before, "\n") || header.find("ICY 200 OK\r\n") != std::string::npos)
      check = ntrip::CheckResponse(header, mountPoint_);
    if (check.kind == ntrip::ResponseCheck::Incomplete) {
      if (header.size() <= ntrip::kHeaderLimit) continue;
      headerTooLarge();
      break;
    }
    headerComplete = true;
    if (check.kind == ntrip::ResponseCheck::Refused) {
      refuse(check);
      break;
    }
    if (check.kind == ntrip::ResponseCheck::SourceTable) {
      inSourceTable = true;
      chunked = check.chunked;
      header.clear();
      if (takeTable(check.rest.data(), check.rest.size())) break;
      continue;
    }
    ReportStatus(2, "Connected to " + mountPoint_);
    Client->Connected = true;
    chunked = check.chunked;
    ggaOwed = !SendGGA();
    lastGGA = Clock::now();
    icyLinesMayFollow = check.rest.empty() && header.ends_with("ICY 200 OK\r\n");
    if (!icyLinesMayFollow) header.clear();
    if (!check.rest.empty() && !takeData(check.rest.data(), check.rest.size())) break;
  }
  CloseSocket();
  EndForwarding();
  Client->Connected = false;
  if (!StopRequested) ReportStatus(0, "Disconnected");
}
