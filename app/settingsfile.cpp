#include "app/settingsfile.h"

#include <QCoreApplication>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "app/formats.h"
#include "app/helpers.h"
#include "app/textfile.h"
#include "platform/errortext.h"
#include "platform/paths.h"
#include "platform/prompts.h"

namespace {
// The settings file holds a few hundred keys; a file this large is not one.
constexpr uint64_t kMaxSettingsFileBytes = 16ull << 20;

// Section and key names match without regard to the case of their ASCII
// letters, under any locale.
std::string Normalise(const std::string& s) { return AsciiLower(TrimBlanks(s)); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// INI practice: a value is read without the blanks around it, so one that
// begins or ends with a blank is stored between double quotes, and so is one
// that itself begins and ends with a double quote (which the reader would
// otherwise take off). Every other value is stored as it is.
std::string QuotedValue(const std::string& value) {
  const bool blankAtAnEnd = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
  const bool quotedAlready = value.size() >= 2 && value.front() == '"' && value.back() == '"';
  if (!blankAtAnEnd && !quotedAlready) return value;
  std::string quoted = "\"";
  quoted.append(value).push_back('"');
  return quoted;
}

// The value as stored: the blanks around it go, then a pair of double quotes
// around what is left.
std::string UnquotedValue(const std::string& stored) {
  const std::string t = TrimBlanks(stored);
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') return t.substr(1, t.size() - 2);
  return t;
}
}  // namespace

std::string TrimBlanks(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

namespace {

void DefaultTelling(const std::string& text) {
  LogEvent(text);
  // Shown while the program runs; at its very end the log holds it.
  if (QCoreApplication::instance() && !QCoreApplication::closingDown())
    prompts::ShowMessage(QString::fromStdString(text));
}

void (*telling)(const std::string&) = DefaultTelling;
// The objects alive now: one opened on a file first stores what the others
// still hold for it, so it reads what they wrote.
std::vector<IniFile*> live;
// Texts told while the current event is handled: each is told once.
std::vector<std::string> told;
// Files whose store failed and was told, until a store succeeds again.
std::vector<std::string> failing;
// For each file, the defaults reads gave while it could not be read, by
// normalised section and key: the values that only stood in for it.
std::map<std::string, std::map<std::pair<std::string, std::string>, std::set<std::string>>> standIns;

}  // namespace

void IniFile::SetTelling(void (*tell)(const std::string& text)) { telling = tell ? tell : DefaultTelling; }

void IniFile::Tell(const std::string& text) {
  for (const auto& t : told)
    if (t == text) return;
  if (told.empty() && QCoreApplication::instance())
    QTimer::singleShot(0, QCoreApplication::instance(), [] { told.clear(); });
  told.push_back(text);
  telling(text);
}

IniFile::IniFile(std::string fileName) : fileName_(std::move(fileName)) {
  for (IniFile* other : live)
    if (other->fileName_ == fileName_) other->StoreOrTell();
  live.push_back(this);
  Load();
}
IniFile::IniFile() : IniFile(platform::SettingsFileName()) {}

IniFile::~IniFile() {
  std::erase(live, this);
  try {
    StoreOrTell();
  } catch (...) {
  }
}

void IniFile::StoreOrTell() {
  if (pending_.empty() || UpdateFile()) return;
  const std::string why = platform::ErrorText(errno);
  if (NewFailure(fileName_))
    Tell("The settings file " + fileName_ + " could not be written (" + why +
         "); the settings just changed were not stored, and no later change will be until the file can be "
         "written again.");
}

bool IniFile::NewFailure(const std::string& fileName) {
  if (std::find(failing.begin(), failing.end(), fileName) != failing.end()) return false;
  failing.push_back(fileName);
  return true;
}

bool IniFile::Load() {
  lines_.clear();
  // A settings file edited by hand may be anything by now: it is read only
  // when it is a regular file of sensible size, never waited on. A missing
  // one reads as empty; one that cannot be read is never written over.
  std::string bytes;
  loadFailure_.clear();
  if (!ReadWholeFile(fileName_, bytes, kMaxSettingsFileBytes, &loadFailure_)) {
    if (errno != ENOENT) return false;
    loadFailure_.clear();
    return true;
  }
  // Editors on other systems put a byte-order mark in front of the first
  // section's name; it is not part of the name.
  std::string current;
  for (const std::string& raw : SplitTextLines(bytes)) {
    Line line;
    line.text = raw;
    const std::string t = TrimBlanks(raw);
    if (!t.empty() && t.front() == '[') {
      const auto close = t.find(']');
      current = Normalise(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      line.isHeader = true;
    } else if (!t.empty() && t.front() != ';') {
      const auto eq = raw.find('=');
      if (eq != std::string::npos) line.key = Normalise(raw.substr(0, eq));
    }
    line.section = current;
    lines_.push_back(std::move(line));
  }
  return true;
}

bool IniFile::UpdateFile() {
  if (pending_.empty()) return writeOk_;
  std::vector<Change> changes;
  changes.swap(pending_);
  // Onto the file as it is now: what other writers stored stays.
  const std::vector<Line> mine = lines_;
  if (!Load()) {
    const int err = errno ? errno : EACCES;
    lines_ = mine;
    errno = err;
    return writeOk_ = false;
  }
  for (const auto& c : changes)
    if (!IsStandIn(c)) Apply(c);
  std::string out;
  for (const auto& l : lines_) {
    out += l.text;
    out += "\r\n";
  }
  // It holds the caster password.
  writeOk_ = WriteOwnerOnlyFileAtomically(fileName_, out);
  if (writeOk_) std::erase(failing, fileName_);
  return writeOk_;
}

void IniFile::NoteStandIn(const std::string& section, const std::string& key, const std::string& value) const {
  if (!loadFailure_.empty()) standIns[fileName_][{Normalise(section), Normalise(key)}].insert(value);
}

void IniFile::NoteRead(const std::string& section, const std::string& key) const {
  if (!loadFailure_.empty()) return;
  // Read from the file as it is: what is written to the key from now on
  // was decided knowing the stored value.
  const auto file = standIns.find(fileName_);
  if (file != standIns.end()) file->second.erase({Normalise(section), Normalise(key)});
}

bool IniFile::IsStandIn(const Change& c) const {
  if (c.kind != Change::Set) return false;
  const auto file = standIns.find(fileName_);
  if (file == standIns.end()) return false;
  const auto key = file->second.find({Normalise(c.section), Normalise(c.key)});
  if (key == file->second.end()) return false;
  if (key->second.count(c.value)) return true;
  // The surveyor's own value: from now on the key holds what was stored.
  file->second.erase(key);
  return false;
}

void IniFile::Apply(const Change& c) {
  const std::string s = Normalise(c.section), k = Normalise(c.key);
  switch (c.kind) {
    case Change::Set:
      SetValue(c.section, c.key, c.value);
      break;
    case Change::EraseSection:
      std::erase_if(lines_, [&](const Line& l) { return l.section == s; });
      break;
    case Change::DeleteKey:
      std::erase_if(lines_, [&](const Line& l) { return !l.isHeader && l.section == s && l.key == k; });
      break;
  }
}

const IniFile::Line* IniFile::Find(const std::string& section, const std::string& key) const {
  const std::string s = Normalise(section), k = Normalise(key);
  for (const auto& l : lines_)
    if (!l.isHeader && l.section == s && !l.key.empty() && l.key == k) return &l;
  return nullptr;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& def) const {
  NoteRead(section, key);
  const Line* l = Find(section, key);
  if (!l) {
    NoteStandIn(section, key, def);
    return def;
  }
  return UnquotedValue(l->text.substr(l->text.find('=') + 1));
}

int IniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
  NoteRead(section, key);
  const Line* l = Find(section, key);
  if (!l) {
    NoteStandIn(section, key, std::to_string(def));
    return def;
  }
  int v;
  return TryStrToInt(ReadString(section, key, ""), v) ? v : def;
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::ReadFloat(const std::string& section, const std::string& key, double def) const {
  NoteStandIn(section, key, FloatToStr(def));
  double v;
  return TryStrToFloat(ReadString(section, key, ""), v) ? v : def;
}

void IniFile::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) {
  // A line break would end the value and start a line of its own (a new
  // section even): the breaks are removed and the user told.
  std::string v = value;
  std::erase_if(v, [](char ch) { return ch == '\r' || ch == '\n'; });
  if (v.size() != value.size())
    Tell("The value of " + TrimBlanks(key) + " in [" + TrimBlanks(section) + "] of " + fileName_ +
         " held line breaks; it was stored without them.");
  SetValue(section, key, v);
  pending_.push_back({Change::Set, section, key, v});
}

void IniFile::SetValue(const std::string& section, const std::string& key, const std::string& value) {
  const std::string s = Normalise(section), k = Normalise(key);
  // Replace in place when the key exists.
  for (auto& l : lines_) {
    if (!l.isHeader && l.section == s && l.key == k && !k.empty()) {
      l.text = l.text.substr(0, l.text.find('=')) + "=" + QuotedValue(value);
      return;
    }
  }
  // Otherwise append at the end of the section (after its last non-blank line).
  size_t insertAt = lines_.size();
  bool found = false;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].isHeader && lines_[i].section == s) {
      found = true;
      insertAt = i + 1;
      for (size_t j = i + 1; j < lines_.size() && !lines_[j].isHeader; ++j)
        if (!TrimBlanks(lines_[j].text).empty()) insertAt = j + 1;
      break;
    }
  }
  Line kv;
  kv.text = key + "=" + QuotedValue(value);
  kv.section = s;
  kv.key = k;
  if (!found) {
    if (!lines_.empty() && !TrimBlanks(lines_.back().text).empty()) {
      Line blank;
      blank.section = lines_.back().section;
      lines_.push_back(blank);
    }
    Line header;
    header.text = "[" + section + "]";
    header.section = s;
    header.isHeader = true;
    lines_.push_back(header);
    lines_.push_back(kv);
  } else {
    lines_.insert(lines_.begin() + static_cast<long>(insertAt), kv);
  }
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void IniFile::WriteFloat(const std::string& section, const std::string& key, double value) {
  WriteString(section, key, FloatToStr(value));
}

bool IniFile::SectionExists(const std::string& section) const {
  const std::string s = Normalise(section);
  for (const auto& l : lines_)
    if (l.isHeader && l.section == s) return true;
  return false;
}

bool IniFile::ValueExists(const std::string& section, const std::string& key) const {
  return Find(section, key) != nullptr;
}

std::vector<std::string> IniFile::ReadSection(const std::string& section) const {
  const std::string s = Normalise(section);
  std::vector<std::string> keys;
  for (const auto& l : lines_)
    if (!l.isHeader && l.section == s && !l.key.empty())
      keys.push_back(TrimBlanks(l.text.substr(0, l.text.find('='))));
  return keys;
}

void IniFile::EraseSection(const std::string& section) {
  const std::string s = Normalise(section);
  const auto before = lines_.size();
  std::erase_if(lines_, [&](const Line& l) { return l.section == s; });
  if (lines_.size() != before) pending_.push_back({Change::EraseSection, section, "", ""});
}

void IniFile::DeleteKey(const std::string& section, const std::string& key) {
  const std::string s = Normalise(section), k = Normalise(key);
  const auto before = lines_.size();
  std::erase_if(lines_, [&](const Line& l) { return !l.isHeader && l.section == s && l.key == k; });
  if (lines_.size() != before) pending_.push_back({Change::DeleteKey, section, key, ""});
}
