// The console: its window handle (what a driver's init() receives), the
// character set of what the report writes, and the report's writer.
#ifndef ASIOPROBE_PLATFORM_CONSOLE_H
#define ASIOPROBE_PLATFORM_CONSOLE_H

#include <cstdio>

#include <wx/crt.h>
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
// Makes the report's wide output come out in the user's character set.
void PrepareConsoleOutput();

// The report's lines, formatted as wxPrintf formats them and written to
// standard output in the user's character set; buffered, so that what must
// be out before a driver runs is pushed out by FlushConsoleOutput.
#ifdef _WIN32
template <typename... Args>
void ReportPrintf(const wxFormatString& format, const Args&... args)
{
    wxPrintf(format, args...);
}

inline void FlushConsoleOutput() { fflush(stdout); }
#else
// glibc 2.36 writes a wide stream out in 16-byte system calls (see
// console.cpp), so here the text is formatted wide and converted by us.
void WriteConsoleText(const wxString& text);

template <typename... Args>
void ReportPrintf(const wxFormatString& format, const Args&... args)
{
    WriteConsoleText(wxString::Format(format, args...));
}

// As wxPrintf takes it: a format without arguments is printed as it is.
inline void ReportPrintf(const wxFormatString& format)
{
    WriteConsoleText(format.InputAsString());
}

void FlushConsoleOutput();
#endif
}

#endif
