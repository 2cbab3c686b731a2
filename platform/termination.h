#pragma once
// Termination requests from outside (a logout, a shutdown, a service stop,
// Ctrl+C in a terminal, a closed terminal) turned into a call on the event
// loop, so the program can close as if the user had chosen File > Exit.
#include <functional>
#include <string>

namespace platform {

// SIGTERM, SIGINT and SIGHUP, and the desktop session's end, call onRequest
// once on the GUI thread. A second signal after that ends the program at once
// (the default action), for a closing that hangs. Needs the application object.
// The end is unconditional: once a request has come, message boxes and
// questions no longer wait for an answer (TerminationRequested), and a
// closing that makes no progress for kTerminationDeadlineMs (a hung device,
// a caster that does not answer) is cut short.
void OnTerminationRequest(std::function<void()> onRequest);
inline constexpr int kTerminationDeadlineMs = 10000;
// Tests that send themselves signals turn the deadline off (ms <= 0), also
// once it runs.
void SetTerminationDeadline(int ms);
// The deadline ends a closing that hangs, never one that progresses: it
// counts from the last sign of progress. Work that may outlast it (a large
// drawing being saved) calls TerminationProgress as it goes (from any
// thread), as its bytes reach the file; each step of the closing names
// itself with TerminationStep, which counts as progress too. When the
// deadline ends a closing anyway, the program tells so on standard error
// and ends with status 1; it never waits on the survey folder for that: the
// handler given to OnTerminationDeadline (told the step that did not end)
// runs on a helper thread of its own, which the end gives a moment only, as
// it may write into a folder that does not answer.
void TerminationProgress();
void TerminationStep(const char* what);  // a text that lives to the end (a literal)
void OnTerminationDeadline(std::function<void(const std::string& step)> tell);
// A temporary file that work under way holds until it is renamed: when the
// deadline ends the program meanwhile, that helper removes it. The id given
// back ends that (the file renamed or removed by its writer).
int RemoveWhenCut(const std::string& fileName);
void KeepWhenCut(int id);
// True from the moment a termination request has come (also while it waits
// for a hold to end).
bool TerminationRequested();

// Held while work that must not be saved half-done (an import drawn onto its
// work layer, a drawing being read) lets the event loop run: a termination
// request that comes meanwhile waits, TerminationPending() says so, and the
// request is carried out from the event loop once the last hold has ended,
// when the work has stopped and left the map as it was.
class TerminationHold {
 public:
  TerminationHold();
  ~TerminationHold();
  TerminationHold(const TerminationHold&) = delete;
  TerminationHold& operator=(const TerminationHold&) = delete;
};
bool TerminationPending();

}  // namespace platform
