// The folders of the program are layers: a folder includes only itself and
// the folders below it, and the windows below the main window reach no global
// window pointer but those of their own folder (what they need of the windows
// above them is handed to them at creation). Both are read from the sources
// as they stand, so a change that breaks the layering fails here with the
// file and line named.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/textfile.h"

namespace fs = std::filesystem;

namespace {

// From the ground up; README.md lists the folders in this order.
const std::vector<std::string> kLayers = {"platform", "app",      "devices",  "canvas",  "geodesy", "drawingfiles",
                                          "ui",       "settings", "ntrip",    "planning", "runtime", "program"};

// The global pointers of the program's windows.
const std::vector<std::string> kWindowPointers = {
    "FNav",     "FGPS",      "Offsets",          "Navset",       "fRealtime", "FMsg",
    "formAbout", "fSVP",     "fRunline1",        "fLatency",     "fWaterfal", "fTheme",
    "fJoystick", "fSVPGraph", "frmNTRIPSettings", "fRTCMParsing", "FShape",    "fTranslationEditor"};

const fs::path kRoot = QUARIX_SOURCE_DIR;

int LayerOf(const std::string& folder) {
  const auto it = std::find(kLayers.begin(), kLayers.end(), folder);
  return it == kLayers.end() ? -1 : static_cast<int>(it - kLayers.begin());
}

std::string ReadAll(const fs::path& path) {
  std::string text;
  ReadWholeFile(path.string(), text);
  return text;
}

struct SourceFile {
  std::string folder;  // its layer
  std::string name;    // path from the source root
  fs::path path;
};

std::vector<SourceFile> ProductSources() {
  std::vector<SourceFile> files;
  for (const std::string& folder : kLayers) {
    for (const auto& entry : fs::recursive_directory_iterator(kRoot / folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      files.push_back({folder, entry.path().lexically_relative(kRoot).generic_string(), entry.path()});
    }
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return files;
}

// The folder of the source tree an include names, "" for one outside it.
std::string IncludedFolder(const SourceFile& from, const std::string& include) {
  for (const fs::path& base : {kRoot, from.path.parent_path()}) {
    const fs::path target = (base / include).lexically_normal();
    if (!fs::exists(target)) continue;
    const fs::path inside = target.lexically_relative(kRoot);
    if (inside.empty() || *inside.begin() == "..") return "";
    return inside.begin()->string();
  }
  return "";
}

// The text with comments and string and character literals blanked out, line
// ends kept, so that what is left are the names the code uses.
std::string CodeOnly(const std::string& text) {
  std::string code = text;
  size_t i = 0;
  auto blank = [&](size_t from, size_t to) {
    for (size_t k = from; k < to && k < code.size(); ++k)
      if (code[k] != '\n') code[k] = ' ';
  };
  while (i < text.size()) {
    const char c = text[i];
    if (text.compare(i, 2, "//") == 0) {
      const size_t end = text.find('\n', i);
      const size_t stop = end == std::string::npos ? text.size() : end;
      blank(i, stop);
      i = stop;
    } else if (text.compare(i, 2, "/*") == 0) {
      const size_t end = text.find("*/", i + 2);
      const size_t stop = end == std::string::npos ? text.size() : end + 2;
      blank(i, stop);
      i = stop;
    } else if (c == 'R' && i + 1 < text.size() && text[i + 1] == '"' &&
               (i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_'))) {
      const size_t open = text.find('(', i + 2);
      if (open == std::string::npos) break;
      const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
      const size_t end = text.find(close, open);
      const size_t stop = end == std::string::npos ? text.size() : end + close.size();
      blank(i, stop);
      i = stop;
    } else if (c == '"' || (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(text[i - 1]))))) {
      size_t k = i + 1;
      while (k < text.size() && text[k] != c && text[k] != '\n') k += text[k] == '\\' ? 2 : 1;
      blank(i, k + 1);
      i = k + 1;
    } else {
      ++i;
    }
  }
  return code;
}

int LineAt(const std::string& text, size_t offset) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

}  // namespace

TEST(Layers, EveryFolderOfTheProgramHasItsPlaceInTheOrder) {
  // The folders the build takes its sources from.
  const std::string cmake = ReadAll(kRoot / "CMakeLists.txt");
  const std::regex subdirectory(R"(add_subdirectory\((\w+)\))");
  std::set<std::string> built;
  for (auto it = std::sregex_iterator(cmake.begin(), cmake.end(), subdirectory); it != std::sregex_iterator(); ++it)
    if ((*it)[1] != "tests" && (*it)[1] != "bench") built.insert((*it)[1]);
  EXPECT_EQ(built, std::set<std::string>(kLayers.begin(), kLayers.end()));
}

TEST(Layers, AFolderIncludesOnlyItselfAndTheFoldersBelowIt) {
  const std::regex include(R"(^[ \t]*#[ \t]*include[ \t]*["<]([^">]+)[">])");
  int includesSeen = 0;
  for (const SourceFile& file : ProductSources()) {
    std::istringstream lines(ReadAll(file.path));
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const std::string folder = IncludedFolder(file, m[1]);
      if (folder.empty()) continue;
      ++includesSeen;
      if (LayerOf(folder) > LayerOf(file.folder))
        ADD_FAILURE() << file.name << ":" << number << " includes " << m[1] << ", but " << folder
                      << "/ lies above " << file.folder << "/";
    }
  }
  EXPECT_GT(includesSeen, 500);  // the sources were found and read
}

TEST(Layers, BelowTheMainWindowAFolderNamesOnlyTheWindowPointersOfItsOwnWindows) {
  const std::vector<SourceFile> files = ProductSources();
  // Where each pointer is declared.
  std::map<std::string, std::string> declaredIn;
  for (const SourceFile& file : files) {
    if (file.path.extension() != ".h") continue;
    const std::string code = CodeOnly(ReadAll(file.path));
    for (const std::string& name : kWindowPointers)
      if (std::regex_search(code, std::regex("\\bextern\\s+\\w+\\s*\\*\\s*" + name + "\\s*;")))
        declaredIn[name] = file.folder;
  }
  for (const std::string& name : kWindowPointers) EXPECT_TRUE(declaredIn.count(name)) << name << " is declared nowhere";

  const std::regex identifier(R"([A-Za-z_]\w*)");
  for (const SourceFile& file : files) {
    if (LayerOf(file.folder) >= LayerOf("runtime")) continue;
    const std::string code = CodeOnly(ReadAll(file.path));
    for (auto it = std::sregex_iterator(code.begin(), code.end(), identifier); it != std::sregex_iterator(); ++it) {
      const auto found = declaredIn.find(it->str());
      if (found == declaredIn.end() || found->second == file.folder) continue;
      // A member of that name is not the pointer.
      const size_t at = static_cast<size_t>(it->position());
      size_t before = at;
      while (before > 0 && std::isspace(static_cast<unsigned char>(code[before - 1]))) --before;
      if (before > 0 && (code[before - 1] == '.' || (before > 1 && code.compare(before - 2, 2, "->") == 0)))
        continue;
      ADD_FAILURE() << file.name << ":" << LineAt(code, at) << " names " << it->str() << ", the window pointer of "
                    << found->second << "/";
    }
  }
}
