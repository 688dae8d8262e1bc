#ifndef ASIOPROBE_DRIVER_DRIVERTEXT_H
#define ASIOPROBE_DRIVER_DRIVERTEXT_H

#include <cstddef>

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

#endif
