/*
 * Names, reads and writes the files of the four stage lists. StageName gives each list's file
 * stem, from which ProgramListFile and DatedListFile build the two paths. JoinListText writes
 * lines in the CR LF form that ProbeFileLines splits again, and LoadStartList tries the dated copy
 * before the program-folder file.
 */
#include "planning/svplists.h"

#include <algorithm>
#include <cerrno>

#include "app/helpers.h"
#include "app/textfile.h"
#include "app/textlines.h"
#include "platform/paths.h"

namespace svp {

const char* StageName(Stage s) {
  switch (s) {
    case Stage::RawData: return "mRawSVData";
    case Stage::Extracted: return "mRawSVExtracted";
    case Stage::Averaged: return "mSortedAveragedSV";
    case Stage::Column: return "mSVPColumn";
  }
  // Reached only for a value outside the four enumerators; it gives an empty stem.
  return "";
}

std::string ProgramListFile(Stage s) { return platform::ProgramFolder() + StageName(s) + ".ini"; }

std::string DatedListFile(Stage s) { return DaySVPFolder + DateText() + " " + StageName(s) + ".ini"; }

std::string JoinListText(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

bool ProbeFileLines(const std::string& bytes, std::vector<std::string>& lines, std::string* why) {
  // Line ends counted before the lines are made (CR LF counts two).
  const auto breaks = static_cast<std::size_t>(std::count_if(bytes.begin(), bytes.end(), textlines::IsLineEnd));
  std::vector<std::string> cut;
  if (breaks <= 2 * kMaxProbeFileLines) cut = SplitTextLines(bytes);
  if (breaks > 2 * kMaxProbeFileLines || cut.size() > kMaxProbeFileLines) {
    if (why) *why = "it holds more than the " + std::to_string(kMaxProbeFileLines) + " lines such a file may hold";
    return false;
  }
  lines = std::move(cut);
  return true;
}

bool LoadStartList(Stage s, std::vector<std::string>& lines, std::string* Why) {
  // The dated copy first: when it is there, it is the list, or nothing is.
  for (const std::string& name : {DatedListFile(s), ProgramListFile(s)}) {
    std::string bytes, why;
    std::vector<std::string> read;
    if (!ReadWholeFile(name, bytes, kMaxProbeFileBytes, &why)) {
      // Only a missing file moves on to the next name; any other failure stops the search and is
      // reported.
      if (errno == ENOENT) continue;  // not there
    } else if (ProbeFileLines(bytes, read, &why)) {
      lines = std::move(read);
      return true;
    }
    if (Why) *Why = name + " cannot be read: " + why;
    return false;
  }
  // Neither file exists: false, with Why left untouched.
  return false;
}

bool HasValue(const std::vector<std::string>& lines) {
  for (const std::string& l : lines)
    if (l.find_first_not_of(" \t\r\n\f\v") != std::string::npos) return true;
  return false;
}

}  // namespace svp
