// The Windows system error codes that our stand-ins report, and the texts
// Windows gives for them, so that a failure reads on Linux as it would in
// a log line written on Windows.
#ifndef ASIOPROBE_PLATFORM_UNIX_WINERROR_H
#define ASIOPROBE_PLATFORM_UNIX_WINERROR_H

#include <wx/string.h>

namespace platform
{

const long ERROR_SUCCESS = 0;
const long ERROR_FILE_NOT_FOUND = 2;
const long ERROR_ACCESS_DENIED = 5;
const long ERROR_INVALID_HANDLE = 6;
const long ERROR_NO_MORE_ITEMS = 259;
const long ERROR_BADKEY = 1010;

// The system's text for the code, without a trailing line break.
wxString GetSystemErrorText(long code);

// " (error 2: The system cannot find the file specified.)": what
// wxLogSysError appends to its message.
wxString FormatSystemErrorSuffix(long code);

} // namespace platform

#endif
