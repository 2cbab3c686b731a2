#include "app/helpers.h"

#include <QtGlobal>
#include <cerrno>
#include <functional>
#include <mutex>

#include "platform/failurerun.h"
#include "platform/filewriter.h"

#include <QString>

#include "app/formats.h"
#include "app/textfile.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/prompts.h"

std::string StartDate;
std::string DayFolder;
std::string DayLayoutFolder;
std::string DayLogFolder;
std::string DayXYZFolder;
std::string DaySVPFolder;
std::string CoordinatesFileName;

void InitDayFolderTexts() {
  StartDate = DateText();
  DayFolder = platform::DataRoot() + StartDate + "/";
  DayLayoutFolder = DayFolder + "QVT/";
  DayLogFolder = DayFolder + "LOG/";
  DayXYZFolder = DayFolder + "XYZ/";
  DaySVPFolder = DayFolder + "SVP/";
  CoordinatesFileName = DayLogFolder + StartDate + " Coordinates.csv";
}

std::string DateText() { return FormatDate(platform::Now()); }

std::string TimeText() { return FormatTime(platform::Now()).substr(0, 4); }

void MakeDayFolders() {
  try {
    std::string root = platform::DataRoot();
    root.pop_back();  // without the trailing '/'
    const std::string day = root + "/" + DateText();
    for (const std::string& f : {root, day, day + "/QVT", day + "/LOG", day + "/SVP"})
      platform::MakeFolder(f);
  } catch (...) {
    prompts::ShowMessage(QString::fromStdString(
        "Cannot create log folder " + platform::DataRoot() +
        "LOG/. Check if you are authorized create folder at this address."));
  }
}

bool MakeStartDayFolder(const std::string& folder) {
  std::string root = platform::DataRoot();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  std::string day = DayFolder;
  while (day.size() > 1 && day.back() == '/') day.pop_back();
  std::string target = folder;
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  for (const std::string& f : {root, day}) platform::MakeFolder(f);
  // Below the day folder, every level down to the folder.
  if (target.size() > day.size() && target.compare(0, day.size() + 1, day + "/") == 0) {
    for (std::size_t slash = target.find('/', day.size() + 1); slash != std::string::npos;
         slash = target.find('/', slash + 1))
      platform::MakeFolder(target.substr(0, slash));
  }
  return platform::MakeFolder(target);
}

namespace {
std::mutex eventLogMutex;  // the run of failures is counted on the writer's thread, or by other writers
platform::FailureRun eventLogFailures;
std::function<void(const std::string&)> eventLogProblem;
}  // namespace

void SetEventLogProblemHandler(std::function<void(const std::string&)> handler) {
  eventLogProblem = std::move(handler);
}

// An entry that cannot be written is not taken as written: the first of a
// run is told, and so is the first that is written again. The entry is dated
// when it is made and written by the file writer, in order with the rest.
std::string EventLogEntry(const std::string& text) {
  return "\nAuto Event:\t" + FormatDateTime(platform::Now()) + "\t" + text;
}

namespace {
// The survey's own log folder removed during the survey is made again, as
// the records make theirs; empty for a file elsewhere.
std::function<bool()> RemakeLogFolder(const std::string& fileName) {
  const std::string logFolder = DayLogFolder;
  if (logFolder.empty() || fileName.compare(0, logFolder.size(), logFolder) != 0) return {};
  return [logFolder] { return MakeStartDayFolder(logFolder); };
}
}  // namespace

void AppendToSurveyFile(const std::string& fileName, const std::string& text,
                        std::function<void(bool ok, int error)> written, bool leading) {
  filewriter::Entry entry;
  entry.bytes = ToTextMode(text);
  entry.written = std::move(written);
  filewriter::Append(fileName, std::move(entry), RemakeLogFolder(fileName),
                     leading ? filewriter::LineEnds::Lead : filewriter::LineEnds::Trail);
}

void AppendEventLog(const std::string& text, const std::string& fileName) {
  AppendToSurveyFile(fileName, EventLogEntry(text), [fileName](bool ok, int) { NoteEventLogWrite(ok, fileName); },
                     true);
}

void NoteEventLogWrite(bool ok, const std::string& fileName) {
  std::string told;
  {
    std::lock_guard lock(eventLogMutex);
    if (!ok && eventLogFailures.Failed())
      told = "The events log " + fileName + " cannot be written; events are not logged.";
    else if (ok && eventLogFailures.Succeeded())
      told = "The events log " + fileName + " is written again (" + std::to_string(eventLogFailures.Amount()) +
             " entries were not logged).";
  }
  if (told.empty()) return;
  filewriter::Tell([told] {
    if (eventLogProblem) eventLogProblem(told);
    else qWarning("%s", told.c_str());
  });
}

std::string EventsLogFileName() { return DayLogFolder + DateText() + " Events.log"; }

void LogEvent(const std::string& text) { AppendEventLog(text, EventsLogFileName()); }

std::unique_ptr<wchar_t[]> AnsiToWide(const std::string& text) {
  const std::wstring w = QString::fromStdString(text).toStdWString();
  auto buf = std::make_unique<wchar_t[]>(w.size() + 1);
  for (size_t i = 0; i < w.size(); ++i) buf[i] = w[i];
  buf[w.size()] = 0;
  return buf;
}
