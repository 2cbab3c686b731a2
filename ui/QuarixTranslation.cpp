#include "ui/QuarixTranslation.h"

#include <QtGlobal>

#include "platform/errortext.h"
#include "platform/failurerun.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "app/helpers.h"
#include "app/textfile.h"
#include "app/textlines.h"
#include "platform/paths.h"

TQuarixTranslation* Translation = nullptr;

std::string InCurrentLanguage(const std::string& text) { return Translation ? Translation->Translate(text) : text; }

namespace {

const char* const kMissingLog = "missing.log";
constexpr size_t kMaxMissingLogBytes = 16 * 1024 * 1024;

void TellInEventsLog(const std::string& text) {
  qWarning("%s", text.c_str());
  LogEvent(text);
}
void (*telling)(const std::string&) = TellInEventsLog;

}  // namespace

void TQuarixTranslation::SetTelling(void (*tell)(const std::string& text)) {
  telling = tell ? tell : TellInEventsLog;
}

TQuarixTranslation::TQuarixTranslation() : LanguageFolder(platform::ProgramFolder() + "Languages/") {
  std::error_code ec;
  std::filesystem::create_directories(LanguageFolder, ec);
  ScanLanguages();
  CurrentLanguage = "en";
  LoadDictionary("tr");
  BuildReverseMap();
}

std::string TQuarixTranslation::LanguageFileName(const std::string& code) const {
  if (code.empty() || code == "." || code == ".." || code.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
    return {};
  return LanguageFolder + code + ".json";
}

void TQuarixTranslation::ScanLanguages() {
  Languages.clear();
  std::vector<std::string> found;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(LanguageFolder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::filesystem::path& p = it->path();
    if (p.extension() != ".json") continue;
    std::error_code typeError;
    if (it->is_directory(typeError)) continue;
    found.push_back(p.stem().string());
  }
  std::sort(found.begin(), found.end());
  Languages = found;
  for (const char* code : {"en", "tr"})
    if (std::find(Languages.begin(), Languages.end(), code) == Languages.end()) Languages.push_back(code);
}

translation::LanguageFileRead TQuarixTranslation::ReadLanguage(const std::string& code) const {
  return translation::ReadLanguageFile(LanguageFileName(code));
}

void TQuarixTranslation::LoadLanguage(const std::string& code, std::map<std::string, std::string>& target) const {
  target = std::move(ReadLanguage(code).Texts);
}

void TQuarixTranslation::LoadDictionary(const std::string& code) {
  translation::LanguageFileRead read = ReadLanguage(code);
  Dictionary = std::move(read.Texts);
  read.Texts.clear();
  DictionaryLoad = std::move(read);
  // Told once for the language in force; the English start's load of the
  // Turkish texts (for captions to come back from) is the editor's to tell.
  static std::string told;
  if (DictionaryLoad.Usable()) {
    told.clear();
  } else if (code == CurrentLanguage) {
    const std::string text = "The language file " + DictionaryLoad.File + " " + translation::ProblemText(DictionaryLoad) +
                             "; the windows are not translated into " + code + ".";
    if (text != told) telling(text);
    told = text;
  }
}

void TQuarixTranslation::SetLanguage(const std::string& code) {
  if (code == CurrentLanguage) return;
  CurrentLanguage = code;
  if (code == "en") return;
  LoadDictionary(code);
  BuildReverseMap();
}

void TQuarixTranslation::BuildReverseMap() {
  ReverseDictionary.clear();
  for (const auto& [key, text] : Dictionary)
    if (!text.empty()) ReverseDictionary[text] = key;
}

std::string TQuarixTranslation::Translate(const std::string& text) const {
  std::string key = text;
  if (const auto r = ReverseDictionary.find(text); r != ReverseDictionary.end()) key = r->second;
  if (CurrentLanguage == "en") return key;
  if (const auto d = Dictionary.find(key); d != Dictionary.end() && !d->second.empty()) return d->second;
  if (!DictionaryLoad.Usable()) return key;
  LogMissingKey(key);
  return key;
}

std::vector<std::string> TQuarixTranslation::GetKeys() const {
  std::map<std::string, std::string> turkish;
  LoadLanguage("tr", turkish);
  std::vector<std::string> keys;
  keys.reserve(turkish.size());
  for (const auto& entry : turkish) keys.push_back(entry.first);
  return keys;
}

std::string TQuarixTranslation::GetText(const std::string& code, const std::string& key) const {
  if (code == "en") return key;
  if (code == CurrentLanguage) {
    const auto d = Dictionary.find(key);
    return d != Dictionary.end() ? d->second : key;
  }
  std::map<std::string, std::string> other;
  LoadLanguage(code, other);
  const auto o = other.find(key);
  return o != other.end() ? o->second : key;
}

void TQuarixTranslation::SetText(const std::string& code, const std::string& key, const std::string& text) {
  if (code == "en" || code != CurrentLanguage) return;
  Dictionary[key] = text;
}

bool TQuarixTranslation::SaveLanguage(const std::string& code) const {
  if (code == "en" || code != CurrentLanguage) return false;
  const std::string file = LanguageFileName(code);
  if (file.empty()) return false;
  // Never written over with what little was read, nor over texts not read.
  if (!DictionaryLoad.Usable() || !ReadLanguage(code).Usable()) return false;
  return WriteFileAtomically(file, translation::WriteLanguageJson(Dictionary));
}

bool TQuarixTranslation::SaveLanguageTexts(const std::string& code, const std::map<std::string, std::string>& texts,
                                           translation::LanguageFileRead* notWhole) {
  const std::string file = LanguageFileName(code);
  if (code == "en" || file.empty()) return false;
  // The file is replaced only when all it holds was read as it stands. The
  // current language's texts are those of Dictionary, unless its load failed:
  // then Dictionary holds nothing of the file, and the file is the base.
  translation::LanguageFileRead onDisk = ReadLanguage(code);
  if (!onDisk.Usable()) {
    if (notWhole) {
      *notWhole = std::move(onDisk);
      notWhole->Texts.clear();
    }
    return false;
  }
  const bool fromDictionary = code == CurrentLanguage && DictionaryLoad.Usable();
  std::map<std::string, std::string> merged;
  if (fromDictionary) merged = Dictionary;
  else merged.swap(onDisk.Texts);
  for (const auto& [key, text] : texts) merged[key] = text;
  if (!WriteFileAtomically(file, translation::WriteLanguageJson(merged))) return false;
  if (code == CurrentLanguage) {
    Dictionary = std::move(merged);
    if (fromDictionary) {
      // The texts shown so far still translate back to their keys.
      for (const auto& [key, text] : texts)
        if (!text.empty()) ReverseDictionary[text] = key;
    } else {
      // Nothing of the language was shown: its texts are loaded now.
      DictionaryLoad = std::move(onDisk);
      DictionaryLoad.State = translation::LanguageFileRead::Whole;
      BuildReverseMap();
    }
  }
  return true;
}

void TQuarixTranslation::Reload() {
  ScanLanguages();
  if (CurrentLanguage == "en") return;
  LoadDictionary(CurrentLanguage);
  BuildReverseMap();
}

void TQuarixTranslation::LogMissingKey(const std::string& key) const {
  const std::string file = LanguageFolder + kMissingLog;
  std::string text, why;
  // A log that cannot be read whole is never replaced by what was read of it;
  // that is told once, and once when it is read again. A missing one is empty.
  static platform::FailureRun unreadable;
  if (!ReadWholeFile(file, text, kMaxMissingLogBytes, &why)) {
    if (errno != ENOENT) {
      if (unreadable.Failed())
        qWarning("The missing-text log %s cannot be read (%s); no missing text is added to it.", file.c_str(),
                 why.c_str());
      return;
    }
    text.clear();
  } else if (unreadable.Succeeded()) {
    qWarning("The missing-text log %s is read again.", file.c_str());
  }
  // A key stands in the log as one line, or as several when it holds line
  // breaks itself; either way it is found again and written only once.
  const std::vector<std::string> lines = SplitTextLines(text);
  const std::vector<std::string> keyLines = key.empty() ? std::vector<std::string>{""} : textlines::Split(key + "\n");
  if (std::search(lines.begin(), lines.end(), keyLines.begin(), keyLines.end()) != lines.end()) return;
  // Appended: the log is never written anew. A last line without its line
  // end (cut short) gets one first, so the key starts a line of its own.
  std::string out = !text.empty() && text.back() != '\n' && text.back() != '\r' ? "\n" : "";
  for (const std::string& line : keyLines) out += line + "\n";
  // A log that cannot be written is told once, and once when it is again.
  static platform::FailureRun failures;
  errno = 0;
  if (!AppendTextFile(file, out)) {
    const int err = errno;
    if (failures.Failed())
      qWarning("The missing-text log %s cannot be written (%s).", file.c_str(),
               (err ? platform::ErrorText(err) : std::string("the write failed")).c_str());
  } else if (failures.Succeeded()) {
    qWarning("The missing-text log %s is written again.", file.c_str());
  }
}
