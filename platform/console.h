// The console: its window handle (what a driver's init() receives), the
// character set of what the report writes, and the report's writer.
#ifndef ASIOPROBE_PLATFORM_CONSOLE_H
#define ASIOPROBE_PLATFORM_CONSOLE_H

#include <cstdio>
#include <utility>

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

// True once a write to standard output has failed (a full disk, a closed
// pipe or descriptor). The failure is logged once, where it happens, and
// nothing more is written after it.
bool ConsoleOutputFailed();

// UTF-8 text to standard output as it is, whatever the user's character
// set, through the same buffer as the report's lines: the bytes to a file or
// pipe, the characters to a console (which would misread the bytes in its
// own code page).
void WriteConsoleBytes(const char* data, size_t size);

// The report's lines, formatted as wxPrintf formats them and written to
// standard output in the user's character set; buffered, so that what must
// be out before a driver runs is pushed out by FlushConsoleOutput.
#ifdef _WIN32
// Logs the failure the first time; the report writes nothing after it.
void NoteConsoleOutputFailure();

template <typename... Args>
void ReportPrintf(const wxFormatString& format, const Args&... args)
{
    if ( !ConsoleOutputFailed() && wxPrintf(format, args...) < 0 )
        NoteConsoleOutputFailure();
}

void FlushConsoleOutput();
#else
// glibc 2.36 writes a wide stream out in 16-byte system calls (see
// console.cpp), so here the text is formatted wide and converted by us.
void WriteConsoleText(const wxString& text);

// The format and arguments as wx hands them to vswprintf: what
// wxString::Format would make of them, without the 4 KB buffer that it
// allocates and gives back for every line.
void WriteConsoleFormat(const wchar_t* format, ...);

template <typename... Args, size_t... Index>
void ReportPrintfNormalized(const wxFormatString& format, std::index_sequence<Index...>,
                            const Args&... args)
{
    WriteConsoleFormat(static_cast<const wchar_t*>(format),
                       wxArgNormalizerWchar<Args>(args, &format, Index + 1).get()...);
}

template <typename... Args>
void ReportPrintf(const wxFormatString& format, const Args&... args)
{
    ReportPrintfNormalized(format, std::index_sequence_for<Args...>(), args...);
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
