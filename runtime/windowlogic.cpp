/*
 * Pure helpers for the main window: folder texts cut from '/'-separated paths, a latency colour
 * from two typed numbers, and keyboard placement; none keeps state. The folder helpers climb one
 * level by dropping a trailing '/' and then cutting after the last '/' that remains.
 */
#include "runtime/windowlogic.h"

#include "app/formats.h"
#include "app/typednumber.h"

std::string ExtractFilePath(const std::string& path) {
  // Only '/' counts as a delimiter: "a/b/c" gives "a/b/", and "c" gives an empty text.
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExcludeTrailingDelimiter(const std::string& path) {
  if (!path.empty() && path.back() == '/') return path.substr(0, path.size() - 1);
  return path;
}

std::string LastFileFolderText(const std::string& fileName) {
  const std::string folder = ExtractFilePath(fileName);
  // For "/d/x/f.qvt" the folder is "/d/x/", which is stripped to "/d/x" with parent "/d/"; a bare
  // "f.qvt" gives an empty folder and so an empty text.
  const std::string parent = ExtractFilePath(ExcludeTrailingDelimiter(folder));
  return parent.empty() ? folder : parent;
}

std::string LogFolderToOpen(const std::string& rawLogFileName, const std::string& dayLogFolder) {
  std::string base;
  if (!rawLogFileName.empty()) base = ExtractFilePath(rawLogFileName);
  if (base.empty()) base = dayLogFolder;
  const std::string folder = ExtractFilePath(ExcludeTrailingDelimiter(base));
  return folder.empty() ? base : folder;
}

std::optional<TColor> LatencyColor(const std::string& current, const std::string& tolerance) {
  double cur = 0, tol = 0;
  if (!ReadTypedNumber(current, cur) || !ReadTypedNumber(tolerance, tol)) return std::nullopt;
  // Equal values give red: a latency of 500 against a tolerance of 500 is not below it.
  return cur < tol ? clLime : clRed;
}

std::string StoredLatencyTolerance(const std::string& stored) {
  double tolerance = 0;
  return ReadTypedNumber(stored, tolerance) ? StoredNumberText(stored) : "500";
}

PanelPlace KeypadPlace(int clientWidth, int clientHeight, int width, int height) {
  return {clientWidth - width - 10, clientHeight - height - 10};
}

PanelPlace KeyboardPlace(int clientWidth, int clientHeight, int width, int height) {
  return {(clientWidth - width) / 2, clientHeight - height - 10};
}

PanelPlace ClearOfWindow(PanelPlace place, int width, int height, const ScreenBox& window, const ScreenBox& screen) {
  // Right and bottom are exclusive, so a keyboard whose top equals window.bottom only touches the
  // window and stays where it is.
  const bool covers = place.left < window.right && place.left + width > window.left && place.top < window.bottom &&
                      place.top + height > window.top;
  if (!covers) return place;
  constexpr int kGap = 2;
  if (window.bottom + kGap + height <= screen.bottom) return {place.left, window.bottom + kGap};
  if (window.top - kGap - height >= screen.top) return {place.left, window.top - kGap - height};
  return place;
}
