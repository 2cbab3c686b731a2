#pragma once
// What a caster's correction stream is, found from its first bytes: RTCM 3,
// which the receiver's port gets as whole frames whose CRC holds, or another
// format (RTCM 2, CMR, CMR+, a receiver's own), which it gets as it comes.
#include <cstddef>
#include <string>

namespace ntrip {

class StreamFormat {
 public:
  enum Kind { Undecided, Rtcm3, Other };

  // A stream with this many bytes and not one whole RTCM 3 frame is no RTCM 3
  // stream: three of the longest frames, so one that begins inside a frame,
  // or with a false preamble, still shows a whole one well before. RTCM 2 and
  // CMR show themselves sooner (below; two CMR packets one behind the other).
  static constexpr std::size_t kDecideBytes = 3 * 1029;
  // A run this long of bytes 0x40 to 0x7F is RTCM 2's six-of-eight coding:
  // RTCM 3 frames and NMEA text never give one.
  static constexpr std::size_t kRtcm2Run = 240;

  // tableFormat: the mount point's format in the caster's source table (its
  // fourth field, "RTCM 3.2", "RTCM 2.3", "CMR+"), empty when not known.
  // A format that is not RTCM 3 is taken at once; RTCM 3 or an unnamed
  // format is found from the bytes.
  explicit StreamFormat(const std::string& tableFormat = {});

  // Takes the next bytes of the stream while it is undecided (they are held:
  // Held()); the kind afterwards.
  Kind Feed(const char* data, std::size_t length);
  // The stream ended undecided: its held bytes are another format when they
  // show it, or hold no byte that may open an RTCM 3 frame; otherwise
  // (a piece of an RTCM 3 frame) it stays undecided and they are dropped.
  Kind End();
  Kind Decided() const { return kind_; }
  // The bytes fed before the decision, oldest first.
  const std::string& Held() const { return held_; }
  void ClearHeld() { held_.clear(); }
  // "RTCM 3", "RTCM 2", "CMR", the source table's name, or "unknown format".
  const std::string& Name() const { return name_; }

  // The format a source table names, read by the first letters of its
  // field, without the locale: Rtcm3 for "RTCM 3.x", Other for a format
  // that is not RTCM 3, Undecided for none or "RTCM" alone.
  static Kind OfTableFormat(const std::string& tableFormat);

 private:
  void DecideOther();
  Kind kind_ = Undecided;
  std::string name_;
  std::string held_;
  std::size_t scanned_ = 0;  // held bytes already searched for a frame's start
  std::size_t run_ = 0;      // the current run of six-of-eight bytes
};

}  // namespace ntrip
