/*
 * Gives an errno text from the C locale, which is created once and reused.
 */
#include "platform/errortext.h"

#include <locale.h>
#include <string.h>

namespace platform {

std::string ErrorText(int err) {
  static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  // Falls back to strerror when that locale cannot be created.
  if (c == static_cast<locale_t>(nullptr)) return ::strerror(err);
  return ::strerror_l(err, c);
}

}  // namespace platform
