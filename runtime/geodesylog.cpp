#include "runtime/geodesylog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <stdexcept>

#include "app/formats.h"
#include "app/helpers.h"
#include "app/settingsfile.h"
#include "app/textfile.h"
#include "platform/clock.h"
#include "platform/filewriter.h"
#include "platform/paths.h"

std::vector<std::string> GeodesyLogHeader(const std::string& date) {
  return {"GEODETIC PARAMETERS LOG - " + date, std::string(40, '='), ""};
}

std::vector<std::string> GeodesyLogBlock(const devicesettings::GeodeticTexts& g, const std::string& time) {
  auto yn = [](bool b) { return std::string(b ? "Yes" : "No"); };
  return {
      "=== SESSION START: " + time + " ===",
      "",
      "--- ELLIPSOID ---",
      "Semi-Major Axis: " + g.semiMajorAxis,
      "Inverse Flattening: " + g.flattening,
      "",
      "--- DATUM TRANSFORMATION ---",
      "Name of Datum: " + g.datumName,
      "Use DTP: " + yn(g.useDTP),
      "X/Y/Z Rotation: " + g.rotX + ", " + g.rotY + ", " + g.rotZ,
      "X/Y/Z Shift: " + g.shiftX + ", " + g.shiftY + ", " + g.shiftZ,
      "Scale PPM: " + g.scalePpm,
      "",
      "--- TRANSVERSE MERCATOR ---",
      "Use TM: " + yn(g.useTM),
      "CM: " + g.centralMeridian + ", Ref Lat: " + g.referenceLatitude + ", SF: " + g.scaleFactor,
      "FE: " + g.falseEasting + ", FN: " + g.falseNorthing,
      "",
      "--- LAMBERT CONFORMAL CONIC ---",
      "Use LCC: " + yn(g.useLCC),
      "SP1: " + g.lccSP1 + ", SP2: " + g.lccSP2,
      "CP: " + g.lccCP + ", CM: " + g.lccM,
      "FE: " + g.lccFE + ", FN: " + g.lccFN,
      "",
      std::string(40, '-'),
      "",
  };
}

devicesettings::GeodeticTexts StoredGeodesy(const IniFile& ini) {
  devicesettings::GeodeticTexts g;
  g.useTM = g.useDTP = g.useLCC = g.lambert1 = false;
  devicesettings::ReadGeodeticSection(ini, g);
  return g;
}

std::string GeodesyLogFileName() { return DayLogFolder + DateText() + " Geodesy.txt"; }

void AppendGeodesyBlock(const std::string& fileName, const std::string& date,
                        const std::vector<std::string>& block) {
  // The day folder may have been deleted during the survey: make it again.
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(fileName).parent_path(), ec);
  // Appended like every log: the file is never written anew, whatever its
  // size. A new file begins with its header; a file whose last line has no
  // line end (cut short) gets one first, so the block starts on a line of
  // its own.
  bool created = false;
  const int fd = OpenFileToAppend(fileName, &created);
  if (fd < 0) throw std::runtime_error("Cannot create file \"" + fileName + "\".");
  const bool ended = !created && EndCutLastLine(fd);
  struct stat st {};
  const bool empty = ::fstat(fd, &st) == 0 && st.st_size == 0;  // new, or left empty by a power cut
  std::string text;
  for (const auto& l : empty ? GeodesyLogHeader(date) : std::vector<std::string>{}) text += l + "\n";
  for (const auto& l : block) text += l + "\n";
  const bool ok = AppendWhole(fd, ToTextMode(text));
  if (::close(fd) != 0 && errno != EINTR) throw std::runtime_error("Cannot create file \"" + fileName + "\".");
  if (!ok) throw std::runtime_error("Cannot create file \"" + fileName + "\".");
  // On the disk with the survey's other files, without the window waiting.
  filewriter::SyncFile(fileName, created);
  if (ended)
    LogEvent("The end of " + fileName +
             " was cut (a power cut or a crash while it was written): its last line was ended, and the new lines "
             "start on a line of their own.");
}

void WriteGeodesyLog(const devicesettings::GeodeticTexts& g) {
  AppendGeodesyBlock(GeodesyLogFileName(), DateText(), GeodesyLogBlock(g, FormatTime(platform::Now())));
}

void WriteGeodesyLog() { WriteGeodesyLog(StoredGeodesy(IniFile())); }
