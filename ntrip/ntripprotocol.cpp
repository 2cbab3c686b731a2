/*
 * Builds the text a client sends to an NTRIP caster and reads what comes back, with no I/O of its
 * own: requests with optional Basic authorization, GGA sentences with their checksum, source-table
 * records, and the status and header of an answer. CheckResponse is meant to be called again on
 * the growing header text until it leaves Incomplete; its rest and chunked outputs then tell the
 * caller where the payload begins and whether ChunkDecoder must strip chunk framing from it.
 * FoundSince and AppendTail serve callers that read in pieces: one finds a marker that may
 * straddle two reads, the other keeps a bounded tail of received bytes.
 */
#include "ntrip/ntripprotocol.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/textlines.h"

namespace ntrip {

std::string Base64Encode(const std::string& text) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Every three input bytes become four characters, and a last one or two bytes become a padded
  // group of four, so (n + 2) / 3 * 4 is the exact length: 5 bytes give 8 characters.
  out.reserve((text.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= text.size(); i += 3) {
    // Three bytes are packed into 24 bits, first byte highest, then read back as four 6-bit
    // indexes from the top.
    unsigned v = (unsigned char)text[i] << 16 | (unsigned char)text[i + 1] << 8 | (unsigned char)text[i + 2];
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
    out += alphabet[v & 63];
  }
  // One byte left yields two characters and "==", two bytes left yield three characters and "=";
  // the missing low bits are taken as zero.
  const std::size_t left = text.size() - i;
  if (left == 1) {
    unsigned v = (unsigned char)text[i] << 16;
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += "==";
  } else if (left == 2) {
    unsigned v = (unsigned char)text[i] << 16 | (unsigned char)text[i + 1] << 8;
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::string NMEAChecksum(const std::string& text) {
  unsigned char x = 0;
  // The caller passes the sentence body only, without '$' and '*', as BuildGGA does.
  for (char c : text) x ^= (unsigned char)c;
  char buf[3];
  // Two upper-case digits with a leading zero, so a sum of 10 prints "0A"; the three-byte buffer
  // holds both digits and the terminator.
  std::snprintf(buf, sizeof buf, "%02X", x);
  return buf;
}

// Degrees and minutes with four decimals of minutes. The minutes are rounded
// to what is printed first, so 59.99999 becomes the next whole degree rather
// than "60.0000".
static std::string DegreesMinutes(double value, const char* format) {
  // The sign is dropped here and callers add N/S or E/W from it. For -33.5, d is 33 and m is
  // 30.0000, which the latitude format prints as "3330.0000".
  const double a = std::fabs(value);
  double d = std::floor(a);
  // Rounds to the 1/10000 minute that the format prints: 12.9999999 gives 599999.94, rounded to
  // 600000, so m is 60.0 and the next step makes it 13 degrees 0 minutes.
  double m = std::round((a - d) * 60.0 * 10000.0) / 10000.0;
  if (m >= 60.0) {
    d += 1;
    m -= 60.0;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, format, d, m);
  return buf;
}

// Zero padding sets the widths: 5.25 prints as "0515.0000" for latitude and "00515.0000" for
// longitude; a value with more degree digits is printed in full.
std::string GGALatitude(double latitude) { return DegreesMinutes(latitude, "%02.0f%07.4f"); }
std::string GGALongitude(double longitude) { return DegreesMinutes(longitude, "%03.0f%07.4f"); }

std::string BuildGGA(int utcHour, int utcMinute, int utcSecond, double latitude, double longitude,
                     double altitude, bool altitudeKnown) {
  char buf[96];
  // The body starts without '$' so that the checksum covers exactly the text between '$' and '*'.
  // The time fields are printed as given, two digits each, with no range check.
  std::snprintf(buf, sizeof buf, "GPGGA,%02d%02d%02d,", utcHour, utcMinute, utcSecond);
  std::string body = buf;
  body += GGALatitude(latitude) + (latitude >= 0 ? ",N," : ",S,");
  body += GGALongitude(longitude) + (longitude >= 0 ? ",E," : ",W,");
  // Only the altitude field depends on altitudeKnown; an unknown altitude leaves it empty between
  // its commas, while the other fields are fixed text.
  if (altitudeKnown) std::snprintf(buf, sizeof buf, "1,10,1.0,%.1f,M,0.0,M,,", altitude);
  else std::snprintf(buf, sizeof buf, "1,10,1.0,,M,0.0,M,,");
  body += buf;
  // The sentence ends at the checksum; no CR LF is added here.
  return "$" + body + "*" + NMEAChecksum(body);
}

std::string BuildRequest(int requestMode, const std::string& host, const std::string& mountPoint,
                         const std::string& username, const std::string& password) {
  std::string auth;
  // Authorization is sent only when a user name is given; an empty password still encodes "user:".
  if (!username.empty()) auth = "Authorization: Basic " + Base64Encode(username + ":" + password) + "\r\n";
  const std::string agent = std::string("User-Agent: ") + kUserAgent + "\r\n";
  // Mode 0 sends an HTTP/1.0 request with no Host line; mode 1 adds Host and Ntrip-Version. Each
  // header line ends in CR LF and one more CR LF ends the request.
  if (requestMode == 0) return "GET /" + mountPoint + " HTTP/1.0\r\n" + agent + auth + "\r\n";
  if (requestMode == 1)
    return "GET /" + mountPoint + " HTTP/1.1\r\n" + "Host: " + host + "\r\n" + "Ntrip-Version: Ntrip/2.0\r\n" +
           agent + auth + "\r\n";
  // Any other mode gives an empty request, which the caller can test for.
  return {};
}

std::vector<std::string> SplitFields(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    // Each separator closes a field, so "a;;b" gives three fields, a trailing separator gives a
    // last empty field, and an empty line gives one empty field.
    const std::size_t end = line.find(separator, start);
    if (end == std::string::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, end - start));
    start = end + 1;
  }
}

SourceTable ParseSourceTable(const std::string& text) {
  SourceTable table;
  for (const std::string& line : textlines::Split(text)) {
    // Only lines starting with "STR;" are read; every other line is passed over.
    if (line.compare(0, 4, "STR;") != 0) continue;
    const std::string rest = line.substr(4);
    const std::size_t semi = rest.find(';');
    // A record without a ';' after its mount point is skipped whole, so each accepted record adds
    // exactly one entry to each of the three lists and they stay parallel.
    if (semi == std::string::npos) continue;
    table.mountPoints.push_back(rest.substr(0, semi));
    // The split keeps "STR" as field 0, so the format is field 3 and the NMEA flag field 11; a
    // record too short for either gets "0" or an empty format.
    const std::vector<std::string> fields = SplitFields(line, ';');
    table.nmea.push_back(fields.size() >= 12 && fields[11] == "1" ? "1" : "0");
    table.formats.push_back(fields.size() >= 4 ? fields[3] : std::string());
  }
  return table;
}

namespace {

// Header lines "Name: value" CR LF, or the first part of one, in text[from, to):
// printable ASCII and TABs, each line opening with a name and a colon. RTCM
// data, which begins with the byte 0xD3, never is.
bool HeaderLines(const std::string& text, std::size_t from, std::size_t to) {
  bool named = false;  // the line so far opened with a name and a colon
  std::size_t lineStart = from;
  // Scans byte by byte, starting afresh after each CR or LF: a line with text must reach its colon
  // before any space, TAB or line end, and any control or non-ASCII byte fails at once.
  for (std::size_t i = from; i < to; ++i) {
    const unsigned char c = (unsigned char)text[i];
    if (c == '\r' || c == '\n') {
      if (i > lineStart && !named) return false;
      lineStart = i + 1;
      named = false;
    } else if (c != '\t' && (c < 0x20 || c > 0x7e)) {
      return false;
    } else if (!named && c == ':') {
      if (i == lineStart) return false;
      named = true;
    } else if (!named && (c == ' ' || c == '\t')) {
      return false;
    }
  }
  // The range passes when it ends at a line end or inside a line whose colon has already come:
  // "Server: x\r\n" and "Server: x" pass, "Server: x\r\nDa" does not, and an empty range does.
  return named || lineStart == to;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

// The value of a header line "Name: value" among the lines between the status
// line and the blank line at `end`; the name is compared without case.
bool HeaderValue(const std::string& header, std::size_t end, const std::string& name, std::string& value) {
  // Starts at the status line's CR LF, so the status line is never taken for a header; each pass
  // moves to the line after the next CR LF until the blank line at end is reached.
  std::size_t start = header.find("\r\n");
  while (start != std::string::npos && start < end) {
    start += 2;
    const std::size_t stop = header.find("\r\n", start);
    const std::string line = header.substr(start, (stop == std::string::npos ? end : stop) - start);
    const std::size_t colon = line.find(':');
    // Only the line's name is lowered, so name must be passed in lower case; the value is lowered
    // and trimmed of spaces and TABs, so "Transfer-Encoding:  Chunked " gives "chunked".
    if (colon != std::string::npos && Lower(line.substr(0, colon)) == name) {
      value = Lower(line.substr(colon + 1));
      value.erase(0, value.find_first_not_of(" \t"));
      value.erase(value.find_last_not_of(" \t") + 1);
      return true;
    }
    start = stop;
  }
  return false;
}

}  // namespace

ResponseCheck CheckResponse(const std::string& header, const std::string& mountPoint) {
  ResponseCheck r;
  const auto has = [&](const char* s) { return header.find(s) != std::string::npos; };
  // Zero-based index of the first byte of the blank line's CR LF CR LF.
  std::size_t e = header.find("\r\n\r\n");
  const bool icy = has("ICY 200 OK");
  std::size_t icyLineEnd = std::string::npos;  // index just behind "ICY 200 OK\r\n"
  const std::size_t k = header.find("ICY 200 OK\r\n");
  // 12 is the length of "ICY 200 OK\r\n", so icyLineEnd is where the line after the status line
  // starts.
  if (k != std::string::npos) icyLineEnd = k + 12;
  // An ICY answer may carry header lines and a blank line, or begin its data
  // right behind the status line.
  std::size_t icyData = std::string::npos;  // where an ICY answer's data begins
  if (icy && icyLineEnd != std::string::npos) {
    // A blank line belongs to the ICY answer only if it starts no earlier than the status line's
    // own CR LF. For "ICY 200 OK\r\n\r\n", k is 0, icyLineEnd 12 and e 10, so e + 2 = 12
    // qualifies, the header range [12, 12) is empty and the data begins at 14.
    const bool blank = e != std::string::npos && e + 2 >= icyLineEnd;
    if (blank && HeaderLines(header, icyLineEnd, std::max(icyLineEnd, e))) {
      icyData = e + 4;
    } else if (!blank && icyLineEnd < header.size() && HeaderLines(header, icyLineEnd, header.size())) {
      return r;  // header lines still arriving
    } else {
      // Otherwise the data starts right after the status line, also when nothing has followed it
      // yet; e is moved to the CR ending the ICY line so the checks below see a complete header.
      icyData = icyLineEnd;
      e = k + 10;  // the CR ending the ICY line
    }
  }
  // A non-ICY answer stays Incomplete until its blank line has arrived.
  if (e == std::string::npos) return r;

  // The status texts are searched anywhere in the header text, and "200 OK" also matches the ICY
  // status. With an empty mount point any accepted answer is taken as a source table.
  const bool accepted = has("200 OK") || has("ICY 200 OK") || has("SOURCETABLE 200");
  const bool sourceTable = has("SOURCETABLE") || (accepted && mountPoint.empty());
  if (!accepted && !sourceTable) {
    r.kind = ResponseCheck::Refused;
    // The first code found decides, checked in the order 401, 404, 403; for any other refusal the
    // first line becomes serverLine when its CR LF has arrived.
    if (has("401")) r.refusal = "401 - Invalid username or password";
    else if (has("404")) r.refusal = "404 - Mount point not found: " + mountPoint;
    else if (has("403")) r.refusal = "403 - Access forbidden";
    else {
      const std::size_t crlf = header.find("\r\n");
      if (crlf != std::string::npos) r.serverLine = header.substr(0, crlf);
      r.refusal = "Unknown server response";
    }
    return r;
  }
  std::string coding;
  // ICY answers are never taken as chunked. A chunked coding sets the flag for data and source
  // tables alike; any other coding refuses the answer, with its lowered value reported next to the
  // status line.
  if (!icy && HeaderValue(header, e, "transfer-encoding", coding)) {
    if (coding != "chunked") {  // a coding whose framing is not taken off
      r.kind = ResponseCheck::Refused;
      r.serverLine = header.substr(0, header.find("\r\n")) + ", Transfer-Encoding: " + coding;
      r.refusal = "Unknown server response";
      return r;
    }
    r.chunked = true;
  }
  if (sourceTable) {
    r.kind = ResponseCheck::SourceTable;
    // The table text behind the blank line, empty when nothing has followed it yet.
    r.rest = e + 4 <= header.size() ? header.substr(e + 4) : std::string();
    return r;
  }
  // The data begins behind the blank line, or right behind the ICY status
  // line when what follows that line is no header text.
  const std::size_t dataStart = icyData != std::string::npos ? icyData : e + 4;
  r.kind = ResponseCheck::Accepted;
  // Bytes already received behind the header become rest; with none, rest stays empty.
  if (dataStart < header.size()) r.rest = header.substr(dataStart);
  return r;
}

// Called when a size line ends: a size of 0 starts the trailer with a fresh line count, any other
// size starts the chunk's data.
void ChunkDecoder::SizeLineEnded() {
  if (remaining_ == 0) {
    state_ = Trailer;
    lineLength_ = 0;
  } else {
    state_ = Data;
  }
}

void ChunkDecoder::TrailerLineEnded() {
  // An empty trailer line ends the content; a non-empty one only resets the count for the next
  // line.
  if (lineLength_ == 0) state_ = Done;
  else {
    state_ = Trailer;
    lineLength_ = 0;
  }
}

bool ChunkDecoder::Feed(const char* data, std::size_t length, std::string& out) {
  // A size line or trailer line longer than this is no chunk framing.
  constexpr std::size_t kLineLimit = 4096;
  std::size_t i = 0;
  // The loop stops at Done or Failed, so bytes behind the final blank line are neither consumed
  // nor appended, and Feed still returns true after Done.
  while (i < length && state_ != Failed && state_ != Done) {
    const char c = data[i];
    switch (state_) {
      case Size: {
        int v = -1;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        // At most seven hex digits, so a size reaches 0xFFFFFFF; an eighth digit fails the
        // framing. "1a" accumulates 1, then 1 * 16 + 10 = 26.
        if (v >= 0 && digits_ < 7) {  // chunks of up to 256 MB
          remaining_ = remaining_ * 16 + std::size_t(v);
          ++digits_;
        } else if (digits_ > 0 && (c == ';' || c == ' ' || c == '\t')) {
          state_ = Extension;
          lineLength_ = 0;
        } else if (digits_ > 0 && c == '\r') {
          state_ = SizeLf;
        } else if (digits_ > 0 && c == '\n') {
          SizeLineEnded();
        } else {
          state_ = Failed;
        }
        ++i;
        break;
      }
      case Extension:
        if (c == '\r') state_ = SizeLf;
        else if (c == '\n') SizeLineEnded();
        else if (++lineLength_ > kLineLimit) state_ = Failed;
        ++i;
        break;
      case SizeLf:
        if (c == '\n') SizeLineEnded();
        else state_ = Failed;
        ++i;
        break;
      case Data: {
        // Copies as much of the chunk as this call holds in one step; a chunk cut across calls
        // resumes with what remaining_ still counts.
        const std::size_t take = std::min(remaining_, length - i);
        out.append(data + i, take);
        remaining_ -= take;
        i += take;
        if (remaining_ == 0) state_ = DataCr;
        break;
      }
      case DataCr:
        if (c == '\r') state_ = DataLf;
        else if (c == '\n') state_ = Size;
        else state_ = Failed;
        // Resets the digit count for the next size line; remaining_ is already 0 here, so the next
        // size accumulates from zero. A bare LF is accepted wherever CR LF is expected.
        digits_ = 0;
        ++i;
        break;
      case DataLf:
        state_ = c == '\n' ? Size : Failed;
        ++i;
        break;
      case Trailer:
        if (c == '\r') state_ = TrailerLf;
        else if (c == '\n') TrailerLineEnded();
        else if (++lineLength_ > kLineLimit) state_ = Failed;
        ++i;
        break;
      case TrailerLf:
        if (c == '\n') TrailerLineEnded();
        else state_ = Failed;
        ++i;
        break;
      case Done:
      case Failed:
        break;
    }
  }
  return state_ != Failed;
}

std::string SizeText(std::size_t bytes) {
  // Only exact multiples take a unit: 16384 gives "16 KB", 1536 gives "1536 bytes".
  if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KB";
  return std::to_string(bytes) + " bytes";
}

bool FoundSince(const std::string& text, std::size_t from, const std::string& needle) {
  // Starts needle.size() - 1 bytes before from, so a match that began in the earlier read and ends
  // at or after from is found: for a four-byte needle and from 10 the search starts at 7. A match
  // that ends before from is skipped.
  const std::size_t start = from >= needle.size() ? from - needle.size() + 1 : 0;
  return text.find(needle, start) != std::string::npos;
}

void AppendTail(std::string& buffer, const char* data, std::size_t length, std::size_t limit) {
  buffer.append(data, length);
  // Drops the oldest bytes so that at most limit remain.
  if (buffer.size() > limit) buffer.erase(0, buffer.size() - limit);
}

}  // namespace ntrip
