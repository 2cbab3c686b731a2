#include "ntrip/correctionforwarder.h"

#include "ntrip/rtcm3.h"

namespace {
// A wait for the port is cut into short ones, so a port handed over or a
// hold that ran out is noticed in time.
constexpr int kWaitSliceMs = 50;
}  // namespace

CorrectionForwarder::CorrectionForwarder(LossReport report) : report_(std::move(report)) {
  thread_ = std::thread([this] { Run(); });
}

CorrectionForwarder::~CorrectionForwarder() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void CorrectionForwarder::SetPort(platform::SerialHandle port) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (port == port_) return;
  port_ = std::move(port);
  Clear();
  drops_.Reset();
  lost_ = false;
  leftOut_ = 0;
  leftOutTold_ = false;
}

platform::SerialHandle CorrectionForwarder::Port() {
  std::lock_guard<std::mutex> lock(mutex_);
  return port_;
}

void CorrectionForwarder::SetHoldMs(int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  holdMs_ = ms;
}

std::size_t CorrectionForwarder::Waiting() {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

void CorrectionForwarder::Push(const char* data, std::size_t length) {
  if (length == 0) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!port_ || lost_) return;
    queue_.append(data, length);
    Parse(Clock::now());
  }
  wake_.notify_all();
}

void CorrectionForwarder::BeginStream(bool frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  frames_ = frames;
}

void CorrectionForwarder::EndStream() {
  uint64_t cut = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cut = queue_.size() - parsed_;
    queue_.erase(parsed_);
    leftOut_ = 0;
    leftOutTold_ = false;
  }
  if (cut > 0 && report_) report_({false, cut, 0, false, nullptr, true});
}

void CorrectionForwarder::Clear() {
  queue_.clear();
  units_.clear();
  parsed_ = 0;
  frontStarted_ = false;
}

// Cuts the queue's new bytes into whole frames; the runs between them are
// taken out of the queue (told once per stream). A frame that has not arrived
// whole stays unparsed (and unwritten) until it has, so a write never ends
// inside a frame whose end is unknown.
void CorrectionForwarder::Parse(Clock::time_point now) {
  if (!frames_) {  // a block as received is one piece
    if (parsed_ < queue_.size()) units_.push_back({queue_.size() - parsed_, now});
    parsed_ = queue_.size();
    return;
  }
  uint64_t leftOut = 0;
  while (parsed_ < queue_.size()) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(queue_.data());
    const rtcm3::Piece piece = rtcm3::NextPiece(bytes + parsed_, queue_.size() - parsed_, true);
    if (piece.kind == rtcm3::Piece::Incomplete) break;
    if (piece.kind == rtcm3::Piece::Run) {
      queue_.erase(parsed_, piece.length);
      leftOut += piece.length;
      continue;
    }
    units_.push_back({piece.length, now});
    parsed_ += piece.length;
  }
  if (leftOut == 0) return;
  leftOut_ += leftOut;
  if (!leftOutTold_ && report_) {
    leftOutTold_ = true;
    report_({false, leftOut_, 0, false, nullptr, true});
  }
}

void CorrectionForwarder::Consume(std::size_t written) {
  queue_.erase(0, written);
  parsed_ -= written;
  while (written > 0) {
    Unit& front = units_.front();
    if (written < front.length) {
      front.length -= written;
      frontStarted_ = true;
      return;
    }
    written -= front.length;
    units_.pop_front();
    frontStarted_ = false;
  }
}

void CorrectionForwarder::DropOld(Clock::time_point now) {
  const auto hold = std::chrono::milliseconds(holdMs_);
  uint64_t bytes = 0, frames = 0;
  // The first unit, once started, is finished: the next one is the oldest
  // that can go.
  const std::size_t first = frontStarted_ ? 1 : 0;
  const std::size_t offset = first == 1 ? units_.front().length : 0;
  std::size_t last = first;  // the units that go are [first, last), one run of the queue
  for (; last < units_.size(); ++last) {
    const Unit& unit = units_[last];
    const bool old = now - unit.arrived > hold;
    if (!old && queue_.size() - bytes <= kMaxWaitingBytes) break;
    bytes += unit.length;
    ++frames;
  }
  if (bytes == 0) return;
  queue_.erase(offset, bytes);
  parsed_ -= bytes;
  units_.erase(units_.begin() + long(first), units_.begin() + long(last));
  if (drops_.Failed(bytes, frames) && report_)
    report_({true, drops_.Amount(), drops_.Items(), false, nullptr, false, !frames_});
}

void CorrectionForwarder::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    if (parsed_ == 0) {
      wake_.wait(lock, [this] { return stop_ || parsed_ > 0; });
      continue;
    }
    const platform::SerialHandle port = port_;
    const long n = port ? port->WriteNow(queue_.data(), parsed_) : -1;
    if (n < 0) {
      // Closed by its owner (who tells it), or failed: nothing will take
      // these bytes. A failed port is told once; until its owner hands over
      // another, nothing is queued for it.
      if (port_ == port) {
        const uint64_t waited = queue_.size();
        Clear();
        drops_.Reset();
        if (port->IsOpen()) {
          lost_ = true;
          if (report_) report_({false, waited, 0, true, port});
        }
      }
      continue;
    }
    Consume(std::size_t(n));
    if (parsed_ == 0) {  // the port took everything that had waited: it keeps up
      if (drops_.Succeeded() && report_)
        report_({false, drops_.Amount(), drops_.Items(), false, nullptr, false, !frames_});
      continue;
    }
    DropOld(Clock::now());
    if (parsed_ == 0 || n > 0) continue;  // nothing left to write yet; or the port took some
    lock.unlock();
    port->WaitWritable(kWaitSliceMs);
    lock.lock();
  }
}
