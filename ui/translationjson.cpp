/*
 * Reads and writes language files. A small JSON reader keeps the string-valued members of one
 * top-level object, passes over every other value, replaces invalid UTF-8 and notes the first
 * place the text breaks; a writer lays a map out in key order. ReadLanguageFile reads the bytes
 * and sorts the outcome into Missing, Unreadable, NotJson or Whole. ParseLanguageJson runs
 * Parser::Object and then AtEnd, and turns the break offset into a line and column. ProblemText
 * and FillIn turn an unusable result into a sentence.
 */
#include "ui/translationjson.h"

#include <cerrno>
#include <cstdint>

#include "app/textfile.h"
#include "app/utf8.h"

namespace translation {

namespace {

const char* const kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr int kMaxDepth = 64;                      // nesting of values that are passed over

// Length of the valid UTF-8 sequence at s[i], 0 when it is not one.
size_t Utf8Length(const std::string& s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  size_t n;
  uint32_t cp;
  // C0 and C1 could only start overlong two-byte forms, and F5 or above cannot start a code point
  // up to 0x10FFFF. These lead bytes, like a stray continuation byte 80 to BF, give 0.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // Example: E0 80 80 decodes to 0, below 0x800, so it is overlong. F4 90 80 80 decodes to
  // 0x110000, past the last code point. ED A0 80 decodes to 0xD800 and is caught by the surrogate
  // test next.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;  // overlong or too big
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;                                           // surrogate
  return n;
}

// What a language file's JSON lacks where it breaks: fixed English texts, so
// that the translation editor can give them in the language of its window.
const char* const kObjectExpected = "a \"{\" is expected";
const char* const kNameExpected = "a name in quotes is expected";
const char* const kColonExpected = "a \":\" is expected";
const char* const kCommaOrBraceExpected = "a \",\" or \"}\" is expected";
const char* const kCommaOrBracketExpected = "a \",\" or \"]\" is expected";
const char* const kValueExpected = "a value is expected";
const char* const kUnclosedString = "the text in quotes that begins here is not closed";
const char* const kUnknownEscape = "an unknown escape follows the \"\\\"";
const char* const kHexExpected = "four hexadecimal digits are expected after \"\\u\"";
const char* const kTooDeep = "values are nested too deep";
const char* const kNothingAfter = "nothing is expected after the closing \"}\"";

// Walks the text once with i_ as the cursor. s_ is a reference, so the text must outlive the
// parser, and only the first failure is kept.
class Parser {
 public:
  explicit Parser(const std::string& text) : s_(text) {}

  // Each string member is stored under its name, a later duplicate overwriting the earlier one.
  // Other values are passed over starting at depth 1.
  bool Object(TextMap& map) {
    Blanks();
    if (!Take('{')) return Fail(kObjectExpected);
    Blanks();
    if (Take('}')) return true;
    for (;;) {
      Blanks();
      std::string key;
      if (Peek() != '"') return Fail(kNameExpected);
      if (!String(key)) return false;
      Blanks();
      if (!Take(':')) return Fail(kColonExpected);
      Blanks();
      if (Peek() == '"') {
        std::string text;
        if (!String(text)) return false;
        map[key] = text;
      } else if (!SkipValue(1)) {
        return false;
      }
      Blanks();
      if (Take(',')) continue;
      if (Take('}')) return true;
      return Fail(kCommaOrBraceExpected);
    }
  }

  bool AtEnd() {
    Blanks();
    return i_ == s_.size() || Fail(kNothingAfter);
  }

  // Where the text broke (offset into it) and what was expected there.
  size_t BreakAt() const { return breakAt_; }
  const char* Expected() const { return expected_; }

 private:
  char Peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
  // Peek gives '\0' past the end, so without the bounds test Take('\0') would succeed there.
  bool Take(char c) {
    if (Peek() != c || i_ >= s_.size()) return false;
    ++i_;
    return true;
  }
  void Blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  // Notes the first place where the text breaks; always false.
  bool Fail(const char* expected, size_t at) {
    // The innermost failure is recorded first, because it happens before its callers give up;
    // later Fail calls on the way out cannot move it.
    if (!expected_) {
      expected_ = expected;
      breakAt_ = at;
    }
    return false;
  }
  bool Fail(const char* expected) { return Fail(expected, i_); }

  bool Hex4(uint32_t& v) {
    if (i_ + 4 > s_.size()) return false;
    v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s_[i_++];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') v |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= static_cast<uint32_t>(c - 'A' + 10);
      else return false;
    }
    return true;
  }

  // A string literal; control characters inside it are taken as they stand.
  bool String(std::string& out) {
    const size_t begin = i_;
    if (!Take('"')) return Fail(kNameExpected);
    for (;;) {
      if (i_ >= s_.size()) return Fail(kUnclosedString, begin);
      const char c = s_[i_];
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c != '\\') {
        // A valid sequence is copied whole. Each byte that starts no valid sequence becomes one
        // U+FFFD, so two bad bytes give two.
        const size_t n = Utf8Length(s_, i_);
        if (n == 0) {
          out += kReplacement;
          ++i_;
        } else {
          out.append(s_, i_, n);
          i_ += n;
        }
        continue;
      }
      const size_t escape = i_++;
      if (i_ >= s_.size()) return Fail(kUnclosedString, begin);
      const char e = s_[i_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t cp;
          if (!Hex4(cp)) return Fail(kHexExpected, escape);
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A high surrogate wants its low half right after it.
            uint32_t low;
            if (i_ + 1 < s_.size() && s_[i_] == '\\' && s_[i_ + 1] == 'u') {
              const size_t back = i_;
              i_ += 2;
              if (!Hex4(low)) return Fail(kHexExpected, back);
              if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00));
                break;
              }
              // The second escape is not a low half. The cursor goes back so it is read on its
              // own, and the lone high half becomes U+FFFD.
              i_ = back;
            }
            out += kReplacement;
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            out += kReplacement;
          } else {
            AppendUtf8(out, cp);
          }
          break;
        }
        default: return Fail(kUnknownEscape, escape);
      }
    }
  }

  bool Literal(const char* word) {
    const size_t begin = i_;
    for (const char* p = word; *p; ++p)
      if (!Take(*p)) return Fail(kValueExpected, begin);
    return true;
  }

  // Numbers are only passed over, so any run of digits, '.', 'e', 'E', '+' and '-' counts as one.
  // A value starting with none of these fails at its start.
  bool Number() {
    const size_t start = i_;
    Take('-');
    while (i_ < s_.size() && ((s_[i_] >= '0' && s_[i_] <= '9') || s_[i_] == '.' || s_[i_] == 'e' ||
                              s_[i_] == 'E' || s_[i_] == '+' || s_[i_] == '-'))
      ++i_;
    return i_ > start || Fail(kValueExpected, start);
  }

  // Any value that is not stored: objects and arrays to a bounded depth,
  // numbers, true, false and null.
  bool SkipValue(int depth) {
    Blanks();
    // The member's own value is depth 1 and each enclosing object or array adds one, so any value
    // at depth 65 fails and the recursion stays bounded.
    if (depth > kMaxDepth) return Fail(kTooDeep);
    const char c = Peek();
    if (c == '"') {
      std::string ignored;
      return String(ignored);
    }
    if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      ++i_;
      Blanks();
      if (Take(close)) return true;
      for (;;) {
        Blanks();
        if (c == '{') {
          std::string ignored;
          if (Peek() != '"') return Fail(kNameExpected);
          if (!String(ignored)) return false;
          Blanks();
          if (!Take(':')) return Fail(kColonExpected);
        }
        if (!SkipValue(depth + 1)) return false;
        Blanks();
        if (Take(',')) continue;
        if (Take(close)) return true;
        return Fail(c == '{' ? kCommaOrBraceExpected : kCommaOrBracketExpected);
      }
    }
    if (c == 't') return Literal("true");
    if (c == 'f') return Literal("false");
    if (c == 'n') return Literal("null");
    // Anything else is tried as a number, so a stray character such as '}' fails there with
    // kValueExpected.
    return Number();
  }

  const std::string& s_;
  size_t i_ = 0;
  size_t breakAt_ = 0;
  const char* expected_ = nullptr;
};

// Line and column (from 1) of offset in text; a line ends at CR LF, LF or CR,
// a column counts characters (UTF-8 sequences), not bytes.
void LineAndColumn(const std::string& text, size_t offset, size_t& line, size_t& column) {
  line = 1;
  column = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      ++line;
      column = 1;
    } else if (c != '\r' && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++column;
    }
  }
}

}  // namespace

// Offset adds the mark's length back, while line and column are counted without it. Parsed texts
// go into a separate map that is swapped in only when the whole text is one object.
bool ParseLanguageJson(const std::string& bytes, TextMap& map, JsonBreak* where) {
  map.clear();
  const size_t mark = ByteOrderMarkLength(bytes);
  const std::string text = bytes.substr(mark);
  Parser p(text);
  TextMap parsed;
  if (!p.Object(parsed) || !p.AtEnd()) {
    if (where) {
      where->Offset = mark + p.BreakAt();
      where->Expected = p.Expected();
      LineAndColumn(text, p.BreakAt(), where->Line, where->Column);
    }
    return false;
  }
  map.swap(parsed);
  return true;
}

LanguageFileRead ReadLanguageFile(const std::string& fileName) {
  LanguageFileRead read;
  read.File = fileName;
  if (fileName.empty()) return read;
  std::string bytes;
  if (!ReadWholeFile(fileName, bytes, kMaxLanguageFileBytes, &read.Why)) {
    // Only ENOENT from the read counts as Missing, with its reason cleared. Any other failure is
    // Unreadable and keeps the guard's words in Why.
    read.State = errno == ENOENT ? LanguageFileRead::Missing : LanguageFileRead::Unreadable;
    if (read.State == LanguageFileRead::Missing) read.Why.clear();
    return read;
  }
  read.State = ParseLanguageJson(bytes, read.Texts, &read.Break) ? LanguageFileRead::Whole
                                                                  : LanguageFileRead::NotJson;
  return read;
}

std::string FillIn(const std::string& text, const std::vector<std::string>& args) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // n is the argument index given by the digit after '%': "%2" gives 1, so args[1] goes in, and
    // only %1 to %9 are replaced. A character below '1' wraps to a huge n and a final '%' gets
    // args.size(), so both stay as they are, as does a mark without its argument. Inserted
    // arguments are not scanned again.
    const size_t n = i + 1 < text.size() ? static_cast<size_t>(text[i + 1] - '1') : args.size();
    if (text[i] == '%' && n < args.size() && n < 9) {
      out += args[n];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string ProblemText(const LanguageFileRead& read, const Translator& tr) {
  const auto t = [&tr](const std::string& text) { return tr ? tr(text) : text; };
  switch (read.State) {
    case LanguageFileRead::Unreadable:
      return FillIn(t("cannot be read (%1)"), {read.Why});
    case LanguageFileRead::NotJson:
      return FillIn(t("is not valid JSON at line %1, column %2 (%3)"),
                    {std::to_string(read.Break.Line), std::to_string(read.Break.Column), t(read.Break.Expected)});
    default:
      return {};
  }
}

std::string JsonString(const std::string& text) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += kHex[(c >> 4) & 0xF];
          out += kHex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string WriteLanguageJson(const TextMap& map) {
  std::string out = "\xEF\xBB\xBF{\r\n";
  size_t left = map.size();
  for (const auto& [key, text] : map) {
    out += "  ";
    out += JsonString(key);
    out += ": ";
    out += JsonString(text);
    // left counts down, so every member but the last gets a comma, and an empty map writes just
    // the two braces.
    if (--left > 0) out += ',';
    out += "\r\n";
  }
  out += "}\r\n";
  return out;
}

}  // namespace translation
