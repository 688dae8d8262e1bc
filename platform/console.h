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

inline void AppendUnits(wxString& line, const wchar_t* text, size_t length)
{
    line.append(text, length);
}

// Not wxString::append of a narrow string, which converts from the locale's
// character set: the caller took ASCII only.
inline void AppendUnits(wxString& line, const char* text, size_t length)
{
    for ( size_t i = 0; i < length; ++i )
        line += wchar_t(text[i]);
}

// The line for a format whose every placeholder is a plain "%s" (or "%%")
// and whose arguments are all wxStrings, made as wxString::Printf makes it
// (an argument ends at its first NUL); false for any other format. Printf
// goes through vswprintf, which for a listing costs more than all the rest:
// without this, `-l 1` at 10,000 drivers misses its bound in scripts/bench.
// A narrow format is taken as it is only when it is ASCII.
template <typename Char>
bool FormatStrings(const Char* format, const wxString* const* args, size_t count, wxString& line)
{
    line.clear();
    size_t next = 0;
    for ( const Char* p = format; *p; ++p )
    {
        if ( sizeof(Char) == 1 && static_cast<unsigned char>(*p) >= 0x80 )
            return false;
        if ( *p != '%' )
        {
            const Char* end = p + 1;
            while ( *end && *end != '%' && (sizeof(Char) != 1 || static_cast<unsigned char>(*end) < 0x80) )
                ++end;
            AppendUnits(line, p, size_t(end - p));
            p = end - 1;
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

// One line: `raw` is the format as given, `format` what Printf takes.
template <typename Char, typename Format, typename... Args>
void WriteFormatted(const Char* raw, const Format& format, const Args&... args)
{
    // One string for every line: its buffer is reused.
    static wxString line;
    const wxString* const strings[] = { StringArgument(args)... };
    if ( !FormatStrings(raw, strings, sizeof...(args), line) )
        line.Printf(format, args...);
    WriteConsoleText(line);
}

// The report's lines, formatted as wxString::Printf formats them. A format
// without arguments is printed as it is, as wxPrintf prints it.
template <typename... Args>
void ReportPrintf(const wxString& format, const Args&... args)
{
    WriteFormatted(format.wc_str(), format, args...);
}

inline void ReportPrintf(const wxString& format)
{
    WriteConsoleText(format);
}

// A format written in the code, read without making a wxString of it.
template <size_t N, typename... Args>
void ReportPrintf(const char (&format)[N], const Args&... args)
{
    WriteFormatted(static_cast<const char*>(format), format, args...);
}

template <size_t N>
void ReportPrintf(const char (&format)[N])
{
    WriteConsoleText(wxString(format));
}

} // namespace platform

#endif
