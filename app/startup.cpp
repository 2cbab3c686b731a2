/*
 * Reads the settings needed before the main window exists, tells the user once when the settings
 * file could not be read, and fixes the numeric locale to "C". notify shows any exception thrown
 * while an event is handled, using CurrentExceptionText.
 */
#include "app/startup.h"

#include <clocale>
#include <exception>

#include "app/displaysettings.h"
#include "app/formats.h"
#include "app/settingsfile.h"
#include "platform/prompts.h"

std::string ReadStartSettings() {
  IniFile ini;
  const std::string theme = ini.ReadString("APPLICATION", "ThemeStyle", "Light");
  // A FontSize that is not a number gives 40.
  OverlayFontSize = StrToIntDef(ini.ReadString("OVERLAY_SETTINGS", "FontSize", "40"), 40);
  OverlayDepthColor = static_cast<TColor>(ini.ReadInteger("OVERLAY_SETTINGS", "DepthColor", 8388608));
  OverlaySpeedColor = static_cast<TColor>(ini.ReadInteger("OVERLAY_SETTINGS", "SpeedColor", 0));
  return theme;
}

void TellUnreadableSettings() {
  IniFile ini;
  // Empty also when the file is missing, which reads as empty and is not told.
  if (!ini.LoadFailure().empty())
    IniFile::Tell("The settings file " + ini.FileName() + " could not be read (" + ini.LoadFailure() +
                  "); the program runs with its default settings and stores none over the file.");
}

QuarixApplication::QuarixApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // Numbers are never formatted or scanned through the user's locale.
  std::setlocale(LC_NUMERIC, "C");
}

// Only valid inside a catch handler, since it rethrows the exception being handled; an exception
// without a what() text gives an empty string.
QString CurrentExceptionText() {
  try {
    throw;
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QString();
  }
}

bool QuarixApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    prompts::ShowException(CurrentExceptionText());
    return false;
  }
}
