#pragma once
// Carries the correction stream into the receiver's serial port on a thread
// of its own, so neither the caster's worker nor the user-interface thread
// ever waits for the port. Of an RTCM 3 stream the port only ever gets whole
// frames whose CRC holds: bytes between frames (what a caster's framing or a
// broken stream leaves) are left out and told, and a frame that has not
// arrived whole waits for its rest; the end of a stream (its connection
// ended) drops an unfinished one. A stream of another format (RTCM 2, CMR)
// has no frames known here: it goes to the port as it comes, block by block. What the port does not take at once waits and is
// written next, so a port that stalls for a moment loses nothing. Corrections
// that have waited longer than the hold time are useless to the receiver and
// are dropped, oldest first and as whole frames (a receiver that gets a
// piece of a frame throws the frame away and may lose the next one too), or
// as whole blocks as received for another format.
// Drops are told once when they begin and once when the port keeps up again.
// A port whose write fails (a device unplugged: EIO) is told once as lost and
// takes nothing more; its owner reopens the device and hands the new port over.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/failurerun.h"
#include "platform/serialport.h"

class CorrectionForwarder {
 public:
  struct Loss {
    bool dropping = false;  // true: drops began; false: the port keeps up again
    uint64_t bytes = 0;     // dropped so far (when beginning) or in the whole run (when ending)
    uint64_t frames = 0;    // whole RTCM 3 frames among them (blocks as received: asReceived)
    // The port failed and takes nothing more (bytes: what waited for it);
    // `port` is the one that failed.
    bool lost = false;
    platform::SerialHandle port;
    // Bytes that are no whole RTCM 3 frame were left out of the stream (told
    // once per stream; bytes: what was left out of it so far).
    bool notFrames = false;
    // The stream dropped from is passed as received: `frames` counts blocks.
    bool asReceived = false;
  };
  // Called on the forwarder's thread.
  using LossReport = std::function<void(const Loss&)>;

  static constexpr int kDefaultHoldMs = 5000;
  // Beyond this much waiting, the oldest corrections go whatever their age.
  static constexpr std::size_t kMaxWaitingBytes = 4u << 20;

  explicit CorrectionForwarder(LossReport report);
  ~CorrectionForwarder();
  CorrectionForwarder(const CorrectionForwarder&) = delete;
  CorrectionForwarder& operator=(const CorrectionForwarder&) = delete;

  // The port that receives the corrections; empty for none. Corrections that
  // waited for another port are dropped without a report: they were meant
  // for a line that is gone.
  void SetPort(platform::SerialHandle port);
  platform::SerialHandle Port();
  // Queues a block of the stream; nothing when no port is set or it is lost.
  void Push(const char* data, std::size_t length);
  // The next bytes begin a stream that is cut into RTCM 3 frames (frames),
  // or that the port gets as it comes.
  void BeginStream(bool frames);
  // The stream ended (its connection closed): a frame it left unfinished is
  // dropped, and the next bytes begin a new stream.
  void EndStream();
  void SetHoldMs(int ms);
  // Bytes waiting for the port.
  std::size_t Waiting();

 private:
  using Clock = std::chrono::steady_clock;
  struct Unit {
    std::size_t length;  // a whole frame, or a block as received
    Clock::time_point arrived;
  };
  void Run();
  void Parse(Clock::time_point now);
  void Consume(std::size_t written);
  void DropOld(Clock::time_point now);
  void Clear();

  LossReport report_;
  std::mutex mutex_;
  std::condition_variable wake_;
  platform::SerialHandle port_;
  std::string queue_;         // bytes not yet written, oldest first
  std::deque<Unit> units_;    // the queue's frames; a tail not yet whole is not among them
  std::size_t parsed_ = 0;    // queue bytes covered by units_
  bool frames_ = true;        // the stream is cut into RTCM 3 frames
  bool frontStarted_ = false; // the first unit is partly written: it is finished, never dropped
  int holdMs_ = kDefaultHoldMs;
  platform::FailureRun drops_;
  bool lost_ = false;         // the port failed: nothing is queued for it
  uint64_t leftOut_ = 0;      // bytes of this stream that were no frames
  bool leftOutTold_ = false;
  bool stop_ = false;
  std::thread thread_;
};
