// The report's writer on Linux. The text is converted here and goes out
// through the report stream's C buffer, because glibc 2.36 writes a wide
// stream out in 16-byte system calls (_IO_wdo_write converts into a buffer
// on the stack).
#include "platform/console.h"
#include "platform/unix/console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <clocale>
#include <cstdio>
#include <string>

#include <wx/intl.h>
#include <wx/log.h>

namespace
{

bool outputFailed = false;
// The report writes to its own copy of standard output, which is standard
// output itself until PrepareConsoleOutput makes the copy.
FILE* report = stdout;
bool diverted = false;

void NoteOutputFailure()
{
    if ( outputFailed )
        return;
    outputFailed = true;
    const int error = errno;
    wxLogError(wxGetTranslation("Fail to write to standard output (%s)."), wxSysErrorMsgStr(error));
}

} // anonymous namespace

namespace platform
{

void PrepareConsoleOutput()
{
    // A console program takes its character set from the environment; left
    // in the "C" locale, the output and the multibyte converter would turn
    // every character beyond ASCII into "?" or nothing.
    setlocale(LC_CTYPE, "");
    // A reader that went away makes a failed write, which standard error and
    // the exit status report, instead of a silent death by SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    // The copy is closed on exec, so that nothing a driver starts inherits
    // it. Without a standard output there is nothing to copy, and the writes
    // fail as they would have failed anyway.
    const int copy = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if ( copy < 0 )
        return;
    // glibc buffers the new stream as it buffers stdout: by lines on a
    // terminal, fully elsewhere.
    FILE* stream = fdopen(copy, "w");
    if ( stream )
        report = stream;
    else
        close(copy);
}

void DivertStandardOutput()
{
    if ( diverted || report == stdout )
        return;
    diverted = true;
    fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
}

void FlushDivertedOutput()
{
    if ( diverted )
        fflush(stdout);
}

bool ConsoleOutputFailed()
{
    return outputFailed;
}

// The encoder uses iconv, not wxMBConv, because wx's converters have no
// transliteration, while glibc's wide streams, whose output this stands in
// for, use it (libio/iofwide.c asks for __GCONV_TRANSLIT) and write "?" or
// "EUR" where the character set has no such character.
ConsoleEncoder::ConsoleEncoder()
{
    const std::string codeset = nl_langinfo(CODESET);
    m_converter = iconv_open((codeset + "//TRANSLIT").c_str(), "WCHAR_T");
}

ConsoleEncoder::~ConsoleEncoder()
{
    if ( m_converter != iconv_t(-1) )
        iconv_close(m_converter);
}

void ConsoleEncoder::Convert(const wxString& text, std::string& out)
{
    if ( m_converter == iconv_t(-1) )
        return;

    char* in = const_cast<char*>(reinterpret_cast<const char*>(text.wc_str()));
    size_t inLeft = text.length() * sizeof(wchar_t);
    char buffer[4096];
    while ( inLeft > 0 )
    {
        char* next = buffer;
        size_t room = sizeof(buffer);
        const size_t result = iconv(m_converter, &in, &inLeft, &next, &room);
        out.append(buffer, next - buffer);
        // A character that even transliteration cannot write ends the text,
        // as it ends what a wide stream had buffered. In the "C" locale and
        // in UTF-8 every character has a form.
        if ( result == size_t(-1) && errno != E2BIG )
            break;
    }
}

// The encoder keeps the locale of the first line, as a wide stream keeps
// the one it was oriented in.
void WriteConsoleText(const wxString& text)
{
    static ConsoleEncoder encoder;
    std::string bytes;
    encoder.Convert(text, bytes);
    WriteConsoleBytes(bytes.data(), bytes.size());
}

void WriteConsoleBytes(const char* bytes, size_t size)
{
    if ( !outputFailed && fwrite(bytes, 1, size, report) != size )
        NoteOutputFailure();
}

void FlushConsoleOutput()
{
    if ( !outputFailed && fflush(report) != 0 )
        NoteOutputFailure();
}

} // namespace platform
