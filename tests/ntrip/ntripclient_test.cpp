#include "ntrip/QuarixNTRIPClient.h"
#include "tests/support/tempenv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTimer>
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <memory>
#include <fstream>
#include <iterator>
#include <thread>

#include "ntrip/ntripprotocol.h"
#include "ntrip/rtcm3.h"
#include "platform/clock.h"
#include "tests/ntrip/fakecaster.h"
#include "tests/support/fix.h"
#include "tests/ntrip/hanginglookup.h"
#include "tests/ntrip/str2str.h"

namespace {

// A client wired to record everything it reports.
struct Recorder {
  std::vector<std::pair<int, std::string>> statuses;
  std::vector<std::string> logs;
  std::string data;
  std::vector<std::vector<std::string>> tables;
  TQuarixNTRIPClient client;  // last: its destructor still reports
  explicit Recorder(int port, const std::string& mount = "MP") {
    client.CasterHost = "127.0.0.1";
    client.CasterPort = port;
    client.MountPoint = mount;
    client.OnStatus = [this](TQuarixNTRIPClient*, int code, const std::string& m) { statuses.emplace_back(code, m); };
    client.OnLog = [this](TQuarixNTRIPClient*, const std::string& m) { logs.push_back(m); };
    client.OnData = [this](TQuarixNTRIPClient*, const uint8_t* d, int n) { data.append((const char*)d, n); };
    client.OnSourceTable = [this](TQuarixNTRIPClient*, const std::vector<std::string>* l) { tables.push_back(*l); };
  }
  int Count(int code) const {
    int n = 0;
    for (const auto& s : statuses) n += s.first == code;
    return n;
  }
  bool Logged(const std::string& line) const { return std::find(logs.begin(), logs.end(), line) != logs.end(); }
};

// A pseudo terminal standing in for the receiver's serial port.
struct Pty {
  int master = -1;
  platform::SerialHandle port;
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(master);
    ::unlockpt(master);
    port = platform::SerialPort::Open(::ptsname(master), platform::SerialLineSettings{});
  }
  ~Pty() {
    if (port) port->Close();
    ::close(master);
  }
  std::string ReadAvailable(std::size_t want) {
    std::string out;
    while (out.size() < want) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) break;
      char buf[4096];
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, std::size_t(n));
    }
    return out;
  }
  // Appends what arrives within waitMs; false when nothing did.
  bool ReadInto(std::string& got, int waitMs) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0) return false;
    char buf[65536];
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n > 0) got.append(buf, std::size_t(n));
    return n > 0;
  }
};

// The whole RTCM 3 frames of a stream, in order: all the receiver's port may get of it.
std::string WholeFrames(const std::string& stream) {
  std::string frames;
  const auto* bytes = reinterpret_cast<const uint8_t*>(stream.data());
  for (std::size_t p = 0; p < stream.size();) {
    const rtcm3::Piece piece = rtcm3::NextPiece(bytes + p, stream.size() - p, false);
    if (piece.kind == rtcm3::Piece::Frame) frames.append(stream, p, piece.length);
    p += piece.length;
  }
  return frames;
}

const QRegularExpression kGGA(R"(^\$GPGGA,\d{6},4130\.0000,S,02900\.7500,E,1,10,1\.0,12\.3,M,0\.0,M,,\*[0-9A-F]{2}\r\n)");

}  // namespace

TEST(NtripClient, InitialStateAndLocalOperations) {
  std::vector<std::string> logs;
  TQuarixNTRIPClient c;
  EXPECT_EQ(c.CasterPort, 2101);
  EXPECT_EQ(c.ReconnectTimer->interval(), 5000);
  EXPECT_FALSE(c.ReconnectTimer->isActive());
  EXPECT_EQ(c.ReconnectDelayMs, 5000);
  EXPECT_EQ(c.MaxReconnectDelayMs, 60000);
  EXPECT_EQ(c.GGAInterval, 10);
  EXPECT_TRUE(c.AutoReconnect);
  EXPECT_TRUE(c.ForwardToSerial);

  c.OnLog = [&](TQuarixNTRIPClient*, const std::string& m) { logs.push_back(m); };
  c.Connect();  // no host
  EXPECT_EQ(logs, std::vector<std::string>{"Error: Caster address is empty"});
  EXPECT_EQ(c.Worker, nullptr);

  c.Status = 3;
  c.Connected = true;
  c.Disconnect();  // without a worker
  EXPECT_FALSE(c.AutoReconnect);
  EXPECT_FALSE(c.Connected);
  EXPECT_EQ(c.Status, 0);
  EXPECT_EQ(logs.back(), "Disconnected");

  EXPECT_FALSE(c.GetPosition().Known);  // none known yet
  c.SetPosition(GeoPosition());
  EXPECT_FALSE(c.GetPosition().Known);  // none given stands for nothing
  c.SetPosition(Fix(1, 2, 3));
  c.SetPosition(GeoPosition());         // the receiver lost its fix: the last one stays
  c.UseManualPosition = true;
  c.SetPosition(Fix(4, 5, 6));
  const GeoPosition p = c.GetPosition();
  EXPECT_TRUE(p.Known);
  EXPECT_EQ(std::vector<double>({p.Latitude, p.Longitude, p.Altitude}), std::vector<double>({1, 2, 3}));
}

TEST(NtripClient, SerialWritesAndAClosedPortIsDropped) {
  Pty pty;
  ASSERT_TRUE(pty.port);
  TQuarixNTRIPClient c;
  c.WriteToSerial("abc", 3);  // no port: nothing
  c.SetSerialHandle(pty.port);
  c.WriteToSerial("xyz", 0);
  const std::string frame = rtcm3::MakeFrame("\x3e\xd0");
  c.WriteToSerial(frame.data(), int(frame.size()));
  EXPECT_EQ(pty.ReadAvailable(frame.size()), frame);
  pty.port->Close();
  c.WriteToSerial("late", 4);
  EXPECT_EQ(c.GetSerialHandle(), nullptr);
}

// A port whose writes fail (its device unplugged: EIO) is told once as lost,
// with the port; nothing is queued for it any more, and the port handed over
// next takes the corrections again.
TEST(NtripClient, AFailedPortIsToldOnceAndTakesNothingUntilAnotherIsHandedOver) {
  Pty pty;
  ASSERT_TRUE(pty.port);
  TQuarixNTRIPClient c;
  std::vector<CorrectionForwarder::Loss> losses;
  c.OnForwardLoss = [&](TQuarixNTRIPClient*, const CorrectionForwarder::Loss& l) { losses.push_back(l); };
  c.SetSerialHandle(pty.port);
  const std::string frame = rtcm3::MakeFrame(std::string(40, 'A'));
  c.WriteToSerial(frame.data(), int(frame.size()));
  EXPECT_EQ(pty.ReadAvailable(frame.size()), frame);

  ::close(pty.master);  // unplugged
  pty.master = -1;
  for (int i = 0; i < 5; ++i) c.WriteToSerial(frame.data(), int(frame.size()));
  ASSERT_TRUE(PumpUntil([&] { return !losses.empty(); }));
  for (int i = 0; i < 5; ++i) c.WriteToSerial(frame.data(), int(frame.size()));
  PumpUntil([] { return false; }, 200);
  ASSERT_EQ(losses.size(), 1u);
  EXPECT_TRUE(losses[0].lost);
  EXPECT_EQ(losses[0].port, pty.port);
  EXPECT_EQ(c.ForwardWaiting(), 0u);
  EXPECT_TRUE(pty.port->IsOpen());  // its owner closes it

  Pty back;
  ASSERT_TRUE(back.port);
  c.SetSerialHandle(back.port);
  c.WriteToSerial(frame.data(), int(frame.size()));
  EXPECT_EQ(back.ReadAvailable(frame.size()), frame);
  EXPECT_EQ(losses.size(), 1u);
}

TEST(NtripClient, IcyStreamReachesPortBufferAndEvents) {
  const std::string frame = rtcm3::MakeFrame(std::string("\x3e\xd0\x00\x44", 4));
  FakeCaster caster({{{"ICY 200 OK\r\n" + frame}, false}});
  Pty pty;
  ASSERT_TRUE(pty.port);
  Recorder r(caster.Port());
  r.client.Username = "user";
  r.client.Password = "pass";
  r.client.SetSerialHandle(pty.port);
  r.client.SetPosition(Fix(-41.5, 29.0125, 12.34));
  r.client.Connect();
  ASSERT_TRUE(PumpUntil([&] { return r.data.size() >= frame.size() && r.Count(3) == 1; }));

  EXPECT_EQ((std::vector<int>{r.statuses[0].first, r.statuses[1].first, r.statuses[2].first}),
            (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(r.statuses[0].second, "Connecting to 127.0.0.1:" + std::to_string(caster.Port()));
  EXPECT_EQ(r.statuses[1].second, "Connected to MP");
  EXPECT_EQ(r.statuses[2].second, "Receiving correction data");
  EXPECT_TRUE(r.client.Connected);
  EXPECT_EQ(r.data, frame);
  EXPECT_EQ(r.client.ReceivedDataCopy(), frame);
  EXPECT_EQ(r.client.BytesReceived, int(frame.size()));
  EXPECT_EQ(pty.ReadAvailable(frame.size()), frame);

  const std::string request = ntrip::BuildRequest(0, "127.0.0.1", "MP", "user", "pass");
  ASSERT_TRUE(PumpUntil([&] { return caster.Received(0).size() > request.size(); }));
  const std::string sent = caster.Received(0);
  EXPECT_EQ(sent.substr(0, request.size()), request);
  const std::string gga = sent.substr(request.size());
  EXPECT_TRUE(kGGA.match(QString::fromStdString(gga)).hasMatch()) << gga;
  EXPECT_EQ(r.client.BytesSent, int(gga.size()));

  const std::size_t before = r.statuses.size();
  r.client.Disconnect();
  EXPECT_EQ(r.client.Worker, nullptr);
  EXPECT_FALSE(r.client.Connected);
  EXPECT_EQ(r.client.Status, 0);
  EXPECT_EQ(r.statuses.size(), before);  // a requested stop reports nothing
  EXPECT_EQ(r.logs.back(), "Disconnected");
  EXPECT_FALSE(r.client.ReconnectTimer->isActive());
}

TEST(NtripClient, WhereTheCorrectionDataBegins) {
  struct Case {
    std::vector<std::string> chunks;
    int mode;
    std::string data;
    const char* requestHas;
  };
  const Case cases[] = {
      {{"ICY 200 OK\r\n\r\nAB"}, 0, "AB", "HTTP/1.0"},
      {{"ICY 200 OK\r\nServer: x\r\n\r\nAB"}, 0, "AB", "HTTP/1.0"},
      // The status line read alone: the header lines of the next reads are no data.
      {{"ICY 200 OK\r\n", "Server: x\r\n", "\r\nAB"}, 0, "AB", "HTTP/1.0"},
      {{"ICY 200 OK\r\n", "AB"}, 0, "AB", "HTTP/1.0"},
      {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nAB\r\n", "3;x=y\r\nCDE\r\n0\r\n\r\n"}, 1, "ABCDE",
       "HTTP/1.1"},
      {{"HTTP/1.1 200 OK\r\nNtrip-Version: Ntrip/2.0\r\n\r\nAB"}, 1, "AB", "Ntrip-Version: Ntrip/2.0\r\n"},
      {{"HTTP/1.1 200 ", "OK\r\n", "\r\n", "CD", "EF"}, 0, "CDEF", "HTTP/1.0"},
  };
  for (const Case& c : cases) {
    FakeCaster caster({{c.chunks, false}});
    Recorder r(caster.Port());
    r.client.RequestMode = c.mode;
    r.client.GGAInterval = 0;
    r.client.SetPosition(Fix(1, 2, 3));
    r.client.Connect();
    EXPECT_TRUE(PumpUntil([&] { return r.data.size() >= c.data.size() && r.Count(3) == 1; })) << c.data;
    EXPECT_EQ(r.data, c.data);
    EXPECT_EQ(r.Count(2), 1);
    r.client.Disconnect();
    ASSERT_TRUE(PumpUntil([&] { return caster.Closed() == 1; }));
    const std::string sent = caster.Received(0);
    EXPECT_NE(sent.find(c.requestHas), std::string::npos) << sent;
    // GGA interval 0: only the report right after the caster accepted.
    EXPECT_EQ(QString::fromStdString(sent).count("$GPGGA"), 1) << sent;
  }
}

TEST(NtripClient, RawStreamSendsNothingAndNeverConnects) {
  const std::string frame("\xd3\x00\x00\x47\xea\x4b", 6);
  FakeCaster::Script s{{frame, "rest"}, false, false};
  FakeCaster caster({s});
  Recorder r(caster.Port());
  r.client.RequestMode = 2;
  r.client.Connect();
  ASSERT_TRUE(PumpUntil([&] { return r.data.size() >= 10; }));
  EXPECT_EQ(r.data, frame + "rest");
  EXPECT_EQ(r.Count(2), 0);
  EXPECT_FALSE(r.client.Connected);
  r.client.Disconnect();
  ASSERT_TRUE(PumpUntil([&] { return caster.Closed() == 1; }));
  EXPECT_EQ(caster.Received(0), "");
}

TEST(NtripClient, SourceTableOverSeveralReads) {
  FakeCaster caster({{{"SOURCETABLE 200 OK\r\nContent-Type: text/plain\r\n\r\nSTR;A;Aa;RTCM 3;x;2;GPS;N;DEU;50;8;1;0\r\n",
                       "STR;B;Bb\r\nSTR;\r\n", "ENDSOURCE", "TABLE\r\n"},
                      false}});
  Recorder r(caster.Port(), "WILL_BE_CLEARED");
  r.client.FetchSourceTable();
  ASSERT_TRUE(PumpUntil([&] { return r.Count(0) == 1; }));
  EXPECT_EQ(r.tables, (std::vector<std::vector<std::string>>{{"A", "B"}}));
  EXPECT_EQ(r.client.MountPointNMEA, (std::vector<std::string>{"1", "0"}));
  EXPECT_EQ(r.statuses.back(), (std::pair<int, std::string>{0, "Disconnected"}));
  EXPECT_TRUE(r.Logged("Source table parsed: 2 mount points"));
  EXPECT_FALSE(r.client.ReconnectTimer->isActive());
  EXPECT_EQ(r.client.MountPoint, "");
  EXPECT_EQ(r.client.ReceivedDataCopy(), "");
  EXPECT_EQ(caster.Received(0).rfind("GET / HTTP/1.0\r\n", 0), 0u);
}

// An NTRIP 2.0 caster answers a request for its table with a plain "200 OK"
// and the table in chunks: the chunks' framing never reaches the table.
TEST(NtripClient, AChunkedSourceTableIsTakenApart) {
  const std::string table = "STR;A;Aa;RTCM 3.2;x;2;GPS;N;DEU;50;8;1;0\r\nSTR;B;Bb;CMR+;x\r\nENDSOURCETABLE\r\n";
  std::string body;
  for (std::size_t p = 0; p < table.size(); p += 25) {
    const std::string piece = table.substr(p, 25);
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    body += size + piece + "\r\n";
  }
  body += "0\r\n\r\n";
  FakeCaster caster({{{"HTTP/1.1 200 OK\r\nContent-Type: gnss/sourcetable\r\nTransfer-Encoding: chunked\r\n\r\n",
                       body.substr(0, 40), body.substr(40)},
                      false}});
  Recorder r(caster.Port());
  r.client.FetchSourceTable();
  ASSERT_TRUE(PumpUntil([&] { return r.Count(0) == 1; }));
  EXPECT_EQ(r.tables, (std::vector<std::vector<std::string>>{{"A", "B"}}));
  EXPECT_EQ(r.client.MountPointFormat, (std::vector<std::string>{"RTCM 3.2", "CMR+"}));
}

TEST(NtripClient, Refusals) {
  struct Case { const char* answer; bool close; const char* status; const char* log; };
  const Case cases[] = {
      {"HTTP/1.0 401 Unauthorized\r\n\r\n", false, "401 - Invalid username or password", nullptr},
      // str2str's answer to a wrong password: the status line alone, then it closes.
      {"HTTP/1.0 401 Unauthorized\r\n", true, "401 - Invalid username or password", nullptr},
      {"HTTP/1.0 404 Not Found\r\n\r\n", false, "404 - Mount point not found: MP", nullptr},
      {"HTTP/1.0 404 Not Found", true, "404 - Mount point not found: MP", nullptr},
      {"HTTP/1.0 403 Forbidden\r\n\r\n", false, "403 - Access forbidden", nullptr},
      {"HTTP/1.1 500 Internal Server Error\r\n\r\n", false, "Unknown server response",
       "Server response: HTTP/1.1 500 Internal Server Error"},
  };
  for (const Case& c : cases) {
    FakeCaster caster({{{c.answer}, c.close}});
    Recorder r(caster.Port());
    r.client.Connect();
    ASSERT_TRUE(PumpUntil([&] { return r.Count(0) == 1; })) << c.answer;
    ASSERT_EQ(r.statuses.size(), 3u);
    EXPECT_EQ(r.statuses[1], (std::pair<int, std::string>{4, c.status}));
    EXPECT_EQ(r.statuses[2], (std::pair<int, std::string>{0, "Disconnected"}));
    if (c.log) {
      EXPECT_TRUE(r.Logged(c.log));
    }
    // A refusal is tried again, but a wrong password is not.
    const bool login = std::string(c.status).rfind("401", 0) == 0;
    EXPECT_EQ(r.client.ReconnectTimer->isActive(), !login) << c.answer;
    EXPECT_EQ(r.client.AutoReconnect, !login) << c.answer;
    r.client.Disconnect();
    EXPECT_FALSE(r.client.ReconnectTimer->isActive());
  }
}

TEST(NtripClient, HeaderAndSourceTableFloodsAreCutAtTheirCapsAndToldSo) {
  // A raw stream read as an NTRIP 1.0 answer: lines that never end a header.
  std::string lines;
  while (lines.size() < 64 * 1024) lines += std::string(98, 'x') + "\r\n";
  // A source table that never ends, in pieces of 1 MB.
  std::vector<std::string> tableChunks{"SOURCETABLE 200 OK\r\n\r\n"};
  for (std::size_t sent = 0; sent <= ntrip::kSourceTableLimit; sent += 1024 * 1024)
    tableChunks.push_back(std::string(1024 * 1024 - 2, 'y') + "\r\n");
  struct Case { std::vector<std::string> chunks; bool fetch; const char* status; const char* log; };
  const Case cases[] = {
      {{lines, lines}, false, "Unknown server response", "Server response: no end of its header within 16 KB"},
      {tableChunks, true, "Source table too large (over 32 MB)", nullptr}};
  for (const Case& c : cases) {
    FakeCaster::Script script{c.chunks, false};
    script.gapMs = 5;
    FakeCaster caster({script});
    Recorder r(caster.Port());
    if (c.fetch) r.client.FetchSourceTable();
    else r.client.Connect();
    ASSERT_TRUE(PumpUntil([&] { return r.Count(0) == 1; })) << c.status;
    EXPECT_EQ(r.statuses[r.statuses.size() - 2], (std::pair<int, std::string>{4, c.status}));
    if (c.log) {
      EXPECT_TRUE(r.Logged(c.log));
    }
    EXPECT_TRUE(r.tables.empty());
    r.client.Disconnect();
  }
}

// The waits between automatic attempts grow from the first to their bound,
// whatever ended the attempt (a caster that closed, one that refused, one
// that could not be reached); only a refused login ends the series.
TEST(NtripClient, ReconnectWaitsGrowToTheirBoundAndOnlyARefusedLoginEndsThem) {
  struct Case { int attempts; int code; const char* message; int wait; };
  const Case cases[] = {
      {0, 0, "Connection closed", 5000},           {1, 4, "Failed to connect to x", 10000},
      {2, 4, "Failed to resolve host: x", 20000},  {3, 4, "404 - Mount point not found: MP", 40000},
      {4, 0, "Connection closed", 60000},          {25, 4, "Failed to connect to x", 60000},
      {3, 4, "401 - Invalid username or password", 0},
  };
  for (const Case& c : cases) {
    Recorder r(1);
    r.client.ReconnectAttempts = c.attempts;
    r.client.HandleStatus(c.code, c.message);
    EXPECT_EQ(r.client.ReconnectTimer->isActive(), c.wait > 0) << c.message;
    EXPECT_EQ(r.client.Reconnecting(), c.wait > 0) << c.message;
    if (c.wait > 0) {
      EXPECT_EQ(r.client.ReconnectTimer->interval(), c.wait) << c.attempts;
      EXPECT_EQ(r.logs.back(), "Reconnecting in " + TQuarixNTRIPClient::DurationText(uint32_t(c.wait)));
      // The second report of the same end (status 0 after a refusal) starts no second wait.
      r.client.HandleStatus(0, "Disconnected");
      EXPECT_EQ(r.logs.back(), "Disconnected");
    } else {
      EXPECT_FALSE(r.client.AutoReconnect);
      EXPECT_EQ(r.logs.back(), "Automatic reconnection stopped: the caster refused the user name or password");
    }
  }
  EXPECT_EQ(TQuarixNTRIPClient::DurationText(45400), "45 s");
  EXPECT_EQ(TQuarixNTRIPClient::DurationText(185000), "3 min 05 s");
  EXPECT_EQ(TQuarixNTRIPClient::DurationText(7800000), "2 h 10 min");
}

// The caster goes away after corrections flowed and refuses connections for
// longer than the first attempt (a link down for minutes): the client goes
// on trying by itself and connects once the caster is back; the loss and the
// return are told once each, the return with how long it took.
TEST(NtripClient, ACasterAwayForSeveralAttemptsIsReconnectedAndTheLossToldOnce) {
  const std::string frame = rtcm3::MakeFrame("\x3e\xd0");
  std::vector<std::pair<bool, std::string>> told;
  int port = 0;
  auto first = std::make_unique<FakeCaster>(std::vector<FakeCaster::Script>{{{"ICY 200 OK\r\n" + frame}, false}});
  port = first->Port();
  Recorder r(port);
  r.client.ReconnectDelayMs = 10;  // 5 s in use
  r.client.MaxReconnectDelayMs = 40;
  r.client.OnCorrectionsLost = [&](TQuarixNTRIPClient*, bool lost, const std::string& text) {
    told.emplace_back(lost, text);
  };
  std::atomic<uint32_t> tick{1000};
  platform::SetTickSource([&] { return tick.load(); });
  r.client.Connect();
  ASSERT_TRUE(PumpUntil([&] { return r.Count(3) == 1; }));
  first.reset();  // the caster stops: the connection closes, nothing listens
  ASSERT_TRUE(PumpUntil([&] { return r.Count(4) >= 4; }));
  tick += 95000;
  EXPECT_EQ(r.statuses.back(), (std::pair<int, std::string>{4, "Failed to connect to 127.0.0.1"}));
  EXPECT_TRUE(r.client.Reconnecting());
  EXPECT_GE(r.client.ReconnectAttempts, 4);
  EXPECT_EQ(told, (std::vector<std::pair<bool, std::string>>{
                      {true, "Corrections lost (Connection closed) - reconnecting automatically"}}));

  FakeCaster back({{{"ICY 200 OK\r\n" + frame}, false}}, port);
  ASSERT_TRUE(PumpUntil([&] { return r.Count(3) == 2; }));
  platform::SetTickSource(nullptr);
  EXPECT_TRUE(r.client.Connected);
  EXPECT_EQ(r.client.ReconnectAttempts, 0);
  EXPECT_FALSE(r.client.Reconnecting());
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[1], (std::pair<bool, std::string>{false, "Corrections are back after 1 min 35 s without them"}));
  EXPECT_EQ(r.data, frame + frame);
  r.client.Disconnect();
  EXPECT_FALSE(r.client.ReconnectTimer->isActive());
  EXPECT_FALSE(r.client.Reconnecting());
}

// A connection for corrections that brings none from its first attempt on,
// whatever the caster does (nothing listens, its name is not found, the mount
// point is missing, it stalls before or after its answer): the loss is told
// once however many attempts fail, and the first corrections are told with
// how long they were missed.
TEST(NtripClient, ACasterThatGivesNoCorrectionsFromTheStartIsToldOnceAndSoIsTheirArrival) {
  const std::string frame = rtcm3::MakeFrame("\x3e\xd0");
  const FakeCaster::Script corrections{{"ICY 200 OK\r\n" + frame}, false};
  const FakeCaster::Script missing{{"HTTP/1.0 404 Not Found\r\n\r\n"}, true};
  const FakeCaster::Script silent{{}, false};                    // takes the request, answers nothing
  const FakeCaster::Script icySilent{{"ICY 200 OK\r\n"}, false};  // accepts, sends nothing
  struct Case {
    const char* reason;
    std::vector<FakeCaster::Script> scripts;  // the caster's connections in turn (none: nothing listens at first)
    int failedLookups = 0;                     // the caster's name is not found this many times
  };
  const Case cases[] = {
      {"Failed to connect to 127.0.0.1", {}},
      {"Failed to resolve host: caster.invalid", {corrections}, 2},
      {"404 - Mount point not found: MP", {missing, missing, corrections}},
      {"Connection closed: no data for 1 s", {silent, silent, corrections}},
      {"Connection closed: no data for 1 s", {icySilent, icySilent, corrections}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const int closedPort = FakeCaster::ClosedPort();
    auto caster = c.scripts.empty() ? nullptr : std::make_unique<FakeCaster>(c.scripts);
    const int port = caster ? caster->Port() : closedPort;
    Recorder r(port);
    r.client.ReconnectDelayMs = 10;  // 5 s in use
    r.client.MaxReconnectDelayMs = 40;
    r.client.ReceiveTimeoutMs = 1000;
    std::atomic<int> lookups{0};
    if (c.failedLookups > 0) {
      r.client.CasterHost = "caster.invalid";
      r.client.Lookup = [&lookups, failing = c.failedLookups](const std::string&,
                                                               std::vector<sockaddr_storage>& addresses) {
        if (++lookups <= failing) return false;
        sockaddr_storage address{};
        auto& in = reinterpret_cast<sockaddr_in&>(address);
        in.sin_family = AF_INET;
        in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addresses.push_back(address);
        return true;
      };
    }
    std::vector<std::pair<bool, std::string>> told;
    r.client.OnCorrectionsLost = [&](TQuarixNTRIPClient*, bool lost, const std::string& text) {
      told.emplace_back(lost, text);
    };
    std::atomic<uint32_t> tick{1000};
    platform::SetTickSource([&] { return tick.load(); });
    r.client.Connect();
    ASSERT_TRUE(PumpUntil([&] { return r.Count(0) + r.Count(4) >= 2; }));
    tick += 95000;
    if (!caster) {
      ASSERT_TRUE(PumpUntil([&] { return r.Count(4) >= 3; }));
      caster = std::make_unique<FakeCaster>(std::vector<FakeCaster::Script>{corrections}, port);
    }
    ASSERT_TRUE(PumpUntil([&] { return r.Count(3) == 1; }, 10000));
    platform::SetTickSource(nullptr);
    const std::string from = (c.failedLookups > 0 ? "caster.invalid:" : "127.0.0.1:") + std::to_string(port) + "/MP";
    EXPECT_EQ(told, (std::vector<std::pair<bool, std::string>>{
                        {true, "No corrections from " + from + " (" + c.reason + ") - reconnecting automatically"},
                        {false, "Corrections arrive from " + from + " after 1 min 35 s without them"}}));
    EXPECT_EQ(r.data, frame);
    r.client.Disconnect();
  }
}

// A refused login at the first attempt ends the attempts and is told so,
// once: pressing Connect again with the same password tells nothing more;
// the first corrections after the password was mended are told.
TEST(NtripClient, ALoginRefusedFromTheStartIsToldOnceWithTheEndOfTheAttempts) {
  const std::string frame = rtcm3::MakeFrame("\x3e\xd0");
  const FakeCaster::Script refused{{"HTTP/1.0 401 Unauthorized\r\n"}, true};
  FakeCaster caster({refused, refused, {{"ICY 200 OK\r\n" + frame}, false}});
  Recorder r(caster.Port());
  std::vector<std::pair<bool, std::string>> told;
  r.client.OnCorrectionsLost = [&](TQuarixNTRIPClient*, bool lost, const std::string& text) {
    told.emplace_back(lost, text);
  };
  const std::string from = "127.0.0.1:" + std::to_string(caster.Port()) + "/MP";
  for (int press = 1; press <= 2; ++press) {
    r.client.AutoReconnect = true;  // as the window's Connect does
    r.client.Connect();
    ASSERT_TRUE(PumpUntil([&] { return r.Count(0) == press; }));
    EXPECT_FALSE(r.client.ReconnectTimer->isActive());
    EXPECT_EQ(told, (std::vector<std::pair<bool, std::string>>{
                        {true, "No corrections from " + from +
                                   " (401 - Invalid username or password) - the caster refused the user name or "
                                   "password: no more attempts"}}));
  }
  r.client.AutoReconnect = true;
  r.client.Connect();
  ASSERT_TRUE(PumpUntil([&] { return r.Count(3) == 1; }));
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[1].first, false);
  EXPECT_EQ(told[1].second.rfind("Corrections arrive from " + from + " after ", 0), 0u) << told[1].second;
  r.client.Disconnect();
}

// A source table that cannot be fetched tells no loss of corrections.
TEST(NtripClient, AFailedSourceTableFetchIsNoLossOfCorrections) {
  FakeCaster caster({{{"HTTP/1.0 401 Unauthorized\r\n\r\n"}, true}});
  Recorder r(caster.Port());
  int told = 0;
  r.client.OnCorrectionsLost = [&](TQuarixNTRIPClient*, bool, const std::string&) { ++told; };
  r.client.FetchSourceTable();
  ASSERT_TRUE(PumpUntil([&] { return r.Count(0) == 1; }));
  EXPECT_EQ(told, 0);
}

// A connection that ends before any correction byte arrived counts its loss
// from its end, not from a tick of 0 standing for "none" (which told days of
// uptime as the time without corrections).
TEST(NtripClient, ALossBeforeAnyCorrectionCountsFromItsEnd) {
  std::vector<std::pair<bool, std::string>> told;
  TQuarixNTRIPClient client;
  client.AutoReconnect = false;
  client.OnCorrectionsLost = [&](TQuarixNTRIPClient*, bool lost, const std::string& text) {
    told.emplace_back(lost, text);
  };
  uint32_t tick = 200000000;  // 55 h of uptime
  platform::SetTickSource([&] { return tick; });
  client.HandleStatus(3, "Connected");
  client.HandleStatus(0, "Connection closed");
  tick += 5000;
  client.HandleStatus(3, "Connected");
  platform::SetTickSource(nullptr);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[1], (std::pair<bool, std::string>{false, "Corrections are back after 5 s without them"}));
}

TEST(NtripClient, ReconnectsAfterALostConnection) {
  FakeCaster caster({{{"ICY 200 OK\r\nX"}, true}});
  Recorder r(caster.Port());
  r.client.ReconnectDelayMs = 200;  // 5 s in use
  r.client.Connect();
  ASSERT_TRUE(PumpUntil([&] { return caster.Connections() >= 3 && r.Count(3) >= 3; }));
  r.client.Disconnect();
  // One lost connection followed by one attempt.
  const std::string connecting = "Connecting to 127.0.0.1:" + std::to_string(caster.Port());
  const std::vector<std::string> expected{"Connection closed", "Reconnecting in 0 s", "Disconnected",
                                          "Reconnect attempt 1", "Disconnected", connecting, connecting};
  auto at = std::find(r.logs.begin(), r.logs.end(), "Connection closed");
  ASSERT_GE(r.logs.end() - at, 7);
  EXPECT_EQ(std::vector<std::string>(at, at + 7), expected);
  // Every connection that brought corrections starts a fresh series.
  EXPECT_FALSE(r.Logged("Reconnect attempt 2"));
  EXPECT_EQ(r.client.ReconnectAttempts, 0);
}

// A caster that refuses the mount point again and again is tried past any
// count: the series ends only when the surveyor disconnects.
TEST(NtripClient, ARefusingCasterIsTriedUntilDisconnect) {
  FakeCaster caster({{{"HTTP/1.0 404 Not Found\r\n\r\n"}, true}});
  Recorder r(caster.Port());
  r.client.ReconnectDelayMs = 1;
  r.client.MaxReconnectDelayMs = 2;
  r.client.Connect();
  ASSERT_TRUE(PumpUntil([&] { return r.Count(0) >= 13; }));
  EXPECT_TRUE(r.Logged("Reconnect attempt 12"));
  EXPECT_TRUE(r.client.Reconnecting());
  r.client.Disconnect();
  EXPECT_FALSE(r.client.ReconnectTimer->isActive());
  const int connections = caster.Connections();
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(caster.Connections(), connections);
}

TEST(NtripClient, DisconnectFromInsideAStatusHandlerDoesNotHang) {
  FakeCaster caster({{{"ICY 200 OK\r\n", "data"}, false}});
  Recorder r(caster.Port());
  r.client.OnStatus = [&](TQuarixNTRIPClient* c, int code, const std::string& m) {
    r.statuses.emplace_back(code, m);
    if (code == 2) c->Disconnect();
  };
  r.client.Connect();
  ASSERT_TRUE(PumpUntil([&] { return r.Count(2) == 1 && r.client.Worker == nullptr; }));
  EXPECT_FALSE(r.client.Connected);
  EXPECT_EQ(r.client.Status, 0);
}

TEST(NtripClient, DisconnectInsideAHandOverServedWhileDisconnecting) {
  // The data handler disconnects; while that waits for the worker, the
  // worker's next report reaches a status handler that disconnects again.
  FakeCaster caster({{{"ICY 200 OK\r\ndata"}, false}});
  Recorder r(caster.Port());
  r.client.OnData = [&](TQuarixNTRIPClient* c, const uint8_t*, int) { c->Disconnect(); };
  r.client.OnStatus = [&](TQuarixNTRIPClient* c, int code, const std::string& m) {
    r.statuses.emplace_back(code, m);
    if (code == 3) c->Disconnect();
  };
  r.client.Connect();
  ASSERT_TRUE(PumpUntil([&] { return r.Count(3) == 1 && r.client.Worker == nullptr; }));
  EXPECT_FALSE(r.client.Connected);
  EXPECT_EQ(r.client.Status, 0);
  EXPECT_TRUE(PumpUntil([&] { return caster.Closed() == 1; }));
}

TEST(NtripClient, DestroyingAConnectedClientStopsItsWorker) {
  FakeCaster caster({{{"ICY 200 OK\r\n"}, false}});
  auto* r = new Recorder(caster.Port());
  r->client.Connect();
  ASSERT_TRUE(PumpUntil([&] { return r->Count(2) == 1; }));
  delete r;  // joins the worker; the caster sees the connection end
  SUCCEED();
}

TEST(NtripClient, PeriodicGGAReportsGoOutWithArrivingBlocks) {
  // 30 blocks about 40 ms apart: more than one second of stream.
  std::vector<std::string> chunks{"ICY 200 OK\r\n"};
  for (int i = 0; i < 30; ++i) chunks.push_back("block");
  FakeCaster caster({{chunks, true}});
  Recorder r(caster.Port());
  r.client.GGAInterval = 1;
  r.client.AutoReconnect = false;
  r.client.SetPosition(Fix(1, 2, 3));
  r.client.Connect();
  ASSERT_TRUE(PumpUntil([&] { return r.Count(0) == 2 && caster.Closed() == 1; }));
  const int reports = QString::fromStdString(caster.Received(0)).count("$GPGGA");
  EXPECT_GE(reports, 2);
  EXPECT_LT(reports, 10);  // not one per block
  EXPECT_EQ(r.data.size(), 150u);
  EXPECT_EQ(r.client.BytesReceived, 150);
}

// A host whose name servers never answer: the lookup cannot be cut, so the
// worker leaves it behind. A new connection, a disconnection and the client's
// end return at once, and a lookup that comes back later reports nothing and
// connects nowhere.
TEST(NtripClient, AHostLookupThatHangsHoldsNeitherConnectNorDisconnectNorTheEnd) {
  using namespace std::chrono_literals;
  FakeCaster caster({{{"ICY 200 OK\r\nlate"}, true}});
  HangingLookup lookup;
  Recorder r(caster.Port());
  r.client.CasterHost = "caster.invalid";
  r.client.Lookup = lookup.Lookup();
  r.client.Connect();
  ASSERT_TRUE(PumpUntil([&] { return lookup.Begun() == 1; }));
  EXPECT_LT(TimeOf([&] { r.client.Connect(); }), 1s);  // Connect again while the first still resolves
  ASSERT_TRUE(PumpUntil([&] { return lookup.Begun() == 2; }));
  EXPECT_EQ(r.statuses.back(), (std::pair<int, std::string>{1, "Connecting to caster.invalid:" +
                                                                   std::to_string(caster.Port())}));
  EXPECT_LT(TimeOf([&] { r.client.Disconnect(); }), 1s);
  EXPECT_EQ(r.client.Worker, nullptr);

  std::vector<int> endedStatuses;
  auto* ending = new TQuarixNTRIPClient;
  ending->CasterHost = "caster.invalid";
  ending->CasterPort = caster.Port();
  ending->Lookup = lookup.Lookup();
  ending->OnStatus = [&](TQuarixNTRIPClient*, int code, const std::string&) { endedStatuses.push_back(code); };
  ending->Connect();
  ASSERT_TRUE(PumpUntil([&] { return lookup.Begun() == 3; }));
  EXPECT_LT(TimeOf([&] { delete ending; }), 1s);

  const auto statuses = r.statuses;
  const auto logs = r.logs;
  lookup.Release();  // every lookup now finds the caster
  ASSERT_TRUE(PumpUntil([&] { return lookup.Ended() == 3; }));
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(r.statuses, statuses);
  EXPECT_EQ(r.logs, logs);
  EXPECT_EQ(endedStatuses, std::vector<int>{1});
  EXPECT_EQ(caster.Connections(), 0);
  EXPECT_FALSE(r.client.ReconnectTimer->isActive());
}

// A caster whose connect hangs (no answer to the connection request): the
// wait for it is cut by Disconnect, which returns at once.
TEST(NtripClient, AConnectThatHangsIsCutByDisconnect) {
  using namespace std::chrono_literals;
  // A listener that never accepts, its queue filled: further connects stay unanswered.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  socklen_t len = sizeof a;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);

  Recorder r(ntohs(a.sin_port));
  r.client.Connect();
  ASSERT_TRUE(PumpUntil([&] { return r.Count(1) == 1; }));
  PumpUntil([] { return false; }, 200);  // the worker is in its connect by now
  EXPECT_TRUE(r.client.Worker && !r.client.Worker->Finished()) << "the connect did not hang";
  EXPECT_LT(TimeOf([&] { r.client.Disconnect(); }), 1s);
  EXPECT_EQ(r.statuses.size(), 1u);  // nothing but "Connecting to"
  ::close(filler);
  ::close(listener);
}

// ---------------------------------------------------------------------------
// Against RTKLIB's str2str as the caster.

namespace {

std::string ReadCapture(const std::string& name) {
  std::ifstream in(TestData("rtcm3/" + name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A str2str caster and a client of its mount point with the right password,
// writing into a pseudo terminal as the receiver's port.
class NtripClientWithStr2str : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Str2str::Installed()) GTEST_SKIP() << "str2str (rtklib) is not installed";
    ASSERT_TRUE(caster.Feed());
    ASSERT_TRUE(pty.port);
    r.client.Username = "user";
    r.client.Password = "secret";
    r.client.SetSerialHandle(pty.port);
  }
  Str2str caster;
  Pty pty;
  Recorder r{caster.CasterPort()};
};

}  // namespace

TEST_F(NtripClientWithStr2str, CorrectionsReachThePortUnchangedAndTheGGAReachesTheCaster) {
  r.client.SetPosition(Fix(47.99999999, 11.99999999, 0));  // minutes that round up to 60
  r.client.Connect();
  ASSERT_TRUE(PumpUntil([&] { return r.Count(2) == 1; }));

  // The GGA report the client sends on acceptance comes back through -b.
  ASSERT_TRUE(PumpUntil([&] { return caster.Relayed().find("\r\n") != std::string::npos; }));
  const std::string gga = caster.Relayed();
  EXPECT_EQ(gga.rfind("$GPGGA,", 0), 0u) << gga;
  EXPECT_NE(gga.find(",4800.0000,N,01200.0000,E,"), std::string::npos) << gga;

  const std::string capture = ReadCapture("pygpsdata-MIXED-RTCM3.log");
  ASSERT_FALSE(capture.empty());
  caster.Send(capture);
  ASSERT_TRUE(PumpUntil([&] { return r.data.size() >= capture.size(); }));
  EXPECT_EQ(r.data, capture);
  // The capture mixes NMEA in: the port gets its RTCM 3 frames, whole.
  const std::string frames = WholeFrames(capture);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(pty.ReadAvailable(frames.size()), frames);
  r.client.Disconnect();
}

TEST_F(NtripClientWithStr2str, AWrongPasswordIs401AndNotTriedAgain) {
  r.client.Password = "wrong";
  r.client.ReconnectTimer->setInterval(10);
  r.client.Connect();
  ASSERT_TRUE(PumpUntil([&] { return r.Count(0) == 1; }));
  PumpUntil([] { return false; }, 200);  // no further attempt may start
  EXPECT_EQ(r.Count(4), 1);
  EXPECT_NE(std::find(r.statuses.begin(), r.statuses.end(),
                      std::pair<int, std::string>{4, "401 - Invalid username or password"}),
            r.statuses.end());
  EXPECT_FALSE(r.client.ReconnectTimer->isActive());
  EXPECT_FALSE(r.Logged("Reconnect attempt 1"));
  EXPECT_TRUE(r.Logged("Automatic reconnection stopped: the caster refused the user name or password"));
}

// An RTCM 2 stream served by a real caster reaches the receiver's port byte
// for byte, told as RTCM 2.
TEST_F(NtripClientWithStr2str, AnRtcm2StreamReachesThePortByteForByte) {
  r.client.Connect();
  ASSERT_TRUE(PumpUntil([&] { return r.Count(2) == 1; }));
  std::ifstream in(TestData("rtcm2/types-1-and-3.rtcm2"), std::ios::binary);
  const std::string rtcm2((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(rtcm2.size(), 2000u);
  caster.Send(rtcm2);
  EXPECT_EQ(pty.ReadAvailable(rtcm2.size()), rtcm2);
  ASSERT_TRUE(PumpUntil([&] { return !r.client.StreamFormatName.empty(); }));
  EXPECT_EQ(r.client.StreamFormatName, "RTCM 2");
  EXPECT_FALSE(r.client.StreamIsRtcm3);
  r.client.Disconnect();
}

// A caster sending 1,000 bytes at a time while the user-interface thread is
// held busy (an import, a screenshot): the blocks reach the receiver's port
// all the same, and are handed to that thread, in order, once it is free.
TEST_F(NtripClientWithStr2str, CorrectionsReachThePortWhileTheWindowThreadIsBusy) {
  r.client.Connect();
  ASSERT_TRUE(PumpUntil([&] { return r.Count(2) == 1; }));
  const std::string first = rtcm3::MakeFrame("\x3e\xd0");
  caster.Send(first);
  ASSERT_TRUE(PumpUntil([&] { return r.Count(3) == 1; }));
  ASSERT_EQ(pty.ReadAvailable(first.size()), first);

  // From here on this thread serves no event until every block has reached
  // the port: each block must arrive without its help.
  std::string sent, forwarded;
  for (int i = 0; i < 30; ++i) {
    const std::string block = rtcm3::MakeFrame(std::string(994, char('A' + i % 26)));
    caster.Send(block);
    sent += block;
    forwarded += pty.ReadAvailable(block.size());
    ASSERT_EQ(forwarded.size(), sent.size()) << "block " << i << " did not reach the port";
  }
  EXPECT_EQ(forwarded, sent);
  EXPECT_EQ(r.data, first);  // nothing was handed over meanwhile
  ASSERT_TRUE(PumpUntil([&] { return r.data.size() >= first.size() + sent.size(); }));
  EXPECT_EQ(r.data, first + sent);
  r.client.Disconnect();
}

namespace {

// A stream of distinct RTCM 3 frames (MSM7 of GPS, numbered in the payload),
// cut into chunks for the caster; the first chunk opens with the ICY line.
struct FrameStream {
  std::vector<std::string> frames;
  std::vector<std::string> chunks;
  std::string all;
  FrameStream(int chunkCount, int framesPerChunk, std::size_t payloadSize) {
    for (int c = 0; c < chunkCount; ++c) {
      std::string chunk = c == 0 ? "ICY 200 OK\r\n" : "";
      for (int f = 0; f < framesPerChunk; ++f) {
        const uint32_t n = uint32_t(frames.size());
        std::string payload = {char(1077 >> 4), char((1077 & 0xF) << 4), char(n >> 24), char(n >> 16),
                               char(n >> 8), char(n)};
        payload.resize(payloadSize, char(0x5A));
        frames.push_back(rtcm3::MakeFrame(payload));
        chunk += frames.back();
        all += frames.back();
      }
      chunks.push_back(chunk);
    }
  }
  // The sequence numbers of the whole frames that make up `got`; false when
  // `got` holds anything else (a piece of a frame, a frame out of order).
  bool WholeFramesInOrder(const std::string& got, std::vector<uint32_t>& numbers) const {
    std::size_t p = 0;
    while (p < got.size()) {
      const long length = rtcm3::FrameAt(reinterpret_cast<const uint8_t*>(got.data()) + p, got.size() - p);
      if (length <= 0) return false;
      const auto* b = reinterpret_cast<const uint8_t*>(got.data()) + p + 5;
      const uint32_t n = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
      if (n >= frames.size() || got.compare(p, std::size_t(length), frames[n]) != 0) return false;
      if (!numbers.empty() && n <= numbers.back()) return false;
      numbers.push_back(n);
      p += std::size_t(length);
    }
    return true;
  }
};

struct LossRecorder {
  std::vector<CorrectionForwarder::Loss> losses;
  explicit LossRecorder(TQuarixNTRIPClient& c) {
    c.OnForwardLoss = [this](TQuarixNTRIPClient*, const CorrectionForwarder::Loss& l) { losses.push_back(l); };
  }
};

// Reads the port of a forwarder that dropped: until the end of the drops is
// told and nothing waits any more, then until the port stays quiet; false
// when the end is never told.
bool ReadUntilCaughtUp(Pty& pty, Recorder& r, const LossRecorder& loss, std::string& got) {
  const bool caughtUp = PumpUntil([&] {
    pty.ReadInto(got, 0);
    return loss.losses.size() == 2 && r.client.ForwardWaiting() == 0;
  });
  while (caughtUp && pty.ReadInto(got, 300)) {
  }
  return caughtUp;
}

// Taken on the worker's thread: a lock-free atomic, safe in a handler.
std::atomic<int> signalsTaken{0};
extern "C" void CountSignal(int) { signalsTaken.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

// The receiver's port drains more slowly than the caster sends (a receiver
// left at a low rate, a port held by flow control): corrections that waited
// past the hold are dropped as whole frames, oldest first; the loss is told
// with its amount when it begins and again when the port keeps up.
TEST(NtripClient, APortSlowerThanTheCasterLosesWholeFramesAndTellsIt) {
  const FrameStream stream(40, 20, 200);  // 40 chunks of 20 frames, 163 kB
  FakeCaster caster({{stream.chunks, false}});
  Pty pty;  // its other side is not read until the caster is through
  ASSERT_TRUE(pty.port);
  Recorder r(caster.Port());
  LossRecorder loss(r.client);
  r.client.SetForwardHoldMs(300);
  r.client.SetSerialHandle(pty.port);
  r.client.Connect();
  ASSERT_TRUE(PumpUntil([&] { return r.data.size() >= stream.all.size(); }));
  ASSERT_TRUE(PumpUntil([&] { return !loss.losses.empty(); }));
  EXPECT_TRUE(loss.losses.front().dropping);
  EXPECT_GT(loss.losses.front().bytes, 0u);
  EXPECT_GT(loss.losses.front().frames, 0u);
  EXPECT_EQ(loss.losses.size(), 1u);  // told once, however long it lasts

  // The port keeps up again: what waited is written, and that is told too.
  std::string got;
  ASSERT_TRUE(ReadUntilCaughtUp(pty, r, loss, got));
  const CorrectionForwarder::Loss& end = loss.losses.back();
  EXPECT_FALSE(end.dropping);
  std::vector<uint32_t> numbers;
  ASSERT_TRUE(stream.WholeFramesInOrder(got, numbers)) << "the receiver got a piece of a frame";
  EXPECT_EQ(got.size() + end.bytes, stream.all.size());
  EXPECT_EQ(numbers.size() + end.frames, stream.frames.size());
  EXPECT_EQ(numbers.back(), stream.frames.size() - 1);  // the newest are kept
  r.client.Disconnect();
}

// A port that takes nothing for 2 s (flow control, a receiver busy) and then
// keeps up loses nothing: the receiver gets the stream byte for byte.
TEST(NtripClient, APortThatStallsTwoSecondsLosesNothing) {
  const FrameStream stream(50, 10, 400);  // 50 chunks of 10 frames, 203 kB in 2 s: more than a terminal holds
  FakeCaster caster({{stream.chunks, false}});
  Pty pty;
  ASSERT_TRUE(pty.port);
  Recorder r(caster.Port());
  LossRecorder loss(r.client);
  r.client.SetSerialHandle(pty.port);
  r.client.Connect();
  PumpUntil([] { return false; }, 2000);  // the port's reader stalls
  EXPECT_GT(r.client.ForwardWaiting(), 0u);
  std::string got;
  while (got.size() < stream.all.size()) {
    QCoreApplication::processEvents();
    const std::string more = pty.ReadAvailable(1);
    if (more.empty()) break;
    got += more;
  }
  EXPECT_EQ(got.size(), stream.all.size());
  EXPECT_TRUE(got == stream.all) << "the stream reached the port changed";
  PumpUntil([&] { return r.data.size() >= stream.all.size(); });
  EXPECT_TRUE(loss.losses.empty());
  r.client.Disconnect();
}

// A signal caught while the worker waits in its receive (a handler installed
// without SA_RESTART; a stop and continue of the program does the same to a
// receive with a time-out) interrupts the call: the connection is kept and
// every byte still arrives.
TEST(NtripClient, AReceiveInterruptedByASignalKeepsTheConnection) {
  struct sigaction sa {}, old {};
  sa.sa_handler = CountSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART
  ASSERT_EQ(::sigaction(SIGUSR1, &sa, &old), 0);

  const FrameStream stream(25, 1, 50);  // a frame every 40 ms: the worker mostly waits in its receive
  FakeCaster caster({{stream.chunks, false}});
  Pty pty;
  ASSERT_TRUE(pty.port);
  Recorder r(caster.Port());
  r.client.SetSerialHandle(pty.port);
  r.client.Connect();
  ASSERT_TRUE(PumpUntil([&] { return r.Count(3) == 1; }));
  signalsTaken = 0;
  while (r.data.size() < stream.all.size() && r.Count(0) == 0) {
    if (r.client.Worker) ::pthread_kill(r.client.Worker->NativeHandle(), SIGUSR1);
    PumpUntil([] { return false; }, 7);
  }
  EXPECT_GT(signalsTaken.load(), 10);
  EXPECT_EQ(r.Count(0), 0) << "the interrupted receive was taken as a closed connection";
  EXPECT_TRUE(r.client.Connected);
  EXPECT_TRUE(r.data == stream.all);
  EXPECT_TRUE(pty.ReadAvailable(stream.all.size()) == stream.all);
  r.client.Disconnect();
  ::sigaction(SIGUSR1, &old, nullptr);
}

// Connecting before the receiver has given a position: the caster gets no
// report (a caster that builds a virtual base would build it at 0 N 0 E);
// once a position is set, the owed report goes out with it at once, even
// though the caster sends nothing until it has one.
TEST(NtripClient, NoGGAReportBeforeAPositionIsKnown) {
  const std::string frame = rtcm3::MakeFrame("\x3e\xd0");
  FakeCaster caster({{{"ICY 200 OK\r\n" + frame, frame, frame, frame}, false}});
  Recorder r(caster.Port());
  r.client.GGAInterval = 1;
  r.client.Connect();
  ASSERT_TRUE(PumpUntil([&] { return r.data.size() == 4 * frame.size(); }));
  PumpUntil([] { return false; }, 1200);  // past the report interval, the data over
  EXPECT_EQ(caster.Received(0).find("GPGGA"), std::string::npos) << caster.Received(0);
  EXPECT_EQ(r.client.BytesSent, 0);
  EXPECT_TRUE(r.client.Connected);

  r.client.SetPosition(Fix(-41.5, 29.0125, 12.34));
  const std::string request = ntrip::BuildRequest(0, "127.0.0.1", "MP", "", "");
  ASSERT_TRUE(PumpUntil([&] { return caster.Received(0).size() > request.size(); }, 5000));
  const std::string gga = caster.Received(0).substr(request.size());
  EXPECT_TRUE(kGGA.match(QString::fromStdString(gga)).hasMatch()) << gga;
  r.client.Disconnect();
}

// An HTTP/1.1 answer in chunks, every byte in a read of its own (so every
// byte position is once a cut between two reads), chunk borders falling
// inside frames, with a chunk extension and a trailer: the receiver's port
// gets exactly the frames sent, nothing of the caster's HTTP framing.
TEST(NtripClient, AChunkedAnswerCutAtEveryByteGivesThePortExactlyTheFrames) {
  std::string frames;
  for (int i = 0; i < 3; ++i) frames += rtcm3::MakeFrame(std::string(std::size_t(12 + i), char(0x40 + i)));
  std::string body;
  const std::size_t sizes[] = {5, 17, 1, 9};
  std::size_t p = 0;
  for (std::size_t k = 0; p < frames.size(); ++k) {
    const std::size_t n = std::min(sizes[k % 4], frames.size() - p);
    char line[32];
    std::snprintf(line, sizeof line, k == 1 ? "%zx;name=v\r\n" : "%zX\r\n", n);
    body += line + frames.substr(p, n) + "\r\n";
    p += n;
  }
  body += "0\r\nExpires: never\r\n\r\n";
  const std::string answer = "HTTP/1.1 200 OK\r\nNtrip-Version: Ntrip/2.0\r\nTransfer-Encoding: chunked\r\n\r\n" + body;
  std::vector<std::string> bytes;
  for (char c : answer) bytes.emplace_back(1, c);
  FakeCaster::Script script{bytes, false};
  script.gapMs = 2;
  FakeCaster caster({script});
  Pty pty;
  ASSERT_TRUE(pty.port);
  Recorder r(caster.Port());
  LossRecorder told(r.client);
  r.client.RequestMode = 1;
  r.client.SetSerialHandle(pty.port);
  r.client.Connect();
  ASSERT_TRUE(PumpUntil([&] { return r.data.size() >= frames.size(); }));
  EXPECT_EQ(pty.ReadAvailable(frames.size()), frames);
  EXPECT_EQ(r.data, frames);
  EXPECT_EQ(r.client.BytesReceived, int(frames.size()));
  PumpUntil([] { return false; }, 100);
  EXPECT_TRUE(told.losses.empty());
  r.client.Disconnect();
}

// Bytes between frames (text a caster put in the stream, a frame whose CRC
// fails) never reach the port and are told once; a frame cut by the end of
// its connection is dropped, not written when the connection is gone.
TEST(NtripClient, OnlyWholeCheckedFramesReachThePort) {
  const std::string a = rtcm3::MakeFrame(std::string(20, 'a')), b = rtcm3::MakeFrame(std::string(30, 'b'));
  std::string broken = rtcm3::MakeFrame(std::string(25, 'c'));
  broken.back() ^= 1;
  const std::string cut = b.substr(0, 17);
  FakeCaster caster({{{"ICY 200 OK\r\nServer: x\r\n", "\r\n" + a + "Content-Length: 0\r\n\r\n", broken + b,
                       cut},
                      true}});
  Pty pty;
  ASSERT_TRUE(pty.port);
  Recorder r(caster.Port());
  LossRecorder told(r.client);
  r.client.AutoReconnect = false;
  r.client.SetSerialHandle(pty.port);
  r.client.Connect();
  ASSERT_TRUE(PumpUntil([&] { return r.Count(0) == 2; }));
  EXPECT_EQ(pty.ReadAvailable(a.size() + b.size()), a + b);
  ASSERT_TRUE(PumpUntil([&] { return told.losses.size() == 2; }));
  pollfd more{pty.master, POLLIN, 0};
  EXPECT_EQ(::poll(&more, 1, 50), 0);  // nothing more: the cut frame is not written
  EXPECT_TRUE(told.losses[0].notFrames);
  // Told at the first bytes left out (the broken frame may have come in the same read).
  EXPECT_GE(told.losses[0].bytes, std::string("Content-Length: 0\r\n\r\n").size());
  EXPECT_LE(told.losses[0].bytes, std::string("Content-Length: 0\r\n\r\n").size() + broken.size());
  EXPECT_TRUE(told.losses[1].notFrames);
  EXPECT_EQ(told.losses[1].bytes, cut.size());
  EXPECT_EQ(r.client.ForwardWaiting(), 0u);
  EXPECT_EQ(r.client.StreamFormatName, "RTCM 3");
  EXPECT_TRUE(r.client.StreamIsRtcm3);
}

namespace {

uint32_t NextRandom(uint32_t& x) {
  x = x * 1103515245u + 12345u;
  return x >> 8;
}

// RTCM 2: 30-bit words in six-of-eight bytes, 0x40 to 0x7F.
std::string Rtcm2Stream(std::size_t size) {
  std::string s;
  uint32_t x = 7;
  while (s.size() < size) s += char(0x40 | (NextRandom(x) & 0x3F));
  return s;
}

// CMR packets: STX, status, type, length, data (binary, 0xD3 among it),
// checksum of status, type, length and data, ETX.
std::string CmrStream(int packets) {
  std::string s;
  uint32_t x = 11;
  for (int i = 0; i < packets; ++i) {
    std::string body = {char(0), char(i % 2 ? 0x94 : 0), char(120)};
    for (int k = 0; k < 120; ++k) body += k % 40 == 3 ? char(0xD3) : char(NextRandom(x));
    unsigned sum = 0;
    for (char c : body) sum += (unsigned char)c;
    s += char(0x02) + body + char(sum & 0xFF) + char(0x03);
  }
  return s;
}

std::string BinaryNoise(std::size_t size) {
  std::string s;
  uint32_t x = 3;
  while (s.size() < size) s += char(NextRandom(x));
  return s;
}

std::vector<std::string> Cut(const std::string& bytes, std::size_t piece) {
  std::vector<std::string> pieces;
  for (std::size_t p = 0; p < bytes.size(); p += piece) pieces.push_back(bytes.substr(p, piece));
  return pieces;
}

}  // namespace

// Streams that are no RTCM 3 (RTCM 2, CMR, a format named only by the source
// table, one of no known kind) reach the receiver's port byte for byte, from
// their first byte to their last, and their format is told.
TEST(NtripClient, StreamsOfOtherFormatsReachThePortByteForByte) {
  struct Case { std::string stream; std::string tableFormat; std::string told; };
  const Case cases[] = {
      {Rtcm2Stream(6000), "", "RTCM 2"},
      {Rtcm2Stream(100), "", "RTCM 2"},  // ends before its format shows: judged at the end
      {CmrStream(40), "", "CMR"},
      {BinaryNoise(5000), "", "unknown format"},
      {BinaryNoise(300), "CMR+", "CMR+"},
      {Rtcm2Stream(500), "RTCM 2.3", "RTCM 2.3"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> chunks = Cut(c.stream, 700);
    chunks.insert(chunks.begin(), "ICY 200 OK\r\n");
    FakeCaster caster({{chunks, true}});
    Pty pty;
    ASSERT_TRUE(pty.port);
    Recorder r(caster.Port());
    r.client.AutoReconnect = false;
    if (!c.tableFormat.empty()) {
      r.client.MountPoints = {"OTHER", "MP"};
      r.client.MountPointFormat = {"RTCM 3.2", c.tableFormat};
    }
    r.client.SetSerialHandle(pty.port);
    r.client.Connect();
    ASSERT_TRUE(PumpUntil([&] { return r.Count(0) == 2; })) << c.told;
    EXPECT_EQ(pty.ReadAvailable(c.stream.size()), c.stream) << c.told;
    pollfd more{pty.master, POLLIN, 0};
    EXPECT_EQ(::poll(&more, 1, 50), 0) << c.told;
    ASSERT_TRUE(PumpUntil([&] { return !r.client.StreamFormatName.empty(); })) << c.told;
    EXPECT_EQ(r.client.StreamFormatName, c.told);
    EXPECT_FALSE(r.client.StreamIsRtcm3) << c.told;
    EXPECT_EQ(r.data, c.stream);
  }
}

// A port slower than a stream passed as received drops whole blocks, oldest
// first, told as blocks; what it gets is the stream's newest part unchanged.
TEST(NtripClient, APortSlowerThanAStreamAsReceivedLosesWholeBlocksAndTellsIt) {
  const std::string stream = Rtcm2Stream(200 * 1024);
  FakeCaster caster({{Cut("ICY 200 OK\r\n" + stream, 4000), false}});
  Pty pty;  // not read until the caster is through
  ASSERT_TRUE(pty.port);
  Recorder r(caster.Port());
  LossRecorder loss(r.client);
  r.client.SetForwardHoldMs(300);
  r.client.SetSerialHandle(pty.port);
  r.client.Connect();
  ASSERT_TRUE(PumpUntil([&] { return r.data.size() >= stream.size(); }));
  ASSERT_TRUE(PumpUntil([&] { return !loss.losses.empty(); }));
  EXPECT_TRUE(loss.losses.front().dropping);
  EXPECT_TRUE(loss.losses.front().asReceived);
  std::string got;
  ASSERT_TRUE(ReadUntilCaughtUp(pty, r, loss, got));
  const CorrectionForwarder::Loss& end = loss.losses.back();
  EXPECT_FALSE(end.dropping);
  EXPECT_TRUE(end.asReceived);
  EXPECT_GT(end.frames, 0u);
  EXPECT_EQ(got.size() + end.bytes, stream.size());
  EXPECT_EQ(stream.substr(stream.size() - 4000), got.substr(got.size() - 4000));  // the newest are kept
  r.client.Disconnect();
}

// A name is looked up folded to lower case without the locale, and every
// address it has is tried in turn: one that does not answer is passed over.
TEST(NtripClient, EachAddressOfTheNameIsTriedInTurn) {
  FakeCaster caster({{{"ICY 200 OK\r\n"}, false}});
  auto asked = std::make_shared<std::string>();
  const auto address = [](const char* text) {
    sockaddr_storage a{};
    auto& in = reinterpret_cast<sockaddr_in&>(a);
    in.sin_family = AF_INET;
    ::inet_pton(AF_INET, text, &in.sin_addr);
    return a;
  };
  // 127.0.0.2 is the loopback too, but the caster listens on 127.0.0.1 only.
  const std::vector<sockaddr_storage> addresses = {address("127.0.0.2"), address("127.0.0.1")};
  const char* saved = std::setlocale(LC_CTYPE, nullptr);
  const std::string before = saved ? saved : "C";
  std::setlocale(LC_CTYPE, "tr_TR.ISO-8859-9");  // where it exists: toupper/tolower of "I" are Turkish
  Recorder r(caster.Port());
  r.client.CasterHost = "CASTER.EXAMPLE.ORG";
  r.client.Lookup = [asked, addresses](const std::string& host, std::vector<sockaddr_storage>& found) {
    *asked = host;
    found = addresses;
    return true;
  };
  r.client.Connect();
  ASSERT_TRUE(PumpUntil([&] { return r.Count(2) == 1 || r.Count(4) == 1; }));
  std::setlocale(LC_CTYPE, before.c_str());
  EXPECT_EQ(*asked, "caster.example.org");
  EXPECT_EQ(r.Count(2), 1);
  EXPECT_TRUE(std::any_of(r.logs.begin(), r.logs.end(), [](const std::string& l) {
    return l.rfind("No answer from 127.0.0.2 (", 0) == 0 &&
           l.ends_with(") - trying the next address of CASTER.EXAMPLE.ORG");
  }));
  r.client.Disconnect();
}
