#pragma once
// What a window does as the surveyor leaves a number edit: a number is shown
// as it is stored (a decimal comma as the period); a text that is no number
// is refused with a message and the focus goes back to the edit.
#include <string>

class QLineEdit;

// Whether the edit holds a number (a whole one for integer); when it does,
// the edit is given the number's stored text.
bool ShowStoredNumber(QLineEdit* edit, bool integer = false);

// Shows the refusal and puts the focus back on the edit; the edit's own
// signals are held meanwhile, so the message box taking the focus does not
// make the edit be left a second time.
void RefuseTypedText(QLineEdit* edit, const std::string& message);
