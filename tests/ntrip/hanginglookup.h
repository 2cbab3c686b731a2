#pragma once
// A host lookup for tests that does not come back until it is let go, as
// when the name servers never answer (a boat whose mobile link is down).
// Let go, each lookup finds 127.0.0.1.
#include <netinet/in.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ntrip/QuarixNTRIPClient.h"

class HangingLookup {
 public:
  HangingLookup() = default;
  HangingLookup(const HangingLookup&) = delete;
  HangingLookup& operator=(const HangingLookup&) = delete;
  // Lets every lookup go and waits until they have come back.
  ~HangingLookup() {
    Release();
    std::unique_lock<std::mutex> lock(gate_->mutex);
    gate_->changed.wait_for(lock, std::chrono::seconds(5), [&] { return gate_->ended == gate_->begun; });
  }

  // The stand-in to give the client. It holds only the gate, never the test.
  ntrip::HostLookup Lookup() {
    return [gate = gate_](const std::string&, std::vector<sockaddr_storage>& addresses) {
      std::unique_lock<std::mutex> lock(gate->mutex);
      ++gate->begun;
      gate->changed.notify_all();
      // Lets itself go after a while, so a client that waits for it fails
      // its test rather than hanging it.
      gate->changed.wait_for(lock, std::chrono::seconds(10), [&] { return gate->released; });
      sockaddr_storage address{};
      auto& in = reinterpret_cast<sockaddr_in&>(address);
      in.sin_family = AF_INET;
      in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      addresses.push_back(address);
      ++gate->ended;
      gate->changed.notify_all();
      return true;
    };
  }
  int Begun() {
    std::lock_guard<std::mutex> lock(gate_->mutex);
    return gate_->begun;
  }
  int Ended() {
    std::lock_guard<std::mutex> lock(gate_->mutex);
    return gate_->ended;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(gate_->mutex);
    gate_->released = true;
    gate_->changed.notify_all();
  }

 private:
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    int begun = 0;
    int ended = 0;
    bool released = false;
  };
  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

// How long a call took.
template <class F>
std::chrono::steady_clock::duration TimeOf(F call) {
  const auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::steady_clock::now() - start;
}
