// The encoder turns the report's text into the bytes that reach standard
// output on Linux.
#ifndef ASIOPROBE_PLATFORM_UNIX_CONSOLE_H
#define ASIOPROBE_PLATFORM_UNIX_CONSOLE_H

#include <iconv.h>

#include <string>

#include <wx/string.h>

namespace platform
{

// Converts text to the bytes that glibc's wide streams write for it, in the
// character set of the locale that is current when the encoder is made.
class ConsoleEncoder
{
public:
    ConsoleEncoder();
    ~ConsoleEncoder();
    ConsoleEncoder(const ConsoleEncoder&) = delete;
    ConsoleEncoder& operator=(const ConsoleEncoder&) = delete;

    // Appends the text's bytes to `out`.
    void Convert(const wxString& text, std::string& out);

private:
    iconv_t m_converter;
};

} // namespace platform

#endif
