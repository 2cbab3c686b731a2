/*
 * Checks the NTRIP protocol helpers without any socket. It covers Base64 and request building, GGA
 * sentences and their checksum, source-table parsing, sorting a table entry's stream format,
 * checking a caster's response header, chunked decoding and the bounded tail buffer. Each test
 * compares exact output strings, so the expected texts are the wire format the client sends or
 * accepts. CheckResponse leaves any chunk framing in its rest bytes, which a ChunkDecoder then
 * strips.
 */
#include "ntrip/ntripprotocol.h"
#include "ntrip/streamformat.h"

#include <gtest/gtest.h>

using namespace ntrip;

TEST(NtripProtocol, Base64MatchesTheStandardVectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},
      {"foo", "Zm9v"},    {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"}, {"\xff\xfe", "//4="}};
  // The last case, two bytes above 0x7F, also checks that high bytes are encoded as unsigned
  // values.
  for (const auto& [in, out] : cases) EXPECT_EQ(Base64Encode(in), out) << in;
}

TEST(NtripProtocol, RequestsOfEachMode) {
  // Mode 0 is a bare HTTP/1.0 request with no Host header and, with no user name, no Authorization
  // line.
  EXPECT_EQ(BuildRequest(0, "caster.example", "MP1", "", ""),
            "GET /MP1 HTTP/1.0\r\nUser-Agent: NTRIP QuarixNTRIPClient/1.0\r\n\r\n");
  // A user name with an empty password still sends "user:".
  EXPECT_EQ(BuildRequest(0, "h", "MP1", "user", ""),
            "GET /MP1 HTTP/1.0\r\nUser-Agent: NTRIP QuarixNTRIPClient/1.0\r\n"
            "Authorization: Basic dXNlcjo=\r\n\r\n");
  // Mode 1 adds HTTP/1.1, Host and Ntrip-Version. "a:b" encodes to "YTpi".
  EXPECT_EQ(BuildRequest(1, "caster.example", "MP1", "a", "b"),
            "GET /MP1 HTTP/1.1\r\nHost: caster.example\r\nNtrip-Version: Ntrip/2.0\r\n"
            "User-Agent: NTRIP QuarixNTRIPClient/1.0\r\nAuthorization: Basic YTpi\r\n\r\n");
  // A mode other than 0 or 1 gives an empty request instead of a guessed one.
  EXPECT_EQ(BuildRequest(2, "h", "MP1", "a", "b"), "");
}

TEST(NtripProtocol, GGASentenceFields) {
  struct Case { double lat, lon, alt; const char* fields; bool altitudeKnown = true; };
  const Case cases[] = {
      {-33.5, -0.25, 12.34, "3330.0000,S,00015.0000,W,1,10,1.0,12.3,M,0.0,M,,"},
      {0, 0, 0, "0000.0000,N,00000.0000,E,1,10,1.0,0.0,M,0.0,M,,"},
      {41.5, 29.0125, -3.05, "4130.0000,N,02900.7500,E,1,10,1.0,-3.0,M,0.0,M,,"},
      // Minutes that round up to 60 carry into the degrees.
      {47.99999999, 11.99999999, 0, "4800.0000,N,01200.0000,E,1,10,1.0,0.0,M,0.0,M,,"},
      {-0.999999999, -179.999999999, 0, "0100.0000,S,18000.0000,W,1,10,1.0,0.0,M,0.0,M,,"},
      // A typed position without an altitude: the field stays empty.
      {41.5, 29.0125, 99, "4130.0000,N,02900.7500,E,1,10,1.0,,M,0.0,M,,", false},
  };
  for (const Case& c : cases) {
    // The hour, minute and second 7, 5, 9 appear as "070509". The expected sentence is rebuilt
    // around NMEAChecksum, so each case checks only the fields.
    const std::string gga = BuildGGA(7, 5, 9, c.lat, c.lon, c.alt, c.altitudeKnown);
    const std::string body = "GPGGA,070509," + std::string(c.fields);
    EXPECT_EQ(gga, "$" + body + "*" + NMEAChecksum(body));
  }
  EXPECT_EQ(NMEAChecksum("GPGGA,"), "7A");
  // An empty body still gives two hex digits.
  EXPECT_EQ(NMEAChecksum(""), "00");
}

TEST(NtripProtocol, SourceTableMountPointsAndNmeaFlags) {
  // Line ends are mixed (CRLF, LF, lone CR). Only lines starting with uppercase "STR;" that have a
  // mount point are taken, so "STR;" alone, "NET;" and "str;" are skipped.
  const std::string table =
      "CAS;caster;2101;x;y;0;DEU;50;8;0.0.0.0;0;http://x\r\n"
      "STR;MP19;Frankfurt;RTCM 3.2;1004(1);2;GPS+GLO;EUREF;DEU;50.09;8.66;1;0;sNTRIP;none;B;N;5400;\n"
      "STR;\r"
      "STR;Short;x\r\n"
      "NET;EUREF;BKG;B;N;http://x;;;\r\n"
      "str;lower;case;\r\n"
      "ENDSOURCETABLE\r\n";
  const SourceTable t = ParseSourceTable(table);
  EXPECT_EQ(t.mountPoints, (std::vector<std::string>{"MP19", "Short"}));
  // The NMEA flag is field 11 of an STR line. "Short" lacks it and gets "0", while its missing
  // format field stays empty.
  EXPECT_EQ(t.nmea, (std::vector<std::string>{"1", "0"}));
  EXPECT_EQ(t.formats, (std::vector<std::string>{"RTCM 3.2", ""}));
}

// The format a source table names decides a stream at once only when it is
// not RTCM 3; RTCM 3 and unnamed formats are found from the bytes.
TEST(NtripProtocol, FormatOfASourceTableEntry) {
  using K = ntrip::StreamFormat;
  const std::pair<const char*, K::Kind> cases[] = {
      {"RTCM 3.2", K::Rtcm3}, {"rtcm3", K::Rtcm3},   {"RTCM 3", K::Rtcm3},   {"RTCM 2.3", K::Other},
      {"RTCM2", K::Other},    {"CMR+", K::Other},    {"cmr", K::Other},      {"RAW", K::Other},
      {"", K::Undecided},     {" RTCM ", K::Undecided}, {"RTCM SC104", K::Undecided}};
  // Matching ignores case and requires a version digit: "RTCM SC104" and " RTCM " stay Undecided.
  for (const auto& [format, kind] : cases) EXPECT_EQ(K::OfTableFormat(format), kind) << format;
}

TEST(NtripProtocol, ResponseCheck) {
  struct Case {
    const char* header;
    ResponseCheck::Kind kind;
    const char* refusal;
    const char* serverLine;
    const char* rest;
  };
  using K = ResponseCheck;
  const Case cases[] = {
      {"ICY 200 OK", K::Incomplete, "", "", ""},
      {"ICY 200 OK\r\n\xd3\x00", K::Accepted, "", "", "\xd3"},
      {"ICY 200 OK\r\n\r\nAB", K::Accepted, "", "", "AB"},
      {"ICY 200 OK\r\nServer: x\r\n", K::Incomplete, "", "", ""},
      {"ICY 200 OK\r\nServer: x\r\nIcy-Name: y\r\n\r\nAB", K::Accepted, "", "", "AB"},
      {"ICY 200 OK\r\ndata", K::Accepted, "", "", "data"},
      {"ICY 200 OK\r\n\xd3\x01\r\n\r\nAB", K::Accepted, "", "", "\xd3\x01\r\n\r\nAB"},
      {"HTTP/1.1 200 OK\r\ntransfer-encoding:  Chunked \r\n\r\n1\r\n", K::Accepted, "", "", "1\r\n"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", K::Refused, "Unknown server response",
       "HTTP/1.1 200 OK, Transfer-Encoding: gzip, chunked", ""},
      {"HTTP/1.1 200 OK\r\nNtrip-Version: Ntrip/2.0\r\n\r\nXY", K::Accepted, "", "", "XY"},
      {"HTTP/1.1 200 OK\r\nServer: x\r\n", K::Incomplete, "", "", ""},
      {"SOURCETABLE 200 OK\r\nServer: x\r\n\r\nSTR;A;", K::SourceTable, "", "", "STR;A;"},
      {"HTTP/1.0 401 Unauthorized\r\n\r\n", K::Refused, "401 - Invalid username or password", "", ""},
      {"HTTP/1.0 404 Not Found\r\n\r\n", K::Refused, "404 - Mount point not found: MP", "", ""},
      {"HTTP/1.0 403 Forbidden\r\n\r\n", K::Refused, "403 - Access forbidden", "", ""},
      {"HTTP/1.1 500 Internal Server Error\r\n\r\n", K::Refused, "Unknown server response",
       "HTTP/1.1 500 Internal Server Error", ""},
  };
  for (const Case& c : cases) {
    const std::string header = c.header;
    const ResponseCheck r = CheckResponse(header, "MP");
    EXPECT_EQ(r.kind, c.kind) << header;
    EXPECT_EQ(r.refusal, c.refusal) << header;
    EXPECT_EQ(r.serverLine, c.serverLine) << header;
    EXPECT_EQ(r.rest, c.rest) << header;
    // Only headers spelling "Chunked" expect chunked. The refused "gzip, chunked" case is
    // lowercase, so it expects false.
    EXPECT_EQ(r.chunked, header.find("Chunked") != std::string::npos) << header;
  }
  // Asked for the source table (no mount point), an NTRIP 2.0 caster's plain
  // acceptance is the table, its chunks to be taken off like a stream's.
  const ResponseCheck table = CheckResponse(
      "HTTP/1.1 200 OK\r\nContent-Type: gnss/sourcetable\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nSTR;A", "");
  EXPECT_EQ(table.kind, ResponseCheck::SourceTable);
  EXPECT_TRUE(table.chunked);
  EXPECT_EQ(table.rest, "5\r\nSTR;A");
}

// An answer in chunks cut into two pieces at every byte position, and fed a
// byte at a time: the content comes out whole and nothing of the framing.
TEST(NtripProtocol, ChunkDecoderAtEveryCut) {
  // The explicit length keeps the "\x00" byte. The embedded "\r\n0\r\n" checks that data inside a
  // chunk is never read as framing.
  const std::string content = std::string("\xd3\x00\x02\r\n0\r\n", 9) + "payload 0123456789";
  // The chunk sizes are 4, a (10) with an extension, and D (13), which together make the 27
  // content bytes. A trailer line follows the final zero chunk.
  const std::string framed = "4\r\n" + content.substr(0, 4) + "\r\n" + "a;ext=\"v\"\r\n" + content.substr(4, 10) +
                             "\r\n" + "D\r\n" + content.substr(14) + "\r\n" + "0\r\nX-Trailer: 1\r\n\r\n";
  // The cut runs from 0 to the full size, so empty first and last feeds are covered too.
  for (std::size_t cut = 0; cut <= framed.size(); ++cut) {
    ChunkDecoder d;
    std::string out;
    EXPECT_TRUE(d.Feed(framed.data(), cut, out)) << cut;
    EXPECT_TRUE(d.Feed(framed.data() + cut, framed.size() - cut, out)) << cut;
    EXPECT_TRUE(d.Ended()) << cut;
    EXPECT_EQ(out, content) << cut;
  }
  ChunkDecoder d;
  std::string out;
  for (char c : framed) ASSERT_TRUE(d.Feed(&c, 1, out));
  EXPECT_EQ(out, content);
  // Broken framing: no size, a size line too long, no line end after a chunk.
  for (const std::string bad : {"x\r\n", "123456789\r\n", "2\r\nABC\r\n"}) {
    ChunkDecoder b;
    std::string o;
    EXPECT_FALSE(b.Feed(bad.data(), bad.size(), o)) << bad;
    EXPECT_TRUE(b.Broken());
  }
}

TEST(NtripProtocol, TailBufferKeepsTheNewest8192BytesWithZeros) {
  std::string stream;
  // Every seventh byte is zero, so a tail that stopped at a NUL would fail the comparison.
  for (int i = 0; i < 10000; ++i) stream += char(i % 7 == 0 ? 0 : 'a' + i % 26);
  std::string tail;
  AppendTail(tail, stream.data(), 4095);
  AppendTail(tail, stream.data() + 4095, 4095);
  // 4095 + 4095 = 8190 bytes stay under 8192, so all are kept.
  EXPECT_EQ(tail, stream.substr(0, 8190));
  AppendTail(tail, stream.data() + 8190, 1810);
  // Adding 1810 bytes makes 10000, so the first 1808 bytes are dropped.
  EXPECT_EQ(tail, stream.substr(10000 - 8192));
}
