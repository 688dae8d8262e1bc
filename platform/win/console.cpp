// How text beyond ASCII reaches the user on Windows.
//
// The report is written to a copy of standard output made at start-up, so
// that standard output itself can point at standard error while drivers
// run. The report's stream and standard error are put in the CRT's UTF-8
// text mode (_O_U8TEXT):
// the CRT then writes UTF-8 to a file or pipe, and writes to a console
// through its Unicode interface, so a name shows right whatever code page
// the console has, and nothing has to change the console's code page
// (SetConsoleOutputCP would outlive the process in the user's cmd.exe). The
// report is written wide only; wx's own messages
// (usage, command-line errors) and the log would be written narrow, which a
// stream in that mode refuses (the CRT aborts), so both go through the wide
// writer below instead. The JSON report is UTF-8 already: a file or pipe
// gets its bytes, in binary mode; a console its characters.
//
// Drivers' 8-bit text needs nothing here: wxConvCurrent is wxConvLibc,
// which on Windows converts from the ANSI code page through Win32 and does
// not look at the C library's locale. Nor is setlocale called, so numbers
// keep their "." whatever the user's locale.
#include "platform/console.h"

#include <fcntl.h>
#include <io.h>
#include <cerrno>
#include <cstdio>
#include <cwchar>

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgout.h>

namespace
{

bool IsConsole(FILE* stream)
{
    DWORD mode;
    return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))), &mode) != 0;
}

void MakeUnicode(FILE* stream)
{
    _setmode(_fileno(stream), _O_U8TEXT);
    // Wine's msvcrt writes a character that finds no buffer one byte at a
    // time, which a stream in this mode refuses; a console stream gets none,
    // so it is made explicitly unbuffered, and each character goes out whole
    // and at once, as on a terminal.
    if ( IsConsole(stream) )
        setvbuf(stream, nullptr, _IONBF, 0);
}

void WriteError(const wxString& text)
{
    wxString line = text;
    if ( line.empty() || line.Last() != '\n' )
        line += '\n';
    fputws(line.wc_str(), stderr);
    fflush(stderr);
}

class ErrorOutput : public wxMessageOutput
{
public:
    virtual void Output(const wxString& text) wxOVERRIDE { WriteError(text); }
};

class ErrorLog : public wxLog
{
protected:
    virtual void DoLogText(const wxString& text) wxOVERRIDE { WriteError(text); }
};

bool outputFailed = false;
// The report's copy of standard output; standard output itself until it
// is made.
FILE* report = stdout;
bool diverted = false;

void NoteOutputFailure()
{
    if ( outputFailed )
        return;
    outputFailed = true;
    // The C library's words: a failed write may have set no Win32 error.
    const int error = errno;
    wxLogError(wxGetTranslation("Fail to write to standard output (%s)."), wxString(_wcserror(error)));
}

} // anonymous namespace

namespace platform
{

bool ConsoleOutputFailed()
{
    return outputFailed;
}

void FlushConsoleOutput()
{
    if ( !outputFailed && fflush(report) != 0 )
        NoteOutputFailure();
}

void PrepareConsoleOutput()
{
    const int copy = _dup(_fileno(stdout));
    if ( copy >= 0 )
    {
        // Not handed on to a child, nor to anything a driver starts.
        SetHandleInformation(reinterpret_cast<HANDLE>(_get_osfhandle(copy)), HANDLE_FLAG_INHERIT, 0);
        FILE* stream = _fdopen(copy, "w");
        if ( stream )
            report = stream;
        else
            _close(copy);
    }
    MakeUnicode(report);
    MakeUnicode(stderr);
    delete wxMessageOutput::Set(new ErrorOutput);
    delete wxLog::SetActiveTarget(new ErrorLog);
}

void DivertStandardOutput()
{
    if ( diverted || report == stdout )
        return;
    diverted = true;
    fflush(stdout);
    _dup2(_fileno(stderr), _fileno(stdout));
    // A driver's narrow text goes out as its bytes, as it would have.
    _setmode(_fileno(stdout), _O_BINARY);
    SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout))));
}

void FlushDivertedOutput()
{
    if ( diverted )
        fflush(stdout);
}

void WriteConsoleText(const wxString& text)
{
    if ( !outputFailed && fputws(text.wc_str(), report) < 0 )
        NoteOutputFailure();
}

// On a console, the characters (which its Unicode interface shows right);
// to a file or pipe, the bytes as they are, LF ends and all: the stream is
// put in binary mode for them, since its UTF-8 text mode takes wide text
// only and would write LF as CRLF, and back in that mode after them.
void WriteConsoleBytes(const char* bytes, size_t size)
{
    if ( outputFailed )
        return;
    if ( IsConsole(report) )
    {
        WriteConsoleText(wxString::FromUTF8(bytes, size));
        return;
    }
    FlushConsoleOutput();
    if ( outputFailed )
        return;
    _setmode(_fileno(report), _O_BINARY);
    if ( fwrite(bytes, 1, size, report) != size || fflush(report) != 0 )
        NoteOutputFailure();
    _setmode(_fileno(report), _O_U8TEXT);
}

} // namespace platform
