#pragma once
// Appending to a file whole or not at all, and ending a last line that a
// power cut or a crash left without its line end.
#include <sys/types.h>

#include <cstddef>
#include <string>

// Opens a file for appending (created when missing) without ever waiting;
// -1 with errno when it cannot be opened or is no regular file (a FIFO, a
// device): a log or record is never written into one. created (when given)
// tells whether this open made the file.
int OpenFileToAppend(const std::string& fileName, bool* created = nullptr);

// Appends bytes to the file open for appending on fd, whole or not at all: when
// a write fails part-way (a full disk) the file is cut back to the length it
// had before, so the next entry never lands on half a line.
bool AppendWhole(int fd, const std::string& bytes);
// Replaces the system's write inside AppendWhole (nullptr: the system's
// again), so tests can make a write fail part-way.
void SetAppendWriteForTests(ssize_t (*write)(int, const void*, size_t));

// Before a file open for appending on fd gets its first new line: NUL bytes
// at its end (blocks a power cut left allocated but unwritten) are cut off,
// and a last line without its line end gets one ("\r\n"), so the new line
// starts on a line of its own. True when the file was changed; false when it
// ended on a whole line, is empty, or could not be read or changed (errno).
// onlyNul: a file whose entries start with their line end (so its last line
// never has one) only loses the NUL bytes.
bool EndCutLastLine(int fd, bool onlyNul = false);
