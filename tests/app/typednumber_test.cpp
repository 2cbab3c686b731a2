// The one reader of the numbers typed into edits, and the case of names,
// under whatever locale the test runs in.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "app/formats.h"
#include "app/typednumber.h"

namespace {

TEST(TypedNumber, TakesTheDecimalCommaAndRefusesTheRest) {
  struct Case {
    const char* typed;
    bool taken;
    double value;
    const char* stored;  // what is written to a file
  } cases[] = {
      {"25,5", true, 25.5, "25.5"},     {"25.5", true, 25.5, "25.5"},       {" 1510,5 ", true, 1510.5, "1510.5"},
      {"-0,25", true, -0.25, "-0.25"},  {"25,", true, 25, "25."},           {",5", true, 0.5, ".5"},
      {"1e3", true, 1000, "1e3"},       {"10", true, 10, "10"},
      {"1.510,5", false, 0, "1.510,5"}, {"1,510.5", false, 0, "1,510.5"},   {"1,5,5", false, 0, "1,5,5"},
      {"abc", false, 0, "abc"},         {"", false, 0, ""},                 {"   ", false, 0, "   "},
      {",", false, 0, ","},             {"2.00m", false, 0, "2.00m"},       {"nan", false, 0, "nan"},
      {"1e400", false, 0, "1e400"},     {"0x10", false, 0, "0x10"},
  };
  for (const Case& c : cases) {
    double v = -99;
    EXPECT_EQ(ReadTypedNumber(c.typed, v), c.taken) << c.typed;
    EXPECT_DOUBLE_EQ(v, c.taken ? c.value : -99) << c.typed;  // a refused text leaves the value alone
    EXPECT_EQ(StoredNumberText(c.typed), c.stored) << c.typed;
  }
}

TEST(TypedNumber, IntegersTakeNoDecimalSeparator) {
  int v = -1;
  EXPECT_TRUE(ReadTypedInteger(" 40 ", v));
  EXPECT_EQ(v, 40);
  for (const char* typed : {"40,5", "40.5", "", "abc", "1.510"}) EXPECT_FALSE(ReadTypedInteger(typed, v)) << typed;
  EXPECT_EQ(v, 40);
}

TEST(TypedNumber, RefusalsNameTheEditInTheCurrentLanguage) {
  EXPECT_EQ(NotANumberMessage("Spacing", "abc"), "Spacing: \"abc\" is not a number.");
  EXPECT_EQ(NotANumberMessage("Spacing", " "), "Spacing is empty.");
  EXPECT_EQ(NotAboveMessage("Length", "0"), "Length must be greater than 0.");
  const TypedTextTranslator turkish = [](const std::string& text) -> std::string {
    if (text == "%1: \"%2\" is not a number.") return "%1: \"%2\" bir sayı değil.";
    if (text == "Spacing") return "Aralık";
    return text;
  };
  EXPECT_EQ(NotANumberMessage("Spacing", "1.510,5", turkish), "Aralık: \"1.510,5\" bir sayı değil.");
  // A long text is cut in the message.
  EXPECT_EQ(NotANumberMessage("A", std::string(50, 'x')), "A: \"" + std::string(40, 'x') + "...\" is not a number.");
}

TEST(NameCase, FoldsOnlyAsciiLettersUnderAnyLocale) {
  // The Turkish locales fold "I" to a dotless i through the C library; names must not.
  for (const char* locale : {"tr_TR.ISO-8859-9", "tr_TR.UTF-8", "de_DE.UTF-8", "C"}) {
    const char* set = std::setlocale(LC_CTYPE, locale);
    SCOPED_TRACE(set ? locale : "C (the locale is not installed)");
    EXPECT_EQ(AsciiLower("SERIAL_PORT_MAP Geodetic_Parameters"), "serial_port_map geodetic_parameters");
    EXPECT_EQ(AsciiUpper("com1 $gpgga bi"), "COM1 $GPGGA BI");
    EXPECT_EQ(AsciiUpper("\xFD\xDD"), "\xFD\xDD");  // bytes above ASCII stay as they are
  }
  std::setlocale(LC_CTYPE, "");
}

}  // namespace
