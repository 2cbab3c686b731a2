#pragma once
// Background work that may use every core for a while (packing a drawing,
// encoding a screenshot) runs below the threads that read the survey's ports,
// so that on a helm computer with two cores a line is still taken, and dated,
// the moment it arrives.

namespace platform {

// The calling thread runs from now on below the program's other threads
// (a nice value 10 above theirs). Nothing happens where the system refuses.
void RunInBackground();

}  // namespace platform
