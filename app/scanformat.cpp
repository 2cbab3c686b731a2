/*
 * Parses a scanf-like format once into a list of directives (runs of blanks, literal characters,
 * and conversions for reals, integers, text, character counts and sets) and rejects any width,
 * size or conversion it cannot read, as well as any stored value that is not a number, keeping the
 * reason in problem_. Run then walks those directives over an input, advancing one position, and
 * stops at the first mismatch. Scan returns only the values read, while ScanFields also records
 * empty comma-separated fields as having no value. CheckUserFormat accepts a format only if every
 * stored value is a double and their count is the one required.
 */
#include "app/scanformat.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <optional>

namespace scanformat {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Caps a width while its digits are read, checked after each digit, so width * 10 cannot overflow;
// 100000 is the largest accepted.
constexpr std::size_t kMaxWidth = 100000;

// Length of the decimal number at the start of s (sign, digits, fraction,
// exponent), 0 when s does not start with one.
std::size_t RealLength(std::string_view s) {
  // Example: "-1.5e3x" gives 6, "1e+" gives 1 and ".e5" gives 0; the digit count spans both sides
  // of the point.
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  // A sign or a point with no digit at all, as in "-." or ".", is not a number.
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    const std::size_t expStart = j;
    while (j < s.size() && IsDigit(s[j])) ++j;
    if (j > expStart) i = j;  // "1e" reads as 1, the 'e' stays
  }
  return i;
}

// A sign followed by digits: "-12a" gives 3, and "+x" or "" gives 0; ToInt checks the range.
std::size_t IntegerLength(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const std::size_t start = i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  return i > start ? i : 0;
}

// from_chars takes no leading '+', so both signs are stripped here and applied afterwards; a
// partial read, an out-of-range value or a non-finite one fails.
bool ToDouble(std::string_view s, double& value) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return false;
  value = negative ? -v : v;
  return true;
}

// Reads into a long long and then checks int range, so "3000000000" is a syntax match but a failed
// conversion.
bool ToInt(std::string_view s, double& value) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  long long v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<double>(v);
  return true;
}

}  // namespace

Format::Format(std::string_view text) {
  // A failed parse keeps no directives or counts, so nothing half-built can run; problem_ holds
  // the reason.
  if (!Parse(text)) {
    directives_.clear();
    assigned_ = assignedDoubles_ = 0;
  }
}

bool Format::Parse(std::string_view text) {
  if (text.size() > kMaxFormatLength) {
    problem_ = "the format is longer than " + std::to_string(kMaxFormatLength) + " characters";
    return false;
  }
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    Directive d;
    // A run of blanks becomes one Blank directive, which at Run matches any amount of whitespace
    // in the input, including none.
    if (IsBlank(c)) {
      while (i < text.size() && IsBlank(text[i])) ++i;
      d.kind = Kind::Blank;
      directives_.push_back(d);
      continue;
    }
    if (c != '%') {
      d.kind = Kind::Literal;
      d.literal = c;
      directives_.push_back(d);
      ++i;
      continue;
    }
    // start marks the '%', so fail quotes the directive as read so far, e.g. "%5$" when it reports
    // a numbered argument.
    const std::size_t start = i++;
    auto fail = [&](const std::string& why) {
      problem_.assign(1, '"');
      problem_.append(text.substr(start, i - start));
      problem_ += "\" ";
      problem_ += why;
      return false;
    };
    if (i >= text.size()) return fail("ends the format without a conversion");
    if (text[i] == '%') {
      d.kind = Kind::Literal;
      d.literal = '%';
      directives_.push_back(d);
      ++i;
      continue;
    }
    d.store = true;
    // With '*' the conversion is matched but stores nothing and is not counted.
    if (text[i] == '*') {
      d.store = false;
      ++i;
    }
    bool hasWidth = false;
    std::size_t width = 0;
    while (i < text.size() && IsDigit(text[i])) {
      hasWidth = true;
      width = width * 10 + static_cast<std::size_t>(text[i] - '0');
      ++i;
      if (width > kMaxWidth) return fail("has a width that is too large");
    }
    // The '$' is taken first so that the quoted directive includes it.
    if (i < text.size() && text[i] == '$') {
      ++i;
      return fail("uses a numbered argument, which is not supported");
    }
    // "%0d" is refused; no width at all means the field may run to the end of the input.
    if (hasWidth && width == 0) return fail("has a width of 0");
    d.width = width;
    std::string modifier;
    while (i < text.size() && (text[i] == 'l' || text[i] == 'h' || text[i] == 'L' || text[i] == 'q' ||
                               text[i] == 'j' || text[i] == 'z' || text[i] == 't' || text[i] == 'm')) {
      modifier += text[i++];
    }
    if (i >= text.size()) return fail("ends the format without a conversion");
    const char conv = text[i++];
    // Only no size or a single 'l' is readable: "%hd" and "%llf" fail, while "%ld" may still be
    // skipped.
    const bool longOnly = modifier.empty() || modifier == "l";
    switch (conv) {
      case 'f':
      case 'e':
      case 'g':
      case 'E':
      case 'G':
        if (!longOnly) return fail("has a size that cannot be read; use %lf");
        // A stored %f would be a float; a skipped %*f has no size to get wrong.
        if (d.store && modifier != "l") return fail("would store a float; use %lf");
        d.kind = Kind::Real;
        break;
      case 'd':
      case 'u':
        if (!longOnly) return fail("has a size that cannot be read");
        // Only a bare %d stores; %u and %ld must be skipped with '*'.
        if (d.store && (conv != 'd' || !modifier.empty())) return fail("cannot store a value; use %d or skip it with %*");
        d.kind = Kind::Integer;
        break;
      case 's':
        if (!modifier.empty()) return fail("is not supported");
        if (d.store) return fail("would store text; skip it with %*s");
        d.kind = Kind::Text;
        break;
      case 'c':
        if (!modifier.empty()) return fail("is not supported");
        if (d.store) return fail("would store text; skip it with %*c");
        d.kind = Kind::Chars;
        // %c with no width takes exactly one character.
        if (d.width == 0) d.width = 1;
        break;
      case '[': {
        if (!modifier.empty()) return fail("is not supported");
        bool negate = false;
        if (i < text.size() && text[i] == '^') {
          negate = true;
          ++i;
        }
        // Members are indexed by byte value; a ']' first after "[" or "[^" is a member. "a-z" sets
        // a through z, a reversed "z-a" sets its three characters one by one, and '-' before ']'
        // is literal.
        std::bitset<256> set;
        bool first = true;
        bool closed = false;
        while (i < text.size()) {
          const unsigned char ch = static_cast<unsigned char>(text[i]);
          if (ch == ']' && !first) {
            closed = true;
            ++i;
            break;
          }
          // a-z is a range unless '-' is first or last in the set
          if (i + 2 < text.size() && text[i + 1] == '-' && text[i + 2] != ']' &&
              static_cast<unsigned char>(text[i + 2]) >= ch) {
            for (unsigned v = ch; v <= static_cast<unsigned char>(text[i + 2]); ++v) set.set(v);
            i += 3;
          } else {
            set.set(ch);
            ++i;
          }
          first = false;
        }
        if (!closed) return fail("has no closing ']'");
        if (d.store) return fail("would store text; skip it with %*[");
        d.kind = Kind::Set;
        d.set = negate ? ~set : set;
        break;
      }
      case 'n':
        return fail("is not supported (it stores a character count)");
      default:
        return fail("is not a supported conversion");
    }
    // These counts are what CheckUserFormat compares.
    if (d.store) {
      ++assigned_;
      if (d.kind == Kind::Real) ++assignedDoubles_;
    }
    directives_.push_back(d);
  }
  return true;
}

namespace {

// The input stands at an empty field: at the comma that ends it, or right
// after a comma at the checksum's '*' or the end of the input.
bool AtEmptyField(std::string_view input, std::size_t pos) {
  // Examples: in "1,,2" position 2 is at a comma; in "1,*" position 2 is after a comma at '*'; in
  // "1," position 2 is at the end after a comma.
  if (pos < input.size() && input[pos] == ',') return true;
  return pos > 0 && input[pos - 1] == ',' && (pos == input.size() || input[pos] == '*');
}

}  // namespace

int Format::Run(std::string_view input, bool keepEmpty, std::vector<std::optional<double>>& out) const {
  out.clear();
  if (!ok()) return 0;
  std::size_t pos = 0;
  const std::size_t n = input.size();
  for (std::size_t k = 0; k < directives_.size(); ++k) {
    const Directive& d = directives_[k];
    if (d.kind == Kind::Blank) {
      while (pos < n && IsBlank(input[pos])) ++pos;
      continue;
    }
    if (d.kind == Kind::Literal) {
      // A literal mismatch ends the scan, and the values already read stay in out.
      if (pos >= n || input[pos] != d.literal) break;
      ++pos;
      continue;
    }
    // As in scanf, numbers and text skip leading whitespace, whereas sets and %c read it.
    if (d.kind != Kind::Set && d.kind != Kind::Chars)
      while (pos < n && IsBlank(input[pos])) ++pos;
    // A number at an empty field: skipped, it matches the field; stored, it
    // has no value there.
    if ((d.kind == Kind::Integer || d.kind == Kind::Real) && AtEmptyField(input, pos)) {
      if (!d.store) continue;
      // In Scan mode a stored number at an empty field ends the scan instead of leaving a gap.
      if (!keepEmpty) break;
      out.emplace_back();
      continue;
    }
    if (pos >= n) break;
    // Example: width 3 at pos 5 with n 20 gives the field input[5, 8).
    const std::size_t limit = d.width > 0 ? std::min(n, pos + d.width) : n;
    const std::string_view field = input.substr(pos, limit - pos);
    std::size_t taken = 0;
    double value = 0;
    bool good = true;
    switch (d.kind) {
      case Kind::Text:
        while (taken < field.size() && !IsBlank(field[taken])) ++taken;
        break;
      case Kind::Chars:
        taken = d.width;
        // %c fails when fewer than width characters remain rather than taking fewer.
        good = pos + d.width <= n;
        break;
      case Kind::Set:
        while (taken < field.size() && d.set.test(static_cast<unsigned char>(field[taken]))) ++taken;
        good = taken > 0;
        break;
      case Kind::Integer:
        taken = IntegerLength(field);
        // Skipped integers are never converted, so they may lie outside int range.
        good = taken > 0 && (!d.store || ToInt(field.substr(0, taken), value));
        break;
      case Kind::Real:
        taken = RealLength(field);
        good = taken > 0 && (!d.store || ToDouble(field.substr(0, taken), value));
        break;
      default:
        good = false;
    }
    // A skipped text or set that the format follows with a comma covers whole
    // fields. Where its take is not followed by a comma, an empty field moved
    // the fields: at an empty field it takes nothing, and one given a width
    // ends at the last comma within its take.
    const bool commaNext = k + 1 < directives_.size() && directives_[k + 1].kind == Kind::Literal &&
                           directives_[k + 1].literal == ',';
    // Example: "%*4s,%lf" over "a,b,7": the text takes "a,b," and is followed by '7', so taken
    // becomes 3 (the last comma); the literal comma then matches and 7 is read. "%*[^,],%lf" over
    // ",5" takes nothing instead of failing.
    if (!d.store && (d.kind == Kind::Text || d.kind == Kind::Set) && commaNext &&
        !(good && pos + taken < n && input[pos + taken] == ',')) {
      std::size_t end = std::string_view::npos;
      if (good && d.width > 0) end = field.substr(0, taken).rfind(',');
      if (end == std::string_view::npos && input[pos] == ',') end = 0;
      if (end != std::string_view::npos) {
        taken = end;
        good = true;
      }
    }
    if (!good) break;
    pos += taken;
    // Skipped directives add nothing, so out holds exactly the stored fields in format order.
    if (d.store) out.emplace_back(value);
  }
  return static_cast<int>(out.size());
}

int Format::Scan(std::string_view input, std::vector<double>& values) const {
  std::vector<std::optional<double>> fields;
  // With keepEmpty false, Run stops at an empty stored field rather than recording it, so each
  // entry holds a value.
  Run(input, false, fields);
  values.clear();
  for (const std::optional<double>& v : fields) values.push_back(*v);
  return static_cast<int>(values.size());
}

int Format::ScanFields(std::string_view input, std::vector<std::optional<double>>& values) const {
  // An empty comma field stored by the format becomes an entry with no value, and scanning
  // continues past it.
  return Run(input, true, values);
}

bool CheckUserFormat(const Format& format, int required, std::string& problem) {
  // A parse failure reports the parser's own reason.
  if (!format.ok()) {
    problem = format.problem();
    return false;
  }
  // The two counts differ only when a bare %d stores a value.
  if (format.assigned() != format.assignedDoubles()) {
    problem = "only %lf may store a value; skip other fields with %*";
    return false;
  }
  if (format.assigned() != required) {
    problem = "it reads " + std::to_string(format.assigned()) + " value(s) with %lf where " +
              std::to_string(required) + " are needed";
    return false;
  }
  problem.clear();
  return true;
}

int Scan(std::string_view format, std::string_view input, std::vector<double>& values) {
  // Parses the format again on each call; a rejected format reads 0 values.
  return Format(format).Scan(input, values);
}

}  // namespace scanformat
