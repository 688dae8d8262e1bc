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

// Makes the report's output come out in the user's character set, through
// a copy of standard output kept for the report alone.
void PrepareConsoleOutput();

// From the first call on, standard output (the C library's and the
// system's) is standard error, so that what a driver prints goes there and
// never into the report, which keeps writing to its copy.
void DivertStandardOutput();
// What a driver printed and the C library holds goes out, to standard
// error, before the tool's next line there.
void FlushDivertedOutput();

// True once a write to standard output has failed (a full disk, a closed
// pipe or descriptor). The failure is logged once, where it happens, and
// nothing more is written after it.
bool ConsoleOutputFailed();

// Text to standard output in the user's character set, buffered, so that
// what must be out before a driver runs is pushed out by FlushConsoleOutput.
void WriteConsoleText(const wxString& text);

// Bytes as they are (text already encoded by the caller), through the same
// buffer, so that they keep their place among the lines.
void WriteConsoleBytes(const char* bytes, size_t size);

void FlushConsoleOutput();

// The report's lines, formatted as wxString::Printf formats them. A format
// without arguments is written as it is, as wxPrintf writes it, so that a
// "%" in it needs no doubling.
template <typename... Args>
void ReportPrintf(const wxString& format, const Args&... args)
{
    WriteConsoleText(wxString::Format(format, args...));
}

inline void ReportPrintf(const wxString& format)
{
    WriteConsoleText(format);
}

} // namespace platform

#endif
