#pragma once
// The small text rules of the DXF reader and writer: line trimming, group
// code and number conversion (always "." as decimal point, whatever the
// locale), the ACI colour table, MTEXT format-code stripping and the 8-bit
// text conversions between DXF files and the canvas's UTF-8 texts.
#include <string>
#include <string_view>

#include "app/color.h"

namespace dxf {

// Removes blanks, tabs and carriage returns at both ends, in place. Nothing
// else counts as white space (a form feed or a no-break space stays).
void TrimLine(std::string& Line);

// A group code or an integer value: leading white space, an optional sign,
// then the digits up to the first other character; no digits give 0. Values
// beyond the int range are held at its limits.
int ParseInt(std::string_view Text);

// A real value: leading white space, sign, digits, fraction and exponent up to
// the first character that does not fit; no number gives 0.0. "inf", "nan"
// and values beyond the double range are no numbers and give 0.0 too.
double ParseReal(std::string_view Text);

// The AutoCAD colour index as a TColor value (0x00BBGGRR): 1..9 from the
// standard table, 10..255 computed, -1 (no colour) for 0 (by block), 256 (by
// layer) and every other index.
int DXFColorToTColor(int Index);

// The text of an MTEXT value (UTF-8) as it reads, without its format codes:
//  - "\P" (paragraph), "\X" (line break) and "\N" (column break) give a
//    blank between the words they part;
//  - "\A", "\C", "\c", "\F", "\f", "\H", "\Q", "\T", "\W", "\p" take an
//    argument up to their semicolon: code and argument go whole (a font name
//    may hold blanks);
//  - "\L", "\l", "\O", "\o", "\K", "\k" (underline, overline, strike
//    through on and off) go;
//  - "\S" stacks up to its semicolon: "\S1/4;" and "\S1#4;" give "1/4",
//    "\S2^;" gives "2";
//  - unescaped braces, which group formatting, go; "\{", "\}" and "\\" give
//    the brace or backslash itself, "\~" (a non-breaking space) a blank;
//  - "\U+XXXX" (four hex digits) gives that character (two escapes of a
//    surrogate pair give one character, a control character gives a blank);
//  - the caret codes "^I", "^J", "^M" (tab, line feed, carriage return) give
//    a blank, "^ " a caret;
//  - the special characters of StripTextCodes are read as there;
// any other backslash stays, with the character after it.
std::string StripMTextFormatting(const std::string& Text);

// The text of a TEXT or ATTRIB value (UTF-8) as it reads: "%%d" gives a
// degree sign, "%%p" a plus-minus sign, "%%c" a diameter sign, "%%%" a
// percent sign (letters of either case), and the underline, overline and
// strike-through switches "%%u", "%%o", "%%k" go; "\U+XXXX" gives that
// character as in an MTEXT. Backslashes and braces are plain characters.
std::string StripTextCodes(const std::string& Text);

// The code page that a header's $DWGCODEPAGE names: 874 and 1250 to 1258
// for "ANSI_874" and "ANSI_1250" to "ANSI_1258" (either case); 0 for any
// other name.
int DxfCodePage(std::string_view Name);
// The code page of a file's texts: files of R2007 ($ACADVER "AC1021") and
// later hold UTF-8 (0); earlier ones the code page their header names (0 when
// it names none that is known).
int DxfTextCodePage(std::string_view Version, std::string_view CodePageName);

// 8-bit DXF text as UTF-8: valid UTF-8 passes unchanged; every other byte is
// taken as a Windows-1252 character (files written in a single-byte code
// page). Equal bytes always give equal texts.
std::string DecodeDxfText(std::string_view Bytes);
// The same for a file whose texts are in the code page (DxfCodePage; 0:
// as above): a value that is not valid UTF-8 as a whole is read byte by byte
// in that code page.
std::string DecodeDxfText(std::string_view Bytes, int CodePage);

// UTF-8 text as a DXF value line: Windows-1252 where the character has a
// code there, "\U+XXXX" for other characters of the basic plane, "?" beyond
// it and for broken UTF-8; control characters (line breaks among them)
// become blanks so the value stays on its one line.
std::string EncodeDxfText(std::string_view Utf8);

}  // namespace dxf
