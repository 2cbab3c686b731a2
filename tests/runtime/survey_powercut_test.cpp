// The survey's records through a power cut: what the disk keeps of them, and
// the next survey's start on what it kept.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/helpers.h"
#include "app/textfile.h"
#include "platform/filewriter.h"
#include "runtime/depthintake.h"
#include "runtime/surveyrecord.h"
#include "tests/support/tempenv.h"

namespace {

using survey::DepthIntake;
using survey::DepthLineInput;

// A strict power cut: the disk keeps of a file only what was synced, and a
// new file only when its folder was synced after the file was made. Of what
// was written and not synced, the cut may leave nothing, a part (a line cut
// anywhere), or NUL bytes (blocks the file was given but whose data never
// reached the disk).
class PowerCut {
 public:
  PowerCut() {
    std::lock_guard lock(mutex_);
    model_ = this;
  }
  ~PowerCut() {
    filewriter::SetSyncForTests(nullptr);
    std::lock_guard lock(mutex_);
    model_ = nullptr;
  }
  // From now on syncs are kept track of (the files of earlier runs are on the disk).
  void Arm() {
    std::lock_guard lock(mutex_);
    cut_ = false;
    synced_.clear();
    named_.clear();
    filewriter::SetSyncForTests(&PowerCut::Sync);
  }
  // The power goes: nothing synced from here on counts.
  void Cut() {
    std::lock_guard lock(mutex_);
    cut_ = true;
  }
  // What the disk holds after the cut, made so on the files under folder
  // (the files as they were at Arm: before, with their lengths). Of what
  // was not synced, the cut leaves by turns (turn % 3) nothing, NUL bytes,
  // or a part.
  void Apply(const std::map<std::string, off_t>& before, std::mt19937& rng, int turn) {
    std::lock_guard lock(mutex_);
    for (const auto& [file, length] : Files()) {
      const auto was = before.find(file);
      if (was == before.end() && !named_.count(file)) {
        ::unlink(file.c_str());  // its name never reached the disk
        continue;
      }
      const auto s = synced_.find(file);
      const off_t keep = std::max(s == synced_.end() ? 0 : s->second, was == before.end() ? 0 : was->second);
      const off_t unsynced = length - keep;
      ASSERT_GE(unsynced, 0) << file;
      ASSERT_EQ(::truncate(file.c_str(), keep), 0);
      if (unsynced == 0) continue;
      const off_t extra = std::uniform_int_distribution<off_t>(1, unsynced)(rng);
      switch (turn % 3) {
        case 0:  // nothing of it
          break;
        case 1:  // the file grew, its data did not arrive
          ASSERT_EQ(::truncate(file.c_str(), keep + extra), 0);
          break;
        default: {  // a part of it, cut anywhere: restore it from a copy of the tail
          ASSERT_EQ(::truncate(file.c_str(), keep), 0);
          const std::string tail = tails_[file].substr(0, static_cast<std::size_t>(extra));
          const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND);
          ASSERT_GE(fd, 0);
          ASSERT_EQ(::write(fd, tail.data(), tail.size()), static_cast<ssize_t>(tail.size()));
          ::close(fd);
        }
      }
    }
  }
  // The unsynced tails, read before Apply cuts them off.
  void KeepTails() {
    std::lock_guard lock(mutex_);
    tails_.clear();
    for (const auto& [file, length] : Files()) {
      const auto s = synced_.find(file);
      const off_t keep = s == synced_.end() ? 0 : s->second;
      std::string bytes;
      ReadWholeFile(file, bytes);
      tails_[file] = bytes.size() > static_cast<std::size_t>(keep) ? bytes.substr(static_cast<std::size_t>(keep)) : "";
    }
  }
  void SetFolders(std::vector<std::string> folders) { folders_ = std::move(folders); }
  std::map<std::string, off_t> Files() const {
    std::map<std::string, off_t> files;
    for (const std::string& folder : folders_) {
      DIR* d = ::opendir(folder.c_str());
      if (!d) continue;
      while (dirent* e = ::readdir(d)) {
        const std::string path = folder + e->d_name;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files[path] = st.st_size;
      }
      ::closedir(d);
    }
    return files;
  }

 private:
  static int Sync(int fd) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    struct stat st {};
    if (n <= 0 || ::fstat(fd, &st) != 0) return -1;
    const std::string path(target, static_cast<std::size_t>(n));
    std::lock_guard lock(mutex_);
    if (!model_ || model_->cut_) return 0;
    if (S_ISDIR(st.st_mode)) {
      // The names in the folder are on the disk now.
      if (DIR* d = ::opendir(path.c_str())) {
        while (dirent* e = ::readdir(d)) model_->named_.insert(path + "/" + e->d_name);
        ::closedir(d);
      }
    } else {
      model_->synced_[path] = st.st_size;
    }
    return ::fdatasync(fd);
  }
  static std::mutex mutex_;
  static PowerCut* model_;
  bool cut_ = false;
  std::map<std::string, off_t> synced_;
  std::set<std::string> named_;
  std::map<std::string, std::string> tails_;
  std::vector<std::string> folders_;
};
std::mutex PowerCut::mutex_;
PowerCut* PowerCut::model_ = nullptr;

// Sounding i of survey run r gives the raw depth 10 x (r + 1) + i / 100, at
// a grid position (so it has a simple XYZ line too).
DepthLineInput Sounding(int run, int i) {
  DepthLineInput in;
  char line[64];
  std::snprintf(line, sizeof line, "$SDDPT,%.2f,0.5", 10.0 * (run + 1) + i / 100.0);
  in.line = line;
  in.messageType = "NMEA DPT";
  in.scanFormat = "%*6s,%lf";
  in.draftText = "0.50";
  in.svValue = 1480;
  in.position.Known = true;
  in.position.Longitude = 9;
  in.gridEasting = 500000;
  in.gridNorthing = 1000;
  return in;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> f(1);
  for (char c : line) {
    if (c == ',') f.emplace_back();
    else f.back() += c;
  }
  return f;
}

// Cut at random moments of a 20 Hz survey, each cut followed by the next
// survey on what the disk kept: at most 1.5 s of soundings are lost (those
// of the last moments), none is doubled or out of order, no NUL byte stays,
// and every new survey's records are whole lines of their own, however the
// cut left the end of the file; a cut end that was ended is told. Every
// sounding the survey counted as recorded when the power went is there.
TEST(SurveyPowerCut, ACutLosesAtMostASecondAndAHalfAndTheNextSurveyStartsOnAWholeLine) {
  TempEnv env;
  MakeDayFolders();
  PowerCut model;
  model.SetFolders({DayLogFolder, DayXYZFolder});
  std::mt19937 rng(67);
  std::vector<std::string> told;
  filewriter::SetNoticeHandler([&](const std::string& text) { told.push_back(text); });
  constexpr int kRuns = 6, kHz = 20, kMs = 1000 / kHz;
  std::vector<int> fedBeforeCut;
  std::vector<int> toldOnDisk;  // the soundings the survey counted as on the disk when the power went
  // Whether the last cut left the records with a cut end (a part of a line,
  // NUL bytes), which the next start ends and tells.
  bool cutEnd = false;
  int cutEnds = 0;
  const auto endsCut = [] {
    std::string bytes;
    ReadWholeFile(CoordinatesFileName, bytes);
    return !bytes.empty() && bytes.back() != '\n';
  };
  for (int run = 0; run <= kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const std::map<std::string, off_t> before = model.Files();
    model.Arm();
    filewriter::Start();
    {
      DepthIntake intake;
      const int cutAtMs = run == kRuns ? 500 : std::uniform_int_distribution<int>(700, 2500)(rng);
      const auto start = std::chrono::steady_clock::now();
      int fed = 0;
      for (int i = 0;; ++i) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(i * kMs));
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(cutAtMs)) {
          toldOnDisk.push_back(static_cast<int>(intake.SoundingsOnDisk()));
          model.Cut();
          fed = i;
          break;
        }
        ASSERT_TRUE(intake.TakeLine(Sounding(run, i)).recorded);
        if (i % 10 == 0) LogEvent("run " + std::to_string(run) + " sounding " + std::to_string(i));
      }
      fedBeforeCut.push_back(fed);
      ASSERT_TRUE(filewriter::StopForTests(10000));
    }
    QCoreApplication::processEvents();
    const bool toldCut = std::any_of(told.begin(), told.end(), [](const std::string& t) {
      return t.find(CoordinatesFileName) != std::string::npos && t.find(" was cut ") != std::string::npos;
    });
    EXPECT_EQ(toldCut, cutEnd) << "run " << run;
    if (run == kRuns) break;  // the last run only shows the start on the last cut
    model.KeepTails();
    told.clear();
    model.Apply(before, rng, run);
    cutEnd = endsCut();
    cutEnds += cutEnd;
  }
  filewriter::SetNoticeHandler({});
  EXPECT_GE(cutEnds, 2);  // the runs whose cut left NUL bytes or a part of a line

  std::string records;
  ASSERT_TRUE(ReadWholeFile(CoordinatesFileName, records));
  EXPECT_EQ(records.find('\0'), std::string::npos);
  const std::vector<std::string> lines = SplitTextLines(records);
  std::vector<std::vector<int>> soundings(kRuns + 1);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::vector<std::string> f = Fields(lines[n]);
    if (lines[n] + "\r\n" == survey::kCoordinatesHeader + std::string("\r\n")) continue;
    if (f.size() != 18 || f[0].rfind("2026-01-30 ", 0) != 0) {
      // The part of a line a cut left: never a line of the run after it.
      EXPECT_LT(f.size(), 18u) << "line " << n << ": " << lines[n];
      continue;
    }
    const double raw = std::stod(f[9]);
    const int run = static_cast<int>(raw / 10) - 1;
    ASSERT_GE(run, 0);
    ASSERT_LE(run, kRuns);
    soundings[static_cast<std::size_t>(run)].push_back(static_cast<int>(std::lround((raw - 10.0 * (run + 1)) * 100)));
  }
  for (int run = 0; run <= kRuns; ++run) {
    const std::vector<int>& got = soundings[static_cast<std::size_t>(run)];
    for (std::size_t k = 0; k < got.size(); ++k) ASSERT_EQ(got[k], static_cast<int>(k)) << "run " << run;
    const int lost = fedBeforeCut[static_cast<std::size_t>(run)] - static_cast<int>(got.size());
    std::printf("run %d: %d soundings fed before the cut, %d lost\n", run, fedBeforeCut[static_cast<std::size_t>(run)],
                lost);
    // What was counted as recorded is there.
    EXPECT_LE(toldOnDisk[static_cast<std::size_t>(run)], static_cast<int>(got.size())) << "run " << run;
    if (run < kRuns) EXPECT_LE(lost, kHz * 3 / 2) << "run " << run;
    else EXPECT_EQ(lost, 0);  // no cut: all of it
  }
  // The simple XYZ file: whole lines of three fields, or a cut part standing alone.
  std::string xyz;
  ASSERT_TRUE(ReadWholeFile(survey::SimpleXYZFileName(), xyz));
  EXPECT_EQ(xyz.find('\0'), std::string::npos);
  const std::vector<std::string> xyzLines = SplitTextLines(xyz);
  ASSERT_FALSE(xyzLines.empty());
  EXPECT_EQ(Fields(xyzLines.back()).size(), 3u);
  std::string log;
  ASSERT_TRUE(ReadWholeFile(EventsLogFileName(), log));
  EXPECT_EQ(log.find('\0'), std::string::npos);
}

// A survey record and a simple XYZ file that an earlier survey left with a
// cut end: the next survey's first record is whole, on a line of its own,
// after what was there (NUL bytes taken off), and the mending is told once
// for each file.
TEST(SurveyPowerCut, TheNextSurveysFirstRecordIsWholeOnItsOwnLineAfterACutEnd) {
  const std::string header = std::string(survey::kCoordinatesHeader) + "\r\n";
  const std::string earlier = "2026-01-30 143500000,0,9,500000.00,1000.00,-9.50,,10.50,,10,,NMEA DPT,1480.00,0.50,"
                              "0,0.00,1.00,0.00\r\n";
  struct Case {
    const char* what;
    std::string records, xyz;  // as the cut left them
    std::string recordsKept, xyzKept;  // before the new lines
  };
  const std::string cut = "2026-01-30 143500050,0,9,5000";
  const std::string nul(3000, '\0');
  const std::vector<Case> cases = {
      {"a cut line", header + earlier + cut, "Easting,Northing,Elevation\r\n500000.00,10",
       header + earlier + cut + "\r\n", "Easting,Northing,Elevation\r\n500000.00,10\r\n"},
      {"NUL bytes", header + earlier + nul, "Easting,Northing,Elevation\r\n" + nul, header + earlier,
       "Easting,Northing,Elevation\r\n"},
      {"a cut line and NUL bytes", header + earlier + cut + nul, "Easting,Northing,Elevation\r\n500000" + nul,
       header + earlier + cut + "\r\n", "Easting,Northing,Elevation\r\n500000\r\n"},
      {"only NUL bytes", nul, nul, header, "Easting,Northing,Elevation\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempEnv env;
    MakeDayFolders();
    survey::MakeStartDayRecordFolders();
    const auto put = [](const std::string& file, const std::string& bytes) {
      const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      ::close(fd);
    };
    put(CoordinatesFileName, c.records);
    put(survey::SimpleXYZFileName(), c.xyz);
    std::vector<std::string> told;
    filewriter::SetNoticeHandler([&](const std::string& text) { told.push_back(text); });
    DepthIntake intake;
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(intake.TakeLine(Sounding(0, i)).recorded);
    filewriter::SetNoticeHandler({});
    const std::string records = env.ReadFile(CoordinatesFileName), xyz = env.ReadFile(survey::SimpleXYZFileName());
    ASSERT_EQ(records.substr(0, c.recordsKept.size()), c.recordsKept);
    ASSERT_EQ(xyz.substr(0, c.xyzKept.size()), c.xyzKept);
    const std::vector<std::string> added = SplitTextLines(records.substr(c.recordsKept.size()));
    ASSERT_EQ(added.size(), 2u);
    for (const std::string& line : added) {
      EXPECT_EQ(Fields(line).size(), 18u) << line;
      EXPECT_EQ(line.rfind("2026-01-30 143512345,0,9,500000.00,1000.00,", 0), 0u) << line;
    }
    EXPECT_EQ(xyz.substr(c.xyzKept.size()), "500000.00,1000.00,-10.37\r\n500000.00,1000.00,-10.38\r\n");
    ASSERT_EQ(told.size(), 2u);
    EXPECT_NE(told[0].find(CoordinatesFileName), std::string::npos) << told[0];
    EXPECT_NE(told[1].find(survey::SimpleXYZFileName()), std::string::npos) << told[1];
  }
}

}  // namespace
