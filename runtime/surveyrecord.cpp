/*
 * Builds the day's two survey record lines from a sounding and appends them through the file
 * writer: a coordinates line for every sounding, and a simple XYZ line only for soundings with a
 * known grid position. Write opens the coordinates file, falling back to numbered alternatives and
 * remaking the day folders once, then queues the header and the line as one entry. Its completion
 * callbacks keep a shared State that reports each run of failures once and, when writing recovers,
 * how many soundings were lost. The callbacks hold the State by shared_ptr, so they still reach it
 * after the writer is gone, and Durable counts the lines the writer confirms are on disk.
 */
#include "runtime/surveyrecord.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "app/formats.h"
#include "app/helpers.h"
#include "app/textfile.h"
#include "platform/filewriter.h"
#include "platform/paths.h"

namespace survey {

const char* const kCoordinatesHeader =
    "Date,Lat,Lon,Easting,Northing,Elevation (Hi),Elevation (Lo),True Depth (Hi),True Depth (Lo),"
    "Raw Depth (Hi),Raw Depth (Lo),Message Format,Sound Velocity,Transducer Draft,GPS, RTK Antenna "
    "Height,Manual Tide,RTK Tide";

const char* const kSimpleXYZHeader = "Easting,Northing,Elevation";

// Starts with dateTime and puts a comma before every further column, so an empty column keeps its
// comma and the line always has the header's column count.
std::string CoordinatesLine(const SoundingRecord& r) {
  std::string s = r.dateTime;
  const auto column = [&s](const std::string& text) {
    s += ',';
    s += text;
  };
  const auto f2 = [](double v) { return FormatFixed(v, 2); };
  const bool known = r.position.Known;
  column(known ? FloatToStr(r.position.Latitude) : std::string());
  column(known ? FloatToStr(r.position.Longitude) : std::string());
  const bool grid = known && r.hasGrid;
  column(grid ? f2(r.easting) : std::string());
  column(grid ? f2(r.northing) : std::string());
  // Elevation is manual tide minus true depth: a tide of 1.50 and a true depth of 12.25 give
  // -10.75.
  column(r.highDepth ? f2(r.manualTide - r.trueDepthHi) : std::string());
  column(r.lowDepth ? f2(r.manualTide - r.trueDepthLo) : std::string());
  column(r.highDepth ? f2(r.trueDepthHi) : std::string());
  column(r.lowDepth ? f2(r.trueDepthLo) : std::string());
  column(r.highDepth ? FloatToStr(r.rawDepthHi) : std::string());
  column(r.lowDepth ? FloatToStr(r.rawDepthLo) : std::string());
  column(r.messageType);
  column(f2(r.soundVelocity));
  column(f2(r.draft));
  // Without a known position, the fix column reads 0 rather than being empty like the other
  // position columns.
  column(std::to_string(known ? r.fixQuality : 0));
  // The RTK columns need both a known position and a value in the optional; otherwise they stay
  // empty.
  column(known && r.rtkAntennaHeight ? f2(*r.rtkAntennaHeight) : std::string());
  column(f2(r.manualTide));
  column(known && r.rtkTide ? f2(*r.rtkTide) : std::string());
  return s;
}

std::string SimpleXYZLine(double easting, double northing, double elevation) {
  return FormatFixed(easting, 2) + "," + FormatFixed(northing, 2) + "," + FormatFixed(elevation, 2);
}

std::string SimpleXYZFileName() { return DayXYZFolder + StartDate + " Simple XYZ.csv"; }

// A dot counts as the extension only when it comes after the last slash. For example, "/a.b/log"
// with 2 gives "/a.b/log_2", not "/a_2.b/log", and "x.csv" with 1 gives "x_1.csv".
std::string AlternativeFileName(const std::string& fileName, int n) {
  const std::size_t slash = fileName.find_last_of('/');
  const std::size_t dot = fileName.find_last_of('.');
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  std::string suffix(1, '_');
  suffix += std::to_string(n);
  if (!hasExt) return fileName + suffix;
  return fileName.substr(0, dot) + suffix + fileName.substr(dot);
}

void MakeStartDayRecordFolders() {
  for (const std::string& f : {DayLogFolder, DayXYZFolder}) MakeStartDayFolder(f);
}

namespace {

// Up to 99 alternatives are tried after the name itself, 100 names in all.
constexpr int kAlternatives = 99;

// The first of the name and its alternatives that opens, or an empty name.
std::string OpenRecord(const std::string& fileName) {
  // Each call starts again from the plain name, so a later Write returns to the plain name as soon
  // as it opens again.
  for (int n = 0; n <= kAlternatives; ++n) {
    const std::string name = n == 0 ? fileName : AlternativeFileName(fileName, n);
    if (filewriter::OpenToAppend(name)) return name;
  }
  return "";
}

// A file's run of failures: told once, and at its end how many soundings it
// lost, from when to when.
struct FailureRun {
  bool reported = false;
  uint64_t lost = 0;
  std::string first, last;
  void Lose(const std::string& dateTime) {
    // The post-increment tests the count from before this loss, so only the first loss of a run
    // sets first.
    if (lost++ == 0) first = dateTime;
    last = dateTime;
  }
  // " (12 soundings from ... to ... could not be written)", or nothing.
  std::string Ended() {
    std::string text;
    // One loss names its time; more give the count and the span. For example, three losses at T1,
    // T2 and T3 read " (3 soundings, from T1 to T3, could not be written)".
    if (lost == 1) text = " (1 sounding, at " + first + ", could not be written)";
    else if (lost > 1)
      text = " (" + std::to_string(lost) + " soundings, from " + first + " to " + last + ", could not be written)";
    // Clearing reported and lost ends the run, so the next failure is told again and counted from
    // zero.
    reported = false;
    lost = 0;
    return text;
  }
};

}  // namespace

struct SurveyRecordWriter::State {
  // One failure run per file, so the two files report and count their failures separately.
  FailureRun record, xyz;
  // Increased in the writer's durable callbacks and read by Durable, hence atomic.
  std::atomic<uint64_t> durable{0};
};

SurveyRecordWriter::SurveyRecordWriter() : state_(std::make_shared<State>()) {}

uint64_t SurveyRecordWriter::Durable() const { return state_->durable.load(); }

void SurveyRecordWriter::Write(const SoundingRecord* sounding, const std::string& coordinatesFile,
                               const std::string& xyzFile, const Tell& tell,
                               const std::function<void(bool)>& recorded) {
  // The queued callbacks capture this copy, which keeps the state alive until they run.
  const std::shared_ptr<State> st = state_;
  // With a null sounding, Write only opens the file, adds the header to an empty file and may end
  // a failure run; nothing is counted lost and recorded is not called.
  const std::string dateTime = sounding ? sounding->dateTime : std::string();
  std::string used = OpenRecord(coordinatesFile);
  if (used.empty()) {
    // A failed open may be a missing day folder, so the folders are made again and every name is
    // tried once more.
    MakeStartDayRecordFolders();
    used = OpenRecord(coordinatesFile);
  }
  if (used.empty()) {
    if (!st->record.reported) {
      st->record.reported = true;
      tell("The survey record " + coordinatesFile + " cannot be opened; soundings are not recorded.");
    }
    if (sounding) st->record.Lose(dateTime);
    if (sounding && recorded) recorded(false);
    return;
  }
  std::string block;
  // An empty file gets the header in the same entry as the first line.
  if (filewriter::AppendedLength(used) == 0) block = std::string(kCoordinatesHeader) + "\n";
  if (sounding) block += CoordinatesLine(*sounding) + "\n";
  // The block is empty only when there is no sounding and the file already has content. With no
  // write to wait for, a pending failure run ends here, because the file opened.
  if (block.empty()) {
    if (st->record.reported)
      tell("The survey record " + used + " is written again; soundings are recorded" + st->record.Ended() + ".");
  } else {
    filewriter::Entry entry;
    entry.bytes = ToTextMode(block);
    const bool has = sounding != nullptr;
    // Runs once the writer has tried the entry. An opened file can still fail to be written, so it
    // repeats the failure bookkeeping, and it calls recorded only for a real sounding.
    entry.written = [st, tell, used, dateTime, has, recorded](bool ok, int) {
      if (!ok) {
        if (!st->record.reported) {
          st->record.reported = true;
          tell("The survey record " + used + " cannot be written; soundings are not recorded.");
        }
        if (has) st->record.Lose(dateTime);
      } else if (st->record.reported) {
        tell("The survey record " + used + " is written again; soundings are recorded" + st->record.Ended() + ".");
      }
      if (has && recorded) recorded(ok);
    };
    if (has)
      entry.durable = [st](bool ok) {
        if (ok) ++st->durable;
      };
    filewriter::AppendToFile(used, std::move(entry));
  }
  // The simple XYZ file holds grid positions only.
  if (!sounding || !sounding->position.Known || !sounding->hasGrid) return;

  // Without a high-frequency depth, the XYZ elevation uses the low-frequency true depth.
  const double trueDepth = sounding->highDepth ? sounding->trueDepthHi : sounding->trueDepthLo;
  const std::string xyzLine = SimpleXYZLine(sounding->easting, sounding->northing, sounding->manualTide - trueDepth);
  bool opened = filewriter::OpenToAppend(xyzFile);
  if (!opened) {
    MakeStartDayRecordFolders();
    opened = filewriter::OpenToAppend(xyzFile);
  }
  // Both the open failure below and the written callback use this, so both count into the same xyz
  // run.
  const auto xyzDone = [st, tell, xyzFile, dateTime](bool ok, int) {
    if (!ok) {
      if (!st->xyz.reported) {
        st->xyz.reported = true;
        tell("The simple XYZ file " + xyzFile + " cannot be written; its soundings are lost.");
      }
      st->xyz.Lose(dateTime);
    } else if (st->xyz.reported) {
      tell("The simple XYZ file " + xyzFile + " is written again" + st->xyz.Ended() + ".");
    }
  };
  if (!opened) {
    xyzDone(false, errno);
    return;
  }
  filewriter::Entry entry;
  entry.bytes = ToTextMode(
      (filewriter::AppendedLength(xyzFile) == 0 ? std::string(kSimpleXYZHeader) + "\n" : std::string()) + xyzLine +
      "\n");
  entry.written = xyzDone;
  filewriter::AppendToFile(xyzFile, std::move(entry));
}

}  // namespace survey
