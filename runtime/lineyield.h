#pragma once
// Lines that arrive but give nothing: a sounder whose lines give no depth by
// the chosen type and format (depth only in feet in a DBT, another sentence
// type, a format that does not fit), a receiver that sends no GGA with a fix
// (RMC only, GNS). Such a device looks alive - its lines arrive, its
// watchdog is fed - while nothing is taken from it, so it is told: once per
// survey start, when its lines have given nothing for kNothingMs, with the
// first of them; and once when a line gives again. A run shorter than that
// (the piece of a line the port opened in, a sounder settling) is not told.
#include <cstdint>
#include <string>

namespace survey {

class LineYield {
 public:
  static constexpr uint32_t kNothingMs = 5000;
  enum class Tell { None, GivesNothing, GivesAgain };

  // One line at tick now (ms), which gave what it is read for or not.
  Tell Line(const std::string& line, bool gave, uint32_t now);
  // The first line of the run that gave nothing, cut to 80 characters.
  const std::string& FirstLine() const { return first_; }
  // A survey starts: its lines are judged afresh.
  void Restart() { *this = LineYield(); }

 private:
  bool running_ = false;  // lines have given nothing since since_
  uint32_t since_ = 0;
  std::string first_;
  bool told_ = false;       // this survey's lines were told to give nothing
  bool againTold_ = false;  // and then to give again
};

}  // namespace survey
