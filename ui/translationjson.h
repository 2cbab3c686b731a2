#pragma once
// Language files: one JSON object whose members map an English text (the key)
// to its text in one language.
//
//   EF BB BF                          UTF-8 byte-order mark (optional on reading)
//   {\r\n
//     "Cancel": "İptal",\r\n          two blanks, key, ": ", text, comma but after the last
//     "Save && Exit": "Kaydet && Çık"\r\n
//   }\r\n
//
// Reading takes any JSON text whose top-level value is an object, in any
// layout; a member whose value is not a string is passed over, and of two
// members with the same name the later one wins.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace translation {

using TextMap = std::map<std::string, std::string>;

// Largest language file that is read; a longer one counts as unreadable.
constexpr size_t kMaxLanguageFileBytes = 16 * 1024 * 1024;

// Where a language file's JSON breaks, as a text editor shows it: the line
// and the column (characters, not bytes) counted from 1, after a byte-order
// mark, with CR LF, LF or CR ending a line; and what was expected there, a
// fixed English text (a key the translation can give in another language).
struct JsonBreak {
  size_t Offset = 0;  // bytes from the file's start
  size_t Line = 0;
  size_t Column = 0;
  const char* Expected = "";
};

// Parses the bytes of a language file into map (emptied first). False, with
// the map left empty and where (when given) telling where and why, when the
// bytes are not one JSON object. Invalid UTF-8 in a string becomes U+FFFD.
bool ParseLanguageJson(const std::string& bytes, TextMap& map, JsonBreak* where = nullptr);

// How a language file was read. Its texts are taken, and the file may be
// replaced, only when it was read whole and parsed, or is not there at all
// (a language not translated yet); a file that cannot be read or is not one
// JSON object hands on no text at all and is never written over.
struct LanguageFileRead {
  enum Result { Whole, Missing, Unreadable, NotJson };
  Result State = Missing;
  std::string File;
  TextMap Texts;    // every text of a whole file; none otherwise
  std::string Why;  // Unreadable: why, in the file guard's words
  JsonBreak Break;  // NotJson: where the JSON breaks
  bool Usable() const { return State == Whole || State == Missing; }
};

// The one way a language file is read: through the file guard (never
// waiting, a regular file of at most kMaxLanguageFileBytes), whole, then
// parsed. A missing file (or no file name) is Missing.
LanguageFileRead ReadLanguageFile(const std::string& fileName);

// Gives a fixed English text in the language of the window that shows it.
using Translator = std::function<std::string(const std::string&)>;
// The text with %1, %2, ... replaced by the arguments.
std::string FillIn(const std::string& text, const std::vector<std::string>& args);
// Why a file that is not Usable was not taken, to follow its name ("cannot be
// read (it is not a regular file)", "is not valid JSON at line 12, column 3 (a
// "," or "}" is expected)"); empty for a usable one. Its fixed texts pass
// through tr when one is given.
std::string ProblemText(const LanguageFileRead& read, const Translator& tr = nullptr);

// The bytes of a language file holding the map, in key order.
std::string WriteLanguageJson(const TextMap& map);

// A JSON string literal (quotes included) as the language files hold it: the
// quotation mark, backslash, backspace, tab, line feed, form feed and carriage
// return get their two-character escapes, any other control character a \u
// escape, and every other character stays as it is.
std::string JsonString(const std::string& text);

}  // namespace translation
