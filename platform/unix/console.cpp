#include "platform/console.h"
#include "platform/unix/console.h"

#include <langinfo.h>

#include <cerrno>
#include <clocale>

namespace platform
{

void PrepareConsoleOutput()
{
    // A console program takes its character set from the environment; left
    // in the "C" locale, wide output and the multibyte converter would turn
    // every character beyond ASCII into "?" or nothing.
    setlocale(LC_CTYPE, "");
}

ConsoleEncoder::ConsoleEncoder()
{
    const std::string target = std::string(nl_langinfo(CODESET)) + "//TRANSLIT";
    m_converter = iconv_open(target.c_str(), "WCHAR_T");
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

    const wchar_t* wide = text.wc_str();
    char* in = const_cast<char*>(reinterpret_cast<const char*>(wide));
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

// glibc 2.36's _IO_wdo_write converts into a 16-byte buffer on the stack
// whenever the stream's own byte buffer is empty, which on a wide stream it
// always is: wxPrintf to stdout cost one system call per 16 bytes. The text
// is converted here instead, in the locale of the first line as a wide
// stream would, and goes out through stdout's own buffer.
void WriteConsoleText(const wxString& text)
{
    static ConsoleEncoder encoder;
    std::string bytes;
    encoder.Convert(text, bytes);
    fwrite(bytes.data(), 1, bytes.size(), stdout);
}

void FlushConsoleOutput()
{
    fflush(stdout);
}

} // namespace platform
