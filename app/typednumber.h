#pragma once
// Numbers as the surveyor types them into an edit. Every window reads its
// number edits here, so a text means the same number everywhere: blanks
// around it are allowed, and a decimal comma stands for the decimal point
// ("25,5" is 25.5), whatever the user's locale. A text with both a comma and
// a period, more than one comma, or anything TryStrToFloat refuses is no
// number ("1.510,5", "1,510.5", "abc", ""); it is refused, never replaced by
// a fallback value. What is stored or written keeps the period.
#include <functional>
#include <string>

// Gives a fixed English text in the current interface language (nullptr:
// English).
using TypedTextTranslator = std::function<std::string(const std::string&)>;

// The typed text as a number; false (value unchanged) when it is none.
bool ReadTypedNumber(const std::string& typed, double& value);
// A whole number, as TryStrToInt reads it (a decimal comma makes no integer).
bool ReadTypedInteger(const std::string& typed, int& value);

// The text to store for a typed number: the number's text with its decimal
// comma written as a period and the blanks around it removed. A text that is
// no number is returned as typed.
std::string StoredNumberText(const std::string& typed);

// The refusal of a typed text, naming the edit ("Spacing"): "Spacing is
// empty." or "Spacing: "abc" is not a number.", in the current language.
std::string NotANumberMessage(const std::string& name, const std::string& typed,
                              const TypedTextTranslator& tr = nullptr);
// The refusal of a number outside what the edit takes: "Spacing must be
// greater than 0.".
std::string NotAboveMessage(const std::string& name, const std::string& limit,
                            const TypedTextTranslator& tr = nullptr);
