// The console: its window handle (what a driver's init() receives), the
// character set of what the report writes, and the report's writer.
#ifndef ASIOPROBE_PLATFORM_CONSOLE_H
#define ASIOPROBE_PLATFORM_CONSOLE_H

#include <algorithm>
#include <cstddef>
#include <cwchar>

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

// The line for a format whose every placeholder is a plain "%s" (or "%%")
// and whose arguments are all wxStrings, made as wxString::Printf makes it
// (an argument ends at its first NUL); false for any other format. Printf
// goes through vswprintf, which for a listing costs more than all the rest.
inline bool FormatStrings(const wchar_t* format, const wxString* const* args, size_t count,
                          wxString& line)
{
    line.clear();
    size_t next = 0;
    for ( const wchar_t* p = format; *p; ++p )
    {
        if ( *p != '%' )
        {
            line += *p;
            continue;
        }
        if ( p[1] == '%' )
        {
            line += '%';
            ++p;
            continue;
        }
        if ( p[1] != 's' || next == count || !args[next] )
            return false;
        const wxString& arg = *args[next++];
        line.append(arg.wc_str(), std::min(arg.length(), wcslen(arg.wc_str())));
        ++p;
    }
    return next == count;
}

inline const wxString* StringArgument(const wxString& arg) { return &arg; }
template <typename T> const wxString* StringArgument(const T&) { return nullptr; }

// The report's lines, formatted as wxString::Printf formats them. A format
// without arguments is printed as it is, as wxPrintf prints it.
template <typename... Args>
void ReportPrintf(const wxFormatString& format, const Args&... args)
{
    // One string for every line: its buffer is reused.
    static wxString line;
    const wxString* const strings[] = { StringArgument(args)... };
    if ( !FormatStrings(static_cast<const wchar_t*>(format), strings, sizeof...(args), line) )
        line.Printf(format, args...);
    WriteConsoleText(line);
}

inline void ReportPrintf(const wxFormatString& format)
{
    WriteConsoleText(format.InputAsString());
}

} // namespace platform

#endif
