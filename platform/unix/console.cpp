#include "platform/console.h"
#include "platform/unix/console.h"

#include <langinfo.h>

#include <cerrno>
#include <csignal>
#include <clocale>
#include <cstdarg>
#include <cwchar>
#include <string>
#include <vector>

#include <wx/intl.h>
#include <wx/log.h>

namespace platform
{

void PrepareConsoleOutput()
{
    // A console program takes its character set from the environment; left
    // in the "C" locale, wide output and the multibyte converter would turn
    // every character beyond ASCII into "?" or nothing.
    setlocale(LC_CTYPE, "");
    // A reader that went away is a failed write, said on standard error and
    // in the exit status, not a silent death by SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
}

namespace
{

bool outputFailed = false;

void NoteOutputFailure()
{
    if ( outputFailed )
        return;
    outputFailed = true;
    const int error = errno;
    wxLogError(wxGetTranslation("Fail to write to standard output (%s)."), wxSysErrorMsgStr(error));
}

} // anonymous namespace

bool ConsoleOutputFailed()
{
    return outputFailed;
}

ConsoleEncoder::ConsoleEncoder()
{
    const std::string codeset = nl_langinfo(CODESET);
    m_converter = iconv_open((codeset + "//TRANSLIT").c_str(), "WCHAR_T");
    m_asciiAsIs = codeset == "UTF-8" || codeset == "ANSI_X3.4-1968";
}

ConsoleEncoder::~ConsoleEncoder()
{
    if ( m_converter != iconv_t(-1) )
        iconv_close(m_converter);
}

void ConsoleEncoder::Convert(const wxString& text, std::string& out)
{
    Convert(text.wc_str(), text.length(), out);
}

void ConsoleEncoder::Convert(const wchar_t* text, size_t length, std::string& out)
{
    if ( m_converter == iconv_t(-1) )
        return;

    // Nearly every line of a report is ASCII, which iconv would take a
    // few dozen instructions a character over.
    if ( m_asciiAsIs )
    {
        size_t ascii = 0;
        while ( ascii < length && text[ascii] >= 0 && text[ascii] < 0x80 )
            ++ascii;
        if ( ascii == length )
        {
            out.append(text, text + length);
            return;
        }
    }

    char* in = const_cast<char*>(reinterpret_cast<const char*>(text));
    size_t inLeft = length * sizeof(wchar_t);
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

// glibc 2.36's _IO_wdo_write converts into a 16-byte buffer on the stack
// whenever the stream's own byte buffer is empty, which on a wide stream it
// always is: wxPrintf to stdout cost one system call per 16 bytes. The text
// is converted here instead, in the locale of the first line as a wide
// stream would, and goes out through stdout's own buffer.
namespace
{

void WriteWide(const wchar_t* text, size_t length)
{
    static ConsoleEncoder encoder;
    static std::string bytes;
    if ( outputFailed )
        return;
    bytes.clear();
    encoder.Convert(text, length, bytes);
    if ( fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() )
        NoteOutputFailure();
}

} // anonymous namespace

void WriteConsoleText(const wxString& text)
{
    WriteWide(text.wc_str(), text.length());
}

void WriteConsoleFormat(const wchar_t* format, ...)
{
    static std::vector<wchar_t> buffer(1024);
    for ( ;; )
    {
        va_list args;
        va_start(args, format);
        errno = 0;
        const int length = vswprintf(buffer.data(), buffer.size(), format, args);
        va_end(args);
        if ( length >= 0 )
        {
            WriteWide(buffer.data(), size_t(length));
            return;
        }
        // glibc says -1 for a line that does not fit, and also for these
        // two, which no size cures; wxString::Format then gives "".
        if ( errno == EILSEQ || errno == EINVAL )
            return;
        buffer.resize(buffer.size() * 2);
    }
}

void WriteConsoleBytes(const char* data, size_t size)
{
    if ( outputFailed )
        return;
    if ( fwrite(data, 1, size, stdout) != size )
        NoteOutputFailure();
}

void FlushConsoleOutput()
{
    if ( !outputFailed && fflush(stdout) != 0 )
        NoteOutputFailure();
}

} // namespace platform
