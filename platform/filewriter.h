#pragma once
// The writer of the survey's files. The records, the events log and the raw
// device logs are written by a thread of their own, in the order they were
// handed over, so that nothing on the window's thread waits on the survey
// folder (a slow stick, a busy share). A job tells what went wrong through
// Tell, which runs its function on the window's thread.
//
// Until Start (in tools and tests that do not start it) a job runs at once on
// the caller's thread and Tell calls at once: the same work, in the same
// order, only waited for.
#include <functional>

namespace filewriter {

// Starts the writer thread (once; later calls do nothing). The program does
// this before its windows are made.
void Start();
bool Started();
// Tests that started the writer: waits as Flush does, then jobs run at once
// again. False when the writer was still behind.
bool StopForTests(int timeoutMs);

// Queues a write; jobs run one after the other in the order queued.
void Write(std::function<void()> job);

// Waits at most timeoutMs until every job queued before this call has run;
// false when the writer is still behind (a folder that does not answer).
// Called on the writer thread itself it returns true at once.
bool Flush(int timeoutMs);

// Waits until every job queued before this call has run, for as long as
// the writer progresses (a slow folder), calling progressed after each job;
// false when no job ended within stallMs (a folder that does not answer).
bool FlushWhileProgressing(int stallMs, const std::function<void()>& progressed = {});

// Jobs queued and not yet run.
std::size_t Pending();

// Runs fn on the thread of the application's event loop (the window's
// thread), after what was queued there before; at once when the writer is not
// started, or from a job when there is no application.
void Tell(std::function<void()> fn);

// Test seam: run before every job on the writer's thread (a slow folder);
// empty: none.
void SetBeforeEachJobForTests(std::function<void()> hook);

}  // namespace filewriter
