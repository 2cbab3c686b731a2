#pragma once
// The day's survey records: "<start date> Coordinates.csv" in the LOG folder
// (one line per sounding, eighteen columns) and "<start date> Simple XYZ.csv"
// in the XYZ folder (easting, northing, elevation). Both are appended line
// by line through the survey's file writer; every line feed is stored as CR LF.
//
// Number forms: "general" is FloatToStr (up to 15 significant digits),
// "2 decimals" is FormatFixed(value, 2) (halves away from zero).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/position.h"

namespace survey {

// One sounding with everything its record line shows. A sounding taken
// without a current position (position not Known) leaves Lat, Lon, Easting
// and Northing empty, carries fix quality 0 and has no simple XYZ line. A
// position without a grid position (hasGrid false) keeps Lat, Lon and the
// fix, leaves Easting and Northing empty and has no simple XYZ line. A
// sounding without the high-frequency depth (highDepth false: a sounder that
// gives only the low one, or a dual-frequency line whose high field was
// empty) leaves the three high-frequency columns empty; its simple XYZ line
// carries the low-frequency elevation. A sounding without a measured
// low-frequency depth (lowDepth false: a single-frequency sounder, or a
// dual-frequency line whose low field was empty) leaves the three
// low-frequency columns empty.
struct SoundingRecord {
  std::string dateTime;         // "YYYY-MM-DD hhnnsszzz"
  bool hasGrid = true;          // easting and northing are that position's grid position
  bool highDepth = true;        // the sounder gave the high-frequency depth
  bool lowDepth = true;         // the low-frequency columns hold a measured depth
  GeoPosition position;         // latitude and longitude general; none: Lat .. Northing empty, fix 0
  double easting = 0;           // 2 decimals
  double northing = 0;          // 2 decimals
  double trueDepthHi = 0;       // 2 decimals; elevation (Hi) = manualTide - trueDepthHi
  double trueDepthLo = 0;       // 2 decimals; elevation (Lo) = manualTide - trueDepthLo
  double rawDepthHi = 0;        // general
  double rawDepthLo = 0;        // general
  std::string messageType;      // the echo-sounder type text
  double soundVelocity = 0;     // 2 decimals: the sound velocity applied
  double draft = 0;             // 2 decimals: the draft applied
  int fixQuality = 0;           // integer
  // 2 decimals; empty when the sounding's position is not RTK fixed or no
  // RTK height was measured with it (never another epoch's, never 0 for none)
  std::optional<double> rtkAntennaHeight;
  double manualTide = 0;        // 2 decimals
  std::optional<double> rtkTide;  // 2 decimals; empty as rtkAntennaHeight
};

// Header of the coordinates file, without its line feed (the sixteenth name
// begins with a blank).
extern const char* const kCoordinatesHeader;
// The eighteen columns of one sounding, without the line feed.
std::string CoordinatesLine(const SoundingRecord& r);

extern const char* const kSimpleXYZHeader;  // "Easting,Northing,Elevation"
std::string SimpleXYZLine(double easting, double northing, double elevation);

// DayXYZFolder + StartDate + " Simple XYZ.csv".
std::string SimpleXYZFileName();

// The name with "_" and n inserted before the extension:
// ".../2026-01-30 Coordinates.csv", 3 -> ".../2026-01-30 Coordinates_3.csv".
std::string AlternativeFileName(const std::string& fileName, int n);

// Creates the data root, the start date's folder and its LOG and XYZ folders
// when they are missing.
void MakeStartDayRecordFolders();

// Writes the records of the echo-sounder lines through the survey's file
// writer, which keeps both files open while the survey runs (filewriter.h).
class SurveyRecordWriter {
 public:
  SurveyRecordWriter();
  // What the writing tells (a failure, its end), on the writer's thread, in order.
  using Tell = std::function<void(const std::string&)>;

  // In a file-writer job. Opens coordinatesFile for appending, or when that
  // fails the first of its alternatives _1 .. _99 that opens; writes the
  // header when the file is empty; then, when sounding is given, its line,
  // and when it has a position the simple XYZ line into xyzFile (with its
  // header when that file is empty).
  // When no name opens, or the XYZ file does not open, the start day's record
  // folders are made again and the opening is tried once more; a failure
  // after that is told once (until the file can be written again, when the
  // soundings that could not be written are counted, with their span).
  // recorded is told whether the sounding's line was written.
  void Write(const SoundingRecord* sounding, const std::string& coordinatesFile, const std::string& xyzFile,
             const Tell& tell, const std::function<void(bool)>& recorded = {});

  // Soundings whose record line is written and on the disk.
  uint64_t Durable() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace survey
