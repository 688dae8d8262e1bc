/*
 * Looks a code up in a fixed table of English texts and builds the log suffix around the result.
 * Only the suffix's frame is translated.
 */
#include "platform/unix/winerror.h"

#include <wx/intl.h>

namespace platform
{

wxString GetSystemErrorText(long code)
{
    static const struct
    {
        long code;
        const char* text;
    } texts[] =
    {
        { ERROR_SUCCESS,        "The operation completed successfully." },
        { ERROR_FILE_NOT_FOUND, "The system cannot find the file specified." },
        { ERROR_ACCESS_DENIED,  "Access is denied." },
        { ERROR_INVALID_HANDLE, "The handle is invalid." },
        { ERROR_NO_MORE_ITEMS,  "No more data is available." },
        { ERROR_BADKEY,         "The configuration registry key is invalid." },
    };

    for ( size_t i = 0; i < WXSIZEOF(texts); ++i )
    {
        if ( texts[i].code == code )
            return texts[i].text;
    }
    // What wx itself says when FormatMessage knows no text for the code.
    return wxString::Format("unknown error 0x%lx", code);
}

// Untranslated, code 5 gives " (error 5: Access is denied.)"; code 7, which the table lacks, gives
// " (error 7: unknown error 0x7)".
wxString FormatSystemErrorSuffix(long code)
{
    return wxString::Format(_(" (error %ld: %s)"), code, GetSystemErrorText(code));
}

} // namespace platform
