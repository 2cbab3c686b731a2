#include "ntrip/streamformat.h"

#include <cstdint>

#include "app/formats.h"
#include "app/settingsfile.h"
#include "ntrip/rtcm3.h"

namespace ntrip {

namespace {

bool SixOfEight(unsigned char c) { return c >= 0x40 && c <= 0x7F; }

// A CMR or CMR+ packet at b[p]: STX, status, type, length, the data, a
// checksum (status, type, length and data added modulo 256) and ETX; its
// length, 0 when there is none.
std::size_t CmrPacketAt(const uint8_t* b, std::size_t size, std::size_t p) {
  if (p + 6 > size || b[p] != 0x02) return 0;
  const std::size_t length = b[p + 3];
  const std::size_t total = length + 6;
  if (p + total > size || b[p + total - 1] != 0x03) return 0;
  unsigned sum = 0;
  for (std::size_t i = p + 1; i < p + 4 + length; ++i) sum += b[i];
  return (sum & 0xFF) == b[p + 4 + length] ? total : 0;
}

// Two CMR packets one behind the other, anywhere in the bytes.
bool HoldsCmr(const std::string& bytes) {
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  for (std::size_t p = 0; p < bytes.size(); ++p) {
    const std::size_t first = CmrPacketAt(b, bytes.size(), p);
    if (first > 0 && CmrPacketAt(b, bytes.size(), p + first) > 0) return true;
  }
  return false;
}

}  // namespace

StreamFormat::Kind StreamFormat::OfTableFormat(const std::string& tableFormat) {
  std::string f;
  for (char c : AsciiUpper(TrimBlanks(tableFormat)))
    if (c != ' ' && c != '-' && c != '_') f += c;
  if (f.empty()) return Undecided;
  if (f.rfind("RTCM", 0) != 0) return Other;  // CMR, CMR+, RAW, BINEX ...
  if (f.size() == 4) return Undecided;
  if (f[4] == '3') return Rtcm3;
  return f[4] >= '0' && f[4] <= '9' ? Other : Undecided;  // RTCM 2.3; "RTCM SC104" says nothing
}

StreamFormat::StreamFormat(const std::string& tableFormat) {
  if (OfTableFormat(tableFormat) == Other) {
    kind_ = Other;
    name_ = TrimBlanks(tableFormat);
  }
}

void StreamFormat::DecideOther() {
  kind_ = Other;
  if (run_ >= kRtcm2Run) name_ = "RTCM 2";
  else if (HoldsCmr(held_)) name_ = "CMR";
  else name_ = "unknown format";
}

StreamFormat::Kind StreamFormat::Feed(const char* data, std::size_t length) {
  if (kind_ != Undecided || length == 0) return kind_;
  held_.append(data, length);
  for (std::size_t i = held_.size() - length; i < held_.size(); ++i) {
    run_ = SixOfEight((unsigned char)held_[i]) ? run_ + 1 : 0;
    if (run_ >= kRtcm2Run) {
      DecideOther();
      return kind_;
    }
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(held_.data());
  while (scanned_ < held_.size()) {
    const rtcm3::Piece piece = rtcm3::NextPiece(bytes + scanned_, held_.size() - scanned_, true);
    if (piece.kind == rtcm3::Piece::Frame) {
      kind_ = Rtcm3;
      name_ = "RTCM 3";
      return kind_;
    }
    if (piece.kind == rtcm3::Piece::Incomplete) break;
    scanned_ += piece.length;
  }
  // CMR shows in two packets whose checksums hold; otherwise the bound decides.
  if (held_.size() >= kDecideBytes || HoldsCmr(held_)) DecideOther();
  return kind_;
}

StreamFormat::Kind StreamFormat::End() {
  if (kind_ != Undecided || held_.empty()) return kind_;
  // A handful of six-of-eight bytes is a piece of RTCM 2 (a message's
  // header alone is ten); anything else may be a cut RTCM 3 frame.
  // The run counted while feeding covers all the held bytes when they are all such.
  const bool sixOfEight = held_.size() >= 10 && run_ == held_.size();
  if (sixOfEight) run_ = kRtcm2Run;
  if (sixOfEight || HoldsCmr(held_)) DecideOther();
  return kind_;
}

}  // namespace ntrip
