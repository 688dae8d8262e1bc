// What the test driver needs from the system it runs on: where its own
// module lies, the environment, files with UTF-8 names, and what it can see
// of its host process. module_unix.cpp and module_win.cpp implement it.
#ifndef ASIOPROBE_TESTDRIVER_MODULE_H
#define ASIOPROBE_TESTDRIVER_MODULE_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace testdriver
{

// The directory that holds this library, in UTF-8, without a trailing
// separator; empty when the system cannot tell.
std::string ModuleDirectory();

// The value of an environment variable in UTF-8; false when it is not set.
bool GetEnvironment(const char* name, std::string& value);

// fopen for a UTF-8 path.
std::FILE* OpenFile(const std::string& path, const char* mode);

// The size of the host's standard output when that is a regular file, else
// -1.
int64_t StdoutSize();

// The console window of the host process; false on systems that have no
// such thing.
bool ConsoleWindow(void*& handle);

// Closes the host's standard output where the C library and the system
// see it (descriptor 1 and what it refers to).
void CloseStdout();

// Writes the bytes to the host's standard output as the system has it
// (descriptor 1, the standard output handle), past the C library.
void WriteStdout(const std::string& bytes);

// From now on, when the library is unloaded or the process ends, the
// library writes "detach -> crash" to the trace at `tracePath` and faults:
// in its DLL detach on Windows, where it also pins itself so that it is
// detached only when the process ends, and in its ELF destructor on Linux.
// The ELF destructor runs after the host's exit handlers, as a DLL detach
// runs after the C runtime's.
void CrashAtExit(const std::string& tracePath);
// The trace line of that fault, written by trace.cpp, whose header the
// system's own headers clash with.
void WriteExitTrace(const char* tracePath);

} // namespace testdriver

#endif
