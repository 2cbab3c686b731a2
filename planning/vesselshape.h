#pragma once
// The five numbers of the vessel symbol as the vessel geometry window keeps
// them: edit texts, read from and written to section "VESSEL_SHAPE".
#include <string>

#include "app/typednumber.h"

class IniFile;

namespace vesselshape {

struct Texts {
  std::string Radius;    // radius of the first circle
  std::string Interval;  // radius step to the next circle
  std::string Amount;    // number of circles
  std::string LArrow;    // sideward length of the arrow
  std::string BArrow;    // length of the arrow towards the bow
  bool operator==(const Texts&) const = default;
};

// The stored values as edit texts (floats in their shortest form, the count
// in decimal; a decimal comma is read as the period); a missing key or one
// that is not a number of its type gives the default 10, 10, 2, 0, 100.
Texts Read(const IniFile& ini);
// The texts, one key each; numbers with the period (StoredNumberText).
void Write(IniFile& ini, const Texts& texts);
// The first text (0 Radius .. 4 BArrow) that is not a number of its type,
// with its refusal in message; -1 when all are numbers.
int Refused(const Texts& texts, std::string* message = nullptr, const TypedTextTranslator& tr = nullptr);
// The values of the "Default" button.
Texts Defaults();

}  // namespace vesselshape
