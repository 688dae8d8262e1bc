#ifndef ASIOPROBE_DRIVER_DRIVERTEXT_H
#define ASIOPROBE_DRIVER_DRIVERTEXT_H

#include <cstddef>
#include <string>

#include <wx/string.h>

// A driver's 8-bit text, up to its NUL or the end of its buffer, whichever
// comes first, through the current multibyte converter; empty when the
// converter rejects it.
inline wxString ConvertDriverText(const char* buffer, size_t size)
{
    size_t length = 0;
    while ( length < size && buffer[length] != '\0' )
        ++length;
    return wxString(buffer, *wxConvCurrent, length);
}

// The bytes of a text that ConvertDriverText rejected (up to its NUL or the
// end of its buffer), for a report that shows them as they were; empty
// when the text converted, or was empty.
inline std::string RejectedDriverText(const char* buffer, size_t size, const wxString& converted)
{
    if ( !converted.empty() )
        return std::string();
    size_t length = 0;
    while ( length < size && buffer[length] != '\0' )
        ++length;
    return std::string(buffer, length);
}

#endif
