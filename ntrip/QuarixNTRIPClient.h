#pragma once
// The NTRIP client: fetches RTCM corrections from a caster on a worker thread
// (one per connection), writes them into the GNSS receiver's serial port,
// reports to the user-interface thread and reconnects by itself.
#include <QObject>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devices/position.h"
#include "ntrip/correctionforwarder.h"
#include "ntrip/ntripprotocol.h"
#include "ntrip/streamformat.h"
#include "platform/failurerun.h"
#include "platform/serialport.h"

class QTimer;
class TNTRIPWorkerThread;

namespace ntrip {
// Finds the addresses of a caster host (a name, a dotted IPv4 or an IPv6
// address), in the order the system gives them; false when there are none.
// The name comes folded to lower case without the locale. It takes as long
// as the name servers do (half a minute when they never answer), so a worker
// runs it on a thread of its own and leaves it behind when stopped: it must
// touch nothing but its arguments.
using HostLookup = std::function<bool(const std::string& host, std::vector<sockaddr_storage>& addresses)>;
// The system's lookup (getaddrinfo).
bool SystemHostLookup(const std::string& host, std::vector<sockaddr_storage>& addresses);
// "192.0.2.7", "2001:db8::1".
std::string AddressText(const sockaddr_storage& address);
}  // namespace ntrip

class TQuarixNTRIPClient : public QObject {
  Q_OBJECT
 public:
  explicit TQuarixNTRIPClient(QObject* owner = nullptr);
  ~TQuarixNTRIPClient() override;

  std::string CasterHost;
  int CasterPort = 2101;
  std::string Username;
  std::string Password;
  std::string MountPoint;
  int RequestMode = 0;           // 0 NTRIP 1.0, 1 NTRIP 2.0, 2 or more raw stream
  // Rover position for the GGA reports; written through SetPosition (or under
  // PositionMutex), read by the worker under PositionMutex. Until a position
  // is known (the receiver gave one, or the surveyor typed one), no report is
  // sent. A typed position has no altitude: the receiver's last, if any.
  GeoPosition Position;
  bool UseManualPosition = false;
  std::mutex PositionMutex;
  std::atomic<bool> ForwardToSerial{true};
  std::atomic<int> Status{0};
  std::atomic<bool> Connected{false};
  std::atomic<int> BytesReceived{0};
  std::atomic<int> BytesSent{0};
  // Automatic attempts since corrections last flowed. While AutoReconnect is
  // set, a connection that ends (or fails to come about) is tried again and
  // again, the wait doubling from ReconnectDelayMs up to MaxReconnectDelayMs,
  // until corrections flow or Disconnect is called; only a refused login ends
  // the series.
  std::atomic<int> ReconnectAttempts{0};
  int ReconnectDelayMs = 5000;
  int MaxReconnectDelayMs = 60000;
  bool AutoReconnect = true;
  // The newest received correction bytes (at most 8192); read with ReceivedDataCopy.
  std::string ReceivedData;
  std::mutex ReceivedDataMutex;
  TNTRIPWorkerThread* Worker = nullptr;
  QTimer* ReconnectTimer;        // one shot, the wait before the next attempt
  std::atomic<int> GGAInterval{10};  // seconds
  // A connection that brings nothing for this long is closed as stalled.
  int ReceiveTimeoutMs = 30000;
  std::vector<std::string> MountPoints;
  std::vector<std::string> MountPointNMEA;
  // Parallel to MountPoints: the format of each stream as the table names it.
  std::vector<std::string> MountPointFormat;
  // The format of the stream now forwarded ("RTCM 3", "RTCM 2", "CMR+"; empty
  // until one is known) and whether it is RTCM 3, which the port gets as
  // checked frames; any other format it gets as received.
  std::string StreamFormatName;
  bool StreamIsRtcm3 = true;
  // How the workers find the caster's address; taken by each at its start.
  ntrip::HostLookup Lookup = ntrip::SystemHostLookup;

  std::function<void(TQuarixNTRIPClient*, int, const std::string&)> OnStatus;
  std::function<void(TQuarixNTRIPClient*, const uint8_t*, int)> OnData;
  std::function<void(TQuarixNTRIPClient*, const std::vector<std::string>*)> OnSourceTable;
  std::function<void(TQuarixNTRIPClient*, const std::string&)> OnLog;
  // Corrections the port could not take were dropped (dropping true, the
  // amount so far), or the port keeps up again (false, the run's amount).
  std::function<void(TQuarixNTRIPClient*, const CorrectionForwarder::Loss&)> OnForwardLoss;
  // The corrections stopped although the link is wanted, or a connection for
  // them failed before any came (lost true), or they flow again (false); text
  // tells it, the second time with how long they were off. Told once per loss;
  // a refused login that ends the attempts later in a loss is told too.
  std::function<void(TQuarixNTRIPClient*, bool lost, const std::string& text)> OnCorrectionsLost;
  // The format of a connection's stream was found (StreamFormatName, StreamIsRtcm3).
  std::function<void(TQuarixNTRIPClient*)> OnStreamFormat;

  void Connect();
  void Disconnect();
  void FetchSourceTable();
  // The port that receives the corrections; it is borrowed, never closed here.
  void SetSerialHandle(platform::SerialHandle handle);
  platform::SerialHandle GetSerialHandle();
  // Hands a block to the port's forwarder, which writes it without making
  // the caller wait; a port that has been closed meanwhile is dropped and
  // receives nothing more. Called on the worker thread.
  void WriteToSerial(const char* data, int length);
  // How long corrections wait for a port that does not take them.
  void SetForwardHoldMs(int ms);
  std::size_t ForwardWaiting();
  // The receiver's position; ignored while the manual position is in use, and
  // when it is none (the last one the receiver gave stays).
  void SetPosition(const GeoPosition& position);
  // The position the reports carry; none while none is known.
  GeoPosition GetPosition();
  std::string ReceivedDataCopy();
  void ReconnectTimerTimer(QObject* Sender = nullptr);
  // An automatic reconnection is under way: waiting for the next attempt, or
  // running one. The link is wanted though it is not up.
  bool Reconnecting();
  // "45 s", "3 min 05 s", "2 h 10 min".
  static std::string DurationText(uint32_t ms);

  // Run on the user-interface thread through the worker's hand-over.
  void HandleStatus(int code, const std::string& message);
  void HandleData(const uint8_t* data, int length);
  // A source table the worker parsed: its mount points become the client's.
  void TakeSourceTable(ntrip::SourceTable table);
  void HandleSourceTable(const std::vector<std::string>* list);
  void HandleStreamFormat(const std::string& name, bool rtcm3);
  void Log(const std::string& text);

  // Worker side of a hand-over: runs call on the user-interface thread and waits for it.
  void RunOnMainThread(std::function<void()> call);
  // The same without waiting, for the received blocks: the worker goes on
  // receiving and forwarding while the user-interface thread is busy.
  void PostToMainThread(std::function<void()> call);
  // Runs the pending hand-overs; on the user-interface thread.
  void ServeHandOvers();

 private:
  struct HandOver {
    std::function<void()> call;
    bool done = false;
  };
  std::mutex queueMutex_;
  std::condition_variable queueCv_;
  std::deque<std::shared_ptr<HandOver>> queue_;
  std::shared_ptr<HandOver> running_;  // the hand-over being run, if any
  std::atomic<long> postedBytes_{0};   // bytes of received blocks not yet handed over
  std::atomic<uint32_t> lastDataTick_{0};  // when correction bytes last arrived (once dataArrived_)
  std::atomic<bool> dataArrived_{false};   // any arrived: a tick of 0 is a tick, not "none"
  bool flowing_ = false;     // corrections flowed on the current connection
  platform::FailureRun lost_; // they stopped (or never came) and have not flowed since
  uint32_t lostTick_ = 0;    // when they last arrived before they stopped, or first failed to
  bool neverFlowed_ = false; // the loss began before any corrections came
  bool refusedTold_ = false; // a refused login has been told during the loss
  // "host:port/mount point".
  std::string CasterText() const;
  void FreeWorker();
  friend class TNTRIPWorkerThread;
  // Last: it stops (and stops reporting) before the hand-over queue goes.
  CorrectionForwarder forwarder_;
};

class TNTRIPWorkerThread {
 public:
  TNTRIPWorkerThread(TQuarixNTRIPClient* client, int requestMode);
  ~TNTRIPWorkerThread();  // joins the thread

  TQuarixNTRIPClient* Client;
  int RequestMode;
  std::atomic<bool> StopRequested{false};
  int StatusCode = 0;
  std::string StatusMessage;

  void Start();
  // Asks the thread to end. Every wait of the worker is cut by it: the host
  // lookup (left behind), the connect, a receive or a send; so the worker
  // ends at once, or as soon as the report it is handing over has run.
  void Stop();
  bool Finished() const { return finished_; }
  // The mount point this connection asks for; empty for a source table.
  const std::string& MountPointAsked() const { return mountPoint_; }
  void Join();
  // The thread, for sending it a signal.
  std::thread::native_handle_type NativeHandle() { return thread_.native_handle(); }

  void ReportStatus(int code, const std::string& message);
  void HandleReceivedData(const char* data, int length);
  // Hands a block to the receiver's port by the stream's format: held while
  // the format is not yet known, then as checked frames or as received.
  void Forward(const char* data, std::size_t length);
  // The connection ended: bytes still held go as their format says, or, when
  // it is still unknown, to be judged as pieces of RTCM 3 frames.
  void EndForwarding();
  // Empty while no position is known.
  std::string BuildGGA();
  // Sends a report; false (nothing sent) while no position is known.
  bool SendGGA();

 private:
  struct PendingLookup;
  void Execute();
  // The caster's address; false when the lookup failed or the worker was stopped.
  bool Resolve(std::vector<sockaddr_storage>& addresses);
  // 0 once connected; -1 with errno when it failed, timed out or was stopped.
  int ConnectOrStop(int s, const sockaddr_storage& address, int timeoutMs);
  // Connects to each address in turn until one answers, each with its time-out;
  // the socket, or -1 (noSocket: not one socket could be had).
  int ConnectToAny(std::vector<sockaddr_storage>& addresses, bool& noSocket);
  void StartForwarding(const std::string& bytes);
  void CloseSocket();
  std::thread thread_;
  std::mutex socketMutex_;  // guards socket_ and lookup_
  int socket_ = -1;
  std::shared_ptr<PendingLookup> lookup_;  // the lookup waited for, while there is one
  int wake_ = -1;                          // readable once Stop was called
  ntrip::HostLookup hostLookup_;
  std::atomic<bool> finished_{false};
  platform::FailureRun ggaFailures_;  // GGA reports the caster did not take
  ntrip::StreamFormat format_;        // of this connection's stream
  bool forwarding_ = false;           // its format is known and told
  // Settings of this connection, copied when the connection starts.
  std::string host_, mountPoint_, username_, password_;
  int port_ = 2101;
  int receiveTimeoutMs_ = 30000;
};
