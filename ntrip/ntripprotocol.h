#pragma once
// The NTRIP caster protocol without sockets or threads: the request, the
// authorization, the GGA report, the caster's answer and its source tables.
#include <cstddef>
#include <string>
#include <vector>

namespace ntrip {

inline constexpr const char* kUserAgent = "NTRIP QuarixNTRIPClient/1.0";
inline constexpr std::size_t kReceivedDataLimit = 8192;
// A caster's response header and source table beyond these sizes are no
// caster's (a header is a few hundred bytes; the largest public casters list
// some thousands of mount points, a few MB): the answer is refused as too large.
inline constexpr std::size_t kHeaderLimit = 16 * 1024;
inline constexpr std::size_t kSourceTableLimit = 32 * 1024 * 1024;
// "16 KB", "32 MB": a bound as the surveyor is told it.
std::string SizeText(std::size_t bytes);

// Base64 of the bytes (standard alphabet, '=' padding, no line breaks).
std::string Base64Encode(const std::string& text);

// Exclusive-or of all bytes as two upper-case hexadecimal digits.
std::string NMEAChecksum(const std::string& text);

// "hhmmss,ddmm.mmmm,N,dddmm.mmmm,E," fields of a position; exposed for the report.
std::string GGALatitude(double latitude);   // "ddmm.mmmm" (at least two degree digits)
std::string GGALongitude(double longitude); // "dddmm.mmmm" (at least three degree digits)

// The whole GGA sentence "$GPGGA,...*CS" (without CR LF) for the UTC time of
// day; the altitude field is left empty when no altitude is known.
std::string BuildGGA(int utcHour, int utcMinute, int utcSecond, double latitude, double longitude,
                     double altitude, bool altitudeKnown = true);

// The request of a request mode: 0 NTRIP 1.0, 1 NTRIP 2.0, any other value none (empty).
std::string BuildRequest(int requestMode, const std::string& host, const std::string& mountPoint,
                         const std::string& username, const std::string& password);

// The fields of a line split at every separator (empty fields count).
std::vector<std::string> SplitFields(const std::string& line, char separator);

// Mount points of a source table and, parallel to them, "1" when the mount
// point wants NMEA from the rover, otherwise "0", and the format of its
// stream ("RTCM 3.2", "CMR+"; empty when the record has none).
struct SourceTable {
  std::vector<std::string> mountPoints;
  std::vector<std::string> nmea;
  std::vector<std::string> formats;
};
SourceTable ParseSourceTable(const std::string& text);

// What the header text received so far says.
struct ResponseCheck {
  enum Kind { Incomplete, Refused, SourceTable, Accepted } kind = Incomplete;
  std::string refusal;    // status text of a refusal
  std::string serverLine; // first line of an unknown refusal (empty when it has no CR LF)
  std::string rest;       // source-table text, or correction bytes that followed the header
  bool chunked = false;   // sent with "Transfer-Encoding: chunked": the data or table comes in chunks
};
// An empty mount point asks for the source table: any accepted answer is one.
ResponseCheck CheckResponse(const std::string& header, const std::string& mountPoint);

// The content of an HTTP/1.1 answer sent with "Transfer-Encoding: chunked".
// Each chunk is a line of its size in hexadecimal (extensions after ';' are
// passed over), that many bytes and a line end; a size of 0 ends the content
// and is followed by trailer lines and a blank line:
//   1a;name=x CR LF  <26 bytes> CR LF  ...  0 CR LF  CR LF
// The answer may be fed cut anywhere; only the chunks' bytes come out.
class ChunkDecoder {
 public:
  // Appends the content of the bytes to out; false once the framing is broken
  // (nothing more comes out after that).
  bool Feed(const char* data, std::size_t length, std::string& out);
  bool Broken() const { return state_ == Failed; }
  // The last chunk and the trailer have arrived.
  bool Ended() const { return state_ == Done; }

 private:
  enum State { Size, Extension, SizeLf, Data, DataCr, DataLf, Trailer, TrailerLf, Done, Failed };
  void SizeLineEnded();
  void TrailerLineEnded();
  State state_ = Size;
  std::size_t remaining_ = 0;  // bytes of the current chunk still to come
  int digits_ = 0;             // digits of the size line so far
  std::size_t lineLength_ = 0; // bytes of the extension or trailer line so far
};

// Whether needle occurs in text from position from on, or straddles from
// (it may have arrived split over two reads).
bool FoundSince(const std::string& text, std::size_t from, const std::string& needle);

// Appends a block to the tail buffer and keeps only its newest limit bytes.
void AppendTail(std::string& buffer, const char* data, std::size_t length,
                std::size_t limit = kReceivedDataLimit);

}  // namespace ntrip
