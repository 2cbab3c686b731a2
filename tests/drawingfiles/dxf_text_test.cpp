// The DXF text rules: trimming, numbers, colours, MTEXT codes, 8-bit texts.
#include <gtest/gtest.h>

#include "drawingfiles/dxftext.h"

namespace {

TEST(DxfText, TrimLineRemovesOnlyBlanksTabsAndCarriageReturns) {
  const struct {
    std::string in, out;
  } cases[] = {
      {" \t 10 \r", "10"},
      {"  0", "0"},
      {"0\r", "0"},
      {" \t\r ", ""},
      {"\f10", "\f10"},
      {"10\xC2\xA0", "10\xC2\xA0"},
      {"a b", "a b"},
  };
  for (const auto& c : cases) {
    std::string s = c.in;
    dxf::TrimLine(s);
    EXPECT_EQ(s, c.out) << c.in;
  }
}

TEST(DxfText, GroupCodesAndIntegersReadTheirLeadingNumber) {
  const struct {
    const char* in;
    int out;
  } cases[] = {{"  62", 62}, {"-3", -3}, {"+7", 7}, {"256QSW", 256}, {"abc", 0}, {"", 0},
               {"99999999999999", 2147483647}, {"-99999999999999", -2147483647 - 1}};
  for (const auto& c : cases) EXPECT_EQ(dxf::ParseInt(c.in), c.out) << c.in;
}

TEST(DxfText, RealsUseThePointWhateverTheLocaleAndRejectNonNumbers) {
  const struct {
    const char* in;
    double out;
  } cases[] = {{"1.5", 1.5},   {" -2.25", -2.25}, {"+3", 3},     {".5", 0.5},   {"5.", 5},
               {"1e3", 1000},  {"1E-2", 0.01},    {"2e", 2},     {"2e+", 2},    {"1,5", 1},
               {"12abc", 12},  {"abc", 0},        {"", 0},       {"inf", 0},    {"nan", 0},
               {"1e999", 0},   {"-", 0},          {".", 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(dxf::ParseReal(c.in), c.out) << c.in;
}

TEST(DxfText, ColourIndexTable) {
  const struct {
    int index, colour;
  } cases[] = {{1, 0x0000FF}, {2, 0x00FFFF}, {3, 0x00FF00}, {4, 0xFFFF00}, {5, 0xFF0000},
               {6, 0xFF00FF}, {7, 0xFFFFFF}, {8, 0x808080}, {9, 0xC0C0C0},
               {10, 170 + 114 * 256 + 18 * 65536}, {128, 0x808080}, {255, 0xCBDBEF},
               {0, -1}, {256, -1}, {-1, -1}, {300, -1}};
  for (const auto& c : cases) EXPECT_EQ(dxf::DXFColorToTColor(c.index), c.colour) << c.index;
}

TEST(DxfText, MTextFormatCodesAreStripped) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"\\fArial|b0|i0;Word", "Word"},
      {"{\\H2.5x;Word}", "Word"},
      {"a\\\\b", "a\\b"},
      // A paragraph parts words, however they stand around it.
      {"one\\Ptwo three", "one two three"},
      {"Line one\\PLine two", "Line one Line two"},
      {"Hafenbecken\\PSurvey area", "Hafenbecken Survey area"},
      {"end \\P\\Pnext\\X\\Nlast\\P", "end next last "},
      // A font name holds blanks up to its semicolon; groups keep only their words.
      {"\\fTimes New Roman;Word", "Word"},
      {"{\\fArial|b1;Kal\xC4\xB1n} yaz\xC4\xB1", "Kal\xC4\xB1n yaz\xC4\xB1"},
      {"{\\C1;red} {\\T1.2;\\Q15;\\W0.8;\\A1;\\pxi-3,l3;x}", "red x"},
      {"\\Lunder\\l \\Oover\\o \\Kstrike\\k", "under over strike"},
      {"\\{braces\\} and {groups}", "{braces} and groups"},
      {"\\S1/4; \\S1#2; x\\S2^; \\S+0.1^-0.2;", "1/4 1/2 x2 +0.1 -0.2"},
      {"a^Ib^Jc^Md ^ e", "a b c d ^e"},
      {"45%%d %%p0.5 %%c20 100%%% %%uunder%%u", "45\xC2\xB0 \xC2\xB1" "0.5 \xE2\x8C\x80" "20 100% under"},
      {"\\H2.5x no semicolon", "\\H2.5x no semicolon"},
      // An argument runs to the next semicolon, none past the last one.
      {"\\Hx \\C1;red", "red"},
      {"\\C1;a\\H2 b", "a\\H2 b"},
      {"Buoy\\~1", "Buoy 1"},  // non-breaking space
      {"\\U+03BB \\U+03bb\\U+00e9", "\xCE\xBB \xCE\xBB\xC3\xA9"},
      {"a\\\\U+03BB", "a\\U+03BB"},  // an escaped backslash: no escape
      {"\\U+03B", "\\U+03B"},
      {"\\U+12G4", "\\U+12G4"},
      {"\\U+D83D\\U+DE00|\\U+D83D|\\U+000A", "\xF0\x9F\x98\x80|\xEF\xBF\xBD| "},
      {"\\fArial;\\U+03BB\\~m", "\xCE\xBB m"},
      {"a\\lb", "ab"},
      {"C:\\Temp", "C:\\Temp"},
      {"end\\", "end\\"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(dxf::StripMTextFormatting(c.in), c.out) << c.in;
  // The longest text an MTEXT keeps, all codes that wait for a semicolon
  // that never comes, after one that has its own: the characters stay.
  std::string codes;
  while (codes.size() < 64 * 1024) codes += "\\A";
  EXPECT_EQ(dxf::StripMTextFormatting("\\C1;" + codes), codes);
}

// A TEXT value knows only the special characters and the escapes of
// characters: backslashes and braces are plain.
TEST(DxfText, TextCodesAreRead) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"%%D10 %%p1 %%C5 %%%", "\xC2\xB0" "10 \xC2\xB1" "1 \xE2\x8C\x80" "5 %"},
      {"%%Oover%%o %%kx%%K", "over x"},
      {"C:\\Temp\\{x}\\P", "C:\\Temp\\{x}\\P"},
      {"\\U+03BB%", "\xCE\xBB%"},
      {"50%%", "50%%"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(dxf::StripTextCodes(c.in), c.out) << c.in;
}

TEST(DxfText, EightBitTextsBecomeUtf8AndBack) {
  // UTF-8 stays; other bytes are Windows-1252.
  EXPECT_EQ(dxf::DecodeDxfText("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(dxf::DecodeDxfText("\xBF?"), "\xC2\xBF?");
  EXPECT_EQ(dxf::DecodeDxfText("\x80 \xC4\xDC\xD6"), "\xE2\x82\xAC \xC3\x84\xC3\x9C\xC3\x96");
  EXPECT_EQ(dxf::DecodeDxfText("\xC3"), "\xC3\x83");

  // The code page a file declares: files before R2007 hold their texts in it.
  EXPECT_EQ(dxf::DxfCodePage("ANSI_1254"), 1254);
  EXPECT_EQ(dxf::DxfCodePage("ansi_1251"), 1251);
  EXPECT_EQ(dxf::DxfCodePage("ANSI_874"), 874);
  EXPECT_EQ(dxf::DxfCodePage("ANSI_932"), 0);
  EXPECT_EQ(dxf::DxfCodePage("ANSI_01254"), 0);
  EXPECT_EQ(dxf::DxfCodePage("DOS850"), 0);
  EXPECT_EQ(dxf::DxfTextCodePage("AC1015", "ANSI_1254"), 1254);
  EXPECT_EQ(dxf::DxfTextCodePage("", "ANSI_1250"), 1250);
  EXPECT_EQ(dxf::DxfTextCodePage("AC1021", "ANSI_1254"), 0);
  EXPECT_EQ(dxf::DxfTextCodePage("AC1032", "ANSI_1252"), 0);
  const struct {
    std::string bytes;
    int page;
    std::string text;
  } decoded[] = {
      // "Cesme igu..." of a Turkish drawing.
      {"\xC7" "e\xFEme \xFD\xF0\xFC\xF6\xDD\xDE\xD0", 1254,
       "\xC3\x87" "e\xC5\x9Fme \xC4\xB1\xC4\x9F\xC3\xBC\xC3\xB6\xC4\xB0\xC5\x9E\xC4\x9E"},
      {"\xC7" "e\xFEme", 1252, "\xC3\x87" "e\xC3\xBEme"},
      {"\xCC\xEE\xF0\xE5", 1251, "\xD0\x9C\xD0\xBE\xD1\x80\xD0\xB5"},  // "More"
      {"\xB9\xE6", 1250, "\xC4\x85\xC4\x87"},
      {"\xE1\xEB\xF6", 1253, "\xCE\xB1\xCE\xBB\xCF\x86"},
      // A value that is UTF-8 as a whole stays UTF-8 whatever the file declares.
      {"\xC3\x87" "e\xC5\x9Fme", 1254, "\xC3\x87" "e\xC5\x9Fme"},
      {"plain", 1254, "plain"},
      {"\xC7" "e\xFEme", 0, "\xC3\x87" "e\xC3\xBEme"},
  };
  for (const auto& d : decoded) EXPECT_EQ(dxf::DecodeDxfText(d.bytes, d.page), d.text) << d.bytes;

  EXPECT_EQ(dxf::EncodeDxfText("caf\xC3\xA9 \xE2\x82\xAC"), "caf\xE9 \x80");
  EXPECT_EQ(dxf::EncodeDxfText("\xCE\xBB"), "\\U+03BB");
  EXPECT_EQ(dxf::EncodeDxfText("two\r\nlines\t"), "two  lines ");
  EXPECT_EQ(dxf::EncodeDxfText("\xF0\x9F\x98\x80"), "?");
  EXPECT_EQ(dxf::EncodeDxfText("\xFF"), "?");
}

}  // namespace
