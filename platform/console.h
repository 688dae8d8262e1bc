// The console service gives the console's window handle (which a driver's
// init() receives), sets the character set that the report is written in,
// and writes the report.
#ifndef ASIOPROBE_PLATFORM_CONSOLE_H
#define ASIOPROBE_PLATFORM_CONSOLE_H

#include <cstddef>

#include <wx/string.h>

#ifdef _WIN32
#include <wx/msw/wrapwin.h>
#else
typedef void* HWND;
// Linux has no console window, so drivers get a null handle.
inline HWND GetConsoleWindow() { return nullptr; }
#endif

namespace platform
{

// Makes the report's output come out in the user's character set, through
// a copy of standard output kept for the report alone.
void PrepareConsoleOutput();

// Makes standard output (the C library's and the system's) standard error
// from the first call on, so that what a driver prints goes there and never
// into the report, which keeps writing to its copy.
void DivertStandardOutput();
// Pushes out to standard error what a driver printed and the C library
// still holds, so that it comes before the tool's next line there.
void FlushDivertedOutput();

// Returns true once a write to standard output has failed (a full disk, a
// closed pipe or descriptor). The failure is logged once, where it happens,
// and nothing more is written after it.
bool ConsoleOutputFailed();

// Writes text to standard output in the user's character set. The output
// is buffered, so FlushConsoleOutput pushes out what must be out before a
// driver runs.
void WriteConsoleText(const wxString& text);

// Writes bytes as they are (text the caller has encoded already) through
// the same buffer, so that they keep their place among the lines.
void WriteConsoleBytes(const char* bytes, size_t size);

void FlushConsoleOutput();

// Writes one of the report's lines, formatted as wxString::Printf formats
// it. A format without arguments is written as it is, as wxPrintf writes
// it, so that a "%" in it needs no doubling.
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
