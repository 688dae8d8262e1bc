// The end of a run whose status the tool has decided. A driver's library
// may run code of its own when the process ends (a DLL's detach, a shared
// library's destructors), and a fault there would replace the status of a
// run whose report was complete; so the process ends without running it.
#ifndef ASIOPROBE_PLATFORM_ENDPROCESS_H
#define ASIOPROBE_PLATFORM_ENDPROCESS_H

namespace platform
{

// Flushes the C library's streams (the report's copy of standard output,
// standard output and standard error), then ends the process with `status`
// without running any library's exit code: TerminateProcess on Windows,
// which unlike ExitProcess detaches no DLL, and _exit on Linux. The caller
// has flushed the log and uninitialised COM.
[[noreturn]] void EndProcess(int status);

} // namespace platform

#endif
