#pragma once
// Depth intake of the echo sounder: recognises a line by the chosen message
// type, scans the raw depth(s) with the user's scan format, corrects them for
// sound velocity and draft and writes the survey records.
//
// Message types (exact names), the sentence a line must be (its address ends
// in the type's letters, and it is whole: DPT with its 3 fields or its depth
// and a checksum that holds, DBT with its 7, see nmea::IsWholeSentence) and
// what else it must contain
// (case-sensitive, anywhere in the line):
//   "Quarix SMT"      any line   "SMT"            high depth, battery   2 values
//   "NMEA DPT"        DPT                         high depth            1
//   "NMEA DBT"        DBT                         high depth            1
//   "Quarix XDR HI"   XDR        "XDHI"           high depth            1
//   "Quarix XDR LO"   XDR        "XDHI", "XDLO"   low depth             1
//   "Quarix XDR H/L"  XDR        "XDHI", "XDLO"   high, low depth       2
//   "ODC HI"          any line   ",B,"            high depth            1
//   "OTHER"           any line   nothing          high depth            1
// The scan must reach every value the type reads (a line with fewer fields
// takes nothing). A field the format skips may be empty (see scanformat);
// a depth field that is empty gives no depth. A dual-frequency line whose one
// depth field is empty (the other frequency lost the bottom) is a sounding of
// the frequency that was measured; an empty battery field takes the depth and
// leaves the battery shown as it was.
//
// Correction: true depth = raw x sound velocity / 1500 + draft, the sound
// velocity being the single value, or with the profile in use the line
// trunc(raw + 0.5) of the per-metre column.
//
// A sounding's depth is the high one when the line gave it, else the low one
// (a "Quarix XDR LO" line, a dual-frequency line without its high depth). It
// is recorded when that raw depth is not 0, the depth alarm compares it, and
// it is the depth the map and the echogram show. A sounding without the high
// depth gives no high depth (0, label "--.-", not the draft alone), leaves
// the record's high-frequency columns empty, and its simple XYZ line carries
// the low-frequency elevation; a dual-frequency sounding without the low
// depth leaves the low-frequency columns empty and shows "--.-" for it.
//
// Lines that arrive but give no depth for kNothingMs (LineYield) are told
// once per survey start with the first of them, and again when a line gives
// one; so is a frequency of a dual-frequency sounder that gives no depth.
#include <QDateTime>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/position.h"
#include "runtime/editvalue.h"
#include "app/scanformat.h"
#include "runtime/lineyield.h"
#include "runtime/surveyrecord.h"

namespace survey {

enum class DepthValues { High, HighBattery, Low, HighLow };

struct SounderRule {
  const char* type;
  const char* sentence;  // the NMEA sentence type the line must be; nullptr: any line
  const char* tag1;  // nullptr: no tag
  const char* tag2;  // nullptr: no second tag
  int required;      // values the scan must store
  DepthValues values;
};

// The eight types, in the order above.
const std::vector<SounderRule>& SounderRules();
// The rule of exactly this type text, nullptr for any other text.
const SounderRule* FindSounderRule(const std::string& messageType);

struct DepthScan {
  bool tagsFound = false;
  bool taken = false;              // the line gave a depth (high, low or both)
  bool high = false, low = false;  // which depths it gave
  bool hasBattery = false;
  double rawHi = 0, rawLo = 0, battery = 0;
};
// Tags and scan of one line. The format must have passed CheckUserFormat for
// the rule's required count; otherwise nothing is taken.
DepthScan ScanDepthLine(const SounderRule& rule, const scanformat::Format& format,
                        const std::string& line);

inline double CorrectedDepth(double raw, double soundVelocity, double draft) {
  return raw * soundVelocity / 1500 + draft;
}

// Sound velocity for a raw depth from the per-metre column (line i holds the
// sound velocity of i metres). Beyond the column's end its last line is used;
// an empty column or a line that is not a number gives the single sound
// velocity, or no depth when none is set (singleSV not above 0); a negative
// raw depth takes no depth. problem names what happened
// (empty when the column served as it is).
struct ColumnSV {
  bool depthOk = true;
  double soundVelocity = 0;
  std::string problem;
};
ColumnSV SoundVelocityFromColumn(const std::vector<std::string>& column, double raw, double singleSV);

// What the depth handler reads for one line.
struct DepthLineInput {
  std::string line;
  std::string messageType;     // FGPS cSBESMessage text
  std::string scanFormat;      // FGPS eSBESFormat text
  std::string draftText;       // Offsets OffsetA text
  std::string depthAlarmText;  // Navset edDepthAlert1 text
  bool useSVP = false;         // fSVP cUseSVP checked
  std::vector<std::string> svColumn;  // fSVP mSVPColumn lines (read only with useSVP)
  double svValue = 0;          // SVValue
  double tideHt = 0;           // TideHtValue
  // The sounding's position: the receiver's current position and its own
  // conversion to the grid. Without one (no position the receiver gave, or a
  // stale one) the record has no position; a position that does not convert
  // (hasGrid false) keeps latitude, longitude and fix without E/N.
  GeoPosition position;                      // the receiver's current position, or none
  bool hasGrid = true;
  double gridEasting = 0, gridNorthing = 0;  // its grid position
  int fixQuality = 0;                        // the fix quality of that position
  // The RTK antenna height and tide measured with that very position when it
  // is RTK fixed (gnss::RtkForPosition); none otherwise: the record's RTK
  // columns are then empty.
  std::optional<double> rtkAntennaHeight, rtkTide;
  // When the line arrived at its port (invalid: now): the record is dated
  // when the sounding arrived, not when it was handled.
  QDateTime arrivedAt;
};

struct DepthLineResult {
  bool knownType = false;  // false: none of the eight types; nothing below applies
  bool taken = false;      // a depth was taken (TrueDepthHi/Lo, NewDepthAvailable, labels)
  double rawHi = 0, rawLo = 0;
  double trueHi = 0, trueLo = 0;  // 0 when no depth was taken, or that frequency gave none
  double depth = 0;               // the sounding's depth: trueHi when the line gave it, else trueLo
  double svUsed = 0;
  double draft = 0;            // the draft applied
  double depthAlarmValue = 0;  // DepthAlarmValue
  bool alarm = false;          // taken and the sounding's depth at or below the alarm depth
  std::string labelHi = "--.-", labelLo = "--.-";
  bool battery = false;        // a "Quarix SMT" depth was taken with its battery value: show batteryText
  std::string batteryText;
  // The sounding line reached the coordinates file; with the file writer
  // started (filewriter::Start): the line was handed to it, and
  // DepthIntake::SoundingsOnDisk counts it once it is on the disk.
  bool recorded = false;
  std::vector<std::string> reports;  // for the message window and events log, each given once
};

class DepthIntake {
 public:
  // Handles one echo-sounder line. The record files are CoordinatesFileName
  // and SimpleXYZFileName() unless set below.
  DepthLineResult TakeLine(const DepthLineInput& in);
  // A survey starts: lines that give no depth may be told again.
  void Restart();

  // Reads the draft through another reader of the same edit (the GNSS
  // intake's offsets copy), which must outlive this intake: both then keep
  // one last valid value and tell a bad text once.
  void ShareDraft(EditValue& draft) { sharedDraft_ = &draft; }

  // With the file writer started the records are written on its thread, and
  // what their writing tells arrives later, on the window's thread, here.
  std::function<void(const std::string&)> LateReports;

  // Soundings whose record line is written and on the disk.
  uint64_t SoundingsOnDisk() const { return writer_->Durable(); }

  // Record files (tests; empty means the day's names).
  std::string coordinatesFile;
  std::string xyzFile;

 private:
  const scanformat::Format& FormatFor(const std::string& text);
  EditValue alarm_{"Depth alarm (Shallow Water)"};
  EditValue draft_{"Offset A (transducer draft)"};
  EditValue* sharedDraft_ = nullptr;
  std::string formatText_;
  std::unique_ptr<scanformat::Format> format_;
  OnceReporter reporter_;
  LineYield depthYield_;             // the lines give a depth
  LineYield highYield_, lowYield_;   // a dual-frequency line gives each frequency's depth
  // Shared with the writes still queued.
  std::shared_ptr<SurveyRecordWriter> writer_ = std::make_shared<SurveyRecordWriter>();
};

}  // namespace survey
