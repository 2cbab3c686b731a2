#include "runtime/eventmarks.h"

#include <QString>
#include <climits>

#include "app/formats.h"
#include "app/helpers.h"
#include "app/settingsfile.h"
#include "app/textfile.h"
#include "platform/clock.h"
#include "platform/filewriter.h"
#include "platform/prompts.h"

namespace {
const char* const kSection = "EVENTS";
const char* const kKey = "Event Number";
// The last number given while the settings file could not be written (and
// that file): a number that could not be stored is still never given again.
int unstored = 0;
std::string unstoredIn;
}  // namespace

namespace {
// The mark stands at a grid position: the receiver's current one, converted.
bool Placed(const EventMarkValues& v) { return v.position.Known && v.hasGrid; }
}  // namespace

std::string EventLine(int number, const QDateTime& when, const EventMarkValues& v) {
  const bool placed = Placed(v);
  return "\nEvent No:" + std::to_string(number) + ",Date & Time:" + FormatDateTime(when) +
         ",Easting:" + (placed ? FormatFixed(v.gridEasting, 2) : std::string()) +
         ",Northing:" + (placed ? FormatFixed(v.gridNorthing, 2) : std::string()) +
         ",True Depth:" + v.depthHiText + ",True Depth:" + v.depthLoText +
         ",Heading:" + (v.headingKnown ? FormatFixed(v.gridHeading, 2) : std::string());
}

int LastEventNumber() {
  const int n = IniFile().ReadInteger(kSection, kKey, 0);
  // The largest number cannot be followed; the numbering starts again.
  return (n < 0 || n == INT_MAX) ? 0 : n;
}

int AddEventMark(const EventMarkValues& values,
                 const std::function<void(const EventLabelPlacement&)>& addLabel) {
  IniFile ini;
  const int stored = LastEventNumber();
  const bool behind = unstoredIn == ini.FileName() && unstored > stored && unstored < INT_MAX;
  const int number = (behind ? unstored : stored) + 1;
  // Without a current position and its grid position the mark has no place
  // on the map (not an old one, not 0, 0).
  if (addLabel && Placed(values)) addLabel({values.gridEasting, values.gridNorthing, number});
  ini.WriteInteger(kSection, kKey, number);
  unstored = 0;
  if (!ini.UpdateFile()) {
    unstored = number;
    unstoredIn = ini.FileName();
    prompts::ShowMessage(QString::fromStdString("Event No:" + std::to_string(number) +
                                                " could not be stored in the settings file " + ini.FileName() +
                                                "; the numbering goes on from it while the program runs."));
  }
  // Written by the file writer, in order with the events log's other entries.
  const std::string log = EventsLogFileName();
  AppendToSurveyFile(log, EventLine(number, platform::Now(), values), [log, number](bool ok, int) {
    if (ok) return;
    filewriter::Tell([log, number] {
      prompts::ShowMessage(
          QString::fromStdString("Event No:" + std::to_string(number) + " could not be written to " + log + "."));
    });
  }, true);
  return number;
}

bool ResetEventNumbers() {
  if (prompts::AskYesNo("Event ID will restart from 1 again. Continue?", prompts::Kind::Warning) !=
      prompts::Answer::Yes)
    return false;
  IniFile ini;
  ini.WriteInteger(kSection, kKey, 0);
  if (!ini.UpdateFile()) {
    prompts::ShowMessage(QString::fromStdString("The event number could not be reset: the settings file " +
                                                ini.FileName() + " could not be written."));
    return false;
  }
  unstored = 0;
  LogEvent("Event number was reset.");
  return true;
}
