// The console: its window handle (what a driver's init() receives), the
// character set of what the report writes, and the report's writer.
#ifndef ASIOPROBE_PLATFORM_CONSOLE_H
#define ASIOPROBE_PLATFORM_CONSOLE_H

#include <cstddef>

#include <wx/string.h>

#ifdef _WIN32
#include <wx/msw/wrapwin.h>
#else
typedef void* HWND;
// There is no console window here: drivers get a null handle.
inline HWND GetConsoleWindow() { return nullptr; }
#endif

namespace platform
{

// Makes the report's output come out in the user's character set.
void PrepareConsoleOutput();

// Text to standard output in the user's character set, buffered, so that
// what must be out before a driver runs is pushed out by FlushConsoleOutput.
void WriteConsoleText(const wxString& text);

// Bytes as they are (text already encoded by the caller), through the same
// buffer, so that they keep their place among the lines.
void WriteConsoleBytes(const char* bytes, size_t size);

void FlushConsoleOutput();

// The report's lines, formatted as wxString::Printf formats them. A format
// without arguments is printed as it is, as wxPrintf prints it.
template <typename... Args>
void ReportPrintf(const wxFormatString& format, const Args&... args)
{
    // One string for every line: its buffer is reused.
    static wxString line;
    line.Printf(format, args...);
    WriteConsoleText(line);
}

inline void ReportPrintf(const wxFormatString& format)
{
    WriteConsoleText(format.InputAsString());
}

} // namespace platform

#endif
