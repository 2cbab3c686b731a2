#pragma once
// What the files of the main window's unit share. The unit is split by what
// it does: unavigation.cpp (life cycle, realtime, program and window
// commands, keyboards), unavigation_build.cpp (menus, tool bars, panels),
// unavigation_files.cpp (file, import and export commands),
// unavigation_language.cpp (interface language), unavigation_map.cpp (map
// commands) and unavigation_survey.cpp (the survey road).
#include <QString>
#include <string>

class QAbstractButton;

namespace navshared {

inline constexpr const char* kCaption = "Quarix Depthmark";
inline constexpr const char* kLastFileKey = "Last File Saved    ";  // padded as the program always wrote it

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

// Why a drawing file could not be read, from the errno its load left.
std::string DrawingReadFailure(int err);

// A caption that a state gives a button, in the interface language.
void ShowStateCaption(QAbstractButton* button, const char* key);

}  // namespace navshared
