/*
 * Reads the numbers typed into edits and words their refusals. WithPeriod trims the text and turns
 * a lone decimal comma into a period. ReadTypedNumber and StoredNumberText both go through it, so
 * what is parsed and what is stored agree. The messages translate the fixed English first, then
 * Fill puts the edit's name and the typed text in place of %1 and %2.
 */
#include "app/typednumber.h"

#include <algorithm>

#include "app/formats.h"
#include "app/settingsfile.h"

namespace {

// The trimmed text with a single decimal comma written as a period; empty
// when the text holds both separators or more than one comma.
std::string WithPeriod(const std::string& typed) {
  std::string t = TrimBlanks(typed);
  const auto commas = std::count(t.begin(), t.end(), ',');
  if (commas == 0) return t;
  // "1,510.5" holds both separators, so the empty result makes ReadTypedNumber refuse it.
  if (commas > 1 || t.find('.') != std::string::npos) return {};
  std::replace(t.begin(), t.end(), ',', '.');
  return t;
}

std::string Tr(const TypedTextTranslator& tr, const std::string& text) { return tr ? tr(text) : text; }

// The text with %1 and %2 replaced by the arguments.
std::string Fill(std::string text, const std::string& a1, const std::string& a2) {
  for (const auto& [mark, arg] : {std::pair<std::string, const std::string*>{"%1", &a1}, {"%2", &a2}}) {
    const auto p = text.find(mark);
    if (p != std::string::npos) text.replace(p, mark.size(), *arg);
  }
  return text;
}

}  // namespace

bool ReadTypedNumber(const std::string& typed, double& value) {
  const std::string t = WithPeriod(typed);
  return !t.empty() && TryStrToFloat(t, value);
}

bool ReadTypedInteger(const std::string& typed, int& value) { return TryStrToInt(typed, value); }

std::string StoredNumberText(const std::string& typed) {
  double v = 0;
  // "  25,5 " is stored as "25.5"; "abc" fails to parse and is kept exactly as typed.
  return ReadTypedNumber(typed, v) ? WithPeriod(typed) : typed;
}

std::string NotANumberMessage(const std::string& name, const std::string& typed, const TypedTextTranslator& tr) {
  if (TrimBlanks(typed).empty()) return Fill(Tr(tr, "%1 is empty."), Tr(tr, name), "");
  // A typed text longer than 40 bytes is cut to 40 with "..." added, so a long paste keeps the
  // message short.
  const std::string shown = typed.size() > 40 ? typed.substr(0, 40) + "..." : typed;
  return Fill(Tr(tr, "%1: \"%2\" is not a number."), Tr(tr, name), shown);
}

std::string NotAboveMessage(const std::string& name, const std::string& limit, const TypedTextTranslator& tr) {
  return Fill(Tr(tr, "%1 must be greater than %2."), Tr(tr, name), limit);
}
