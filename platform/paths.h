// Windows paths as the catalogue checks them: on Windows through wx, on
// Linux through the Wine prefix the registry came from, if any.
#ifndef ASIOPROBE_PLATFORM_PATHS_H
#define ASIOPROBE_PLATFORM_PATHS_H

#include <wx/string.h>

namespace platform
{

// Not empty and starting with '/' or '\', or with a drive letter and ':':
// "C:asio.dll" and "\\server\share" count.
bool IsAbsolutePath(const wxString& path);

// True when the path names an existing file that is not a directory.
bool FileExists(const wxString& path);

// The Windows directory; empty where there is none.
wxString GetOSDirectory();

} // namespace platform

#endif
