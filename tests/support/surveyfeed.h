#pragma once
// A survey fed as a boat's devices feed it: a GNSS receiver and an echo
// sounder on pseudo-terminals, each sending at its own rate from a thread of
// the feed's own. Every line is marked so that a survey record tells which
// lines it came from: the receiver's epoch i stands at latitude i x 0.0001
// minutes (at 12:00:00 + i x 0.1 s), the sounder's line j gives the raw depth
// 10 + j x 0.01 m. From a coordinates file the feed then tells the age of
// each record's position: when its sounding was sent less when the epoch
// whose position it carries was sent. A send is timed before and after its
// write (a busy machine may take the feed's thread off its core between the
// two), so each age is known as a range, and as its middle.
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/ptypair.h"

class SurveyFeed {
 public:
  // Lines are numbered from first on (so that feeds one after the other in a
  // survey tell their records apart).
  SurveyFeed(PtyPair& receiver, PtyPair& sounder, int first = 0, int receiverHz = 10, int sounderHz = 20)
      : receiver_(receiver), sounder_(sounder), first_(first), receiverMs_(1000 / receiverHz),
        sounderMs_(1000 / sounderHz) {}
  ~SurveyFeed() { Join(); }

  // Feeds for durationMs from now on, from a thread of its own. The sounder's
  // lines fall between the receiver's.
  void Start(int durationMs) {
    const int epochs = durationMs / receiverMs_, soundings = durationMs / sounderMs_;
    epochSent_.assign(static_cast<size_t>(epochs), {-1e9, -1e9});
    soundingSent_.assign(static_cast<size_t>(soundings), {-1e9, -1e9});
    thread_ = std::thread([this, epochs, soundings] {
      const auto start = std::chrono::steady_clock::now();
      int i = 0, j = 0;
      while (i < epochs || j < soundings) {
        const int epochAt = i < epochs ? i * receiverMs_ : 1 << 30;
        const int soundingAt = j < soundings ? j * sounderMs_ + sounderMs_ / 2 : 1 << 30;
        const bool epoch = epochAt <= soundingAt;
        std::this_thread::sleep_until(start + std::chrono::milliseconds(epoch ? epochAt : soundingAt));
        const auto since = [&] {
          return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        };
        const double before = since();
        if (epoch) {
          if (receiver_.Send(Epoch(first_ + i))) epochSent_[static_cast<size_t>(i)] = {before, since()};
          ++i;
        } else {
          if (sounder_.Send(Sounding(first_ + j))) soundingSent_[static_cast<size_t>(j)] = {before, since()};
          ++j;
        }
      }
    });
  }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  // Feeds for durationMs while the calling (window's) thread takes its events
  // as usual, but runs hold (when given) on it at holdAtMs.
  void RunWhileHandling(int durationMs, const std::function<void()>& hold = {}, int holdAtMs = 0) {
    QEventLoop loop;
    if (hold) QTimer::singleShot(holdAtMs, &loop, hold);
    QTimer::singleShot(durationMs + 300, &loop, &QEventLoop::quit);
    Start(durationMs);
    loop.exec();
    Join();
  }
  int Soundings() const { return static_cast<int>(soundingSent_.size()); }

  struct Ages {
    std::vector<double> ms;  // position age of each record of this feed with a position (middle of its range)
    std::vector<double> least, most;  // the range of each
    int withoutPosition = 0;  // records of this feed without a position (fix 0)
    int records = 0;          // records of this feed
    double P99() const { return Percentile(0.99); }
    double Max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
    double Min() const { return ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end()); }
    // Why these ages are not those of the quiet run give or take one
    // receiver interval; empty when they are. A record without a position
    // fails. A loaded machine may take a reader off its core for a while, so
    // one record in 50 may be off by a second interval, none by more.
    std::string NotAsQuiet(const Ages& quiet, double intervalMs) const {
      if (withoutPosition > 0) return std::to_string(withoutPosition) + " records without a position";
      const auto worst = [](std::vector<double> v, bool high, double share) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        if (!high) std::reverse(v.begin(), v.end());
        const std::size_t spare = static_cast<std::size_t>(share * static_cast<double>(v.size()));
        return v[v.size() - 1 - std::min(spare, v.size() - 1)];
      };
      std::ostringstream why;
      for (const double share : {0.02, 0.0}) {
        const double bound = share > 0 ? intervalMs : 2 * intervalMs;
        if (worst(least, true, share) > quiet.Max() + bound)
          why << "older than the quiet run's oldest (" << quiet.Max() << " ms) by more than " << bound
              << " ms: " << worst(least, true, share) << " ms; ";
        if (worst(most, false, share) < quiet.Min() - bound)
          why << "newer than the quiet run's newest (" << quiet.Min() << " ms) by more than " << bound
              << " ms: " << worst(most, false, share) << " ms; ";
      }
      return why.str();
    }
    double Percentile(double p) const {
      if (ms.empty()) return 0;
      std::vector<double> s = ms;
      std::sort(s.begin(), s.end());
      return s[std::min(s.size() - 1, static_cast<size_t>(std::ceil(p * static_cast<double>(s.size())) - 1))];
    }
  };
  // The records of this feed in a coordinates file's text.
  Ages PositionAges(const std::string& coordinates) const {
    Ages a;
    std::istringstream in(coordinates);
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> c;
      std::stringstream fields(line);
      for (std::string f; std::getline(fields, f, ',');) c.push_back(f);
      if (c.size() < 15 || c[9].empty() || c[0] == "Date") continue;
      const long j = std::lround((Number(c[9]) - 10) * 100) - first_;
      if (j < 0 || j >= static_cast<long>(soundingSent_.size())) continue;
      ++a.records;
      if (c[14] == "0" || c[1].empty()) {
        ++a.withoutPosition;
        continue;
      }
      const long i = std::lround(Number(c[1]) * 60 / 0.0001) - first_;
      if (i < 0 || i >= static_cast<long>(epochSent_.size())) {
        ++a.withoutPosition;  // a position of no epoch of this feed
        continue;
      }
      const Sent& sounding = soundingSent_[static_cast<size_t>(j)];
      const Sent& epoch = epochSent_[static_cast<size_t>(i)];
      a.least.push_back(sounding.before - epoch.after);
      a.most.push_back(sounding.after - epoch.before);
      a.ms.push_back((a.least.back() + a.most.back()) / 2);
    }
    return a;
  }

  static std::string Sentence(const std::string& body) {
    unsigned sum = 0;
    for (unsigned char c : body) sum ^= c;
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    return "$" + body + tail + "\r\n";
  }
  static std::string Epoch(int i) {
    const int tenths = 12 * 36000 + i;
    char body[128];
    std::snprintf(body, sizeof body, "GPGGA,%02d%02d%02d.%d0,00%02d.%04d,N,00900.0000,E,4,12,0.8,12.5,M,36.1,M,,",
                  tenths / 36000 % 24, tenths / 600 % 60, tenths / 10 % 60, tenths % 10, i / 10000, i % 10000);
    return Sentence(body);
  }
  static std::string Sounding(int j) {
    char body[64];
    std::snprintf(body, sizeof body, "SDDPT,%d.%02d,0.5", 10 + j / 100, j % 100);
    return Sentence(body);
  }

 private:
  // A number as the records write it, whatever the locale.
  static double Number(const std::string& text) {
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
  }
  PtyPair& receiver_;
  PtyPair& sounder_;
  int first_, receiverMs_, sounderMs_;
  struct Sent {
    double before, after;  // ms since the start
  };
  std::vector<Sent> epochSent_, soundingSent_;
  std::thread thread_;
};
