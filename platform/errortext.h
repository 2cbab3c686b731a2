#pragma once
// The system's reason for a failed call (an errno value) as the program's
// messages and logs give it: in English, the text of the C locale, whatever
// language the desktop runs in, as every other word of those messages is the
// program's own.
#include <string>

namespace platform {

std::string ErrorText(int err);

}  // namespace platform
